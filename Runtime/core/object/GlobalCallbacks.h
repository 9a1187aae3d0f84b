#pragma once
// The engine-wide event lists. Each member sits at a fixed position in the
// record (its index in the comment); the event's owner invokes it and any
// subsystem may register. Lists whose arguments belong to a subsystem that is
// not built yet stay plain until their owner gives them their argument types.
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/CallbackArray.h"

class AwakeAfterLoadQueue;
class Camera;
struct ActiveLightList;
struct CameraCullingData;
struct LightViewPlane;
class NorvaScene;
class UnusedAssetMarker;

struct GlobalCallbacks
{
    CallbackArray singleSceneActivated;                     // 0
    CallbackArray registeredNeverInvoked1;                  // 1: registrants exist, nothing raises it
    // 2: a scene was unloaded (scene handle); the scene manager and the
    // lightmaps listen here as they do to the loaded scenes on 6.
    CallbackArrayWith<int32_t> sceneUnloaded;
    CallbackArray previousSceneObjectsUnloaded;             // 3
    CallbackArray waitingForLoadingThread;                  // 4: once per wait step
    // 5 and 6: (scene handle, the scene's awake queue, load mode)
    CallbackArrayWith<int32_t, AwakeAfterLoadQueue&, int32_t> sceneAboutToAwake;
    CallbackArrayWith<int32_t, AwakeAfterLoadQueue&, int32_t> sceneLoaded;
    CallbackArrayWith<UnusedAssetMarker&> collectUnusedAssetRoots; // 7
    CallbackArray sceneLoadFinished;                        // 8
    CallbackArray unused9;                                  // 9
    CallbackArray initializedEngineNoGraphics;              // 10
    CallbackArray graphicsDeviceStarted;                    // 11
    CallbackArray initializedEngineGraphics;                // 12
    CallbackArray managerAssetsLoaded;                      // 13
    CallbackArray graphicsCapsInitialized;                  // 14
    CallbackArray shutdownBeforeDestroyingObjects;          // 15
    CallbackArray shutdownAfterSceneObjectsDestroyed;       // 16
    // The connect session record's changes: state, session id, session time (ms).
    CallbackArrayWith<int32_t, uint64_t, uint64_t> connectSessionState; // 17
    CallbackArray unused18to21[4];                          // 18-21
    CallbackArray audioConfigurationChanged;                // 22
    CallbackArray connectServicesEvent;                     // 23
    CallbackArrayWith<bool> applicationPauseOrFocusChanged; // 24
    CallbackArray unused25;                                 // 25
    CallbackArray applicationQuit;                          // 26
    CallbackArray unused27to30[4];                          // 27-30
    CallbackArray registeredNeverInvoked31;                 // 31: registrants exist, nothing raises it
    CallbackArray firstSceneStart;                          // 32
    CallbackArray cameraEvent;                              // 33
    // 34: a camera is about to render on request (outside the frame's
    // camera loop), after the canvas hooks ran.
    CallbackArrayWith<Camera&> cameraRenderingSetup;
    CallbackArray cameraAndShadowRendering;                 // 35
    CallbackArray cameraAndShadowRenderingSecond;           // 36
    CallbackArray unused37to42[6];                          // 37-42
    CallbackArray particleGeometryGeneration;               // 43
    CallbackArray unused44to45[2];                          // 44-45
    // 46: every log message with (message, stripped stack trace, log type,
    // whether the logging thread is the main thread); called on any thread.
    CallbackArrayWith<const char*, const char*, LogType, bool> logMessage;
    CallbackArrayWith<NorvaScene*, NorvaScene*> activeSceneChanged; // 47: previous (or null), new
    // 48: light culling of a camera, once per local light type (view plane,
    // the camera's culling data, its active-light list, the counter of the
    // group being filled, light type); handlers add lights and count them.
    CallbackArrayWith<const LightViewPlane&, CameraCullingData&, ActiveLightList&, uint64_t&, int32_t> setupLights;
    CallbackArray lightProbesChanged;                       // 49: per-light shader data and realtime GI
    // 50: graphics-device events for plug-ins (0 initialise, 1 shutdown), the
    // list the plug-in notifications raise.
    CallbackArrayWith<int> graphicsDeviceEvent;

    static constexpr int kListCount = 51;
};

// The record is constant-initialised empty, so registrations made by any
// static initialiser are kept whatever order the initialisers run in.
GlobalCallbacks& GetGlobalCallbacks();

// Empties every list.
void ClearGlobalCallbacks();
