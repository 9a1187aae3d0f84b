/*
 * Renders the shadow maps a forward loop needs and binds them pass by pass. RenderForwardShadows
 * goes first: it takes the leading directional light, gathers receiver bounds and leaves a map or
 * screen-space mask in ForwardShadows. For the other lights BeginAdditionalForwardShadows sets the
 * range, AddForwardShadowReceiver collects records and RenderAdditionalForwardShadows turns them
 * into maps. While drawing, ApplyForwardShadows and ApplyForwardAddShadows set values and keywords
 * from those results. Records point into the scene's active light list, so that list must not move
 * meanwhile. A map belongs to the camera's shadow cache when cached is set, else to the temporary
 * pool.
 */
#include "Runtime/camera/shadows/ForwardShadows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/camera/lighting/CameraShadowCache.h"
#include "Runtime/camera/lighting/ForwardLights.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

namespace
{
constinit const BuiltinVectorName kForwardShadowFadeCenterAndType("norva_ShadowFadeCenterAndType");
} // namespace

// An owner that goes out of scope still hands its maps back to the pool and clears the global
// shadow keywords.
ForwardShadows::~ForwardShadows()
{
    ReleaseForwardShadows(*this);
}

namespace
{
// The camera's shadow cache for a light: lights without an identity are
// never cached, nor are renders without a current camera.
CameraShadowCache* FindShadowCache(const SharedLightData& light)
{
    Camera* camera = light.instanceID != kInstanceIDNone ? GetCameraRegistry().GetCurrentCamera() : nullptr;
    return camera != nullptr ? &camera->GetShadowCache() : nullptr;
}

// Rebuilds a map result from a cache entry. The texture pointer is shared, not taken over, so
// callers set their cached flag right after; without it the release would give the cache's texture
// to the pool. The entry must hold a non-null map, since the size is read from it.
void TakeCachedShadow(const CachedShadowData& cached, ShadowMapResult& out)
{
    out.map = cached.shadowMap;
    out.width = cached.shadowMap->GetDataWidth();
    out.height = cached.shadowMap->GetDataHeight();
    out.cascadeCount = cached.cascadeCount;
    out.splits.count = cached.cascadeCount;
    for (int k = 0; k < kMaxShadowCascades; ++k)
    {
        out.worldToShadow[k] = cached.worldToShadow[k];
        out.splitSpheres[k] = cached.splitSpheres[k];
    }
    // There is one more split distance than there are matrices and spheres, hence the inclusive
    // bound.
    for (int k = 0; k <= kMaxShadowCascades; ++k)
        out.splits.distances[k] = cached.splitDistances[k];
}

// The counterpart of TakeCachedShadow. Width and height are not stored, as they can be read back
// from the texture. The caller marks its own record cached afterwards, because the cache owns the
// map from here on.
void CacheShadow(CameraShadowCache& cache, const ShadowMapResult& map, InstanceID light)
{
    CachedShadowData data;
    data.shadowMap = map.map;
    data.cascadeCount = map.cascadeCount;
    for (int k = 0; k < kMaxShadowCascades; ++k)
    {
        data.worldToShadow[k] = map.worldToShadow[k];
        data.splitSpheres[k] = map.splitSpheres[k];
    }
    for (int k = 0; k <= kMaxShadowCascades; ++k)
        data.splitDistances[k] = map.splits.distances[k];
    AddCachedShadow(cache, data, light);
}

// What the screen-space collection needs of the loop's camera.
ScreenSpaceShadowCamera ScreenSpaceViewOf(const RenderLoopContext& context)
{
    ScreenSpaceShadowCamera view;
    view.worldToCamera = context.camera.worldToCamera;
    view.projection = context.camera.projection;
    view.width = context.camera.viewport[2];
    view.height = context.camera.viewport[3];
    view.orthographic = context.camera.orthographic;
    return view;
}

// Maps the cache holds stay with it.
void ReleaseAdditionalShadows(ForwardShadows& shadows)
{
    for (AdditionalForwardShadow& record : shadows.additional)
        if (record.map.map != nullptr && !record.cached)
            if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
                pool->ReleaseTemporary(record.map.map);
    shadows.additional.clear();
}
} // namespace

