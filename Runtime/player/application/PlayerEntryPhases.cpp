/*
 * Connects the engine's entry points and its frame loop to the code that does the work, through
 * tables of function pointers. InstallPlayerEngine drives it: it builds each table, lets the
 * installers here fill it, and hands it over. The small functions in the unnamed namespaces adapt
 * calls whose arguments or results don't fit a table entry, and guard those that need a graphics
 * device. No state is kept here; cameras, renderers and the device are reached through their own
 * accessors on each call.
 */
#include "Runtime/player/application/PlayerEntryPhases.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Screenshot.h"
#include "Runtime/bundles/AssetBundleStreamLoad.h"
#include "Runtime/bundles/BackgroundJobQueue.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/shell/OnScreenKeyboard.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/Managed/KeyboardBindings.h"
#include "Runtime/Managed/MouseEventServices.h"
#include "Runtime/player/input/InputLoopHooks.h"
#include "Runtime/player/loading/LoadSceneOperation.h"
#include "Runtime/player/application/PauseFocus.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/application/PlayerStartup.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/application/SplashSequence.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TextureServices.h"
#include "Runtime/shaders/Shader.h"

namespace
{
int32_t DefaultScreenOrientation()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // No settings: no request (4 would ask for auto-rotation).
    return settings != nullptr ? settings->defaultScreenOrientation : -1;
}

void RequestOrientation(int32_t orientation)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestOrientation(orientation);
}

// The pointer leads into the build settings' own vector, so it holds only as long as the settings
// live and the list isn't changed. With no settings or an empty list the result is null and the
// count 0; count itself must not be null.
const int32_t* GraphicsAPIs(int* count)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || build->m_GraphicsAPIs.empty())
    {
        *count = 0;
        return nullptr;
    }
    *count = static_cast<int>(build->m_GraphicsAPIs.size());
    return build->m_GraphicsAPIs.data();
}

void SetThreadingModeDirect()
{
    SetGfxThreadingMode(kGfxThreadingModeDirect);
}

bool CreateGfxDevice()
{
    // The table entry reports only success, so the device pointer is reduced to a yes or no; later
    // code reaches the device through GetGfxDevice.
    return InitializeGfxDevice(0) != nullptr;
}

void CreateScreenBlitTexture()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->GetLowerResBlitTexture();
}

void LoadFirstSceneSynchronously()
{
    // Passing false makes the call wait until the load is over, with the shell's function handed
    // to that wait. Nothing is returned here; DidFirstSceneLoad tells whether the scene arrived.
    PlayerLoadFirstScene(false, &ShellWhileFirstSceneLoads);
}

void SyncPlayerPrefs()
{
    PlayerPrefs::Sync();
}

void Cleanup(bool force)
{
    // The last screenshot is written before the engine goes.
    WaitForScreenshotEncoder();
    PlayerCleanup(force);
}

void RenderAndPresentLater()
{
    RenderFrame(false);
}

bool DeviceDefersPresents()
{
    // The sense is reversed: a device that does not present at the end of the frame (0) is one
    // that defers its presents, so 0 gives true.
    return GetDevicePresentsAtFrameEnd() == 0;
}

void ResetFrameStats()
{
    // GetGfxDevice returns a reference, which can't be tested for null, so existence is asked
    // first here and in the functions below.
    if (IsGfxDeviceCreated())
        GetGfxDevice().ResetFrameStats();
}

void UpdatePreloading()
{
    GetPreloadManager().UpdatePreloading();
}

bool IsDeviceValid()
{
    // The order of the two tests matters: without a device the answer is false and GetGfxDevice is
    // not called.
    return IsGfxDeviceCreated() && GetGfxDevice().IsValidState();
}

void JobSystemMaintenance()
{
    JobSystem::ProcessMainThreadQueue();
}

// Cameras enabled or disabled since the last frame join or leave the lists
// before anything renders or asks for the current camera.
void PrepareCamerasForFrame()
{
    GetCameraRegistry().ApplyPendingChanges();
}

