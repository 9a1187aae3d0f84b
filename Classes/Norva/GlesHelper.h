#pragma once
// The OpenGL ES display surface: an on-screen framebuffer, an optional
// off-screen target (rendering size other than the screen's), an optional
// multisampled framebuffer and one depth buffer, with their engine render
// surfaces, the resolve, the copy to the screen and the present.
//
// On this platform the on-screen framebuffer of the main window's display is
// the window's own (framebuffer 0, shown by the GL provider's present): it
// can take no renderbuffer of ours, so such a surface always renders into an
// off-screen target that is copied to the window at present. A screen
// without a window (headless) gets a framebuffer with a colour renderbuffer
// of the screen's size as its on-screen buffer.
#include <cstdint>

#include "Classes/Norva/DisplayManager.h"
#include "Runtime/GfxDevice/opengles/GLTypesGLES.h"

class NorvaView;

struct NorvaDisplaySurfaceGLES : NorvaDisplaySurfaceBase
{
    NorvaView* layer;            // the view whose size the on-screen buffer takes
    GLNativeContext context;
    uint32_t systemFB;
    uint32_t systemColorRB;
    uint32_t targetFB;
    uint32_t targetColorRT;
    uint32_t msaaFB;
    uint32_t msaaColorRB;
    RenderSurfaceBase* resolvedColorBuffer;
    uint32_t depthRB;
    uint32_t colorFormat;
    uint32_t depthFormat;
    // This platform's additions: the on-screen buffer is the window's own,
    // and whether the on-screen buffers were built.
    bool systemIsWindow;
    bool systemBuilt;
    // The frame is still only in the off-screen target: the window is shown
    // from it by the GL provider's presenting thread, or copied on demand.
    bool systemPending;
};

constexpr uint32_t kGLESColorFormatRGBA8 = 0x8058;
constexpr uint32_t kGLESDepth24Stencil8 = 0x88F0;
constexpr uint32_t kGLESDepthComponent24 = 0x81A6;

// Extension flags, set by InitRenderingGLES for the chosen API.
void InitRenderingGLES(int api);
bool IsDiscardSupported();
bool IsMSAASupported();
bool IsPackedDepthStencilSupported();
// The Metal path marks MSAA supported; tests reset the flags.
void SetMSAASupported(bool supported);
void ResetRenderingGLESFlags();

void CreateSystemRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface);
void DestroySystemRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface);
void CreateRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface);
void DestroyRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface);
void CreateSharedDepthbufferGLES(NorvaDisplaySurfaceGLES* surface);
void DestroySharedDepthbufferGLES(NorvaDisplaySurfaceGLES* surface);
void CreateEngineRenderBuffersGLES(NorvaDisplaySurfaceGLES* surface);
void DestroyEngineRenderBuffersGLES(NorvaDisplaySurfaceGLES* surface);
void PreparePresentGLES(NorvaDisplaySurfaceGLES* surface);
void PresentGLES(NorvaDisplaySurfaceGLES* surface);

// The framebuffer the engine renders the frame into.
uint32_t GetRenderingFramebufferGLES(const NorvaDisplaySurfaceGLES* surface);
// Fills the framebuffer the engine renders into with one colour (the
// frame's image while no device draws).
void ClearRenderingSurfaceGLES(NorvaDisplaySurfaceGLES* surface, const float rgba[4]);
// Reads the on-screen buffer (systemW x systemH, RGBA, 8 bits a channel,
// bottom row first as GL reads it) after the present preparation; false
// when it cannot.
bool ReadSystemPixelsGLES(NorvaDisplaySurfaceGLES* surface, uint8_t* rgba);

// Makes the surface's context current for the scope, and the previous one
// current again afterwards.
class SurfaceContextScope
{
public:
    explicit SurfaceContextScope(const NorvaDisplaySurfaceBase* surface);
    ~SurfaceContextScope();
    SurfaceContextScope(const SurfaceContextScope&) = delete;
    SurfaceContextScope& operator=(const SurfaceContextScope&) = delete;

private:
    bool m_Active = false;
    bool m_Changed = false;
    GLNativeContext m_Previous = kGLNoNativeContext;
};
