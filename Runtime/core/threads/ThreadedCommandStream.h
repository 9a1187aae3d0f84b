#pragma once
// A byte stream through which one thread records commands and another
// replays them. In ring mode the writer and the reader share a fixed buffer:
// each publishes its position, spins a while when the other is behind, then
// sleeps on its semaphore until the other publishes. Growable streams record
// on one thread for later replay; read-only streams replay memory they don't
// own. The command encoding belongs to the users.
//
// Positions are 32-bit counters that only grow: base + offset, the base
// moving on by the capacity every time a side wraps to the start. Writer and
// reader must make the same sequence of requests (sizes and alignments), so
// they wrap at the same places.

#include <atomic>
#include <cstddef>
#include <cstdint>

class Semaphore;

class ThreadedCommandStream
{
public:
    enum Mode
    {
        kModeRing = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    static constexpr uint32_t kGrowthStep = 8192;
    static constexpr int kSpinCount = 10000;
    static constexpr uint32_t kStreamingMarker = 1234;

    // Called with true before a side sleeps and with false, the new and the
    // previous total wait time (seconds) after it woke.
    typedef void (*WaitCallback)(void* userData, bool waiting, double totalWaitTime, double previousWaitTime);
    // Called while the reader has nothing to read; true restarts its spinning.
    typedef bool (*IdleCallback)(void* userData);

    ThreadedCommandStream();
    ThreadedCommandStream(int mode, uint32_t capacity);
    ~ThreadedCommandStream();
    ThreadedCommandStream(const ThreadedCommandStream&) = delete;
    ThreadedCommandStream& operator=(const ThreadedCommandStream&) = delete;

    // False (logged) for an unknown mode or when the buffer can't be had.
    bool Create(int mode, uint32_t capacity);
    void CreateReadOnly(const void* data, uint32_t size);
    void Destroy();
    void ResetState();

    int GetMode() const { return m_Mode; }
    uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetCurrentSize() const;
    uint32_t GetMaxStreamingChunk() const { return m_Capacity / 2; }

    // Writer side. Reserves size bytes at the write offset aligned to
    // alignment (a power of two) and answers where to write them; null
    // (logged) when they can never fit.
    void* GetWritePointer(uint32_t size, uint32_t alignment);
    template<class T>
    bool WriteValue(const T& value)
    {
        void* target = GetWritePointer(sizeof(T), alignof(T));
        if (target == nullptr)
            return false;
        __builtin_memcpy(target, &value, sizeof(T));
        return true;
    }
    // Publishes everything written so far and wakes a sleeping reader.
    void WriteSubmitData();
    // Makes room for [start, end) past the write limit; may move the range
    // to the start of the ring. False (logged) when it can never fit.
    bool HandleWriteOverflow(uint32_t& start, uint32_t& end);

    // Reader side, mirroring the writer. Null (logged) when the data can
    // never arrive.
    const void* GetReadPointer(uint32_t size, uint32_t alignment);
    template<class T>
    bool ReadValue(T& value)
    {
        const void* source = GetReadPointer(sizeof(T), alignof(T));
        if (source == nullptr)
            return false;
        __builtin_memcpy(&value, source, sizeof(T));
        return true;
    }
    // Hands the space read so far back to the writer and wakes it if it sleeps.
    void ReadReleaseData();
    bool HandleReadOverflow(uint32_t& start, uint32_t& end);

    // Large blocks in chunks, publishing after each so the other side can
    // work on the block while it is still being transferred. Both sides must
    // pass the same alignment and chunk size (GetMaxStreamingChunk fits).
    bool WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize);
    // A null destination only skips the block.
    bool ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    void SetWriterWaitCallback(WaitCallback callback, void* userData);
    void SetReaderWaitCallback(WaitCallback callback, void* userData);
    void SetReaderIdleCallback(IdleCallback callback, void* userData);

    double GetTotalWriterWaitTime() const { return m_WriterWaitTime; }
    double GetTotalReaderWaitTime() const { return m_ReaderWaitTime; }
    uint32_t GetWriterPosition() const { return m_WriterPosition.value.load(); }
    uint32_t GetReaderPosition() const { return m_ReaderPosition.value.load(); }
    uint32_t GetWriteOffset() const { return m_Writer.offset; }
    uint32_t GetReadOffset() const { return m_Reader.offset; }

private:
    static constexpr size_t kCacheLine = 64;

    struct alignas(kCacheLine) PublishedPosition
    {
        std::atomic<uint32_t> value{0};
    };

    struct alignas(kCacheLine) SideState
    {
        uint32_t offset = 0;
        uint32_t limit = 0;
        uint32_t base = 0;
        // Writer only: the position where its previous lap ended.
        uint32_t lapEnd = 0;
    };

    void ClearToEmpty();
    uint32_t ComputeWriteRoom() const;
    uint32_t ComputeReadAvailable() const;
    void SleepAsWriter(uint32_t seenReaderPosition);
    void SleepAsReader(uint32_t seenWriterPosition);
    static bool AlignUp(uint32_t offset, uint32_t alignment, uint32_t& aligned);

    int m_Mode;
    uint8_t* m_Buffer;
    uint32_t m_Capacity;
    uint32_t m_GrowthStep;
    int m_SpinCount;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    std::atomic<int> m_WriterSleeping;
    std::atomic<int> m_ReaderSleeping;
    double m_WriterWaitTime;
    double m_ReaderWaitTime;

    PublishedPosition m_ReaderPosition;
    PublishedPosition m_WriterPosition;
    SideState m_Reader;
    SideState m_Writer;

    WaitCallback m_WriterWaitCallback;
    void* m_WriterWaitUserData;
    WaitCallback m_ReaderWaitCallback;
    void* m_ReaderWaitUserData;
    IdleCallback m_ReaderIdleCallback;
    void* m_ReaderIdleUserData;
};
