/*
 * Builds, presents and frees the GL objects behind a display. A frame is drawn into the
 * multisampled framebuffer if there is one, else into the off-screen target, else straight into
 * the system framebuffer; PreparePresentGLES resolves and copies it onward and PresentGLES shows
 * it. InitRenderingGLES has to set the capability flags first, since formats and discards depend
 * on them. Creation runs in the order system, target, depth, engine surfaces, because later steps
 * read names stored by earlier ones. With a provider that presents from its own thread,
 * systemPending carries a copy not yet made from prepare to present.
 */
#include "Classes/Norva/GlesHelper.h"

#include "Classes/NorvaAppController.h"
#include "Classes/Norva/ShellGL.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellDiagnostics.h"
#include "Classes/UI/NorvaView.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Runtime/shell/EngineShellServices.h"

namespace
{
// Set by InitRenderingGLES and cleared by ResetRenderingGLESFlags. The multisampling flag is kept
// in the shell state instead.
bool s_DiscardSupported = false;
bool s_PackedDepthStencil = false;

constexpr int kDrawFramebuffer = 0;
constexpr int kReadFramebuffer = 1;

bool Ready()
{
    return IsShellGLLoaded();
}

bool UsesCoreMultisample(const NorvaDisplaySurfaceGLES* surface)
{
    return surface->api > 2;
}

bool HasMSAA(const NorvaDisplaySurfaceGLES* surface)
{
    // Counts of 0 and 1 both mean a single-sampled surface.
    return IsMSAASupported() && surface->msaaSamples > 1;
}

void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        ShellGL().glDeleteFramebuffers(1, &name);
    // Zero means "no such object" throughout these functions, so clearing the name makes a
    // repeated delete do nothing and lets the framebuffer choices skip it.
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        ShellGL().glDeleteRenderbuffers(1, &name);
    name = 0;
}

// Allocates for the renderbuffer bound at that moment, so the caller binds first. Width and height
// are the target's, not the screen's. On ES 2 the storage comes from the Apple extension, and
// without it none is allocated.
void MultisampleStorage(const NorvaDisplaySurfaceGLES* surface, GLenum format)
{
    const ShellGLFunctions& gl = ShellGL();
    if (UsesCoreMultisample(surface))
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->msaaSamples, format, GLsizei(surface->targetW), GLsizei(surface->targetH));
    else if (IsDiscardSupported() && gl.glRenderbufferStorageMultisampleAPPLE != nullptr)
        gl.glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, surface->msaaSamples, format, GLsizei(surface->targetW), GLsizei(surface->targetH));
}

// Throws away attachments the next frame does not read; the window's own
// framebuffer names its buffers differently.
void DiscardAttachments(const NorvaDisplaySurfaceGLES* surface, GLenum target, bool color, bool windowFramebuffer)
{
    const ShellGLFunctions& gl = ShellGL();
    GLenum attachments[3];
    GLsizei count = 0;
    // Two or three entries are filled, depending on whether the colour is still needed; count
    // tells GL how many to read.
    if (color)
        attachments[count++] = windowFramebuffer ? GL_COLOR : GL_COLOR_ATTACHMENT0;
    attachments[count++] = windowFramebuffer ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    attachments[count++] = windowFramebuffer ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    if (surface->api > 2)
        gl.glInvalidateFramebuffer(target, count, attachments);
    else if (gl.glDiscardFramebufferEXT != nullptr)
        gl.glDiscardFramebufferEXT(target, count, attachments);
}

// Copies the rendered image to the on-screen framebuffer when the device has
// no blit of its own: a framebuffer blit, scaled linearly.
void BlitTargetToSystem(const NorvaDisplaySurfaceGLES* surface)
{
    const ShellGLFunctions& gl = ShellGL();
    if (gl.glBlitFramebuffer == nullptr)
    {
        LogMessageOnce("OpenGL ES: copying the rendered image to the screen needs framebuffer blits", kLogModeError, 0);
        return;
    }
    NorvaBindFramebuffer(kReadFramebuffer, surface->targetFB);
    NorvaBindFramebuffer(kDrawFramebuffer, surface->systemFB);
    // A blit is clipped by the scissor box, so a scissor left on by the frame would let only part
    // of the image through.
    gl.glDisable(GL_SCISSOR_TEST);
    // Equal sizes copy pixel for pixel with GL_NEAREST. A 1280 x 720 target on a 1920 x 1080
    // screen is stretched by 1.5 with GL_LINEAR.
    gl.glBlitFramebuffer(0, 0, GLint(surface->targetW), GLint(surface->targetH), 0, 0, GLint(surface->systemW), GLint(surface->systemH),
                         GL_COLOR_BUFFER_BIT, surface->targetW == surface->systemW && surface->targetH == surface->systemH ? GL_NEAREST : GL_LINEAR);
}

