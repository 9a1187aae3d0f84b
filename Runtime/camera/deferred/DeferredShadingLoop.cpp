/*
 * Draws a camera's opaque objects by deferred shading or by the legacy light-buffer path, and
 * passes what those cannot draw to the forward loop. RenderDeferredOpaque picks the loop; both
 * keep their data in a DeferredLoopState, sort the queue, draw the objects with a stencil value
 * per node, copy the depth where possible, then add the lights one by one through
 * RenderDeferredLight. The order matters: layer bits are assigned before the objects are drawn,
 * the leftovers' depth joins before the copy, and shadow maps are released after the lights.
 * DeferredCameraTargetScope lends a texture to a camera that has no target.
 */
#include "Runtime/camera/deferred/DeferredShadingLoop.h"

#include "Runtime/GI/LightmapSnapshot.h"
#include "Runtime/camera/deferred/DeferredReflections.h"
#include "Runtime/camera/deferred/MotionVectorLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/lighting/LightShaderConstants.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/CommandBufferEvents.h"
#include "Runtime/camera/renderloop/DepthNormalsTexture.h"
#include "Runtime/camera/renderloop/DepthPass.h"
#include "Runtime/camera/renderloop/DeviceMatrices.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/camera/DynamicPropertySheet.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/renderloop/NodeDrawKey.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/camera/renderloop/ReplacementPass.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/shadows/ForwardShadows.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

namespace
{
constinit const BuiltinVectorName kLightShadowData("_LightShadowData");
constinit const BuiltinVectorName kNorvaAmbient("norva_Ambient");
constinit const BuiltinVectorName kNorvaLightmapFade("norva_LightmapFade");
constinit const BuiltinVectorName kNorvaShadowFadeCenterAndType("norva_ShadowFadeCenterAndType");
constinit const BuiltinMatrixName kNorvaWorldToLight("norva_WorldToLight");

namespace D = DeferredPropertyNames;

// The render path index of deferred shading among a shader's path sub-shaders.
constexpr int kDeferredShadingPath = 4;
// ... and of legacy deferred lighting.
constexpr int kLegacyDeferredPath = 3;
// The G-buffer jobs take ranges of at least this many entries.
constexpr uint32_t kMinEntriesPerJob = 128;
// Render-texture formats: 8-bit RGBA, 10-bit RGB with 2-bit alpha.
constexpr int kFormatARGB32 = 0;
constexpr int kFormatARGB2101010 = 8;

// Made once and kept; held with their instance IDs so that a material
// destroyed meanwhile is made again rather than used.
Material* gDeferredLightMaterial = nullptr;
InstanceID gDeferredLightMaterialID = kInstanceIDNone;

// Answers null for the empty ID, for a destroyed object and for an ID that now leads to something
// other than a material.
Material* DeferredResolveMaterial(InstanceID id)
{
    Object* object = id != kInstanceIDNone ? FindObjectByInstanceID(id) : nullptr;
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

// Borrowed, not owned: whoever sets it must keep it alive until it is replaced. Null turns the
// counting off.
DeferredShadingStats* gStatsSink = nullptr;

void RunEvent(RenderLoopContext& context, int event, DeferredShadingStats* stats)
{
    // The event number doubles as a bit position in the stats, so it must stay below 32; event 6
    // sets 0x40.
    ExecuteCommandBufferEvent(context, event);
    if (stats != nullptr)
        stats->events |= 1u << event;
}

bool IsLinearColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetActiveColorSpace() == 1;
}

// The sRGB curve up to 1, so 0.5 gives about 0.214. Above 1 a plain power of 2.2 takes over,
// turning 2 into about 4.59, and exactly 1 is returned untouched by rounding.
float GammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return c == 1.0f ? 1.0f : std::pow(c, 2.2f);
}

Vector3f ComponentMin(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Vector3f ComponentMax(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// Returns a * b and leaves both inputs alone; applied to a point, b acts first.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out *= b;
    return out;
}

// An index already stored in the entry wins over the shader's own deferred sub-shader. The answer
// -1 means the entry cannot be drawn here and belongs to the forward loop.
int32_t DeferredSubShaderOf(const RenderQueueEntry& entry)
{
    if (entry.subShaderIndex != -1)
        return entry.subShaderIndex;
    const Lumicode::Shader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->m_PathSubShader[kDeferredShadingPath] : -1;
}

// The range check turns -1, or an index past the shader's sub-shaders, into null, so callers need
// to test just the pointer.
const Lumicode::SubShader* SubShaderOf(const RenderQueueEntry& entry, int32_t index)
{
    const Lumicode::Shader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr && index >= 0 && index < runtime->GetSubShaderCount() ? runtime->GetSubShader(index) : nullptr;
}

// What the loop keeps between its stages.
struct DeferredLoopState
{
    // The context and the camera are borrowed for the length of one loop call.
    RenderLoopContext* context = nullptr;
    Camera* camera = nullptr;
    // A private copy of the queue. Once nodeFlags is filled, index i means the same entry in both
    // arrays, so the nodes must not be sorted or shortened after that.
    dynamic_array<RenderQueueEntry> nodes{kMemTempJobAlloc};
    dynamic_array<uint8_t> nodeFlags{kMemTempJobAlloc};
    // Starts as an inside-out box, so the first receiver's corners replace the limits at once. A
    // limit still infinite after the gathering means there was no receiver.
    Vector3f receiverMin = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::infinity());
    Vector3f receiverMax = -receiverMin;
    bool hasForwardReceivers = false;
    LayerStencilTable layerStencil;
    LightingContext lighting;
    bool hdr = false;
    // Null when the camera has no target texture; sizes then come from the viewport.
    RenderTexture* target = nullptr;
    // Entry 3 is where the lights accumulate: the camera's own target with HDR, a pooled texture
    // without. The legacy path fills just entry 2 with its normals and entry 3 with its light
    // buffer.
    RenderTexture* gbuffer[4] = {};
    // The main directional light's shadow map over the receivers, when it
    // casts shadows; its additional records hold the map of the spot or
    // point light being drawn.
    ForwardShadows shadows;
    bool shadowed = false;
    // The legacy deferred lighting path: lights go into a light buffer with
    // the legacy light material's pass 0 (1 for HDR), its own blending.
    bool legacy = false;
    // The lightmaps every pass of the loop binds, held to its end.
    LightmapSnapshot lightmaps;
};

enum : uint8_t
{
    // Chooses the shadow-distance bit of the node's stencil value; the other flag keeps the
    // G-buffer job from drawing an entry that the forward loop will draw.
    kNodeWithinShadowDistance = 1u << 0,
    kNodeDrawnForward = 1u << 1,
};

// Entries without a deferred pass, and lightmapped or probe-lit ones when
// the main light is mixed, go to the forward loop; the bounds of the
// receivers within the shadow distance are gathered.
void PrepareDeferredNodes(DeferredLoopState& state, dynamic_array<RenderQueueEntry>& leftovers, float shadowDistance, bool lightmappedGoForward)
{
    const uint32_t n = uint32_t(state.nodes.size());
    leftovers.reserve(n);
    state.hasForwardReceivers = false;
    // Without room for the flags nothing is drawn deferred this time.
    if (!state.nodeFlags.resize_filled(n, 0))
    {
        state.nodes.clear();
        state.nodeFlags.clear();
        return;
    }
    const RenderNode* nodes = state.context->nodeQueue->GetNodes();
    const float* m = state.context->camera.worldToCamera.m_Data;
    // The sign of this axis does not matter, since the loop takes the absolute value of each
    // component.
    const Vector3f forward(m[2], m[6], m[10]);
    const bool probesAllowed = (state.lighting.flags & 2) != 0, outsideData = (state.lighting.flags & 1) != 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const RenderQueueEntry& entry = state.nodes[i];
        const RenderNode& node = nodes[entry.nodeIndex];
        const Vector3f extent = node.worldAABB.m_Extent;
        // Half the box's length along the view axis. With the axis at (0,0,1) and an extent of
        // (1,2,3) the reach is 3.
        const float reach = std::fabs(forward.x) * extent.x + std::fabs(forward.y) * extent.y + std::fabs(forward.z) * extent.z;
        // A node is beyond only if its nearest point is. At view depth 55 with a reach of 10 and a
        // shadow distance of 50, the near side is at 45, so the node still counts as within.
        const bool beyond = entry.viewDepth > shadowDistance && entry.viewDepth - reach > shadowDistance;
        // Remembers whether this entry widened the receiver box, so that the two forward branches
        // below can report a receiver among the leftovers.
        bool grew = false;
        if (!beyond)
        {
            state.nodeFlags[i] |= kNodeWithinShadowDistance;
            if ((node.data.rendererFlags & kRendererReceiveShadowsBit) != 0)
            {
                const Vector3f centre = node.worldAABB.m_Center;
                state.receiverMin = ComponentMin(state.receiverMin, centre - extent);
                state.receiverMax = ComponentMax(state.receiverMax, centre + extent);
                grew = true;
            }
        }
        // Such an entry stays in the node list without a flag; the G-buffer job skips it anyway,
        // because SubShaderOf answers null for -1.
        if (DeferredSubShaderOf(entry) == -1)
        {
            leftovers.push_back(entry);
            state.hasForwardReceivers = state.hasForwardReceivers || grew;
            continue;
        }
        // Lightmap indices 0xFFFE and 0xFFFF both count as having no lightmap.
        const bool lightmappedOrProbeLit = node.data.lightmapIndex < 0xFFFE || NodeUsesLightProbes(node, probesAllowed, outsideData);
        if (lightmappedOrProbeLit && lightmappedGoForward)
        {
            state.hasForwardReceivers = state.hasForwardReceivers || grew;
            leftovers.push_back(entry);
            // Without this flag the object would be drawn twice, once into the G-buffer and once
            // by the forward loop.
            state.nodeFlags[i] |= kNodeDrawnForward;
        }
    }
}

