/*
 * Keeps a display's Metal textures and the engine's render surface records in step, from building
 * them to the present. The create functions run in order: layer settings, colour textures, depth
 * and stencil, then the engine records that wrap whatever textures exist by then. Each frame
 * StartFrameRenderingMTL takes a drawable and points the records at its texture, PreparePresentMTL
 * copies an off-screen target onto it, PresentMTL queues it on the current command buffer, and
 * EndFrameRenderingMTL lets go of it. The state passed between these steps lives in the
 * NorvaDisplaySurfaceMTL record.
 */
#include "Classes/Norva/MetalHelper.h"

#include "Classes/RenderPluginDelegate.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/shell/DisplaySurfaces.h"

namespace
{
// Sizes are raised to at least 1, so a surface that has no size yet still asks for a valid 1x1
// texture. A sample count of 0 or 1 gives a plain 2D texture, a higher one a multisample texture.
// The result is null when the device makes none.
std::shared_ptr<mtl::Texture> MakeTexture(mtl::Device& device, uint32_t format, uint32_t width, uint32_t height, uint32_t samples, const char* label)
{
    mtl::TextureDescriptor d;
    d.pixelFormat = format;
    d.width = std::max(1u, width);
    d.height = std::max(1u, height);
    d.sampleCount = samples > 1 ? samples : 1;
    d.textureType = samples > 1 ? mtl::TextureType2DMultisample : mtl::TextureType2D;
    std::shared_ptr<mtl::Texture> texture = device.newTextureWithDescriptor(d);
    if (texture)
        texture->label = label;
    return texture;
}

// Falls back to 4 samples when the device refuses the count: a request for 8 on a device that
// takes only 1 and 4 gives 4. Colour and depth both ask here, so their sample counts agree, as
// Metal requires of attachments in one pass.
uint32_t SampleCountFor(const mtl::Device& device, int32_t samples)
{
    return SupportsTextureSampleCount(device, uint32_t(samples)) ? uint32_t(samples) : 4u;
}

// A colour or depth surface of the engine over the shell's textures.
RenderSurfaceBase* WrapSurface(RenderSurfaceBase* surface, bool color, const std::shared_ptr<mtl::Texture>& texture,
                               const std::shared_ptr<mtl::Texture>& second)
{
    // An existing record is filled again in place, so pointers the engine already holds to it stay
    // good across rebuilds and frames. Only a null record is allocated.
    RenderSurfaceMetal* record = surface != nullptr ? static_cast<RenderSurfaceMetal*>(surface) : AllocMetalSurfaceRecord(color);
    if (record == nullptr)
        return nullptr;
    GfxDeviceMetal::InitDrawableSurface(*record, color, texture, second);
    return record;
}

void DestroyWrapped(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    // With a graphics device the surface goes through the engine's destruction; without one only
    // its textures are released. The caller's pointer is cleared at the end, which makes a second
    // call harmless.
    if (IsGfxDeviceCreated())
        DestroyRenderSurface(surface);
    else
        GfxDeviceMetal::ReleaseSurfaceTextures(*static_cast<RenderSurfaceMetal*>(surface));
    surface = nullptr;
}
} // namespace

bool SupportsTextureSampleCount(const mtl::Device& device, uint32_t count)
{
    if (device.respondsToSupportsTextureSampleCount())
        return device.supportsTextureSampleCount(count);
    return count == 1 || count == 4;
}

// The caller owns the returned record. A null device is accepted and leaves the command queue
// null; the texture builders then return without making anything.
NorvaDisplaySurfaceMTL* NewDisplaySurfaceMTL(const std::shared_ptr<mtl::Device>& device)
{
    NorvaDisplaySurfaceMTL* surface = new NorvaDisplaySurfaceMTL();
    static_cast<NorvaDisplaySurfaceBase&>(*surface) = NorvaDisplaySurfaceBase{};
    surface->layer = std::make_shared<mtl::MetalLayer>();
    surface->device = device;
    surface->commandQueue = device ? device->newCommandQueue() : nullptr;
    return surface;
}

void CreateSystemRenderingSurfaceMTL(NorvaDisplaySurfaceMTL* s)
{
    s->systemColorRB.reset();
    s->layer->device = s->device;
    s->layer->pixelFormat = s->srgb ? mtl::PixelFormatBGRA8Unorm_sRGB : mtl::PixelFormatBGRA8Unorm;
    // Lets the drawable's texture be used for more than a render attachment, such as copies and
    // reads.
    s->layer->framebufferOnly = false;
    s->layer->drawableWidth = s->systemW;
    s->layer->drawableHeight = s->systemH;
    s->colorFormat = s->layer->pixelFormat;
}

void DestroySystemRenderingSurfaceMTL(NorvaDisplaySurfaceMTL* s) { s->systemColorRB.reset(); }

void CreateRenderingSurfaceMTL(NorvaDisplaySurfaceMTL* s)
{
    DestroyRenderingSurfaceMTL(s);
    if (!s->device)
        return;
    const uint32_t format = s->srgb ? mtl::PixelFormatBGRA8Unorm_sRGB : mtl::PixelFormatBGRA8Unorm;
    // An off-screen target is needed only when the sizes differ: rendering at 1280x720 for a
    // 1920x1080 screen makes one, equal sizes draw straight into the drawable. PreparePresentMTL
    // later takes this texture's presence as the sign that a copy is due.
    if (s->targetW != s->systemW || s->targetH != s->systemH)
        s->targetColorRT = MakeTexture(*s->device, format, s->targetW, s->targetH, 1, "targetColorRT");
    if (s->msaaSamples > 1)
        s->targetAAColorRT = MakeTexture(*s->device, format, s->targetW, s->targetH, SampleCountFor(*s->device, s->msaaSamples), "targetAAColorRT");
}

