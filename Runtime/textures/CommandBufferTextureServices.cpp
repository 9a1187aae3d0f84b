/*
 * Fills the command buffers' service table with functions that take untyped object pointers. The
 * functions that change or release a texture first pass the pointer through As, so an object of
 * another kind is handled like null. Temporaries are taken from and returned to one shared pool,
 * and target changes end in RenderTexture's static calls. The functions hold no state of their
 * own.
 */
#include "Runtime/textures/CommandBufferTextureServices.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

namespace
{
// The pointer must be null or lead to an Object, because the type check itself reads through it. A
// mismatch gives null, not an error.
template<class T>
T* As(void* object)
{
    Object* o = static_cast<Object*>(object);
    return o != nullptr && o->IsDerivedFrom(TypeOf<T>()) ? static_cast<T*>(o) : nullptr;
}

// Sizes below 1 are fractions of the camera's (-2: half); no texture is
// larger than the device allows.
bool IsTemporarySize(int size)
{
    const int limit = std::max(GetGraphicsCaps().maxTextureSize, 1);
    return size <= limit && size >= -limit;
}

void* GetTemporary(const RenderCommandAcquireTemporary& record, int stereo)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // The size is tested before the pool is asked, so a refused request creates nothing and the
    // caller gets null.
    if (!IsTemporarySize(record.width) || !IsTemporarySize(record.height))
    {
        ErrorString(Format("CommandBuffer: temporary render texture of %d x %d is not possible", record.width, record.height));
        return nullptr;
    }
    // Zero or fewer bits give 0, 1 to 16 give 1 and more give 2, so a request for 24 bits becomes
    // 2.
    const int depthFormat = record.depthBits <= 0 ? 0 : record.depthBits <= 16 ? 1 : 2;
    return pool->GetTemporary(record.width, record.height, depthFormat, record.format, 0, record.readWrite, stereo,
                              std::max(record.antiAliasing, 1));
}

void ReleaseTemporary(void* texture)
{
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        if (RenderTexture* t = As<RenderTexture>(texture))
            pool->ReleaseTemporary(t);
}

// colors must have at least one entry even for a count of 0, since the count is raised to 1. A
// null entry selects the back buffer.
void SetActiveTextures(int count, void* const* colors, void* depth, int mip, int face, int slice)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    count = std::clamp(count, 1, int(kMaxSupportedRenderTargets));
    RenderSurfaceHandle surfaces[kMaxSupportedRenderTargets] = {};
    RenderTexture* owners[kMaxSupportedRenderTargets] = {};
    for (int i = 0; i < count; ++i)
    {
        owners[i] = As<RenderTexture>(colors[i]);
        // A texture not yet created is created first, because its surface handle is read just
        // below.
        if (owners[i] != nullptr && !owners[i]->IsCreated())
            owners[i]->Create();
        surfaces[i] = owners[i] != nullptr ? owners[i]->GetColorSurface() : device.GetBackBufferColorSurface();
    }
    RenderTexture* depthTexture = As<RenderTexture>(depth);
    if (depthTexture != nullptr && !depthTexture->IsCreated())
        depthTexture->Create();
    RenderSurfaceHandle depthSurface = depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture::SetActiveSurfaces(count, surfaces, depthSurface, owners, mip, face, slice, 0);
}

// Only render textures with a shadow-map format sample as shadow maps.
bool SetShadowMapSampling(void* texture, int mode, int* previousFilterMode)
{
    RenderTexture* t = As<RenderTexture>(texture);
    if (t == nullptr || t->GetColorFormat() != 3)
        return false;
    t->SetShadowSamplingMode(mode);
    // The old filter mode is saved before it is overwritten, so the caller can restore it. Without
    // a place to save it, the filter stays as it was.
    if (mode == 1 && previousFilterMode != nullptr)
    {
        *previousFilterMode = t->GetSettings().m_FilterMode;
        t->SetFilterMode(0);
    }
    return true;
}
} // namespace

void InstallTextureCommandBufferServices()
{
    // Starting from the current table keeps the entries that are not set here.
    CommandBufferServices services = GetCommandBufferServices();
    services.activeRenderTexture = []() -> void* { return RenderTexture::GetActive(); };
    services.setActiveRenderTexture = [](void* texture, int mip, int face, int slice) {
        RenderTexture::SetActive(As<RenderTexture>(texture), mip, face, slice);
    };
    services.setActiveTextures = &SetActiveTextures;
    services.getTemporary = &GetTemporary;
    services.releaseTemporary = &ReleaseTemporary;
    services.setFilterMode = [](void* texture, int mode) {
        if (Texture* t = As<Texture>(texture))
            t->SetFilterMode(mode);
    };
    services.setShadowMapSampling = &SetShadowMapSampling;
    SetCommandBufferServices(services);
}