// The depth-pass entries of queue entries whose shaders have a shadow-caster
// pass: only the shadow receivers' unless every object's depth is wanted.
void BuildListDepthEntries(const RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& list, bool receiversOnly,
                           dynamic_array<DepthPassEntry>& out)
{
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    for (const RenderQueueEntry& entry : list)
    {
        const RenderNode& node = nodes[entry.nodeIndex];
        // Entries above render queue 2500 add no depth, and neither do objects that receive no
        // shadows while only the shadow mask needs the depth.
        if (entry.renderQueue > 2500 || entry.shader == nullptr || (receiversOnly && (node.data.rendererFlags & kRendererReceiveShadowsBit) == 0))
            continue;
        const Lumicode::Shader* runtime = entry.shader->GetRuntimeShader();
        // Falls back to the shader's active sub-shader, not the deferred one, as these entries are
        // drawn by other passes than the G-buffer's.
        const int32_t subShader = entry.subShaderIndex != -1 ? entry.subShaderIndex : (runtime != nullptr ? runtime->m_ActiveSubShader : -1);
        uint32_t passIndex = 0;
        // The index is tested first, so the shader is not asked about a negative sub-shader. A
        // shader without a shadow-caster pass leaves no depth.
        if (subShader < 0 || entry.shader->GetShadowCasterPassForSubShader(subShader, passIndex) == nullptr)
            continue;
        const StaticBatchInfo& batch = node.data.staticBatchInfo;
        DepthPassEntry depth;
        depth.sortKey = MakeDepthPassSortKey(subShader, batch.IsPartOfStaticBatch(), node.batchKey, entry.viewDepth, int32_t(entry.materialKey),
                                             batch.firstSubMesh);
        depth.nodeIndex = entry.nodeIndex;
        depth.subShaderIndex = subShader;
        depth.shader = entry.shader;
        depth.materialIndex = entry.materialIndex;
        out.push_back(depth);
    }
}

// The leftovers' depth is wanted where the camera asks for its depth
// texture or the main light is a directional one with shadows.
bool ForwardObjectsDepthWanted(const RenderLoopContext& context, const Camera& camera)
{
    if (!GetGraphicsCaps().supportsDepthTextures)
        return false;
    const ActiveLightList* lights = context.scene != nullptr ? &context.scene->activeLights : nullptr;
    // When the list has a main light it is entry 0; the light loop and the mixed-light test
    // further down rely on the same rule.
    const SharedLightData* mainLight = lights != nullptr && lights->hasMainLight && !lights->lights.empty() ? lights->lights[0].light : nullptr;
    const bool mainDirectionalShadows = mainLight != nullptr && mainLight->type == kLightDirectional && mainLight->shadowType != 0;
    return (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0 || mainDirectionalShadows;
}

// The leftovers' depth joins the camera's depth buffer before it is copied
// for the light passes and the depth texture.
void RenderForwardObjectsDepth(RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& leftovers, RenderTexture* target,
                               bool cameraWantsDepth)
{
    if (leftovers.empty() || target == nullptr)
        return;
    dynamic_array<DepthPassEntry> entries(kMemTempJobAlloc);
    // If the camera itself did not ask for a depth texture, the depth is wanted for shadows alone,
    // and drawing the receivers is enough.
    BuildListDepthEntries(context, leftovers, !cameraWantsDepth, entries);
    if (entries.empty())
        return;
    RenderTexture::SetActive(target, 0, 0, 0, RenderTexture::kFlagDontSetViewport);
    GlobalShaderState pass(*GetGlobalShaderState());
    RenderDepthPassEntries(*context.nodeQueue, entries, context.camera.worldToCamera, pass);
}

// Kept as an ID for the same reason as the light materials: a destroyed one resolves to null and
// is created anew at the next use.
InstanceID gCombineDepthNormalsMaterial = kInstanceIDNone;

// "Camera DepthNormals" from the depth copy and the G-buffer's normals, in
// slot 4 and as the depth-normals textures; null while the combining shader
// is missing.
RenderTexture* CombineDepthNormals(CameraRenderLoop& holder, int width, int height)
{
    Material* material = DeferredResolveMaterial(gCombineDepthNormalsMaterial);
    if (material == nullptr)
    {
        Shader* shader = GetScriptMapper() != nullptr ? GetScriptMapper()->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
        material = shader != nullptr ? Material::CreateMaterial(shader, 0x3D) : nullptr;
        gCombineDepthNormalsMaterial = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    }
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* texture = material != nullptr && pool != nullptr ? pool->GetTemporary(width, height, 0, kFormatARGB32, 0, 1, 0, 1) : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetFilterMode(0);
    texture->SetName("Camera DepthNormals");
    texture->Create();
    RenderTexture::SetActive(texture);
    GraphicsHelper::Clear(GetGfxDevice(), kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, nullptr);
    BlitWithMaterial(nullptr, texture, *material, 0, 0);
    holder.SetBuiltinTexture(4, texture);
    ShaderPropertySheet& properties = GetGlobalShaderState()->GetProperties();
    properties.SetTexture(CameraPropertyNames::kCameraDepthNormalsTexture, texture);
    properties.SetTexture(CameraPropertyNames::kLastCameraDepthNormalsTexture, texture);
    return texture;
}

// "norva_ShadowFadeCenterAndType" set; answers the fade values of full
// strength over the shadow distance.
Vector4f SetupShadowFade(const RenderLoopContext& context, const Camera& camera, float shadowDistance)
{
    // Without quality settings the fade takes the form that is not the stable fit.
    const QualitySettings* quality = GetQualitySettings();
    const float* view = context.camera.worldToCamera.m_Data;
    const Vector3f viewDirection(-view[2], -view[6], -view[10]);
    const bool stableFit = quality != nullptr && quality->GetCurrent().shadowProjection == 1;
    // Written by the call below and read by the one after it, so the fade centre has to be worked
    // out before the shadow data.
    float fadeRadius = 0.0f;
    SetBuiltinVectorValue(kNorvaShadowFadeCenterAndType, GetShadowFadeCenterAndType(stableFit, context.camera.orthographic, camera.GetFieldOfView(),
                                                                                 context.camera.position, viewDirection, shadowDistance, fadeRadius));
    return ComputeLightShadowData(context.camera.farClip, 1.0f, shadowDistance, fadeRadius);
}

// The layers the view's lights leave out get the stencil bits.
void AssignLightLayerStencil(const RenderLoopContext& context, LayerStencilTable& table)
{
    const ActiveLightList* lights = context.scene != nullptr ? &context.scene->activeLights : nullptr;
    dynamic_array<uint32_t> masks(kMemTempAlloc);
    // Off-screen lights take part too. Their masks can cost a layer bit, but the table then does
    // not depend on which lights are skipped when drawing.
    if (lights != nullptr)
        for (const ActiveLight& light : lights->lights)
            masks.push_back(light.cullingMask);
    AssignLayerStencilBits(table, LayersExcludedByLights(masks.data(), uint32_t(masks.size())));
}

GfxStencilState GBufferStencil()
{
    GfxStencilState stencil;
    stencil.enabled = 1;
    stencil.readMask = 255;
    // Everything but bit 4 is written. That bit belongs to the volume marking, which relies on
    // finding it clear, and the target's clear has set it to 0.
    stencil.writeMask = 0xEF;
    stencil.front = stencil.back = GfxStencilFaceState{8, 2, 0, 0};
    return stencil;
}

// One G-buffer job: the entries of [first, end) in sorted order.
void DeferredGBufferJob(DeferredLoopState& state, uint32_t first, uint32_t end, const DeviceStencilState* stencil, bool dynamicBatching,
                        GlobalShaderState& pass, DeferredShadingStats* stats)
{
    RenderLoopContext& context = *state.context;
    GfxDevice& device = GetGfxDevice();
    // The decode values go into the same state copy that the passes of this job are applied with;
    // in another copy they would not reach these draws.
    SetLightmapDecodeValues(state.lightmaps.GetLightmapDecode(), state.lightmaps.GetDynamicLightmapDecode(), pass);
    const LightmapBindings lightmaps = GetLightmapBindings(state.lightmaps.GetData());
    DrawBatcher batcher;
    batcher.Init(*context.nodeQueue, dynamicBatching, true);
    PerDrawValues values;
    values.Init();
    LightProbeContext probes;
    FillLightProbeContext(probes, state.lighting.ambient, state.lighting.realtimeScale, GetSceneLightProbes());
    // An empty list that outlives the call, so the reference below is valid even when the context
    // has no scene.
    static const dynamic_array<ProbeVolumeRecord> kNoVolumes(kMemTempAlloc);
    const dynamic_array<ProbeVolumeRecord>& volumes = context.scene != nullptr ? context.scene->probeProxyVolumes : kNoVolumes;
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    const bool probesAllowed = (state.lighting.flags & 2) != 0, outsideData = (state.lighting.flags & 1) != 0;
    // The state last applied. Entries join the running batch only while all of it matches, and a
    // new field that affects drawing has to be added to the comparison as well.
    struct Current
    {
        const SharedMaterialData* material = nullptr;
        Shader* shader = nullptr;
        Lumicode::Pass* pass = nullptr;
        uint32_t drawFlags = 0;
        uint32_t lightmaps = 0;
        uint32_t stencilRef = 0;
        // Stays false after a failed SetPass, so the next entry with the same state tries again
        // instead of joining a batch whose pass was not applied.
        bool valid = false;
    } current;
    for (uint32_t i = first; i < end; ++i)
    {
        const RenderQueueEntry& entry = state.nodes[i];
        const int32_t subShaderIndex = DeferredSubShaderOf(entry);
        const Lumicode::SubShader* subShader = SubShaderOf(entry, subShaderIndex);
        // Passes over entries that PrepareDeferredNodes has already handed to the leftovers, for
        // either of its two reasons.
        if (subShader == nullptr || (state.nodeFlags[i] & kNodeDrawnForward) != 0)
            continue;
        const RenderNode& node = nodes[entry.nodeIndex];
        const NodeDrawKey key = NodeDrawKey::Of(node);
        const bool probeLit = NodeUsesLightProbes(node, probesAllowed, outsideData);
        values.SetLightmapST(batcher, key);
        values.SetLODFade(batcher, key.LODFade());
        values.SetNodeProbeSH(batcher, probes, node, probeLit);
        if ((state.lighting.flags & 1) != 0)
            values.SetNodeProbeVolume(batcher, volumes, uint16_t(key.LightProbeProxyVolumeIndex()));
        // The exact opposite of the test in PrepareDeferredNodes; the two have to agree on what
        // counts as lightmapped or probe-lit.
        const bool notLightmapped = !probeLit && node.data.lightmapIndex >= 0xFFFE;
        uint32_t batchingFlags = key.BatchingFlags();
        if (!notLightmapped)
            batchingFlags &= ~2u;
        const SharedMaterialData* material = entry.materialIndex == 0
                                                 ? static_cast<const SharedMaterialData*>(key.FirstMaterial())
                                                 : static_cast<const SharedMaterialData*>(node.materials[entry.materialIndex].sharedMaterialData);
        // A slot without shared material data draws nothing, and the entries after it go on as
        // usual.
        if (material == nullptr)
            continue;
        // Packs the draw state into one word for a quick comparison: sub-shader in bits 0 to 14,
        // mirroring in bit 15, fade bits from 16 up. Sub-shader 2, mirrored, with fade bits 3
        // makes 0x38002.
        const uint32_t drawFlags = (uint32_t(subShaderIndex) & 0x7FFF) | (key.Mirrored() ? 1u << 15 : 0u) | (key.FadeBits() << 16);
        const uint32_t stencilRef =
            DeferredNodeStencilRef(state.layerStencil, node.layer, (state.nodeFlags[i] & kNodeWithinShadowDistance) != 0, notLightmapped);
        // A sub-shader may hold several deferred passes, and the entry is drawn once with each. As
        // the pass is part of the current state, alternating passes end the batch every time.
        for (int32_t p = 0; p < subShader->GetPassCount(); ++p)
        {
            Lumicode::Pass* lumicodePass = subShader->GetPass(p);
            if (lumicodePass->m_PassType != Lumicode::kPassDeferred)
                continue;
            // The stencil value is compared too because it is device state shared by a whole
            // batch: joining nodes with different values would write the wrong layer or shadow
            // bits.
            const bool same = current.valid && current.material == material && current.shader == entry.shader && current.pass == lumicodePass &&
                              current.drawFlags == drawFlags && current.lightmaps == key.LightmapWord() && current.stencilRef == stencilRef &&
                              batcher.CanJoinBatch(node);
            if (!same)
            {
                // What has been collected so far must be drawn before the keywords, the transform
                // sign, the lightmaps or the stencil change, or it would be drawn with the next
                // entry's state.
                batcher.Flush();
                SetLODFadeKeywords(pass.GetKeywords(), key.FadeBits());
                SetWorldTransformSign(key.Mirrored());
                SetupNodeLightmaps(lightmaps, key.StaticLightmapIndex(), key.RealtimeLightmapIndex(), pass);
                current = Current{material, entry.shader, lumicodePass, drawFlags, key.LightmapWord(), stencilRef, false};
                current.valid = batcher.SetPass(*material, pass, entry.shader, lumicodePass, p, false, batchingFlags);
                // Set after the pass has been applied, so the node's own value is the last one
                // given to the device.
                device.SetStencilState(stencil, int(stencilRef));
                if (!current.valid)
                    continue;
            }
            batcher.Add(entry);
            if (stats != nullptr)
                ++stats->gbufferEntries;
        }
    }
    // Draws the last batch, which no later state change would flush. The instancing keyword is
    // then switched off in case a batch left it on.
    batcher.Flush();
    pass.GetKeywords().Disable(DrawKeywords::kInstancingOn);
}

// Targets 0-3 into the camera's slots 10-13, cleared with the camera's
// depth and stencil; the count made active.
int RenderDeferredGBuffer(DeferredLoopState& state, CameraRenderLoop& holder, DeferredShadingStats* stats)
{
    RenderLoopContext& context = *state.context;
    GfxDevice& device = GetGfxDevice();
    device.SetUserBackfaceMode(false);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The last two targets want 10 bits per channel and fall back to 8 where the device lacks that
    // format.
    const int wideFormat = caps.supportsRenderTextureFormat[kFormatARGB2101010] != 0 ? kFormatARGB2101010 : kFormatARGB32;
    const int formats[4] = {kFormatARGB32, kFormatARGB32, wideFormat, wideFormat};
    const int readWrite[4] = {0, 0, 1, 1};
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    const int width = state.target != nullptr ? state.target->GetDataWidth() : context.camera.viewport[2];
    const int height = state.target != nullptr ? state.target->GetDataHeight() : context.camera.viewport[3];
    for (int t = 0; t < 4; ++t)
    {
        if (t == 3 && state.hdr)
        {
            // With HDR the lights add straight into the camera's own target, so this one neither
            // comes from the pool nor goes into slot 13.
            state.gbuffer[3] = state.target;
            continue;
        }
        RenderTexture* texture = pool != nullptr ? pool->GetTemporary(width, height, 0, formats[t], 0, readWrite[t], 0, 1) : nullptr;
        state.gbuffer[t] = texture;
        // A target the pool refuses stays null, and its place in the surface list below is null as
        // well.
        if (texture == nullptr)
            continue;
        texture->SetName("Deferred GBuffer");
        texture->SetFilterMode(0);
        texture->Create();
        holder.SetBuiltinTexture(10 + t, texture);
    }
    const int32_t clearFlags = context.camera.clearFlags;
    if (state.hdr && state.target != nullptr)
    {
        // Cleared on its own first, so that the camera's background lies in the lighting buffer
        // before objects and lights add to it.
        RenderTexture::SetActive(state.target);
        ClearCamera(context.camera, false);
    }
    // Clear mode 4 keeps the existing depth: it is loaded and just the colours are cleared. In the
    // other modes both are about to be cleared, so loading either would be wasted work.
    const uint32_t surfaceFlags = (state.hdr ? RenderTexture::kFlagDontSetViewport : 0u) |
                                  (clearFlags == 4 ? RenderTexture::kFlagDontLoadColor
                                                   : RenderTexture::kFlagDontLoadColor | RenderTexture::kFlagDontLoadDepth);
    RenderSurfaceHandle depth = state.target != nullptr ? state.target->GetDepthSurface() : nullptr;
    // With HDR only the first three targets are bound for the clear to zero; binding the fourth as
    // well would wipe the background just drawn into the camera's target.
    const int poolCount = state.hdr ? 3 : 4;
    RenderSurfaceHandle colors[4] = {};
    for (int t = 0; t < 4; ++t)
        colors[t] = state.gbuffer[t] != nullptr ? state.gbuffer[t]->GetColorSurface() : nullptr;
    RenderTexture::SetActiveSurfaces(poolCount, colors, depth, state.gbuffer, 0, 0, 0, surfaceFlags);
    device.SetViewport(RectInt(0, 0, width, height));
    GraphicsHelper::Clear(device, clearFlags == 4 ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, nullptr);
    // The camera's target joins the cleared targets with what they now hold:
    // not loading them again would drop its background and the cleared depth.
    if (state.hdr)
        RenderTexture::SetActiveSurfaces(4, colors, depth, state.gbuffer, 0, 0, 0, RenderTexture::kFlagDontSetViewport);
    device.SetViewMatrix(context.camera.worldToCamera);
    // Event 4 runs once the targets are bound and cleared, and event 5 when the objects are in
    // them, so command buffers see the G-buffer in these two states.
    RunEvent(context, 4, stats);

    const BuildSettings* build = GetBuildSettings();
    const bool dynamicBatching = build != nullptr && build->enableDynamicBatching;
    // Render jobs run one after another on this thread: the threaded flag
    // is never set, so one job (an empty one for no entries) draws them all.
    const uint32_t n = uint32_t(state.nodes.size());
    // One more than the entry count, so a single range covers them all: 300 entries give 301, and
    // 10 give the minimum of 128.
    const uint32_t chunk = std::max(n + 1, kMinEntriesPerJob);
    const DeviceStencilState* stencil = device.CreateStencilState(GBufferStencil());
    GlobalShaderState* global = GetGlobalShaderState();
    uint32_t jobs = 0;
    for (uint32_t first = 0; first < n || (n == 0 && jobs == 0); first += chunk)
    {
        // The job changes keywords and properties in its own copy; the global state stays as it
        // was.
        GlobalShaderState pass(*global);
        DeferredGBufferJob(state, first, std::min(first + chunk, n), stencil, dynamicBatching, pass, stats);
        ++jobs;
        if (n == 0)
            break;
    }
    if (stats != nullptr)
        stats->gbufferJobs = jobs;
    RunEvent(context, 5, stats);
    return 4;
}

// IDs rather than pointers, so a mesh that was unloaded is noticed on lookup.
struct LightVolumeMeshes
{
    InstanceID ids[3] = {};
};
LightVolumeMeshes gLightVolumeMeshes;

// Slot 0 is the coarse sphere, 1 the fine one and 2 the spot pyramid; other slots are out of
// range. The cached ID is tried first, and if its mesh is gone the builtin resource is fetched
// again and its new ID stored.
Mesh* LightVolumeMesh(int slot)
{
    static const char* const kNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
    if (gLightVolumeMeshes.ids[slot] != kInstanceIDNone)
        if (Object* object = FindObjectByInstanceID(gLightVolumeMeshes.ids[slot]); object != nullptr && object->Is<Mesh>())
            return static_cast<Mesh*>(object);
    Object* object = GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), kNames[slot]);
    gLightVolumeMeshes.ids[slot] = object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
    return object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}