bool ScreenSpaceShadowsWanted()
{
    // Without graphics settings the answer is false, so directional maps are then read directly
    // instead of through a mask.
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    return graphics != nullptr && graphics->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps && ShadowsSupported(true);
}

void FillForwardShadowCullData(const RenderLoopContext& context, float qualityShadowDistance, ShadowCullData& out)
{
    const RenderLoopCameraState& camera = context.camera;
    out = ShadowCullData();
    out.worldToCamera = camera.worldToCamera;
    Matrix4x4f::Invert_Full(camera.worldToCamera, out.cameraToWorld);
    // Built as projection * worldToCamera: a point goes to camera space first, then to clip space.
    out.worldToClip = camera.projection;
    out.worldToClip *= camera.worldToCamera;
    out.cullingWorldToClip = out.worldToClip;
    Matrix4x4f::Invert_Full(out.worldToClip, out.clipToWorld);
    out.standardProjection = camera.projection;
    out.cameraPosition = camera.position;
    // The camera looks down its negative Z axis, so the world-space Z axis points backwards and is
    // negated. A near-zero axis gives a zero direction instead of a division by almost nothing.
    const Vector3f back = out.cameraToWorld.GetAxisZ();
    out.viewDirection = Magnitude(back) > 0.00001f ? Normalize(back) * -1.0f : Vector3f(0.0f, 0.0f, 0.0f);
    out.viewWidth = float(camera.viewport[2]);
    out.viewHeight = float(camera.viewport[3]);
    out.viewHeightPixels = camera.viewport[3];
    out.orthographic = camera.orthographic;
    out.projectionNear = out.cameraNear = camera.nearClip;
    out.projectionFar = out.cameraFar = camera.farClip;
    // Shadows cannot reach past the far plane: a quality distance of 150 with a far plane at 100
    // gives 100.
    out.shadowDistance = std::min(camera.farClip, qualityShadowDistance);
    const float p11 = camera.projection(1, 1);
    // Recovers the vertical angle in degrees from the projection, whose (1, 1) element is 1 /
    // tan(angle / 2). For p11 = 1 the arctangent is 45 degrees, so the result is 90. Orthographic
    // cameras get 0.
    out.fieldOfView = !camera.orthographic && p11 != 0.0f ? 2.0f * std::atan(1.0f / p11) * 57.29578f : 0.0f;
    // Width over height: elements of 1 and 0.5 give 2. A zero horizontal scale falls back to 1.
    out.aspect = camera.projection(0, 0) != 0.0f ? p11 / camera.projection(0, 0) : 1.0f;
    // The share of the far distance that shadows cover, such as 50 / 1000 = 0.05.
    out.farPlaneScale = out.projectionFar > 0.0f ? out.shadowDistance / out.projectionFar : 1.0f;
    ExtractFrustumPlanes(out.worldToClip, out.cameraCullPlanes);
    for (int i = 0; i < 6; ++i)
        out.shadowCullPlanes[i] = out.cameraCullPlanes[i];
    // The shadow-range plane: facing the camera, the shadow distance away.
    const Vector3f n = out.viewDirection * -1.0f;
    // Replaces the copied far plane. With a camera at z = 10 looking along +z and a distance of
    // 50, the offset is 10 and the plane constant 60: a point at z = 60 gives -60 + 60 = 0 and
    // lies on the plane, while one at z = 30 gives 30 and is inside.
    out.viewPlaneOffset = Dot(out.viewDirection, out.cameraPosition);
    out.shadowCullPlanes[kFrustumFar] = Plane(n, out.viewPlaneOffset + out.shadowDistance);
}

