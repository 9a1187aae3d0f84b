// Script components in the update passes: the life-cycle order, failing
// callbacks, and callbacks of the wrong shape.
#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/LazyScriptCache.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/common/RecordingAnimation.h"
#include "Runtime/core/object/IAudio.h"
#include "Runtime/core/object/IIMGUI.h"
#include "Runtime/player/objects/GenericPropertyBinding.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/QueuedSendMessage.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/player/loading/AsyncOperation.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/web/WWW.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

namespace
{
using TestScripts::Recorder;

// Fixture for script components. It puts its own TimeManager, set to a capture frame rate of 10,
// into the manager table for the length of a test, and clears the static logs and counters of the
// test scripts, which would otherwise carry over from one test to the next. AddScript makes the
// component; Frame and LoopFrame then drive it in two different ways.
class ScriptComponentTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The manager in the table is remembered before it is replaced, because TearDown has to
        // put the same object back.
        m_PreviousTime = GetGameManager(kTimeManagerIndex);
        m_Time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        m_Time->Reset();
        m_Time->SetCaptureFrameRate(10);
        SetGameManager(kTimeManagerIndex, m_Time);
        Recorder::s_Log.clear();
        TestScripts::BadShapes::s_Calls = 0;
        TestScripts::Steps::s_Steps = 0;
        TestScripts::Runner::s_Pings = 0;
    }

    void TearDown() override
    {
        // The order matters here. The kept handle is dropped first so that the fixture no longer
        // refers to it, then the base class tears down, and then the collector runs. Finalisers do
        // not free the native records themselves but queue them, so the queue may be run only
        // after the finalisers are done; otherwise records would be left over for the next test.
        m_Result = nullptr;
        EngineApiTest::TearDown();
        // Coroutine handles give their records back when finalised.
        trx::CollectGarbage();
        trx::WaitForPendingFinalizers();
        RunQueuedNativeReleases();
        // The table gets the earlier manager back before the test's own is destroyed, so it does
        // not point at a destroyed object in between.
        SetGameManager(kTimeManagerIndex, m_PreviousTime);
        DestroyObject(m_Time);
    }

    // One player-loop frame as the loop runs the passes scripts see.
    void LoopFrame()
    {
        // Time moves first, so the passes after it see the new frame. Delayed calls for the
        // dynamic frame rate run twice, after Update and after LateUpdate, and the end-of-frame
        // calls come last. There is no fixed pass here, so FixedUpdate is not called from this
        // helper.
        m_Time->Update();
        m_DelayedCalls->Update(DelayedCallManager::kRunStartupFrame);
        GetBehaviourManager().Update();
        m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
        GetLateBehaviourManager().Update();
        m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
        m_DelayedCalls->Update(DelayedCallManager::kEndOfFrame);
    }

    ScriptingObjectPtr Run(ManagedBehaviour& script, const char* method, ScriptingObjectPtr argument = nullptr)
    {
        // The coroutine is started through the managed object, as a script would do it, and its
        // first step runs inside this call. Its handle stays in m_Result until the next Run or
        // TearDown. If the start raises, the expectation below fails and the assignment was
        // skipped, so the handle returned is the one from the Run before.
        Raised raised = RaisedBy([&] {
            m_Result = static_cast<NorvaEngine::ManagedBehaviour*>(script.GetInstance())->StartCoroutineNamedWithValue(trx::String::FromUtf8(method), argument);
        });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
        return m_Result;
    }

    // Made in SetUp and destroyed in TearDown by the fixture itself.
    TimeManager* m_Time = nullptr;
    // Borrowed from the manager table and given back to it; the fixture does not destroy it.
    Object* m_PreviousTime = nullptr;
    ScriptingObjectPtr m_Result = nullptr;

    // Adds a script component of the test image's class to a new game object.
    ManagedBehaviour& AddScript(const char* objectName, const char* className)
    {
        // NewGameObject gives the managed object, so the native one is looked up by its instance
        // ID. The new script is taken to be the last component. This holds even when the class
        // requires others, since those are added before it. The game object owns the component, so
        // the reference ends with it.
        NorvaEngine::GameObject* holder = NewGameObject(objectName);
        holder->AddComponent(trx::GetTypeObject(TestClass("", className)));
        auto& native = *static_cast<::GameObject*>(FindObjectByInstanceID(holder->GetInstanceID()));
        return static_cast<ManagedBehaviour&>(native.GetComponentAtIndex(native.GetComponentCount() - 1));
    }

    // Runs the three behaviour lists and nothing else: no time step and no delayed calls. A Start
    // seen here therefore comes from the list pass itself and not from the delayed call.
    static void Frame()
    {
        GetFixedBehaviourManager().Update();
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }
};

// Follows one component through its first two frames. Adding it runs Awake and OnEnable at once
// and queues one delayed call for Start. The log is compared as a whole, so an extra, missing or
// misplaced callback fails the test.
TEST_F(ScriptComponentTest, ANewComponentSchedulesStartJoinsTheListsAwakesAndIsEnabledThenStartsOnceBeforeItsFirstUpdate)
{
    const size_t callsBefore = m_DelayedCalls->GetCallCount();
    ManagedBehaviour& script = AddScript("Actor", "Recorder");
    EXPECT_EQ(Recorder::s_Log, "Awake OnEnable ");
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), callsBefore + 1); // the delayed Start
    EXPECT_TRUE(script.DidAwake());
    EXPECT_FALSE(script.DidStart());

    // The first list pass comes before the delayed call: Start runs first.
    Frame();
    // Start stands before FixedUpdate because the fixed list is the first pass to reach the
    // script. The delayed calls run below must then add nothing: the second frame appends three
    // update callbacks and no second Start.
    EXPECT_EQ(Recorder::s_Log, "Awake OnEnable Start FixedUpdate Update LateUpdate ");
    RunDelayedCalls();
    Frame();
    EXPECT_EQ(Recorder::s_Log, "Awake OnEnable Start FixedUpdate Update LateUpdate FixedUpdate Update LateUpdate ");
}

