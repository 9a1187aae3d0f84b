/*
 * Runs load operations in two stages: a background thread reads, then the main thread integrates
 * and finishes. An operation enters the queue, moves to the integrating list just before its
 * Perform, and leaves that list when a main-thread step completes it. One mutex guards both lists
 * but is not held while an operation works. One semaphore wakes the thread for new work; the other
 * holds it back until the main thread has finished an operation that allows no overlap. The thread
 * starts at the first step that finds work, and if it cannot, steps perform the reads themselves.
 */
#include "Runtime/player/loading/PreloadManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/PlatformTicks.h"
#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/textures/AsyncUploadManager.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

namespace
{
constexpr size_t kPreloadThreadStackSize = 0x20000;
size_t s_PreloadThreadStackSize = kPreloadThreadStackSize;
constexpr size_t kPreloadThreadTempAllocatorSize = 0x40000;
constexpr int kPreloadThreadProcessorHint = 1;

PreloadManager* s_PreloadManager = nullptr;
PreloadClockFunction* s_PreloadClock = nullptr;
PreloadSleepFunction* s_SleepStep = nullptr;

uint64_t PreloadNowNanoseconds()
{
    if (s_PreloadClock != nullptr)
        return s_PreloadClock();
    return TicksToNanoseconds(GetPlatformTicks());
}

float NanosecondsToMs(uint64_t nanoseconds)
{
    // Scaled as a double and narrowed last, so large tick values keep their precision until the
    // end: 2500000 becomes 2.5.
    return static_cast<float>(static_cast<double>(nanoseconds) * 1e-9 * 1000.0);
}

void SleepStep()
{
    if (s_SleepStep != nullptr)
        s_SleepStep();
    else
        Thread::Sleep(0.01);
}
}

struct PreloadManager::Impl
{
    Thread thread;
    // Signaled once for each operation added, and once more by Stop to wake the thread for
    // quitting.
    Semaphore workAvailable;
    Semaphore integrated;
    Mutex mutex;
    // Each pointer here carries the reference AddToQueue took; it moves with the pointer to the
    // integrating list and is released at completion or when the queue is dropped.
    std::vector<PreloadManagerOperation*> queue;
    // In the order the operations were started. Steps work on the front one only, so an operation
    // that may not activate yet holds up those behind it.
    std::vector<PreloadManagerOperation*> integrating;
    // Set while the thread runs; read on both threads.
    std::atomic<bool> threadStarted{false};

    static void* ThreadMain(void* userData);
    // Inline, on the main thread: the integration that follows runs there
    // too, so nothing waits for it.
    void ProcessOneOperation(bool inlineOnMainThread = false);
    // The thread could not be made: the main thread performs the loads.
    // Cleared when a load comes to an empty queue, which tries for the
    // thread again.
    std::atomic<bool> performsInline{false};
};

void* PreloadManager::Impl::ThreadMain(void* userData)
{
    Impl& impl = *static_cast<Impl*>(userData);
    impl.workAvailable.WaitForSignal();
    GetGlobalCallbacks().waitingForLoadingThread.Invoke();
    // Tested after each wake and before any work, so the signal from Stop ends the loop without
    // starting another queued operation.
    while (!impl.thread.IsQuitSignaled())
    {
        impl.ProcessOneOperation();
        // This thread's temporary allocator gets the upkeep the main thread's
        // gets once per frame.
        if (BaseAllocator* temporary = GetMemoryManager().GetAllocator(kMemTempAlloc))
            temporary->FrameMaintenance(false);
        impl.workAvailable.WaitForSignal();
        GetGlobalCallbacks().waitingForLoadingThread.Invoke();
    }
    return nullptr;
}

void PreloadManager::Impl::ProcessOneOperation(bool inlineOnMainThread)
{
    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(mutex);
        if (queue.empty())
            return;
        size_t chosen = 0;
        // The strict comparison keeps the earliest among equals: priorities 1, 3, 3 choose index
        // 1.
        for (size_t i = 1; i < queue.size(); ++i)
        {
            if (queue[i]->GetPriority() > queue[chosen]->GetPriority())
                chosen = i;
        }
        operation = queue[chosen];
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(chosen));
        // Both lists change under one lock, so IsLoadingOrQueued cannot catch the operation
        // between them. Being listed before Perform also lets the main thread integrate early
        // results while reading goes on.
        integrating.push_back(operation);
    }

    operation->m_StartTime = PreloadNowNanoseconds();
    operation->Perform();
    operation->m_PerformTime = PreloadNowNanoseconds() - operation->m_StartTime;

    // Asked before the state is published: from then on the main thread may finish the operation
    // and release its last reference, so it must not be touched again here.
    const bool canPerformWhileIntegrating = operation->CanPerformWhileIntegrating();
    __atomic_store_n(&operation->m_State, PreloadManagerOperation::kPerformed, __ATOMIC_RELEASE);
    if (!canPerformWhileIntegrating && !inlineOnMainThread)
        integrated.WaitForSignal();
}

