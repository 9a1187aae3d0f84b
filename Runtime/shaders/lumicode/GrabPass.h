#pragma once
// Grab passes: copy what has been rendered so far into a temporary render
// texture ("GrabPass Temp") and publish it as a shader property for later
// passes. An unnamed grab publishes "_GrabTexture" and copies at every
// application; a named grab copies once per frame and name, and every pass of
// that name reuses the copy. The threaded forward render loop prepares its
// grabs ahead (PreparedGrabPasses) and copies when a grab pass is reached.
#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/shaders/FastPropertyName.h"

class GlobalShaderState;
class ShaderPropertySheet;
class Texture;

namespace Lumicode
{
class Pass;

// What grab passes need of cameras and render textures; the camera and
// texture systems install it. Until then a grab pass logs an error and
// copies nothing. Cameras and render textures stay opaque here; a render
// texture is also a Texture, which property sheets take.
struct GrabPassServices
{
    // The camera registry's current camera, or null.
    const void* (*currentCamera)() = nullptr;
    // The camera's pixel rectangle, rounded to whole pixels.
    RectInt (*cameraPixelRect)(const void* camera) = nullptr;
    // The camera's render rectangle (the whole render texture it renders
    // into, when that is not one of its own targets), rounded.
    RectInt (*cameraRenderRect)(const void* camera) = nullptr;
    bool (*cameraIsHDR)(const void* camera) = nullptr;
    // The render texture owning the active colour (else depth) surface, or null.
    Texture* (*activeRenderTexture)() = nullptr;
    // A pooled temporary render texture without depth buffer; format 9 is
    // the device's default HDR format, 7 its default format. Null when the
    // pool has none.
    Texture* (*getTemporary)(int32_t width, int32_t height, int32_t depthBits, int32_t format) = nullptr;
    void (*releaseTemporary)(Texture* texture) = nullptr;
    void (*setName)(Texture* texture, const char* name) = nullptr;
    // Creates the render texture's surfaces when missing.
    void (*create)(Texture* texture) = nullptr;
    void (*fixTexelSizeYSign)(Texture* texture, bool upsideDown) = nullptr;
    void (*setFilterMode)(Texture* texture, int32_t mode) = nullptr;
    RenderSurfaceHandle (*colorSurface)(Texture* texture) = nullptr;
};
// Null uninstalls; the table is copied.
void SetGrabPassServices(const GrabPassServices* services);

// The grab rectangle: the whole active render texture, else the camera's
// pixel rectangle.
RectInt GetGrabRect(const void* camera);
// A grab texture for the name (-1 or "_GrabTexture" when unnamed), copying
// the screen into it when copyNow is set and the texture is new this frame.
Texture* GetGrabTexture(const void* camera, FastPropertyName name, bool unnamed, bool copyNow, bool* reused = nullptr);
// Copies a rectangle of the active render target into the texture; a
// negative origin shrinks the size, and the size is limited to the texture's.
void GrabPixels(Texture* texture, int32_t x, int32_t y, int32_t width, int32_t height);

// The immediate path: grab now and publish in the state's sheet.
void ApplyGrabPass(FastPropertyName grabName, GlobalShaderState& state);

struct PreparedGrab
{
    ShaderPropertySheet* sheet = nullptr;
    RenderSurfaceHandle colorSurface = nullptr;
    RectInt rect;
    uint32_t flags = 0; // bit 0 unnamed, bit 1 this frame's copy is made
};

class PreparedGrabPasses
{
public:
    explicit PreparedGrabPasses(MemoryLabel label) : m_Label(label) {}
    ~PreparedGrabPasses();
    PreparedGrabPasses(const PreparedGrabPasses&) = delete;
    PreparedGrabPasses& operator=(const PreparedGrabPasses&) = delete;

    const PreparedGrab* Find(FastPropertyName name) const;
    size_t Size() const { return m_Grabs.size(); }

private:
    friend bool PrepareGrabPass(PreparedGrabPasses& prepared, const Pass& pass, const void* camera, GlobalShaderState& state);
    friend void ApplyPreparedGrabPass(FastPropertyName grabName, GlobalShaderState& state, PreparedGrabPasses& prepared);

    MemoryLabel m_Label;
    std::map<int32_t, PreparedGrab*> m_Grabs;
};

// Prepares the pass's grab for the camera; false when no grab texture could be made.
bool PrepareGrabPass(PreparedGrabPasses& prepared, const Pass& pass, const void* camera, GlobalShaderState& state);
void ApplyPreparedGrabPass(FastPropertyName grabName, GlobalShaderState& state, PreparedGrabPasses& prepared);

// After a camera rendered: the grab textures go back to the pool.
void ReleaseGrabTextures();
// After the pool dropped all its textures: forget them without releasing.
void ResetGrabTextures();
// Shutdown: also frees the list's memory.
void FreeGrabTextureList();
} // namespace Lumicode
