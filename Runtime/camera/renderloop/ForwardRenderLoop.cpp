#include "Runtime/camera/renderloop/ForwardRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/LightmapSnapshot.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/deferred/DeferredShadingLoop.h"
#include "Runtime/camera/deferred/MotionVectorLoop.h"
#include "Runtime/camera/lighting/ForwardLights.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/lighting/LightShaderConstants.h"
#include "Runtime/camera/lighting/ReflectionProbeState.h"
#include "Runtime/camera/renderloop/CommandBufferEvents.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/renderloop/NodeDrawKey.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderNodePrefetch.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/camera/renderloop/Skybox.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/camera/shadows/ForwardShadows.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/textures/Texture.h"

namespace
{
constinit const BuiltinVectorName kLightColor0("_LightColor0");
constinit const BuiltinVectorName kNorvaVertexLightParams("norva_VertexLightParams");
constinit const BuiltinVectorName kWorldSpaceLightPos0("_WorldSpaceLightPos0");

enum : uint32_t
{
    kNodeLightmapped = 1u << 0,
    kNodeVertexLit = 1u << 1,
    kNodeProbeLit = 1u << 2,
};

bool IsLinearColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetActiveColorSpace() == 1;
}

// The sub-shader the loop draws an entry with; -1 skips the entry.
int32_t ChooseSubShader(const RenderQueueEntry& entry, bool vertexLitMode, bool lightmapped, uint32_t& nodeFlags)
{
    if (entry.subShaderIndex != -1)
        return entry.subShaderIndex;
    const Lumicode::Shader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return -1;
    if (vertexLitMode || runtime->GetActiveSubShader() == nullptr)
    {
        nodeFlags |= kNodeVertexLit;
        return runtime->m_PathSubShader[lightmapped ? 1 : 0];
    }
    return runtime->m_ActiveSubShader;
}

struct DrawState
{
    const SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    Lumicode::Pass* pass = nullptr;
    uint32_t drawFlags = 0;
    uint16_t lightmaps[2] = {0, 0};
    // The object's lights (null in a scene without lights).
    const ForwardLightsBlock* lights = nullptr;
    bool valid = false;

    bool operator!=(const DrawState& o) const
    {
        return !valid || !o.valid || material != o.material || shader != o.shader || pass != o.pass || drawFlags != o.drawFlags ||
               lightmaps[0] != o.lightmaps[0] || lightmaps[1] != o.lightmaps[1] ||
               (lights != o.lights && (lights == nullptr || o.lights == nullptr || !ForwardLightsBlocksEqual(*lights, *o.lights)));
    }
};

// What a loop over a scene with lights draws each entry with: the entries'
// light blocks and the textures the light passes bind by default.
struct ForwardLighting
{
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

    dynamic_array<uint8_t> blocks{kMemTempJobAlloc};
    // Per entry: its block's offset, kNoBlock for a skipped entry.
    dynamic_array<uint32_t> blockOffsets{kMemTempJobAlloc};
    TextureBindingRecord spotCookie;
    TextureBindingRecord attenuation;

    const ForwardLightsBlock* BlockOf(uint32_t entry) const
    {
        const uint32_t offset = entry < blockOffsets.size() ? blockOffsets[entry] : kNoBlock;
        return offset != kNoBlock ? &GetForwardLightsBlock(blocks, offset) : nullptr;
    }
};

// Whether an item is drawn exactly like an earlier one, known from the
// entries alone: the same pass and pass flags and shader (a pass is its
// sub-shader's own, so the chosen sub-shader comes with it), on a node of
// the same batch class (nodes of one class have equal draw keys). Never for
// per-pixel-light passes, for other material slots than the first (the node
// holds only the first), or for nodes whose draws send their own lightmap
// scale-offsets (each one flushes). The one rule both the job's look-ahead
// and its runs follow, inlined into both: a call for each item costs more
// than the test.
[[gnu::always_inline]] inline bool ItemContinues(const ForwardPassItem& earlierItem, const RenderQueueEntry& earlier, const ForwardPassItem& item,
                                                 const RenderQueueEntry& entry)
{
    return entry.batchClass != 0 && entry.batchClass == earlier.batchClass && item.pass == earlierItem.pass && item.flags == earlierItem.flags &&
           entry.shader == earlier.shader && entry.materialIndex == 0 && earlier.materialIndex == 0 &&
           int32_t((item.flags >> kPassItemLightModeShift) & 0xFF) != Lumicode::kPassForwardAdd &&
           DrawsIdentityLightmapST(entry.lightmapWord, entry.staticBatchSubMeshCount);
}

// Hands the run that items[first] continues to the batcher, from it up to
// the first item that does not continue it; answers that item's index
// (count at the end). Each item is tested against the first: the rule
// compares the two items' lines for equality, so the run's items all agree
// with its first. Kept out of the job's walk, whose state would otherwise
// crowd this loop's registers.
[[gnu::noinline]] uint32_t AddRun(DrawBatcher& batcher, const RenderQueueEntry* entries, const ForwardPassItem* items, uint32_t first, uint32_t count)
{
    const ForwardPassItem* const run = items + first;
    // Copies: the walk writes the batcher's items, which could otherwise
    // alias the head's lines and make them be read again for every item.
    const ForwardPassItem headItem = *run;
    const RenderQueueEntry head = entries[headItem.entryIndex];
    return first + batcher.AddEntriesWhile(count - first, [=](uint32_t k) -> const RenderQueueEntry* {
               const ForwardPassItem& item = run[k];
               const RenderQueueEntry& entry = entries[item.entryIndex];
               return ItemContinues(headItem, head, item, entry) ? &entry : nullptr;
           });
}