TEST_F(ScriptComponentTest, TheDelayedStartRunsOnceAndDisablingBeforeItCancelsIt)
{
    ManagedBehaviour& started = AddScript("Started", "Recorder");
    RunDelayedCalls();
    EXPECT_EQ(Recorder::s_Log, "Awake OnEnable Start ");
    EXPECT_TRUE(started.DidStart());

    Recorder::s_Log.clear();
    ManagedBehaviour& disabled = AddScript("Disabled", "Recorder");
    // Counted after the component is added, so its delayed Start is included. Disabling must bring
    // the count down by exactly that one call.
    const size_t pending = m_DelayedCalls->GetCallCount();
    disabled.SetEnabled(false);
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), pending - 1);
    RunDelayedCalls();
    EXPECT_EQ(Recorder::s_Log, "Awake OnEnable OnDisable ");
    EXPECT_FALSE(disabled.DidStart());
}

TEST_F(ScriptComponentTest, AnAwakeThatThrowsDisablesTheBehaviourWithoutOnEnableOrStart)
{
    // The script's exception is caught and logged by the engine, so AddScript still returns a
    // component, but a disabled one. The delayed calls and the frame that follow are there to show
    // that neither route starts it later.
    LogCapture log;
    ManagedBehaviour& script = AddScript("Broken", "AwakeThrows");
    EXPECT_TRUE(log.Contains("awake failed"));
    EXPECT_FALSE(script.GetEnabled());
    RunDelayedCalls();
    Frame();
    // Disabling from inside the enable step leaves the lists the usual way.
    EXPECT_EQ(Recorder::s_Log, "Awake OnDisable ");
    EXPECT_FALSE(script.DidStart());
}

TEST_F(ScriptComponentTest, AnExceptionInOneUpdateDoesNotStopTheOthersOfItsOrder)
{
    LogCapture log;
    // The thrower is added first, so it stands ahead of the Recorder in the update list, and a
    // pass that stopped at the exception would leave the second script without its Update.
    ManagedBehaviour& thrower = AddScript("First", "UpdateThrows");
    AddScript("Second", "Recorder");
    RunDelayedCalls();
    Recorder::s_Log.clear();
    // The observer is a plain function pointer, so its lambda cannot capture a local; the entries
    // go to a static vector instead. Being static, the vector keeps its content between runs and
    // has to be cleared first.
    static std::vector<LogEntry> s_Entries;
    s_Entries.clear();
    const LogEntryObserver previous = SetLogEntryObserver([](const LogEntry& entry) { s_Entries.push_back(entry); });
    GetBehaviourManager().Update();
    SetLogEntryObserver(previous);
    EXPECT_EQ(Recorder::s_Log, "Update! Update ");
    // Logged for the throwing behaviour, its trace ending where the pass
    // called the script in.
    ASSERT_EQ(s_Entries.size(), 1u);
    EXPECT_NE(s_Entries[0].message.find("update failed"), std::string::npos);
    EXPECT_EQ(s_Entries[0].instanceID, thrower.GetInstanceID());
    const std::string& trace = s_Entries[0].strippedStackTrace;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // With the single newline counted below, the whole trace is one line that begins with the
    // script's Update.
    EXPECT_EQ(trace.rfind("UpdateThrows:Update()", 0), 0u) << trace;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 1) << trace;
}

// A coroutine body that raises after it yielded is logged once for its
// component, its trace naming the script method first and none of the
// runtime's machinery; nothing resumes it again.
TEST_F(ScriptComponentTest, ACoroutineRaisingAfterAYieldIsLoggedWithTheScriptMethodFirstInItsTrace)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    static std::vector<LogEntry> s_Entries;
    s_Entries.clear();
    const LogEntryObserver previous = SetLogEntryObserver([](const LogEntry& entry) { s_Entries.push_back(entry); });
    // The step before the yield runs inside Run, so the count is 1 at once. The first frame brings
    // the second step and the exception. The further frames show that nothing resumes the
    // coroutine again, as the count stays at 2 and no delayed call is left.
    Run(script, "RaiseAfterYield");
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
    for (int frame = 0; frame < 3; ++frame)
        LoopFrame();
    SetLogEntryObserver(previous);
    EXPECT_EQ(TestScripts::Steps::s_Steps, 2);
    ASSERT_EQ(s_Entries.size(), 1u);
    EXPECT_NE(s_Entries[0].message.find("raised after a yield"), std::string::npos);
    EXPECT_EQ(s_Entries[0].instanceID, script.GetInstanceID());
    const std::string& trace = s_Entries[0].strippedStackTrace;
    EXPECT_EQ(trace.rfind("Runner:RaiseAfterYield()", 0), 0u) << trace;
    EXPECT_EQ(trace.find("trx."), std::string::npos) << trace;
    EXPECT_EQ(trace.find("actor"), std::string::npos) << trace;
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
}

// A C++ exception out of a script method is logged as the engine's
// exception, traced to the method the engine called.
TEST_F(ScriptComponentTest, ACppExceptionFromUpdateIsLoggedWithTheMethodAsItsTrace)
{
    ManagedBehaviour& script = AddScript("Native", "UpdateThrowsNative");
    RunDelayedCalls();
    static std::vector<LogEntry> s_Entries;
    s_Entries.clear();
    const LogEntryObserver previous = SetLogEntryObserver([](const LogEntry& entry) { s_Entries.push_back(entry); });
    GetBehaviourManager().Update();
    SetLogEntryObserver(previous);
    ASSERT_EQ(s_Entries.size(), 1u);
    EXPECT_NE(s_Entries[0].message.find("a C++ exception from Update"), std::string::npos) << s_Entries[0].message;
    EXPECT_EQ(s_Entries[0].instanceID, script.GetInstanceID());
    // The whole trace is compared here, not just its start: a C++ exception gives one line with
    // the called method and nothing after it.
    EXPECT_EQ(s_Entries[0].strippedStackTrace, "UpdateThrowsNative:Update()\n");
}

TEST_F(ScriptComponentTest, AnUpdatePassOnAThreadNotAttachedToTheRuntimeCallsNoScript)
{
    AddScript("Walker", "Recorder");
    // Start is brought out of the way on the main thread and the log cleared, so a call made from
    // the other thread would be the only thing in it.
    RunDelayedCalls();
    Recorder::s_Log.clear();
    LogCapture log;
    // The thread is joined at once, so the behaviour list is not walked by two threads at the same
    // time. The pass still finds the script, but the call into it is skipped and logged.
    std::thread([] { GetBehaviourManager().Update(); }).join();
    EXPECT_EQ(Recorder::s_Log, "");
    EXPECT_EQ(log.Count("Managed method Recorder.Update was called on a thread that is not attached to the managed runtime; the call is skipped."), 1u);
    // Back on the main thread the script runs again.
    GetBehaviourManager().Update();
    EXPECT_EQ(Recorder::s_Log, "Update ");
}

