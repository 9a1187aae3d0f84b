#pragma once
// The small plain functions through which the application shell and the
// engine hand single values across their border: display lists and sizes,
// the OpenGL ES framebuffers behind the display surfaces, orientation
// requests, key, joystick and acceleration input. They hold no logic beyond
// passing the value to the engine part that owns it. Main thread only.
#include <cstdint>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/math/Vector2.h"

struct RenderSurfaceBase;
struct PlayerLoopServices;

// ---- Called by the shell ------------------------------------------------------
// Whether the current OpenGL ES context offers the extension; always false
// under the switch "no-extensions".
bool NorvaGLESHasExtension(const char* name);
// The OpenGL ES 2 rule of that query: the first occurrence of the name in the
// extension string counts, and only when a space or the end follows it.
bool ExtensionStringHasName(const char* list, const char* name);
// Returns when all rendering submitted so far is done.
void NorvaFinishRendering();
// The colour/depth pair is drawn through this framebuffer of the current context.
void NorvaRegisterGLESFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// Makes the pair the main display's back buffer and the current render target.
void NorvaSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The size the engine renders at, after the rendering surface was recreated;
// the screen's cameras take its aspect.
void SetRenderingSize(int32_t width, int32_t height);
// Binds a framebuffer as draw (kind 0) or read (kind 1) framebuffer so that
// the device's cached binding stays true.
void NorvaBindFramebuffer(int kind, uint32_t framebuffer);
void NorvaSetLogHook(ConsolePrintHook hook);
// The requested rendering size where one is requested, else the screen's.
void NorvaGetRenderingResolution(int32_t* width, int32_t* height);
// Records the screen's pixel size and orientation; answers the orientation
// the screen manager keeps (corrected to the size's aspect).
int32_t NorvaSetScreenSize(int32_t width, int32_t height, int32_t orientation);
// The pixel size of the last report, also from before the engine started.
void NorvaGetRecordedScreenSize(int32_t* width, int32_t* height);
// Orientation 1 to 4 among those the application may rotate to.
bool NorvaIsOrientationEnabled(int32_t orientation);
// The orientation scripts asked for; the current one while auto-rotation (5) is asked.
int32_t NorvaRequestedOrientation();
bool NorvaShouldAutorotate();
// Publishes the displays the shell has (native pointers of its screens, in
// the platform's order) to scripts; they hear of it at the next frame begin.
void NorvaUpdateDisplayList(const void* const* screens, int32_t count);
// "UILaunchStoryboardName" of the application property list, read once; null without one.
const char* NorvaLaunchStoryboardName();
void NorvaSetJoystickPosition(int32_t joystick, int32_t axis, float value);
void NorvaSetKeyState(int32_t code, bool pressed);
// 0 for an empty name or one that names no key.
int32_t NorvaKeyCodeFromName(const char* name);
// Any thread: the accelerometer's queue delivers here.
void NorvaQueueAcceleration(float x, float y, float z, double timestamp);
// Two player settings the shell reads: whether the system turns the view
// (true without settings) and the accelerometer's rate (0 without settings).
bool NorvaUseOSAutorotation();
int32_t NorvaAccelerometerFrequency();

// ---- Called by the engine ----------------------------------------------------
// One display's rendering size; the pointer stays valid for the process.
struct NorvaDisplayRecord
{
    int32_t width;
    int32_t height;
};
constexpr int32_t kNorvaDisplayRecordCount = 8;

// The rendering-API code the shell chose (0 none, 2, 3, 4).
int GetSelectedRenderingAPI();
bool NorvaIsGyroAvailable();
// Whether the device reports a compass heading.
bool NorvaIsHeadingAvailable();
// Only display 0 renders.
bool NorvaIsDisplayRendered(int32_t displayIndex);
// Null above index 7 and at or past the number of screens the shell reports.
NorvaDisplayRecord* NorvaDisplayRenderingSize(int32_t displayIndex);
// The system size in pixels, and the rendering size, of the display of a
// native screen handle (as published by NorvaUpdateDisplayList); false, with
// both outputs 0, for a handle no display has.
bool NorvaDisplaySystemExtents(uintptr_t screen, int32_t* width, int32_t* height);
bool NorvaDisplayRenderingExtents(uintptr_t screen, int32_t* width, int32_t* height);
// No secondary-display mapping on this platform: 0, with both outputs 0.
int32_t NorvaRelativeMouseAt(const Vector2f& position, int32_t* outX, int32_t* outY);