// Draws the sorted render entries of one job; subShaders holds the one each
// entry is drawn with.
void ForwardRenderJob(RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& entries, const int16_t* subShaders,
                      const ForwardPassItem* items, uint32_t count, bool dynamicBatching, const LightingContext& lighting,
                      const ForwardLighting* lit, const ForwardShadows* shadows, const LightmapBindings& lightmaps, GlobalShaderState& state)
{
    GfxDevice& device = GetGfxDevice();
    const bool scissorWasEnabled = device.IsScissorEnabled();
    const RectInt scissor = device.GetScissorRect();
    DrawBatcher batcher;
    // The loop always asks for instancing; the batcher uses it where the
    // device can.
    batcher.Init(*context.nodeQueue, dynamicBatching, true);
    PerDrawValues values;
    values.Init();
    // Without lights a probe-lit object's base pass still takes its probes'
    // light, as the lights block would give it.
    LightProbeContext probeContext;
    FillLightProbeContext(probeContext, lighting.ambient, lighting.realtimeScale, lighting.probes);
    ReflectionProbeBlend lastProbes;
    InitReflectionProbeState(lastProbes);
    static const dynamic_array<ProbeVolumeRecord> kNoVolumes(kMemTempAlloc);
    const dynamic_array<ProbeVolumeRecord>& volumes = context.scene != nullptr ? context.scene->probeProxyVolumes : kNoVolumes;
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    DrawState current;
    int32_t previousMode = -1;
    const auto continuesRun = [&](uint32_t i) {
        if (i == 0)
            return false;
        return ItemContinues(items[i - 1], entries[items[i - 1].entryIndex], items[i], entries[items[i].entryIndex]);
    };
    // Bit k: item i + k continues the run before it. Known as far ahead as
    // nodes are fetched, so only the nodes that will be read are.
    static_assert(kNodePrefetchDistance < 32, "the run bits hold the items up to the prefetched one");
    constexpr uint32_t kWholeWindow = (1u << kNodePrefetchDistance) - 1;
    // The run bits of the window from item first on, the nodes of the items
    // that start runs fetched.
    const auto lookAhead = [&](uint32_t first) {
        uint32_t bits = 0;
        for (uint32_t k = 0; k < kNodePrefetchDistance && first + k < count; ++k)
        {
            if (continuesRun(first + k))
                bits |= 1u << k;
            else
                PrefetchRenderNode(nodes[entries[items[first + k].entryIndex].nodeIndex]);
        }
        return bits;
    };
    uint32_t runBits = lookAhead(0);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (const uint32_t ahead = i + kNodePrefetchDistance; ahead < count)
        {
            if (continuesRun(ahead))
                runBits |= 1u << kNodePrefetchDistance;
            else
                PrefetchRenderNode(nodes[entries[items[ahead].entryIndex].nodeIndex]);
        }
        // Objects with lights each carry their own: every item is looked at.
        const bool continues = lit == nullptr && (runBits & 1) != 0;
        runBits >>= 1;
        const ForwardPassItem& item = items[i];
        const RenderQueueEntry& entry = entries[item.entryIndex];
        // With a pass applied, the previous item's node set the batcher's
        // property block, so the node would join as the entry does.
        if (continues && batcher.HasPass())
        {
            if (runBits != kWholeWindow)
            {
                batcher.Add(entry);
                continue;
            }
            // The run goes on past the prefetched items: the rest of it goes
            // to the batcher in one walk, and the look-ahead starts over at
            // the item that ends it.
            const uint32_t end = AddRun(batcher, entries.data(), items, i, count);
            runBits = lookAhead(end);
            i = end - 1;
            continue;
        }
        // The node's values are read through its draw key only: the items
        // that follow this one unread have nodes of an equal key.
        const RenderNode& node = nodes[entry.nodeIndex];
        const NodeDrawKey nodeKey = NodeDrawKey::Of(node);
        const int32_t lightMode = int32_t((item.flags >> kPassItemLightModeShift) & 0xFF);
        uint32_t batchingFlags = nodeKey.BatchingFlags();
        if ((item.flags & kEntryLightmappedOrProbeLit) != 0)
            batchingFlags &= ~2u;
        const bool oddNegative = nodeKey.Mirrored();
        const uint32_t fadeBits = nodeKey.FadeBits();
        DrawState next;
        next.material = entry.materialIndex == 0 ? static_cast<const SharedMaterialData*>(nodeKey.FirstMaterial())
                                                 : static_cast<const SharedMaterialData*>(node.materials[entry.materialIndex].sharedMaterialData);
        next.shader = entry.shader;
        next.pass = item.pass;
        next.drawFlags = (uint32_t(subShaders[item.entryIndex]) & 0x7FFF) | (oddNegative ? 1u << 15 : 0u) | (fadeBits << 16);
        next.lightmaps[0] = nodeKey.StaticLightmapIndex();
        next.lightmaps[1] = nodeKey.RealtimeLightmapIndex();
        next.lights = lit != nullptr ? lit->BlockOf(item.entryIndex) : nullptr;
        next.valid = true;
        const bool changed = lightMode == Lumicode::kPassForwardAdd || previousMode == Lumicode::kPassForwardAdd || next != current ||
                             !batcher.CanJoinBatch(node);
        if (changed)
        {
            batcher.Flush();
            current = next;
            SetLODFadeKeywords(state.GetKeywords(), fadeBits);
            SetWorldTransformSign(oddNegative);
        }
        previousMode = lightMode;
        values.SetLightmapST(batcher, nodeKey);
        values.SetLODFade(batcher, nodeKey.LODFade());
        const ForwardLightsBlock* block = next.lights;
        static const SphericalHarmonicsL2 kNoSH = {};
        if (block != nullptr)
            values.SetSH(batcher, lightMode == Lumicode::kPassForwardBase ? block->sh : kNoSH);
        else if (lightMode == Lumicode::kPassForwardBase && (item.flags & kEntryProbeLit) != 0 && (item.flags & kEntryVertexLit) == 0)
            values.SetNodeProbeSH(batcher, probeContext, node, true);
        else
            values.SetSH(batcher, GetForwardDrawSH(lighting, lightMode, (item.flags & kEntryVertexLit) != 0, (item.flags & kEntryProbeLit) != 0));
        if ((lighting.flags & 1) != 0)
            values.SetNodeProbeVolume(batcher, volumes, uint16_t(nodeKey.LightProbeProxyVolumeIndex()));
        if (context.scene != nullptr)
            ApplyReflectionProbeState(lastProbes, ComputeNodeProbeBlend(context.scene->reflectionProbes, nodeKey, context.scene->defaultReflection), batcher);
        // Per-pixel-light passes are drawn once per pixel light of the
        // object, each alone and within the light's screen rectangle.
        if (lightMode == Lumicode::kPassForwardAdd)
        {
            if (block == nullptr || next.material == nullptr)
                continue;
            if (shadows != nullptr)
                ApplyForwardShadows(shadows, nullptr, false, state);
            SetupNodeLightmaps(lightmaps, nodeKey.StaticLightmapIndex(), nodeKey.RealtimeLightmapIndex(), state);
            const Rectf cameraRect(float(context.camera.viewport[0]), float(context.camera.viewport[1]), float(context.camera.viewport[2]),
                                   float(context.camera.viewport[3]));
            for (int32_t k = 0; k < block->pixelLightCount; ++k)
            {
                const ActiveLight& light = *block->GetLights()[k];
                const float fade = k == block->pixelLightCount - 1 ? block->lastPixelLightBlend : 1.0f;
                SetupForwardAddLight(light, state, lit->spotCookie, lit->attenuation, fade);
                if (shadows != nullptr)
                    ApplyForwardAddShadows(shadows, light, (node.data.rendererFlags & kRendererReceiveShadowsBit) != 0, state);
                const bool local = light.type != kLightDirectional;
                if (local)
                    SetLightScissorRect(light.screenRects, light.stereo, 0, cameraRect, 0, device);
                batcher.DrawWithPass(*next.material, state, next.shader, next.pass, int32_t(item.flags & kPassItemIndexMask), entry.nodeIndex,
                                     entry.subMeshIndex);
                if (local)
                    SetScissorEnabled(scissorWasEnabled, scissor, device);
            }
            // The next item applies its own pass.
            current.valid = false;
            continue;
        }
        if (changed)
        {
            if (shadows != nullptr)
                ApplyForwardShadows(shadows, block != nullptr ? block->mainLight : nullptr,
                                    lightMode == Lumicode::kPassForwardBase && (node.data.rendererFlags & kRendererReceiveShadowsBit) != 0, state);
            if (lightMode == Lumicode::kPassForwardBase)
            {
                if (block != nullptr)
                    SetupForwardBaseLights(*block, state, lit->spotCookie, lit->attenuation);
                else
                    SetupForwardBaseLightsWithoutLights(state);
            }
            else if (lightMode == Lumicode::kPassAlways)
                SetVertexLitLightConstantsWithoutLights(state);
            else
            {
                device.SetWorldMatrix(Matrix4x4f::identity);
                if (block != nullptr)
                    SetupVertexLitLights(block->vertexLightCount, block->GetLights() + block->pixelLightCount, state);
                else
                    SetVertexLitLightConstantsWithoutLights(state);
            }
            SetupNodeLightmaps(lightmaps, nodeKey.StaticLightmapIndex(), nodeKey.RealtimeLightmapIndex(), state);
            if (next.material == nullptr)
                batcher.SetAppliedPass(nullptr, false, false, 0);
            else
                batcher.SetPass(*next.material, state, next.shader, next.pass, int32_t(item.flags & kPassItemIndexMask),
                                (item.flags & kEntryMoreThanOnePass) != 0, batchingFlags);
        }
        batcher.Add(entry);
    }
    batcher.Flush();
    state.GetKeywords().Disable(DrawKeywords::kInstancingOn);
    if (scissorWasEnabled)
        device.SetScissorRect(scissor);
    else
        device.DisableScissor();
}
} // namespace

