#pragma once
// The plain functions through which the application shell starts the engine,
// runs its frames, pauses, resumes, changes focus and shuts it down. All of
// them run on the main thread: the thread that first sets the command line.
#include <cstdint>

void NorvaSetCommandLine(int argc, const char* const* argv);
void NorvaLaunchWithoutGraphics(const char* bundlePath);
// Writes the shell's rendering-API codes (2 OpenGL ES 2, 3 OpenGL ES 3,
// 4 Metal) in the order the build settings prefer them; answers how many.
int NorvaPreferredRenderingAPIs(int capacity, int* apis);
void NorvaLaunchGraphics(int forceDirect);
void NorvaLoadFirstScene();
void NorvaSetFocus(int focused);
void NorvaShowPendingKeyboard();
void NorvaFrameBegin();
void NorvaRunFrame();
void NorvaPlayerLoopStep(int batch);
void NorvaWillPause();
void NorvaWillResume();
void NorvaPause(int paused);
bool NorvaIsPaused();
void NorvaCheckMainThread();
void NorvaShutdown();

// The rendering-API codes between shell and engine.
enum ShellRenderingAPI : int
{
    kShellRenderingAPINone = 0,
    kShellRenderingAPIOpenGLES2 = 2,
    kShellRenderingAPIOpenGLES3 = 3,
    kShellRenderingAPIMetal = 4,
};

// The shell functions the entry points call. A host without a shell leaves
// them null: each call is then skipped, except the quit routine, which falls
// back to exit(0).
struct ShellCallbacks
{
    void (*notifyGfxInited)();
    void (*startMotionSensors)();
    void (*sampleMotionSensors)();
    void (*keyboardShow)();
    void (*keyboardHide)();
    void (*shutdownDisplays)();
    void (*quit)();
    void (*unload)();
    // Between the steps of the first scene's load (the launch screen's
    // activity indicator turns meanwhile).
    void (*whileFirstSceneLoads)();
};
void SetShellCallbacks(const ShellCallbacks* callbacks);
// Hides the on-screen keyboard through the shell; nothing without one.
void ShellHideKeyboard();
// The shell's turn while the first scene loads; nothing without a shell.
void ShellWhileFirstSceneLoads();

// The start-up, graphics, input, pause and shutdown phases that the entry
// points sequence. Their owners install them; a null phase is skipped and
// counts as successful, and a null pause phase only stores the pause state
// and marks the time manager.
struct EngineEntryPhases
{
    void (*parseGfxDeviceCommandLine)();
    // False when the managed runtime could not be started.
    bool (*startScripting)(const char* managedFolder, int argc, const char* const* argv);
    bool (*playerInitEngineNoGraphics)(const char* dataFolder, const char* bundlePath);
    void (*applyAutorotationSettings)();
    int32_t (*getDefaultScreenOrientation)();
    void (*requestOrientation)(int32_t orientation);
    // m_GraphicsAPIs of the build settings; null or count 0 when there is none.
    const int32_t* (*getGraphicsAPIs)(int* count);
    void (*setGfxThreadingModeDirect)();
    bool (*initializeGfxDevice)();
    void (*createLowerResBlitTexture)();
    bool (*playerInitEngineGraphics)();
    void (*initPlatformInput)();
    bool (*isSplashScreenEnabled)();
    void (*beginSplashSequence)();
    bool (*isSplashSequenceFinished)();
    void (*playerLoadFirstScene)();
    void (*restartFrameTiming)();
    void (*publishTouches)();
    // Answers and clears the keyboard's pending show request.
    bool (*consumeKeyboardShowRequest)();
    void (*setPlayerPause)(int32_t state, bool notify);
    void (*setPlayerFocus)(bool focused);
    void (*syncPlayerPrefs)();
    bool (*isQuitRequested)();
    bool (*isUnloadRequested)();
    void (*playerCleanup)(bool force);
    // Stops the managed runtime with its finaliser thread joined; the player's
    // clean-up runs it once the engine's objects are gone and before the job
    // system, the input and the persistent manager go (and long before the
    // allocators do).
    void (*stopScripting)();
    void (*destroyGfxDevice)();
};
void SetEngineEntryPhases(const EngineEntryPhases* phases);
// The installed scripting shutdown phase; nothing when none is installed.
void RunStopScriptingPhase();
// Tests only: forgets that the engine was shut down, that the first input
// frame ran and that the shell announced a pause.
void ResetEntryPointLatchesForTesting();

// Whether the core services are up (set by the first NorvaSetCommandLine).
bool AreCoreServicesStarted();
