/*
 * Gives the shell its entry points for starting, stepping, pausing and shutting down the engine.
 * The work is delegated to two tables of optional function pointers, s_Shell for calls out to the
 * shell and s_Phases for engine steps, and an unset pointer is skipped. NorvaSetCommandLine starts
 * the core services that the launch calls rely on; the launch without graphics, the graphics
 * launch and the first scene follow, and then the frame calls. File-level flags keep start-up and
 * shutdown from running twice and carry a pause announcement over to NorvaPause.
 */
#include "Runtime/player/application/EngineEntryPoints.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/files/AssetCatalogFileSystemHandler.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/player/loop/ApplicationNotifications.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/TimeManager.h"

namespace
{
constexpr size_t kMainThreadTempAllocatorSize = 1048576;

bool s_CoreServicesStarted = false;
// Latched by NorvaShutdown and not cleared by a new start of the core services.
bool s_EngineShutDown = false;
// Owned here from the first launch until NorvaShutdown unmounts and deletes it.
AssetCatalogFileSystemHandler* s_AssetCatalogHandler = nullptr;
// Set by NorvaWillPause and NorvaWillResume alike, and consumed by the next NorvaPause.
bool s_ShellPause = false;
bool s_FirstInputFrameDone = false;

ShellCallbacks s_Shell = {};
EngineEntryPhases s_Phases = {};

template<class Function, class... Args>
void CallIfSet(Function* function, Args... args)
{
    if (function != nullptr)
        function(args...);
}

// A phase that is not installed has nothing that could fail.
template<class Function, class... Args>
bool RunPhase(Function* function, Args... args)
{
    return function == nullptr || function(args...);
}

// Ends the process, so callers need no error path after it.
[[noreturn]] void FailStartup(const char* message)
{
    PrintConsole("   %s\n", message);
    exit(1);
}

// The thread's memory is set up before the file system is created, and the init entries run last,
// with both in place.
void StartCoreServices()
{
    if (s_CoreServicesStarted)
        return;
    Thread::RecordMainThreadID();
    s_CoreServicesStarted = true;
    GetMemoryManager().ThreadInitialize(kMainThreadTempAllocatorSize);
    CreateFileSystem();
    RunInitEntries();
}

// Undoes StartCoreServices in reverse: cleanup entries still find the file system, and the
// thread's memory goes last. Clearing the flag allows another start.
void StopCoreServices()
{
    if (!s_CoreServicesStarted)
        return;
    s_CoreServicesStarted = false;
    RunCleanupEntries();
    DestroyFileSystem();
    FileSystem::ResetCurrentDirectory();
    GetMemoryManager().FrameMaintenance(true);
    ReleaseLogFileHooks();
    GetMemoryManager().ThreadCleanup();
}

// Default screen orientation 4 asks for automatic rotation; 0-3 name
// portrait, portrait upside down, landscape left and landscape right.
void RequestDefaultScreenOrientation(int32_t defaultOrientation)
{
    if (s_Phases.requestOrientation == nullptr)
        return;
    // Indexed by the default orientation. The last two are crossed: 2 is requested as 4 and 3 as
    // 3. A default outside 0 to 4 requests nothing.
    static const int32_t kOrientationForDefault[] = {1, 2, 4, 3};
    if (defaultOrientation == 4)
        s_Phases.requestOrientation(5);
    else if (defaultOrientation >= 0 && defaultOrientation <= 3)
        s_Phases.requestOrientation(kOrientationForDefault[defaultOrientation]);
}

// An installed phase takes over the whole pause change; otherwise the state is set here and the
// time manager, if there is one, is told.
void EntrySetPlayerPause(int32_t state, bool notify)
{
    if (s_Phases.setPlayerPause != nullptr)
    {
        s_Phases.setPlayerPause(state, notify);
        return;
    }
    SetPlayerPauseState(state);
    if (TimeManager* time = GetTimeManager())
        time->MarkPause();
}
}

void SetShellCallbacks(const ShellCallbacks* callbacks)
{
    // The table is copied, so the caller's struct need not outlive the call. Null clears every
    // callback.
    s_Shell = callbacks != nullptr ? *callbacks : ShellCallbacks{};
}

void ShellHideKeyboard()
{
    CallIfSet(s_Shell.keyboardHide);
}

void ShellWhileFirstSceneLoads()
{
    CallIfSet(s_Shell.whileFirstSceneLoads);
}

