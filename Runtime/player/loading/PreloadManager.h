#pragma once
// All asynchronous loading and unloading goes through one queue served by
// the "NorvaPreload" thread. Each operation runs its background step
// (Perform) on that thread and is then integrated on the main thread: a
// time-sliced part every frame within a budget, and a final part once
// everything is in and, for scenes, activation is allowed.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/player/loading/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State
    {
        kWaitingOrPerforming = 0,
        kPerformed = 1,
        kDone = 2,
    };

    bool IsDone() const override { return GetState() == kDone; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int32_t GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Milliseconds: the background step, the final step, all time-sliced
    // calls together, and everything from the start of the background step.
    virtual void ReportTiming(float /*performMs*/, float /*finalMs*/, float /*integrateMs*/, float /*totalMs*/) {}
    // Preload thread.
    virtual void Perform() = 0;
    // Main thread; true when nothing is left to integrate.
    virtual bool IntegrateTimeSliced(int32_t /*budgetMs*/) { return true; }
    // Main thread, once, at completion.
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() const { return false; }
    // False keeps the preload thread waiting after this operation's
    // background step until the main thread has completed it.
    virtual bool CanPerformWhileIntegrating() const { return true; }
    virtual const char* GetDebugName() const { return ""; }

    int32_t GetState() const { return __atomic_load_n(&m_State, __ATOMIC_ACQUIRE); }
    // Written on the loading thread while the main thread reads it.
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

protected:
    ~PreloadManagerOperation() override = default;

private:
    friend class PreloadManager;

    int32_t m_State = kWaitingOrPerforming;
    uint64_t m_StartTime = 0;
    uint64_t m_IntegrateTime = 0;
    uint64_t m_PerformTime = 0;
    // Set by scripts on the main thread, read by the loading thread.
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};

class PreloadManager
{
public:
    enum StepFlags
    {
        // Complete whatever the activation answer; do not start the thread.
        kStepIgnoreActivationNoThreadStart = 1 << 0,
        // Complete whatever the activation answer.
        kStepIgnoreActivation = 1 << 1,
    };
    static constexpr int32_t kUnlimitedBudgetMs = 0x7fffffff;

    // Takes one reference of the operation.
    void AddToQueue(PreloadManagerOperation* operation);
    // Once per frame (player loop, frame begin).
    void UpdatePreloading();
    // Integrates at most one operation to completion; true when it did.
    bool UpdatePreloadingSingleStep(uint32_t flags, int32_t budgetMs);
    // Main thread: blocks until nothing is queued or integrating, calling
    // whileWaiting (when given) between the steps, as a launch screen that
    // keeps its activity indicator turning needs.
    void WaitForAllAsyncOperationsToComplete(void (*whileWaiting)() = nullptr);
    bool IsLoadingOrQueued();
    // At quit: completes what the thread has started, stops the thread and
    // throws away (cleanup only) what never started.
    void Stop();

    bool IsThreadRunning() const;
    int GetThreadPriority() const;
    void SetThreadPriority(int priority);

    struct Impl;

    // One per process, through GetPreloadManager.
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

private:
    // Drops the callbacks of the operations never started and releases them.
    void DropQueuedOperations();
    Impl* m_Impl;
};

// Created on first use; the thread starts at the first step that finds work.
PreloadManager& GetPreloadManager();
// Stops and frees the manager; the next GetPreloadManager makes a new one.
void DestroyPreloadManager();

// The frame's integration budget for a thread priority.
int32_t GetPreloadBudgetMsForThreadPriority(int priority);

// Nanoseconds of the clock the manager measures budgets and timings with;
// null restores the monotonic clock. For tests.
typedef uint64_t PreloadClockFunction();
void SetPreloadClockForTests(PreloadClockFunction* clock);
// The loading thread's stack size; 0 restores the default. For tests.
void SetPreloadThreadStackSizeForTests(size_t stackSize);

// The pause between the checks of a wait for all operations; start-up
// installs its sleep step here. Null restores the built-in 10 ms sleep.
typedef void PreloadSleepFunction();
void SetPreloadSleepStep(PreloadSleepFunction* sleep);
