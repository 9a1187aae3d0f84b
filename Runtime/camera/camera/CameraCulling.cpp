// Camera::Cull: the culling parameters of a camera, the guard against
// recursion and the order of the steps around the scene culling jobs.
#include <algorithm>
#include <cmath>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/CullingGroup.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/IntermediateRenderers.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IParticleSystem.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/meshes/renderers/LODGroupManager.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"

namespace
{
// Marks a camera as culling for one scope, so every return from that scope clears the mark. The
// destructor writes false rather than the former value, so a guard must be made only while the
// flag is still false; CustomCull tests the flag first.
struct CullingGuard
{
    bool& flag;
    explicit CullingGuard(bool& f) : flag(f) { flag = true; }
    ~CullingGuard() { flag = false; }
};
} // namespace

// Plane normals point inward: a point p is inside when Dot(normal, p) + d is not negative.
// ExtractFrustumPlanes fills all six planes, and the near and far ones, at 4 and 5, may then be
// replaced.
void FillCameraCullingParameters(const Camera& camera, CullingParameters& out)
{
    out.orthographic = camera.GetOrthographic();
    out.lodPosition = camera.GetPosition();
    out.position = out.lodPosition;
    out.fieldOfView = camera.GetFieldOfView();
    out.orthographicSize = camera.GetOrthographicSize();
    out.pixelHeight = int32_t(camera.GetPixelRect().height);
    out.cullingMask = camera.GetCullingMask();
    out.cullingMatrix = camera.GetCullingMatrix();
    const Matrix4x4f& m = out.cullingMatrix;
    ExtractFrustumPlanes(m, out.planes);
    out.planeCount = 6;

    const float farPlane = camera.GetFar();
    float base;
    // With an implicit view, near and far come from the transform and the near and far distances,
    // not from the culling matrix. Looking along +Z from z = 10 with near 0.3 and far 100, fc is
    // 10, the near d is -10.3 and the far d is 110; a point at z = 50 gives 39.7 and 60, so it is
    // inside both.
    if (camera.IsImplicitWorldToCamera())
    {
        const Vector3f axis = -camera.GetCameraToWorldMatrix().GetAxisZ();
        const float length = Magnitude(axis);
        // The camera looks down its negative Z axis. The length test keeps a transform scaled to
        // nothing from dividing by zero.
        const Vector3f f = length > 1e-5f ? axis / length : Vector3f(0.0f, 0.0f, 0.0f);
        const float fc = Dot(f, out.position);
        out.planes[4] = Plane(f, -fc - camera.GetNear());
        out.planes[5] = Plane(-f, fc + farPlane);
        base = fc;
    }
    else
    {
        // Takes the far distance back out of the extracted far plane, so base means the same in
        // both branches: 110 - 100 = 10 in the case above.
        base = out.planes[5].d - farPlane;
    }
    out.viewPlaneNormal = out.planes[5].normal;
    const float* distances = camera.GetLayerCullDistances();
    if (camera.GetLayerCullSpherical())
    {
        // Spherical distances are copied raw, zeros included. Only the planar branch turns a zero
        // into the far plane.
        std::copy(distances, distances + 32, out.layerFarCullDistances);
        out.layerCull = kLayerCullSpherical;
    }
    else
    {
        // Each entry has the form of planes[5].d and goes with viewPlaneNormal. With base 10 and
        // far 100, a layer distance of 30 gives 40, while 0 gives 110, the camera's own far plane.
        for (int i = 0; i < 32; ++i)
            out.layerFarCullDistances[i] = base + (distances[i] != 0.0f ? distances[i] : farPlane);
        out.layerCull = kLayerCullPlanar;
    }
}

namespace
{
// The active levels and fades of every LOD group for this camera, handed
// to the culling filters and to node preparation.
void CullLODGroups(const Camera& camera, CameraCullingData& results)
{
    // Reset before anything can return, so results used for an earlier cull never keep pointers or
    // counts of old LOD data.
    results.lodResults.clear();
    results.lodFades.clear();
    results.parameters.lodActiveLevels = nullptr;
    results.parameters.lodDataSetCount = 0;
    results.parameters.lodGroupCount = 0;
    dynamic_array<LODGroupManager*> providers(kMemTempAlloc);
    BuildLODDataProviders(&camera, providers, false);
    // The manager is the only provider there is; it holds data set 0.
    LODGroupManager* manager = providers.empty() ? nullptr : providers[0];
    if (manager == nullptr)
        return;
    CameraLODParameters parameters;
    parameters.orthographic = results.parameters.orthographic;
    parameters.position = results.parameters.lodPosition;
    parameters.fieldOfView = results.parameters.fieldOfView;
    parameters.orthographicSize = results.parameters.orthographicSize;
    const TimeManager* time = GetTimeManager();
    const LODDataView view = manager->GetCameraLODData(parameters, &camera, time != nullptr ? time->GetDeltaTime() : 0.0f);
    // The parameters are filled only if both arrays could be sized; otherwise they keep the null
    // and zeros set above and the cull goes on without LOD data.
    if (view.count != 0 && results.lodResults.resize_uninitialized(view.count) && results.lodFades.resize_uninitialized(view.count))
    {
        std::copy(view.masks, view.masks + view.count, results.lodResults.begin());
        std::copy(view.fades, view.fades + view.count, results.lodFades.begin());
        // The parameters now point into results itself and into the storage of lodResults, so
        // neither may move or be resized while culling jobs still read them.
        results.lodActiveLevels[0] = results.lodResults.data();
        results.parameters.lodActiveLevels = results.lodActiveLevels;
        results.parameters.lodDataSetCount = 1;
        results.parameters.lodGroupCount = view.count;
    }
    manager->DropStaleCameraData();
}
} // namespace