// Works in stages: pick the light, bound its receivers, try the camera's cache, else render the
// map and, with the tier's cascades, resolve it to a mask. On success out.map, out.light and the
// published values describe the shadow. On failure no map is left in out, though mainCandidate
// stays set once a light was picked.
bool RenderForwardShadows(RenderLoopContext& context, const RenderQueueEntry* entries, uint32_t count, ForwardShadows& out)
{
    // Done before any early return, so a result from an earlier call is given back and cannot be
    // mistaken for this one's.
    ReleaseForwardShadows(out);
    SharedRendererScene* scene = context.scene;
    const QualitySettings* quality = GetQualitySettings();
    // Loops drawing from a queue other than the scene's own get no shadow here.
    if (scene == nullptr || context.nodeQueue != &scene->renderNodeQueue || quality == nullptr || count == 0 || !IsGfxDeviceCreated() ||
        !ShadowsSupported(true))
        return false;
    const ActiveLightList& lights = scene->activeLights;
    // The main light leads the list; only it throws a shadow here.
    if (!lights.hasMainLight || lights.lights.empty())
        return false;
    const ActiveLight& main = lights.lights[0];
    if (main.light == nullptr || main.type != kLightDirectional || main.light->shadowType == 0)
        return false;
    // Set before the steps that can fail, so that AddAdditionalForwardShadow refuses this light
    // even when it ends up without a map.
    out.mainCandidate = &main;
    const QualitySetting& level = quality->GetCurrent();
    FillForwardShadowCullData(context, quality->GetCurrentShadowDistance(), out.cull);

    const float inf = std::numeric_limits<float>::infinity();
    // The box starts inverted, so the first receiver's box replaces it through min and max. If
    // nothing receives, the minimum stays above the maximum.
    out.receiverMin = Vector3f(inf, inf, inf);
    out.receiverMax = Vector3f(-inf, -inf, -inf);
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[entries[i].nodeIndex];
        // Objects that do not receive, or lie outside the shadow range, must not widen the box the
        // map is fitted to.
        if ((node.data.rendererFlags & kRendererReceiveShadowsBit) == 0 || !IsWithinShadowRange(out.cull, node.worldAABB))
            continue;
        // The margin gives flat objects some thickness: a floor with y from 0 to 0 counts as -0.01
        // to 0.01.
        const Vector3f a = node.worldAABB.GetMin() - Vector3f(0.01f, 0.01f, 0.01f);
        const Vector3f b = node.worldAABB.GetMax() + Vector3f(0.01f, 0.01f, 0.01f);
        out.receiverMin = Vector3f(std::min(out.receiverMin.x, a.x), std::min(out.receiverMin.y, a.y), std::min(out.receiverMin.z, a.z));
        out.receiverMax = Vector3f(std::max(out.receiverMax.x, b.x), std::max(out.receiverMax.y, b.y), std::max(out.receiverMax.z, b.z));
    }

    const bool tierCascades = ScreenSpaceShadowsWanted();
    // Cascaded maps are collected into screen space; without the shader
    // that does it the light renders unshadowed.
    if (tierCascades && GetScreenSpaceShadowsMaterial() == nullptr)
        return false;
    GlobalShaderState* global = GetGlobalShaderState();
    if (global == nullptr)
        return false;

    // The values receivers read the map (or mask) through.
    const auto publish = [&]() {
        // Both the cached and the rendered path call this once out.map is filled, because the
        // cascade parameters are taken from it. Setting out.light is also what lets
        // ApplyForwardShadows recognise the light.
        out.light = &main;
        out.shadowProjection = level.shadowProjection;
        out.softAllowed = SoftShadowsAllowed(level.shadows, level.shadowDistance);
        // GetShadowFadeCenterAndType fills this in, and ComputeLightShadowData needs it, so the
        // two calls keep this order.
        float fadeRadius = 0.0f;
        const Vector4f fade = GetShadowFadeCenterAndType(level.shadowProjection == 1, out.cull.orthographic, out.cull.fieldOfView,
                                                         out.cull.cameraPosition, out.cull.viewDirection, out.cull.shadowDistance, fadeRadius);
        SetBuiltinVectorValue(kForwardShadowFadeCenterAndType, fade);
        out.lightShadowData = ComputeLightShadowData(out.cull.cameraFar, main.light->shadowStrength, out.cull.shadowDistance, fadeRadius);
        SetCascadedShadowParameters(*global, out.map.worldToShadow, out.map.cascadeCount, out.map.splits.distances, out.map.splitSpheres);
    };

    // A map made for the light earlier in the camera's frame is used again
    // (a mask when the tier resolves in screen space); the cache owns it.
    // Lights without an identity are never cached.
    CameraShadowCache* cache = FindShadowCache(*main.light);
    if (cache != nullptr)
        if (const CachedShadowData* cached = FindCachedShadow(*cache, main.light->instanceID); cached != nullptr && cached->shadowMap != nullptr)
        {
            TakeCachedShadow(*cached, out.map);
            out.cached = true;
            // The cache stores whatever the earlier render ended with, which is a mask when the
            // tier resolves cascades in screen space.
            out.screenSpace = tierCascades;
            publish();
            // Nothing has been drawn on this path, so the target, viewport and camera values need
            // no restoring.
            return true;
        }

    // The casters are those the light's culling kept, in view or not; a
    // render whose culling gathered none for the light draws from the
    // camera's own nodes.
    RenderNodeQueue casterQueue(kMemTempJobAlloc);
    const RenderNodeQueue* casterNodes = context.nodeQueue;
    if (main.shadowEntry >= 0 && size_t(main.shadowEntry) < scene->shadowCasterSources.size())
    {
        // casterNodes points at this local queue from here on, so the queue has to outlive the map
        // rendering below.
        PrepareRenderNodeQueue(scene->shadowCasterSources[size_t(main.shadowEntry)], kRenderContextShadowCasters, casterQueue);
        casterNodes = &casterQueue;
    }

    DirectionalShadowInput input;
    input.queue = casterNodes;
    input.light = main.light;
    input.cull = &out.cull;
    input.receiverMin = out.receiverMin;
    input.receiverMax = out.receiverMax;
    input.replacement = context.camera.replacementShader;
    input.replacementTag = context.camera.replacementTag;
    input.tierCascades = tierCascades;
    GfxDevice& device = GetGfxDevice();
    // Remembered before the map's passes switch target and viewport; both are put back once a map
    // was made.
    RenderTexture* target = RenderTexture::GetActive();
    const RectInt viewport = device.GetViewport();
    bool rendered = false;
    {
        // The passes work on a scratch state with the shadow keywords cleared, so casters are not
        // drawn with shadow-receiving variants and the global keywords stay as they were.
        GlobalShaderState state(*global);
        ClearShadowKeywords(state.GetKeywords());
        rendered = RenderDirectionalShadowMap(input, level, state, out.map);
    }
    // Noted before the collection step, which may swap the map for a null mask. The device has
    // been redirected by then and must still be restored.
    const bool mapMade = out.map.map != nullptr;
    if (rendered)
    {
        // Comes before the collection because that step reads the lightShadowData and cascade
        // parameters set here.
        publish();
        if (tierCascades)
        {
            // The collection reads the light's values as the receivers would.
            SetupShadowParameters(*global, *main.light, out.map.worldToShadow[0], out.map.map, out.lightShadowData);
            const ScreenSpaceShadowCamera view = ScreenSpaceViewOf(context);
            GlobalShaderState state(*global);
            // The map goes back to the pool inside; the mask takes its place.
            RenderTexture* mask = CollectScreenSpaceShadows(view, *main.light, out.map.map, main.light->shadowType, level.shadowProjection, state);
            out.map.map = mask;
            out.screenSpace = true;
            // A missing mask makes the whole attempt fail. The map pointer is null by then, so the
            // release below has no texture to return.
            rendered = mask != nullptr;
        }
    }
    if (mapMade)
    {
        RenderTexture::SetActive(target);
        device.SetViewport(viewport);
        // The receivers draw with the camera's matrices and built-in values,
        // which the map's passes replaced with the light's.
        if (Camera* camera = GetCameraRegistry().GetCurrentCamera())
            StandaloneSetup(*camera, 0);
    }
    if (!rendered)
    {
        // The release also clears mainCandidate, so it is set again afterwards. Otherwise the same
        // light could be tried a second time as an additional one.
        ReleaseForwardShadows(out);
        out.mainCandidate = &main;
        return false;
    }
    if (cache != nullptr)
    {
        // Stored after the resolve, so with the tier's cascades it is the mask that later renders
        // find. Setting cached then stops the release from returning it to the pool.
        CacheShadow(*cache, out.map, main.light->instanceID);
        out.cached = true;
    }
    return true;
}

