/*
 * Turns render target setups into GL framebuffer objects and tracks what one context has bound. A
 * setup is reduced to a key that finds or builds a framebuffer in a cache, then waits as the
 * requested setup until ApplyPendingRenderTarget binds it, copies it to the applied setup and acts
 * on its load actions. Store actions are handled when the next request arrives, while the old
 * target is still bound. When a surface dies, framebuffers built on it are dropped at once by
 * SurfaceDestroyedHere, or queued by SurfaceDestroyedElsewhere until PurgePending runs.
 */
#include "Runtime/GfxDevice/opengles/FramebufferManagerGLES.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"

namespace
{
// A null slot and a flagged surface both count as nothing attached, so a false result also means
// the pointer can be dereferenced.
bool IsPlaceholder(const RenderSurfaceBase* surface)
{
    return surface == nullptr || (surface->flags & kSurfaceFlagPlaceholder) != 0;
}

// The cast is unchecked: it holds only for records that really are RenderSurfaceGLES objects.
const RenderSurfaceGLES* AsGL(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}

// Keeps loops over the fixed-size colour arrays in bounds whatever the caller filled in: -1
// becomes 0, and a count above kMaxSupportedRenderTargets becomes that maximum.
int ColorCountOf(const RenderSurfaceSetup& setup)
{
    return std::clamp(setup.colorCount, 0, static_cast<int>(kMaxSupportedRenderTargets));
}

// True when the rectangle starts at the origin and covers the whole surface; a larger one counts
// too. For a 256x256 surface, (0, 0, 300, 256) is full while (0, 0, 255, 256) is not. A null
// surface is never full.
bool FullTarget(const RectInt& rect, const RenderSurfaceBase* surface)
{
    return surface != nullptr && rect.x == 0 && rect.y == 0 && rect.width >= surface->width && rect.height >= surface->height;
}
} // namespace

// Gives std::map a strict ordering. Colour slots past colorCount, and the depth ids when hasDepth
// is false, are left out, so values in unused fields cannot make two equal setups look different.
// A field added to the key must be compared here too, or distinct framebuffers would share one
// cache entry.
bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const
{
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        if (colorTexture[i] != o.colorTexture[i])
            return colorTexture[i] < o.colorTexture[i];
        if (colorRenderbuffer[i] != o.colorRenderbuffer[i])
            return colorRenderbuffer[i] < o.colorRenderbuffer[i];
    }
    // Reached only when the two differ, so the key without depth sorts first.
    if (hasDepth != o.hasDepth)
        return !hasDepth;
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (depthTexture != o.depthTexture)
            return depthTexture < o.depthTexture;
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    if (depthSlice != o.depthSlice)
        return depthSlice < o.depthSlice;
    return cubeFace < o.cubeFace;
}

FramebufferKeyGLES FramebufferManagerGLES::MakeKey(const RenderSurfaceSetup& setup)
{
    FramebufferKeyGLES key;
    int count = ColorCountOf(setup);
    // A lone placeholder means depth-only rendering, so it gets the same key as a setup with no
    // colour at all. With two or more slots the count stays, because a placeholder in slot 0 must
    // not shift slot 1 to another attachment point.
    if (count == 1 && IsPlaceholder(setup.color[0]))
        count = 0;
    key.colorCount = count;
    bool layered = false;
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceBase* c = setup.color[i];
        if (IsPlaceholder(c))
            continue;
        key.colorTexture[i] = c->textureID.m_ID;
        key.colorRenderbuffer[i] = AsGL(c)->renderbuffer;
        // One non-flat colour attachment is enough to make slice and face count; the depth surface
        // has no say in it.
        layered = layered || c->dim != kTexDim2D;
    }
    if (!IsPlaceholder(setup.depth))
    {
        key.hasDepth = true;
        key.depthTexture = setup.depth->textureID.m_ID;
        key.depthRenderbuffer = AsGL(setup.depth)->renderbuffer;
        key.stencilRenderbuffer = AsGL(setup.depth)->stencilRenderbuffer;
    }
    key.mipLevel = setup.mipLevel;
    // Slice and face pick a layer of volume, array and cube attachments
    // only: flat ones attach the same way whichever the caller named, and
    // the shell's registered framebuffers (the window's has no attachments
    // to remake) are found under every spelling.
    key.depthSlice = layered ? setup.depthSlice : 0;
    key.cubeFace = layered ? setup.cubeFace : 0;
    return key;
}

// The two back-buffer records belong to this object until the destructor hands them back. Until
// SetBackBufferFramebuffer runs, the default target is framebuffer 0, which is marked as valid in
// any context.
FramebufferManagerGLES::FramebufferManagerGLES(GfxDeviceGLES& device, ContextStateGLES& context)
    : m_Device(device), m_Context(context)
{
    m_BackBufferColor = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(true));
    m_BackBufferDepth = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(false));
    m_DefaultFramebuffer = {0, kGLAnyNativeContext};
}

