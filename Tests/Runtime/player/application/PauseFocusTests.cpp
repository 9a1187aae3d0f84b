/*
 * Drives pause and focus first through the player's setters and then through the Norva entry
 * points with player loop frames in between. The pause callback and the preferences sync write to
 * one event list, so their relative order can be checked, while script messages arrive in the
 * receivers' own lists. Pause and focus calls have no effect until LoadSettingsManagers has run,
 * so a test that expects one loads the settings first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/application/PauseFocus.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/player/PlayerLifecycleTestSupport.h"

namespace
{
std::vector<std::string> s_PauseFocusEvents;

void RecordPauseEvent(bool paused)
{
    // The flag becomes part of the text, so pausing gives "list24:1" and resuming "list24:0", and
    // both can share the list with other entries.
    s_PauseFocusEvents.push_back(paused ? "list24:1" : "list24:0");
}

class PauseFocusTest : public PlayerLifecycleTest
{
protected:
    void SetUp() override
    {
        PlayerLifecycleTest::SetUp();
        s_PauseFocusEvents.clear();
        GetGlobalCallbacks().applicationPauseOrFocusChanged.Register(&RecordPauseEvent);
    }
    void TearDown() override
    {
        // Must name the same function as the registration in SetUp, so that only the fixture's own
        // entry is taken out.
        GetGlobalCallbacks().applicationPauseOrFocusChanged.Unregister(&RecordPauseEvent);
        // Done here rather than in the one test that sets phases, so it also happens when that
        // test fails early.
        SetEngineEntryPhases(nullptr);
        PlayerLifecycleTest::TearDown();
    }
};
}

TEST_F(PauseFocusTest, APauseBeforeTheSettingsAreLoadedChangesNothing)
{
    // The early call is dropped, not kept for later: after the load, the list holds just the one
    // event of the second call.
    SetPlayerPause(2, true);
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_TRUE(s_PauseFocusEvents.empty());

    LoadSettingsManagers();
    SetPlayerPause(2, true);
    EXPECT_EQ(GetPlayerPauseState(), 2);
    EXPECT_EQ(s_PauseFocusEvents, std::vector<std::string>({"list24:1"}));
}

TEST_F(PauseFocusTest, PausingTwiceRaisesThePauseEventOnceAndOnlyPausingTouchesTheCursor)
{
    LoadSettingsManagers();
    ScreenManager& screen = GetScreenManager();
    SetPlayerPause(2, true);
    SetPlayerPause(2, true);
    EXPECT_EQ(s_PauseFocusEvents, std::vector<std::string>({"list24:1"}));
    EXPECT_FALSE(screen.GetAllowCursorLock());

    // The pause has switched this off. Setting it by hand first means the check after the resume
    // would show a resume that switched it off again.
    screen.SetAllowCursorLock(true);
    SetPlayerPause(0, true);
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_TRUE(screen.GetAllowCursorLock());
    EXPECT_EQ(s_PauseFocusEvents, std::vector<std::string>({"list24:1", "list24:0"}));

    // Without notify the state changes silently.
    SetPlayerPause(2, false);
    EXPECT_EQ(GetPlayerPauseState(), 2);
    EXPECT_EQ(s_PauseFocusEvents.size(), 2u);
}

TEST_F(PauseFocusTest, PauseCallbacksWithUserDataGetItFirst)
{
    // A local list, so only InvokePauseCallbacks is under test; the recorder that SetUp put in the
    // global list takes no part.
    CallbackArrayWith<bool> list;
    int userData = 7;
    list.Register(&RecordPauseEvent);
    // This callback takes the user data ahead of the flag, while the one above takes the flag
    // alone. With 7 as data and a pause it writes "7:1".
    list.Register([](void* data, bool paused) { s_PauseFocusEvents.push_back(std::to_string(*static_cast<int*>(data)) + (paused ? ":1" : ":0")); },
                  &userData);
    InvokePauseCallbacks(list, true);
    EXPECT_EQ(s_PauseFocusEvents, std::vector<std::string>({"list24:1", "7:1"}));
}

TEST_F(PauseFocusTest, FocusReachesScriptsOnlyOnceTheSettingsAreLoaded)
{
    AddReceiver();
    SetPlayerFocus(true);
    EXPECT_TRUE(ApplicationMessageReceiver::s_Received.empty());
    LoadSettingsManagers();
    SetPlayerFocus(false);
    SetPlayerFocus(true);
    // The list starts with "focus:0", so the focus call made before the load was not delivered
    // late.
    EXPECT_EQ(ApplicationMessageReceiver::s_Received, std::vector<std::string>({"focus:0", "focus:1"}));
}

// The shell's resign-active with a frame in between, then becoming active.
TEST_F(PauseFocusTest, ResignAndBecomeActiveDeliverTheMessagesInOrder)
{
    LoadSettingsManagers();
    AddComponentByClassID(*AddGameObject("Pause"), PlayerTestClassID::PauseReceiver);
    RegisterPlayerLoopSlots();
    EngineEntryPhases phases = {};
    InstallPlayerEntryPhases(phases);
    // Replaces one phase after the installation has filled the table, which leaves the player's
    // other phases as they are.
    phases.syncPlayerPrefs = [] { s_PauseFocusEvents.push_back("sync"); };
    SetEngineEntryPhases(&phases);
    AddReceiver();

    NorvaSetFocus(0);
    NorvaWillPause();
    // Announcing the pause does not reach the scripts yet; their message comes with the next
    // player loop frame.
    EXPECT_TRUE(PauseReceiver::s_Received.empty());
    PlayerLoop();
    EXPECT_EQ(PauseReceiver::s_Received, std::vector<bool>({true}));
    NorvaPause(1);
    EXPECT_TRUE(NorvaIsPaused());
    // NorvaPause completes the pause without sending the scripts a second message.
    EXPECT_EQ(PauseReceiver::s_Received.size(), 1u);
    EXPECT_EQ(s_PauseFocusEvents, std::vector<std::string>({"list24:1", "sync"}));

    NorvaWillResume();
    NorvaPause(0);
    EXPECT_FALSE(NorvaIsPaused());
    PlayerLoop();
    NorvaSetFocus(1);
    EXPECT_EQ(PauseReceiver::s_Received, std::vector<bool>({true, false}));
    EXPECT_EQ(ApplicationMessageReceiver::s_Received, std::vector<std::string>({"focus:0", "focus:1"}));
    // Each half of the cycle adds one pause event followed by one sync, four entries in all.
    EXPECT_EQ(s_PauseFocusEvents, std::vector<std::string>({"list24:1", "sync", "list24:0", "sync"}));
}
