#pragma once
// One frame of the engine: the filled slots of the player-loop table in their
// fixed order, with the fixed-step slots repeated while a fixed step is due.
#include <cstdint>

void PlayerLoop();

// Sampled from IsPlaying at the start of each frame.
bool IsPlayingThisFrame();
bool IsRenderingThisFrame();
void SetRenderingThisFrame(bool render);
bool IsFrameAwaitingPresent();
void SetFrameAwaitingPresent(bool awaiting);
bool ShouldPresentAfterResize();
void SetPresentAfterResize(bool present);

// Nothing in this runtime sets a target frame rate: always -1.
int32_t GetTargetFrameRate();

// 0 running, 2 paused. A plain store; the full pause change lives with the
// player's pause handling.
int32_t GetPlayerPauseState();
void SetPlayerPauseState(int32_t state);

// Stores the loop's own slot functions; start-up calls it once after every
// module has filled its slots.
void RegisterPlayerLoopSlots();

// The work of the loop's own slots that belongs to subsystems this runtime
// reaches through the functions below. Each is optional: a null entry makes
// its slot skip that step, so a subsystem that is not part of the build
// leaves its step out without any other change.
struct PlayerLoopServices
{
    void (*prepareCameras)();                      // slot 0, before the time update
    void (*applyAsyncUploadSettings)();            // slot 1
    void (*runBackgroundJobCompletions)();         // slot 11
    void (*updateCursorInsideWindow)();            // slot 12
    bool (*deviceDefersPresents)();                // slots 15, 16 and 97
    void (*presentFrame)();                        // slot 15
    void (*resetFrameStats)();                     // slots 16 and 97
    void (*feedAssetBundleDownloads)();            // slot 17
    void (*updatePreloading)();                    // slot 18
    void (*processChangedRenderers)();             // slot 19
    void (*releaseUnusedRenderTextures)();         // slot 20
    void (*updateInput)();                         // slot 23
    void (*deliverDisplaysChanged)();              // slot 28: the script API's displays-updated method
    void (*deliverSecondDisplayNotification)();    // slot 28
    bool (*usesOnMouseEvents)();                   // slot 47
    void (*sendMouseEvents)(int32_t argument);     // slot 47
    void (*updateProceduralMaterials)();           // slot 72
    void (*prepareRenderersForFrame)();            // slot 73
    bool (*isDeviceValid)();                       // slot 75
    void (*prepareSkinning)();                     // slot 75
    void (*jobSystemMaintenance)();                // slot 79
    void (*renderFrame)();                         // slot 81
    void (*renderCamerasOffscreen)();              // slot 82
    bool (*isMetalDevice)();                       // slot 84
    void (*captureScreenshotIfPending)();          // slot 84
    void (*endFrameAndPresent)();                  // slot 85
    void (*rendererRegistryEndOfFrame)();          // slot 86
    bool (*consumeScreenSizeChange)();             // slot 88
    void (*inputEndFrame)();                       // slot 89
    void (*clearGUIEvents)();                      // slot 90
    void (*updatePendingShadersAndMaterials)();    // slot 91
    void (*drainGameCenterCallbackQueue)();        // slot 96
};

// Null clears every entry.
void SetPlayerLoopServices(const PlayerLoopServices* services);
const PlayerLoopServices& GetPlayerLoopServices();
