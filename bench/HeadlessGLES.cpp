/*
 * Sets up the main graphics device over a headless GL context and takes it down again. The context
 * and the caps defaults come first, then the API provider and factory that InitializeGfxDevice
 * works from. Stopping destroys the device before its factory and provider are withdrawn.
 */
#include "bench/HeadlessGLES.h"

#include <cstdarg>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"

namespace
{
bool SilentConsole(int, const char*, va_list) { return false; }
} // namespace

GfxDeviceGLES* StartHeadlessGLESMainDevice()
{
    // The figures are those of a window's drawing, with its rasteriser threads.
    LimitRasteriserThreads(RasteriserUse::kWindow);
    InstallHeadlessGLContextPlatform();
    if (!CreateMasterGraphicsContext(3))
        return nullptr;
    InitGraphicsCapsDefaults(GetGraphicsCaps());
    SetSelectedGraphicsAPIProvider([]() { return 3; });
    SetGfxDeviceFactory(kGfxRendererOpenGLES3x, &CreateGLES3GfxDevice);
    // The driver summary stays off the benchmark's output.
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(SilentConsole);
    GfxDevice* device = InitializeGfxDevice(kGfxCreateDirect);
    // Restored before the result is looked at, so a failed start does not leave the console
    // silenced.
    SetConsolePrintHook(previous);
    // A null device stays null through the cast.
    return static_cast<GfxDeviceGLES*>(device);
}

void StopHeadlessGLESMainDevice()
{
    DestroyGfxDevice();
    SetGfxDeviceFactory(kGfxRendererOpenGLES3x, nullptr);
    SetSelectedGraphicsAPIProvider(nullptr);
}