TEST_F(ScriptComponentTest, DestroyingTheGameObjectDisablesThenDestroysTheScriptAndLeavesTheLists)
{
    ManagedBehaviour& script = AddScript("Doomed", "Recorder");
    RunDelayedCalls();
    // The owner is fetched while the component still exists; the script reference must not be used
    // after the destruction below.
    GameObject* owner = script.GetGameObjectPtr();
    Recorder::s_Log.clear();
    DestroyObjectChecked(owner);
    // The first OnDestroy has to start exactly its own length before the end, which makes it both
    // the last entry and the only one of its kind. In "OnDisable OnDestroy ", for instance, it is
    // found at 10, and 20 minus 10 is 10.
    EXPECT_EQ(Recorder::s_Log.find("OnDestroy"), Recorder::s_Log.size() - std::string("OnDestroy ").size());
    EXPECT_NE(Recorder::s_Log.find("OnDisable"), std::string::npos);
    Recorder::s_Log.clear();
    // A frame after the destruction must log nothing; a node left in one of the lists would still
    // call into the destroyed script.
    Frame();
    EXPECT_EQ(Recorder::s_Log, "");
}

// Both components share the script cache of their class, so the shapes are checked when the cache
// is built for the first one and the second adds no messages. A refused method leaves its slot
// null, and the passes then have nothing to call.
TEST_F(ScriptComponentTest, CallbacksOfTheWrongShapeAreReportedOnceAndNeverCalled)
{
    LogCapture log;
    ManagedBehaviour& first = AddScript("A", "BadShapes");
    AddScript("B", "BadShapes");
    EXPECT_EQ(log.Count("Script error (BadShapes): Update() can not be a coroutine."), 1u);
    EXPECT_EQ(log.Count("Script error (BadShapes): LateUpdate() can not take parameters."), 1u);
    EXPECT_EQ(log.Count("Script error (BadShapes): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored."), 1u);
    EXPECT_EQ(first.GetScriptCache()->GetMethod(kSlotUpdate), nullptr);
    Frame();
    EXPECT_EQ(TestScripts::BadShapes::s_Calls, 0);
}
TEST_F(ScriptComponentTest, ACoroutineYieldingNullThreeTimesRunsFourStepsOnePerFrame)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    EXPECT_NE(Run(script, "YieldNullThrice"), nullptr);
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
    for (int frame = 1; frame <= 4; ++frame)
    {
        LoopFrame();
        // The first step ran at the start, so after frame 1 the count is 2, after frame 2 it is 3
        // and after frame 3 it is 4. The fourth frame must leave it at 4. It also shows that a
        // coroutine yielding null moves one step per frame, although LoopFrame runs the dynamic
        // delayed calls twice.
        EXPECT_EQ(TestScripts::Steps::s_Steps, std::min(frame + 1, 4)) << "frame " << frame;
    }
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
}

// Starts coroutines whose handles nothing keeps: out of line, so no handle
// stays on the caller's stack for the collector to find.
[[gnu::noinline]] void StartWithDroppedHandles(ManagedBehaviour& script, int count)
{
    auto* managed = static_cast<NorvaEngine::ManagedBehaviour*>(script.GetInstance());
    for (int i = 0; i < count; ++i)
        EXPECT_NE(managed->StartCoroutineNamedWithValue(trx::String::FromUtf8("YieldNullThrice"), nullptr), nullptr);
}

// Handles are finalised on the runtime's own thread while the main thread
// steps the coroutines and releases their records: the finaliser leaves the
// record alone and hands it to the main thread, which frees it.
TEST_F(ScriptComponentTest, CoroutineHandlesFinalisedWhileTheirCoroutinesRunAreReleasedOnTheMainThread)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    for (int round = 0; round < 4; ++round)
    {
        // Each round starts 32 coroutines, collects, and runs two frames, which brings them to
        // three of their four steps. The collection therefore meets coroutines that still have
        // work to do, from this round and from the one before.
        StartWithDroppedHandles(script, 32);
        trx::CollectGarbage();
        LoopFrame();
        LoopFrame();
    }
    // Lets the last round finish; its coroutines have one step left at this point.
    for (int frame = 0; frame < 4; ++frame)
        LoopFrame();
    trx::CollectGarbage();
    trx::WaitForPendingFinalizers();
    // Finalising has queued records but not freed them. The queue must hold something before the
    // main thread runs it and nothing afterwards.
    EXPECT_GT(GetQueuedNativeReleaseCount(), 0u);
    RunQueuedNativeReleases();
    EXPECT_EQ(GetQueuedNativeReleaseCount(), 0u);
    // Four rounds of 32 coroutines with four steps each make 512. A coroutine cut short because
    // its handle was collected would leave the count lower.
    EXPECT_EQ(TestScripts::Steps::s_Steps, 4 * 32 * 4);
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
}

// An operation the test finishes by hand.
class HandOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.5f; }
    // Setting this changes what IsDone and GetProgress answer but does not tell a waiting
    // coroutine. The test has to call InvokeCompletionCallback as well.
    bool done = false;
};

// A script's handle of op; the handle holds its own reference.
ScriptingObjectPtr OperationHandle(AsyncOperation* op)
{
    ScriptingObjectPtr handle = NewManagedObject(GetCoreScriptingClasses().asyncOperation);
    // The reference is taken for the handle, apart from the caller's own, so the caller still has
    // to release the one it holds.
    op->Retain();
    // Copies the pointer itself, not the operation, into the first bytes after the managed object
    // header, where the handle keeps its native object.
    std::memcpy(reinterpret_cast<char*>(handle) + trx::kHeaderSize, &op, sizeof(op));
    return handle;
}