// The light's shape once, with the pass applied last: a quad over its
// screen rectangle, or its volume mesh. False when the mesh is missing.
bool DrawLightShape(const RenderLoopContext& context, const ActiveLight& light, bool asQuad, const uint32_t* channels)
{
    GfxDevice& device = GetGfxDevice();
    const SharedLightData& data = *light.light;
    // Directional and area lights have no volume mesh and use the quad whatever the caller asks
    // for.
    if (asQuad || data.type == kLightDirectional || data.type == kLightArea)
    {
        Matrix4x4f inverse;
        Matrix4x4f::Invert_Full(context.camera.projection, inverse);
        // The light's rectangle is in viewport fractions already.
        DrawViewportQuadAtDepth(device, inverse, channels, light.screenRects[0], context.camera.nearClip * 1.001f);
        return true;
    }
    if (data.type == kLightPoint)
    {
        // A point light covering more than a quarter of the viewport's height gets the finer
        // sphere, where the coarse outline would show more; 0.4 picks the icosphere and 0.1 the
        // icosahedron.
        Mesh* mesh = LightVolumeMesh(light.screenRects[0].height > 0.25f ? 1 : 0);
        if (mesh == nullptr)
            return false;
        Matrix4x4f matrix;
        matrix.SetTranslate(data.GetPosition());
        Matrix4x4f scale;
        scale.SetScale(Vector3f(data.range, data.range, data.range));
        DrawMeshWithChannels(*mesh, Product(matrix, scale), channels);
        return true;
    }
    Mesh* mesh = LightVolumeMesh(2);
    if (mesh == nullptr)
        return false;
    // The range divided by the cotangent is the cone's radius at its far end: range 10 with a half
    // angle of 45 degrees gives 10, and with 30 degrees about 5.77. A zero cotangent falls back to
    // the range instead of dividing by zero.
    const float width = data.cotanHalfSpotAngle != 0.0f ? data.range / data.cotanHalfSpotAngle : data.range;
    Matrix4x4f scale;
    scale.SetScale(Vector3f(width, width, data.range));
    // The scale acts in the light's own space, before its rotation and position, so the pyramid
    // stretches along the light's direction and not along the world's axes.
    DrawMeshWithChannels(*mesh, Product(data.localToWorld, scale), channels);
    return true;
}

