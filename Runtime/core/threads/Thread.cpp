/*
 * Starts, names, prioritises and joins one pthread for each Thread object, and adds sleeping,
 * yielding and main-thread checks for the calling thread. Run records the routine and creates the
 * platform thread while holding the start lock; RunThreadWrapper, on the new thread, waits for
 * that lock, then sets up thread memory, runs the routine and cleans up. hasHandle tells whether
 * there is a thread to join or reprioritise, while m_Running only tells whether the routine is
 * still in progress. WaitForExit joins and clears the handle, after which Run can be used again.
 */
#include "Runtime/core/threads/Thread.h"

#include <sched.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"

namespace
{
    // Meaningful only once g_MainThreadRecorded is true, since pthread_t has no portable value for
    // "no thread".
    pthread_t g_MainThread;
    bool g_MainThreadRecorded = false;

    // Keeps a null name from reaching %s in the error messages.
    const char* NameOrEmpty(const char* name) { return name != nullptr ? name : ""; }

    void DefaultThreadMemoryInitialize(size_t blockSize) { GetMemoryManager().ThreadInitialize(blockSize); }
    void DefaultThreadMemoryCleanup() { GetMemoryManager().ThreadCleanup(); }

    Thread::MemoryInitializeFunction g_ThreadMemoryInitialize = DefaultThreadMemoryInitialize;
    Thread::MemoryCleanupFunction g_ThreadMemoryCleanup = DefaultThreadMemoryCleanup;
}

// Null restores the default for that function alone. A thread reads the cleanup function when its
// routine ends, not when it starts, so a swap in between pairs the old initialize with the new
// cleanup.
void Thread::SetThreadMemoryFunctions(MemoryInitializeFunction initialize, MemoryCleanupFunction cleanup)
{
    g_ThreadMemoryInitialize = initialize != nullptr ? initialize : DefaultThreadMemoryInitialize;
    g_ThreadMemoryCleanup = cleanup != nullptr ? cleanup : DefaultThreadMemoryCleanup;
}

Thread::Thread()
    : m_Thread{pthread_t(), 0, -1, false}
    , m_UserData(nullptr)
    , m_Routine(nullptr)
    , m_Running(false)
    , m_QuitSignaled(false)
    , m_Priority(kNormalPriority)
    , m_TempAllocatorBlockSize(kDefaultTempAllocatorBlockSize)
    , m_Name(nullptr)
{
}

bool Thread::Run(Routine routine, void* userData, size_t stackSize, int processorMask)
{
    m_QuitSignaled.store(false);
    m_Routine = routine;
    m_UserData = userData;
    m_Thread.processorMask = processorMask;
    // Set before the new thread can pass the start lock; set afterwards, it could overwrite the
    // false that a short routine leaves behind.
    m_Running.store(true);
    Mutex::AutoLock startLock(m_StartLock);
    if (!CreatePlatformThread(stackSize))
    {
        // Nothing to join: a later WaitForExit must not touch the handle.
        m_Running.store(false);
        return false;
    }
    // A new thread already has its default priority, so only a different one, possibly chosen
    // before Run, needs applying.
    if (m_Priority != kNormalPriority)
        ApplyPriority();
    return true;
}

bool Thread::CreatePlatformThread(size_t stackSize)
{
    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    // A size of 0 passes null attributes, which gives the platform's default stack.
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        int error = pthread_attr_setstacksize(&attributes, stackSize);
        if (error != 0)
        {
            pthread_attr_destroy(&attributes);
            ErrorString(Format("Could not create thread '%s': stack size %zu refused: %s (error %d)", NameOrEmpty(m_Name), stackSize, std::strerror(error), error));
            return false;
        }
        usedAttributes = &attributes;
    }

    pthread_t handle;
    // The pthread calls return their error code instead of setting errno, hence the local variable
    // in the messages.
    int error = pthread_create(&handle, usedAttributes, RunThreadWrapper, this);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(usedAttributes);
    if (error != 0)
    {
        ErrorString(Format("Could not create thread '%s': %s (error %d)", NameOrEmpty(m_Name), std::strerror(error), error));
        return false;
    }

    m_Thread.handle = handle;
    m_Thread.hasHandle = true;
    int policy;
    sched_param parameters;
    // The priority the thread starts with becomes the baseline that kNormalPriority returns to
    // later.
    m_Thread.defaultPriority = pthread_getschedparam(handle, &policy, &parameters) == 0 ? parameters.sched_priority : 0;
    return true;
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    // Run holds this lock until the handle, default priority and requested priority are in place,
    // so taking it once keeps the routine from starting on a half-filled object.
    thread->m_StartLock.Lock();
    thread->m_StartLock.Unlock();
    g_ThreadMemoryInitialize(thread->m_TempAllocatorBlockSize);

    char platformName[kMaxPlatformNameLength + 1];
    if (MakePlatformThreadName(thread->m_Name, platformName))
        pthread_setname_np(pthread_self(), platformName);

    void* result = thread->m_Routine(thread->m_UserData);

    // Cleared before the memory cleanup, so false doesn't mean the thread has ended; only the join
    // shows that.
    thread->m_Running.store(false);
    g_ThreadMemoryCleanup();
    return result;
}