TEST_F(ScriptComponentTest, AYieldedOperationResumesItsCoroutineWhenItCompletesAndOnlyOneCoroutineMayWaitForIt)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    auto* op = NORVA_NEW(HandOperation, kAsyncOperationLabel)();
    ScriptingObjectPtr handle = OperationHandle(op);
    Run(script, "WaitFor", handle);
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
    // Creation gives the first reference, OperationHandle the second and the wait the third. The
    // counts further down follow from this: the wait's reference goes when the coroutine resumes,
    // which leaves 2.
    EXPECT_EQ(op->GetRefCount(), 3); // the test, the handle, the waiting coroutine
    LoopFrame();
    LoopFrame();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);

    // A second coroutine cannot wait for it too: the error, and it goes on next frame.
    LogCapture log;
    // The second coroutine takes its first step here, which makes 2. Since the operation already
    // has a waiter, the yield is refused with an error and counts as waiting for the next frame,
    // so the next LoopFrame makes 3 while the first coroutine stays where it is.
    Run(script, "WaitFor", handle);
    EXPECT_EQ(log.Count("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once."), 1u);
    LoopFrame();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 3);

    op->done = true;
    // The callback resumes the first coroutine directly, without a frame in between: the count is
    // already 4 on the next line. The callback is used up by this, so the operation holds none
    // afterwards.
    op->InvokeCompletionCallback();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 4);
    EXPECT_EQ(op->GetRefCount(), 2);
    EXPECT_FALSE(op->HasCompletionCallback());

    // A finished operation resumes the next frame.
    Run(script, "WaitFor", handle);
    // The third coroutine finds the operation done. It sets no callback and is not resumed on the
    // spot either; it goes on in the next frame, from 5 to 6.
    EXPECT_EQ(TestScripts::Steps::s_Steps, 5);
    LoopFrame();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 6);
    EXPECT_EQ(op->GetRefCount(), 2);
    op->Release();
}

TEST_F(ScriptComponentTest, StoppingACoroutineThatWaitsForAnOperationLetsTheOperationGo)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    auto* op = NORVA_NEW(HandOperation, kAsyncOperationLabel)();
    Run(script, "WaitFor", OperationHandle(op));
    ASSERT_TRUE(op->HasCompletionCallback());
    // Stopping must take the callback off the operation as well as drop the reference. If it
    // stayed, completing the operation below would step a coroutine that has ended, and the count
    // would become 2.
    script.StopAllCoroutines();
    EXPECT_FALSE(op->HasCompletionCallback());
    EXPECT_EQ(op->GetRefCount(), 2); // the test and the handle
    op->done = true;
    op->InvokeCompletionCallback();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
    op->Release();
}

TEST_F(ScriptComponentTest, WaitForEndOfFrameResumesInTheSameFramesEndOfFramePass)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    // The passes are run one by one instead of through LoopFrame, so the test can look between
    // them. The time step comes first so that the coroutine starts within a frame.
    m_Time->Update();
    Run(script, "WaitEndOfFrame");
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
    // This pass must leave the coroutine waiting; the end-of-frame pass after it, with no new time
    // step in between, is the one that resumes it.
    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
    m_DelayedCalls->Update(DelayedCallManager::kEndOfFrame);
    EXPECT_EQ(TestScripts::Steps::s_Steps, 2);
}

TEST_F(ScriptComponentTest, ANaNWaitForSecondsLogsTheErrorAndNeverResumes)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    LogCapture log;
    Run(script, "WaitNaN");
    // The error comes when the coroutine yields, so it is there before a single frame has run. The
    // coroutine is then left waiting, and five frames do not move it.
    EXPECT_EQ(log.Count("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."), 1u);
    for (int frame = 0; frame < 5; ++frame)
        LoopFrame();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
}

TEST_F(ScriptComponentTest, StoppingByNameEndsTheCoroutineAndAStoppedBehaviourIsNotResumed)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    Run(script, "YieldNullThrice");
    auto* managed = static_cast<NorvaEngine::ManagedBehaviour*>(script.GetInstance());
    managed->StopCoroutineNamed(trx::String::FromUtf8("YieldNullThrice"));
    // Stopping removes the pending resume at once instead of leaving it to find a stopped
    // coroutine later, so the count is 0 before the next frame.
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
    LoopFrame();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
    EXPECT_EQ(RaisedBy([&] { managed->StopCoroutine(nullptr); }).message, "(null)");
}

TEST_F(ScriptComponentTest, InvokeRepeatingWithARateOfZeroFiresOnceAndATinyRateRaises)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    auto* managed = static_cast<NorvaEngine::ManagedBehaviour*>(script.GetInstance());
    trx::String* ping = trx::String::FromUtf8("Ping");
    // A repeat rate of exactly 0 is accepted and means a single call. Ten frames leave ample room
    // for repeats after the 0.1 second delay, yet one ping is counted and nothing stays scheduled.
    EXPECT_EQ(RaisedBy([&] { managed->InvokeRepeating(ping, 0.1f, 0.0f); }).className, "(nothing)");
    EXPECT_TRUE(managed->IsInvokingNamed(ping));
    for (int frame = 0; frame < 10; ++frame)
        LoopFrame();
    EXPECT_EQ(TestScripts::Runner::s_Pings, 1);
    EXPECT_FALSE(managed->IsInvoking());

    // 0.000001 is above 0 but below the limit of 0.00001, so it raises. The check comes before
    // anything is scheduled, as IsInvoking is still false afterwards.
    const Raised raised = RaisedBy([&] { managed->InvokeRepeating(ping, 1.0f, 0.000001f); });
    EXPECT_EQ(raised.message, "Invoke repeat rate has to be larger than 0.00001F)");
    EXPECT_FALSE(managed->IsInvoking());

    // No frame runs here, so the call cannot have fired; that it is gone after the cancel is due
    // to the cancel alone.
    managed->Invoke(ping, 5.0f);
    EXPECT_TRUE(managed->IsInvokingNamed(ping));
    managed->CancelInvokeNamed(ping);
    EXPECT_FALSE(managed->IsInvokingNamed(ping));
}