FramebufferManagerGLES::~FramebufferManagerGLES()
{
    // Framebuffers are objects of this context; they can only be deleted
    // while it is current.
    GLLayerGLES& api = m_Device.Api();
    if (api.GetContext() == m_Context.key || m_Context.key == 1)
    {
        // The blitter's GL objects have to go while the context is current; the blitter object
        // itself is freed further down in either case.
        if (m_Blitter != nullptr)
            m_Blitter->Release();
        // Name 0 is no deletable object, and entries marked for any context are not owned by this
        // one.
        for (auto& entry : m_Cache)
            if (entry.second.name != 0 && entry.second.owner != kGLAnyNativeContext)
                api.Api().glDeleteFramebuffers(1, &entry.second.name);
    }
    m_Cache.clear();
    if (m_Blitter != nullptr)
        NORVA_DELETE(m_Blitter, kMemGfxDevice);
    m_Device.DeallocRenderSurface(m_BackBufferColor);
    m_Device.DeallocRenderSurface(m_BackBufferDepth);
}

// Face and slice of -1 mean that no single layer is picked. The setup holds pointers to the
// records, not copies, so later changes to the records show through it.
void FramebufferManagerGLES::RebuildDefaultSetup()
{
    m_Default = RenderSurfaceSetup();
    m_Default.color[0] = m_BackBufferColor;
    m_Default.colorCount = 1;
    m_Default.depth = m_BackBufferDepth;
    m_Default.mipLevel = 0;
    m_Default.cubeFace = -1;
    m_Default.depthSlice = -1;
}

// Brings the manager into step with its context: resets the back-buffer records, reads the real
// binding, binds a target and finally deletes framebuffers whose surfaces died while another
// context was current. It calls GL, so the context must be current.
void FramebufferManagerGLES::AdoptBackBuffer()
{
    for (RenderSurfaceGLES* record : {m_BackBufferColor, m_BackBufferDepth})
    {
        const bool color = record == m_BackBufferColor;
        // These five fields are saved before the memset wipes the record and written back below;
        // other fields restart from zero or from the constants set here.
        const int32_t width = record->width, height = record->height;
        const uint32_t renderbuffer = record->renderbuffer, formatRow = record->formatRow;
        const TextureID texture = record->textureID;
        std::memset(static_cast<void*>(record), 0, sizeof(RenderSurfaceGLES));
        record->samples = 1;
        record->depth = 1;
        record->dim = kTexDim2D;
        record->colorSurface = color ? 1 : 0;
        record->backBuffer = 1;
        // A context that adopts its records again keeps what the shell gave it.
        record->width = width;
        record->height = height;
        record->renderbuffer = renderbuffer;
        record->formatRow = formatRow;
        record->textureID = texture;
    }
    RebuildDefaultSetup();
    m_Bound = m_Device.Api().GetFramebufferBinding(0);
    // The viewport and scissor GL now holds are unknown, so the cached copies must not suppress
    // the next glViewport and glScissor calls.
    m_ViewportApplied = m_ScissorApplied = false;
    if (!m_RequestedValid)
        RequestDefaultTarget(0);
    // An earlier request may already have been applied, and ApplyPendingRenderTarget would then
    // return at once; setting the flag forces a new bind.
    m_Pending = true;
    ApplyPendingRenderTarget();
    PurgePending();
}

// Enters a framebuffer made elsewhere under the key of its surfaces, so that MakeFramebuffer finds
// it instead of building one. An entry already stored under that key is replaced.
void FramebufferManagerGLES::RegisterExternalFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.cubeFace = -1;
    setup.depthSlice = -1;
    // Framebuffer 0 exists in each context, so it gets no particular owner. Other framebuffer
    // names mean something only in the context that created them, hence the current one is
    // recorded.
    const GLNativeContext owner = framebuffer == 0 ? kGLAnyNativeContext : m_Device.Api().GetContext();
    m_Cache[MakeKey(setup)] = FramebufferHandleGLES{framebuffer, owner};
}

// Copies the given records into the manager's own, so setups that already point at
// m_BackBufferColor or m_BackBufferDepth stay valid. A null argument leaves that record as it was.
void FramebufferManagerGLES::SetBackBufferFramebuffer(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        std::memcpy(static_cast<void*>(m_BackBufferColor), color, sizeof(RenderSurfaceGLES));
        m_BackBufferColor->backBuffer = 1;
        m_BackBufferColor->colorSurface = 1;
    }
    if (depth != nullptr)
    {
        std::memcpy(static_cast<void*>(m_BackBufferDepth), depth, sizeof(RenderSurfaceGLES));
        m_BackBufferDepth->backBuffer = 1;
        m_BackBufferDepth->colorSurface = 0;
    }
    RebuildDefaultSetup();
    // Finds the entry left by RegisterExternalFramebuffer if the ids match. Registration therefore
    // has to come first; otherwise a new framebuffer is built around these surfaces.
    m_DefaultFramebuffer = MakeFramebuffer(m_Default);
    // Setups that name the back-buffer records now attach other objects.
    if (m_RequestedValid && (SetupUsesSurface(m_Requested, m_BackBufferColor) || SetupUsesSurface(m_Requested, m_BackBufferDepth)))
    {
        // RequestRenderTarget writes to m_Requested while reading its argument, so it gets a copy.
        // The call looks up the framebuffer again and also resets viewport and scissor to the full
        // target.
        const RenderSurfaceSetup again = m_Requested;
        RequestRenderTarget(again);
    }
}

