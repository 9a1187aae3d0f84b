#pragma once
// Byte stores behind memory files, shared between threads by reference count:
// growable in fixed blocks, one contiguous (possibly borrowed) buffer, or a
// bounded ring of blocks between one writer and its readers.

#include <atomic>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/core/utility/DynamicArray.h"

class MemoryFileData
{
public:
    explicit MemoryFileData(MemoryLabel label) : m_RefCount(1), m_Label(label) {}
    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;
    virtual ~MemoryFileData() = default;

    void Retain() { m_RefCount.fetch_add(1); }
    // The last release destroys the object and frees it under label.
    static void Release(MemoryFileData* data, MemoryLabel label);
    int32_t RefCount() const { return m_RefCount.load(); }
    MemoryLabel Label() const { return m_Label; }

    // Locks the data and hands out its whole content as one block (null when
    // empty); the lock is held until Unlock. False when the kind cannot.
    virtual bool Lock(void*& data) = 0;
    virtual void Unlock(void* data) = 0;
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t Size() = 0;
    // A new independent copy with reference count 1, or null.
    virtual MemoryFileData* Clone() = 0;

protected:
    std::atomic<int32_t> m_RefCount;
    MemoryLabel m_Label;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    bool Lock(void*& data) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

    size_t BlockCount();

    static constexpr uint64_t kDefaultBlockSize = 8192;

private:
    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
    Mutex m_Mutex;
};

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With bytes and a length the data refers to those bytes without copying
    // (and frees them under label when takeOwnership); without bytes a length
    // reserves that much.
    SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t length, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void*& data) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

private:
    bool Reserve(uint64_t capacity);

    uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Capacity;
    // The bytes belong to the creator: never freed, never grown in place.
    bool m_Borrowed;
    // Bytes handed over at creation, freed at destruction.
    uint8_t* m_AdoptedBytes;
    Mutex m_Mutex;
};

class RingBufferMemoryFileData : public MemoryFileData
{
public:
    explicit RingBufferMemoryFileData(MemoryLabel label);
    ~RingBufferMemoryFileData() override;

    bool Lock(void*&) override { return false; }
    void Unlock(void*) override {}
    // The position is ignored: bytes are appended to the stream.
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    // Waits for bytes that are not published yet, unless waiting is disabled.
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    void SetSize(uint64_t) override {}
    uint64_t Size() override;
    MemoryFileData* Clone() override { return nullptr; }

    void SetMaxBlocks(uint64_t count);
    void SetUnbounded(bool unbounded) { m_Unbounded.store(unbounded); }
    void SetWaitEnabled(bool enabled);
    // Recycles the blocks that lie wholly before position.
    void DiscardBefore(uint64_t position);
    void FinishWriting();
    bool IsFinished() const { return m_Finished.load(); }
    // Blocks until more than size bytes were written, writing is finished or
    // waiting is disabled; true unless waiting is disabled.
    bool WaitForMoreThan(uint64_t size);

    static constexpr uint64_t kBlockSize = 0x8000;

private:
    uint8_t* AcquireBlock();
    void PublishCurrent();

    std::atomic<uint64_t> m_MaxBlocks;
    std::atomic<bool> m_Unbounded;
    uint64_t m_AllocatedBlocks;
    uint8_t* m_Current;
    uint64_t m_CurrentFill;
    uint64_t m_Base;
    uint64_t m_Stored;
    dynamic_array<uint8_t*> m_Published;
    Mutex m_PublishedMutex;
    dynamic_array<uint8_t*> m_FreeBlocks;
    Mutex m_FreeMutex;
    std::atomic<bool> m_Finished;
    Semaphore m_BlockReady;
    Semaphore m_DataReady;
    std::atomic<bool> m_BlockWaitDisabled;
    std::atomic<bool> m_BlockWaitDisabledForGood;
    std::atomic<bool> m_DataWaitDisabled;
    std::atomic<bool> m_DataWaitDisabledForGood;
};
