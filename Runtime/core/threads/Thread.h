#pragma once
// Engine threads. Every engine thread starts through Thread::Run, gets its own
// temporary allocator and a name.

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <ctime>

#include "Runtime/core/threads/Mutex.h"

class Thread
{
public:
    typedef pthread_t ThreadID;
    typedef void* (*Routine)(void* userData);

    enum Priority
    {
        kLowestPriority = 0,
        kBelowNormalPriority = 1,
        kNormalPriority = 2,
        kHighestPriority = 4,
    };

    static const size_t kDefaultTempAllocatorBlockSize = 64 * 1024;
    // Longest name the OS keeps (without the terminator); longer names are cut.
    static const size_t kMaxPlatformNameLength = 15;

    Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the platform default. The processor mask is recorded
    // only: this platform does not pin threads. False, with the thread's name
    // and the system's reason logged, when no thread could be made.
    bool Run(Routine routine, void* userData, size_t stackSize = 0, int processorMask = -1);
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitSignaled.load(); }
    bool IsRunning() const { return m_Running.load(); }
    // Joins the thread; with signalQuit the quit flag is set first.
    void WaitForExit(bool signalQuit = false);

    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    // Static text, applied when the thread starts.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetTempAllocatorBlockSize(size_t size) { m_TempAllocatorBlockSize = size; }
    size_t GetTempAllocatorBlockSize() const { return m_TempAllocatorBlockSize; }
    int GetProcessorMask() const { return m_Thread.processorMask; }

    static void Sleep(double seconds);
    // Processor hint for spin loops; no system call.
    static void Yield();
    // Gives the rest of the time slice to another thread (a system call).
    static void YieldTimeSlice();

    static void RecordMainThreadID();
    static ThreadID GetCurrentThreadID();
    static bool CurrentThreadIsMainThread();

    // The pieces of Sleep and ApplyPriority that don't need a thread.
    static void SplitSleepTime(double seconds, time_t& wholeSeconds, long& microseconds);
    static int ComputeSchedulingPriority(int priority, int policyMinimum, int policyMaximum, int defaultPriority);
    // Copies name into out, cut to kMaxPlatformNameLength bytes; false for null.
    static bool MakePlatformThreadName(const char* name, char (&out)[kMaxPlatformNameLength + 1]);

    // Per-thread memory set-up and tear-down run by every engine thread; the
    // default goes to the MemoryManager. Tests swap them to watch the calls;
    // null restores the default.
    typedef void (*MemoryInitializeFunction)(size_t blockSize);
    typedef void (*MemoryCleanupFunction)();
    static void SetThreadMemoryFunctions(MemoryInitializeFunction initialize, MemoryCleanupFunction cleanup);

private:
    struct PlatformThread
    {
        pthread_t handle;
        int defaultPriority;
        int processorMask;
        bool hasHandle;
    };

    static void* RunThreadWrapper(void* self);
    bool CreatePlatformThread(size_t stackSize);
    void JoinPlatformThread();
    void ApplyPriority();

    PlatformThread m_Thread;
    void* m_UserData;
    Routine m_Routine;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitSignaled;
    int m_Priority;
    size_t m_TempAllocatorBlockSize;
    const char* m_Name;
    // Held by Run until the handle and the start priority are stored: the new
    // thread takes it once before its routine, so what the routine reads of
    // this object (its own priority, the handle) is complete.
    Mutex m_StartLock;
};