// Lookup only: a miss returns kDeadFramebufferGLES and creates nothing.
FramebufferHandleGLES FramebufferManagerGLES::FindFramebuffer(const RenderSurfaceSetup& setup) const
{
    auto it = m_Cache.find(MakeKey(setup));
    return it != m_Cache.end() ? it->second : kDeadFramebufferGLES;
}

// A framebuffer whose attachments all carry one label takes it, so debuggers
// show which render texture it draws into.
void FramebufferManagerGLES::LabelFramebuffer(const FramebufferHandleGLES& framebuffer, const RenderSurfaceSetup& setup,
                                              const FramebufferKeyGLES& key)
{
    GLLayerGLES& layer = m_Device.Api();
    const auto labelOf = [&](const RenderSurfaceBase* surface) {
        char text[129] = {};
        GLsizei length = 0;
        const GLESTexture* texture = m_Device.FindTexture(surface->textureID);
        if (texture != nullptr && texture->name != 0)
            layer.GetObjectLabel(7, texture->name, sizeof(text), &length, text);
        else if (AsGL(surface)->renderbuffer != 0)
            layer.GetObjectLabel(8, AsGL(surface)->renderbuffer, sizeof(text), &length, text);
        // The reported length is clamped to 0..128, so the string never reads past the 129-byte
        // buffer. A surface with neither texture nor renderbuffer gives an empty label.
        return std::string(text, static_cast<size_t>(std::clamp<GLsizei>(length, 0, 128)));
    };
    std::string label;
    bool any = false;
    // The first label is taken as it is, and a later mismatch empties it for good. "A", "A" gives
    // "A"; "A", "B", "B" gives "", since the last "B" differs from the emptied label and clears it
    // again.
    const auto join = [&](const RenderSurfaceBase* surface) {
        const std::string own = labelOf(surface);
        if (!any)
            label = own;
        else if (own != label)
            label.clear();
        any = true;
    };
    for (int i = 0; i < key.colorCount; ++i)
        if (!IsPlaceholder(setup.color[i]))
            join(setup.color[i]);
    if (key.hasDepth)
        join(setup.depth);
    if (any && !label.empty())
        layer.SetObjectLabel(9, framebuffer.name, -1, label.c_str());
}