// Chooses between three outcomes: keywords cleared for a pass that receives nothing, the main map
// when the object's main light is the main shadow light, or else a lookup among the additional
// records.
void ApplyForwardShadows(const ForwardShadows* shadows, const ActiveLight* mainLight, bool receivingPass, GlobalShaderState& state)
{
    ShaderKeywordSet& keywords = state.GetKeywords();
    if (shadows == nullptr || !receivingPass || mainLight == nullptr)
    {
        ClearShadowKeywords(keywords);
        return;
    }
    // The object's main light may be another than the main shadow light:
    // its own record then holds its shadow.
    if (shadows->map.map == nullptr || shadows->light == nullptr || mainLight->light != shadows->light->light)
    {
        ApplyForwardAddShadows(shadows, *mainLight, true, state);
        return;
    }
    const SharedLightData& light = *shadows->light->light;
    SetupShadowParameters(state, light, shadows->map.worldToShadow[0], shadows->map.map, shadows->lightShadowData);
    SetShadowKeywords(keywords, light.type, light.shadowType, shadows->shadowProjection, shadows->screenSpace, shadows->softAllowed);
    // SetShadowKeywords is not told the cascade count, so the single-cascade variant is chosen
    // here.
    if (shadows->map.cascadeCount <= 1)
        keywords.Enable(kKeywordShadowsSingleCascade);
}