ShellGLProvider* GLProvider()
{
    // No controller gives null, which the callers treat as a platform that has no provider.
    NorvaAppController* controller = NorvaAppController::Get();
    return controller != nullptr ? controller->platform().gl : nullptr;
}

// The target is read by the presenting thread until its frame is shown;
// nothing may draw into it or free it before.
void WaitForPresentedFrame()
{
    if (ShellGLProvider* provider = GLProvider())
        provider->WaitForPresent();
}

void CopyTargetToSystem(NorvaDisplaySurfaceGLES* surface)
{
    SurfaceContextScope scope(surface);
    if (IsGfxDeviceCreated() && (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr))
        ReportShellProgrammingError("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
    // With multisampling the engine's colour buffer is the multisampled one, so the copy reads the
    // resolved texture. Without it the engine's colour buffer is already that texture.
    RenderSurfaceBase* source = surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer : surface->engineColorBuffer;
    // The device gets the first try. The fallback reads targetFB directly, which holds the
    // finished image because the resolve in PreparePresentGLES comes before any copy.
    if (!BlitToSystemSurface(source, surface->systemColorBuffer, surface->systemDepthBuffer))
        BlitTargetToSystem(surface);
}
} // namespace

void InitRenderingGLES(int api)
{
    if (api != 2 && api != 3)
    {
        ReportShellProgrammingError("api == apiOpenGLES2 || api == apiOpenGLES3");
        return;
    }
    // Invalidation, packed depth with stencil, and multisampled renderbuffers are part of core ES
    // 3, so no extension is looked up.
    if (api == 3)
    {
        s_DiscardSupported = s_PackedDepthStencil = true;
        GetShellState().multisamplingSupported = true;
        return;
    }
    s_DiscardSupported = NorvaGLESHasExtension("GL_EXT_discard_framebuffer");
    GetShellState().multisamplingSupported = NorvaGLESHasExtension("GL_APPLE_framebuffer_multisample");
    s_PackedDepthStencil = NorvaGLESHasExtension("GL_OES_packed_depth_stencil");
}

bool IsDiscardSupported() { return s_DiscardSupported; }
bool IsMSAASupported() { return GetShellState().multisamplingSupported; }
bool IsPackedDepthStencilSupported() { return s_PackedDepthStencil; }
void SetMSAASupported(bool supported) { GetShellState().multisamplingSupported = supported; }

void ResetRenderingGLESFlags()
{
    s_DiscardSupported = s_PackedDepthStencil = false;
    GetShellState().multisamplingSupported = false;
}

void CreateSystemRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface)
{
    if (!Ready())
        return;
    // Releases what an earlier call built, so the function can be called again on a resize without
    // leaking names.
    DestroySystemRenderingSurfaceGLES(surface);
    // Set before the window case returns, because the multisampled storage and the engine's
    // surfaces read the format for windows too.
    surface->colorFormat = kGLESColorFormatRGBA8;
    surface->systemBuilt = true;
    // Name 0 is GL's default framebuffer. As 0 also means "none" in this record, systemBuilt is
    // what tells a finished window surface from an unbuilt one.
    if (surface->systemIsWindow)
    {
        // The window's framebuffer, sized and shown by the window system.
        surface->systemFB = 0;
        surface->systemColorRB = 0;
        return;
    }
    const ShellGLFunctions& gl = ShellGL();
    gl.glGenRenderbuffers(1, &surface->systemColorRB);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB);
    // Storage is allocated for the renderbuffer bound just above. This one has the screen's size;
    // scaling from the target's size happens in the copy.
    gl.glRenderbufferStorage(GL_RENDERBUFFER, surface->colorFormat, GLsizei(surface->systemW), GLsizei(surface->systemH));
    gl.glGenFramebuffers(1, &surface->systemFB);
    NorvaBindFramebuffer(kDrawFramebuffer, surface->systemFB);
    gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRB);
}

void DestroySystemRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface)
{
    if (!Ready() || !surface->systemBuilt)
        return;
    ShellGL().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    NorvaBindFramebuffer(kDrawFramebuffer, 0);
    DeleteRenderbuffer(surface->systemColorRB);
    // With no off-screen or multisampled framebuffer, the depth buffer serves the system
    // framebuffer and goes with it. Otherwise it belongs to one of the others and has to survive a
    // rebuild of the system surface.
    if (surface->targetFB == 0 && surface->msaaFB == 0)
        DeleteRenderbuffer(surface->depthRB);
    DeleteFramebuffer(surface->systemFB);
    surface->systemBuilt = false;
}

void CreateRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface)
{
    if (!Ready())
        return;
    DestroyRenderingSurfaceGLES(surface);
    const ShellGLFunctions& gl = ShellGL();
    const bool otherSize = surface->targetW != surface->systemW || surface->targetH != surface->systemH;
    // A texture cache exists on no screen of this platform. A window's own
    // framebuffer takes no renderbuffer of ours: a frame of its size is drawn
    // straight into it when it has depth and stencil buffers of its own, and
    // is rendered off screen and copied otherwise. Multisampled frames are
    // resolved off screen too: a resolve needs the same colour format on
    // both sides, and a window's has no alpha.
    ShellGLProvider* provider = GLProvider();
    const bool windowTakesFrames = provider != nullptr && provider->DrawsIntoWindow() && !HasMSAA(surface);
    // Decides whether frames need a texture. A 1920 x 1080 window with an equal target, one sample
    // and a provider that draws into the window needs none, and targetFB stays 0. With 4 samples,
    // or with a 1280 x 720 target, the texture is made. A display without a window needs it just
    // for another size or the texture cache.
    if (otherSize || surface->useCVTextureCache != 0 || (surface->systemIsWindow && !windowTakesFrames))
    {
        gl.glGenTextures(1, &surface->targetColorRT);
        // The caller's texture binding is remembered and put back at the end of the block.
        GLint previous = 0;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        gl.glBindTexture(GL_TEXTURE_2D, surface->targetColorRT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The default minifying filter expects mipmaps. This texture has a single level and would
        // be incomplete, and so unreadable in a shader, without this setting.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // ES 2 samples textures whose sides are not powers of two only with clamped edges, and a
        // display's size rarely is one.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(surface->targetW), GLsizei(surface->targetH), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenFramebuffers(1, &surface->targetFB);
        NorvaBindFramebuffer(kDrawFramebuffer, surface->targetFB);
        gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorRT, 0);
        gl.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    }
    // This can come on top of the texture: frames are then drawn here and resolved into targetFB.
    // If no texture was made, they are resolved into the system framebuffer.
    if (HasMSAA(surface))
    {
        gl.glGenRenderbuffers(1, &surface->msaaColorRB);
        gl.glGenFramebuffers(1, &surface->msaaFB);
        NorvaBindFramebuffer(kDrawFramebuffer, surface->msaaFB);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRB);
        // Needs colorFormat, so CreateSystemRenderingSurfaceGLES must have run before, and acts on
        // the renderbuffer bound in the line above.
        MultisampleStorage(surface, surface->colorFormat);
        gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRB);
    }
}

void DestroyRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface)
{
    if (!Ready())
        return;
    WaitForPresentedFrame();
    // A copy still owed to the window is dropped, because its source texture is deleted next.
    surface->systemPending = false;
    const ShellGLFunctions& gl = ShellGL();
    if (surface->targetColorRT != 0)
        gl.glDeleteTextures(1, &surface->targetColorRT);
    surface->targetColorRT = 0;
    NorvaBindFramebuffer(kDrawFramebuffer, 0);
    NorvaBindFramebuffer(kReadFramebuffer, 0);
    surface->cvTextureCacheTexture = nullptr;
    surface->cvPixelBuffer = nullptr;
    surface->cvTextureCache = nullptr;
    DeleteFramebuffer(surface->targetFB);
    DeleteRenderbuffer(surface->msaaColorRB);
    DeleteFramebuffer(surface->msaaFB);
}