// Returns the cached framebuffer for the setup or builds, labels and caches a new one. Building
// binds the new object for a while, so the binding found on entry is put back before returning and
// m_Bound stays correct.
FramebufferHandleGLES FramebufferManagerGLES::MakeFramebuffer(const RenderSurfaceSetup& setup)
{
    const FramebufferKeyGLES key = MakeKey(setup);
    auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;

    GLLayerGLES& layer = m_Device.Api();
    const GLFunctionsGLES& gl = layer.Api();
    const GraphicsCapsGLES& caps = layer.CapsGL();
    const GLEnumTablesGLES& tables = layer.Tables();
    const FramebufferHandleGLES previous = layer.GetFramebufferBinding(0);
    const FramebufferHandleGLES framebuffer = layer.CreateFramebuffer();
    layer.BindFramebuffer(0, framebuffer);
    const GLenum target = tables.FramebufferTarget(0);

    const int colorCount = key.colorCount;
    GLenum drawBuffers[kMaxSupportedRenderTargets];
    for (int i = 0; i < colorCount; ++i)
    {
        const RenderSurfaceBase* c = setup.color[i];
        // Slots without a surface keep GL_NONE, so shader output i still goes to attachment i.
        // With a placeholder in slot 0 and a surface in slot 1 the list is GL_NONE,
        // GL_COLOR_ATTACHMENT1.
        drawBuffers[i] = GL_NONE;
        if (IsPlaceholder(c))
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        drawBuffers[i] = attachment;
        const RenderSurfaceGLES* surface = AsGL(c);
        const GLESTexture* texture = m_Device.FindTexture(c->textureID);
        // Without a usable GL texture the surface is backed by a renderbuffer, which has no mip
        // levels, layers or faces to choose from.
        if (texture == nullptr || texture->name == 0 || surface->formatRow == 0)
        {
            gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->renderbuffer);
            continue;
        }
        int level = setup.mipLevel;
        if (level != 0 && !caps.hasTextureMaxLevel)
        {
            WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
            level = 0;
        }
        const int dim = texture->dimension;
        if (dim == kTexDim3D || dim == kTexDim2DArray || dim == kTexDimCubeArray)
        {
            // Slice -1 attaches all layers at once where glFramebufferTexture is available.
            // Otherwise a single layer is attached, and -1 is raised to layer 0.
            if (setup.depthSlice == -1 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(target, attachment, texture->name, level);
            else
                gl.glFramebufferTextureLayer(target, attachment, texture->name, level, std::max(setup.depthSlice, 0));
        }
        else if (dim == kTexDimCube)
        {
            if (setup.depthSlice == -1 && setup.cubeFace == -1 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(target, attachment, texture->name, level);
            else
            {
                // GL numbers the six face targets consecutively from positive X, so cubeFace 3
                // gives negative Y. Values of 6 and above end at the last face, and negative ones
                // stay on the first.
                GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X;
                if (setup.cubeFace >= 6)
                    face = GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
                else if (setup.cubeFace >= 0)
                    face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(setup.cubeFace);
                gl.glFramebufferTexture2D(target, attachment, face, texture->name, level);
            }
        }
        else if (c->samples > 1 && caps.hasMultisampledRenderToTexture && gl.glFramebufferTexture2DMultisampleEXT != nullptr)
            gl.glFramebufferTexture2DMultisampleEXT(target, attachment, GL_TEXTURE_2D, texture->name, level, c->samples);
        else
            gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture->name, level);
    }

    if (key.hasDepth)
    {
        const RenderSurfaceGLES* depth = AsGL(setup.depth);
        const GLESTexture* texture = m_Device.FindTexture(depth->textureID);
        const bool formatHasStencil = tables.IsDepthStencilFormat(depth->formatRow);
        if (texture != nullptr && texture->name != 0)
        {
            gl.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture->name, 0);
            // A separate stencil buffer wins over stencil packed into the depth texture. With
            // neither, texture 0 leaves the stencil point empty.
            if (depth->stencilRenderbuffer != 0)
                gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->stencilRenderbuffer);
            else if (formatHasStencil && !caps.isDepthCubeMapUnusable)
                gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture->name, 0);
            else
                gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        }
        else
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // A packed depth-stencil renderbuffer is attached to both points; 0 means no stencil.
            const GLuint stencil = depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer : formatHasStencil ? depth->renderbuffer : 0;
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }

    // Draw buffers are part of the framebuffer object's state, so setting them once while it is
    // bound is enough. Without MRT support GL's initial choice of GL_COLOR_ATTACHMENT0 already
    // fits a single colour target.
    if (colorCount >= 1 && caps.hasMRT)
        layer.SetDrawBuffers(colorCount, drawBuffers);
    else if (colorCount == 0)
    {
        // A depth-only framebuffer has no colour attachment to draw into, so its colour output is
        // switched off.
        const GLenum none = GL_NONE;
        layer.SetDrawBuffers(1, &none);
    }

    if (caps.hasDebugLabel)
        LabelFramebuffer(framebuffer, setup, key);

    layer.BindFramebuffer(0, previous);
    m_Cache[key] = framebuffer;
    return framebuffer;
}

// A repeated request for the same attachments returns early and keeps the current viewport and
// scissor. Load and store actions are not part of the key, so they do not make a request count as
// new; kRenderTargetApplyAtOnce skips the test and binds immediately.
void FramebufferManagerGLES::SetRenderTargets(const RenderSurfaceSetup& setup)
{
    if ((setup.flags & kRenderTargetApplyAtOnce) == 0 && m_RequestedValid && MakeKey(setup) == MakeKey(m_Requested))
        return;
    RequestRenderTarget(setup);
    if ((setup.flags & kRenderTargetApplyAtOnce) != 0)
        ApplyPendingRenderTarget();
}

// Records the new target without binding it. ApplyPendingRenderTarget does that later, so several
// requests in a row cost one bind. Viewport and scissor fall back to the full size of the new
// target, so custom ones must be set after this call.
void FramebufferManagerGLES::RequestRenderTarget(const RenderSurfaceSetup& setup)
{
    // Store actions of what is bound now: discard becomes an invalidation.
    if (m_AppliedValid)
    {
        bool colors[kMaxSupportedRenderTargets] = {};
        bool any = false;
        const int count = ColorCountOf(m_Applied);
        for (int i = 0; i < count; ++i)
        {
            if (m_Applied.colorStoreAction[i] == 1)
            {
                colors[i] = true;
                any = true;
                // Cleared once collected, so that a second request made before the next bind does
                // not invalidate the same attachment again.
                m_Applied.colorStoreAction[i] = 0;
            }
        }
        const bool depth = m_Applied.depthStoreAction == 1;
        m_Applied.depthStoreAction = 0;
        if (any || depth)
            InvalidateAttachments(colors, count, depth, true, m_Applied);
    }
    m_Requested = setup;
    m_Requested.colorCount = ColorCountOf(setup);
    m_RequestedValid = true;
    m_Pending = true;
    // The size comes from colour slot 0, or from depth when there are no colours: a depth-only
    // 1024x1024 target gets the viewport (0, 0, 1024, 1024). If that surface is null the size is
    // 0x0.
    const RenderSurfaceBase* first = m_Requested.colorCount > 0 ? m_Requested.color[0] : m_Requested.depth;
    const int32_t width = first != nullptr ? first->width : 0;
    const int32_t height = first != nullptr ? first->height : 0;
    m_RequestedViewport = RectInt(0, 0, width, height);
    m_RequestedScissor = RectInt(0, 0, width, height);
    m_RequestedFramebuffer = MakeFramebuffer(m_Requested);
}