// A method that answers an enumerator, reached by any of the three sends,
// runs on as a coroutine of its component: one step at the send, then one
// per frame.
TEST_F(ScriptComponentTest, AMessageMethodThatReturnsAnEnumeratorRunsAsACoroutineWhicheverWayItIsSent)
{
    using Send = void (*)(NorvaEngine::Component& from, trx::String* name);
    // Each case pairs a name for failure messages with a function that starts from the Runner. The
    // upward send begins at the Runner's child and the broadcast at its parent, so the message has
    // to travel one level to reach the script.
    const struct
    {
        const char* how;
        Send send;
    } cases[] = {
        {"SendMessage", [](NorvaEngine::Component& from, trx::String* name) { from.SendMessage(name); }},
        {"SendMessageUpwards", [](NorvaEngine::Component& from, trx::String* name) { from.get_transform()->GetChild(0)->SendMessageUpwards(name); }},
        {"BroadcastMessage", [](NorvaEngine::Component& from, trx::String* name) { from.get_transform()->get_parent()->BroadcastMessage(name); }},
    };
    for (const auto& c : cases)
    {
        // The counter is static and shared by all the cases, so it starts from 0 again for each
        // one.
        TestScripts::Steps::s_Steps = 0;
        ManagedBehaviour& script = AddScript("Runner", "Runner");
        NorvaEngine::GameObject* parent = NewGameObject("Parent");
        NorvaEngine::GameObject* child = NewGameObject("Child");
        auto* managed = static_cast<NorvaEngine::ManagedBehaviour*>(script.GetInstance());
        // Builds Parent, Runner, Child as one chain for every case, whether the case needs both
        // ends or not. The child has to be attached before the send, because the upward case asks
        // for child 0.
        managed->get_transform()->SetParent(parent->get_transform());
        child->get_transform()->SetParent(managed->get_transform());

        c.send(*managed, trx::String::FromUtf8("YieldNullThrice"));
        EXPECT_EQ(TestScripts::Steps::s_Steps, 1) << c.how;
        // Three frames finish the remaining steps; the other two show that the coroutine ends at 4
        // and is not started a second time.
        for (int frame = 0; frame < 5; ++frame)
            LoopFrame();
        EXPECT_EQ(TestScripts::Steps::s_Steps, 4) << c.how;
        EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u) << c.how;
    }
}

TEST_F(ScriptComponentTest, SendMessageWhileGameObjectsAreAwakenedLogsTheErrorAndStillDelivers)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    auto* managed = static_cast<NorvaEngine::ManagedBehaviour*>(script.GetInstance());
    const char* kText = "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.";
    LogCapture log;
    managed->SendMessage(trx::String::FromUtf8("Ping"));
    EXPECT_EQ(log.Count(kText), 0u);

    // Sets the bits that mark game objects as being awakened and keeps the earlier value to
    // restore. The message is still delivered, so the ping count reaches 2 although the error is
    // logged. The old value goes back before the checks, so nothing after this runs with the bit
    // set.
    const uint32_t previous = SetDisableImmediateDestruction(4);
    managed->SendMessage(trx::String::FromUtf8("Ping"));
    SetDisableImmediateDestruction(previous);
    EXPECT_EQ(log.Count(kText), 1u);
    EXPECT_EQ(TestScripts::Runner::s_Pings, 2);

    // Only the awakening bit counts: the contact-callback bit alone is quiet.
    SetDisableImmediateDestruction(1);
    managed->SendMessage(trx::String::FromUtf8("Ping"));
    // Restores the value saved at the first switch; what the second switch returned is not needed,
    // as it was the same value.
    SetDisableImmediateDestruction(previous);
    EXPECT_EQ(log.Count(kText), 1u);
    EXPECT_EQ(TestScripts::Runner::s_Pings, 3);
}

// Names are looked up once per class: a name the class lacks is kept as a
// miss, and a method declared on a base class is found from the derived one.
TEST_F(ScriptComponentTest, MessageLookupsGoThroughTheScriptCacheMissesAndBaseClassMethodsIncluded)
{
    ManagedBehaviour& script = AddScript("Wheel", "Wheel");
    auto* wheel = static_cast<TestScripts::Wheel*>(script.GetInstance());
    // Lookups made while the component was added may already be in the cache, so it is emptied to
    // let the entry counts below start from 0.
    LazyScriptCache::Clear();

    wheel->SendMessage(trx::String::FromUtf8("NoSuchMessage"));
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 1u);
    wheel->SendMessage(trx::String::FromUtf8("NoSuchMessage"));
    // The second send of the unknown name must be answered by the kept miss. A second entry here
    // would mean that misses are looked up and stored anew each time.
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 1u);

    const float speed = 12.5f;
    wheel->SendMessageWithValue(trx::String::FromUtf8("SetSpeed"), trx::BoxValue(trx::ClassOf<float>(), &speed));
    wheel->SendMessageWithValue(trx::String::FromUtf8("SetSpeed"), trx::BoxValue(trx::ClassOf<float>(), &speed));
    EXPECT_EQ(wheel->speed, 12.5f);
    // One entry for the miss and one for SetSpeed, which was sent twice.
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 2u);
    // Both classes must give the same method, since Wheel does not have a SetSpeed of its own.
    // This comes after the count because it asks the cache for a second class.
    EXPECT_EQ(LazyScriptCache::FindMethod(TestClass("", "Wheel"), "SetSpeed"), LazyScriptCache::FindMethod(TestClass("", "Mover"), "SetSpeed"));
}
// The add rules read a script class's attributes: a class that allows one
// instance per game object is refused a second time, and what a class and
// its bases require is added before it.
TEST_F(ScriptComponentTest, AddingAScriptHonoursItsSingleInstanceAndRequiredComponentAttributes)
{
    const auto typeOf = [](const char* name) { return trx::GetTypeObject(TestClass("", name)); };
    NorvaEngine::GameObject* single = NewGameObject("Holder");
    LogCapture log;
    ASSERT_NE(single->AddComponent(typeOf("Single")), nullptr);
    // The refused add returns null and does not raise. The component count below confirms that
    // nothing was added: the one component a new game object already has, plus the first Single.
    EXPECT_EQ(single->AddComponent(typeOf("Single")), nullptr);
    EXPECT_EQ(log.Count("Can't add 'Single' to Holder because a 'Single' is already added to the game object!"), 1u);
    EXPECT_EQ(static_cast<::GameObject*>(FindObjectByInstanceID(single->GetInstanceID()))->GetComponentCount(), 2u);

    // Cart requires a Mover; Mover itself requires nothing.
    NorvaEngine::GameObject* cart = NewGameObject("Cart");
    ASSERT_NE(cart->AddComponent(typeOf("Cart")), nullptr);
    auto& native = *static_cast<::GameObject*>(FindObjectByInstanceID(cart->GetInstanceID()));
    std::vector<std::string> scripts;
    for (size_t i = 0; i < native.GetComponentCount(); ++i)
    {
        // The type is checked before the cast, as the game object also holds components that are
        // not scripts.
        if (native.GetComponentAtIndex(i).Is<ManagedBehaviour>())
            scripts.push_back(static_cast<ManagedBehaviour&>(native.GetComponentAtIndex(i)).GetScriptClassName());
    }
    // The order is part of the check: the required Mover comes before the Cart that asked for it.
    EXPECT_EQ(scripts, (std::vector<std::string>{"Mover", "Cart"}));
}