PreloadManager::PreloadManager() : m_Impl(NORVA_NEW(Impl, kMemManager)())
{
    m_Impl->thread.SetName("NorvaPreload");
    m_Impl->thread.SetPriority(Thread::kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    // The thread works on the Impl, so it has to be gone before the Impl is deleted.
    Stop();
    NORVA_DELETE(m_Impl, kMemManager);
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_Impl->mutex);
        // Both lists must be empty: while an inline load is still integrating, new loads stay on
        // the inline path.
        if (m_Impl->queue.empty() && m_Impl->integrating.empty())
            m_Impl->performsInline.store(false);
        // Taken before the pointer becomes visible to the loading thread, and owned by the manager
        // until completion or dropping.
        operation->Retain();
        m_Impl->queue.push_back(operation);
    }
    m_Impl->workAvailable.Signal();
}

bool PreloadManager::IsThreadRunning() const
{
    return m_Impl->threadStarted.load();
}

int PreloadManager::GetThreadPriority() const
{
    return m_Impl->thread.GetPriority();
}

void PreloadManager::SetThreadPriority(int priority)
{
    m_Impl->thread.SetPriority(priority);
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_Impl->mutex);
    return !m_Impl->queue.empty() || !m_Impl->integrating.empty();
}

// Returns true only when this step completed an operation. False covers an empty list, a failed
// thread start, an unfinished slice, reading still in progress and an activation that is not
// allowed yet.
bool PreloadManager::UpdatePreloadingSingleStep(uint32_t flags, int32_t budgetMs)
{
    const uint64_t stepStart = PreloadNowNanoseconds();
    Impl& impl = *m_Impl;

    if (impl.performsInline.load() && (flags & kStepIgnoreActivationNoThreadStart) == 0)
    {
        bool idle;
        {
            Mutex::AutoLock lock(impl.mutex);
            // Inline loads go strictly one after another: the next is read only once the previous
            // one has left the integrating list.
            idle = impl.integrating.empty();
        }
        if (idle)
            impl.ProcessOneOperation(true);
    }
    else if (!impl.threadStarted.load() && (flags & kStepIgnoreActivationNoThreadStart) == 0)
    {
        bool hasWork;
        {
            Mutex::AutoLock lock(impl.mutex);
            hasWork = !impl.queue.empty();
        }
        if (hasWork)
        {
            impl.thread.SetTempAllocatorBlockSize(kPreloadThreadTempAllocatorSize);
            // Set ahead of Run so that it already holds when the new thread begins; a failed start
            // takes it back below.
            impl.threadStarted.store(true);
            impl.thread.Run(&Impl::ThreadMain, &impl, s_PreloadThreadStackSize, kPreloadThreadProcessorHint);
            if (!impl.thread.IsRunning())
            {
                // Without the thread the main thread performs each load in
                // its turn, a step at a time: slower, but the loads happen.
                impl.threadStarted.store(false);
                impl.performsInline.store(true);
                ErrorString("The loading thread could not be started: loads run on the main thread.");
                return false;
            }
        }
    }

    // Streamed texture uploads advance with every step, also while the main
    // thread waits for all loads: an operation whose textures upload would
    // otherwise wait on a frame that never comes.
    UpdateAsyncUploads();
    // Procedural textures a load asked for are generated meanwhile; a load
    // waits for them before it completes (LoadOperation).
    if (SubstanceSystem* procedural = GetSubstanceSystem())
        if (procedural->IsProcessing())
            procedural->Update((flags & kStepIgnoreActivationNoThreadStart) != 0);

    PreloadManagerOperation* operation;
    {
        Mutex::AutoLock lock(impl.mutex);
        if (impl.integrating.empty())
            return false;
        operation = impl.integrating.front();
    }

    // Read before the slice on purpose. If reading ends while the slice runs, objects queued after
    // the slice drained its queues would be missed; with the older state, the operation gets
    // another slice in the next step before it is finished.
    const int32_t state = operation->GetState();
    const uint64_t integrateStart = PreloadNowNanoseconds();
    const bool integratedAll = operation->IntegrateTimeSliced(budgetMs);
    operation->m_IntegrateTime += PreloadNowNanoseconds() - integrateStart;
    if (!integratedAll)
        return false;

    const bool ignoreActivation = (flags & (kStepIgnoreActivationNoThreadStart | kStepIgnoreActivation)) != 0;
    if (state != PreloadManagerOperation::kPerformed || !(ignoreActivation || operation->GetAllowSceneActivation()))
        return false;

    {
        Mutex::AutoLock lock(impl.mutex);
        // Still the same operation: the loading thread only appends, and the front is removed here
        // alone. The lock is needed because an append may move the storage.
        impl.integrating.erase(impl.integrating.begin());
    }
    operation->IntegrateMainThread();
    // Lets the loading thread, waiting at the end of ProcessOneOperation, go on to the next
    // operation.
    if (!operation->CanPerformWhileIntegrating())
        impl.integrated.Signal();

    const uint64_t now = PreloadNowNanoseconds();
    // The second value counts from the start of this step, so it includes the upload work and the
    // last slice, which the third value counts too. The total starts when reading began, leaving
    // out the time spent in the queue.
    operation->ReportTiming(NanosecondsToMs(operation->m_PerformTime), NanosecondsToMs(now - stepStart),
                            NanosecondsToMs(operation->m_IntegrateTime), NanosecondsToMs(now - operation->m_StartTime));
    // Set before the callback, so a callback that asks for the state finds the operation done. The
    // release that follows may destroy the operation, so it comes last.
    __atomic_store_n(&operation->m_State, PreloadManagerOperation::kDone, __ATOMIC_RELEASE);
    operation->InvokeCompletionCallback();
    operation->Release();
    return true;
}