void ProcessChangedRenderers()
{
    GetRendererRegistry().ProcessPendingRemovals();
}

// Batch mode has no display to present: every camera still renders, into its
// texture or the device's back buffer.
void RenderCamerasOffscreen()
{
    // Without graphics nothing renders: what the cameras were given goes.
    if (!IsGfxDeviceCreated())
    {
        GetCameraRegistry().ClearAllIntermediateRenderersForBatchMode();
        return;
    }
    // Cameras that draw into textures go first, so the cameras of display 0 can sample this
    // frame's result rather than the last one's.
    RenderOffscreenCameras();
    RenderCamerasOfDisplay(0);
}

// The Metal device captures a script's screenshot in the player loop; with
// OpenGL ES the shell captures it just before it presents.
bool IsMetalDevice()
{
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == kGfxRendererMetal;
}

void CaptureScreenshotIfPending()
{
    if (IsScreenshotPending())
        CaptureScreenshotNow();
}

void RendererRegistryEndOfFrame()
{
    GetRendererRegistry().AdvanceVisibilityFrame();
}
}

// Entries are plain function pointers, so a function whose signature matches is stored directly
// and the others go through a wrapper above. The input phases are filled in first; an entry set
// both there and here ends with the value from here.
void InstallPlayerEntryPhases(EngineEntryPhases& phases)
{
    InstallInputEntryPhases(phases);
    phases.parseGfxDeviceCommandLine = &ParseGfxDeviceCommandLine;
    phases.playerInitEngineNoGraphics = &PlayerInitEngineNoGraphics;
    phases.applyAutorotationSettings = &ApplyAutorotationSettings;
    phases.getDefaultScreenOrientation = &DefaultScreenOrientation;
    phases.requestOrientation = &RequestOrientation;
    phases.getGraphicsAPIs = &GraphicsAPIs;
    phases.setGfxThreadingModeDirect = &SetThreadingModeDirect;
    phases.initializeGfxDevice = &CreateGfxDevice;
    phases.createLowerResBlitTexture = &CreateScreenBlitTexture;
    phases.playerInitEngineGraphics = &PlayerInitEngineGraphics;
    phases.isSplashScreenEnabled = &IsSplashScreenEnabled;
    phases.beginSplashSequence = &BeginSplashSequence;
    phases.isSplashSequenceFinished = &IsSplashSequenceFinished;
    phases.playerLoadFirstScene = &LoadFirstSceneSynchronously;
    phases.setPlayerPause = &SetPlayerPause;
    phases.setPlayerFocus = &SetPlayerFocus;
    phases.syncPlayerPrefs = &SyncPlayerPrefs;
    phases.consumeKeyboardShowRequest = &ConsumeKeyboardShowRequest;
    phases.playerCleanup = &Cleanup;
    phases.destroyGfxDevice = &DestroyGfxDevice;
}

void InstallPlayerLoopPresentationServices(PlayerLoopServices& services)
{
    // These three installers run before the assignments and the texture installer runs after them.
    // Where two set the same entry the later one wins, so moving a call can change which function
    // the loop gets.
    InstallInputPlayerLoopServices(services);
    InstallMouseEventServices(services);
    InstallDisplayListServices(services);
    services.deviceDefersPresents = &DeviceDefersPresents;
    services.presentFrame = &PresentFrame;
    services.resetFrameStats = &ResetFrameStats;
    services.updatePreloading = &UpdatePreloading;
    services.runBackgroundJobCompletions = &RunBackgroundJobQueueCallbacks;
    services.feedAssetBundleDownloads = &AssetBundleStreamFeed::UpdateAll;
    services.isDeviceValid = &IsDeviceValid;
    services.renderFrame = &RenderAndPresentLater;
    services.endFrameAndPresent = &EndFrameAndPresent;
    services.jobSystemMaintenance = &JobSystemMaintenance;
    services.prepareCameras = &PrepareCamerasForFrame;
    services.processChangedRenderers = &ProcessChangedRenderers;
    services.renderCamerasOffscreen = &RenderCamerasOffscreen;
    services.rendererRegistryEndOfFrame = &RendererRegistryEndOfFrame;
    services.isMetalDevice = &IsMetalDevice;
    services.captureScreenshotIfPending = &CaptureScreenshotIfPending;
    services.prepareRenderersForFrame = &PrepareRenderersForRendering;
    services.updatePendingShadersAndMaterials = &Shader::ProcessPendingUpdates;
    InstallTexturePlayerLoopServices(services);
}