void CreateSharedDepthbufferGLES(NorvaDisplaySurfaceGLES* surface)
{
    if (!Ready())
        return;
    DestroySharedDepthbufferGLES(surface);
    // Tested after the old buffer is gone, so switching depth off also frees it. depthRB is then
    // 0, and CreateEngineRenderBuffersGLES gives the engine a dummy depth surface.
    if (surface->disableDepthAndStencil != 0)
        return;
    const ShellGLFunctions& gl = ShellGL();
    // The packed format lets one renderbuffer serve as depth and stencil. With the other format
    // there is no stencil attachment at all.
    surface->depthFormat = IsPackedDepthStencilSupported() ? kGLESDepth24Stencil8 : kGLESDepthComponent24;
    gl.glGenRenderbuffers(1, &surface->depthRB);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRB);
    // All attachments of a framebuffer need the same sample count, so depth is multisampled
    // exactly when colour is.
    if (HasMSAA(surface))
        MultisampleStorage(surface, surface->depthFormat);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, GLsizei(surface->targetW), GLsizei(surface->targetH));
    // The same choice as in GetRenderingFramebufferGLES: depth goes to the framebuffer the engine
    // draws into. The two must stay in step.
    const uint32_t framebuffer = surface->msaaFB != 0 ? surface->msaaFB : surface->targetFB != 0 ? surface->targetFB : surface->systemFB;
    if (framebuffer == 0)
        return;  // the window's framebuffer brings its own depth
    NorvaBindFramebuffer(kDrawFramebuffer, framebuffer);
    gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRB);
    if (IsPackedDepthStencilSupported())
        gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRB);
}

void DestroySharedDepthbufferGLES(NorvaDisplaySurfaceGLES* surface)
{
    if (Ready())
        DeleteRenderbuffer(surface->depthRB);
}

void CreateEngineRenderBuffersGLES(NorvaDisplaySurfaceGLES* surface)
{
    const DisplaySurfaceDescription rendering = {int32_t(surface->targetW), int32_t(surface->targetH), 1, surface->msaaSamples, 1};
    const DisplaySurfaceDescription onScreen = {int32_t(surface->systemW), int32_t(surface->systemH), 1, 1, 1};

    // Colour is either a texture or a renderbuffer, and the other name stays 0. When the engine
    // draws straight into a window, all three are 0.
    uint32_t framebuffer, texture = 0, renderbuffer = 0;
    if (surface->msaaFB != 0)
    {
        framebuffer = surface->msaaFB;
        renderbuffer = surface->msaaColorRB;
    }
    else if (surface->targetFB != 0)
    {
        framebuffer = surface->targetFB;
        texture = surface->targetColorRT;
    }
    else
    {
        framebuffer = surface->systemFB;
        renderbuffer = surface->systemColorRB;
    }
    surface->engineColorBuffer = CreateRenderSurfaceGLES(nullptr, true, texture, renderbuffer, surface->colorFormat, rendering);
    surface->engineDepthBuffer = surface->depthRB != 0
                                     ? CreateRenderSurfaceGLES(nullptr, false, 0, surface->depthRB, surface->depthFormat, rendering)
                                     : CreateDummyRenderSurface(nullptr, false, rendering);
    // The surfaces were created from texture and renderbuffer names alone, so the framebuffer that
    // joins them is registered separately.
    NorvaRegisterGLESFramebuffer(surface->engineColorBuffer, surface->engineDepthBuffer, framebuffer);

    // These fields are overwritten without a release. RecreateSurface therefore calls
    // DestroyEngineRenderBuffersGLES just before.
    surface->systemColorBuffer = nullptr;
    surface->systemDepthBuffer = nullptr;
    surface->resolvedColorBuffer = nullptr;
    if (surface->msaaFB == 0 && surface->targetFB == 0)
        return;  // the engine renders straight into the screen
    surface->systemColorBuffer = CreateRenderSurfaceGLES(nullptr, true, 0, surface->systemColorRB, surface->colorFormat, onScreen);
    surface->systemDepthBuffer = CreateDummyRenderSurface(nullptr, false, onScreen);
    NorvaRegisterGLESFramebuffer(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFB);
    // With both framebuffers a frame passes through three images: multisampled, resolved, on
    // screen. This surface wraps the middle one, the source for CopyTargetToSystem.
    if (surface->msaaFB != 0 && surface->targetFB != 0)
        surface->resolvedColorBuffer = CreateRenderSurfaceGLES(nullptr, true, surface->targetColorRT, 0, surface->colorFormat, rendering);
}