// Starts a new round of additional lights and must run before receivers are added, as they are
// tested against additionalCull. Without quality settings the shadow distance is 0, and
// RenderAdditionalForwardShadows then drops the records.
void BeginAdditionalForwardShadows(const RenderLoopContext& context, ForwardShadows& shadows)
{
    ReleaseAdditionalShadows(shadows);
    const QualitySettings* quality = GetQualitySettings();
    FillForwardShadowCullData(context, quality != nullptr ? quality->GetCurrentShadowDistance() : 0.0f, shadows.additionalCull);
}

// Finds or makes the one record for a light. It must follow RenderForwardShadows, whose light and
// mainCandidate are excluded by address. The returned pointer leads into the array, so it should
// not be kept across another call that may grow it.
AdditionalForwardShadow* AddAdditionalForwardShadow(ForwardShadows& shadows, const ActiveLight& light)
{
    // Requiring a shadowEntry of at least 0 here lets RenderAdditionalForwardShadows index the
    // caster sources with an upper-bound check alone.
    if (light.light == nullptr || (light.type != kLightSpot && light.type != kLightPoint && light.type != kLightDirectional) ||
        light.light->shadowType == 0 || !light.castsShadowsInView || light.shadowEntry < 0 || &light == shadows.light ||
        &light == shadows.mainCandidate)
        return nullptr;
    for (AdditionalForwardShadow& r : shadows.additional)
        if (r.light == &light)
            return &r;
    // A local light wholly beyond the shadow distance casts nothing the
    // camera shows shadowed; a directional one reaches everywhere.
    const ShadowCullData& cull = shadows.additionalCull;
    // Negated so that distances in front of the camera are positive. With a shadow distance of 50,
    // a light 70 ahead with range 15 starts at 55 and is refused; with range 25 it starts at 45
    // and is kept.
    const float ahead = -ViewDepth(cull.worldToCamera, light.light->GetPosition());
    if (light.type != kLightDirectional && cull.shadowDistance < ahead - light.light->range)
        return nullptr;
    AdditionalForwardShadow* record = shadows.additional.emplace_back();
    if (record == nullptr)
        return nullptr;
    *record = AdditionalForwardShadow();
    record->light = &light;
    const float inf = std::numeric_limits<float>::infinity();
    record->receiverMin = Vector3f(inf, inf, inf);
    record->receiverMax = Vector3f(-inf, -inf, -inf);
    return record;
}

