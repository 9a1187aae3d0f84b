#pragma once
// The end of every frame: rendering the displays (slot 81) and ending and
// presenting the device frame (slot 85), with the rules that decide when a
// drawn frame reaches the screen; and the wrappers through which screenshot
// capture and camera rendering reach the canvas and immediate-mode GUI hooks
// of the player-loop table.
#include <cstdint>

struct Rectf;

// What the frame needs of the camera system and of the shell's displays.
// Every entry is optional: without cameras nothing is drawn, and without a
// shell there is one display, display 0.
struct FramePresentationServices
{
    void (*prepareCameras)();
    void (*renderCamerasOfDisplay)(int displayIndex);
    int (*displayCount)();
    bool (*isDisplayRendered)(int displayIndex);
    // Called with true just before and false just after every present.
    void (*presentHook)(bool beforePresent);
};
// Null clears every entry.
void SetFramePresentationServices(const FramePresentationServices* services);
const FramePresentationServices& GetFramePresentationServices();

void RenderFrame(bool present);
void RenderDisplayOverlays(int displayIndex);
void PresentFrame();
// Slot 85.
void EndFrameAndPresent();
// 1 presents; 0 presents only after a screen-size change; anything else
// presents nothing. The after-resize request is dropped in every case.
void PresentIfPending(int mode);
// Whether the device presents at the end of the frame that drew it (1) or
// at the begin of the next one (0).
int GetDevicePresentsAtFrameEnd();

// Hook wrappers. The hooks of the table take no arguments: they read the
// arguments of the call that is running from here.
struct PresentationHookArguments
{
    int32_t argument;
    int displayIndex;
    const Rectf* rect;
};
const PresentationHookArguments& GetPresentationHookArguments();
void InvokeCanvasHooksA(int32_t argument);
void InvokeCanvasHooksB();
void InvokeDisplayCanvasHook(int displayIndex, const Rectf& rect);
void InvokeGUIHook(int displayIndex, const Rectf& rect);