void DestroyEngineRenderBuffersGLES(NorvaDisplaySurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    // Goes through the addresses of the fields so that each can be cleared after its release. The
    // GL names behind them are not touched here; the other destroy functions delete those.
    for (RenderSurfaceBase** engineSurface : {&surface->engineColorBuffer, &surface->systemColorBuffer, &surface->engineDepthBuffer,
                                              &surface->systemDepthBuffer, &surface->resolvedColorBuffer})
    {
        DestroyRenderSurface(*engineSurface);
        *engineSurface = nullptr;
    }
}

void PreparePresentGLES(NorvaDisplaySurfaceGLES* surface)
{
    if (!Ready())
        return;
    // A frame that never drew into its target has not waited for the last
    // one to be shown; the resolve and the copy below write what it reads.
    WaitForPresentedFrame();
    const ShellGLFunctions& gl = ShellGL();
    if (HasMSAA(surface) && surface->msaaFB != 0)
    {
        NorvaBindFramebuffer(kReadFramebuffer, surface->msaaFB);
        // Both the blit and the Apple resolve work from the read to the draw framebuffer, so the
        // two bindings set the direction.
        NorvaBindFramebuffer(kDrawFramebuffer, surface->targetFB != 0 ? surface->targetFB : surface->systemFB);
        const GLenum depthAndStencil[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        // Only colour is resolved. Dropping depth and stencil first spares a tile-based GPU from
        // writing them out to memory.
        if (surface->api > 2)
            gl.glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, depthAndStencil);
        else if (IsDiscardSupported() && gl.glDiscardFramebufferEXT != nullptr)
            gl.glDiscardFramebufferEXT(GL_READ_FRAMEBUFFER, 2, depthAndStencil);
        if (surface->api > 2)
        {
            gl.glDisable(GL_SCISSOR_TEST);
            // Both rectangles have the target's size because ES 3 allows no scaling when the
            // source is multisampled. Fitting the image to the screen is left to the later copy.
            gl.glBlitFramebuffer(0, 0, GLint(surface->targetW), GLint(surface->targetH), 0, 0, GLint(surface->targetW),
                                 GLint(surface->targetH), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        else if (gl.glResolveMultisampleFramebufferAPPLE != nullptr)
        {
            gl.glResolveMultisampleFramebufferAPPLE();
        }
    }

    SendFrameResolvedToRenderDelegate();

    // A window whose provider presents from its own thread gets the target
    // itself, scaled there; the copy here is made only when the back buffer
    // is read first.
    ShellGLProvider* provider = GLProvider();
    surface->systemPending = surface->targetColorRT != 0 && surface->systemIsWindow && provider != nullptr && provider->PresentsLater();
    // Without a target texture the image already is in the system framebuffer, and there is
    // nothing to copy.
    if (surface->targetColorRT != 0 && !surface->systemPending)
        CopyTargetToSystem(surface);

    if (IsDiscardSupported())
    {
        if (surface->msaaFB != 0)
        {
            NorvaBindFramebuffer(kReadFramebuffer, surface->msaaFB);
            DiscardAttachments(surface, GL_READ_FRAMEBUFFER, true, false);
        }
        // A pending target keeps its contents, since the presenting thread or a late copy still
        // has to read them.
        if (surface->targetFB != 0 && !surface->systemPending)
        {
            NorvaBindFramebuffer(kDrawFramebuffer, surface->targetFB);
            DiscardAttachments(surface, GL_DRAW_FRAMEBUFFER, true, false);
        }
        NorvaBindFramebuffer(kDrawFramebuffer, surface->systemFB);
        // The colour here is about to be shown, so just depth and stencil are given up.
        DiscardAttachments(surface, GL_DRAW_FRAMEBUFFER, false, surface->systemIsWindow);
    }
}

void PresentGLES(NorvaDisplaySurfaceGLES* surface)
{
    const bool pending = surface->systemPending;
    // Cleared before the early return, so a surface that is not shown carries no stale request
    // into its next frame.
    surface->systemPending = false;
    // A display without a window has nothing to show: its image stays in the system renderbuffer,
    // where ReadSystemPixelsGLES finds it.
    if (surface->context == kGLNoNativeContext || !surface->systemBuilt || !surface->systemIsWindow)
        return;
    ShellGLProvider* provider = GLProvider();
    if (pending)
    {
        SurfaceContextScope scope(surface);
        if (provider != nullptr && provider->PresentTextureLater(surface->targetColorRT, int32_t(surface->targetW), int32_t(surface->targetH),
                                                                 int32_t(surface->systemW), int32_t(surface->systemH)))
            return;
        // The provider did not take the texture, so the copy that was put off is made now and the
        // window is shown from this thread below.
        CopyTargetToSystem(surface);
    }
    else if (surface->targetColorRT == 0 && provider != nullptr && provider->PresentsLater())
    {
        // Drawn into the window itself: shown from the presenting thread, and
        // the next frame's drawing waits until it is.
        SurfaceContextScope scope(surface);
        if (provider->PresentWindowLater())
            return;
    }
    if (NorvaAppController* controller = NorvaAppController::Get())
        controller->PresentWindow();
}

uint32_t GetRenderingFramebufferGLES(const NorvaDisplaySurfaceGLES* surface)
{
    return surface->msaaFB != 0 ? surface->msaaFB : surface->targetFB != 0 ? surface->targetFB : surface->systemFB;
}

void ClearRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface, const float rgba[4])
{
    if (!Ready() || !surface->systemBuilt)
        return;
    WaitForPresentedFrame();
    SurfaceContextScope scope(surface);
    const ShellGLFunctions& gl = ShellGL();
    NorvaBindFramebuffer(kDrawFramebuffer, GetRenderingFramebufferGLES(surface));
    // glClear obeys the scissor box and the colour mask, so both are opened to reach every pixel.
    // These settings and the clear colour are not put back afterwards.
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glViewport(0, 0, GLsizei(surface->targetW), GLsizei(surface->targetH));
    gl.glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    gl.glClear(GL_COLOR_BUFFER_BIT);
}

bool ReadSystemPixelsGLES(NorvaDisplaySurfaceGLES* surface, uint8_t* rgba)
{
    // The caller's buffer must hold systemW * systemH * 4 bytes, which is 8,294,400 for 1920 x
    // 1080. GL delivers the bottom row first.
    if (!Ready() || !surface->systemBuilt || surface->systemW == 0 || surface->systemH == 0)
        return false;
    if (surface->systemPending)
    {
        // Read before the present: the window gets its copy now and is shown
        // from this thread.
        CopyTargetToSystem(surface);
        // With the flag down and a target texture present, PresentGLES passes both late paths and
        // reaches PresentWindow. The copy is therefore not made twice.
        surface->systemPending = false;
    }
    SurfaceContextScope scope(surface);
    const ShellGLFunctions& gl = ShellGL();
    // Errors left by earlier calls are drained, so that the result below speaks for this read
    // alone.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    NorvaBindFramebuffer(kReadFramebuffer, surface->systemFB);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, GLsizei(surface->systemW), GLsizei(surface->systemH), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return gl.glGetError() == GL_NO_ERROR;
}

SurfaceContextScope::SurfaceContextScope(const NorvaDisplaySurfaceBase* surface)
{
    if (surface == nullptr || (surface->api != 2 && surface->api != 3) || !HasGLContextPlatform())
        return;
    const GLNativeContext wanted = static_cast<const NorvaDisplaySurfaceGLES*>(surface)->context;
    if (wanted == kGLNoNativeContext)
        return;
    // Stays false for other APIs, without a context platform and for a surface without a context;
    // the destructor then does nothing.
    m_Active = true;
    m_Previous = GetCurrentGraphicsContext();
    // A nested scope finds the context already current, changes nothing and so releases nothing.
    // PresentGLES relies on this when it calls CopyTargetToSystem inside its own scope.
    if (m_Previous != wanted)
        m_Changed = ActivateGraphicsContext();
}

SurfaceContextScope::~SurfaceContextScope()
{
    // Releases the context just when none was current before. If a different one was, it is not
    // made current again, so the caller goes on with the surface's context.
    if (m_Active && m_Changed && m_Previous == kGLNoNativeContext)
        ReleaseCurrentGraphicsContext();
}
