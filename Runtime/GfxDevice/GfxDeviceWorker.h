#pragma once
// The render-thread half of the threaded device: owns the real device, runs
// the thread "NorvaGfxDeviceWorker", replays the client's command stream in
// order on the real device and answers the client's blocking calls through
// its reply, present and fence semaphores.
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;
class Thread;
class ThreadedCommandStream;
class ThreadedDisplayList;

class GfxDeviceWorker
{
public:
    // mainStream may be null: without a render thread nothing is replayed.
    explicit GfxDeviceWorker(ThreadedCommandStream* mainStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void OnUnhandledCommand(uint32_t lastCommand, uint32_t id, ThreadedCommandStream& stream);
    virtual int GetThreadProcessorMask() const { return -1; }
    virtual int GetThreadPriority() const { return 2; }
    virtual void RunCommandLoop();

    // Takes the real device; with threaded set, hands its API context to a
    // new render thread that starts replaying at once.
    void Start(GfxDevice* realDevice, bool threaded);
    static void* ThreadEntry(void* worker);
    // Performs exactly one command read from stream.
    void ReplayCommand(ThreadedCommandStream& stream);

    // Runs list on the calling thread (a client without a render thread).
    void ExecuteDisplayList(ThreadedDisplayList& list);
    int GetNestingDepth() const { return m_Depth; }
    bool IsReadingMainStream() const { return m_CurrentStream == m_MainStream; }

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    Thread* GetThread() const { return m_Thread; }
    uint32_t GetPassedFence() const { return m_PassedFence.load(std::memory_order_acquire); }
    uint32_t GetLastCommand() const { return m_LastCommand; }
    bool IsQuitting() const { return m_Quit; }

    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_ReplySemaphore;

    // Bulk data of the stream: by pointer, in place, or streamed through the
    // scratch array when larger than half the ring.
    const uint8_t* ReadDataBlock(ThreadedCommandStream& stream, size_t size, bool byPointer);
    const char* ReadDebugName(ThreadedCommandStream& stream, bool afterPointer);
    // A block that always travels in chunks, read into the scratch array;
    // null for an empty or broken block.
    const uint8_t* ReadStreamedBlock(ThreadedCommandStream& stream, uint64_t size);

private:
    template<class T>
    T Read(ThreadedCommandStream& stream);

    friend class GfxDeviceClientTestAccess;
    std::vector<uint8_t> m_Scratch;
    // Chunks of the real dynamic vertex buffer by the client's chunk id,
    // for the draws that name them; emptied at each new frame.
    std::unordered_map<uint64_t, DynamicVBOChunkHandle> m_Chunks;
    uint32_t m_LastCommand = 0;
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedCommandStream* m_CurrentStream;
    ThreadedCommandStream* m_MainStream;
    std::atomic<uint32_t> m_PassedFence{0};
    bool m_Quit = false;
    static constexpr int kNestingLevels = 4;
    // Lists being replayed, by nesting depth, and the views reading them.
    ThreadedCommandStream* m_NestedStreams[kNestingLevels] = {};
    ThreadedDisplayList* m_ExecutingLists[kNestingLevels] = {};
    int m_Depth = 0;
    void EnterDisplayList(ThreadedDisplayList& list);
};