// The light's cookie, or the scene's default spot cookie for a spot light
// without one, as "_LightTexture0".
void SetLightCookie(const ActiveLight& light, Material& material)
{
    // The choice goes from the light's own cookie to the scene's spot cookie, for spot lights, and
    // at last to the white texture. Setting one every time matters because the lights share a
    // material: a light without a cookie would otherwise show the previous light's.
    Object* cookie = light.light->hasCookie ? ResolvePPtrInstanceID(light.light->cookie) : nullptr;
    if ((cookie == nullptr || !cookie->IsDerivedFrom(TypeOf<Texture>())) && light.light->type == kLightSpot)
        if (const RenderSettings* settings = GetRenderSettings())
            cookie = ResolvePPtrInstanceID(settings->GetSpotCookie());
    material.SetTexture(LightingPropertyNames::kLightTexture0,
                        cookie != nullptr && cookie->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<Texture*>(cookie) : GetBuiltinWhiteTexture());
}

GfxStencilState LightStencil(uint32_t readMask, bool afterMarking)
{
    GfxStencilState stencil;
    stencil.enabled = 1;
    // The caller's mask holds the excluded layers' bits while the reference leaves them out, so a
    // pixel of an excluded layer fails the compare. After marking, bit 4 is tested as well.
    stencil.readMask = uint8_t(afterMarking ? readMask | kDeferredStencilLightVolume : readMask);
    // After marking, writes are confined to bit 4, which leaves the layer, shadow-distance,
    // lightmap and G-buffer bits intact for the lights that follow.
    stencil.writeMask = afterMarking ? uint8_t(kDeferredStencilLightVolume) : uint8_t(255);
    const uint8_t op = afterMarking ? 1 : 0;
    stencil.front = stencil.back = GfxStencilFaceState{3, op, op, op};
    return stencil;
}

// The lighting buffer with the camera's depth and stencil, which the light
// passes test against.
void BindLightingTarget(const DeferredLoopState& state)
{
    // With no lighting texture the current binding is left alone.
    RenderTexture* lighting = state.gbuffer[3];
    if (lighting == nullptr)
        return;
    RenderSurfaceHandle color = lighting->GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &color, state.target != nullptr ? state.target->GetDepthSurface() : nullptr, &lighting, 0, 0, 0,
                                     RenderTexture::kFlagDontSetViewport);
}

// A shadowed spot or point light's map, drawn (or taken from the camera's
// shadow cache) just before its passes by the forward loop's code; the
// previous light's map goes back first. False when the light gets none.
bool RenderLocalLightShadow(DeferredLoopState& state, const ActiveLight& light)
{
    RenderLoopContext& context = *state.context;
    // The additional records hold one local light at a time, which is why this has to run right
    // before that light's own passes and not for all lights in advance.
    BeginAdditionalForwardShadows(context, state.shadows);
    if (AddAdditionalForwardShadow(state.shadows, light) == nullptr)
        return false;
    {
        // The map's views and projections stay with the map, and its
        // casters draw without the light passes' stencil test.
        GfxDevice& device = GetGfxDevice();
        DeviceMatricesScope matrices(device);
        device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
        RenderAdditionalForwardShadows(context, state.shadows);
    }
    // Drawing the shadow map bound other surfaces, so the lighting buffer and the camera's depth
    // have to return before the light itself is drawn, even if no map came out of it.
    BindLightingTarget(state);
    // Rendering may leave no record behind; the light is then drawn as an unshadowed one.
    return !state.shadows.additional.empty();
}

// One light's passes into the lighting buffer.
void RenderDeferredLight(DeferredLoopState& state, const ActiveLight& light, Material& material, const DeviceStencilState* stencilOff,
                         const Vector4f& fade, DeferredShadingStats* stats)
{
    RenderLoopContext& context = *state.context;
    GfxDevice& device = GetGfxDevice();
    GlobalShaderState* global = GetGlobalShaderState();
    const SharedLightData& data = *light.light;
    // A local light whose volume reaches through both planes has neither end inside the view, so
    // no face of its mesh is sure to be drawn; the quad over its screen rectangle is used instead.
    const bool asQuad = data.type == kLightDirectional || data.type == kLightArea || (light.intersectsNear && light.intersectsFar);
    const float range = data.GetReach();
    ShaderPropertySheet& properties = global->GetProperties();
    const Vector3f position = data.GetPosition();
    // The w component carries 1 / range squared, 0.01 for a range of 10, and 0 for a light without
    // range, where the division would fail.
    properties.SetVector(LightingPropertyNames::kLightPos, Vector4f(position.x, position.y, position.z, range > 0.0f ? 1.0f / (range * range) : 0.0f));
    const Vector3f direction = data.localToWorld.GetAxisZ();
    properties.SetVector(LightingPropertyNames::kLightDir, Vector4f(direction.x, direction.y, direction.z, 0.0f));
    const ColorRGBAf& colour = data.vertexLightData.color;
    properties.SetVector(LightingPropertyNames::kLightColor, Vector4f(colour.r, colour.g, colour.b, colour.a));
    properties.SetFloat(LightingPropertyNames::kLightAsQuad, asQuad ? 1.0f : 0.0f);
    material.SetTexture(LightingPropertyNames::kLightTextureB0, GetBuiltinAttenuationTexture());
    // These keywords go into the global state and stay there between lights. RenderDeferredLights
    // switches them off after the last one.
    SetLightKeywords(data, global->GetKeywords());
    // The main directional light samples its map (or its screen-space
    // mask); shadowed spot and point lights their own, on both paths.
    const bool mainShadowed = state.shadowed && state.shadows.light != nullptr && state.shadows.light->light == light.light;
    // The call at the end of this condition renders a shadow map and rebinds targets. Its place
    // behind the other tests is what limits that to shadowed spot and point lights other than the
    // main one.
    const bool localShadowed = !mainShadowed && (data.type == kLightSpot || data.type == kLightPoint) && data.shadowType != 0 &&
                               RenderLocalLightShadow(state, light);
    const bool shadowed = mainShadowed || localShadowed;
    if (localShadowed)
        ApplyForwardAddShadows(&state.shadows, light, true, *global);
    else
        ApplyForwardShadows(mainShadowed ? &state.shadows : nullptr, &light, mainShadowed, *global);
    SetLightCookie(light, material);
    // A plain world-to-light transform is the default, kept by point lights and by directional
    // ones whose cookie size is 0.
    Matrix4x4f worldToLight = data.worldToLocal;
    if (data.type == kLightDirectional && data.cookieSize != 0.0f)
    {
        Matrix4x4f scale;
        // Maps light space to cookie coordinates: with a size of 10, x = -5 gives 0, x = 0 gives
        // 0.5 and x = 5 gives 1. The zero check above keeps this division defined.
        scale.SetScale(Vector3f(1.0f / data.cookieSize, 1.0f / data.cookieSize, 0.0f));
        Matrix4x4f offset;
        offset.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        worldToLight = Product(Product(offset, scale), data.worldToLocal);
    }
    else if (data.type == kLightSpot)
        // The cone's projection over the range: xy / w is the offset from
        // the cookie's middle, w positive in front of the light.
        CalculateLightMatrix(data, worldToLight);
    SetBuiltinMatrixValue(kNorvaWorldToLight, worldToLight);

    // Turns the layers this light leaves out into stencil bits through the same table the G-buffer
    // pass wrote with.
    const uint32_t excluded = ExcludedLayerStencilBits(state.layerStencil, light.cullingMask);
    const int32_t kind = DeferredLightPassKind(data.type, data.bakedIndex, data.bakeType);
    const int passCount = kind == 2 ? 2 : 1;
    const uint32_t referenceBases[2] = {kind == 0 ? 0u : 64u, 0u};
    const uint32_t readBase = kind == 1 ? 192u : 128u;

    // Opened before the projection changes, so that the next light, which may be a mesh in camera
    // space, starts from the camera's matrices again.
    DeviceMatricesScope matrices(device);
    if (asQuad)
        LoadOrthoProjection(device, 0.0f, context.camera.farClip);
    const bool local = data.type == kLightPoint || data.type == kLightSpot;
    // Marking pays for an extra draw to find the pixels inside the volume. It needs both sides of
    // a closed mesh, so quads and volumes cut by either plane go without, and it is kept to lights
    // of kind 0.
    const bool mark = !light.intersectsNear && !light.intersectsFar && kind == 0 && local;
    if (mark)
    {
        GlobalShaderState pass(*global);
        if (const uint32_t* channels = SetMarkStencilStates(device, excluded, pass))
        {
            DrawLightShape(context, light, asQuad, channels);
            if (stats != nullptr)
                ++stats->markedLights;
        }
        // Called whether or not the marking pass could be applied; the colour writes it switched
        // off have to be back before the light is drawn.
        RestoreColorWrites(device);
    }
    for (int i = 0; i < passCount; ++i)
    {
        const bool second = i == 1;
        SetBuiltinVectorValue(kNorvaLightmapFade, Vector4f(fade.x, fade.y, second ? fade.z : 0.0f, second ? fade.w : 0.0f));
        // A light with a map keeps what the shadow setup above prepared; writing these values over
        // it would replace that with the unshadowed form. A shadow strength of 0.8 gives x = 0.2.
        if (!shadowed)
            SetBuiltinVectorValue(kLightShadowData,
                             Vector4f(1.0f - data.shadowStrength, fade.y, second ? 0.0f : fade.z, second ? 0.0f : fade.w));
        if (!state.legacy)
        {
            // With HDR the light is summed. Without it the buffer holds light as exp2(-light),
            // where adding means multiplying: exp2(-1) * exp2(-2) = 0.5 * 0.25 = 0.125 = exp2(-3).
            // The factors have to be on the material before SetPass reads them.
            material.SetFloat(D::kSrcBlend, state.hdr ? 1.0f : 2.0f);
            material.SetFloat(D::kDstBlend, state.hdr ? 1.0f : 0.0f);
        }
        GlobalShaderState pass(*global);
        const uint32_t* channels = material.SetPass(state.legacy && state.hdr ? 1 : 0, pass, 0);
        if (channels == nullptr)
            continue;
        // For a marked light of kind 0 that excludes bit 2, the read mask is 0x80 | 0x04 | 0x10 =
        // 0x94 and the reference 0x90, so a pixel carrying layer bit 2 does not match.
        device.SetStencilState(device.CreateStencilState(LightStencil(readBase | excluded, mark)),
                               int((mark ? (referenceBases[i] + 128u) | kDeferredStencilLightVolume : referenceBases[i] + 128u)));
        // Raster and depth states are given to the device after SetPass, so the light's own
        // culling and compare are the ones in force for the draw.
        GfxRasterState raster;
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = 4;
        // The near plane cuts this volume, so its near faces may be clipped away. The culling and
        // the depth compare change together; changing one without the other would light the wrong
        // pixels.
        if (local && light.intersectsNear && !light.intersectsFar)
        {
            raster.cullMode = 1;
            depth.depthFunc = 5;
        }
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetDepthState(device.CreateDepthState(depth));
        // A missing mesh ends this light early, before the stencil is switched off;
        // RenderDeferredLights does that again after the last light.
        if (!DrawLightShape(context, light, asQuad, channels))
            return;
        if (stats != nullptr)
        {
            ++stats->lightPasses;
            // Counted on the first pass alone, so a light drawn in two passes still counts as one
            // shadowed light.
            stats->shadowedLights += shadowed && i == 0 ? 1u : 0u;
        }
    }
    device.SetStencilState(stencilOff, 0);
    if (stats != nullptr)
        ++stats->lightsDrawn;
}