// Works on a copy, so m_Default itself keeps its load actions while the two back-buffer records
// take the new one.
void FramebufferManagerGLES::RequestDefaultTarget(uint8_t loadAction)
{
    RenderSurfaceSetup setup = m_Default;
    setup.colorLoadAction[0] = loadAction;
    setup.depthLoadAction = loadAction;
    m_BackBufferColor->loadAction = loadAction;
    m_BackBufferDepth->loadAction = loadAction;
    RequestRenderTarget(setup);
}

// Makes the setup the applied one and binds its framebuffer. m_Bound is updated together with the
// GL binding because InvalidateAttachments reads it to choose between window and object attachment
// names.
void FramebufferManagerGLES::BindTarget(const RenderSurfaceSetup& setup, const FramebufferHandleGLES& framebuffer)
{
    // Every draw into a target binds it here first.
    if (framebuffer == m_DefaultFramebuffer)
        m_Device.WaitForShellBeforeBackBuffer();
    m_Applied = setup;
    m_AppliedValid = true;
    m_Bound = framebuffer;
    m_Device.Api().BindFramebuffer(0, framebuffer);
    ApplyViewportAndScissor();
}

// Sends a rectangle to GL only if it differs from the last one sent. A cleared m_ViewportApplied
// or m_ScissorApplied marks GL's value as unknown and forces the call.
void FramebufferManagerGLES::ApplyViewportAndScissor()
{
    const GLFunctionsGLES& gl = m_Device.Api().Api();
    if (!m_ViewportApplied || !(m_AppliedViewport == m_RequestedViewport))
    {
        gl.glViewport(m_RequestedViewport.x, m_RequestedViewport.y, m_RequestedViewport.width, m_RequestedViewport.height);
        m_AppliedViewport = m_RequestedViewport;
        m_ViewportApplied = true;
    }
    if (!m_ScissorApplied || !(m_AppliedScissor == m_RequestedScissor))
    {
        gl.glScissor(m_RequestedScissor.x, m_RequestedScissor.y, m_RequestedScissor.width, m_RequestedScissor.height);
        m_AppliedScissor = m_RequestedScissor;
        m_ScissorApplied = true;
    }
}

// Binds the requested target, then uses up its load actions. Nothing happens unless m_Pending is
// set, so it can be called ahead of any work that needs the target.
void FramebufferManagerGLES::ApplyPendingRenderTarget()
{
    if (!m_Pending)
        return;
    if (!m_RequestedValid)
        RequestRenderTarget(m_Default);
    BindTarget(m_Requested, m_RequestedFramebuffer);
    m_Device.GeneratePendingMips();

    const int count = ColorCountOf(m_Requested);
    bool dontCare[kMaxSupportedRenderTargets] = {};
    bool anyColor = false;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* c = m_Requested.color[i];
        dontCare[i] = m_Requested.colorLoadAction[i] == kGfxRTLoadActionDontCare && !IsPlaceholder(c);
        anyColor = anyColor || dontCare[i];
        // Load actions count once. If the same target is bound again, for instance after
        // MarkStateChanged, its contents must survive and not be discarded a second time.
        m_Requested.colorLoadAction[i] = 0;
        if (c != nullptr)
        {
            c->loadAction = 0;
            // Both flags are needed to queue the surface. Queuing comes after GeneratePendingMips
            // above, so a target that is only now being bound is not part of that pass.
            if ((c->flags & (kSurfaceFlagMipmapped | kSurfaceFlagAutoMips)) == (kSurfaceFlagMipmapped | kSurfaceFlagAutoMips))
                m_Device.AddPendingMips(c);
        }
    }
    const bool depthDontCare = m_Requested.depthLoadAction == kGfxRTLoadActionDontCare && !IsPlaceholder(m_Requested.depth);
    m_Requested.depthLoadAction = 0;
    if (m_Requested.depth != nullptr)
        m_Requested.depth->loadAction = 0;
    // BindTarget copied the setup before its load actions were reset, so the applied copy is
    // refreshed here. ClearWithStates below also takes its colour count from it.
    m_Applied = m_Requested;
    if (m_Device.Api().CapsGL().hasInvalidateFramebuffer && (anyColor || depthDontCare))
        InvalidateAttachments(dontCare, count, depthDontCare, false, m_Requested);
    // An attachment whose contents are not needed starts from a known value,
    // which also spares a tiled GPU loading it.
    if (dontCare[0] || depthDontCare)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Stencil has no load action of its own in this code and follows depth. Colour starts as
        // opaque black, depth as 1.0 and stencil as 0.
        ClearWithStates(dontCare[0], depthDontCare, depthDontCare, black, 0, 1.0f);
    }
    m_Pending = false;
}