// Requests queued from outside the scripts reach the scripts of the game
// object they name at the next delivery, their argument made managed; one
// that no script takes is reported.
TEST_F(ScriptComponentTest, AQueuedSendMessageReachesTheHandlerOfTheNamedGameObjectsScript)
{
    ManagedBehaviour& script = AddScript("Taker", "Mover");
    auto* mover = static_cast<TestScripts::Mover*>(script.GetInstance());
    SendMessageArgument seven;
    seven.kind = SendMessageArgument::kInt;
    seven.intValue = 7;
    // Queuing only stores the request. The handler's value is still -1 after both calls and
    // changes when the queue is delivered.
    QueueSendMessage("Taker", "TakeInt", seven);
    QueueSendMessage("Taker", "Missing", SendMessageArgument());
    EXPECT_EQ(mover->taken, -1);
    static std::vector<std::string> s_Printed;
    s_Printed.clear();
    // The print hook is a function pointer as well, so the text goes through a static vector. The
    // earlier hook is put back right after the delivery, before the checks.
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook([](int, const char* format, va_list arguments) {
        // vsnprintf cuts longer text to fit and still ends it with a zero; the one message
        // expected here is well below 256 characters.
        char text[256];
        vsnprintf(text, sizeof(text), format, arguments);
        s_Printed.push_back(text);
        return false;
    });
    DeliverQueuedSendMessages();
    SetConsolePrintHook(previous);
    EXPECT_EQ(mover->taken, 7);
    EXPECT_EQ(s_Printed, (std::vector<std::string>{"SendMessage: object Taker does not have receiver for function Missing!\n"}));
    // The request without a receiver is gone too: it is reported once and not kept for another
    // delivery.
    EXPECT_EQ(GetQueuedSendMessageCount(), 0u);
}

// A number sent by name to an int parameter goes through the runtime's
// checked conversion: truncated toward zero, or refused with
// ArgumentException (logged for the receiver) when no int can hold it.
TEST_F(ScriptComponentTest, ANumberSentByNameToAnIntParameterIsTruncatedOrRefusedWhenNoIntHoldsIt)
{
    ManagedBehaviour& script = AddScript("Taker", "Mover");
    auto* mover = static_cast<TestScripts::Mover*>(script.GetInstance());
    const struct
    {
        float value;
        // Usable as the mark for a refusal because no case truncates to -1. The last value,
        // 2147483648, is 2 to the power of 31, one more than the largest 32-bit int.
        int32_t taken; // -1: refused
    } cases[] = {
        {3.9f, 3},
        {-3.9f, -3},
        {std::numeric_limits<float>::quiet_NaN(), -1},
        {std::numeric_limits<float>::infinity(), -1},
        {-std::numeric_limits<float>::infinity(), -1},
        {1e30f, -1},
        {-1e30f, -1},
        {2147483648.0f, -1},
    };
    for (const auto& c : cases)
    {
        // Resets the value so that a refused send cannot pass or fail because of the case before
        // it. The log capture is new in each round for the same reason.
        mover->taken = -1;
        LogCapture log;
        mover->SendMessageWithValue(trx::String::FromUtf8("TakeInt"), trx::BoxValue(trx::ClassOf<float>(), &c.value));
        EXPECT_EQ(mover->taken, c.taken) << c.value;
        // Works in both directions: a refused value must log the exception, and a truncated one
        // such as 3.9 must not.
        EXPECT_EQ(log.Contains("ArgumentException"), c.taken == -1) << c.value;
    }
}

// The GUI module as far as script components reach it: it keeps the nodes
// it was given and records each OnGUI call it is asked to run.
class RecordingGUIModule : public IIMGUI
{
public:
    int32_t GetGUILayoutValue(const trx::Class*) const override { return 3; }
    void RegisterGUIBehaviour(BehaviourListNode& node) override { nodes.push_back(&node); }
    bool RunOnGUI(void* eventArgument, ManagedGUIState& state, void*, const trx::Method* onGUI, int32_t instanceID) override
    {
        // Keeps the address of the state, not its content, so that a test can tell whether two
        // calls were given the same object.
        states.push_back(&state);
        lastInstanceID = instanceID;
        lastEvent = eventArgument;
        // The script is found again from the instance ID, and its OnGUI is then invoked with no
        // arguments. Returning true is what makes DoGUI answer true.
        ScriptingObjectPtr instance = static_cast<ManagedBehaviour*>(FindObjectByInstanceID(instanceID))->GetInstance();
        InvokeManagedMethod(onGUI, instance, nullptr, 0, nullptr, false);
        return true;
    }
    std::vector<BehaviourListNode*> nodes;
    std::vector<ManagedGUIState*> states;
    int32_t lastInstanceID = 0;
    void* lastEvent = nullptr;
};

