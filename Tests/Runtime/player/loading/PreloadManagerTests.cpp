/*
 * Drives the queue of load operations with fake operations that only log, wait and move a clock,
 * so the order and timing of each step can be forced. An operation is performed on the preload
 * thread in order of priority and then completed on the main thread, within a time budget for each
 * frame. Gates, which are atomic flags, hold the thread inside an operation until a test has set
 * up the situation it wants. Tests keep a reference to each operation and release it after the
 * last check. The last part covers the base class and its completion callback without the queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Written by the preload thread (performs) and the main thread (completions).
std::mutex s_LogMutex;
// Appended to under the lock. The tests read it without one, which is possible because they first
// wait until all operations are complete.
std::vector<std::string> s_Log;
void Log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Log.push_back(line);
}
// Time in nanoseconds for the budget test. It moves only when a FakeOperation is completed, so
// sleeping and waiting cost nothing on this clock.
uint64_t s_FakeNow = 0;
uint64_t PreloadFakeClock() { return s_FakeNow; }

class FakeOperation : public PreloadManagerOperation
{
public:
    // Only the pointer to the name is kept, so the text has to outlive the operation; the tests
    // pass string literals.
    FakeOperation(const char* name, int32_t priority = 0) : m_Name(name) { SetPriority(priority); }
    void Perform() override
    {
        // Raised before the wait on the gate, so a test can tell that the thread is inside this
        // operation and no longer choosing one.
        performing = true;
        while (gate != nullptr && !gate->load())
            Thread::Sleep(0.001);
        Log(std::string("perform ") + m_Name);
        // Performed but not completed: a held operation is recognised by this value, and only the
        // completion on the main thread raises it to 1.
        SetProgress(0.9f);
    }
    void IntegrateMainThread() override
    {
        Log(std::string("complete ") + m_Name);
        s_FakeNow += integrateCostNs;
        SetProgress(1.0f);
    }
    // Needed where the main thread is itself busy inside a manager call and could not open the
    // gate: the manager's own time slice does it from there.
    bool IntegrateTimeSliced(int32_t) override
    {
        if (gateOpenedByIntegration != nullptr)
            *gateOpenedByIntegration = true;
        return true;
    }
    bool GetAllowSceneActivation() const override { return allowActivation; }
    bool MustCompleteNextFrame() const override { return mustComplete; }

    // Not owned, and null means no waiting. The flag must exist for as long as Perform can still
    // look at it.
    std::atomic<bool>* gate = nullptr;
    // Opened by the first time slice, which may come while Perform waits.
    std::atomic<bool>* gateOpenedByIntegration = nullptr;
    std::atomic<bool> performing{false};
    bool allowActivation = true;
    bool mustComplete = false;
    uint64_t integrateCostNs = 0;

private:
    const char* m_Name;
};

FakeOperation* MakeOperation(const char* name, int32_t priority = 0)
{
    return NORVA_NEW(FakeOperation, kAsyncOperationLabel)(name, priority);
}

// The polling is limited to 5000 rounds, so a thread that never gets to the operation fails the
// test instead of hanging it.
void WaitUntilPerformed(PreloadManagerOperation* operation)
{
    for (int i = 0; i < 5000 && operation->GetState() == PreloadManagerOperation::kWaitingOrPerforming; ++i)
        Thread::Sleep(0.001);
    ASSERT_NE(operation->GetState(), PreloadManagerOperation::kWaitingOrPerforming);
}

class PreloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Log.clear(); }
    void TearDown() override
    {
        // The manager goes first, so that its shutdown still runs with the clock the test
        // installed.
        DestroyPreloadManager();
        SetPreloadClockForTests(nullptr);
    }
};
}

TEST_F(PreloadManagerTest, HigherPriorityRunsFirstAndEqualOnesInQueueOrder)
{
    std::atomic<bool> gate{false};
    FakeOperation* blocker = MakeOperation("blocker", 10);
    blocker->gate = &gate;
    FakeOperation* low = MakeOperation("low", 0);
    FakeOperation* high = MakeOperation("high", 5);
    FakeOperation* lowSecond = MakeOperation("low2", 0);
    PreloadManager& manager = GetPreloadManager();
    manager.AddToQueue(blocker);
    // The thread takes the blocker while it is the only entry and then waits at its gate. The
    // other three are all queued before the thread chooses again, so the order depends on priority
    // and not on timing.
    manager.UpdatePreloadingSingleStep(0, 1);  // starts the thread on the blocker
    manager.AddToQueue(low);
    manager.AddToQueue(high);
    manager.AddToQueue(lowSecond);
    gate = true;
    manager.WaitForAllAsyncOperationsToComplete();
    // Performs and completions interleave with timing; the order of each is fixed.
    std::vector<std::string> performs, completes;
    // rfind with position 0 matches only at the beginning of the line, so it sorts the performs
    // from the completions while each keeps its own order.
    for (const std::string& line : s_Log)
        (line.rfind("perform", 0) == 0 ? performs : completes).push_back(line);
    EXPECT_EQ(performs, (std::vector<std::string>{"perform blocker", "perform high", "perform low", "perform low2"}));
    EXPECT_EQ(completes, (std::vector<std::string>{"complete blocker", "complete high", "complete low", "complete low2"}));
    for (FakeOperation* operation : {blocker, low, high, lowSecond})
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
}

TEST_F(PreloadManagerTest, ActivationNotAllowedHoldsEveryLaterOperation)
{
    FakeOperation* held = MakeOperation("held");
    held->allowActivation = false;
    FakeOperation* behind = MakeOperation("behind");
    PreloadManager& manager = GetPreloadManager();
    manager.AddToQueue(held);
    manager.AddToQueue(behind);
    manager.UpdatePreloading();
    WaitUntilPerformed(held);
    // Both get performed: a held operation does not stop the thread, it only stops completions on
    // the main thread.
    WaitUntilPerformed(behind);
    for (int frame = 0; frame < 3; ++frame)
        manager.UpdatePreloading();
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(behind->IsDone());
    EXPECT_FLOAT_EQ(held->GetProgress(), 0.9f);
    EXPECT_FLOAT_EQ(behind->GetProgress(), 0.9f);
    held->allowActivation = true;
    // A single update after the permission completes the held operation and the one that waited
    // behind it.
    manager.UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
    held->Release();
    behind->Release();
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameWaitsForEveryOperation)
{
    FakeOperation* first = MakeOperation("first");
    FakeOperation* urgent = MakeOperation("urgent");
    urgent->mustComplete = true;
    FakeOperation* last = MakeOperation("last");
    last->allowActivation = false;  // a frame's wait completes it regardless
    PreloadManager& manager = GetPreloadManager();
    for (FakeOperation* operation : {first, urgent, last})
        manager.AddToQueue(operation);
    // There is no wait for the thread before this call. One urgent operation makes the update
    // itself wait until the whole queue is empty, including the operations before and after the
    // urgent one.
    manager.UpdatePreloading();
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    for (FakeOperation* operation : {first, urgent, last})
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
}

namespace
{
// Shared by the tests of the manager and of the base class. The fixture does not reset these
// counters, so each test that uses them starts by setting both to 0.
int s_Callbacks = 0;
int s_Cleanups = 0;
void CountCallback(Object*, void*) { ++s_Callbacks; }
void CountCleanup(void*) { ++s_Cleanups; }
}

TEST_F(PreloadManagerTest, StopCompletesStartedOperationsAndDropsTheOthers)
{
    s_Callbacks = s_Cleanups = 0;
    GameObject* owner = CreateGameObject("Owner", "Transform", nullptr);
    std::atomic<bool> gate{false};
    FakeOperation* started = MakeOperation("started");
    started->gate = &gate;
    FakeOperation* neverStarted = MakeOperation("never");
    neverStarted->SetCompletionCallback(&CountCallback, owner, nullptr, &CountCleanup);
    PreloadManager& manager = GetPreloadManager();
    manager.AddToQueue(started);
    manager.UpdatePreloadingSingleStep(0, 1);
    // "never" may be queued only when the thread is surely inside "started"; otherwise the test
    // would depend on which one the thread takes first.
    for (int i = 0; i < 5000 && !started->performing; ++i)
        Thread::Sleep(0.001);
    ASSERT_TRUE(started->performing);
    manager.AddToQueue(neverStarted);
    // The thread is inside "started"; "never" waits behind it. Stop raises
    // the quit flag before its first step, and that step's time slice lets
    // "started" finish, so the thread ends before it could take "never".
    started->gateOpenedByIntegration = &gate;
    manager.Stop();
    EXPECT_TRUE(started->IsDone());
    EXPECT_FALSE(neverStarted->IsDone());
    EXPECT_EQ(s_Callbacks, 0);
    // A dropped operation does not call back, but its cleanup must still run once, or whatever the
    // callback's data holds would not be given back.
    EXPECT_EQ(s_Cleanups, 1);
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    started->Release();
    neverStarted->Release();
    DestroyObjectChecked(owner);
}

TEST_F(PreloadManagerTest, ALoadingThreadThatCannotStartLeavesTheLoadsToTheMainThread)
{
    s_Callbacks = s_Cleanups = 0;
    GameObject* owner = CreateGameObject("Owner", "Transform", nullptr);
    FakeOperation* operation = MakeOperation("orphan");
    operation->SetCompletionCallback(&CountCallback, owner, nullptr, &CountCleanup);
    // No address space holds a 64 TiB stack: the thread cannot be created.
    SetPreloadThreadStackSizeForTests(size_t(1) << 46);
    LogCapture log;
    PreloadManager& manager = GetPreloadManager();
    manager.AddToQueue(operation);
    manager.WaitForAllAsyncOperationsToComplete();
    // Set back before the second half, which expects a real thread again. The value is global, so
    // it would also reach later tests.
    SetPreloadThreadStackSizeForTests(0);
    EXPECT_EQ(log.Count("The loading thread could not be started: loads run on the main thread."), 1u);
    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_TRUE(operation->IsDone());
    // The load took the normal path to its end although no thread existed: the callback ran, and
    // the cleanup after it.
    EXPECT_EQ(s_Callbacks, 1);
    EXPECT_EQ(s_Cleanups, 1);
    operation->Release();

    // Once the queue ran dry, the next load gets its thread again.
    FakeOperation* later = MakeOperation("later");
    manager.AddToQueue(later);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(later->IsDone());
    EXPECT_TRUE(manager.IsThreadRunning());
    later->Release();
    DestroyObjectChecked(owner);
}

TEST_F(PreloadManagerTest, FrameBudgetIsFourMillisecondsAtTheDefaultPriority)
{
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 1);
    // Indexed by priority: 0 gives 2 ms, 1 gives 4, 2 gives 10 and 4 gives 50. The values 3 and 5
    // get the same 4 ms as the default.
    const int expected[] = {2, 4, 10, 4, 50, 4};
    for (int priority = 0; priority < 6; ++priority)
        EXPECT_EQ(GetPreloadBudgetMsForThreadPriority(priority), expected[priority]) << priority;

    SetPreloadClockForTests(&PreloadFakeClock);
    std::atomic<bool> gate{false};
    std::vector<FakeOperation*> operations;
    PreloadManager& manager = GetPreloadManager();
    for (int i = 0; i < 6; ++i)
    {
        FakeOperation* operation = MakeOperation("timed");
        operation->gate = &gate;
        operation->integrateCostNs = 1000000;  // 1 ms each
        operations.push_back(operation);
        manager.AddToQueue(operation);
    }
    manager.UpdatePreloading();  // starts the thread; nothing is performed yet
    gate = true;
    // All six must be performed before the measured update; otherwise fewer than four could be
    // ready, and the count would depend on the thread's speed.
    for (FakeOperation* operation : operations)
        WaitUntilPerformed(operation);
    manager.UpdatePreloading();
    int done = 0;
    for (FakeOperation* operation : operations)
        done += operation->IsDone() ? 1 : 0;
    // Each completion moves the fake clock by 1 ms. After the fourth, 4 ms have passed and the
    // default budget is used up, so two operations remain for the next update.
    EXPECT_EQ(done, 4);
    manager.UpdatePreloading();
    for (FakeOperation* operation : operations)
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
}

// --- AsyncOperation ---

namespace
{
// Overrides just the two state queries, so everything else the test sees is the behaviour of the
// base class.
class PlainOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.0f; }
};
}

TEST(AsyncOperation, BaseDefaults)
{
    PlainOperation* operation = NORVA_NEW(PlainOperation, kAsyncOperationLabel)();
    EXPECT_EQ(operation->GetPriority(), 0);
    // The base class ignores the setter and stays at 0. The same holds for scene activation below,
    // which stays allowed after being set to false.
    operation->SetPriority(7);
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->SetAllowSceneActivation(false);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->Release();
}

TEST(AsyncOperation, CallbackOfADestroyedObjectRunsOnlyTheCleanupOnce)
{
    s_Callbacks = s_Cleanups = 0;
    PlainOperation* operation = NORVA_NEW(PlainOperation, kAsyncOperationLabel)();
    GameObject* owner = CreateGameObject("Owner", "Transform", nullptr);
    operation->SetCompletionCallback(&CountCallback, owner, nullptr, &CountCleanup);
    DestroyObjectChecked(owner);
    operation->InvokeCompletionCallback();
    // The first call uses the callback up, so the second does nothing and the cleanup count stays
    // at 1.
    operation->InvokeCompletionCallback();
    EXPECT_EQ(s_Callbacks, 0);
    EXPECT_EQ(s_Cleanups, 1);
    EXPECT_FALSE(operation->HasCompletionCallback());

    GameObject* alive = CreateGameObject("Alive", "Transform", nullptr);
    // An operation whose callback is used up can take a new one. With a living owner both
    // functions run, so the cleanups go from 1 to 2.
    operation->SetCompletionCallback(&CountCallback, alive, nullptr, &CountCleanup);
    operation->InvokeCompletionCallback();
    EXPECT_EQ(s_Callbacks, 1);
    EXPECT_EQ(s_Cleanups, 2);

    operation->SetCompletionCallback(&CountCallback, alive, nullptr, &CountCleanup);
    // Dropping runs the cleanup without the callback, and a second drop finds nothing left:
    // callbacks stay at 1 and cleanups end at 3.
    operation->DropCompletionCallback();
    operation->DropCompletionCallback();
    EXPECT_EQ(s_Callbacks, 1);
    EXPECT_EQ(s_Cleanups, 3);
    DestroyObjectChecked(alive);
    operation->Release();
}
