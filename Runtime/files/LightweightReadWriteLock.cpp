/*
 * Keeps the whole lock in one atomic word of three counters, so each thread learns from the value
 * it replaced whether it may go on or must wait on a semaphore. Whoever leaves last hands the lock
 * on by signalling the threads already counted as waiting.
 */
#include "Runtime/files/LightweightReadWriteLock.h"

namespace
{
constexpr uint64_t kOneReader = 1;
constexpr uint64_t kOneWaitingReader = uint64_t(1) << LightweightReadWriteLock::kWaitingShift;
constexpr uint64_t kOneWriter = uint64_t(1) << LightweightReadWriteLock::kWriterShift;

uint64_t ActiveReaders(uint64_t state) { return state & LightweightReadWriteLock::kReaderMask; }
uint64_t WaitingReaders(uint64_t state) { return (state >> LightweightReadWriteLock::kWaitingShift) & LightweightReadWriteLock::kReaderMask; }
uint64_t Writers(uint64_t state) { return state >> LightweightReadWriteLock::kWriterShift; }
}

void LightweightReadWriteLock::ReadLock()
{
    uint64_t state = m_State.load();
    uint64_t next;
    do
    {
        // Registering as waiting and seeing the writer happen in one exchange, so WriteUnlock
        // cannot miss this reader.
        next = Writers(state) != 0 ? state + kOneWaitingReader : state + kOneReader;
    } while (!m_State.compare_exchange_weak(state, next));
    if (Writers(state) != 0)
        m_ReadersReady.WaitForSignal();
}

void LightweightReadWriteLock::ReadUnlock()
{
    const uint64_t previous = m_State.fetch_sub(kOneReader);
    // Only the last reader out wakes a writer, and only one.
    if (ActiveReaders(previous) == 1 && Writers(previous) != 0)
        m_WritersReady.Signal();
}

void LightweightReadWriteLock::WriteLock()
{
    const uint64_t previous = m_State.fetch_add(kOneWriter);
    if (ActiveReaders(previous) != 0 || Writers(previous) != 0)
        m_WritersReady.WaitForSignal();
}

void LightweightReadWriteLock::WriteUnlock()
{
    uint64_t state = m_State.load();
    uint64_t next;
    uint64_t released;
    do
    {
        released = WaitingReaders(state);
        next = state - kOneWriter;
        if (released != 0)
        {
            // Waiting readers become active in the same exchange that removes the writer. With 2
            // writers and 3 waiting readers, the state becomes 3 readers and 1 writer, whom the
            // last reader wakes.
            next &= ~(LightweightReadWriteLock::kReaderMask << LightweightReadWriteLock::kWaitingShift);
            next += released;
        }
    } while (!m_State.compare_exchange_weak(state, next));
    if (released != 0)
    {
        for (uint64_t i = 0; i < released; ++i)
            m_ReadersReady.Signal();
    }
    else if (Writers(state) > 1)
    {
        m_WritersReady.Signal();
    }
}
