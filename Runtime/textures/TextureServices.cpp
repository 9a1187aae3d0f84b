#include "Runtime/textures/TextureServices.h"

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/textures/AsyncUploadManager.h"
#include "Runtime/textures/CommandBufferTextureServices.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/Texture.h"

namespace
{
GfxDevice* RealDeviceOrNull()
{
    return IsGfxDeviceCreated() ? &GetRealGfxDevice() : nullptr;
}

void ReloadEveryTexture()
{
    ReloadAllTextures(true, true, false);
}

void RunUploadStep(const AsyncTextureUploadArgs& args)
{
    if (AsyncUploadManager* manager = GetAsyncUploadManager())
        manager->ProcessUploads(RealDeviceOrNull(), args.timeSliceMs, args.bufferSizeMB, TextureID(args.stopAfterTexture));
}

bool IsUploadDone(const AsyncUploadHandle& handle)
{
    return AsyncUploadManager::IsRequestDone(handle);
}

// One waiting step of FinishAsyncUpload: valueA is the texture ID, valueB the buffer size.
void RunFinishStep(int texture, int bufferSizeMB)
{
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (manager == nullptr)
        return;
    manager->ProcessUploads(RealDeviceOrNull(), 2, bufferSizeMB, TextureID(uint32_t(texture)));
    manager->WaitForCurrentRead();
}

void ReleaseSharedObject(ThreadSharedObject* object, MemoryLabel label)
{
    object->Release(label);
}

void ApplyAnisotropicMode(int32_t mode)
{
    SetAnisotropicFilteringMode(mode, false);
}

void ApplyMasterTextureLimit(int32_t limit)
{
    SetMasterTextureLimit(limit, true);
}

void ActivateBackBuffer()
{
    RenderTexture::SetActive(nullptr);
}

void ReleaseEveryRenderTexture()
{
    RenderTexture::ReleaseAll();
}

// Frame begin: temporaries unused for more than 15 frames go.
void ExpireUnusedTemporaries()
{
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ExpireTemporaries(TemporaryRenderTexturePool::kFrameExpiry);
}

// A loaded scene starts with no free temporaries.
void ExpireAllFreeTemporaries()
{
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ExpireTemporaries(0);
}
} // namespace

void InstallTextureServices()
{
    GfxDeviceServices services = GetGfxDeviceServices();
    services.reloadAllTextures = &ReloadEveryTexture;
    // A device that loses its resources loses the render textures' surfaces:
    // they are released and made again when next made active.
    services.activateBackBuffer = &ActivateBackBuffer;
    services.releaseAllRenderTextures = &ReleaseEveryRenderTexture;
    // Devices run their commands before returning, so a reference handed to
    // them can be dropped at once.
    if (services.releaseSharedObject == nullptr)
        services.releaseSharedObject = &ReleaseSharedObject;
    services.queueAsyncUpload = &RunUploadStep;
    services.isAsyncUploadDone = &IsUploadDone;
    services.processAsyncUploads = &RunFinishStep;
    SetGfxDeviceServices(services);
    InstallTextureCommandBufferServices();

    QualityLevelTargets targets = GetQualityLevelTargets();
    targets.setAnisotropicFiltering = &ApplyAnisotropicMode;
    targets.setGlobalTextureMipLimit = &ApplyMasterTextureLimit;
    SetQualityLevelTargets(targets);

    // The pool exists before any scene loads and goes before the objects do.
    CreateTemporaryRenderTexturePool();
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        GetGlobalCallbacks().sceneLoadFinished.Register(&ExpireAllFreeTemporaries);
        GetGlobalCallbacks().shutdownBeforeDestroyingObjects.Register(&DestroyTemporaryRenderTexturePool);
    }
}

void InstallTexturePlayerLoopServices(PlayerLoopServices& services)
{
    services.applyAsyncUploadSettings = &UpdateAsyncUploads;
    services.releaseUnusedRenderTextures = &ExpireUnusedTemporaries;
    // Finds no generation system in the player and does nothing.
    services.updateProceduralMaterials = &UpdateProceduralMaterials;
}
