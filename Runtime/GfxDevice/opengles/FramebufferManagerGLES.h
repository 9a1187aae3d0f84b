#pragma once
// The render targets of one native context: GL framebuffers cached by the
// GL objects they attach (so switching between a few targets allocates
// nothing after first use), the requested target bound lazily before the
// next draw, clear or read, load and store actions carried out as
// invalidations or clears, and the cache kept consistent when surfaces are
// destroyed, in this context or while another one is current.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLTypesGLES.h"

class BlitterGLES;
class GfxDeviceGLES;
struct ContextStateGLES;
struct RenderSurfaceGLES;

// What a framebuffer attaches; never pointers, so two setups that attach the
// same GL objects share one framebuffer.
struct FramebufferKeyGLES
{
    int32_t colorCount = 0;
    uint32_t colorTexture[kMaxSupportedRenderTargets] = {};
    uint32_t colorRenderbuffer[kMaxSupportedRenderTargets] = {};
    bool hasDepth = false;
    uint32_t depthTexture = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t stencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t cubeFace = 0;

    bool operator<(const FramebufferKeyGLES& other) const;
    bool operator==(const FramebufferKeyGLES& other) const { return !(*this < other) && !(other < *this); }
};

enum : uint32_t
{
    kRenderTargetApplyAtOnce = 0x10
};

class FramebufferManagerGLES
{
public:
    FramebufferManagerGLES(GfxDeviceGLES& device, ContextStateGLES& context);
    ~FramebufferManagerGLES();
    FramebufferManagerGLES(const FramebufferManagerGLES&) = delete;
    FramebufferManagerGLES& operator=(const FramebufferManagerGLES&) = delete;

    static FramebufferKeyGLES MakeKey(const RenderSurfaceSetup& setup);

    // The context became current: own back-buffer records, re-read binding,
    // bind a valid target, purge what was destroyed meanwhile.
    void AdoptBackBuffer();
    void RegisterExternalFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
    void SetBackBufferFramebuffer(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    FramebufferHandleGLES MakeFramebuffer(const RenderSurfaceSetup& setup);

    // SetRenderTargets: nothing when the setup equals the requested one.
    void SetRenderTargets(const RenderSurfaceSetup& setup);
    void RequestRenderTarget(const RenderSurfaceSetup& setup);
    void RequestDefaultTarget(uint8_t loadAction);
    void ApplyPendingRenderTarget();
    void ClearWithStates(bool color, bool depth, bool stencil, const float clearColor[4], int stencilValue, float depthValue);
    void Clear(uint32_t flags, const float color[4], float depth, int stencil);
    // Depth and stencil of the default framebuffer are not needed after the frame.
    void InvalidateDefaultDepthAtFrameEnd();
    void DiscardContents(RenderSurfaceBase* surface);
    // The blitter that grabs draw with when no copy can do it, built on first
    // use for this context; it keeps alpha and converts nothing. Null when
    // its program cannot be built.
    BlitterGLES* GetBlitter();

    // Viewport and scissor as requested; applied unless a switch is pending.
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    // The state of the bound framebuffer may have changed behind the cache.
    void MarkStateChanged();

    // Surface destruction: in this (current) context, and in the others.
    void SurfaceDestroyedHere(RenderSurfaceBase* surface);
    void SurfaceDestroyedElsewhere(RenderSurfaceBase* surface);
    // Drops every cached framebuffer (the context was recreated).
    void DropAll();

    const RenderSurfaceSetup& GetRequestedSetup() const { return m_Requested; }
    const RenderSurfaceSetup& GetAppliedSetup() const { return m_Applied; }
    const RenderSurfaceSetup& GetDefaultSetup() const { return m_Default; }
    bool IsPending() const { return m_Pending; }
    FramebufferHandleGLES GetBoundFramebuffer() const { return m_Bound; }
    FramebufferHandleGLES GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    RenderSurfaceGLES* GetBackBufferColor() const { return m_BackBufferColor; }
    RenderSurfaceGLES* GetBackBufferDepth() const { return m_BackBufferDepth; }
    size_t GetCachedFramebufferCount() const { return m_Cache.size(); }
    FramebufferHandleGLES FindFramebuffer(const RenderSurfaceSetup& setup) const;

private:
    void LabelFramebuffer(const FramebufferHandleGLES& framebuffer, const RenderSurfaceSetup& setup, const FramebufferKeyGLES& key);
    void BindTarget(const RenderSurfaceSetup& setup, const FramebufferHandleGLES& framebuffer);
    void ApplyViewportAndScissor();
    void InvalidateAttachments(const bool colors[kMaxSupportedRenderTargets], int colorCount, bool depth, bool explicitDepth,
                               const RenderSurfaceSetup& setup);
    void DeleteCachedFramebuffer(std::map<FramebufferKeyGLES, FramebufferHandleGLES>::iterator it);
    void RebuildDefaultSetup();
    bool SetupUsesSurface(const RenderSurfaceSetup& setup, const RenderSurfaceBase* surface) const;
    void DropSurfaceFromSetup(RenderSurfaceSetup& setup, const RenderSurfaceBase* surface, bool& valid);
    void PurgePending();

    GfxDeviceGLES& m_Device;
    ContextStateGLES& m_Context;
    std::map<FramebufferKeyGLES, FramebufferHandleGLES> m_Cache;
    RenderSurfaceSetup m_Default;
    RenderSurfaceSetup m_Applied;
    RenderSurfaceSetup m_Requested;
    FramebufferHandleGLES m_Bound;
    FramebufferHandleGLES m_RequestedFramebuffer;
    FramebufferHandleGLES m_DefaultFramebuffer;
    RectInt m_AppliedViewport;
    RectInt m_AppliedScissor;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    bool m_ViewportApplied = false;
    bool m_ScissorApplied = false;
    bool m_RequestedValid = false;
    bool m_Pending = false;
    bool m_AppliedValid = false;
    RenderSurfaceGLES* m_BackBufferColor = nullptr;
    BlitterGLES* m_Blitter = nullptr;
    RenderSurfaceGLES* m_BackBufferDepth = nullptr;
    std::vector<uint32_t> m_PendingTextureDeletes;
    std::vector<uint32_t> m_PendingRenderbufferDeletes;
};