TEST_F(ScriptComponentTest, OnGUIJoinsTheModulesListAndRunsAfterStartWithOneStateKeptAcrossCalls)
{
    RecordingGUIModule module;
    IIMGUI* previous = GetIIMGUI();
    // Must come before AddScript, because the component hands its node to the module while it is
    // being added.
    SetIIMGUI(&module);
    ManagedBehaviour& script = AddScript("Panel", "GUIUser");
    ASSERT_EQ(module.nodes.size(), 1u);
    EXPECT_EQ(module.nodes[0]->GetOwner(), &script);
    EXPECT_EQ(script.GetGUILayoutValue(), 3);

    Recorder::s_Log.clear();
    int event = 0;
    // No update pass or delayed call has run yet, so the first DoGUI has to bring Start before
    // OnGUI. The second call must not repeat it.
    EXPECT_TRUE(script.DoGUI(&event, nullptr));
    EXPECT_TRUE(script.DoGUI(&event, nullptr));
    EXPECT_EQ(Recorder::s_Log, "Start OnGUI OnGUI ");
    ASSERT_EQ(module.states.size(), 2u);
    EXPECT_EQ(module.states[0], module.states[1]);
    EXPECT_EQ(module.lastInstanceID, script.GetInstanceID());
    EXPECT_EQ(module.lastEvent, &event);

    // Disabling leaves the module's list; a class without OnGUI never calls it.
    script.SetEnabled(false);
    EXPECT_FALSE(module.nodes[0]->IsInList());
    EXPECT_FALSE(AddScript("Plain", "Recorder").DoGUI(&event, nullptr));
    EXPECT_EQ(module.states.size(), 2u);
    // The module is a local object, so the earlier pointer goes back before it ends.
    SetIIMGUI(previous);
}

TEST_F(ScriptComponentTest, AnimationClipsSwitchScriptComponentsThroughTheirEnabledFlag)
{
    RecordingAnimation animation;
    SetIAnimation(&animation);
    // Runs the class set-up again now that the recording interface is in place, so that the
    // binding is registered with it.
    ManagedBehaviour::InitializeClass();
    IAnimationBinding* binding = animation.bindings[{114, 24}];
    ASSERT_NE(binding, nullptr);
    GenericBinding out;
    // Of the three requests only m_Enabled with the flag false is accepted; the same name with the
    // flag true and a different name are both turned down.
    EXPECT_TRUE(binding->GenerateBinding("m_Enabled", false, out));
    EXPECT_FALSE(binding->GenerateBinding("m_Enabled", true, out));
    EXPECT_FALSE(binding->GenerateBinding("m_Speed", false, out));
    ManagedBehaviour& script = AddScript("Animated", "Recorder");
    int32_t index = 0;
    EXPECT_EQ(BindForTest(*binding, script, out, index), 100001);
    BoundCurve bound;
    bound.targetObject = &script;
    EXPECT_EQ(binding->GetFloatValue(bound), 1.0f);
    // Values close to zero count as off, so 0.0005 disables the script. The sign does not matter:
    // -0.5 below switches it on again. Reading gives back 1 or 0, not the number that was written.
    binding->SetFloatValue(bound, 0.0005f);
    EXPECT_FALSE(script.GetEnabled());
    EXPECT_EQ(binding->GetFloatValue(bound), 0.0f);
    binding->SetFloatValue(bound, -0.5f);
    EXPECT_TRUE(script.GetEnabled());

    // The clean-up has to run while the recording interface is still set, so that the binding is
    // taken out of it. The interface is then cleared, because the object is local, and the class
    // is set up once more for the tests that follow.
    ManagedBehaviour::CleanupClass();
    EXPECT_TRUE(animation.bindings.empty());
    SetIAnimation(nullptr);
    ManagedBehaviour::InitializeClass();
}

// The audio module as far as script filters reach it: every filter is the
// module's own counter, its unit the same address; bypass switches are logged.
struct RecordingAudio : IAudio
{
    audiokit::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) override { return reinterpret_cast<audiokit::DSP*>(filter); }
    AudioCustomFilter* CreateAudioCustomFilter(ManagedBehaviour& behaviour) override
    {
        log += "create " + std::string(behaviour.GetName()) + "; ";
        // The address of a member serves as a non-null token for the filter. It is converted
        // between pointer types but not read through, so every filter of this object has the same
        // address.
        return reinterpret_cast<AudioCustomFilter*>(&created);
    }
    void DestroyAudioCustomFilter(AudioCustomFilter*) override { log += "release; "; }
    audiokit::DSP* GetFilterDSP(AudioCustomFilter* filter) override { return reinterpret_cast<audiokit::DSP*>(filter); }
    void SetDSPBypass(audiokit::DSP*, bool bypass) override { log += bypass ? "bypass on; " : "bypass off; "; }
    int created = 0;
    std::string log;
};

TEST_F(ScriptComponentTest, AnAudioFilterScriptGetsItsFilterWhenEnabledBypassedWhenDisabledAndReleasedWhenDestroyed)
{
    RecordingAudio audio;
    SetIAudio(&audio);
    ManagedBehaviour& script = AddScript("Speaker", "AudioFilterUser");
    // One filter is made when the script is enabled and its bypass is switched off right away.
    // Disabling and enabling afterwards must only switch the bypass, with no second create in the
    // log.
    EXPECT_EQ(audio.log, "create Speaker; bypass off; ");
    EXPECT_NE(script.GetAudioFilter(), nullptr);
    script.SetEnabled(false);
    script.SetEnabled(true);
    EXPECT_EQ(audio.log, "create Speaker; bypass off; bypass on; bypass off; ");
    // A script without OnAudioFilterRead gets no filter.
    EXPECT_EQ(AddScript("Quiet", "Recorder").GetAudioFilter(), nullptr);
    audio.log.clear();
    DestroyObjectChecked(script.GetGameObjectPtr());
    // Destroying goes through the disabling first, so the bypass is switched on before the filter
    // is released.
    EXPECT_EQ(audio.log, "bypass on; release; ");
    SetIAudio(nullptr);
}

TEST_F(ScriptComponentTest, ACameraAddedAfterAnEnabledFilterScriptTakesItsFilter)
{
    ManagedBehaviour& script = AddScript("Viewer", "PictureFilter");
    ManagedBehaviour& disabled = AddScript("Other", "PictureFilter");
    disabled.SetEnabled(false);
    std::string error;
    // The cameras are added after the scripts on purpose: the enabled script has joined before
    // there was a camera, so the new camera has to pick up its filter from the game object.
    auto* camera = static_cast<Camera*>(AddComponentToGameObject(*script.GetGameObjectPtr(), ClassID::Camera, nullptr, &error));
    auto* unused = static_cast<Camera*>(AddComponentToGameObject(*disabled.GetGameObjectPtr(), ClassID::Camera, nullptr, &error));
    ASSERT_NE(camera, nullptr) << error;
    ASSERT_NE(unused, nullptr) << error;
    const ImageFilters* filters = FindCameraImageFilters(*camera);
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(filters->GetAfterEverythingFilters().size(), 1u);
    EXPECT_EQ(filters->GetAfterEverythingFilters()[0].component, script.GetInstanceID());
    // A disabled script waits until it is enabled.
    EXPECT_TRUE(FindCameraImageFilters(*unused) == nullptr || FindCameraImageFilters(*unused)->IsEmpty());
    // Enabling must register the filter with the camera that is already there, the opposite order
    // to the first game object.
    disabled.SetEnabled(true);
    ASSERT_NE(FindCameraImageFilters(*unused), nullptr);
    EXPECT_EQ(FindCameraImageFilters(*unused)->GetAfterEverythingFilters().size(), 1u);
}

