// Making render textures (or the back buffer) the current render target:
// creation on first use, resolving multi-sampled targets that stop being
// rendered to, the viewport and the projection flip.
#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/TextureKindHelpers.h"

using namespace TextureKinds;

namespace
{
// A null surface counts as the back buffer, which lets SetActiveSurfaces read the first surface's
// width and height without a null check once this has returned false.
bool IsBackBuffer(GfxDevice& device, RenderSurfaceHandle surface)
{
    return surface == nullptr || surface->backBuffer != 0 || surface == device.GetBackBufferColorSurface() ||
           surface == device.GetBackBufferDepthSurface();
}

// The camera's rectangle applies only when the hook is installed, reports a camera and says it is
// rendering; otherwise the whole screen is used. Edges round to the nearest pixel, so 99.6 becomes
// 100. Without a screen manager the result is an empty 0 x 0 rectangle.
RectInt BackBufferViewport()
{
    const CameraTargetHooks& hooks = GetCameraTargetHooks();
    float rect[4] = {};
    bool rendering = false;
    if (hooks.currentCameraPixelRect != nullptr && hooks.currentCameraPixelRect(rect, &rendering) && rendering)
        return RectInt(int(std::lround(rect[0])), int(std::lround(rect[1])), int(std::lround(rect[2])), int(std::lround(rect[3])));
    const ScreenManager* screen = GetScreenManagerPtr();
    return RectInt(0, 0, screen != nullptr ? screen->GetWidth() : 0, screen != nullptr ? screen->GetHeight() : 0);
}

// Takes over a surface's pending load and store actions, which hold for one activation.
void TakeActions(RenderSurfaceHandle surface, bool dontLoad, uint8_t& load, uint8_t& store)
{
    // The actions are copied out before they are cleared. A surface that sits in two colour slots
    // therefore hands its actions to the first slot, and the second slot gets 0. A "don't load"
    // flag from the caller overrides the surface's own load action, which is cleared all the same.
    load = dontLoad ? uint8_t(kGfxRTLoadActionDontCare) : (surface != nullptr ? surface->loadAction : 0);
    store = surface != nullptr ? surface->storeAction : 0;
    if (surface != nullptr)
        surface->loadAction = surface->storeAction = 0;
}
} // namespace

// A texture that cannot be created is treated like a null texture: the back buffer becomes current
// and the call still returns true. Callers that need to know must ask IsCreated.
bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
    if (texture != nullptr)
    {
        texture->Create();
        if (texture->IsCreated())
        {
            color = texture->m_ColorSurface;
            depth = texture->m_DepthSurface;
            if (!texture->HasMipMap())
                mipLevel = 0;
        }
        else
        {
            texture = nullptr;
        }
    }
    if (texture == nullptr)
    {
        if (GfxDevice* device = DeviceOrNull())
        {
            color = device->GetBackBufferColorSurface();
            depth = device->GetBackBufferDepthSurface();
        }
        mipLevel = 0;
    }
    return SetActiveSurfaces(1, &color, depth, &texture, mipLevel, cubeFace, depthSlice, flags);
}

bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture**, int mipLevel, int cubeFace,
                                      int depthSlice, uint32_t flags)
{
    GfxDevice* device = DeviceOrNull();
    // Without a device there is nothing to switch, and that counts as success.
    if (device == nullptr)
        return true;
    count = std::clamp(count, 1, int(kMaxSupportedRenderTargets));
    RenderSurfaceSetup setup;
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        // Empty colour slots fall back to the back buffer's colour surface, and a null array does
        // so for every slot. As count is at least 1 after the clamp, slot 0 is always filled in.
        RenderSurfaceHandle surface = colors != nullptr && colors[i] != nullptr ? colors[i] : device->GetBackBufferColorSurface();
        setup.color[i] = surface;
        TakeActions(surface, (flags & kFlagDontLoadColor) != 0, setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    setup.depth = depth != nullptr ? depth : device->GetBackBufferDepthSurface();
    TakeActions(setup.depth, (flags & kFlagDontLoadDepth) != 0, setup.depthLoadAction, setup.depthStoreAction);

    RenderSurfaceHandle first = setup.color[0];
    const bool backBuffer = IsBackBuffer(*device, first);
    // The level is limited by the size of the first colour surface alone; the other slots are
    // taken to match it. The viewport below shifts by this clamped level, so it has to be settled
    // first.
    if (backBuffer)
        setup.mipLevel = 0;
    else
        setup.mipLevel = std::clamp(mipLevel, 0, std::max(CalculateMipMapCount(first->width, first->height, 1) - 1, 0));
    setup.cubeFace = cubeFace;
    setup.depthSlice = depthSlice;
    // Rearranges activation flags into the device's bit order: bit 2 moves to bit 0, bit 3 to bit
    // 1, bit 1 to bit 3, while bits 4 and 5 stay. For example kFlagDontLoadColor with
    // kFlagDontResolve is 4 + 32 = 36 and becomes 1 + 32 = 33. The viewport flag is not passed on,
    // since it is handled here.
    setup.flags = ((flags >> 2) & 1u) | (((flags >> 3) & 1u) << 1) | (((flags >> 1) & 1u) << 3) | (flags & (3u << 4));

    // This has to run before SetRenderTargets: GetActive asks the device for its current surfaces,
    // and after the switch it would find the new targets instead of those being left.
    if ((flags & kFlagDontResolve) == 0)
    {
        const int active = std::min(device->GetActiveRenderTargetCount(), int(kMaxSupportedRenderTargets));
        for (int i = 0; i < active; ++i)
        {
            RenderSurfaceHandle current = device->GetActiveRenderColorSurface(i);
            if (current == nullptr)
                continue;
            bool staying = false;
            // Two surfaces also count as the same target when they share a valid texture
            // identifier. Invalid identifiers are not compared, or unrelated surfaces without a
            // texture would seem to match.
            for (int j = 0; j < count && !staying; ++j)
                staying = setup.color[j] == current ||
                          (setup.color[j] != nullptr && current->textureID.IsValid() && setup.color[j]->textureID.m_ID == current->textureID.m_ID);
            if (!staying || (flags & kFlagResolveActive) != 0)
                if (RenderTexture* owner = GetActive(i); owner != nullptr && owner->m_AntiAliasing > 1)
                    ResolveAntiAliasedSurface(*owner);
        }
    }

    device->SetRenderTargets(setup);

    if ((flags & kFlagDontSetViewport) == 0)
    {
        // Each mip level halves the size, but never below one pixel: a 256 x 4 target at level 3
        // gets 32 x 1, because 4 >> 3 is 0.
        if (backBuffer)
            device->SetViewport(BackBufferViewport());
        else
            device->SetViewport(RectInt(0, 0, std::max(1, first->width >> setup.mipLevel), std::max(1, first->height >> setup.mipLevel)));
    }
    device->SetInvertProjectionMatrix(!backBuffer && !GetGraphicsCaps().renderTargetsNeedNoFlip);
    return true;
}

// The depth surface is consulted only when the slot has no colour surface at all. A colour surface
// that is not registered, such as the back buffer's, yields null straight away.
RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice* device = DeviceOrNull();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceHandle color = device->GetActiveRenderColorSurface(index);
    if (color != nullptr)
        return FindBySurface(color);
    return FindBySurface(device->GetActiveRenderDepthSurface());
}

// A resolve surface exists only for a multi-sampled texture on a device that cannot sample such
// surfaces directly, so for other textures this does nothing.
void RenderTexture::ResolveAntiAliasedSurface(RenderTexture& texture)
{
    if (texture.m_ResolveSurface == nullptr || texture.m_ColorSurface == nullptr)
        return;
    if (GfxDevice* device = DeviceOrNull())
        device->ResolveColorSurface(texture.m_ColorSurface, texture.m_ResolveSurface);
}

bool RenderTexture::NeedsVerticalFlip()
{
    return !GetGraphicsCaps().renderTargetsNeedNoFlip;
}