void SetEngineEntryPhases(const EngineEntryPhases* phases)
{
    s_Phases = phases != nullptr ? *phases : EngineEntryPhases{};
}

bool AreCoreServicesStarted()
{
    return s_CoreServicesStarted;
}

void NorvaSetCommandLine(int argc, const char* const* argv)
{
    // Parsed before the services start, so init entries run with the arguments already available.
    ParseCommandLine(argc, argv);
    CallIfSet(s_Phases.parseGfxDeviceCommandLine);
    StartCoreServices();
}

void NorvaLaunchWithoutGraphics(const char* bundlePath)
{
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string dataFolder = AppendPathName(bundle, "Data");
    const std::string managedFolder = AppendPathName(dataFolder, "Managed");

    // A runtime that did not start would only fail later, in obscure ways.
    static const char* const kScriptingArguments[] = {""};
    if (!RunPhase(s_Phases.startScripting, managedFolder.c_str(), 1, kScriptingArguments))
        FailStartup("engine intialization failed");

    // Launching twice must not leak or double-mount the handler.
    if (s_AssetCatalogHandler == nullptr)
    {
        s_AssetCatalogHandler = NORVA_NEW(AssetCatalogFileSystemHandler, kMemPermanent)("res:");
        if (FileSystem* fileSystem = GetFileSystem())
            fileSystem->Mount(s_AssetCatalogHandler);
    }

    if (!RunPhase(s_Phases.playerInitEngineNoGraphics, dataFolder.c_str(), bundle.c_str()))
        FailStartup("engine intialization failed");

    CallIfSet(s_Phases.applyAutorotationSettings);
    if (s_Phases.getDefaultScreenOrientation != nullptr)
        RequestDefaultScreenOrientation(s_Phases.getDefaultScreenOrientation());
}

// Translates the engine's API numbers into the shell's, keeping their order and dropping unknown
// ones. With capacity 4 and the values 16, 11 and 7 it writes Metal and OpenGLES3 and returns 2.
// If nothing is recognised, the answer is OpenGLES2 alone.
int NorvaPreferredRenderingAPIs(int capacity, int* apis)
{
    // The fallback needs one element to write into.
    if (apis == nullptr || capacity < 1)
        return 0;
    int count = 0;
    const int32_t* values = s_Phases.getGraphicsAPIs != nullptr ? s_Phases.getGraphicsAPIs(&count) : nullptr;
    // Without an array the count cannot be relied on, so the loop must not run.
    if (values == nullptr)
        count = 0;
    const int n = count < capacity ? count : capacity;

    int written = 0;
    for (int i = 0; i < n; ++i)
    {
        switch (values[i])
        {
            case 16: apis[written++] = kShellRenderingAPIMetal; break;
            case 11: apis[written++] = kShellRenderingAPIOpenGLES3; break;
            case 8: apis[written++] = kShellRenderingAPIOpenGLES2; break;
            default: break;
        }
    }
    if (written == 0)
    {
        apis[0] = kShellRenderingAPIOpenGLES2;
        written = 1;
    }
    return written;
}

// The threading mode has to be chosen before the device is created, and the shell is told only
// after that creation succeeded. A failure in either checked phase ends the process.
void NorvaLaunchGraphics(int forceDirect)
{
    if (forceDirect != 0)
        CallIfSet(s_Phases.setGfxThreadingModeDirect);
    if (!RunPhase(s_Phases.initializeGfxDevice))
        FailStartup("gfx device intialization failed");
    CallIfSet(s_Shell.notifyGfxInited);
    CallIfSet(s_Phases.createLowerResBlitTexture);
    if (!RunPhase(s_Phases.playerInitEngineGraphics))
        FailStartup("gfx intialization failed");
    CallIfSet(s_Shell.startMotionSensors);
    CallIfSet(s_Phases.initPlatformInput);
    if (s_Phases.isSplashScreenEnabled != nullptr && s_Phases.isSplashScreenEnabled())
        CallIfSet(s_Phases.beginSplashSequence);
}

void NorvaLoadFirstScene()
{
    CallIfSet(s_Phases.playerLoadFirstScene);
    CallIfSet(s_Phases.restartFrameTiming);
}

void NorvaSetFocus(int focused)
{
    CallIfSet(s_Phases.setPlayerFocus, focused != 0);
}