void DestroyRenderingSurfaceMTL(NorvaDisplaySurfaceMTL* s)
{
    s->targetColorRT.reset();
    s->targetAAColorRT.reset();
    s->cvTextureCache = s->cvTextureCacheTexture = s->cvPixelBuffer = nullptr;
}

void CreateSharedDepthbufferMTL(NorvaDisplaySurfaceMTL* s)
{
    DestroySharedDepthbufferMTL(s);
    if (!s->device)
        return;
    const uint32_t samples = s->msaaSamples > 1 ? SampleCountFor(*s->device, s->msaaSamples) : 1u;
    s->depthRB = MakeTexture(*s->device, mtl::PixelFormatDepth32Float, s->targetW, s->targetH, samples, "depthRB");
    s->stencilRB = MakeTexture(*s->device, mtl::PixelFormatStencil8, s->targetW, s->targetH, samples, "stencilRB");
}

void DestroySharedDepthbufferMTL(NorvaDisplaySurfaceMTL* s)
{
    s->depthRB.reset();
    s->stencilRB.reset();
}

void CreateEngineRenderBuffersMTL(NorvaDisplaySurfaceMTL* s)
{
    // With multisampling the second texture is the one the samples resolve into. It is null here
    // when there is no off-screen target, and StartFrameRenderingMTL then supplies the drawable's
    // texture.
    if (s->targetAAColorRT)
        s->engineColorBuffer = WrapSurface(s->engineColorBuffer, true, s->targetAAColorRT, s->targetColorRT);
    else if (s->targetColorRT)
        s->engineColorBuffer = WrapSurface(s->engineColorBuffer, true, s->targetColorRT, nullptr);
    else
        s->engineColorBuffer = WrapSurface(s->engineColorBuffer, true, nullptr, nullptr);
    s->engineDepthBuffer = WrapSurface(s->engineDepthBuffer, false, s->depthRB, s->stencilRB);
    s->systemColorBuffer = WrapSurface(s->systemColorBuffer, true, nullptr, nullptr);
    s->systemDepthBuffer = WrapSurface(s->systemDepthBuffer, false, nullptr, nullptr);
    // Without storage yet, the surfaces still carry the sizes.
    for (RenderSurfaceBase* r : {s->engineColorBuffer, s->systemColorBuffer, s->systemDepthBuffer})
        if (r != nullptr && r->width == 0)
            r->width = int32_t(s->targetW), r->height = int32_t(s->targetH);
}

void DestroyEngineRenderBuffersMTL(NorvaDisplaySurfaceMTL* s)
{
    DestroyWrapped(s->engineColorBuffer);
    DestroyWrapped(s->engineDepthBuffer);
    DestroyWrapped(s->systemColorBuffer);
    DestroyWrapped(s->systemDepthBuffer);
}

bool StartFrameRenderingMTL(NorvaDisplaySurfaceMTL* s)
{
    // The last frame's drawable is let go before the next is asked for, so the surface does not
    // hold two at once.
    s->drawable.reset();
    s->drawable = s->layer->nextDrawable();
    if (!s->drawable)
        return false;
    s->systemColorRB = s->drawable->texture;
    if (!s->systemColorRB)
    {
        DetachDisplaySurfaces(s->engineColorBuffer, s->engineDepthBuffer);
        return false;
    }
    s->systemColorBuffer = WrapSurface(s->systemColorBuffer, true, s->systemColorRB, nullptr);
    // Without an off-screen target the engine's colour surface must follow the drawable, whose
    // texture can differ from frame to frame. With one, the record made at build time stays right.
    if (!s->targetColorRT)
    {
        if (s->targetAAColorRT)
            s->engineColorBuffer = WrapSurface(s->engineColorBuffer, true, s->targetAAColorRT, s->systemColorRB);
        else
            s->engineColorBuffer = WrapSurface(s->engineColorBuffer, true, s->systemColorRB, nullptr);
    }
    return true;
}

void EndFrameRenderingMTL(NorvaDisplaySurfaceMTL* s)
{
    s->systemColorRB.reset();
    s->drawable.reset();
}

void PreparePresentMTL(NorvaDisplaySurfaceMTL* s)
{
    if (s->targetColorRT)
        BlitToSystemSurface(s->engineColorBuffer, s->systemColorBuffer, s->systemDepthBuffer);
    // Sent after the copy, so the delegate is told once the frame's image has been written to the
    // on-screen surface's commands.
    SendFrameResolvedToRenderDelegate();
}

void PresentMTL(NorvaDisplaySurfaceMTL* s)
{
    mtl::CommandBuffer* commands = GetCurrentMetalCommandBuffer();
    if (!s->drawable || commands == nullptr)
        return;
    // The shared pointers are copied into the callback, so layer and drawable outlive
    // EndFrameRenderingMTL, which may drop the record's own reference before the callback runs.
    std::shared_ptr<mtl::Drawable> drawable = s->drawable;
    std::shared_ptr<mtl::MetalLayer> layer = s->layer;
    commands->presentDrawable([layer, drawable]() { layer->Present(drawable); });
}
