/*
 * Covers the start, the work after a scene load, quitting and clean-up of the player. The quit and
 * scene-load tests run in the test process, where callbacks and a recording manager write to one
 * event list and the scripts' answer to a quit is set on ApplicationMessageReceiver. Starting the
 * engine, cleaning it up completely and starting its graphics run in death-test children, which
 * print what they saw and turn the result into an exit code.
 */
#include <gtest/gtest.h>

#include <gc/gc.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Trevix/Runtime.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/application/PlayerStartup.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Tests/Runtime/player/PlayerLifecycleTestSupport.h"

namespace
{
// Shared by the global callbacks and AwakeRecorder, so the order between the two can be checked.
std::vector<std::string> s_StartupEvents;

// Stands in for the physics manager: records how it is woken.
class AwakeRecorder : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(AwakeRecorder, GlobalGameManager)
public:
    AwakeRecorder(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void AwakeAfterLoad(int mode) override { s_StartupEvents.push_back("awake:" + std::to_string(mode)); }
};

// The registrar below sits at file level, so it is set up before any test runs; Object::Produce
// can only make an AwakeRecorder once the type is registered.
NORVA_IMPLEMENT_OBJECT(AwakeRecorder)
NORVA_IMPLEMENT_OBJECT_FACTORY(AwakeRecorder)
NativeClassRegistrar s_StartupRegistrar([] { TypeRegistry::RegisterType(MakeTypeDescriptor<AwakeRecorder>(2112, "AwakeRecorder", "")); });

class PlayerQuitTest : public PlayerLifecycleTest
{
protected:
    void SetUp() override
    {
        PlayerLifecycleTest::SetUp();
        s_StartupEvents.clear();
        GetGlobalCallbacks().applicationQuit.Register([] { s_StartupEvents.push_back("list26"); });
        GetGlobalCallbacks().sceneLoadFinished.Register([] { s_StartupEvents.push_back("list8"); });
    }
    void TearDown() override
    {
        // The callbacks are unnamed functions that cannot be named again to unregister them, so
        // each list is replaced by an empty one. Anything else registered there goes as well.
        GetGlobalCallbacks().applicationQuit = CallbackArray();
        GetGlobalCallbacks().sceneLoadFinished = CallbackArray();
        DestroyPreloadManager();
        PlayerLifecycleTest::TearDown();
    }
};

struct QuitCase
{
    // Input is whether the scripts call the quit off and whether it is forced; answer is what
    // PlayerPrepareQuit should return.
    bool scriptCallsOff;
    bool force;
    bool answer;
};
}

TEST_F(PlayerQuitTest, AQuitCalledOffByTheScriptsHoldsUnlessForced)
{
    // Only an unforced quit that the scripts call off is refused.
    const QuitCase kCases[] = {
        {false, false, true},
        {true, false, false},
        {true, true, true},
    };
    LoadSettingsManagers();
    AddReceiver();
    for (const QuitCase& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "calls off " << c.scriptCallsOff << ", force " << c.force);
        ApplicationMessageReceiver::s_Received.clear();
        ApplicationMessageReceiver::s_CancelQuit = c.scriptCallsOff;
        // Withdraws the request the previous case may have left, so that the last check sees this
        // case's request alone.
        GetInputManager()->CancelQuit();
        EXPECT_EQ(PlayerPrepareQuit(c.force), c.answer);
        // The scripts are asked in a forced quit too; force only overrules their answer.
        EXPECT_EQ(ApplicationMessageReceiver::s_Received, std::vector<std::string>({"quit"}));
        // In the third case the quit goes ahead although the request is gone, because the scripts
        // withdrew it. The return value and this flag can therefore differ.
        EXPECT_EQ(GetInputManager()->IsQuitRequested(), !c.scriptCallsOff);
    }
}

TEST_F(PlayerQuitTest, ACalledOffCleanupResumesThePlayer)
{
    LoadSettingsManagers();
    AddReceiver();
    ApplicationMessageReceiver::s_CancelQuit = true;
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(GetPlayerPauseState(), 0);
    // No "list26" entry means the clean-up stopped before raising applicationQuit.
    EXPECT_TRUE(s_StartupEvents.empty());
}

TEST_F(PlayerQuitTest, WithoutPlayerSettingsTheQuitGoesAheadSilently)
{
    // The settings are left out on purpose. The receiver is present so that an empty list means no
    // message was sent, not that nobody was there to hear it.
    AddReceiver();
    EXPECT_TRUE(PlayerPrepareQuit(false));
    EXPECT_TRUE(ApplicationMessageReceiver::s_Received.empty());
}

TEST_F(PlayerQuitTest, AfterSceneLoadRaisesItsEventAndRunsTheAfterLoadCalls)
{
    int runs = 0;
    const InstanceID target = AddGameObject("Target")->GetInstanceID();
    // Counts its runs through the user data pointer, so runs has to live until the call is made.
    // PlayerAfterSceneLoad runs it by itself; no player loop frame is needed.
    m_DelayedCalls->CallDelayed([](Object*, void* data) { ++*static_cast<int*>(data); return 1; }, target, &runs, nullptr,
                                DelayedCallManager::kAfterLoadingCompleted, 0.0f, 0.0f);
    PlayerAfterSceneLoad();
    EXPECT_EQ(s_StartupEvents, std::vector<std::string>({"list8"}));
    EXPECT_EQ(runs, 1);

    Object* physics = Object::Produce(TypeOf<AwakeRecorder>(), 0, kMemManager, kCreateOnMainThread);
    // The first call above ran with no manager in this slot and gave only "list8". With one in
    // place, its awake call follows the event, with mode 0.
    SetGameManager(kPhysicsManagerIndex, physics);
    s_StartupEvents.clear();
    PlayerAfterSceneLoad();
    // The slot is emptied before the object is destroyed, so the table never points at a dead
    // manager.
    SetGameManager(kPhysicsManagerIndex, nullptr);
    DestroyObject(physics);
    EXPECT_EQ(s_StartupEvents, std::vector<std::string>({"list8", "awake:0"}));
}

