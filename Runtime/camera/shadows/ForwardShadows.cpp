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
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

ForwardShadows::~ForwardShadows()
{
    ReleaseForwardShadows(*this);
}

bool ScreenSpaceShadowsWanted()
{
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    return graphics != nullptr && graphics->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps && ShadowsSupported(true);
}

void FillForwardShadowCullData(const RenderLoopContext& context, float qualityShadowDistance, ShadowCullData& out)
{
    const RenderLoopCameraState& camera = context.camera;
    out = ShadowCullData();
    out.worldToCamera = camera.worldToCamera;
    Matrix4x4f::Invert_Full(camera.worldToCamera, out.cameraToWorld);
    out.worldToClip = camera.projection;
    out.worldToClip *= camera.worldToCamera;
    out.cullingWorldToClip = out.worldToClip;
    Matrix4x4f::Invert_Full(out.worldToClip, out.clipToWorld);
    out.standardProjection = camera.projection;
    out.cameraPosition = camera.position;
    const Vector3f back = out.cameraToWorld.GetAxisZ();
    out.viewDirection = Magnitude(back) > 0.00001f ? Normalize(back) * -1.0f : Vector3f(0.0f, 0.0f, 0.0f);
    out.viewWidth = float(camera.viewport[2]);
    out.viewHeight = float(camera.viewport[3]);
    out.viewHeightPixels = camera.viewport[3];
    out.orthographic = camera.orthographic;
    out.projectionNear = out.cameraNear = camera.nearClip;
    out.projectionFar = out.cameraFar = camera.farClip;
    out.shadowDistance = std::min(camera.farClip, qualityShadowDistance);
    const float p11 = camera.projection(1, 1);
    out.fieldOfView = !camera.orthographic && p11 != 0.0f ? 2.0f * std::atan(1.0f / p11) * 57.29578f : 0.0f;
    out.aspect = camera.projection(0, 0) != 0.0f ? p11 / camera.projection(0, 0) : 1.0f;
    out.farPlaneScale = out.projectionFar > 0.0f ? out.shadowDistance / out.projectionFar : 1.0f;
    ExtractFrustumPlanes(out.worldToClip, out.cameraCullPlanes);
    for (int i = 0; i < 6; ++i)
        out.shadowCullPlanes[i] = out.cameraCullPlanes[i];
    // The shadow-range plane: facing the camera, the shadow distance away.
    const Vector3f n = out.viewDirection * -1.0f;
    out.viewPlaneOffset = Dot(out.viewDirection, out.cameraPosition);
    out.shadowCullPlanes[kFrustumFar] = Plane(n, out.viewPlaneOffset + out.shadowDistance);
}