// Records come into being when a first receiver asks for them, so a light that reaches no
// receiving object costs no map. The bounds collected here matter to directional lights; the spot
// and point input takes none.
void AddForwardShadowReceiver(ForwardShadows& shadows, const RenderNode& node, const ForwardLightsBlock& block, bool additiveReceives)
{
    const ShadowCullData& cull = shadows.additionalCull;
    if ((node.data.rendererFlags & kRendererReceiveShadowsBit) == 0 || !IsWithinShadowRange(cull, node.worldAABB))
        return;
    const Vector3f a = node.worldAABB.GetMin();
    const Vector3f b = node.worldAABB.GetMax();
    const auto grow = [&](const ActiveLight* light) {
        // The main shadow light yields no record and is passed over. A light met twice for one
        // object does no harm, since growing by the same box changes nothing.
        AdditionalForwardShadow* record = light != nullptr ? AddAdditionalForwardShadow(shadows, *light) : nullptr;
        if (record == nullptr)
            return;
        record->receiverMin = Vector3f(std::min(record->receiverMin.x, a.x), std::min(record->receiverMin.y, a.y), std::min(record->receiverMin.z, a.z));
        record->receiverMax = Vector3f(std::max(record->receiverMax.x, b.x), std::max(record->receiverMax.y, b.y), std::max(record->receiverMax.z, b.z));
    };
    // An object whose main light is another directional light than the
    // main shadow light (the scene's main light does not reach its layer)
    // receives that light's shadow in its base pass.
    if (block.mainLight != nullptr)
        grow(block.mainLight);
    if (!additiveReceives)
        return;
    for (int32_t k = 0; k < block.pixelLightCount; ++k)
        grow(block.GetLights()[k]);
}

namespace
{
// A further directional light's map over its record's receivers, resolved
// into a screen-space mask with the tier's cascaded maps. False when no
// map (or no mask) was made; record.map.map is then what is left to
// release.
bool RenderAdditionalDirectionalShadow(const RenderLoopContext& context, const ShadowCullData& cull, const RenderNodeQueue* casterNodes,
                                       bool tierCascades, const QualitySetting& level, GlobalShaderState& global, AdditionalForwardShadow& record)
{
    const SharedLightData& light = *record.light->light;
    DirectionalShadowInput input;
    input.queue = casterNodes;
    input.light = &light;
    input.cull = &cull;
    // The record keeps the exact union of its receivers' boxes; the margin the main light adds per
    // object is added here once.
    input.receiverMin = record.receiverMin - Vector3f(0.01f, 0.01f, 0.01f);
    input.receiverMax = record.receiverMax + Vector3f(0.01f, 0.01f, 0.01f);
    input.replacement = context.camera.replacementShader;
    input.replacementTag = context.camera.replacementTag;
    input.tierCascades = tierCascades;
    {
        GlobalShaderState state(global);
        ClearShadowKeywords(state.GetKeywords());
        // A failed attempt may still have left a texture in record.map.map. The caller returns it
        // to the pool.
        if (!RenderDirectionalShadowMap(input, level, state, record.map))
            return false;
    }
    // The receivers read the map itself in this case, so screenSpace stays false and no mask is
    // needed.
    if (!tierCascades)
        return true;
    // The collection reads the light's values as its receivers would.
    SetupShadowParameters(global, light, record.map.worldToShadow[0], record.map.map, record.lightShadowData);
    SetCascadedShadowParameters(global, record.map.worldToShadow, record.map.cascadeCount, record.map.splits.distances, record.map.splitSpheres);
    const ScreenSpaceShadowCamera view = ScreenSpaceViewOf(context);
    GlobalShaderState state(global);
    // The map goes back to the pool inside; the mask takes its place.
    record.map.map = CollectScreenSpaceShadows(view, light, record.map.map, light.shadowType, level.shadowProjection, state);
    record.screenSpace = true;
    return record.map.map != nullptr;
}
} // namespace