// Tells GL that the chosen attachments of the bound framebuffer may lose their contents. It acts
// on whatever is bound, so it has to run before a switch to another target.
void FramebufferManagerGLES::InvalidateAttachments(const bool colors[kMaxSupportedRenderTargets], int colorCount, bool depth,
                                                   bool explicitDepth, const RenderSurfaceSetup& setup)
{
    GLLayerGLES& layer = m_Device.Api();
    if (!layer.CapsGL().hasInvalidateFramebuffer)
        return;
    // Framebuffer 0 takes GL_COLOR, GL_DEPTH and GL_STENCIL, while framebuffer objects take
    // attachment names. Colours 0 and 2 plus depth on an object give four entries: attachments 0
    // and 2, depth and stencil.
    const bool defaultFramebuffer = m_Bound.name == 0;
    GLenum list[kMaxSupportedRenderTargets + 2];
    int n = 0;
    for (int j = 0; j < colorCount && j < kMaxSupportedRenderTargets; ++j)
        if (colors[j])
            list[n++] = defaultFramebuffer ? GL_COLOR : GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(j);
    if (depth)
    {
        bool add = true;
        // Store actions on the window's framebuffer drop depth only if its format really has
        // depth; other callers skip this test.
        if (defaultFramebuffer && explicitDepth)
            add = setup.depth != nullptr && (layer.Tables().FormatRow(AsGL(setup.depth)->formatRow).flags & kGLFormatDepth) != 0;
        if (add)
        {
            list[n++] = defaultFramebuffer ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
            list[n++] = defaultFramebuffer ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
        }
    }
    if (n == 0)
        return;
    const GLenum target = layer.Tables().FramebufferTarget(0);
    if (layer.Api().glInvalidateFramebuffer != nullptr)
        layer.Api().glInvalidateFramebuffer(target, n, list);
}

// Only depth and stencil of framebuffer 0 are dropped, as colour still has to be shown. With
// another framebuffer bound this does nothing.
void FramebufferManagerGLES::InvalidateDefaultDepthAtFrameEnd()
{
    if (m_Bound.name != 0 || !m_Device.Api().CapsGL().hasInvalidateFramebuffer)
        return;
    const bool none[kMaxSupportedRenderTargets] = {};
    InvalidateAttachments(none, 0, true, false, m_Applied);
}

// glClear obeys the colour, depth and stencil write masks, so states with writes enabled are
// applied before the clear, but only for the buffers being cleared. The target must already be
// applied, because the blend state is set up for the colour count of m_Applied.
void FramebufferManagerGLES::ClearWithStates(bool color, bool depth, bool stencil, const float clearColor[4], int stencilValue, float depthValue)
{
    GLbitfield mask = 0;
    if (color)
    {
        const DeviceBlendState* blend = m_Device.BlendWithWriteMask(m_Device.GetCurrentBlendState(), 15);
        m_Device.ApplyBlendState(blend, std::max(1, ColorCountOf(m_Applied)));
        mask |= GL_COLOR_BUFFER_BIT;
        if (m_Device.Api().CapsGL().hasNVCoverageSample)
            mask |= 0x8000;
    }
    if (depth)
    {
        m_Device.ApplyDepthState(m_Device.DepthWithWrites(m_Device.GetCurrentDepthState()));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        m_Device.SetStencilState(m_Device.StencilWithWriteMask(m_Device.GetCurrentStencilState()), m_Device.GetCurrentStencilRef());
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    m_Device.Api().Clear(mask, clearColor, depthValue, stencilValue, false);
}

// Clears the current target, binding it first if a request is still waiting. Flags for buffers the
// target does not have are dropped.
void FramebufferManagerGLES::Clear(uint32_t flags, const float color[4], float depth, int stencil)
{
    if (m_Pending && m_RequestedValid)
    {
        const RenderSurfaceBase* first = m_Requested.colorCount > 0 ? m_Requested.color[0] : nullptr;
        // A clear over the full target replaces the old contents anyway, so the load action is
        // reset and ApplyPendingRenderTarget does not clear the same attachment beforehand.
        if (FullTarget(m_RequestedViewport, first))
        {
            if ((flags & kGfxClearColor) != 0)
                m_Requested.colorLoadAction[0] = 0;
            if ((flags & kGfxClearDepth) != 0)
                m_Requested.depthLoadAction = 0;
        }
    }
    ApplyPendingRenderTarget();
    const RenderSurfaceBase* firstColor = m_Applied.colorCount > 0 ? m_Applied.color[0] : nullptr;
    const bool doColor = (flags & kGfxClearColor) != 0 && !IsPlaceholder(firstColor);
    const bool hasDepth = !IsPlaceholder(m_Applied.depth);
    const bool doDepth = (flags & kGfxClearDepth) != 0 && hasDepth;
    bool doStencil = false;
    // Stencil is cleared for the back buffer, a packed depth-stencil format or a separate stencil
    // renderbuffer. The back buffer needs no format check, since GL ignores a clear of a buffer
    // that does not exist.
    if ((flags & kGfxClearStencil) != 0 && hasDepth)
        doStencil = m_Applied.depth->backBuffer != 0 || m_Device.Api().Tables().IsDepthStencilFormat(AsGL(m_Applied.depth)->formatRow) ||
                    AsGL(m_Applied.depth)->stencilRenderbuffer != 0;
    ClearWithStates(doColor, doDepth, doStencil, color, stencil, depth);
}

void FramebufferManagerGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The mark on the surface is set on all devices. Store actions serve only to trigger
    // invalidation, so without that capability the rest is skipped.
    surface->loadAction = kGfxRTLoadActionDontCare;
    if (!m_Device.Api().CapsGL().hasInvalidateFramebuffer)
        return;
    const int count = ColorCountOf(m_Requested);
    for (int i = 0; i < count; ++i)
        if (m_Requested.color[i] == surface)
            m_Requested.colorStoreAction[i] = 1;
    if (surface->colorSurface == 0 && m_Requested.depth == surface)
        m_Requested.depthStoreAction = 1;
}