namespace
{
// Writes x, y, width and height in that order. Without a current camera it returns false and
// leaves both outputs untouched, so the caller must check the result before reading them.
// renderingNow may be null.
bool CurrentCameraPixelRect(float rect[4], bool* renderingNow)
{
    const Camera* camera = GetCameraRegistry().GetCurrentCamera();
    if (camera == nullptr)
        return false;
    const Rectf pixels = camera->GetPixelRect();
    rect[0] = pixels.x;
    rect[1] = pixels.y;
    rect[2] = pixels.width;
    rect[3] = pixels.height;
    if (renderingNow != nullptr)
        *renderingNow = GetCameraRegistry().IsRendering();
    return true;
}

void CamerasForgetSurface(RenderTexture* owner, RenderSurfaceHandle surface)
{
    GetCameraRegistry().OnRenderTextureReleased(owner, surface);
}

void CamerasForgetTexture(RenderTexture* texture)
{
    GetCameraRegistry().OnRenderTextureDestroyed(texture);
}
} // namespace

void InstallCameraRenderingServices(FramePresentationServices& services)
{
    // Despite the shared name, this entry draws the render-texture cameras, while prepareCameras
    // of the player loop services applies pending additions and removals to the camera lists.
    services.prepareCameras = &RenderOffscreenCameras;
    services.renderCamerasOfDisplay = &RenderCamerasOfDisplay;
    // Temporary render textures sized by "the camera" ask the registry's
    // current camera.
    CameraTargetHooks hooks = GetCameraTargetHooks();
    hooks.currentCameraPixelRect = &CurrentCameraPixelRect;
    // Released or destroyed render textures stop being cameras' targets.
    hooks.forgetSurface = &CamerasForgetSurface;
    hooks.forgetTexture = &CamerasForgetTexture;
    // The hooks were read, changed in three places and are now written back whole, so the
    // remaining ones keep what was installed before.
    SetCameraTargetHooks(hooks);
}

void InstallPlayerEngine(const EngineEntryPhases* hostPhases)
{
    // The phases start from the host's table or, with null, from an empty one, not from what is
    // installed at the moment. The host's table is copied, so the caller's own stays unchanged.
    EngineEntryPhases phases = hostPhases != nullptr ? *hostPhases : EngineEntryPhases{};
    InstallPlayerEntryPhases(phases);
    SetEngineEntryPhases(&phases);

    // Unlike the phases, both service tables start from the current ones, so entries that another
    // module has put there survive unless an installer here replaces them.
    PlayerLoopServices services = GetPlayerLoopServices();
    InstallPlayerLoopPresentationServices(services);
    SetPlayerLoopServices(&services);

    FramePresentationServices presentation = GetFramePresentationServices();
    InstallCameraRenderingServices(presentation);
    SetFramePresentationServices(&presentation);

    // These hooks lie outside the three tables. The first two lead back into the player's start-up
    // code: the step run while preloading sleeps and the work that follows a finished scene load.
    SetPreloadSleepStep(&PlayerSleepStep);
    SetAfterSceneLoadCallback(&PlayerAfterSceneLoad);
    SetKeyboardHideFunction(&ShellHideKeyboard);
    InstallTextureServices();
}
