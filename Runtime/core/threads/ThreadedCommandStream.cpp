/*
 * Moves bytes from one recording thread to one replaying thread without taking a lock.
 * GetWritePointer and GetReadPointer serve a request from their side's own state while it ends
 * within a cached limit; past that, the overflow handlers grow the buffer, wrap to its start or
 * wait for the position the other side publishes. Written bytes become readable only through
 * WriteSubmitData, and in a ring read bytes become writable again only through ReadReleaseData.
 * The streaming pair builds on these calls and makes them after each chunk. Creating, resetting
 * and destroying change the state of both sides, so neither may be in use then.
 */
#include "Runtime/core/threads/ThreadedCommandStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/PlatformTicks.h"
#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"

namespace
{
    // AlignUp aligns offsets, not addresses. Starting the owned buffer on 64 bytes makes the two
    // agree for alignments up to 64.
    const size_t kBufferAlignment = 64;

    // The positions and sleeping flags are sequentially consistent atomics,
    // which gives the full barriers the hand-over needs: a side that raises
    // its flag and then reads the other's position, and a side that publishes
    // its position and then reads the flag, can't both miss each other.

    // Wakes the side that sleeps on semaphore when it announced so in flag.
    void WakeIfSleeping(std::atomic<int>& flag, Semaphore* semaphore)
    {
        // The exchange from 1 to 0 lets one raised flag cause one signal at most, however often
        // the other side publishes. Growable and read-only streams have no semaphores, hence the
        // null test.
        int sleeping = 1;
        if (semaphore != nullptr && flag.compare_exchange_strong(sleeping, 0))
            semaphore->Signal();
    }

    uint32_t ClampRoom(int64_t room, uint32_t capacity)
    {
        // Negative room means the other side is still a lap behind: with capacity 100, a writer at
        // base 200 and a reader at 50 give 100 - 150 = -50, so nothing is free.
        if (room < 0)
            return 0;
        return room > capacity ? capacity : static_cast<uint32_t>(room);
    }
}

ThreadedCommandStream::ThreadedCommandStream()
{
    m_Buffer = nullptr;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    ClearToEmpty();
}

// A failed Create can't be reported from here; the stream is then left empty and read-only, with
// capacity 0.
ThreadedCommandStream::ThreadedCommandStream(int mode, uint32_t capacity)
    : ThreadedCommandStream()
{
    Create(mode, capacity);
}

ThreadedCommandStream::~ThreadedCommandStream()
{
    Destroy();
}

// Only overwrites the fields and frees nothing, so owned memory must be released before. The
// capacity is zeroed ahead of ResetState, which copies it into the writer's limit.
void ThreadedCommandStream::ClearToEmpty()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Capacity = 0;
    m_GrowthStep = kGrowthStep;
    m_SpinCount = kSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_WriterSleeping.store(0);
    m_ReaderSleeping.store(0);
    m_WriterWaitTime = 0.0;
    m_ReaderWaitTime = 0.0;
    m_WriterWaitCallback = nullptr;
    m_WriterWaitUserData = nullptr;
    m_ReaderWaitCallback = nullptr;
    m_ReaderWaitUserData = nullptr;
    m_ReaderIdleCallback = nullptr;
    m_ReaderIdleUserData = nullptr;
    ResetState();
}