// While a target is waiting the rectangle is only remembered, and BindTarget sends it after the
// switch. Sending it earlier would change the state of the old target.
void FramebufferManagerGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_Pending && m_AppliedValid)
        ApplyViewportAndScissor();
}

void FramebufferManagerGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_Pending && m_AppliedValid)
        ApplyViewportAndScissor();
}

// For use after other code has changed GL state: the binding is read back, the cached rectangles
// are no longer relied on, and the next ApplyPendingRenderTarget binds the requested target again.
void FramebufferManagerGLES::MarkStateChanged()
{
    m_Bound = m_Device.Api().GetFramebufferBinding(0);
    m_ViewportApplied = m_ScissorApplied = false;
    m_Pending = true;
}

// Compares record pointers, not GL ids. The surface must not be null, since null would match a
// setup without depth.
bool FramebufferManagerGLES::SetupUsesSurface(const RenderSurfaceSetup& setup, const RenderSurfaceBase* surface) const
{
    const int count = ColorCountOf(setup);
    for (int i = 0; i < count; ++i)
        if (setup.color[i] == surface)
            return true;
    return setup.depth == surface;
}

// Removes pointers to a dying record so that none is left dangling. Remaining colours close up, so
// A, B, C without B becomes A, C with a count of 2. The setup no longer describes what was asked
// for, hence valid is cleared.
void FramebufferManagerGLES::DropSurfaceFromSetup(RenderSurfaceSetup& setup, const RenderSurfaceBase* surface, bool& valid)
{
    if (!SetupUsesSurface(setup, surface))
        return;
    int out = 0;
    const int count = ColorCountOf(setup);
    for (int i = 0; i < count; ++i)
        if (setup.color[i] != surface)
            setup.color[out++] = setup.color[i];
    for (int i = out; i < kMaxSupportedRenderTargets; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = out;
    if (setup.depth == surface)
        setup.depth = nullptr;
    valid = false;
}

// Runs without GL calls, because this manager's context need not be current. The ids are copied
// into queues, as the record may be gone by the time PurgePending uses them.
void FramebufferManagerGLES::SurfaceDestroyedElsewhere(RenderSurfaceBase* surface)
{
    DropSurfaceFromSetup(m_Requested, surface, m_RequestedValid);
    DropSurfaceFromSetup(m_Applied, surface, m_AppliedValid);
    if (surface->textureID.IsValid())
        m_PendingTextureDeletes.push_back(surface->textureID.m_ID);
    const RenderSurfaceGLES* gl = AsGL(surface);
    // Zero must stay out of the queue: it stands for no renderbuffer, and PurgePending would match
    // it against texture-backed framebuffers that have zero in that field.
    if (gl->renderbuffer != 0)
        m_PendingRenderbufferDeletes.push_back(gl->renderbuffer);
    if (gl->stencilRenderbuffer != 0)
        m_PendingRenderbufferDeletes.push_back(gl->stencilRenderbuffer);
}

// Detaches the attachments, deletes the framebuffer and erases its entry. It may change the GL
// binding, so callers restore it or read m_Bound again afterwards.
void FramebufferManagerGLES::DeleteCachedFramebuffer(std::map<FramebufferKeyGLES, FramebufferHandleGLES>::iterator it)
{
    GLLayerGLES& layer = m_Device.Api();
    FramebufferHandleGLES handle = it->second;
    const FramebufferKeyGLES& key = it->first;
    // The display's own framebuffers belong to the shell; only forget them.
    const bool registered = handle.name == m_DefaultFramebuffer.name && handle.owner == m_DefaultFramebuffer.owner;
    if (handle.name != 0 && !registered)
    {
        layer.BindFramebuffer(0, handle);
        const GLenum target = layer.Tables().FramebufferTarget(0);
        for (int i = 0; i < key.colorCount; ++i)
            layer.Api().glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_TEXTURE_2D, 0, 0);
        if (key.hasDepth)
        {
            // Attaching renderbuffer 0 empties the point whether a texture or a renderbuffer was
            // there.
            layer.Api().glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            layer.Api().glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        FramebufferHandleGLES replacement = {0, kGLAnyNativeContext};
        layer.DeleteFramebuffer(handle, replacement);
    }
    // Erased last, because key refers to data inside this map entry.
    m_Cache.erase(it);
}

// Needs the context to be current. It deletes the cached framebuffers that use the surface and, if
// the surface was part of the requested or applied target, switches to one that still exists.
void FramebufferManagerGLES::SurfaceDestroyedHere(RenderSurfaceBase* surface)
{
    GLLayerGLES& layer = m_Device.Api();
    const FramebufferHandleGLES previous = layer.GetFramebufferBinding(0);
    bool previousDeleted = false;
    const uint32_t textureID = surface->textureID.m_ID;
    const RenderSurfaceGLES* gl = AsGL(surface);
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        const FramebufferKeyGLES& key = it->first;
        bool uses = false;
        // Ids of 0 are ignored; otherwise a surface without a texture would match all
        // renderbuffer-backed entries.
        for (int i = 0; i < key.colorCount && !uses; ++i)
            uses = (textureID != 0 && key.colorTexture[i] == textureID) || (gl->renderbuffer != 0 && key.colorRenderbuffer[i] == gl->renderbuffer);
        if (!uses && key.hasDepth)
            uses = (textureID != 0 && key.depthTexture == textureID) || (gl->renderbuffer != 0 && key.depthRenderbuffer == gl->renderbuffer) ||
                   (gl->stencilRenderbuffer != 0 && key.stencilRenderbuffer == gl->stencilRenderbuffer);
        if (!uses)
        {
            ++it;
            continue;
        }
        if (it->second == previous)
            previousDeleted = true;
        // Erasing from a std::map invalidates only the erased iterator, so the next one is taken
        // beforehand.
        auto next = std::next(it);
        DeleteCachedFramebuffer(it);
        it = next;
    }
    // The earlier binding is restored only if it survived; binding a deleted name would be wrong.
    if (!previousDeleted)
        layer.BindFramebuffer(0, previous);
    m_Bound = layer.GetFramebufferBinding(0);

    const bool requestedUsed = m_RequestedValid && SetupUsesSurface(m_Requested, surface);
    const bool appliedUsed = m_AppliedValid && SetupUsesSurface(m_Applied, surface);
    if (requestedUsed)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        m_RequestedValid = false;
    }
    // Cleared before RequestRenderTarget can run below, so that it does not act on store actions
    // of a setup naming the destroyed surface.
    if (appliedUsed)
        m_AppliedValid = false;
    if (!m_AppliedValid)
    {
        // If only the applied target was lost, the requested one is bound right away. If both were
        // lost, the default target takes over.
        if (m_RequestedValid)
        {
            BindTarget(m_Requested, MakeFramebuffer(m_Requested));
            m_Pending = false;
        }
        else
        {
            RequestRenderTarget(m_Default);
            BindTarget(m_Requested, m_RequestedFramebuffer);
            m_Pending = false;
        }
    }
    else if (!m_RequestedValid)
        RequestRenderTarget(m_Default);
}

