#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/loop/PlayerLoop.h"

namespace
{
// The host's scripting start-up is a phase the runtime does not have: it
// must survive the one installation of the player's phases. It fails here,
// which ends the launch (and the death-test child) with its line.
void LaunchWithHostScriptingPhase()
{
    EngineEntryPhases host = {};
    host.startScripting = [](const char*, int, const char* const*) {
        std::fputs("host scripting phase ran\n", stderr);
        return false;
    };
    InstallPlayerEngine(&host);
    NorvaLaunchWithoutGraphics("/apps/Game.app");
}
}

TEST(PlayerEntryPhasesTest, InstallPlayerEngineKeepsTheHostsPhases)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LaunchWithHostScriptingPhase(), testing::ExitedWithCode(1), "host scripting phase ran");
}

TEST(PlayerEntryPhasesTest, PlayerLoopServicesIncludeTheJobSystemMaintenance)
{
    PlayerLoopServices services = {};
    InstallPlayerLoopPresentationServices(services);
    ASSERT_NE(services.jobSystemMaintenance, nullptr);
    // Without a job system there is no main-thread queue to run.
    services.jobSystemMaintenance();
}