void Thread::SignalQuit()
{
    m_QuitSignaled.store(true);
}

// Signalling only sets a flag and interrupts nothing: the join blocks until the routine returns by
// itself.
void Thread::WaitForExit(bool signalQuit)
{
    if (signalQuit && m_Running.load())
        SignalQuit();
    JoinPlatformThread();
    m_Running.store(false);
}

void Thread::JoinPlatformThread()
{
    // Never started, failed to start, or joined already: a join would use a
    // stale handle.
    if (!m_Thread.hasHandle)
        return;

    pthread_t handle = m_Thread.handle;
    bool self = pthread_equal(handle, pthread_self()) != 0;
    if (self)
        ErrorString(Format("***Thread '%s' tried to join itself!***", NameOrEmpty(m_Name)));

    int error = pthread_join(handle, nullptr);
    if (error != 0)
    {
        ErrorString(Format("Error joining threads: %d", error));
#if !defined(__SANITIZE_THREAD__)
        // Nobody can join it once the handle is gone; let it release its
        // resources when it ends. (ThreadSanitizer already forgets the thread
        // in its failed join and aborts on the detach.)
        if (self)
            pthread_detach(handle);
#endif
    }
    // Cleared after a failed join too, so a second call returns early instead of using the handle
    // again.
    m_Thread.handle = pthread_t();
    m_Thread.hasHandle = false;
}

void Thread::SetPriority(int priority)
{
    if (m_Priority == priority)
        return;
    m_Priority = priority;
    if (m_Running.load())
        ApplyPriority();
}

// With a policy range of 1 to 99 and a default of 51, below normal gives 1 + 50 / 2 = 26. Values
// without a case of their own get the minimum.
int Thread::ComputeSchedulingPriority(int priority, int policyMinimum, int policyMaximum, int defaultPriority)
{
    switch (priority)
    {
        case kHighestPriority: return policyMaximum;
        case kNormalPriority: return defaultPriority;
        case kBelowNormalPriority: return policyMinimum + (defaultPriority - policyMinimum) / 2;
        default: return policyMinimum;
    }
}

void Thread::ApplyPriority()
{
    if (!m_Thread.hasHandle)
        return;
    int policy;
    sched_param parameters;
    if (pthread_getschedparam(m_Thread.handle, &policy, &parameters) != 0)
        return;
    int target = ComputeSchedulingPriority(m_Priority, sched_get_priority_min(policy), sched_get_priority_max(policy), m_Thread.defaultPriority);
    // Under Linux's ordinary SCHED_OTHER policy both limits are 0, so each level computes 0 and
    // the call ends here.
    if (target == parameters.sched_priority)
        return;
    parameters.sched_priority = target;
    pthread_setschedparam(m_Thread.handle, policy, &parameters);
}

void Thread::SplitSleepTime(double seconds, time_t& wholeSeconds, long& microseconds)
{
    wholeSeconds = 0;
    microseconds = 0;
    // NaN and negative times don't sleep.
    if (!(seconds > 0.0))
        return;
    // Keep far-future sleeps inside time_t.
    const double kLongest = 1.0e15;
    if (seconds > kLongest)
        seconds = kLongest;
    double whole = std::floor(seconds);
    wholeSeconds = static_cast<time_t>(whole);
    // Rounded, so that 1.000001 doesn't lose its microsecond to binary fractions.
    microseconds = std::lround((seconds - whole) * 1000000.0);
    // Rounding can reach a full second: 1.9999999 splits into 1 and 1000000, which becomes 2 and
    // 0. Without the carry, nanosleep would reject the nanoseconds as out of range.
    if (microseconds >= 1000000)
    {
        wholeSeconds += 1;
        microseconds -= 1000000;
    }
}

void Thread::Sleep(double seconds)
{
    time_t wholeSeconds;
    long microseconds;
    SplitSleepTime(seconds, wholeSeconds, microseconds);
    timespec request = {wholeSeconds, microseconds * 1000};
    timespec remaining;
    // After a signal, only the time left is slept, so interruptions don't restart the full
    // duration.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

void Thread::Yield()
{
#if defined(__x86_64__) || defined(__i386__)
    // A hint to the processor for spin loops; unlike sched_yield it doesn't enter the kernel or
    // give up the thread's time slice.
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

void Thread::YieldTimeSlice()
{
    sched_yield();
}

bool Thread::MakePlatformThreadName(const char* name, char (&out)[kMaxPlatformNameLength + 1])
{
    out[0] = '\0';
    if (name == nullptr)
        return false;
    // Longer names are cut to the limit, and the extra byte in out leaves room for the terminator.
    size_t length = strnlen(name, kMaxPlatformNameLength);
    memcpy(out, name, length);
    out[length] = '\0';
    return true;
}

void Thread::RecordMainThreadID()
{
    g_MainThread = pthread_self();
    g_MainThreadRecorded = true;
}

Thread::ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::CurrentThreadIsMainThread()
{
    // Until RecordMainThreadID has run, the answer is false on every thread, the main one
    // included.
    return g_MainThreadRecorded && pthread_equal(g_MainThread, pthread_self());
}