// Turns the collected records into maps, taking each from the camera's cache or rendering it, and
// compacts the list to those that have one. Call it once per BeginAdditionalForwardShadows: the
// early exit clears the list without releasing, which relies on the records not having maps yet.
void RenderAdditionalForwardShadows(RenderLoopContext& context, ForwardShadows& shadows)
{
    SharedRendererScene* scene = context.scene;
    const QualitySettings* quality = GetQualitySettings();
    GlobalShaderState* global = GetGlobalShaderState();
    if (shadows.additional.empty() || scene == nullptr || quality == nullptr || global == nullptr || !IsGfxDeviceCreated() || !ShadowsSupported(true))
    {
        shadows.additional.clear();
        return;
    }
    const QualitySetting& level = quality->GetCurrent();
    // Set here as well because RenderForwardShadows may have published nothing, while
    // ApplyForwardAddShadows reads both.
    shadows.shadowProjection = level.shadowProjection;
    shadows.softAllowed = SoftShadowsAllowed(level.shadows, level.shadowDistance);
    // Directional maps are resolved in screen space as the main light's are;
    // without the shader that does it they are not drawn.
    const bool tierCascades = ScreenSpaceShadowsWanted();
    const bool directionalDrawable = !tierCascades || GetScreenSpaceShadowsMaterial() != nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = RenderTexture::GetActive();
    const RectInt viewport = device.GetViewport();
    float fadeRadius = 0.0f;
    const ShadowCullData& cull = shadows.additionalCull;
    // Called for fadeRadius alone; the returned vector is not used.
    GetShadowFadeCenterAndType(level.shadowProjection == 1, cull.orthographic, cull.fieldOfView, cull.cameraPosition, cull.viewDirection,
                               cull.shadowDistance, fadeRadius);
    bool drewAny = false;
    // Next free slot for a record with a map. If record 1 of four fails, records 2 and 3 move to
    // slots 1 and 2 and kept ends at 3. It cannot pass i, so no unread record is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < shadows.additional.size(); ++i)
    {
        // A working copy, written back to the list when it has a map; a record skipped by continue
        // simply drops out.
        AdditionalForwardShadow record = shadows.additional[i];
        const ActiveLight& light = *record.light;
        const bool directional = light.type == kLightDirectional;
        if (directional && !directionalDrawable)
            continue;
        record.lightShadowData = ComputeLightShadowData(cull.cameraFar, light.light->shadowStrength, cull.shadowDistance, fadeRadius);
        CameraShadowCache* cache = FindShadowCache(*light.light);
        if (cache != nullptr)
            if (const CachedShadowData* cached = FindCachedShadow(*cache, light.light->instanceID); cached != nullptr && cached->shadowMap != nullptr)
            {
                TakeCachedShadow(*cached, record.map);
                record.cached = true;
                record.screenSpace = directional && tierCascades;
                shadows.additional[kept++] = record;
                continue;
            }
        RenderNodeQueue casterQueue(kMemTempJobAlloc);
        const RenderNodeQueue* casterNodes = context.nodeQueue;
        // Entries are known to be non-negative, as AddAdditionalForwardShadow refuses others. An
        // index past the end falls back to the camera's nodes.
        if (size_t(light.shadowEntry) < scene->shadowCasterSources.size())
        {
            PrepareRenderNodeQueue(scene->shadowCasterSources[size_t(light.shadowEntry)], kRenderContextShadowCasters, casterQueue);
            casterNodes = &casterQueue;
        }
        bool rendered = false;
        if (directional)
            rendered = RenderAdditionalDirectionalShadow(context, cull, casterNodes, tierCascades, level, *global, record);
        else
        {
            SpotShadowInput input;
            input.queue = casterNodes;
            input.light = light.light;
            input.cull = &cull;
            input.screenExtent = Vector2f(light.screenRects[0].width, light.screenRects[0].height);
            input.replacement = context.camera.replacementShader;
            input.replacementTag = context.camera.replacementTag;
            // The casters' passes draw the light's kind of map.
            GlobalShaderState state(*global);
            SetShadowKeywords(state.GetKeywords(), light.type, light.light->shadowType, level.shadowProjection, false, shadows.softAllowed);
            rendered = light.type == kLightPoint ? RenderPointShadowMap(input, level, state, record.map) : RenderSpotShadowMap(input, level, state, record.map);
        }
        // Any attempt may have left another target active.
        drewAny = true;
        if (!rendered)
        {
            // The record is about to leave the list, so a texture left by the failed attempt has
            // to be returned now; no later release would find it.
            if (record.map.map != nullptr)
                if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
                    pool->ReleaseTemporary(record.map.map);
            continue;
        }
        if (cache != nullptr)
        {
            // The cache takes the map over, and cached keeps ReleaseAdditionalShadows from
            // returning it as well.
            CacheShadow(*cache, record.map, light.light->instanceID);
            record.cached = true;
        }
        shadows.additional[kept++] = record;
    }
    // This can only shrink the list, so no uninitialised records appear.
    shadows.additional.resize_uninitialized(kept);
    // Cache hits and skipped lights draw nothing, and the target and viewport then stand as they
    // were.
    if (drewAny)
    {
        RenderTexture::SetActive(target);
        device.SetViewport(viewport);
    }
}

