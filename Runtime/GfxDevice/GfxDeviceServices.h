#pragma once
// Services of the texture, render-texture and core systems that the device
// layer calls. Their owners install them at start-up; a null entry makes the
// step it serves do nothing, so headless runs and tests need none of them.
#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/GfxDevice/GfxDevice.h"

struct GfxDeviceServices
{
    // Unloads every texture object from the device and uploads it again.
    void (*reloadAllTextures)();
    // Makes the back buffer the current target.
    void (*activateBackBuffer)();
    // Releases every created render texture; each is created again on use.
    void (*releaseAllRenderTextures)();
    // Creates and destroys the renderer's texture map together with the device.
    void (*createRenderTextureMap)();
    void (*destroyRenderTextureMap)();
    // Drops one reference of a thread-shared object.
    void (*releaseSharedObject)(ThreadSharedObject* object, MemoryLabel label);
    // The asynchronous texture upload manager.
    void (*queueAsyncUpload)(const AsyncTextureUploadArgs& args);
    bool (*isAsyncUploadDone)(const AsyncUploadHandle& handle);
    void (*processAsyncUploads)(int valueA, int valueB);
    // The render texture of an instance ID, or null.
    void* (*findRenderTexture)(InstanceID id);
    // Makes several render-texture surfaces current together.
    void (*activateRenderTargetSetup)(const RenderSurfaceSetup& setup, uint32_t flags);
};

void SetGfxDeviceServices(const GfxDeviceServices& services);
const GfxDeviceServices& GetGfxDeviceServices();