void RenderDeferredLights(DeferredLoopState& state, Material& material, const Vector4f& fade, DeferredShadingStats* stats)
{
    RenderLoopContext& context = *state.context;
    GfxDevice& device = GetGfxDevice();
    GlobalShaderState* global = GetGlobalShaderState();
    // Published before event 6, so command buffers and the light shader both find this frame's
    // normals; the second name keeps them reachable as the last camera's.
    if (state.gbuffer[2] != nullptr)
    {
        global->GetProperties().SetTexture(D::kCameraNormalsTexture, state.gbuffer[2]);
        global->GetProperties().SetTexture(D::kLastCameraNormalsTexture, state.gbuffer[2]);
    }
    // Light volumes have to be filled even when the camera draws in wireframe, or just the pixels
    // under their edges would be lit.
    WireframeScope wireframe(device);
    device.SetWireframe(false);
    device.SetUserBackfaceMode(false);
    const DeviceStencilState* stencilOff = device.CreateStencilState(GfxStencilState());
    DeviceMatricesScope matrices(device);
    device.SetWorldMatrix(Matrix4x4f::identity);
    RunEvent(context, 6, stats);
    // Bound after event 6, because a command buffer run there may have switched to another target.
    BindLightingTarget(state);
    const ActiveLightList* list = context.scene != nullptr ? &context.scene->activeLights : nullptr;
    if (list != nullptr)
    {
        // The other on-screen lights first, the main light last.
        const uint32_t count = uint32_t(list->lights.size());
        // Set to the count when there is no main light, an index no light has, so the loop then
        // draws all on-screen lights and the step after it draws nothing.
        const uint32_t mainIndex = list->hasMainLight && count > 0 ? 0u : count;
        for (uint32_t i = 0; i < count; ++i)
            if (i != mainIndex && !list->lights[i].offScreen && list->lights[i].light != nullptr)
                RenderDeferredLight(state, list->lights[i], material, stencilOff, fade, stats);
        // The main light is drawn without a look at its off-screen flag.
        if (mainIndex < count && list->lights[mainIndex].light != nullptr)
            RenderDeferredLight(state, list->lights[mainIndex], material, stencilOff, fade, stats);
    }
    // Clears the light keywords left by the last light, which would otherwise pick lit variants
    // for whatever is drawn next.
    for (int keyword = 5; keyword <= 10; ++keyword)
        global->GetKeywords().Disable(keyword);
    device.SetStencilState(stencilOff, 0);
    RunEvent(context, 7, stats);
}

void RenderDeferredFinalPass(DeferredLoopState& state, Material& material, DeferredShadingStats* stats)
{
    RenderLoopContext& context = *state.context;
    GfxDevice& device = GetGfxDevice();
    device.SetUserBackfaceMode(false);
    RenderTexture::SetActive(state.target);
    device.SetViewport(RectInt(0, 0, state.target != nullptr ? state.target->GetDataWidth() : context.camera.viewport[2],
                               state.target != nullptr ? state.target->GetDataHeight() : context.camera.viewport[3]));
    WireframeScope wireframe(device);
    device.SetWireframe(false);
    GlobalShaderState* global = GetGlobalShaderState();
    // Hands the shader bit 7, the value 128, by which it can tell object pixels from the
    // background, whose stencil stays 0.
    global->GetProperties().SetFloat(D::kStencilNonBackground, float(kDeferredStencilGBuffer));
    // Only the colour: the G-buffer pass's depth and stencil stay.
    ClearCamera(context.camera, true);
    // White stands for no light in this buffer, as exp2(0) is 1, so objects turn out unlit rather
    // than overexposed when the lighting texture could not be made.
    if (state.gbuffer[3] != nullptr)
        global->GetProperties().SetTexture(D::kLightBuffer, state.gbuffer[3]);
    else
        global->GetProperties().SetTexture(D::kLightBuffer, GetBuiltinWhiteTexture());
    RunEvent(context, 8, stats);
    // Set on the material as well, after event 8, so a command buffer that changed the global
    // texture does not alter what this blit reads.
    material.SetTexture(D::kLightBuffer, state.gbuffer[3] != nullptr ? static_cast<Texture*>(state.gbuffer[3]) : GetBuiltinWhiteTexture());
    BlitWithMaterial(nullptr, state.target, material, 1, 0);
    RunEvent(context, 9, stats);
    if (stats != nullptr)
        stats->finalPass = true;
}
Material* gLegacyLightMaterial = nullptr;
InstanceID gLegacyLightMaterialID = kInstanceIDNone;

Material* GetLegacyLightMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    // If the ID no longer leads to the stored pointer, the material was destroyed elsewhere, and
    // the pointer must be dropped before the setup call below receives it.
    if (DeferredResolveMaterial(gLegacyLightMaterialID) != gLegacyLightMaterial)
        gLegacyLightMaterial = nullptr;
    SetupCustomRenderPathMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred), gLegacyLightMaterial, 2);
    gLegacyLightMaterialID = gLegacyLightMaterial != nullptr ? gLegacyLightMaterial->GetInstanceID() : kInstanceIDNone;
    return gLegacyLightMaterial;
}

// The same rule as DeferredSubShaderOf, but for the legacy path's sub-shader.
int32_t PrepassSubShaderOf(const RenderQueueEntry& entry)
{
    if (entry.subShaderIndex != -1)
        return entry.subShaderIndex;
    const Lumicode::Shader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->m_PathSubShader[kLegacyDeferredPath] : -1;
}

// Draws the passes of one light mode of every entry that has a prepass
// sub-shader, each entry alone (the legacy path does not batch
// dynamically), with the G-buffer stencil per entry when given (null: the
// pass's own). Answers the entries drawn.
uint32_t DrawPrepassEntries(DeferredLoopState& state, int32_t lightMode, const DeviceStencilState* stencil, GlobalShaderState& pass)
{
    RenderLoopContext& context = *state.context;
    GfxDevice& device = GetGfxDevice();
    const LightmapBindings lightmaps = GetLightmapBindings(state.lightmaps.GetData());
    DrawBatcher batcher;
    // The second argument is false: with dynamic batching off, this path draws each entry by
    // itself.
    batcher.Init(*context.nodeQueue, false, true);
    PerDrawValues values;
    values.Init();
    LightProbeContext probes;
    FillLightProbeContext(probes, state.lighting.ambient, state.lighting.realtimeScale, GetSceneLightProbes());
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    const bool probesAllowed = (state.lighting.flags & 2) != 0, outsideData = (state.lighting.flags & 1) != 0;
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < state.nodes.size(); ++i)
    {
        const RenderQueueEntry& entry = state.nodes[i];
        const int32_t subShaderIndex = PrepassSubShaderOf(entry);
        const Lumicode::SubShader* subShader = SubShaderOf(entry, subShaderIndex);
        // Entries without a prepass sub-shader are still in the list here; RenderNormalsSpecPass
        // has put them among the leftovers for the forward loop.
        if (subShader == nullptr)
            continue;
        const RenderNode& node = nodes[entry.nodeIndex];
        const NodeDrawKey key = NodeDrawKey::Of(node);
        const bool probeLit = NodeUsesLightProbes(node, probesAllowed, outsideData);
        const SharedMaterialData* material = entry.materialIndex == 0
                                                 ? static_cast<const SharedMaterialData*>(key.FirstMaterial())
                                                 : static_cast<const SharedMaterialData*>(node.materials[entry.materialIndex].sharedMaterialData);
        if (material == nullptr)
            continue;
        values.SetLightmapST(batcher, key);
        values.SetLODFade(batcher, key.LODFade());
        values.SetNodeProbeSH(batcher, probes, node, probeLit);
        const bool notLightmapped = !probeLit && node.data.lightmapIndex >= 0xFFFE;
        // The legacy loop does not fill nodeFlags, and the empty array then counts every node as
        // within the shadow distance, so bit 5 stays clear.
        const bool within = state.nodeFlags.size() > i ? (state.nodeFlags[i] & kNodeWithinShadowDistance) != 0 : true;
        const uint32_t stencilRef = DeferredNodeStencilRef(state.layerStencil, node.layer, within, notLightmapped);
        for (int32_t p = 0; p < subShader->GetPassCount(); ++p)
        {
            Lumicode::Pass* lumicodePass = subShader->GetPass(p);
            if (lumicodePass->m_PassType != lightMode)
                continue;
            // Draws the previous entry before its keywords, transform sign and lightmaps are
            // replaced.
            batcher.Flush();
            SetLODFadeKeywords(pass.GetKeywords(), key.FadeBits());
            SetWorldTransformSign(key.Mirrored());
            SetupNodeLightmaps(lightmaps, key.StaticLightmapIndex(), key.RealtimeLightmapIndex(), pass);
            uint32_t batchingFlags = key.BatchingFlags();
            if (probeLit)
                batchingFlags &= ~2u;
            if (!batcher.SetPass(*material, pass, entry.shader, lumicodePass, p, false, batchingFlags))
                continue;
            // Without a stencil state given, the device's current one is left as it is; the depth
            // and final passes call this way.
            if (stencil != nullptr)
                device.SetStencilState(stencil, int(stencilRef));
            batcher.Add(entry);
            ++drawn;
        }
    }
    batcher.Flush();
    pass.GetKeywords().Disable(DrawKeywords::kInstancingOn);
    return drawn;
}

