// Script components in the update passes: the life-cycle order, failing
// callbacks, and callbacks of the wrong shape.
#include <string>

#include <gtest/gtest.h>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

namespace
{
using TestScripts::Recorder;

class ScriptComponentTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        Recorder::s_Log.clear();
        TestScripts::BadShapes::s_Calls = 0;
    }

    // Adds a script component of the test image's class to a new game object.
    ManagedBehaviour& AddScript(const char* objectName, const char* className)
    {
        NorvaEngine::GameObject* holder = NewGameObject(objectName);
        holder->AddComponent(trx::GetTypeObject(TestClass("", className)));
        auto& native = *static_cast<::GameObject*>(FindObjectByInstanceID(holder->GetInstanceID()));
        return static_cast<ManagedBehaviour&>(native.GetComponentAtIndex(native.GetComponentCount() - 1));
    }

    static void Frame()
    {
        GetFixedBehaviourManager().Update();
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }
};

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
    const size_t pending = m_DelayedCalls->GetCallCount();
    disabled.SetEnabled(false);
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), pending - 1);
    RunDelayedCalls();
    EXPECT_EQ(Recorder::s_Log, "Awake OnEnable OnDisable ");
    EXPECT_FALSE(disabled.DidStart());
}

TEST_F(ScriptComponentTest, AnAwakeThatThrowsDisablesTheBehaviourWithoutOnEnableOrStart)
{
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
    AddScript("First", "UpdateThrows");
    AddScript("Second", "Recorder");
    RunDelayedCalls();
    Recorder::s_Log.clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(Recorder::s_Log, "Update! Update ");
    EXPECT_EQ(log.Count("update failed"), 1u);
}

TEST_F(ScriptComponentTest, DestroyingTheGameObjectDisablesThenDestroysTheScriptAndLeavesTheLists)
{
    ManagedBehaviour& script = AddScript("Doomed", "Recorder");
    RunDelayedCalls();
    GameObject* owner = script.GetGameObjectPtr();
    Recorder::s_Log.clear();
    DestroyObjectChecked(owner);
    EXPECT_EQ(Recorder::s_Log.find("OnDestroy"), Recorder::s_Log.size() - std::string("OnDestroy ").size());
    EXPECT_NE(Recorder::s_Log.find("OnDisable"), std::string::npos);
    Recorder::s_Log.clear();
    Frame();
    EXPECT_EQ(Recorder::s_Log, "");
}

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
} // namespace