// The old content goes first, even when the new arguments are then refused. That also clears the
// callbacks, so they must be set after Create. Each failure leaves an empty read-only stream.
// Read-only mode ignores the capacity here; CreateReadOnly supplies its data.
bool ThreadedCommandStream::Create(int mode, uint32_t capacity)
{
    Destroy();
    if (mode != kModeRing && mode != kModeReadOnly && mode != kModeGrowable)
    {
        ErrorString(Format("ThreadedCommandStream: unknown mode %d", mode));
        return false;
    }
    if (mode == kModeRing && capacity == 0)
    {
        ErrorString("ThreadedCommandStream: a ring needs a capacity");
        return false;
    }
    m_Mode = mode;
    if (capacity > 0 && mode != kModeReadOnly)
    {
        m_Buffer = static_cast<uint8_t*>(NORVA_MALLOC_ALIGNED(kMemUtility, capacity, kBufferAlignment));
        if (m_Buffer == nullptr)
        {
            ErrorString(Format("ThreadedCommandStream: could not allocate %u bytes", capacity));
            ClearToEmpty();
            return false;
        }
        m_Capacity = capacity;
    }
    // Has to follow the capacity assignment, which becomes the writer's first limit.
    ResetState();
    if (mode == kModeRing)
    {
        m_WriterSemaphore = NORVA_NEW(Semaphore, kMemThread)();
        m_ReaderSemaphore = NORVA_NEW(Semaphore, kMemThread)();
        if (m_WriterSemaphore == nullptr || m_ReaderSemaphore == nullptr)
        {
            ErrorString("ThreadedCommandStream: could not create the ring's semaphores");
            Destroy();
            return false;
        }
    }
    return true;
}

void ThreadedCommandStream::CreateReadOnly(const void* data, uint32_t size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    // Never written through: the read-only mode only ever reads the buffer.
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    m_Capacity = data != nullptr ? size : 0;
    ResetState();
    // ResetState opened the whole capacity to the writer. A limit of 0 sends every non-empty write
    // to HandleWriteOverflow, which refuses it, so the caller's const data stays untouched.
    m_Writer.limit = 0;
    m_WriterPosition.value.store(m_Capacity);
    m_Reader.limit = m_Capacity;
}

void ThreadedCommandStream::Destroy()
{
    // Read-only memory belongs to the caller. The mode must be tested before ClearToEmpty resets
    // it.
    if (m_Mode != kModeReadOnly && m_Buffer != nullptr)
        NORVA_FREE(kMemUtility, m_Buffer);
    NORVA_DELETE(m_WriterSemaphore, kMemThread);
    NORVA_DELETE(m_ReaderSemaphore, kMemThread);
    ClearToEmpty();
}

// Rewinds both sides but keeps the buffer, mode, callbacks and wait times. The side states are
// plain fields, so no thread may be reading or writing meanwhile.
void ThreadedCommandStream::ResetState()
{
    m_Reader = SideState();
    m_Writer = SideState();
    m_Writer.limit = m_Capacity;
    // Published positions restart with the bases, or the room computed from
    // them would belong to the previous use.
    m_ReaderPosition.value.store(0);
    m_WriterPosition.value.store(0);
}

// For a growable stream this counts the bytes written so far, submitted or not; otherwise it is
// the full capacity, which for read-only data is its size.
uint32_t ThreadedCommandStream::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.offset : m_Capacity;
}

void ThreadedCommandStream::SetWriterWaitCallback(WaitCallback callback, void* userData)
{
    m_WriterWaitCallback = callback;
    m_WriterWaitUserData = userData;
}

void ThreadedCommandStream::SetReaderWaitCallback(WaitCallback callback, void* userData)
{
    m_ReaderWaitCallback = callback;
    m_ReaderWaitUserData = userData;
}

void ThreadedCommandStream::SetReaderIdleCallback(IdleCallback callback, void* userData)
{
    m_ReaderIdleCallback = callback;
    m_ReaderIdleUserData = userData;
}