// Adds the shadow caster flag to whatever the caller passes. Code that calls CustomCull directly
// decides on shadow casters itself.
void Camera::Cull(CameraCullingData& results, int32_t flags)
{
    flags |= kCullFlagShadowCasters;
    if (m_OcclusionCulling)
        flags |= kCullFlagOcclusionCulling;
    CustomCull(flags, results);
}

void Camera::CustomCull(int32_t flags, CameraCullingData& results)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    // Culling reads the particle systems' bounds, which their update jobs write.
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncJobs();
    // Kept in a local because a handler can destroy this camera. After each round of handlers no
    // member may be touched until the lookup has returned this same object.
    const InstanceID self = GetInstanceID();
    if (GetGameObjectPtr() != nullptr)
    {
        MessageData message;
        DispatchMessage(Messages::kOnPreCull, message);
        // A handler may have destroyed the camera.
        if (FindObjectByInstanceID(self) != this)
            return;
        FireManagedCameraCallback(*this, CameraScriptCallback::kPreCull);
        if (FindObjectByInstanceID(self) != this)
            return;
    }
    // Tested after the handlers, so a camera that its own pre-cull handler disables stops here
    // unless the force flag is set.
    if ((!IsActive() || !GetEnabled()) && (flags & kCullFlagForceEvenIfDisabled) == 0)
        return;

    // The parameters are filled from here on, after the handlers, so a camera they moved is culled
    // from its new place. The flag stays set through the post-cull handlers, which therefore
    // cannot cull this camera again.
    CullingGuard guard(m_IsCulling);
    // No occlusion data exists in this runtime, so occlusion culling never runs.
    FillCameraCullingParameters(*this, results.parameters);
    results.renderingPath = GetRenderingPath();
    results.cameraType = m_CameraType;
    results.cullShadowCasters = (flags & kCullFlagShadowCasters) != 0;
    results.stereo = (flags & kCullFlagStereo) != 0;
    results.isCamera = true;

    CullCullingGroups(*this, results.parameters, results.jobSystem);

    RendererRegistry& registry = GetRendererRegistry();
    // Bounds are refreshed on both sides of the pending registrations, as those can bring in
    // renderers the first pass did not see.
    registry.RefreshDirtyBounds();
    ProcessPendingRendererRegistrations(false);
    registry.RefreshDirtyBounds();

    // Static nodes come first in the registry and dynamic ones follow. With 300 static nodes, the
    // dynamic list starts at node 300, and its visible index 0 means that node.
    const uint32_t staticCount = registry.StaticNodeCount();
    results.lists[kStaticRenderers] = SceneCullingList{registry.GetNodes(), registry.GetNodeBounds(), int32_t(staticCount)};
    results.lists[kDynamicRenderers] = SceneCullingList{registry.GetNodes() + staticCount, registry.GetNodeBounds() + staticCount, int32_t(registry.DynamicNodeCount())};
    results.lists[kSceneIntermediateRenderers] = GetSceneIntermediateRenderers().GetCullingList();
    if (const IntermediateRenderers* own = FindCameraIntermediateRenderers(*this))
        results.lists[kCameraIntermediateRenderers] = own->GetCullingList();
    results.fromRendererRegistry = true;
    CullLODGroups(*this, results);
    // A render that names its own replacement keeps it; otherwise the camera's.
    if (results.replacementShader == nullptr)
    {
        results.replacementShader = GetReplacementShader();
        // A tag ID of -1 goes with having no replacement shader or an empty tag.
        results.replacementTag = results.replacementShader != nullptr && !m_ReplacementTag.empty() ? Lumicode::GetShaderTagID(m_ReplacementTag.c_str()) : -1;
    }

    if (results.cullShadowCasters)
    {
        // Allocated on the first cull that needs it and reused afterwards; results owns it and
        // frees it in its destructor.
        if (results.shadowCullData == nullptr)
            results.shadowCullData = NORVA_NEW(ShadowCullData, kMemTempJobAlloc)();
        PrepareShadowCullData(*this, *results.shadowCullData);
        CullLights(results);
    }

    // The main thread waits here, so the registry's arrays stay as the jobs read them.
    ScheduleSceneCulling(results);
    SyncJobFence(results.cullingFence);
    SyncShadowCasterCulling(results.activeLights);
    RunPostCullStep(results, this);
    // Set only at the very end. The early returns leave it as the caller passed it in.
    results.valid = true;
}
