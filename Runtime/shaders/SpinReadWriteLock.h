#pragma once
// The lock word of the shader name registries (property names, keywords,
// tags): one 64-bit word, 0 free, n readers inside, or the writer mark. The
// sections it guards are one map lookup or insertion, so waiters spin
// instead of sleeping; readers never wait for each other.
#include <atomic>
#include <cstdint>

constexpr uint64_t kSpinLockWriterMark = 0xFFFFFFF1u;

// A reader spins only while a writer is inside.
inline void AcquireReadSpinLock(std::atomic<uint64_t>& word)
{
    uint64_t expected = 0;
    while (!word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
    {
        if (expected == kSpinLockWriterMark)
            expected = 0;
    }
}

inline void ReleaseReadSpinLock(std::atomic<uint64_t>& word)
{
    word.fetch_sub(1, std::memory_order_release);
}

inline void AcquireWriteSpinLock(std::atomic<uint64_t>& word)
{
    uint64_t expected = 0;
    while (!word.compare_exchange_weak(expected, kSpinLockWriterMark, std::memory_order_acquire, std::memory_order_relaxed))
        expected = 0;
}

inline void ReleaseWriteSpinLock(std::atomic<uint64_t>& word)
{
    word.store(0, std::memory_order_release);
}

class ReadSpinLockScope
{
public:
    explicit ReadSpinLockScope(std::atomic<uint64_t>& word) : m_Word(word) { AcquireReadSpinLock(m_Word); }
    ~ReadSpinLockScope() { ReleaseReadSpinLock(m_Word); }
    ReadSpinLockScope(const ReadSpinLockScope&) = delete;
    ReadSpinLockScope& operator=(const ReadSpinLockScope&) = delete;

private:
    std::atomic<uint64_t>& m_Word;
};

class WriteSpinLockScope
{
public:
    explicit WriteSpinLockScope(std::atomic<uint64_t>& word) : m_Word(word) { AcquireWriteSpinLock(m_Word); }
    ~WriteSpinLockScope() { ReleaseWriteSpinLock(m_Word); }
    WriteSpinLockScope(const WriteSpinLockScope&) = delete;
    WriteSpinLockScope& operator=(const WriteSpinLockScope&) = delete;

private:
    std::atomic<uint64_t>& m_Word;
};