bool IsForwardPassUsed(bool softVegetation, uint32_t passFlags, int32_t lightMode, bool lightmapped, bool rgbmLightmaps, bool vertexLit,
                       bool hasAdditionalPixelLights)
{
    if ((passFlags & Lumicode::kPassFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    if (vertexLit)
    {
        switch (lightMode)
        {
        case Lumicode::kPassAlways: return true;
        case Lumicode::kPassVertex: return !lightmapped;
        case Lumicode::kPassVertexLM: return lightmapped && !rgbmLightmaps;
        case Lumicode::kPassVertexLMRGBM: return lightmapped && rgbmLightmaps;
        default: return false;
        }
    }
    switch (lightMode)
    {
    case Lumicode::kPassAlways:
    case Lumicode::kPassForwardBase: return true;
    case Lumicode::kPassForwardAdd: return hasAdditionalPixelLights;
    default: return false;
    }
}

uint32_t GetCameraClearMask(int32_t clearKind, bool hasSkyboxMaterial, bool fullClearCaps)
{
    switch (clearKind)
    {
    case 1: return hasSkyboxMaterial && !fullClearCaps ? 6u : 7u;
    case 3: return 6u;
    case 4: return 0u;
    default: return 7u;
    }
}

uint32_t ClearCamera(const RenderLoopCameraState& camera, bool colourOnly)
{
    int32_t kind = camera.clearFlags;
    ColorRGBAf colour = camera.backgroundColor;
    if (camera.hasSkyboxMaterial && kind == 1)
        colour = ColorRGBAf(0, 0, 0, 0);
    else if (IsLinearColorSpace())
        colour = ColorRGBAf(GammaToLinearSpace(colour.r), GammaToLinearSpace(colour.g), GammaToLinearSpace(colour.b), colour.a);
    uint32_t mask = GetCameraClearMask(kind, camera.hasSkyboxMaterial, false);
    if (colourOnly)
        mask &= kGfxClearColor;
    if (mask == 0 || !IsGfxDeviceCreated())
        return mask;
    GfxDevice& device = GetGfxDevice();
    device.SetScissorRect(RectInt(camera.viewport[0], camera.viewport[1], camera.viewport[2], camera.viewport[3]));
    GraphicsHelper::Clear(device, mask, colour, 1.0f, 0, nullptr);
    device.DisableScissor();
    return mask;
}

void SetupForwardBaseLightsWithoutLights(GlobalShaderState& state)
{
    state.GetKeywords().Disable(DrawKeywords::kVertexLightOn);
    SetBuiltinVectorValue(kWorldSpaceLightPos0, Vector4f(0, 0, 0, 0));
    SetBuiltinVectorValue(kLightColor0, Vector4f(0, 0, 0, 0));
}

void SetVertexLitLightConstantsWithoutLights(GlobalShaderState& state)
{
    static constinit const BuiltinVectorName kColours[8] = {
        BuiltinVectorName("norva_LightColor0"), BuiltinVectorName("norva_LightColor1"), BuiltinVectorName("norva_LightColor2"),
        BuiltinVectorName("norva_LightColor3"), BuiltinVectorName("norva_LightColor4"), BuiltinVectorName("norva_LightColor5"),
        BuiltinVectorName("norva_LightColor6"), BuiltinVectorName("norva_LightColor7")};
    static constinit const BuiltinVectorName kPositions[8] = {
        BuiltinVectorName("norva_LightPosition0"), BuiltinVectorName("norva_LightPosition1"), BuiltinVectorName("norva_LightPosition2"),
        BuiltinVectorName("norva_LightPosition3"), BuiltinVectorName("norva_LightPosition4"), BuiltinVectorName("norva_LightPosition5"),
        BuiltinVectorName("norva_LightPosition6"), BuiltinVectorName("norva_LightPosition7")};
    for (int i = 0; i < 8; ++i)
    {
        SetBuiltinVectorValue(kColours[i], Vector4f(0, 0, 0, 0));
        SetBuiltinVectorValue(kPositions[i], Vector4f(0, 0, 1, 0));
    }
    SetBuiltinVectorValue(kNorvaVertexLightParams, Vector4f(0, 0, 1, 0));
    for (int bit = 0; bit <= 4; ++bit)
        state.GetKeywords().Disable(bit);
}

namespace
{
void BindBuiltinTexture(const char* name, TextureID id)
{
    int index = -1;
    if (!IsGfxDeviceCreated() || !FindBuiltinTextureParam(name, &index))
        return;
    ShaderTextureValue& value = GetGfxDevice().GetBuiltinTextures()[index];
    value.textureID = id;
    value.dimension = kTexDim2D;
    value.auxiliary = 0;
}
} // namespace

void SetupNodeLightmaps(const LightmapBindings& data, uint16_t lightmapIndex, uint16_t dynamicLightmapIndex, GlobalShaderState& state)
{
    ShaderKeywordSet& keywords = state.GetKeywords();
    const bool hasStatic = lightmapIndex < 0xFFFE;
    const bool hasRealtime = dynamicLightmapIndex != 0xFFFF && data.realtimeEnabled;
    keywords.Disable(DrawKeywords::kDirLightmapCombined);
    keywords.Disable(DrawKeywords::kDirLightmapSeparate);
    if ((hasStatic || hasRealtime) && data.mode != 2)
    {
        if (data.directionalMode == 2)
            keywords.Enable(DrawKeywords::kDirLightmapSeparate);
        else if (data.directionalMode == 1)
            keywords.Enable(DrawKeywords::kDirLightmapCombined);
    }
    if (!hasStatic)
        keywords.Disable(DrawKeywords::kLightmapOn);
    else
    {
        keywords.Enable(DrawKeywords::kLightmapOn);
        const bool known = data.staticMaps != nullptr && lightmapIndex < data.staticCount;
        BindBuiltinTexture("norva_Lightmap", known ? data.staticMaps[lightmapIndex].lightmap : TextureID());
        BindBuiltinTexture("norva_LightmapInd", known ? data.staticMaps[lightmapIndex].indirectLightmap : TextureID());
    }
    if (!hasRealtime)
    {
        keywords.Disable(DrawKeywords::kDynamicLightmapOn);
        return;
    }
    keywords.Enable(DrawKeywords::kDynamicLightmapOn);
    const bool known = data.realtimeMaps != nullptr && dynamicLightmapIndex < data.realtimeCount;
    BindBuiltinTexture("norva_DynamicLightmap", known ? data.realtimeMaps[dynamicLightmapIndex].textures[0] : TextureID());
    if (data.directionalMode != 0)
        BindBuiltinTexture("norva_DynamicDirectionality", known ? data.realtimeMaps[dynamicLightmapIndex].textures[1] : TextureID());
    if (data.directionalMode == 2)
        BindBuiltinTexture("norva_DynamicNormal", known ? data.realtimeMaps[dynamicLightmapIndex].textures[2] : TextureID());
}

LightmapBindings GetLightmapBindings(const SharedLightmapSettingsData* data)
{
    LightmapBindings bindings;
    if (data == nullptr)
        return bindings;
    bindings.directionalMode = data->GetLightmapsMode();
    bindings.staticMaps = data->GetLightmapTextureIDs();
    bindings.staticCount = data->GetLightmapCount();
    bindings.realtimeMaps = data->GetDynamicLightmapTextures();
    bindings.realtimeCount = data->GetDynamicLightmapCount();
    bindings.realtimeEnabled = data->GetRealtimeLightmapsEnabled();
    return bindings;
}

void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& realtimeDecode, GlobalShaderState& state)
{
    state.GetProperties().SetVector(LightingPropertyNames::kLoopLightmapHDR, staticDecode);
    state.GetProperties().SetVector(LightingPropertyNames::kLoopDynamicLightmapHDR, realtimeDecode);
}

Vector4f GetRealtimeLightmapDecodeValues(bool linearColorSpace)
{
    return Vector4f(5.0f, linearColorSpace ? 1.0f : 0.45454547f, 0.0f, 0.0f);
}

void FillLightingContext(LightingContext& context)
{
    const RenderSettings* settings = GetRenderSettings();
    if (settings != nullptr)
        context.ambient = settings->GetEffectiveAmbientProbe();
    else
        context.ambient.Clear();
    const GISettings* gi = GetGISettings();
    context.realtimeScale = gi != nullptr ? gi->m_IndirectOutputScale : 1.0f;
    context.flags = 0;
    context.probes = nullptr;
    // The lightmap settings install the scene's probes; none without them.
    if (const LightProbes* probes = GetSceneLightProbes(); probes != nullptr && GetLightProbeCount(*probes) > 0)
    {
        context.flags = probes->tetrahedra.empty() ? 1 : 3;
        context.probes = probes;
    }
}

bool NodeUsesLightProbes(const RenderNode& node, bool probesAllowed, bool outsideData)
{
    if (node.data.lightmapIndex < 0xFFFE || node.data.lightmapIndexDynamic != 0xFFFF)
        return false;
    const uint32_t usage = (node.data.rendererFlags >> kRendererLightProbeUsageShift) & 3;
    return (usage != 0 && probesAllowed) || ((node.data.rendererFlags & kRendererExternalProbesBit) != 0 && outsideData);
}

const SphericalHarmonicsL2& GetForwardDrawSH(const LightingContext& lighting, int32_t lightMode, bool vertexLit, bool probeLit)
{
    static const SphericalHarmonicsL2 kZero = {};
    return lightMode == Lumicode::kPassForwardBase && !vertexLit && !probeLit ? lighting.ambient : kZero;
}

namespace
{
// What an entry's items are decided by besides the settings: consecutive
// entries with equal keys get the same sub-shader and the same passes.
struct ForwardRunKey
{
    Shader* shader = nullptr;
    int32_t givenSubShader = 0;
    uint32_t nodeFlags = 0;

    bool operator==(const ForwardRunKey& other) const = default;
};

// The sub-shader and the items (entry index 0) of one run's entries; -1 and
// no items when they are skipped.
struct ForwardRun
{
    // Items of passes past this index in their sub-shader are not drawn (the
    // item keeps 8 bits of the index).
    static constexpr int32_t kMaxPasses = 256;

    int32_t subShader = -1;
    uint32_t itemCount = 0;
    ForwardPassItem items[kMaxPasses];
};

// The item flags a node's lighting gives every item of its entry.
uint32_t EntryFlagsOf(uint32_t nodeFlags)
{
    uint32_t entryFlags = 0;
    if ((nodeFlags & (kNodeLightmapped | kNodeProbeLit)) != 0)
        entryFlags |= kEntryLightmappedOrProbeLit;
    if ((nodeFlags & kNodeVertexLit) != 0)
        entryFlags |= kEntryVertexLit;
    if ((nodeFlags & kNodeProbeLit) != 0)
        entryFlags |= kEntryProbeLit;
    return entryFlags;
}

void PrepareForwardRun(const RenderQueueEntry& entry, uint32_t nodeFlags, const ForwardItemSettings& settings, ForwardRun& run)
{
    run.subShader = -1;
    run.itemCount = 0;
    const int32_t subShaderIndex = ChooseSubShader(entry, settings.vertexLitMode, (nodeFlags & kNodeLightmapped) != 0, nodeFlags);
    const Lumicode::Shader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
    if (subShaderIndex < 0 || runtime == nullptr || subShaderIndex >= runtime->GetSubShaderCount())
        return;
    run.subShader = subShaderIndex;
    const Lumicode::SubShader& subShader = *runtime->GetSubShader(subShaderIndex);
    const bool lightmapped = (nodeFlags & kNodeLightmapped) != 0;
    const bool vertexLit = (nodeFlags & kNodeVertexLit) != 0;
    const uint32_t entryFlags = EntryFlagsOf(nodeFlags);
    // One walk: the drawn passes among the first kMaxPasses, and whether
    // more than one pass is used at all (which may be decided past them).
    int32_t accepted = 0;
    for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
    {
        if (p >= ForwardRun::kMaxPasses && accepted > 1)
            break;
        Lumicode::Pass* pass = subShader.GetPass(p);
        if (!IsForwardPassUsed(settings.softVegetation, pass->m_PassFlags, pass->m_PassType, lightmapped, false, vertexLit, false))
            continue;
        ++accepted;
        if (p >= ForwardRun::kMaxPasses)
            continue;
        uint32_t flags = uint32_t(p) | (uint32_t(pass->m_PassType & 0xFF) << kPassItemLightModeShift) | entryFlags;
        if (run.itemCount == 0)
            flags |= kPassItemFirstPass;
        run.items[run.itemCount++] = ForwardPassItem{pass, 0, flags};
    }
    if (accepted > 1)
        for (uint32_t i = 0; i < run.itemCount; ++i)
            run.items[i].flags |= kEntryMoreThanOnePass;
}
#if defined(__SSE2__)
// The bytes of an entry EntriesSortAlike compares, with the given sub-shader
// (20-21) and the batch class (54-55) besides, in the four 16-byte loads at
// 0, 16, 32 and 40 (bytes 40-47 load twice). Equal statically batched
// sub-mesh counts (50-51) are both zero when the first entry's is.
constexpr uint8_t kAlikeMask[4][16] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
    {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};
static_assert(sizeof(RenderQueueEntry) == 56 && offsetof(RenderQueueEntry, materialKey) == 8 && offsetof(RenderQueueEntry, nodeIndex) == 12 &&
                  offsetof(RenderQueueEntry, renderQueue) == 16 && offsetof(RenderQueueEntry, subShaderIndex) == 20 &&
                  offsetof(RenderQueueEntry, distanceKey) == 24 && offsetof(RenderQueueEntry, viewDepth) == 28 &&
                  offsetof(RenderQueueEntry, batchKey) == 32 && offsetof(RenderQueueEntry, sortKey) == 36 &&
                  offsetof(RenderQueueEntry, lightmapWord) == 40 && offsetof(RenderQueueEntry, nodeBatchKey) == 44 &&
                  offsetof(RenderQueueEntry, staticBatchSubMeshCount) == 50 && offsetof(RenderQueueEntry, sortTieBreak) == 52 &&
                  offsetof(RenderQueueEntry, batchClass) == 54,
              "the alike mask follows the entry's layout");

// Goes on with a run of one-item entries (from entry end) while the entries
// stay in order: an entry alike with the one before it (bit for bit on the
// masked bytes, its given sub-shader and batch class included) has that
// entry's shader and a node of an equal draw key, so without light probes
// its node flags, and its items, are those of the run. Writes the items
// and sub-shaders of the entries it takes; answers the first entry it does
// not. (Without SSE2 the caller's walk over the run keys takes them.)
uint32_t ExtendAlikeRun(const RenderQueueEntry* entries, uint32_t end, uint32_t count, const ForwardPassItem& only, int16_t subShader,
                        ForwardPassItem*& out, int16_t* subShaders)
{
    // Equal statically batched sub-mesh counts are both zero only when the
    // first entry's is.
    if (entries[end - 1].staticBatchSubMeshCount != 0)
        return end;
    const auto load = [](const RenderQueueEntry& entry, int offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(&entry) + offset));
    };
    const __m128i mask0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kAlikeMask[0]));
    const __m128i mask1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kAlikeMask[1]));
    const __m128i mask2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kAlikeMask[2]));
    const __m128i mask3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kAlikeMask[3]));
    __m128i before0 = load(entries[end - 1], 0), before1 = load(entries[end - 1], 16), before2 = load(entries[end - 1], 32),
            before3 = load(entries[end - 1], 40);
    ForwardPassItem* at = out;
    for (; end < count; ++end)
    {
        const __m128i at0 = load(entries[end], 0), at1 = load(entries[end], 16), at2 = load(entries[end], 32), at3 = load(entries[end], 40);
        const __m128i differ = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_xor_si128(at0, before0), mask0), _mm_and_si128(_mm_xor_si128(at1, before1), mask1)),
            _mm_or_si128(_mm_and_si128(_mm_xor_si128(at2, before2), mask2), _mm_and_si128(_mm_xor_si128(at3, before3), mask3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF)
            break;
        *at++ = ForwardPassItem{only.pass, end, only.flags};
        subShaders[end] = subShader;
        before0 = at0;
        before1 = at1;
        before2 = at2;
        before3 = at3;
    }
    out = at;
    return end;
}
#endif
} // namespace

