#include "Classes/Main/HeadlessPlayerHost.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Classes/Main/BundleInfo.h"
#include "Classes/Main/ManagedRuntimeHost.h"
#include "Classes/Main/PlayerOptions.h"
#include "Classes/Main/StopSignals.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/ArchiveFileSystem.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/player/EngineEntryPoints.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerEntryPhases.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/TimeSinceStartup.h"

namespace
{
// The engine never sets a target frame rate, so the display link runs at
// frame interval 2: 30 frames per second.
constexpr double kFrameSeconds = 1.0 / 30.0;

bool s_EngineQuit = false;
double s_Clock = 0.0;

double FixedStepClock()
{
    return s_Clock;
}

int SelectedRenderingAPI()
{
    // No API of the shell can be created without a window: none, which
    // gives the null device.
    return kShellRenderingAPINone;
}

void OnEngineQuit()
{
    s_EngineQuit = true;
}

void OnEngineUnloaded()
{
    s_EngineQuit = true;
}

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    std::string folder(path);
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : ".") : folder.substr(0, slash);
}

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

void RequestQuit()
{
    if (InputManager* input = GetInputManager())
        input->RequestQuit();
}

void Tick(bool batch)
{
    NorvaShowPendingKeyboard();
    if (NorvaIsPaused())
        return;
    NorvaFrameBegin();
    NorvaPlayerLoopStep(batch ? 1 : 0);
}
}

int RunHeadlessPlayer(const PlayerOptions& options)
{
    std::signal(SIGPIPE, SIG_IGN);
    InstallStopSignalHandlers();

    const bool fixedClock = options.fixedDeltaTime > 0.0;
    if (fixedClock)
        SetTimeSinceStartupSource(&FixedStepClock);

    SetGfxDeviceFactory(kGfxRendererNull, &CreateNullGfxDevice);
    SetSelectedGraphicsAPIProvider(&SelectedRenderingAPI);
    SetPlayerDataArchiveFactory(&CreatePlayerDataArchiveHandler);
    EngineEntryPhases hostPhases = {};
    hostPhases.startScripting = &StartManagedRuntime;
    hostPhases.stopScripting = &StopManagedRuntime;
    InstallPlayerEngine(&hostPhases);
    ShellCallbacks shell = {};
    shell.quit = &OnEngineQuit;
    shell.unload = &OnEngineUnloaded;
    SetShellCallbacks(&shell);

    std::vector<const char*> arguments;
    for (const std::string& argument : options.engineArguments)
        arguments.push_back(argument.c_str());
    NorvaSetCommandLine(static_cast<int>(arguments.size()), arguments.data());
    const bool batch = IsBatchMode();

    if (!options.headless && HasDisplay())
        std::printf("norva-player: the windowed shell is not built yet; running headless on the null graphics device\n");
    std::fflush(stdout);

    // The engine changes the working folder to the data folder during start-up,
    // so a relative bundle path would name another place afterwards.
    std::error_code absoluteError;
    const std::filesystem::path absoluteBundle =
        options.bundlePath.empty() ? std::filesystem::path(ExecutableFolder()) : std::filesystem::absolute(options.bundlePath, absoluteError);
    const std::string bundle = absoluteError ? options.bundlePath : absoluteBundle.lexically_normal().string();
    // The folders and the preferences store are the bundle's own, so two
    // games never share a save.
    const std::string identifier = ReadBundleIdentifier(bundle);
    SetApplicationBundle(bundle.c_str(), identifier.c_str());
    NorvaLaunchWithoutGraphics(bundle.c_str());
    int apis[3] = {};
    NorvaPreferredRenderingAPIs(3, apis);
    NorvaLaunchGraphics(0);
    NorvaLoadFirstScene();
    if (!DidFirstSceneLoad())
    {
        PrintConsole("   %s\n", "first scene could not be loaded");
        NorvaShutdown();
        StopManagedRuntime();
        return 1;
    }
    NorvaSetFocus(1);

    // From here a first stop signal ends the run after its frame.
    SetStopSignalsDeferred(true);
    double nextFrame = GetTimeSinceStartup();
    for (int frame = 0; !s_EngineQuit; ++frame)
    {
        const bool lastFrame = options.frames > 0 && frame + 1 >= options.frames;
        if (lastFrame || StopSignalled())
            RequestQuit();

        if (fixedClock)
            s_Clock += options.fixedDeltaTime;
        else
        {
            nextFrame += kFrameSeconds;
            const double wait = nextFrame - GetTimeSinceStartup();
            if (wait > 0.0)
                Thread::Sleep(wait);
        }
        Tick(batch);

        // A quit the scripts called off leaves the engine running; the
        // host's own end of the run still has to end it.
        if (!s_EngineQuit && (lastFrame || StopSignalled()))
        {
            NorvaShutdown();
            s_EngineQuit = true;
        }
    }
    SetStopSignalsDeferred(false);
    StopManagedRuntime();
    return 0;
}
