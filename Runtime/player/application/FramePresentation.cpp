/*
 * Draws each rendered display's cameras, canvases and immediate-mode GUI into the device frame,
 * and decides when that frame reaches the screen. RenderFrame marks the drawn frame as awaiting
 * present and, unless told to present at once, leaves it open. EndFrameAndPresent can then end it,
 * and PresentIfPending applies the device's decision. Both routes present through PresentFrame,
 * which clears the mark. Player-loop hooks take no arguments, so the wrappers that have some to
 * pass park them in one static for the length of the call.
 */
#include "Runtime/player/application/FramePresentation.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/application/ScreenManager.h"

namespace
{
constexpr int kCanvasHookA1 = 99;
constexpr int kCanvasHookA2 = 100;
constexpr int kCanvasHookB2 = 101;
constexpr int kCanvasHookB1 = 102;
constexpr int kDisplayCanvasHook = 103;
constexpr int kGUIHook = 104;

FramePresentationServices s_FramePresentationServices = {};
PresentationHookArguments s_HookArguments = {0, 0, nullptr};

int DisplayCount()
{
    return s_FramePresentationServices.displayCount != nullptr ? s_FramePresentationServices.displayCount() : 1;
}

bool IsDisplayRendered(int displayIndex)
{
    // Further screens get surfaces from the shell, but no cameras.
    return s_FramePresentationServices.isDisplayRendered != nullptr ? s_FramePresentationServices.isDisplayRendered(displayIndex) : displayIndex == 0;
}

void ActivateBackBuffer()
{
    if (GetGfxDeviceServices().activateBackBuffer != nullptr)
        GetGfxDeviceServices().activateBackBuffer();
}

void CallPresentHook(bool beforePresent)
{
    if (s_FramePresentationServices.presentHook != nullptr)
        s_FramePresentationServices.presentHook(beforePresent);
}

// Sets the arguments the hook reads for the duration of one hook call.
class HookArgumentsScope
{
public:
    // Keeps the outer call's arguments, so a hook that starts another wrapped hook finds its own
    // again once the inner one returns.
    HookArgumentsScope(int32_t argument, int displayIndex, const Rectf* rect) : m_Saved(s_HookArguments)
    {
        s_HookArguments = {argument, displayIndex, rect};
    }
    ~HookArgumentsScope() { s_HookArguments = m_Saved; }
    HookArgumentsScope(const HookArgumentsScope&) = delete;
    HookArgumentsScope& operator=(const HookArgumentsScope&) = delete;

private:
    PresentationHookArguments m_Saved;
};
}

void SetFramePresentationServices(const FramePresentationServices* services)
{
    s_FramePresentationServices = services != nullptr ? *services : FramePresentationServices{};
}

const FramePresentationServices& GetFramePresentationServices()
{
    return s_FramePresentationServices;
}

void RenderFrame(bool present)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // Validity is tested again after each successful HandleInvalidState. When handling fails, the
    // frame is dropped before the cameras are prepared or BeginFrame is called.
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            LogStringMsg("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }

    if (s_FramePresentationServices.prepareCameras != nullptr)
        s_FramePresentationServices.prepareCameras();
    ActivateBackBuffer();
    if (!device.IsInsideFrame())
        device.BeginFrame();

    // The shell may connect or drop a screen while a display renders.
    for (int i = 0; i < DisplayCount(); ++i)
    {
        if (!IsDisplayRendered(i))
            continue;
        if (s_FramePresentationServices.renderCamerasOfDisplay != nullptr)
            s_FramePresentationServices.renderCamerasOfDisplay(i);
        {
            HookArgumentsScope arguments(0, i, nullptr);
            CallPlayerLoopHook(kDisplayCanvasHook);
        }
        RenderDisplayOverlays(i);
        ScreenManager* screen = GetScreenManagerPtr();
        if (screen != nullptr && screen->IsStereoscopic())
            RenderDisplayOverlays(i);
    }

    if (device.AfterRenderFrame())
        AdvanceDynamicGeometryFrame(device);

    ActivateBackBuffer();
    // Set ahead of the present because PresentFrame clears it; with present false the mark
    // outlives this call.
    SetFrameAwaitingPresent(true);
    if (present)
    {
        device.EndFrame();
        PresentFrame();
    }
}

void RenderDisplayOverlays(int displayIndex)
{
    // The immediate-mode GUI draws in display colours whatever the frame's
    // sRGB setting.
    const bool hasDevice = IsGfxDeviceCreated();
    // Read before the override so that the frame's own setting can be put back for whatever draws
    // next, such as the following display's cameras.
    const bool sRGBWrite = hasDevice && GetGfxDevice().GetSRGBWrite();
    if (hasDevice)
        GetGfxDevice().SetSRGBWrite(false);
    {
        HookArgumentsScope arguments(0, displayIndex, nullptr);
        CallPlayerLoopHook(kGUIHook);
    }
    if (hasDevice)
        GetGfxDevice().SetSRGBWrite(sRGBWrite);
}

void PresentFrame()
{
    CallPresentHook(true);
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        device.SetInvertProjectionMatrix(false);
        device.PresentFrame(0);
    }
    SetFrameAwaitingPresent(false);
    CallPresentHook(false);
}

int GetDevicePresentsAtFrameEnd()
{
    return IsGfxDeviceCreated() ? GetGfxDevice().GetPresentDecision() : 1;
}

void EndFrameAndPresent()
{
    if (!IsRenderingThisFrame() || IsBatchMode() || !IsGfxDeviceCreated())
        return;
    // Asked before EndFrame, so the answer is the one the device gives while the frame is still
    // open.
    const int mode = GetDevicePresentsAtFrameEnd();
    GetGfxDevice().EndFrame();
    PresentIfPending(mode);
}

void PresentIfPending(int mode)
{
    if (mode == 1)
        PresentFrame();
    else if (mode == 0 && ShouldPresentAfterResize())
        PresentFrame();
    // Dropped even when mode 1 has just presented; otherwise an old request would cause an extra
    // present in a later frame that ends with mode 0.
    SetPresentAfterResize(false);
}

const PresentationHookArguments& GetPresentationHookArguments()
{
    return s_HookArguments;
}

void InvokeCanvasHooksA(int32_t argument)
{
    HookArgumentsScope arguments(argument, 0, nullptr);
    CallPlayerLoopHook(kCanvasHookA1);
    CallPlayerLoopHook(kCanvasHookA2);
}

void InvokeCanvasHooksB()
{
    // Runs hook 102 before 101, against the numeric order that the A pair follows. No arguments
    // are set here, so the hooks see those of an enclosing wrapper, or 0, 0 and null outside one.
    CallPlayerLoopHook(kCanvasHookB1);
    CallPlayerLoopHook(kCanvasHookB2);
}

void InvokeDisplayCanvasHook(int displayIndex, const Rectf& rect)
{
    // The hook gets a pointer to the caller's rect, valid only during the call; a hook that needs
    // it later must copy the values.
    HookArgumentsScope arguments(0, displayIndex, &rect);
    CallPlayerLoopHook(kDisplayCanvasHook);
}

void InvokeGUIHook(int displayIndex, const Rectf& rect)
{
    HookArgumentsScope arguments(0, displayIndex, &rect);
    CallPlayerLoopHook(kGUIHook);
}