bool RenderForwardShadows(RenderLoopContext& context, const RenderQueueEntry* entries, uint32_t count, ForwardShadows& out)
{
    ReleaseForwardShadows(out);
    SharedRendererScene* scene = context.scene;
    const QualitySettings* quality = GetQualitySettings();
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
    const QualitySetting& level = quality->GetCurrent();
    FillForwardShadowCullData(context, quality->GetCurrentShadowDistance(), out.cull);

    const float inf = std::numeric_limits<float>::infinity();
    out.receiverMin = Vector3f(inf, inf, inf);
    out.receiverMax = Vector3f(-inf, -inf, -inf);
    const RenderNode* nodes = context.nodeQueue->GetNodes();
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[entries[i].nodeIndex];
        if ((node.data.rendererFlags & kRendererReceiveShadowsBit) == 0 || !IsWithinShadowRange(out.cull, node.worldAABB))
            continue;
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
        out.light = &main;
        out.shadowProjection = level.shadowProjection;
        out.softAllowed = SoftShadowsAllowed(level.shadows, level.shadowDistance);
        float fadeRadius = 0.0f;
        const Vector4f fade = GetShadowFadeCenterAndType(level.shadowProjection == 1, out.cull.orthographic, out.cull.fieldOfView,
                                                         out.cull.cameraPosition, out.cull.viewDirection, out.cull.shadowDistance, fadeRadius);
        SetBuiltinVectorValue("norva_ShadowFadeCenterAndType", fade);
        out.lightShadowData = ComputeLightShadowData(out.cull.cameraFar, main.light->shadowStrength, out.cull.shadowDistance, fadeRadius);
        SetCascadedShadowParameters(*global, out.map.worldToShadow, out.map.cascadeCount, out.map.splits.distances, out.map.splitSpheres);
    };

    // A map made for the light earlier in the camera's frame is used again
    // (a mask when the tier resolves in screen space); the cache owns it.
    // Lights without an identity are never cached.
    Camera* camera = main.light->instanceID != kInstanceIDNone ? GetCameraRegistry().GetCurrentCamera() : nullptr;
    CameraShadowCache* cache = camera != nullptr ? &camera->GetShadowCache() : nullptr;
    if (cache != nullptr)
        if (const CachedShadowData* cached = FindCachedShadow(*cache, main.light->instanceID); cached != nullptr && cached->shadowMap != nullptr)
        {
            out.map.map = cached->shadowMap;
            out.map.width = cached->shadowMap->GetDataWidth();
            out.map.height = cached->shadowMap->GetDataHeight();
            out.map.cascadeCount = cached->cascadeCount;
            out.map.splits.count = cached->cascadeCount;
            for (int k = 0; k < kMaxShadowCascades; ++k)
            {
                out.map.worldToShadow[k] = cached->worldToShadow[k];
                out.map.splitSpheres[k] = cached->splitSpheres[k];
            }
            for (int k = 0; k <= kMaxShadowCascades; ++k)
                out.map.splits.distances[k] = cached->splitDistances[k];
            out.cached = true;
            out.screenSpace = tierCascades;
            publish();
            return true;
        }

    // The casters are those the light's culling kept, in view or not; a
    // render whose culling gathered none for the light draws from the
    // camera's own nodes.
    RenderNodeQueue casterQueue(kMemTempJobAlloc);
    const RenderNodeQueue* casterNodes = context.nodeQueue;
    if (main.shadowEntry >= 0 && size_t(main.shadowEntry) < scene->shadowCasterSources.size())
    {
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
    RenderTexture* target = RenderTexture::GetActive();
    const RectInt viewport = device.GetViewport();
    bool rendered = false;
    {
        GlobalShaderState state(*global);
        ClearShadowKeywords(state.GetKeywords());
        rendered = RenderDirectionalShadowMap(input, level, state, out.map);
    }
    const bool mapMade = out.map.map != nullptr;
    if (rendered)
    {
        publish();
        if (tierCascades)
        {
            // The collection reads the light's values as the receivers would.
            SetupShadowParameters(*global, *main.light, out.map.worldToShadow[0], out.map.map, out.lightShadowData);
            ScreenSpaceShadowCamera view;
            view.worldToCamera = context.camera.worldToCamera;
            view.projection = context.camera.projection;
            view.width = context.camera.viewport[2];
            view.height = context.camera.viewport[3];
            view.orthographic = context.camera.orthographic;
            GlobalShaderState state(*global);
            // The map goes back to the pool inside; the mask takes its place.
            RenderTexture* mask = CollectScreenSpaceShadows(view, *main.light, out.map.map, main.light->shadowType, level.shadowProjection, state);
            out.map.map = mask;
            out.screenSpace = true;
            rendered = mask != nullptr;
        }
    }
    if (mapMade)
    {
        RenderTexture::SetActive(target);
        device.SetViewport(viewport);
    }
    if (!rendered)
    {
        ReleaseForwardShadows(out);
        return false;
    }
    if (cache != nullptr)
    {
        CachedShadowData data;
        data.shadowMap = out.map.map;
        data.cascadeCount = out.map.cascadeCount;
        for (int k = 0; k < kMaxShadowCascades; ++k)
        {
            data.worldToShadow[k] = out.map.worldToShadow[k];
            data.splitSpheres[k] = out.map.splitSpheres[k];
        }
        for (int k = 0; k <= kMaxShadowCascades; ++k)
            data.splitDistances[k] = out.map.splits.distances[k];
        AddCachedShadow(*cache, data, main.light->instanceID);
        out.cached = true;
    }
    return true;
}

void ApplyForwardShadows(const ForwardShadows* shadows, const ActiveLight* mainLight, bool receivingPass, GlobalShaderState& state)
{
    ShaderKeywordSet& keywords = state.GetKeywords();
    if (shadows == nullptr || shadows->map.map == nullptr || !receivingPass || mainLight == nullptr || mainLight->light != shadows->light->light)
    {
        ClearShadowKeywords(keywords);
        return;
    }
    const SharedLightData& light = *shadows->light->light;
    SetupShadowParameters(state, light, shadows->map.worldToShadow[0], shadows->map.map, shadows->lightShadowData);
    SetShadowKeywords(keywords, light.type, light.shadowType, shadows->shadowProjection, shadows->screenSpace, shadows->softAllowed);
    if (shadows->map.cascadeCount <= 1)
        keywords.Enable(kKeywordShadowsSingleCascade);
}

void ReleaseForwardShadows(ForwardShadows& shadows)
{
    if (shadows.map.map != nullptr)
    {
        // What is drawn after the loop receives no shadow.
        if (GlobalShaderState* global = GetGlobalShaderState())
            ClearShadowKeywords(global->GetKeywords());
        if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool(); pool != nullptr && !shadows.cached)
            pool->ReleaseTemporary(shadows.map.map);
    }
    shadows.map.map = nullptr;
    shadows.light = nullptr;
    shadows.screenSpace = false;
    shadows.cached = false;
}
