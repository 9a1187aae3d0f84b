/*
 * Checks which start-up phases and loop services are in place once the player has been installed.
 * The real installation changes the whole process, so it runs in death-test children that report
 * on stderr and through their exit code, and the parent matches both. The remaining test fills a
 * local service table in the test process itself and calls one of its entries.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/shell/EngineShellServices.h"

namespace
{
// The host's scripting start-up is a phase the runtime does not have: it
// must survive the one installation of the player's phases. It fails here,
// which ends the launch (and the death-test child) with its line.
void LaunchWithHostScriptingPhase()
{
    // Starts with every phase unset, so startScripting is the only thing the host contributes.
    EngineEntryPhases host = {};
    // The refusal is what ends the process: no exit is called here, and the test expects code 1
    // from the launch itself. Had the phase been overwritten during installation, its line would
    // be missing from stderr.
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
    // In this style the child runs the test binary anew instead of continuing a fork of the
    // current process, so it does not inherit what earlier tests installed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LaunchWithHostScriptingPhase(), testing::ExitedWithCode(1), "host scripting phase ran");
}

TEST(PlayerEntryPhasesTest, PlayerLoopServicesIncludeTheJobSystemMaintenance)
{
    PlayerLoopServices services = {};
    InstallPlayerLoopPresentationServices(services);
    // An assertion that ends the test, because the pointer is called next and a null one would
    // bring down the whole run.
    ASSERT_NE(services.jobSystemMaintenance, nullptr);
    // Without a job system there is no main-thread queue to run.
    services.jobSystemMaintenance();
}

namespace
{
// The player's own installation, as norva-player makes it: the runtime's
// services, then the shell's. Printed by name, in a child process, since
// the installation is process-wide.
void ListLiveLoopServicesAfterTheRealInstall()
{
    InstallPlayerEngine();
    // Works on a copy of the table in use, so the shell's services are added to those of the
    // runtime and the whole is then set again.
    PlayerLoopServices services = GetPlayerLoopServices();
    InstallShellPlayerLoopServices(services);
    SetPlayerLoopServices(&services);
    // Read back from the loop rather than from the local copy, so the list shows what the loop
    // itself holds.
    const PlayerLoopServices& live = GetPlayerLoopServices();
    // Names and fields are paired by hand, and their order here is the order of the printed line.
    // A new service needs an entry here and, if it is installed, its name at the same place in the
    // expected text; without an entry, no test notices whether it is set.
    const struct
    {
        const char* name;
        bool set;
    } entries[] = {
        {"prepareCameras", live.prepareCameras != nullptr},
        {"applyAsyncUploadSettings", live.applyAsyncUploadSettings != nullptr},
        {"runBackgroundJobCompletions", live.runBackgroundJobCompletions != nullptr},
        {"updateCursorInsideWindow", live.updateCursorInsideWindow != nullptr},
        {"deviceDefersPresents", live.deviceDefersPresents != nullptr},
        {"presentFrame", live.presentFrame != nullptr},
        {"resetFrameStats", live.resetFrameStats != nullptr},
        {"feedAssetBundleDownloads", live.feedAssetBundleDownloads != nullptr},
        {"updatePreloading", live.updatePreloading != nullptr},
        {"processChangedRenderers", live.processChangedRenderers != nullptr},
        {"releaseUnusedRenderTextures", live.releaseUnusedRenderTextures != nullptr},
        {"updateInput", live.updateInput != nullptr},
        {"deliverDisplaysChanged", live.deliverDisplaysChanged != nullptr},
        {"deliverSecondDisplayNotification", live.deliverSecondDisplayNotification != nullptr},
        {"usesOnMouseEvents", live.usesOnMouseEvents != nullptr},
        {"sendMouseEvents", live.sendMouseEvents != nullptr},
        {"updateProceduralMaterials", live.updateProceduralMaterials != nullptr},
        {"prepareRenderersForFrame", live.prepareRenderersForFrame != nullptr},
        {"isDeviceValid", live.isDeviceValid != nullptr},
        {"prepareSkinning", live.prepareSkinning != nullptr},
        {"jobSystemMaintenance", live.jobSystemMaintenance != nullptr},
        {"renderFrame", live.renderFrame != nullptr},
        {"renderCamerasOffscreen", live.renderCamerasOffscreen != nullptr},
        {"isMetalDevice", live.isMetalDevice != nullptr},
        {"captureScreenshotIfPending", live.captureScreenshotIfPending != nullptr},
        {"endFrameAndPresent", live.endFrameAndPresent != nullptr},
        {"rendererRegistryEndOfFrame", live.rendererRegistryEndOfFrame != nullptr},
        {"consumeScreenSizeChange", live.consumeScreenSizeChange != nullptr},
        {"inputEndFrame", live.inputEndFrame != nullptr},
        {"clearGUIEvents", live.clearGUIEvents != nullptr},
        {"updatePendingShadersAndMaterials", live.updatePendingShadersAndMaterials != nullptr},
        {"drainGameCenterCallbackQueue", live.drainGameCenterCallbackQueue != nullptr},
    };
    // Unset services are left out. If only prepareCameras and renderFrame were set, the line would
    // read "live: prepareCameras renderFrame."
    std::string line = "live:";
    for (const auto& entry : entries)
        if (entry.set)
            line += std::string(" ") + entry.name;
    // The closing full stop matters: the parent searches for its pattern within the output, so
    // without an end mark, extra names after the last one would go unnoticed.
    std::fprintf(stderr, "%s.\n", line.c_str());
    // The child has to exit by itself, since EXPECT_EXIT counts a plain return as a failure.
    std::exit(0);
}
}

TEST(PlayerEntryPhasesTest, TheRealPlayerInstallsEveryLoopServiceItsTreeHas)
{
    // Absent on purpose, waiting on what this tree does not build yet:
    // skinning.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Of the 32 entries in the table, 30 are expected. deliverSecondDisplayNotification and
    // prepareSkinning are not in the text, so the match also fails once either of them is
    // installed. The full stop is escaped because the text is a regular expression.
    EXPECT_EXIT(ListLiveLoopServicesAfterTheRealInstall(), testing::ExitedWithCode(0),
                "live: prepareCameras applyAsyncUploadSettings runBackgroundJobCompletions updateCursorInsideWindow deviceDefersPresents "
                "presentFrame resetFrameStats feedAssetBundleDownloads updatePreloading processChangedRenderers releaseUnusedRenderTextures updateInput "
                "deliverDisplaysChanged usesOnMouseEvents sendMouseEvents updateProceduralMaterials prepareRenderersForFrame isDeviceValid "
                "jobSystemMaintenance renderFrame renderCamerasOffscreen isMetalDevice captureScreenshotIfPending endFrameAndPresent rendererRegistryEndOfFrame "
                "consumeScreenSizeChange inputEndFrame clearGUIEvents updatePendingShadersAndMaterials drainGameCenterCallbackQueue\\.");
}