// Deletes the framebuffers whose surfaces were reported through SurfaceDestroyedElsewhere. It
// needs the context to be current and returns at once when both queues are empty.
void FramebufferManagerGLES::PurgePending()
{
    if (m_PendingTextureDeletes.empty() && m_PendingRenderbufferDeletes.empty())
        return;
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        const FramebufferKeyGLES& key = it->first;
        bool uses = false;
        for (uint32_t id : m_PendingTextureDeletes)
        {
            for (int i = 0; i < key.colorCount && !uses; ++i)
                uses = key.colorTexture[i] == id;
            uses = uses || (key.hasDepth && key.depthTexture == id);
        }
        // Renderbuffers are compared only for real framebuffer objects, as framebuffer 0 has no
        // renderbuffers attached. A match found through a texture makes the search unnecessary.
        if (!uses && it->second.name != 0)
        {
            for (uint32_t rb : m_PendingRenderbufferDeletes)
            {
                for (int i = 0; i < key.colorCount && !uses; ++i)
                    uses = key.colorRenderbuffer[i] == rb;
                uses = uses || (key.hasDepth && (key.depthRenderbuffer == rb || key.stencilRenderbuffer == rb));
            }
        }
        auto next = std::next(it);
        if (uses)
            DeleteCachedFramebuffer(it);
        it = next;
    }
    m_PendingTextureDeletes.clear();
    m_PendingRenderbufferDeletes.clear();
    // Deleting may have changed the binding, so it is read back from the layer.
    m_Bound = m_Device.Api().GetFramebufferBinding(0);
}

// Forgets the cache without deleting anything in GL, so it fits the case where the context's
// objects are already gone. Registered framebuffers are forgotten too and must be registered again
// to be found.
void FramebufferManagerGLES::DropAll()
{
    m_Cache.clear();
    m_RequestedValid = m_AppliedValid = false;
    m_Pending = true;
}

// The blitter is created on first use and stays owned by this manager, so callers must not delete
// it. If Create fails the result is null, but the object is kept and the next call tries again.
BlitterGLES* FramebufferManagerGLES::GetBlitter()
{
    if (m_Blitter == nullptr)
        m_Blitter = NORVA_NEW(BlitterGLES, kMemGfxDevice)();
    return m_Blitter->Create(true, false) ? m_Blitter : nullptr;
}
