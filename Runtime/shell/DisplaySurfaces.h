#pragma once
// The engine's side of the shell's display surfaces: wrapping the shell's
// GL buffers into engine render surfaces, surfaces without storage, taking
// cameras off a surface that goes away, making a pair the render target,
// the copy of the rendered image onto the on-screen surface, and the
// settings the surface code reads.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderSurfaceBase;

// Width, height, then (1, samples, 1).
struct DisplaySurfaceDescription
{
    int32_t width;
    int32_t height;
    int32_t value2;
    int32_t samples;
    int32_t value4;
};

// For a null surface a new device surface without storage; an existing one
// is rewritten in place after its texture ID is released.
RenderSurfaceBase* CreateDummyRenderSurface(RenderSurfaceBase* surface, bool isColor, const DisplaySurfaceDescription& description);
// Releases its texture ID and destroys it through the device; null is ignored.
void DestroyRenderSurface(RenderSurfaceBase* surface);
// An engine surface for a GL texture or renderbuffer of the shell. Without an
// OpenGL ES device to draw into it, the surface carries the size only.
RenderSurfaceBase* CreateRenderSurfaceGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture, uint32_t renderbuffer,
                                           uint32_t internalFormat, const DisplaySurfaceDescription& description);
// Before a display's surfaces go: every camera drawing into one of them
// falls back to the device's back buffers.
void DetachDisplaySurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void SetRenderSurfacesForTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// One full-screen draw of source onto the on-screen colour surface, bound
// through the screen manager's blit texture (which takes the source's size).
// False when the device has no blit of its own (the shell then copies the GL
// framebuffers itself).
bool BlitToSystemSurface(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);

// The current quality level's sample count clamped to 0..4, or the default.
int32_t QueryAntiAliasing(int32_t defaultSamples);
bool QueryDisableDepthAndStencil();
bool QueryColorSpaceLinear();

// What the device and camera systems offer these functions; each entry is
// installed by its owner, and a missing one means that owner does not exist
// (no OpenGL ES device, no cameras).
struct DisplaySurfaceServices
{
    RenderSurfaceBase* (*createSurfaceFromGLObject)(RenderSurfaceBase* surface, bool isColor, uint32_t texture, uint32_t renderbuffer,
                                                    uint32_t internalFormat, const DisplaySurfaceDescription& description);
    // The source's texture is entered under blitTexture (the source's own ID
    // when the two are the same) and drawn through it.
    bool (*blitToSystemSurface)(RenderSurfaceBase* source, TextureID blitTexture, RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void (*detachCameras)(RenderSurfaceBase* color, RenderSurfaceBase* depth);
};
// Null clears every entry.
void SetDisplaySurfaceServices(const DisplaySurfaceServices* services);