// The frame statistics a device hands the shell at every present; the shell
// passes it on unread.
struct NorvaFrameStats
{
    uint64_t timing[9];
    int32_t value9;
    int32_t value10;
    uint64_t value11;
    int32_t value12;
    int32_t value13;
    int32_t value14;
    uint64_t value15;
    int32_t draws[8];
};

// What the graphics devices call in the shell: the frame is finished
// (present), the main display's rendering is set up, and its context and
// surfaces. Without a shell they do nothing and answer nothing.
void NotifyPresent(const NorvaFrameStats* stats);
// Returns once the frame presented last is shown: a frame's rendering starts
// only after the frame before it reached the screen.
void WaitForShellPresent();
void InitMainDisplayRendering();
// The main display's context (a GLNativeContext); 0 when there is none.
uintptr_t MainDisplayGLESContext();
RenderSurfaceBase* MainDisplayColorSurface();
RenderSurfaceBase* MainDisplayDepthSurface();
void SetMainDisplayRenderTarget();

// What the engine asks of the shell through the functions above. The shell
// installs it; without one there are no displays, no gyroscope, no launch
// storyboard and no rendering API.
struct ShellEngineHooks
{
    int (*selectedRenderingAPI)();
    bool (*isGyroAvailable)();
    bool (*isHeadingAvailable)();
    int32_t (*screenCount)();
    // The rendering size of the display of that screen, building its
    // view and surface first where it has none; false when there is none.
    bool (*displayRenderingExtents)(int32_t screenIndex, int32_t* width, int32_t* height);
    // The same sizes by native screen handle; false for an unknown handle.
    bool (*displaySystemExtentsOf)(uintptr_t screen, int32_t* width, int32_t* height);
    bool (*displayRenderingExtentsOf)(uintptr_t screen, int32_t* width, int32_t* height);
    const char* (*launchStoryboardName)();
    void (*notifyPresent)(const NorvaFrameStats* stats);
    void (*initMainDisplayRendering)();
    uintptr_t (*mainDisplayGLESContext)();
    RenderSurfaceBase* (*mainDisplayColorSurface)();
    RenderSurfaceBase* (*mainDisplayDepthSurface)();
    void (*setMainDisplayRenderTarget)();
    void (*waitForPresent)();
};
// Null clears every entry.
void SetShellEngineHooks(const ShellEngineHooks* hooks);

// What the OpenGL ES device offers the shell's display surfaces: the
// extension query of its context, framebuffer association and the default
// framebuffer, binding through its state cache. The device installs it when
// it is created and removes it (null) when destroyed. While no OpenGL ES
// device exists the engine's device draws nothing into the shell's
// framebuffers: extensions are asked of the current context directly,
// framebuffers are bound directly and associations are not needed.
struct GLESDeviceShellSeam
{
    bool (*hasExtension)(const char* name);
    void (*registerFramebuffer)(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
    void (*setDefaultFramebuffer)(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void (*bindFramebuffer)(int kind, uint32_t framebuffer);
};
void SetGLESDeviceShellSeam(const GLESDeviceShellSeam* seam);
bool HasGLESDeviceShellSeam();

// The script API's display-list rebuild; installed by the script API.
typedef void (*DisplayListRebuildFunction)(const void* const* screens, int32_t count);
void SetDisplayListRebuildFunction(DisplayListRebuildFunction function);

// The player-loop steps that wait for a shell: whether the pointer lies on
// the screen (slot 12), the screen-size change of the frame end (slot 88)
// and the queued game-service results, one a frame (slot 96).
void InstallShellPlayerLoopServices(PlayerLoopServices& services);