namespace
{
// The items of a list in a scene with lights: each entry's block is built
// from its node's light list first, since whether its additive passes are
// drawn depends on its pixel lights.
void BuildLitForwardPassItems(const RenderQueueEntry* entries, uint32_t count, const RenderNode* nodes, const ForwardItemSettings& settings,
                              const ForwardLightsSettings& blockSettings, const ForwardLightLists& lists, const ActiveLightList& active,
                              ForwardLighting& lighting, dynamic_array<ForwardPassItem>& items, dynamic_array<int16_t>& subShaders)
{
    items.clear();
    subShaders.clear();
    lighting.blocks.clear();
    lighting.blockOffsets.clear();
    if (count == 0 || !subShaders.resize_uninitialized(count) || !items.reserve(count) ||
        !lighting.blockOffsets.resize_filled(count, ForwardLighting::kNoBlock) || !lighting.blocks.reserve(size_t(count) * sizeof(ForwardLightsBlock)))
        return;
    const bool probesPossible = settings.probesAllowed || settings.outsideProbeData;
    for (uint32_t n = 0; n < count; ++n)
    {
        const RenderQueueEntry& entry = entries[n];
        const RenderNode& node = nodes[entry.nodeIndex];
        uint32_t nodeFlags = (entry.lightmapWord & 0xFFFF) < 0xFFFE ? kNodeLightmapped : 0u;
        if (probesPossible && NodeUsesLightProbes(node, settings.probesAllowed, settings.outsideProbeData))
            nodeFlags |= kNodeProbeLit;
        subShaders[n] = -1;
        const int32_t subShaderIndex = ChooseSubShader(entry, settings.vertexLitMode, (nodeFlags & kNodeLightmapped) != 0, nodeFlags);
        const Lumicode::Shader* runtime = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
        if (subShaderIndex < 0 || runtime == nullptr || subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        subShaders[n] = int16_t(subShaderIndex);
        const Lumicode::SubShader& subShader = *runtime->GetSubShader(subShaderIndex);
        const bool lightmapped = (nodeFlags & kNodeLightmapped) != 0;
        const bool vertexLit = (nodeFlags & kNodeVertexLit) != 0;

        ForwardLightsSettings perNode = blockSettings;
        perNode.flags = 0;
        if (lightmapped)
            perNode.flags |= kForwardLightsLightmapped;
        if (vertexLit)
            perNode.flags |= kForwardLightsVertexLit;
        if ((nodeFlags & kNodeProbeLit) != 0)
            perNode.flags |= kForwardLightsProbeLit;
        if (!vertexLit)
        {
            if (subShader.m_ForwardBaseOnlyDirectional)
                perNode.flags |= kForwardLightsOnlyDirectional;
            if (!subShader.m_HasForwardAddPass)
                perNode.flags |= kForwardLightsNoAddPass;
        }
        uint32_t listCount = 0;
        bool offScreen = false;
        const ForwardLightEntry* list = lists.GetList(entry.nodeIndex, listCount, offScreen);
        const size_t offset = BuildForwardLightsBlock(lighting.blocks, list, listCount, active, ForwardLightsObjectOf(node), offScreen ? 1u : 0u, perNode);
        if (offset == size_t(-1))
            continue;
        lighting.blockOffsets[n] = uint32_t(offset);
        const bool pixelLights = GetForwardLightsBlock(lighting.blocks, offset).pixelLightCount > 0;

        const uint32_t entryFlags = EntryFlagsOf(nodeFlags);
        int32_t accepted = 0;
        for (int32_t p = 0; p < subShader.GetPassCount() && accepted < 2; ++p)
        {
            const Lumicode::Pass* pass = subShader.GetPass(p);
            accepted += IsForwardPassUsed(settings.softVegetation, pass->m_PassFlags, pass->m_PassType, lightmapped, false, vertexLit, pixelLights) ? 1 : 0;
        }
        bool first = true;
        for (int32_t p = 0; p < subShader.GetPassCount() && p < ForwardRun::kMaxPasses; ++p)
        {
            Lumicode::Pass* pass = subShader.GetPass(p);
            if (!IsForwardPassUsed(settings.softVegetation, pass->m_PassFlags, pass->m_PassType, lightmapped, false, vertexLit, pixelLights))
                continue;
            uint32_t flags = uint32_t(p) | (uint32_t(pass->m_PassType & 0xFF) << kPassItemLightModeShift) | entryFlags;
            if (first)
                flags |= kPassItemFirstPass;
            if (accepted > 1)
                flags |= kEntryMoreThanOnePass;
            first = false;
            items.push_back(ForwardPassItem{pass, n, flags});
        }
    }
}
} // namespace

bool BuildForwardPassItems(const RenderQueueEntry* entries, uint32_t count, const RenderNode* nodes, const ForwardItemSettings& settings,
                           dynamic_array<ForwardPassItem>& items, dynamic_array<int16_t>& subShaders)
{
    items.clear();
    subShaders.clear();
    if (count == 0)
        return true;
    if (!subShaders.resize_uninitialized(count) || !items.reserve(count))
        return false;
    // Without probes in the lighting context no node uses them, and the
    // node (far larger than the entry) is not read at all.
    const bool probesPossible = settings.probesAllowed || settings.outsideProbeData;
    const auto keyOf = [&](const RenderQueueEntry& entry) {
        uint32_t nodeFlags = (entry.lightmapWord & 0xFFFF) < 0xFFFE ? kNodeLightmapped : 0u;
        if (probesPossible && NodeUsesLightProbes(nodes[entry.nodeIndex], settings.probesAllowed, settings.outsideProbeData))
            nodeFlags |= kNodeProbeLit;
        return ForwardRunKey{entry.shader, entry.subShaderIndex, nodeFlags};
    };
    ForwardRun run;
    ForwardRunKey key = keyOf(entries[0]);
    // A NaN distance is left to the sort, which gives it its one place.
    bool inOrder = entries[0].distanceKey == entries[0].distanceKey;
    bool linesSeen = false;
    uint32_t lines = 0;
    for (uint32_t first = 0; first < count;)
    {
        PrepareForwardRun(entries[first], key.nodeFlags, settings, run);
        // Skipped entries draw nothing and break no order.
        if (run.itemCount > 1)
            inOrder = false;
        else if (run.itemCount == 1)
        {
            const uint32_t runLines = run.items[0].flags & kPassItemOrderLines;
            inOrder = inOrder && (!linesSeen || runLines == lines);
            linesSeen = true;
            lines = runLines;
        }
        // The run goes on while the keys agree; the first that differs
        // starts the next one. With one item an entry (at most one for each
        // entry left) the items are written while the run is found, so each
        // entry is read once.
        const bool single = run.itemCount == 1;
        const ForwardPassItem only = single ? run.items[0] : ForwardPassItem{nullptr, 0, 0};
        const int16_t subShader = int16_t(run.subShader);
        const size_t at = items.size();
        if (single && at + (count - first) > items.capacity() && !items.reserve(std::max(2 * items.capacity(), at + (count - first))))
            return false;
        ForwardPassItem* out = items.data() + at;
        if (single)
        {
            *out++ = ForwardPassItem{only.pass, first, only.flags};
            subShaders[first] = subShader;
        }
        uint32_t end = first + 1;
#if defined(__SSE2__)
        if (single && inOrder && !probesPossible)
            end = ExtendAlikeRun(entries, end, count, only, subShader, out, subShaders.data());
#endif
        ForwardRunKey next;
        for (; end < count; ++end)
        {
            inOrder = inOrder && EntriesSortAlike(entries[end - 1], entries[end]);
            next = keyOf(entries[end]);
            if (!(next == key))
                break;
            if (single)
            {
                *out++ = ForwardPassItem{only.pass, end, only.flags};
                subShaders[end] = subShader;
            }
        }
        if (single)
            items.resize_uninitialized(at + (end - first));
        else
        {
            std::fill(subShaders.data() + first, subShaders.data() + end, subShader);
            const size_t added = size_t(end - first) * run.itemCount;
            // Entries of several passes outgrow the reserve: grown by doubling.
            if (at + added > items.capacity() && !items.reserve(std::max(2 * items.capacity(), at + added)))
                return false;
            items.resize_uninitialized(at + added);
            out = items.data() + at;
            for (uint32_t n = first; n < end; ++n)
                for (uint32_t i = 0; i < run.itemCount; ++i)
                    *out++ = ForwardPassItem{run.items[i].pass, n, run.items[i].flags};
        }
        first = end;
        key = next;
    }
    return inOrder;
}

void RenderForwardLoop(RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& list, bool opaque, bool dynamicBatchingOff,
                       bool clearFirst, ForwardLoopStats* stats)
{
    if (context.nodeQueue == nullptr || !IsGfxDeviceCreated())
        return;
    // One snapshot of the lightmaps for the whole loop.
    const LightmapSnapshot lightmapSnapshot;
    const QualitySettings* quality = GetQualitySettings();
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    LightingContext lighting;
    FillLightingContext(lighting);

    ForwardItemSettings settings;
    settings.softVegetation = quality != nullptr && quality->GetCurrent().softVegetation;
    settings.vertexLitMode = context.camera.renderingPath == 0;
    settings.probesAllowed = (lighting.flags & 2) != 0;
    settings.outsideProbeData = (lighting.flags & 1) != 0;
    dynamic_array<ForwardPassItem> items(kMemTempJobAlloc);
    dynamic_array<int16_t> subShaders(kMemTempJobAlloc);
    // Lights exist only where the view has some: the scene's own node queue
    // is the one its light lists were built over.
    SharedRendererScene* scene = context.scene;
    const bool lit = scene != nullptr && !scene->activeLights.lights.empty() && context.nodeQueue == &scene->renderNodeQueue;
    ForwardLighting forwardLighting;
    bool inOrder = false;
    if (lit)
    {
        SyncJobFence(scene->forwardLightLists.fence);
        ForwardLightsSettings blockSettings;
        blockSettings.pixelLightLimit = settings.vertexLitMode || quality == nullptr ? 0 : quality->GetCurrent().pixelLightCount;
        FillLightProbeContext(blockSettings.probes, lighting.ambient, lighting.realtimeScale, GetSceneLightProbes());
        BuildLitForwardPassItems(list.data(), uint32_t(list.size()), nodes, settings, blockSettings, scene->forwardLightLists, scene->activeLights,
                                 forwardLighting, items, subShaders);
        const RenderSettings* renderSettings = GetRenderSettings();
        Object* cookie = renderSettings != nullptr ? ResolvePPtrInstanceID(renderSettings->GetSpotCookie()) : nullptr;
        // Without a default spot cookie a spot light's cone texture is plain
        // white, as the deferred light passes take it: an empty binding
        // would leave the passes reading whatever the unit held before.
        FillTextureBindingRecord(forwardLighting.spotCookie,
                                 cookie != nullptr && cookie->Is<Texture>() ? static_cast<Texture*>(cookie) : GetBuiltinWhiteTexture());
        FillTextureBindingRecord(forwardLighting.attenuation, GetBuiltinAttenuationTexture());
    }
    else
        inOrder = BuildForwardPassItems(list.data(), uint32_t(list.size()), nodes, settings, items, subShaders);

    // The sort runs as a job while the target is cleared and the ambient
    // values are loaded, unless the items are known to be in order.
    ForwardPassSortJob sort;
    sort.inOrder = inOrder;
    sort.items = items.data();
    sort.count = uint32_t(items.size());
    sort.context.entries = list.data();
    sort.context.nodes = nodes;
    sort.opaque = opaque;
    if (opaque)
        sort.context.coarseFrontToBack =
            context.camera.opaqueSortMode == 1 || (context.camera.opaqueSortMode == 0 && !GetGraphicsCaps().opaqueDistanceSortingUnnecessary);
    JobFence sorted;
    ScheduleForwardPassSort(sorted, sort);
    // The main light's shadow map is drawn before the camera's target is
    // cleared and drawn into.
    ForwardShadows shadows;
    bool shadowed = lit && RenderForwardShadows(context, list.data(), uint32_t(list.size()), shadows);
    // Then the other shadowed lights' maps for the passes that receive them.
    if (lit && opaque)
    {
        BeginAdditionalForwardShadows(context, shadows);
        for (uint32_t i = 0; i < uint32_t(std::min(list.size(), subShaders.size())); ++i)
        {
            const ForwardLightsBlock* block = forwardLighting.BlockOf(i);
            const Shader* shader = list[i].shader;
            const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            const int32_t subShader = subShaders[i];
            if (block != nullptr && runtime != nullptr && subShader >= 0 && subShader < runtime->GetSubShaderCount())
                AddForwardShadowReceiver(shadows, nodes[list[i].nodeIndex], *block, runtime->GetSubShader(subShader)->m_ForwardAddShadows);
        }
        RenderAdditionalForwardShadows(context, shadows);
        shadowed |= !shadows.additional.empty();
    }

    GlobalShaderState* global = GetGlobalShaderState();
    if (global != nullptr)
        SetLightmapDecodeValues(lightmapSnapshot.GetLightmapDecode(), lightmapSnapshot.GetDynamicLightmapDecode(), *global);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(context.camera.worldToCamera);
    if (clearFirst)
        ClearCamera(context.camera, false);
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient();
    ExecuteCommandBufferEvent(context, opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha);
    const BuildSettings* build = GetBuildSettings();
    const bool dynamicBatching = build != nullptr && build->enableDynamicBatching && !dynamicBatchingOff;
    // Render jobs run one after another here: one job takes every entry.
    SyncJobFence(sorted);
    if (global != nullptr)
    {
        GlobalShaderState state(*global);
        ForwardRenderJob(context, list, subShaders.data(), items.data(), uint32_t(items.size()), dynamicBatching, lighting,
                         lit ? &forwardLighting : nullptr, shadowed ? &shadows : nullptr, GetLightmapBindings(lightmapSnapshot.GetData()), state);
    }
    device.SetViewMatrix(context.camera.worldToCamera);
    ExecuteCommandBufferEvent(context, opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha);
    if (stats != nullptr)
    {
        stats->renderEntries = uint32_t(items.size());
        stats->jobs = 1;
    }
}

void RenderCameraSkybox(const RenderLoopCameraState& camera)
{
    if (camera.clearFlags != 1 || camera.skyboxMaterial == kInstanceIDNone)
        return;
    Object* object = FindObjectByInstanceID(camera.skyboxMaterial);
    GlobalShaderState* global = GetGlobalShaderState();
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<Material>()) || global == nullptr)
        return;
    DrawSkybox(*static_cast<Material*>(object), camera, *global);
}

