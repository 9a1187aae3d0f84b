#pragma once
// The deferred shading loop: a camera's opaque entries drawn into four
// G-buffer targets and the camera's depth and stencil, every visible light
// added into the lighting buffer (target 3) as a screen-space shape limited
// by the stencil the G-buffer wrote, and, for cameras without HDR, a final
// pass that decodes the lighting buffer into the camera's target. Entries
// without a deferred pass are left to the forward loop.
#include <cstdint>

#include "Runtime/camera/deferred/DeferredHelpers.h"
#include "Runtime/camera/deferred/DeferredReflections.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

class Camera;
class Material;
class RenderLoopContext;
class RenderTexture;
struct CameraRenderLoop;
struct RenderQueueEntry;

struct DeferredShadingOutputs
{
    // The texture the later depth passes draw into ("Deferred Depth" when
    // the depth was copied, else G-buffer target 0) and the depth-normals
    // texture; depthIntoTexture: the first is a depth texture itself.
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthIntoTexture = false;
};

// What one run of the loop did, for callers that check it.
struct DeferredShadingStats
{
    bool ran = false;
    uint32_t gbufferJobs = 0;
    uint32_t gbufferEntries = 0;
    uint32_t leftovers = 0;
    uint32_t lightsDrawn = 0;
    uint32_t lightPasses = 0;
    uint32_t markedLights = 0;
    uint32_t shadowedLights = 0;
    bool finalPass = false;
    bool depthNormals = false;
    // The legacy path drew "Deferred BasePassDepth" (OpenGL ES 2).
    bool basePassDepth = false;
    bool reflectionsDrawn = false;
    DeferredReflectionsStats reflections;
    bool hdr = false;
    int32_t targetCount = 0;
    // Bit k: the loop ran the camera's command buffers of event k.
    uint32_t events = 0;
    LayerStencilTable layerStencil;
};

// Where the dispatcher's runs of the loop report (tests); null for none.
// Answers the sink it replaces.
DeferredShadingStats* SetDeferredShadingStatsSink(DeferredShadingStats* sink);

// Runs the loop; leftovers (empty on entry) receives the entries the
// forward loop draws afterwards. Without the deferred light material the
// loop draws nothing and answers false.
bool DoDeferredShadingRenderLoop(RenderLoopContext& context, Camera& camera, const dynamic_array<RenderQueueEntry>& opaque,
                                 dynamic_array<RenderQueueEntry>& leftovers, DeferredShadingOutputs& out, DeferredShadingStats* stats = nullptr);

// The legacy deferred lighting loop: normals and specular power of the
// opaque entries, every light into a light buffer, then the objects again
// with their final pass reading it. The caller's list is left sorted in the
// prepass order; leftovers receives the entries without a prepass.
bool DoLegacyDeferredRenderLoop(RenderLoopContext& context, Camera& camera, dynamic_array<RenderQueueEntry>& opaque,
                                dynamic_array<RenderQueueEntry>& leftovers, DeferredShadingOutputs& out, DeferredShadingStats* stats = nullptr);

// The deferred branches of the render-loop dispatcher for the opaque list:
// the deferred shading loop (or, with legacy, the legacy deferred lighting
// loop), then its leftovers through the forward loop (with fog off after
// deferred shading), and their depth added. False when the path cannot run
// here (the dispatcher then draws the opaque list forward).
bool RenderDeferredOpaque(CameraRenderLoop& holder, bool legacy, DeferredShadingOutputs& out);

// The depth and depth-normals passes that complete the camera's textures
// after a deferred path, over the list given.
void RenderDeferredExtras(RenderLoopContext& context, const DeferredShadingOutputs& textures, const dynamic_array<RenderQueueEntry>& list,
                          bool forwardLeftovers);

// A deferred camera that draws into the back buffer draws into a temporary
// of its size with depth and stencil instead, copied into the back buffer
// when the scope ends.
class DeferredCameraTargetScope
{
public:
    DeferredCameraTargetScope() = default;
    ~DeferredCameraTargetScope() { End(); }
    DeferredCameraTargetScope(const DeferredCameraTargetScope&) = delete;
    DeferredCameraTargetScope& operator=(const DeferredCameraTargetScope&) = delete;

    // The context's viewport becomes the temporary's for the render.
    void Begin(Camera& camera, RenderLoopContext& context, bool hdr);
    void End();

private:
    InstanceID m_Camera = kInstanceIDNone;
    RenderLoopContext* m_Context = nullptr;
    int32_t m_Viewport[4] = {};
    RenderTexture* m_Target = nullptr;
};

// The deferred light material (kind 0 of the graphics settings) as the
// loop uses it; null when the settings name no shader with two passes.
Material* GetDeferredLightMaterial();
// Looks the light volume meshes ("icosahedron.fbx", "icosphere.fbx",
// "pyramid.fbx") up in the built-in resources; each use resolves them again
// and looks up one that was unloaded.
void LoadLightVolumeMeshes();
// Forgets the meshes found (the built-in resources were replaced).
void ForgetLightVolumeMeshes();

// Destroys the materials the deferred loops made (light, stencil-write,
// depth-normals, reflections and motion materials); the next render makes them again.
void DestroyDeferredMaterials();