void NorvaShowPendingKeyboard()
{
    if (s_Phases.consumeKeyboardShowRequest != nullptr && s_Phases.consumeKeyboardShowRequest())
        CallIfSet(s_Shell.keyboardShow);
}

void NorvaFrameBegin()
{
    // Any pause state other than 0 skips input, whereas NorvaIsPaused answers true for state 2
    // alone.
    if (GetPlayerPauseState() != 0)
        return;
    if (s_Phases.isSplashSequenceFinished != nullptr && !s_Phases.isSplashSequenceFinished())
        return;
    // This phase also runs in NorvaLaunchGraphics, so it must tolerate being called again. The
    // latch limits the repeat to the first frame that gets past the pause and splash checks.
    if (!s_FirstInputFrameDone)
    {
        CallIfSet(s_Phases.initPlatformInput);
        s_FirstInputFrameDone = true;
    }
    CallIfSet(s_Shell.sampleMotionSensors);
    CallIfSet(s_Phases.publishTouches);
}

void NorvaRunFrame()
{
    NorvaPlayerLoopStep(0);
}

// A batch value of 0 runs a normal, rendered frame; any other value runs the loop in batch mode
// without rendering. Quit is checked before unload and returns, so one step never handles both.
void NorvaPlayerLoopStep(int batch)
{
    SetBatchMode(batch != 0);
    SetRenderingThisFrame(batch == 0);
    PlayerLoop();

    if (s_Phases.isQuitRequested != nullptr && s_Phases.isQuitRequested())
    {
        // The engine is shut down before the shell hears of it. s_Shell is this file's own copy
        // and remains usable afterwards.
        NorvaShutdown();
        if (s_Shell.quit != nullptr)
            s_Shell.quit();
        else
            exit(0);
        return;
    }
    if (s_Phases.isUnloadRequested != nullptr && s_Phases.isUnloadRequested())
    {
        NorvaShutdown();
        CallIfSet(s_Shell.unload);
    }
}

void NorvaWillPause()
{
    NorvaCheckMainThread();
    s_ShellPause = true;
    RequestApplicationPauseNotification(true);
}

void NorvaWillResume()
{
    NorvaCheckMainThread();
    s_ShellPause = true;
    RequestApplicationPauseNotification(false);
}

void NorvaPause(int paused)
{
    NorvaCheckMainThread();
    // After NorvaWillPause or NorvaWillResume the next frame begin tells the
    // scripts; otherwise they hear it now.
    if (!s_ShellPause)
        SendApplicationPauseMessage(paused == 1);
    s_ShellPause = false;
    EntrySetPlayerPause(paused != 0 ? 2 : 0, true);
    CallIfSet(s_Phases.syncPlayerPrefs);
}

bool NorvaIsPaused()
{
    return GetPlayerPauseState() == 2;
}

// Only prints a warning; the calling function carries on regardless of the thread.
void NorvaCheckMainThread()
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    printf("Warning: Calling NorvaPause functions should be done on the main thread!");
    fflush(stdout);
}

// Leaves the callback tables and the core services as they are.
void ResetEntryPointLatchesForTesting()
{
    s_EngineShutDown = false;
    s_FirstInputFrameDone = false;
    s_ShellPause = false;
}

// NorvaShutdown does not call this itself.
void RunStopScriptingPhase()
{
    CallIfSet(s_Phases.stopScripting);
}

void NorvaShutdown()
{
    // The unload path shuts down and the application's termination calls in
    // again; a second clean-up would run on a torn-down engine.
    if (s_EngineShutDown)
        return;
    s_EngineShutDown = true;

    if (s_AssetCatalogHandler != nullptr)
    {
        // Unmounted before deletion so that the file system is not left with a dangling pointer,
        // and before StopCoreServices destroys the file system.
        if (FileSystem* fileSystem = GetFileSystem())
            fileSystem->Unmount(s_AssetCatalogHandler);
        NORVA_DELETE(s_AssetCatalogHandler, kMemPermanent);
        s_AssetCatalogHandler = nullptr;
    }
    // Player clean-up runs while the graphics device and the core services still exist; the device
    // goes next and the services last.
    CallIfSet(s_Phases.playerCleanup, true);
    CallIfSet(s_Shell.shutdownDisplays);
    CallIfSet(s_Phases.destroyGfxDevice);
    StopCoreServices();
}