void SetCameraMatrices(const RenderLoopCameraState& camera)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(camera.projection);
    device.SetViewMatrix(camera.worldToCamera);
}

void DoRenderLoop(CameraRenderLoop& holder)
{
    RenderLoopContext* context = holder.context;
    if (context == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    WireframeScope wireframe(device);
    SetCameraMatrices(context->camera);
    BuildRenderQueueEntries(*context);
    device.SetSRGBWrite(IsLinearColorSpace());
    // Deferred shading draws the opaque objects into a G-buffer, with a
    // target of its own when the camera draws into the back buffer.
    DeferredCameraTargetScope deferredTarget;
    DeferredShadingOutputs deferred;
    bool drawnDeferred = false;
    if (context->camera.renderingPath == 3 || context->camera.renderingPath == 2)
        if (Camera* camera = GetCameraRegistry().GetCurrentCamera())
        {
            deferredTarget.Begin(*camera, *context, camera->IsUsingHDR());
            drawnDeferred = RenderDeferredOpaque(holder, context->camera.renderingPath == 2, deferred);
        }
    if (!drawnDeferred)
        RenderForwardLoop(*context, context->opaque, true, false, true);
    SetCameraMatrices(context->camera);
    if (context->camera.clearFlags == 1)
    {
        ExecuteCommandBufferEvent(context->commandBuffers, kCameraEventBeforeSkybox);
        RenderCameraSkybox(context->camera);
        ExecuteCommandBufferEvent(context->commandBuffers, kCameraEventAfterSkybox);
    }
    RenderMotionVectors(holder);
    ExecuteCommandBufferEvent(context->commandBuffers, kCameraEventBeforeImageEffectsOpaque);
    if (holder.imageFilters != nullptr)
        RenderImageFilters(*holder.imageFilters, true);
    ExecuteCommandBufferEvent(context->commandBuffers, kCameraEventAfterImageEffectsOpaque);
    SetCameraMatrices(context->camera);
    RenderForwardLoop(*context, context->transparent, false, false, false);
    RenderDeferredExtras(*context, deferred, context->transparent, false);
    SetCameraMatrices(context->camera);
}
