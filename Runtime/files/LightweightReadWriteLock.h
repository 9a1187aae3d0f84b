/*
 * Declares the lock and two scope guards that pair its lock and unlock calls. The lock's state is
 * one atomic word plus a semaphore for each kind of waiter.
 */
#pragma once
// Reader-writer lock: readers share, a writer excludes everybody, and a writer
// that arrives blocks new readers. Not recursive.

#include <atomic>
#include <cstdint>

#include "Runtime/core/threads/Semaphore.h"

class LightweightReadWriteLock
{
public:
    LightweightReadWriteLock() : m_State(0) {}
    LightweightReadWriteLock(const LightweightReadWriteLock&) = delete;
    LightweightReadWriteLock& operator=(const LightweightReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // State word: bits 0-20 active readers, 21-41 waiting readers, 42-63 writers.
    static constexpr uint64_t kReaderMask = (uint64_t(1) << 21) - 1;
    // Each reader field is 21 bits wide, so more than 2097151 readers in one would carry into its
    // neighbour.
    static constexpr int kWaitingShift = 21;
    static constexpr int kWriterShift = 42;

private:
    std::atomic<uint64_t> m_State;
    Semaphore m_ReadersReady;
    Semaphore m_WritersReady;
};

// Holds the shared side from construction until the scope ends, on early returns too. It keeps
// only a reference, so the lock must outlive it.
class ReadLockScope
{
public:
    explicit ReadLockScope(LightweightReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadLockScope() { m_Lock.ReadUnlock(); }
    ReadLockScope(const ReadLockScope&) = delete;
    ReadLockScope& operator=(const ReadLockScope&) = delete;

private:
    LightweightReadWriteLock& m_Lock;
};

// The exclusive counterpart; taking it inside a ReadLockScope on the same lock waits forever, as
// the writer waits for its own reader.
class WriteLockScope
{
public:
    explicit WriteLockScope(LightweightReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteLockScope() { m_Lock.WriteUnlock(); }
    WriteLockScope(const WriteLockScope&) = delete;
    WriteLockScope& operator=(const WriteLockScope&) = delete;

private:
    LightweightReadWriteLock& m_Lock;
};