int32_t GetPreloadBudgetMsForThreadPriority(int priority)
{
    // Priorities 1 and 3 and values outside 0 to 4 share the 4 ms budget.
    switch (priority)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_Impl->mutex);
        for (PreloadManagerOperation* operation : m_Impl->queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_Impl->integrating)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        // One such operation in either list makes the whole backlog complete now, including the
        // operations that did not ask for it.
        WaitForAllAsyncOperationsToComplete();
        return;
    }

    const int32_t budget = GetPreloadBudgetMsForThreadPriority(GetThreadPriority());
    const uint64_t start = PreloadNowNanoseconds();
    int32_t remaining = budget;
    // Further operations may complete in the same call while time remains. With a budget of 10, a
    // first one done after 3.7 ms counts as 3 and leaves 7 for the next; a step that completes
    // nothing ends the loop.
    while (UpdatePreloadingSingleStep(0, remaining))
    {
        const int64_t elapsedMs = static_cast<int64_t>((PreloadNowNanoseconds() - start) / 1000000);
        remaining = static_cast<int32_t>(budget - elapsedMs);
        if (remaining <= 0)
            break;
    }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete(void (*whileWaiting)())
{
    const int previousPriority = GetThreadPriority();
    SetThreadPriority(Thread::kHighestPriority);
    while (IsLoadingOrQueued())
    {
        // Activation is forced even for operations that currently disallow it; otherwise the wait
        // could go on without end. The thread may still be started here, so queued work gets read.
        UpdatePreloadingSingleStep(kStepIgnoreActivation, kUnlimitedBudgetMs);
        SleepStep();
        if (whileWaiting != nullptr)
            whileWaiting();
        Thread::Sleep(0.001);
    }
    SetThreadPriority(previousPriority);
}

void PreloadManager::Stop()
{
    Impl& impl = *m_Impl;
    // Quit is set before the wake-up, so the woken thread finds it when it tests the loop
    // condition.
    impl.thread.SignalQuit();
    impl.workAvailable.Signal();
    for (;;)
    {
        bool integrating;
        {
            Mutex::AutoLock lock(impl.mutex);
            integrating = !impl.integrating.empty();
        }
        if (!(impl.thread.IsRunning() || integrating))
            break;
        // Steps must continue during shutdown: the thread may be waiting for its current operation
        // to be integrated, and only a completing step signals that. The flag prevents a thread
        // start and inline reads, so queued operations stay untouched.
        UpdatePreloadingSingleStep(kStepIgnoreActivationNoThreadStart, kUnlimitedBudgetMs);
        Thread::Sleep(0.01);
    }
    if (impl.threadStarted.load())
    {
        impl.thread.WaitForExit();
        impl.threadStarted.store(false);
    }
    // Clears signals left by operations that were never taken, matching the queue emptied next.
    impl.workAvailable.Reset();
    DropQueuedOperations();
}

void PreloadManager::DropQueuedOperations()
{
    std::vector<PreloadManagerOperation*> neverStarted;
    {
        Mutex::AutoLock lock(m_Impl->mutex);
        // Swapped out so that the releases run without the mutex; destroying an operation can then
        // call back into the manager.
        neverStarted.swap(m_Impl->queue);
    }
    for (PreloadManagerOperation* operation : neverStarted)
    {
        operation->DropCompletionCallback();
        operation->Release();
    }
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = NORVA_NEW(PreloadManager, kMemManager)();
    return *s_PreloadManager;
}

void DestroyPreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    PreloadManager* manager = s_PreloadManager;
    s_PreloadManager = nullptr;
    NORVA_DELETE(manager, kMemManager);
}

void SetPreloadThreadStackSizeForTests(size_t stackSize)
{
    // Takes effect at the next thread start; zero restores the default size.
    s_PreloadThreadStackSize = stackSize != 0 ? stackSize : kPreloadThreadStackSize;
}

void SetPreloadClockForTests(PreloadClockFunction* clock)
{
    s_PreloadClock = clock;
}

void SetPreloadSleepStep(PreloadSleepFunction* sleep)
{
    s_SleepStep = sleep;
}