// Looks the light up by its address, so callers must pass the element of the active light list and
// not a copy. The main shadow light has no record here and ends with the keywords cleared.
void ApplyForwardAddShadows(const ForwardShadows* shadows, const ActiveLight& light, bool receiving, GlobalShaderState& state)
{
    ShaderKeywordSet& keywords = state.GetKeywords();
    const AdditionalForwardShadow* record = nullptr;
    if (shadows != nullptr && receiving)
        for (const AdditionalForwardShadow& r : shadows->additional)
            if (r.light == &light && r.map.map != nullptr)
                record = &r;
    if (record == nullptr)
    {
        ClearShadowKeywords(keywords);
        return;
    }
    const SharedLightData& data = *light.light;
    SetupShadowParameters(state, data, record->map.worldToShadow[0], record->map.map, record->lightShadowData);
    SetShadowKeywords(keywords, data.type, data.shadowType, shadows->shadowProjection, record->screenSpace, shadows->softAllowed);
    // Cascades apply to directional lights, so spot and point lights do not get this keyword.
    if (data.type == kLightDirectional && record->map.cascadeCount <= 1)
        keywords.Enable(kKeywordShadowsSingleCascade);
}

// Can be called repeatedly: after the first call the map pointer is null and the list empty, so
// nothing is returned twice. The matrices and splits keep old values, which the null map pointer
// marks as not to be read.
void ReleaseForwardShadows(ForwardShadows& shadows)
{
    if (shadows.map.map != nullptr)
    {
        // What is drawn after the loop receives no shadow.
        if (GlobalShaderState* global = GetGlobalShaderState())
            ClearShadowKeywords(global->GetKeywords());
        // A cached map stays with the camera's shadow cache, and only the pointer to it is dropped
        // below.
        if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool(); pool != nullptr && !shadows.cached)
            pool->ReleaseTemporary(shadows.map.map);
    }
    shadows.map.map = nullptr;
    shadows.light = nullptr;
    shadows.mainCandidate = nullptr;
    shadows.screenSpace = false;
    shadows.cached = false;
    // Additional records can exist without a main map, so the keywords are cleared here too.
    if (!shadows.additional.empty())
    {
        if (GlobalShaderState* global = GetGlobalShaderState())
            ClearShadowKeywords(global->GetKeywords());
        ReleaseAdditionalShadows(shadows);
    }
}