bool ThreadedCommandStream::AlignUp(uint32_t offset, uint32_t alignment, uint32_t& aligned)
{
    if (alignment == 0)
        alignment = 1;
    if ((alignment & (alignment - 1)) != 0)
    {
        ErrorString(Format("ThreadedCommandStream: alignment %u is not a power of two", alignment));
        return false;
    }
    // Rounds up by adding alignment - 1 and clearing the low bits: offset 13 with alignment 8
    // gives 20, then 16. The sum is 64-bit so that an offset near the 32-bit end can't wrap to a
    // small one.
    uint64_t value = (static_cast<uint64_t>(offset) + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
    if (value > UINT32_MAX)
        return false;
    aligned = static_cast<uint32_t>(value);
    return true;
}

// ---------------------------------------------------------------------------
// Writer

uint32_t ThreadedCommandStream::ComputeWriteRoom() const
{
    uint32_t reader = m_ReaderPosition.value.load();
    // A reader that consumed everything up to where the writer left the last
    // lap is done with that lap: the skipped tail holds no data. Counting it
    // as unread would leave a write of more than the lap's used part waiting
    // for a reader that is itself waiting for that write.
    if (reader == m_Writer.lapEnd)
        reader = m_Writer.base;
    // The signed difference stays right when the 32-bit positions wrap around. With capacity 100,
    // writer base 100 and a reader at 40, the room is 100 - 60 = 40: the writer may fill offsets 0
    // to 39, which the reader has released.
    int64_t room = static_cast<int64_t>(m_Capacity) + static_cast<int32_t>(reader - m_Writer.base);
    return ClampRoom(room, m_Capacity);
}

// The limit never exceeds the capacity, so this one comparison catches a full ring, the end of the
// buffer and a stream that can't be written. The offset moves only on success. In a growable
// stream, a later call may move the buffer and invalidate the returned pointer.
void* ThreadedCommandStream::GetWritePointer(uint32_t size, uint32_t alignment)
{
    uint32_t start;
    if (!AlignUp(m_Writer.offset, alignment, start))
        return nullptr;
    uint64_t end64 = static_cast<uint64_t>(start) + size;
    if (end64 > UINT32_MAX)
    {
        ErrorString(Format("ThreadedCommandStream: a write of %u bytes is too large", size));
        return nullptr;
    }
    uint32_t end = static_cast<uint32_t>(end64);
    if (end > m_Writer.limit && !HandleWriteOverflow(start, end))
        return nullptr;
    m_Writer.offset = end;
    return m_Buffer + start;
}

bool ThreadedCommandStream::HandleWriteOverflow(uint32_t& start, uint32_t& end)
{
    uint32_t size = end - start;
    if (m_Mode == kModeGrowable)
    {
        // Grow by a step at least, and always far enough for the request: an
        // aligned start may lie past the old capacity.
        uint64_t capacity = static_cast<uint64_t>(m_Capacity) + std::max(size, m_GrowthStep);
        capacity = std::max<uint64_t>(capacity, end);
        if (capacity > UINT32_MAX)
        {
            ErrorString(Format("ThreadedCommandStream: cannot grow to hold %u more bytes", size));
            return false;
        }
        void* buffer = NORVA_REALLOC_ALIGNED(kMemUtility, m_Buffer, static_cast<size_t>(capacity), kBufferAlignment);
        if (buffer == nullptr)
        {
            ErrorString(Format("ThreadedCommandStream: could not grow the buffer to %u bytes", static_cast<uint32_t>(capacity)));
            return false;
        }
        // Fields change only after the allocation succeeded, so a failed growth leaves the
        // recorded stream as it was.
        m_Buffer = static_cast<uint8_t*>(buffer);
        m_Capacity = static_cast<uint32_t>(capacity);
        m_Writer.limit = m_Capacity;
        return true;
    }
    if (m_Mode != kModeRing)
    {
        ErrorString("ThreadedCommandStream: writing into a stream that is not writable");
        return false;
    }
    // The reader could never free that much room: waiting would never end.
    if (size > m_Capacity)
    {
        ErrorString(Format("ThreadedCommandStream: a write of %u bytes can never fit in a ring of %u bytes; stream it in chunks", size, m_Capacity));
        return false;
    }
    // The request must be contiguous, so one that would cross the end starts again at 0. With
    // capacity 100 and offset 90, a write of 20 becomes [0, 20), lapEnd becomes 90 and the base
    // 100. The lap's end has to be taken before the offset and base change. An exact fit ending at
    // 100 doesn't wrap.
    if (end > m_Capacity)
    {
        end = size;
        start = 0;
        m_Writer.lapEnd = m_Writer.base + m_Writer.offset;
        m_Writer.offset = 0;
        m_Writer.base += m_Capacity;
    }
    // The position is sampled before the room is computed. If the reader moves in between,
    // SleepAsWriter finds a different position and doesn't block on outdated room.
    uint32_t seen = m_ReaderPosition.value.load();
    m_Writer.limit = ComputeWriteRoom();
    int spins = 0;
    while (m_Writer.limit < end)
    {
        // The count isn't reset after a sleep, so once the spins are used up each further round
        // sleeps until there is room.
        if (spins < m_SpinCount)
            ++spins;
        else
            SleepAsWriter(seen);
        seen = m_ReaderPosition.value.load();
        m_Writer.limit = ComputeWriteRoom();
    }
    return true;
}

void ThreadedCommandStream::SleepAsWriter(uint32_t seenReaderPosition)
{
    m_WriterSleeping.fetch_add(1);
    // The reader may have moved on before it could see our flag: then its
    // wake-up is not coming, so the wait must not block.
    if (m_ReaderPosition.value.load() != seenReaderPosition)
        m_WriterSemaphore->Signal();
    // The reader may itself be asleep; waking it makes it look at the published position again
    // before this side blocks.
    WakeIfSleeping(m_ReaderSleeping, m_ReaderSemaphore);
    if (m_WriterWaitCallback != nullptr)
        m_WriterWaitCallback(m_WriterWaitUserData, true, m_WriterWaitTime, m_WriterWaitTime);
    uint64_t startTicks = GetPlatformTicks();
    m_WriterSemaphore->WaitForSignal();
    double waited = static_cast<double>(TicksToNanoseconds(GetPlatformTicks() - startTicks)) * 1e-9;
    // A self-signal leaves the flag raised; clear it so the next sleep
    // starts from 0 and the reader's 1 -> 0 wake-up still matches.
    m_WriterSleeping.store(0);
    // Only time on the semaphore counts, not the spinning. The callback can subtract the two
    // totals to get this sleep: 0.75 and 0.5 mean it took 0.25 seconds.
    double previous = m_WriterWaitTime;
    m_WriterWaitTime += waited;
    if (m_WriterWaitCallback != nullptr)
        m_WriterWaitCallback(m_WriterWaitUserData, false, m_WriterWaitTime, previous);
}

void ThreadedCommandStream::WriteSubmitData()
{
    // A read-only stream's writer position is the end of the caller's data.
    if (m_Mode == kModeReadOnly)
        return;
    m_WriterPosition.value.store(m_Writer.base + m_Writer.offset);
    WakeIfSleeping(m_ReaderSleeping, m_ReaderSemaphore);
}

// ---------------------------------------------------------------------------
// Reader

uint32_t ThreadedCommandStream::ComputeReadAvailable() const
{
    uint32_t writer = m_WriterPosition.value.load();
    // Answers an end offset within the reader's lap, not a count of unread bytes. With capacity
    // 100, a reader at base 0 and a writer at 130 get 100. A reader that wrapped first, at base
    // 100 with the writer still at 90, gets -10, clamped to 0.
    return ClampRoom(static_cast<int32_t>(writer - m_Reader.base), m_Capacity);
}

// In a ring the returned bytes stay valid until ReadReleaseData publishes a position past them;
// after that the writer may overwrite them.
const void* ThreadedCommandStream::GetReadPointer(uint32_t size, uint32_t alignment)
{
    uint32_t start;
    if (!AlignUp(m_Reader.offset, alignment, start))
        return nullptr;
    uint64_t end64 = static_cast<uint64_t>(start) + size;
    if (end64 > UINT32_MAX)
    {
        ErrorString(Format("ThreadedCommandStream: a read of %u bytes is too large", size));
        return nullptr;
    }
    uint32_t end = static_cast<uint32_t>(end64);
    if (end > m_Reader.limit && !HandleReadOverflow(start, end))
        return nullptr;
    m_Reader.offset = end;
    return m_Buffer + start;
}

bool ThreadedCommandStream::HandleReadOverflow(uint32_t& start, uint32_t& end)
{
    uint32_t size = end - start;
    if (m_Mode != kModeRing)
    {
        // Nobody else will write: what is missing never arrives.
        m_Reader.limit = ComputeReadAvailable();
        // Growable streams arrive here with a limit of 0 at first, and whenever more was submitted
        // since. Bytes written but not submitted count as missing.
        if (end <= m_Reader.limit)
            return true;
        ErrorString(Format("ThreadedCommandStream: read of %u bytes at offset %u runs past the %u bytes recorded", size, start, m_Reader.limit));
        return false;
    }
    if (size > m_Capacity)
    {
        ErrorString(Format("ThreadedCommandStream: a read of %u bytes can never fit in a ring of %u bytes", size, m_Capacity));
        return false;
    }
    // The same test as the writer's, on the same request, finds the same wrap point, so no wrap
    // mark is stored in the data. The move isn't published yet: the writer sees the old position
    // until the next release.
    if (end > m_Capacity)
    {
        end = size;
        start = 0;
        m_Reader.offset = 0;
        m_Reader.base += m_Capacity;
    }
    uint32_t seen = m_WriterPosition.value.load();
    m_Reader.limit = ComputeReadAvailable();
    int spins = 0;
    while (m_Reader.limit < end)
    {
        // The idle callback replaces the processor hint. While it answers true the count restarts,
        // so the reader keeps polling and doesn't sleep; on false the count runs on towards the
        // sleep.
        if (m_ReaderIdleCallback != nullptr)
        {
            if (m_ReaderIdleCallback(m_ReaderIdleUserData))
                spins = 0;
        }
        else
        {
            Thread::Yield();
        }
        if (spins < m_SpinCount)
            ++spins;
        else
            SleepAsReader(seen);
        seen = m_WriterPosition.value.load();
        m_Reader.limit = ComputeReadAvailable();
    }
    return true;
}

void ThreadedCommandStream::SleepAsReader(uint32_t seenWriterPosition)
{
    m_ReaderSleeping.fetch_add(1);
    // Same check as in SleepAsWriter: data published since the sample may have come before the
    // flag was up, so the reader signals itself and the wait returns.
    if (m_WriterPosition.value.load() != seenWriterPosition)
        m_ReaderSemaphore->Signal();
    WakeIfSleeping(m_WriterSleeping, m_WriterSemaphore);
    if (m_ReaderWaitCallback != nullptr)
        m_ReaderWaitCallback(m_ReaderWaitUserData, true, m_ReaderWaitTime, m_ReaderWaitTime);
    uint64_t startTicks = GetPlatformTicks();
    m_ReaderSemaphore->WaitForSignal();
    double waited = static_cast<double>(TicksToNanoseconds(GetPlatformTicks() - startTicks)) * 1e-9;
    m_ReaderSleeping.store(0);
    double previous = m_ReaderWaitTime;
    m_ReaderWaitTime += waited;
    if (m_ReaderWaitCallback != nullptr)
        m_ReaderWaitCallback(m_ReaderWaitUserData, false, m_ReaderWaitTime, previous);
}

// Releases everything up to the read offset at once, so the caller must be done with all pointers
// obtained before.
void ThreadedCommandStream::ReadReleaseData()
{
    m_ReaderPosition.value.store(m_Reader.base + m_Reader.offset);
    WakeIfSleeping(m_WriterSleeping, m_WriterSemaphore);
}

// ---------------------------------------------------------------------------
// Streaming

namespace
{
    bool CheckStreamingArguments(uint32_t alignment, uint32_t chunkSize)
    {
        if (chunkSize == 0)
        {
            ErrorString("ThreadedCommandStream: streaming needs a chunk size");
            return false;
        }
        // Tested up front because AlignUp would refuse the alignment only after the size word had
        // gone into the stream.
        if (alignment != 0 && (alignment & (alignment - 1)) != 0)
        {
            ErrorString(Format("ThreadedCommandStream: alignment %u is not a power of two", alignment));
            return false;
        }
        return true;
    }

    // Rounds up to a multiple of unit, which must not be 0: 5 bytes with unit 4 take 8.
    uint32_t PaddedChunk(uint32_t size, uint32_t unit)
    {
        return static_cast<uint32_t>((static_cast<uint64_t>(size) + unit - 1) / unit * unit);
    }
}

// Lays out a size word, then each chunk padded and followed by a marker. Ten bytes in chunks of 4
// with alignment 0, starting at offset 0, take 4 + 3 * (4 + 4) = 28 bytes. Failing midway leaves
// earlier chunks published.
bool ThreadedCommandStream::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (!CheckStreamingArguments(alignment, chunkSize) || (data == nullptr && size > 0))
        return false;
    if (!WriteValue<uint32_t>(size))
        return false;
    // Padding to at least 4 puts the marker directly behind the chunk without an alignment gap.
    // Alignments up to 4 need no extra step, since the size word and markers already leave the
    // offset on a multiple of 4.
    const uint32_t unit = std::max<uint32_t>(alignment, 4);
    const uint32_t chunkAlignment = alignment > 4 ? alignment : 1;
    const uint8_t* source = static_cast<const uint8_t*>(data);
    uint32_t remaining = size;
    while (remaining > 0)
    {
        uint32_t chunk = std::min(chunkSize, remaining);
        uint32_t padded = PaddedChunk(chunk, unit);
        uint8_t* target = static_cast<uint8_t*>(GetWritePointer(padded, chunkAlignment));
        if (target == nullptr)
            return false;
        std::memcpy(target, source, chunk);
        std::memset(target + chunk, 0, padded - chunk);
        if (!WriteValue<uint32_t>(kStreamingMarker))
            return false;
        WriteSubmitData();
        source += chunk;
        remaining -= chunk;
    }
    // For an empty block the loop doesn't run, and this is what publishes the size word.
    WriteSubmitData();
    return true;
}