// "Deferred NormalsSpec" with the camera's depth and the G-buffer stencil;
// entries without a prepass sub-shader go to the leftovers.
RenderTexture* RenderNormalsSpecPass(DeferredLoopState& state, CameraRenderLoop& holder, dynamic_array<RenderQueueEntry>& leftovers,
                                     DeferredShadingStats* stats)
{
    RenderLoopContext& context = *state.context;
    GfxDevice& device = GetGfxDevice();
    device.SetUserBackfaceMode(false);
    const int width = state.target != nullptr ? state.target->GetDataWidth() : context.camera.viewport[2];
    const int height = state.target != nullptr ? state.target->GetDataHeight() : context.camera.viewport[3];
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // The normals texture is bound together with the camera's depth surface, and surfaces bound
    // together need equal sample counts, so it takes the target's count, at least 1.
    const int antiAliasing = state.target != nullptr ? std::max(state.target->GetAntiAliasing(), 1) : 1;
    RenderTexture* normals = pool != nullptr ? pool->GetTemporary(width, height, 0, kFormatARGB32, 0, 1, 0, antiAliasing) : nullptr;
    if (normals != nullptr)
    {
        normals->SetName("Deferred NormalsSpec");
        normals->SetFilterMode(0);
        normals->Create();
        holder.SetBuiltinTexture(7, normals);
        RenderSurfaceHandle color = normals->GetColorSurface();
        RenderTexture::SetActiveSurfaces(1, &color, state.target != nullptr ? state.target->GetDepthSurface() : nullptr, &normals, 0, 0, 0,
                                         context.camera.clearFlags == 4 ? RenderTexture::kFlagDontLoadColor
                                                                        : RenderTexture::kFlagDontLoadColor | RenderTexture::kFlagDontLoadDepth);
    }
    device.SetViewport(RectInt(0, 0, width, height));
    GraphicsHelper::Clear(device, context.camera.clearFlags == 4 ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, nullptr);
    device.SetViewMatrix(context.camera.worldToCamera);
    RunEvent(context, 4, stats);
    // Collected in the sorted order of the prepass, which is the order the leftovers reach the
    // forward loop in.
    for (const RenderQueueEntry& entry : state.nodes)
        if (PrepassSubShaderOf(entry) == -1)
            leftovers.push_back(entry);
    const DeviceStencilState* stencil = device.CreateStencilState(GBufferStencil());
    // Copied after event 4, so that global properties a command buffer set there are seen by the
    // objects.
    GlobalShaderState pass(*GetGlobalShaderState());
    const uint32_t drawn = DrawPrepassEntries(state, Lumicode::kPassLightPrePassBase, stencil, pass);
    if (stats != nullptr)
        stats->gbufferEntries = drawn;
    RunEvent(context, 5, stats);
    return normals;
}

// OpenGL ES 2 cannot copy a depth buffer into a texture: the objects'
// prepass passes draw their depth again into a depth texture of its own.
RenderTexture* RenderBasePassDepth(DeferredLoopState& state, CameraRenderLoop& holder, int width, int height)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    constexpr int kDepthBits24 = 2, kFormatDepth = 1;
    RenderTexture* depth = pool != nullptr ? pool->GetTemporary(width, height, kDepthBits24, kFormatDepth, 0, 1, 0, 1) : nullptr;
    if (depth == nullptr)
        return nullptr;
    depth->SetName("Deferred BasePassDepth");
    depth->SetFilterMode(0);
    depth->Create();
    // This texture brings its own depth and is cleared whole, so the pass draws the objects from
    // scratch and does not touch the camera's target.
    RenderTexture::SetActive(depth);
    holder.SetBuiltinTexture(6, depth);
    GfxDevice& device = GetGfxDevice();
    GraphicsHelper::Clear(device, kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, nullptr);
    device.SetViewMatrix(state.context->camera.worldToCamera);
    GlobalShaderState pass(*GetGlobalShaderState());
    DrawPrepassEntries(state, Lumicode::kPassLightPrePassBase, nullptr, pass);
    return depth;
}

// The objects again with their final pass, reading the light buffer.
void RenderLegacyFinalPass(DeferredLoopState& state, RenderTexture* lightBuffer, DeferredShadingStats* stats)
{
    RenderLoopContext& context = *state.context;
    GfxDevice& device = GetGfxDevice();
    device.SetUserBackfaceMode(false);
    RenderTexture::SetActive(state.target);
    device.SetViewport(RectInt(0, 0, state.target != nullptr ? state.target->GetDataWidth() : context.camera.viewport[2],
                               state.target != nullptr ? state.target->GetDataHeight() : context.camera.viewport[3]));
    ClearCamera(context.camera, true);
    GlobalShaderState* global = GetGlobalShaderState();
    // The value that means no light depends on the encoding: 0, black, with HDR and 1, white,
    // without it.
    Texture* fallback = state.hdr ? GetBuiltinBlackTexture() : GetBuiltinWhiteTexture();
    global->GetProperties().SetTexture(D::kLightBuffer, lightBuffer != nullptr ? static_cast<Texture*>(lightBuffer) : fallback);
    RunEvent(context, 8, stats);
    device.SetViewMatrix(context.camera.worldToCamera);
    // The copy is made after the light buffer has been stored in the global properties; made
    // earlier, the objects would not find it.
    GlobalShaderState pass(*global);
    SetLightmapDecodeValues(state.lightmaps.GetLightmapDecode(), state.lightmaps.GetDynamicLightmapDecode(), pass);
    DrawPrepassEntries(state, Lumicode::kPassLightPrePassFinal, nullptr, pass);
    RunEvent(context, 9, stats);
    if (stats != nullptr)
        stats->finalPass = true;
}
} // namespace

// Drops the cached IDs without destroying the meshes, so the next light looks the builtin
// resources up again.
void ForgetLightVolumeMeshes()
{
    gLightVolumeMeshes = LightVolumeMeshes();
}

// Fills the cache ahead of time, so that the first light of each shape does not load its mesh in
// the middle of a frame. A failed slot is tried again at its first use.
void LoadLightVolumeMeshes()
{
    for (int slot = 0; slot < 3; ++slot)
        LightVolumeMesh(slot);
}

Material* GetDeferredLightMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    // With no material yet, both sides are null and nothing changes. After a destruction elsewhere
    // the lookup gives null while the pointer does not, and the stale pointer is dropped.
    if (DeferredResolveMaterial(gDeferredLightMaterialID) != gDeferredLightMaterial)
        gDeferredLightMaterial = nullptr;
    SetupCustomRenderPathMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading), gDeferredLightMaterial, 2);
    gDeferredLightMaterialID = gDeferredLightMaterial != nullptr ? gDeferredLightMaterial->GetInstanceID() : kInstanceIDNone;
    return gDeferredLightMaterial;
}

void DestroyDeferredMaterials()
{
    DestroyStencilWriteMaterial();
    // Goes through the IDs, not the pointers, so materials already destroyed are passed over. The
    // IDs are reset in either case, and the two raw pointers are cleared below so that they do not
    // dangle.
    for (InstanceID* id : {&gDeferredLightMaterialID, &gCombineDepthNormalsMaterial, &gLegacyLightMaterialID})
    {
        if (Material* material = DeferredResolveMaterial(*id))
            DestroyObject(material);
        *id = kInstanceIDNone;
    }
    gDeferredLightMaterial = nullptr;
    gLegacyLightMaterial = nullptr;
    DestroyMotionVectorMaterial();
    DestroyDeferredReflectionsMaterial();
}

