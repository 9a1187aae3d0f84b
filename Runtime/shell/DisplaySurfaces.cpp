/*
 * Builds and releases the render surfaces that stand for the shell's display buffers, and makes
 * them the target of drawing or copying. Work that needs a particular graphics device or the
 * cameras goes through a table of function pointers, copied in when its owner installs it. Each
 * use tests its entry first, and without one the code falls back to a surface that has a size but
 * no storage, does nothing, or reports false.
 */
#include "Runtime/shell/DisplaySurfaces.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/textures/LowerResBlitTexture.h"

namespace
{
DisplaySurfaceServices s_DisplaySurfaceServices = {};

// The ID can be handed back only while a device exists. The field is reset either way, so a second
// release does nothing.
void ReleaseTextureID(RenderSurfaceBase* surface)
{
    if (surface->textureID.IsValid() && IsGfxDeviceCreated())
        GetRealGfxDeviceForResources().FreeTextureID(surface->textureID);
    surface->textureID = TextureID();
}
} // namespace

void SetDisplaySurfaceServices(const DisplaySurfaceServices* services)
{
    s_DisplaySurfaceServices = services != nullptr ? *services : DisplaySurfaceServices{};
}

RenderSurfaceBase* CreateDummyRenderSurface(RenderSurfaceBase* surface, bool isColor, const DisplaySurfaceDescription& description)
{
    if (surface == nullptr)
    {
        if (!IsGfxDeviceCreated())
            return nullptr;
        surface = GetRealGfxDeviceForResources().AllocRenderSurface(isColor);
        if (surface == nullptr)
            return nullptr;
    }
    else
    {
        // Must come before the memset, which wipes the ID and would leave nothing to free it by.
        ReleaseTextureID(surface);
    }
    std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceBase));
    surface->width = description.width;
    surface->height = description.height;
    surface->depth = 1;
    // A surface without storage has one sample, whatever description.samples says.
    surface->samples = 1;
    surface->flags = kSurfaceCreateNoTexture;
    surface->dim = kTexDim2D;
    surface->colorSurface = isColor ? 1 : 0;
    return surface;
}

void DestroyRenderSurface(RenderSurfaceBase* surface)
{
    // Without a device there is nothing to destroy the surface through, so the call returns and
    // leaves it untouched.
    if (surface == nullptr || !IsGfxDeviceCreated())
        return;
    ReleaseTextureID(surface);
    RenderSurfaceHandle handle = surface;
    GetRealGfxDevice().DestroyRenderSurface(handle);
}

RenderSurfaceBase* CreateRenderSurfaceGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture, uint32_t renderbuffer,
                                           uint32_t internalFormat, const DisplaySurfaceDescription& description)
{
    // The fallback below drops the texture, renderbuffer and format; just the size and the colour
    // or depth role survive.
    if (s_DisplaySurfaceServices.createSurfaceFromGLObject != nullptr)
        return s_DisplaySurfaceServices.createSurfaceFromGLObject(surface, isColor, texture, renderbuffer, internalFormat, description);
    return CreateDummyRenderSurface(surface, isColor, description);
}

void DetachDisplaySurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    const int api = GetSelectedRenderingAPI();
    if (api == 2 || api == 3)
    {
        typedef void(GL_APIENTRY * FinishFunction)();
        // Looked up on the first call that gets here and then kept. glFinish returns once earlier
        // GL commands are complete, so the surfaces are no longer being drawn into when the
        // cameras let go of them.
        static const FinishFunction finish = reinterpret_cast<FinishFunction>(GetGLProcAddress("glFinish", kGfxLevelES3));
        if (finish != nullptr)
            finish();
    }
    if (s_DisplaySurfaceServices.detachCameras != nullptr)
        s_DisplaySurfaceServices.detachCameras(color, depth);
}

void SetRenderSurfacesForTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!IsGfxDeviceCreated())
        return;
    // Behind the recording client the shell's surfaces are the real
    // device's records, which the client knows only as its back buffer.
    GfxDevice& device = GetGfxDevice();
    if (GetClientMode() != 0)
    {
        // A null half stays null, so a caller can still set colour without depth or the reverse.
        color = color != nullptr ? device.GetBackBufferColorSurface() : nullptr;
        depth = depth != nullptr ? device.GetBackBufferDepthSurface() : nullptr;
    }
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubeFace = -1;
    setup.depthSlice = 0;
    device.SetRenderTargets(setup);
}

bool BlitToSystemSurface(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (s_DisplaySurfaceServices.blitToSystemSurface == nullptr || source == nullptr)
        return false;
    // The source's own ID serves unless the screen manager has a blit texture. That one is sized
    // to the source before its ID is taken.
    TextureID blitTexture = source->textureID;
    if (ScreenManager* screen = GetScreenManagerPtr())
        if (LowerResBlitTexture* texture = screen->GetLowerResBlitTexture())
        {
            texture->SetSize(source->width, source->height);
            blitTexture = texture->GetTextureID();
        }
    return s_DisplaySurfaceServices.blitToSystemSurface(source, blitTexture, color, depth);
}

int32_t QueryAntiAliasing(int32_t defaultSamples)
{
    return GetSurfaceSampleCount(defaultSamples);
}

bool QueryDisableDepthAndStencil()
{
    // Without player settings the answer is false, which keeps depth and stencil.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}

bool QueryColorSpaceLinear()
{
    return GetActiveColorSpace() == 1;
}