bool ThreadedCommandStream::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (!CheckStreamingArguments(alignment, chunkSize))
        return false;
    uint32_t recorded = 0;
    if (!ReadValue<uint32_t>(recorded))
        return false;
    // The size word is already consumed here, so after a mismatch the reader stands inside the
    // block and can't simply retry.
    if (recorded != size)
    {
        ErrorString(Format("ThreadedCommandStream: streamed block holds %u bytes, %u expected", recorded, size));
        return false;
    }
    const uint32_t unit = std::max<uint32_t>(alignment, 4);
    const uint32_t chunkAlignment = alignment > 4 ? alignment : 1;
    uint8_t* target = static_cast<uint8_t*>(destination);
    uint32_t remaining = size;
    while (remaining > 0)
    {
        uint32_t chunk = std::min(chunkSize, remaining);
        const uint8_t* source = static_cast<const uint8_t*>(GetReadPointer(PaddedChunk(chunk, unit), chunkAlignment));
        if (source == nullptr)
            return false;
        if (target != nullptr)
        {
            std::memcpy(target, source, chunk);
            target += chunk;
        }
        uint32_t marker = 0;
        if (!ReadValue<uint32_t>(marker))
            return false;
        if (marker != kStreamingMarker)
        {
            ErrorString(Format("ThreadedCommandStream: streamed chunk ends with %u instead of its marker", marker));
            return false;
        }
        // Must come after the copy, because the writer may reuse the chunk's space as soon as the
        // position is published.
        ReadReleaseData();
        remaining -= chunk;
    }
    return true;
}