bool DoDeferredShadingRenderLoop(RenderLoopContext& context, Camera& camera, const dynamic_array<RenderQueueEntry>& opaque,
                                 dynamic_array<RenderQueueEntry>& leftovers, DeferredShadingOutputs& out, DeferredShadingStats* stats)
{
    // Reset before any early return, so a caller never sees textures from a previous camera after
    // a failure.
    out = DeferredShadingOutputs();
    GlobalShaderState* global = GetGlobalShaderState();
    CameraRenderLoop* holder = context.owner;
    Material* material = GetDeferredLightMaterial();
    // The G-buffer targets come from the pool: without it the camera draws forward.
    if (material == nullptr || global == nullptr || holder == nullptr || context.nodeQueue == nullptr || GetTemporaryRenderTexturePool() == nullptr)
        return false;
    // The light and fade keywords changed along the way live in the global state; this copy puts
    // them back at the end.
    const ShaderKeywordSet savedKeywords = global->GetKeywords();
    GfxDevice& device = GetGfxDevice();
    DeferredLoopState state;
    state.context = &context;
    state.camera = &camera;
    state.hdr = camera.IsUsingHDR();
    state.target = camera.GetCurrentTarget();
    // A copy, so that sorting it leaves the caller's opaque list in its own order.
    state.nodes = opaque;
    // The G-buffer order, coarsely front to back where the device wants it.
    DeferredNodeLess less;
    // The comparer keeps raw pointers into the copied list, so the list must not grow or shrink
    // between here and the sort.
    less.context.entries = state.nodes.data();
    less.context.nodes = context.nodeQueue->GetNodes();
    less.context.coarseFrontToBack =
        context.camera.opaqueSortMode == 1 || (context.camera.opaqueSortMode == 0 && !GetGraphicsCaps().opaqueDistanceSortingUnnecessary);
    SortRenderQueueEntries(state.nodes.data(), uint32_t(state.nodes.size()), less);
    // Has to come before PrepareDeferredNodes, which reads the probe flags filled in here.
    FillLightingContext(state.lighting);

    // A mixed main light leaves lightmapped and probe-lit objects to the
    // forward loop.
    const ActiveLightList* lights = context.scene != nullptr ? &context.scene->activeLights : nullptr;
    const SharedLightData* mainLight = lights != nullptr && lights->hasMainLight && !lights->lights.empty() ? lights->lights[0].light : nullptr;
    const bool lightmappedGoForward = mainLight != nullptr && mainLight->type != kLightArea && mainLight->bakeType == kLightBakeMixed;
    const QualitySettings* quality = GetQualitySettings();
    // Shadows cannot reach past the far plane, so a quality distance of 150 with a far plane at
    // 100 counts as 100. Without quality settings the far plane is the limit.
    const float shadowDistance = std::min(context.camera.farClip, quality != nullptr ? quality->GetCurrentShadowDistance() : context.camera.farClip);
    PrepareDeferredNodes(state, leftovers, shadowDistance, lightmappedGoForward);
    if (stats != nullptr)
        stats->leftovers = uint32_t(leftovers.size());

    const Vector4f fade = SetupShadowFade(context, camera, shadowDistance);
    ColorRGBAf ambient = GetRenderSettings() != nullptr ? GetRenderSettings()->GetAmbientSkyColor() : ColorRGBAf(0, 0, 0, 1);
    // The colour channels alone are converted; alpha is not a colour and keeps its value.
    if (IsLinearColorSpace())
        ambient = ColorRGBAf(GammaToLinear(ambient.r), GammaToLinear(ambient.g), GammaToLinear(ambient.b), ambient.a);
    SetBuiltinVectorValue(kNorvaAmbient, Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    if (state.target != nullptr && !state.target->IsCreated())
        state.target->Create();

    // The table has to be complete before the G-buffer pass, which writes its bits per node, and
    // must not change until the last light has tested them.
    AssignLightLayerStencil(context, state.layerStencil);

    // Reflections per pixel, when the graphics settings have them.
    Material* reflections = GetDeferredReflectionsMaterial();

    // The passes drawn here leave the stencil to the loop until the lights are in.
    const bool passesSetStencil = global->GetPassesSetStencil();
    global->SetPassesSetStencil(false);
    SetBuiltinVectorValue(kNorvaLightmapFade, Vector4f(fade.x, fade.y, 1.0f, 1.0f));
    const int targetCount = RenderDeferredGBuffer(state, *holder, stats);
    // Until a depth copy exists, the first G-buffer target is handed out with depthIntoTexture
    // false, and RenderDeferredExtras then pairs it with the camera's own depth surface.
    out.depth = state.gbuffer[0];
    // Still infinite means no receivers were found and there is nothing to pad. Otherwise the box
    // grows by 0.01 on each side, so a flat floor with equal lower and upper y ends up 0.02 thick.
    if (state.receiverMin.x != std::numeric_limits<float>::infinity() && state.receiverMax.x != -std::numeric_limits<float>::infinity())
    {
        state.receiverMin -= Vector3f(0.01f, 0.01f, 0.01f);
        state.receiverMax += Vector3f(0.01f, 0.01f, 0.01f);
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool cameraWantsDepth = (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0;
    // Runs before the copy, as depth drawn later would be in the camera's buffer but not in the
    // texture that the shadow mask and the lights read.
    if (ForwardObjectsDepthWanted(context, camera))
        RenderForwardObjectsDepth(context, leftovers, state.target, cameraWantsDepth);
    const int depthFormat = state.target != nullptr ? state.target->GetDepthFormat() : 2;
    const int width = state.target != nullptr ? state.target->GetDataWidth() : context.camera.viewport[2];
    const int height = state.target != nullptr ? state.target->GetDataHeight() : context.camera.viewport[3];
    if (RenderTexture* depth = CopyDeferredDepth(*holder, depthFormat, width, height))
    {
        out.depth = depth;
        out.depthIntoTexture = true;
    }
    // The global names are changed only when a real depth copy was made; the G-buffer target in
    // out.depth is a colour texture and must not pass for one.
    if (caps.supportsDepthTextures && out.depthIntoTexture)
    {
        global->GetProperties().SetTexture(CameraPropertyNames::kCameraDepthTexture, out.depth);
        global->GetProperties().SetTexture(CameraPropertyNames::kLastCameraDepthTexture, out.depth);
    }
    for (int t = 0; t < 4; ++t)
        global->GetProperties().SetTexture(D::kCameraGBufferTexture[t], state.gbuffer[t]);
    if (reflections != nullptr)
    {
        RenderTexture* texture = RenderDeferredReflections(context, *holder, state.target, state.hdr, *reflections, stats != nullptr ? &stats->reflections : nullptr);
        // Folded in before any light is drawn. This binds the lighting buffer, and
        // RenderDeferredLights binds it again for itself.
        CompositeDeferredReflections(context, texture, state.gbuffer[3], state.target, state.hdr, *reflections);
        if (stats != nullptr)
            stats->reflectionsDrawn = true;
    }
    // The main light's map is drawn once the depth copy exists: with the
    // tier's cascaded maps it is resolved into a screen-space mask from it.
    {
        DeviceMatricesScope matrices(device);
        device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
        state.shadowed = RenderForwardShadows(context, state.nodes.data(), uint32_t(state.nodes.size()), state.shadows);
    }
    // The G-buffer pass ran with the last two components at 1; the lights start from the true fade
    // values.
    SetBuiltinVectorValue(kNorvaLightmapFade, fade);
    RenderDeferredLights(state, *material, fade, stats);
    // Restored before the final pass, which is applied like any ordinary material and may use its
    // own stencil settings.
    global->SetPassesSetStencil(passesSetStencil);
    // With HDR the lights went straight into the camera's target, so there is nothing to combine.
    // Events 8 and 9 still run, so command buffers attached to them work in both modes.
    if (state.hdr)
    {
        RunEvent(context, 8, stats);
        RunEvent(context, 9, stats);
    }
    else
        RenderDeferredFinalPass(state, *material, stats);
    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
    {
        out.depthNormals = CombineDepthNormals(*holder, width, height);
        if (stats != nullptr)
            stats->depthNormals = out.depthNormals != nullptr;
    }
    // The lights were the last to sample the maps, so they can go back now.
    ReleaseForwardShadows(state.shadows);
    // The steps above leave other targets, matrices and keywords in force; from here on the
    // camera's target and view are set again for the forward leftovers and the passes that follow.
    RenderTexture::SetActive(state.target, 0, 0, 0, RenderTexture::kFlagDontSetViewport);
    device.SetViewMatrix(context.camera.worldToCamera);
    device.SetUserBackfaceMode(false);
    SetWorldTransformSign(false);
    global->GetKeywords() = savedKeywords;
    if (stats != nullptr)
    {
        stats->ran = true;
        stats->hdr = state.hdr;
        stats->targetCount = targetCount;
        stats->layerStencil = state.layerStencil;
    }
    return true;
}

// Returns the former sink, so a caller can put it back when it has finished counting.
DeferredShadingStats* SetDeferredShadingStatsSink(DeferredShadingStats* sink)
{
    DeferredShadingStats* previous = gStatsSink;
    gStatsSink = sink;
    return previous;
}

bool RenderDeferredOpaque(CameraRenderLoop& holder, bool legacy, DeferredShadingOutputs& out)
{
    RenderLoopContext* context = holder.context;
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    // Without a context or a current camera nothing has been drawn, and the false answer tells the
    // caller so.
    if (context == nullptr || camera == nullptr)
        return false;
    dynamic_array<RenderQueueEntry> leftovers(legacy ? kMemTempAlloc : kMemTempJobAlloc);
    const bool ran = legacy ? DoLegacyDeferredRenderLoop(*context, *camera, context->opaque, leftovers, out, gStatsSink)
                            : DoDeferredShadingRenderLoop(*context, *camera, context->opaque, leftovers, out, gStatsSink);
    // The loop declined before drawing anything, so the leftovers are empty and the caller still
    // has the whole opaque list to draw.
    if (!ran)
        return false;
    if (leftovers.empty())
        return true;
    // Fog was applied to the G-buffer objects by their lighting: the
    // forward leftovers of deferred shading draw without it too.
    RenderSettings* settings = legacy ? nullptr : GetRenderSettings();
    // The scene's fog setting is read first and written back after the forward draw, so that
    // turning it off does not outlast this call. On the legacy path settings is null and fog is
    // left alone.
    const bool fog = settings != nullptr && settings->m_Fog;
    if (settings != nullptr)
        settings->SetFogEnabled(false);
    RenderForwardLoop(*context, leftovers, true, true, false);
    // Comes after the forward loop and is told that the list holds leftovers, whose depth may
    // already be in the copied texture.
    RenderDeferredExtras(*context, out, leftovers, true);
    if (settings != nullptr)
        settings->SetFogEnabled(fog);
    return true;
}

namespace
{
// The camera's depth surface: its current target's, else the back buffer's.
RenderSurfaceHandle CameraDepthSurface(const Camera& camera)
{
    RenderTexture* target = camera.GetCurrentTarget();
    // A target that cannot be created yields a null surface; the back buffer's depth is not used
    // in its place, since its size may differ.
    if (target != nullptr)
        return target->Create() ? target->GetDepthSurface() : nullptr;
    return GetGfxDevice().GetBackBufferDepthSurface();
}

// Draws into texture's colour with the camera's depth (or into texture
// itself with ownDepth).
bool SetExtrasTarget(RenderTexture& texture, const Camera& camera, bool ownDepth)
{
    // A real depth texture is its own depth target. Otherwise the texture serves as colour and is
    // tested against the depth the camera has already drawn.
    if (ownDepth)
        return RenderTexture::SetActive(&texture, 0, 0, 0, RenderTexture::kFlagDontSetViewport);
    if (!texture.Create())
        return false;
    RenderSurfaceHandle colour = texture.GetColorSurface();
    RenderTexture* owners[1] = {&texture};
    return RenderTexture::SetActiveSurfaces(1, &colour, CameraDepthSurface(camera), owners, 0, 0, -1, RenderTexture::kFlagDontSetViewport);
}

} // namespace

void RenderDeferredExtras(RenderLoopContext& context, const DeferredShadingOutputs& textures, const dynamic_array<RenderQueueEntry>& list,
                          bool forwardLeftovers)
{
    // No depth output means that no deferred loop ran for this camera, so there is nothing to add
    // to.
    if (textures.depth == nullptr || list.empty() || context.nodeQueue == nullptr)
        return;
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    GlobalShaderState* global = GetGlobalShaderState();
    if (camera == nullptr || global == nullptr)
        return;
    // The objects drawn after the G-buffer add their depth to the camera's
    // depth texture.
    if (!forwardLeftovers && GetGraphicsCaps().supportsDepthTextures && (camera->GetDepthTextureMode() & kDepthTextureDepth) != 0)
    {
        // Leftovers are kept out by the condition above because the loops drew their depth into
        // the camera's buffer before copying it.
        dynamic_array<DepthPassEntry> entries(kMemTempJobAlloc);
        BuildListDepthEntries(context, list, false, entries);
        if (!entries.empty() && SetExtrasTarget(*textures.depth, *camera, textures.depthIntoTexture))
        {
            GlobalShaderState pass(*global);
            RenderDepthPassEntries(*context.nodeQueue, entries, context.camera.worldToCamera, pass);
        }
        // Goes back to the camera's target even when no entry was drawn, since trying to bind the
        // texture may already have changed the binding.
        StandaloneSetup(*camera, kCameraRenderSetTarget);
    }
    // And their normals to the depth-normals texture the G-buffer made.
    if (textures.depthNormals != nullptr && (camera->GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
        if (Shader* shader = GetDepthNormalsShader())
        {
            // The depth-normals texture was created without depth bits, so the camera's depth has
            // to be bound beside it; without it, hidden objects would write their normals over
            // visible ones.
            if (SetExtrasTarget(*textures.depthNormals, *camera, false))
            {
                GlobalShaderState pass(*global);
                RenderReplacementPassOverList(*context.nodeQueue, list.data(), list.size(), context.camera.worldToCamera, *shader, "RenderType", pass);
            }
            StandaloneSetup(*camera, kCameraRenderSetTarget);
        }
}

void DeferredCameraTargetScope::Begin(Camera& camera, RenderLoopContext& context, bool hdr)
{
    // A camera that already has a target needs no other; m_Target then stays null and End does
    // nothing.
    if (camera.GetCurrentTarget() != nullptr)
        return;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    const RectInt rect = camera.GetScreenViewportRect();
    // An empty rectangle or an absent pool leaves the camera as it was, again with nothing for End
    // to undo.
    if (pool == nullptr || rect.width <= 0 || rect.height <= 0)
        return;
    const int format = hdr ? GetGfxDevice().GetDefaultHDRRTFormat() : kFormatARGB32;
    m_Target = pool->GetTemporary(rect.width, rect.height, 2, format, 0, 0, 0, 1);
    if (m_Target == nullptr)
        return;
    m_Target->SetName("Deferred Camera Target");
    m_Target->Create();
    // The camera is remembered by ID because it may be destroyed before End. The context is kept
    // as a pointer and has to outlive the scope.
    m_Camera = camera.GetInstanceID();
    m_Context = &context;
    // The viewport is saved and then moved to the origin, as the texture covers just the camera's
    // rectangle: one at (100, 50) of 640 x 480 becomes (0, 0, 640, 480).
    std::copy(context.camera.viewport, context.camera.viewport + 4, m_Viewport);
    context.camera.viewport[0] = context.camera.viewport[1] = 0;
    context.camera.viewport[2] = rect.width;
    context.camera.viewport[3] = rect.height;
    camera.SetCurrentTarget(m_Target);
    RenderTexture::SetActive(m_Target);
    GetGfxDevice().SetViewport(RectInt(0, 0, rect.width, rect.height));
}

void DeferredCameraTargetScope::End()
{
    if (m_Target == nullptr)
        return;
    RenderTexture* target = m_Target;
    // Cleared before the work starts, so a second End finds nothing to do and the texture is not
    // released twice.
    m_Target = nullptr;
    std::copy(m_Viewport, m_Viewport + 4, m_Context->camera.viewport);
    // If the camera is gone, the viewport and target steps are skipped, while the picture is still
    // copied and the texture still returned.
    Object* object = FindObjectByInstanceID(m_Camera);
    Camera* camera = object != nullptr && object->Is<Camera>() ? static_cast<Camera*>(object) : nullptr;
    // The picture goes to the back buffer over the camera's rectangle.
    RenderTexture::SetActive(nullptr);
    if (camera != nullptr)
    {
        GetGfxDevice().SetViewport(camera->GetScreenViewportRect());
        camera->SetCurrentTarget(nullptr);
    }
    // The copy reads the texture, so it has to come before the release to the pool, where another
    // user could be given it.
    BlitCopyToActiveTarget(target);
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(target);
}

bool DoLegacyDeferredRenderLoop(RenderLoopContext& context, Camera& camera, dynamic_array<RenderQueueEntry>& opaque,
                                dynamic_array<RenderQueueEntry>& leftovers, DeferredShadingOutputs& out, DeferredShadingStats* stats)
{
    out = DeferredShadingOutputs();
    GlobalShaderState* global = GetGlobalShaderState();
    CameraRenderLoop* holder = context.owner;
    // May be null here: unlike deferred shading, this path still draws its objects then, with the
    // final pass reading the fallback texture for no light.
    Material* material = GetLegacyLightMaterial();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (global == nullptr || holder == nullptr || context.nodeQueue == nullptr || pool == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    DeferredLoopState state;
    state.context = &context;
    state.camera = &camera;
    state.legacy = true;
    state.hdr = camera.IsUsingHDR();
    state.target = camera.GetCurrentTarget();
    FillLightingContext(state.lighting);
    // The caller's list is left in the legacy prepass order.
    PrepassNodeLess less;
    less.context.entries = opaque.data();
    less.context.nodes = context.nodeQueue->GetNodes();
    less.context.coarseFrontToBack =
        context.camera.opaqueSortMode == 1 || (context.camera.opaqueSortMode == 0 && !GetGraphicsCaps().opaqueDistanceSortingUnnecessary);
    SortRenderQueueEntries(opaque.data(), uint32_t(opaque.size()), less);
    // Copied after the sort, so the base and the final pass walk the objects in the same order as
    // the caller's list.
    state.nodes = opaque;

    const QualitySettings* quality = GetQualitySettings();
    const float shadowDistance = std::min(context.camera.farClip, quality != nullptr ? quality->GetCurrentShadowDistance() : context.camera.farClip);
    const Vector4f fade = SetupShadowFade(context, camera, shadowDistance);
    SetBuiltinVectorValue(kNorvaLightmapFade, fade);
    if (state.target != nullptr && !state.target->IsCreated())
        state.target->Create();
    const ActiveLightList* lights = context.scene != nullptr ? &context.scene->activeLights : nullptr;
    AssignLightLayerStencil(context, state.layerStencil);
    const bool passesSetStencil = global->GetPassesSetStencil();
    global->SetPassesSetStencil(false);

    // Also fills the leftovers, so the depth of forward objects below depends on this having run.
    RenderTexture* normals = RenderNormalsSpecPass(state, *holder, leftovers, stats);
    out.depth = normals;
    if (stats != nullptr)
        stats->leftovers = uint32_t(leftovers.size());
    const int width = state.target != nullptr ? state.target->GetDataWidth() : context.camera.viewport[2];
    const int height = state.target != nullptr ? state.target->GetDataHeight() : context.camera.viewport[3];
    // On OpenGL ES 2 the depth comes from drawing the objects again, so the leftovers' depth goes
    // into that texture; elsewhere it goes into the camera's target, which is then copied.
    const bool basePassDepth = device.GetRenderer() == kGfxRendererOpenGLES20;
    RenderTexture* depth = basePassDepth ? RenderBasePassDepth(state, *holder, width, height) : nullptr;
    if (ForwardObjectsDepthWanted(context, camera))
        RenderForwardObjectsDepth(context, leftovers, basePassDepth ? depth : state.target,
                                  (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0);
    if (!basePassDepth)
        depth = CopyDeferredDepth(*holder, state.target != nullptr ? state.target->GetDepthFormat() : 2, width, height);
    if (stats != nullptr)
        stats->basePassDepth = basePassDepth && depth != nullptr;
    if (depth != nullptr)
    {
        // Replaces the normals texture set above as soon as a real depth texture exists; the flag
        // tells RenderDeferredExtras to use it as its own depth target.
        out.depth = depth;
        out.depthIntoTexture = true;
        global->GetProperties().SetTexture(CameraPropertyNames::kCameraDepthTexture, depth);
        global->GetProperties().SetTexture(CameraPropertyNames::kLastCameraDepthTexture, depth);
    }

    // The light buffer: cleared to nothing lit (0 with HDR, 1 without, as
    // the buffer holds exp2(-light)); 16 x 16 when no light can be drawn.
    const bool anyLight = material != nullptr && lights != nullptr && !lights->lights.empty();
    const int format = state.hdr ? device.GetDefaultHDRRTFormat() : kFormatARGB32;
    // The small texture keeps the final pass supplied with a valid light buffer without paying for
    // a full-size one.
    RenderTexture* lightBuffer = material != nullptr ? pool->GetTemporary(anyLight ? width : 16, anyLight ? height : 16, 0, format, 0, 1, 0, 1) : nullptr;
    if (lightBuffer != nullptr)
    {
        lightBuffer->SetName(anyLight ? "Light Buffer" : "Fake Light Buffer");
        lightBuffer->SetFilterMode(0);
        lightBuffer->Create();
        holder->SetBuiltinTexture(8, lightBuffer);
        RenderSurfaceHandle color = lightBuffer->GetColorSurface();
        // The camera's depth is attached only to the full-size buffer, as the 16 x 16 one does not
        // match its dimensions.
        RenderTexture::SetActiveSurfaces(1, &color, anyLight && state.target != nullptr ? state.target->GetDepthSurface() : nullptr, &lightBuffer, 0,
                                         0, 0, RenderTexture::kFlagDontLoadColor);
        const float clear = state.hdr ? 0.0f : 1.0f;
        GraphicsHelper::Clear(device, kGfxClearColor, ColorRGBAf(clear, clear, clear, clear), 1.0f, 0, nullptr);
    }
    if (anyLight && lightBuffer != nullptr)
    {
        // Placing the textures in the G-buffer slots lets RenderDeferredLights serve both paths:
        // it reads normals from entry 2 and lights entry 3.
        state.gbuffer[2] = normals;
        state.gbuffer[3] = lightBuffer;
        state.shadowed = RenderForwardShadows(context, state.nodes.data(), uint32_t(state.nodes.size()), state.shadows);
        RenderDeferredLights(state, *material, fade, stats);
        // Released right after the lights, since the final pass reads the finished light buffer
        // and not the shadow maps.
        ReleaseForwardShadows(state.shadows);
    }
    // The objects' final pass needs the last two components at 1, as the G-buffer pass of the
    // other loop does; the light passes have overwritten them.
    SetBuiltinVectorValue(kNorvaLightmapFade, Vector4f(fade.x, fade.y, 1.0f, 1.0f));
    global->SetPassesSetStencil(passesSetStencil);
    RenderLegacyFinalPass(state, lightBuffer, stats);
    // The viewport flag leaves the area set by the final pass in place while the camera's target
    // is bound again, since event 9 may have bound something else.
    RenderTexture::SetActive(state.target, 0, 0, 0, RenderTexture::kFlagDontSetViewport);
    device.SetViewMatrix(context.camera.worldToCamera);
    device.SetUserBackfaceMode(false);
    SetWorldTransformSign(false);
    if (stats != nullptr)
    {
        stats->ran = true;
        stats->hdr = state.hdr;
        stats->targetCount = 1;
        stats->layerStencil = state.layerStencil;
    }
    return true;
}