TEST_F(ScriptComponentTest, WithoutTheGUIModuleOnGUIIsReportedAndNeverRun)
{
    LogCapture log;
    // No GUI module is set in this test, so the component reports its OnGUI when it is added.
    // DoGUI then answers false before the script is reached, and the null event is not used.
    ManagedBehaviour& script = AddScript("Panel", "GUIUser");
    EXPECT_EQ(log.Count("OnGUI function detected on ManagedBehaviour, but not called, because IMGUI module is stripped."), 1u);
    EXPECT_FALSE(script.DoGUI(nullptr, nullptr));
    EXPECT_EQ(Recorder::s_Log.find("OnGUI"), std::string::npos);
}

TEST_F(ScriptComponentTest, ScriptsReadAndWriteTheGUILayoutFlag)
{
    ManagedBehaviour& script = AddScript("Panel", "Recorder");
    auto* managed = static_cast<NorvaEngine::ManagedBehaviour*>(script.GetInstance());
    EXPECT_TRUE(managed->get_useGUILayout());
    // Written through the managed property and read from both sides, so the flag must be one value
    // shared by the script and its native component.
    managed->set_useGUILayout(false);
    EXPECT_FALSE(script.GetUseGUILayout());
    EXPECT_FALSE(managed->get_useGUILayout());
}
} // namespace

// The first component of a class leads to a script asset for that class, and later components
// refer to the same one. It is looked up by class here, checked against what both components hold,
// and found once in the manager's list.
TEST_F(ScriptComponentTest, AddingAScriptClassListsOneScriptAssetForItAndRunsThroughIt)
{
    ManagedBehaviour& first = AddScript("First", "Recorder");
    ManagedScript* script = FindScriptForClass(TestClass("", "Recorder"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "Recorder");
    EXPECT_EQ(script->GetAssemblyName(), "TestScripts.dll");
    EXPECT_EQ(first.GetScript(), PPtr<ManagedScript>(script));
    ManagedBehaviour& second = AddScript("Second", "Recorder");
    EXPECT_EQ(second.GetScript(), PPtr<ManagedScript>(script));
    EXPECT_EQ(m_Manager->Get().m_Scripts.count(PPtr<ManagedScript>(script)), 1u);
}

namespace
{
// A request the test finishes by hand.
class HandWWW : public WWW
{
public:
    HandWWW() : WWW(false, 0, 0, 0) {}
    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() override { return nullptr; }
    size_t GetSize() override { return 0; }
    size_t GetPartialSize() override { return 0; }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    float GetUploadProgress() override { return 0.0f; }
    const std::string& GetUrl() const override { return m_Url; }
    bool IsDownloadComplete() override { return done; }
    void BlockUntilDone() override {}
    int GetKind() const override { return kKindPlain; }
    bool IsTransferDone() override { return done; }
    // The one thing a test changes: progress, download and transfer all follow from it. The
    // remaining overrides give empty answers, since waiting for the request does not need its
    // data.
    bool done = false;

private:
    // GetUrl returns a reference, so the text has to live as long as the request does.
    std::string m_Url = "hand://request";
};

// A script's NorvaEngine.WWW for the request; the object holds its own reference.
ScriptingObjectPtr RequestHandle(WWW* www)
{
    ScriptingObjectPtr handle = NewManagedObject(GetCoreScriptingClasses().www);
    // A null request is allowed and gives a handle with no request behind it, as after a dispose.
    // The null pointer is still written below.
    if (www != nullptr)
        www->Retain();
    std::memcpy(reinterpret_cast<char*>(handle) + trx::kHeaderSize, &www, sizeof(www));
    return handle;
}
} // namespace

TEST_F(ScriptComponentTest, AYieldedRequestResumesItsCoroutineInTheFrameAfterItIsDone)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    HandWWW* www = new HandWWW();
    Run(script, "WaitFor", RequestHandle(www));
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
    EXPECT_EQ(www->GetRefCount(), 3); // the test, the handle, the wait
    LoopFrame();
    LoopFrame();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
    www->done = true;
    // Nothing signals the change; the frame's delayed calls find the request done and resume the
    // coroutine. The reference held by the wait is released with it, which brings the count from 3
    // to 2.
    LoopFrame();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 2);
    EXPECT_EQ(www->GetRefCount(), 2);
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
    www->Release();
}

TEST_F(ScriptComponentTest, AStoppedCoroutineLetsItsRequestGoAndADisposedRequestIsNotWaitedFor)
{
    ManagedBehaviour& script = AddScript("Runner", "Runner");
    HandWWW* www = new HandWWW();
    Run(script, "WaitFor", RequestHandle(www));
    // Started after the first Run so that it covers the stop and the wait on the empty handle;
    // neither may log anything, as checked at the end.
    LogCapture log;
    script.StopAllCoroutines();
    EXPECT_EQ(www->GetRefCount(), 2); // the test and the handle
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
    // Finishing the request after the stop must not wake the coroutine: the wait's reference and
    // its delayed call are already gone.
    www->done = true;
    LoopFrame();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);

    // A handle without its request: the coroutine ends where it yielded.
    Run(script, "WaitFor", RequestHandle(nullptr));
    // The new coroutine's first step raises the count from 1 to 2. With no request to wait for it
    // is not scheduled again, so two more frames leave the count at 2.
    EXPECT_EQ(TestScripts::Steps::s_Steps, 2);
    LoopFrame();
    LoopFrame();
    EXPECT_EQ(TestScripts::Steps::s_Steps, 2);
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
    EXPECT_TRUE(log.Messages().empty());
    www->Release();
}