TEST_F(PlayerQuitTest, AfterSceneLoadCollectsTheManagedHeap)
{
    trx::Initialize("Player Startup Test Domain");
    // The collector numbers its collections, so a higher number afterwards means that at least one
    // started during the call.
    const GC_word before = GC_get_gc_no();
    PlayerAfterSceneLoad();
    EXPECT_GT(GC_get_gc_no(), before);
}

namespace
{
// The engine starts once per process: this runs in a death-test child.
void StartEngineAndReportTheActiveScene()
{
    InitializeEngine();
    const NorvaScene* scene = GetRuntimeSceneManager().GetActiveScene();
    // The null test comes first because the other conditions read the scene. An initial scene has
    // no path, build index -1 and is already loaded.
    const bool initial = scene != nullptr && scene->GetPath().empty() && scene->GetBuildIndex() == -1 &&
                         scene->GetLoadingState() == NorvaScene::kLoaded;
    std::fputs(initial ? "empty initial scene is active\n" : "no initial scene\n", stderr);
    // Leaves at once, without static destructors or exit handlers, so the result does not depend
    // on how a started engine shuts down.
    _exit(initial ? 0 : 1);
}
}

TEST(PlayerStartupTest, EngineStartMakesAnEmptyInitialSceneActive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartEngineAndReportTheActiveScene(), testing::ExitedWithCode(0), "empty initial scene is active");
}

namespace
{
// In a death-test child, like the start above: the managed runtime stops once
// the engine's objects are gone, while the job system and the persistent
// manager still exist; both are gone after the clean-up.
void CleanUpAndReportWhenScriptingStops()
{
    InitializeEngine();
    CreatePersistentManager();
    CreateJobSystem();
    EngineEntryPhases phases = {};
    // Runs in the middle of PlayerCleanup and is the only look at the state between the
    // destruction of the objects and the end of the services.
    phases.stopScripting = [] {
        dynamic_array<Object*> gameObjects(kMemTempAlloc);
        FindObjectsOfType(TypeOf<GameObject>(), gameObjects);
        std::fprintf(stderr, "scripting stops: game objects %zu, job system %s, persistent manager %s\n", gameObjects.size(),
                     GetJobSystem() != nullptr ? "alive" : "gone", GetPersistentManagerPtr() != nullptr ? "alive" : "gone");
    };
    SetEngineEntryPhases(&phases);
    // Gives the count in the hook a meaning: with no object made beforehand, zero would prove
    // nothing about the order.
    CreateGameObject("Doomed", "Transform", nullptr);
    // Forced, so the scripts cannot call the clean-up off.
    const bool cleaned = PlayerCleanup(true);
    const bool gone = GetJobSystem() == nullptr && GetPersistentManagerPtr() == nullptr;
    // The printed line covers the moment scripting stops, the exit code the state after the
    // clean-up; the test needs both to be right.
    _exit(cleaned && gone ? 0 : 1);
}
}

TEST(PlayerStartupTest, CleanupStopsScriptingAfterTheObjectsAndBeforeTheServicesTheyUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CleanUpAndReportWhenScriptingStops(), testing::ExitedWithCode(0),
                "scripting stops: game objects 0, job system alive, persistent manager alive");
}

namespace
{
// In a death-test child: the engine's graphics start once per process. The
// device is an OpenGL ES 3 one whose driver reports only version 3.0.
void StartGraphicsOnAGpuBelowTheRequirement()
{
    // The reason for the refusal is written to the console, while EXPECT_EXIT reads stderr, so the
    // console is directed there first.
    SetConsoleStream(stderr);
    InitializeEngine();
    ScopedMockMainDevice device(kGfxRendererOpenGLES3x);
    // Filled in once the mock device exists and before the graphics start, which is to judge these
    // values: 3.0 against the required 3.1.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererString = "Old GPU";
    caps.contextLevel = 3;
    caps.glMajorVersion = 3;
    caps.glMinorVersion = 0;
    const bool started = PlayerInitEngineGraphics();
    // The code is reversed on purpose: 0 means that the graphics refused to start, which is the
    // expected result.
    _exit(started ? 1 : 0);
}
}

TEST(PlayerStartupTest, AGpuBelowTheRequirementStopsTheGraphicsStartWithItsReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Full stops and brackets in the message are escaped, since the text is matched as a regular
    // expression.
    EXPECT_EXIT(StartGraphicsOnAGpuBelowTheRequirement(), testing::ExitedWithCode(0),
                "PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3\\.1 is required\\. Your GPU \\(Old GPU\\) or OpenGL ES "
                "drivers only supports OpenGL 3\\.0\n");
}
