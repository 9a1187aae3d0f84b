/*
 * Builds a camera's list of active lights: which scene lights reach its view, where they fall on
 * screen and which need shadow casters culled. CullLights drives it: it splits the lights by type,
 * fills the directional ones, has jobs classify spot and point lights by bounding sphere, then
 * fills those on the calling thread. The list's order carries meaning: directional, on-screen
 * spot, on-screen point, off-screen spot, off-screen point, with a counter for each group. A
 * filled entry holds a reference to its light until ActiveLightList::Clear releases it.
 */
#include "Runtime/camera/lighting/ActiveLights.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/ShadowCasterCulling.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/FrustumGeometry.h"
#include "Runtime/core/math/Intersection.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/threads/BlockRange.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/textures/Texture.h"

namespace
{
const float kLightRangeInfinity = std::numeric_limits<float>::infinity();

// Answers 2 for area lights and for baked lights that are not mixed, 1 for mixed lights with a
// baked index, and 0 for the rest. FillLocalActiveLight treats mode 1 specially when shadows are
// out of range.
int32_t LightmapModeOf(const SharedLightData& light)
{
    if (light.type == kLightArea)
        return 2;
    if (light.bakedIndex < 0)
        return 0;
    return light.bakeType == kLightBakeMixed ? 1 : 2;
}

void FillCommon(SharedLightData& light, ActiveLight& out)
{
    light.Retain();
    out.light = &light;
    out.shadowEntry = -1;
    out.lightmapMode = LightmapModeOf(light);
    out.cullingMask = light.cullingMask;
    out.hasCookie = light.hasCookie;
    Object* cookie = light.hasCookie ? ResolvePPtrInstanceID(light.cookie) : nullptr;
    FillTextureBindingRecord(out.cookieBinding, cookie != nullptr && cookie->Is<Texture>() ? static_cast<Texture*>(cookie) : nullptr);
    out.renderMode = light.renderMode;
    out.type = light.type;
    out.importance = GetLightImportance(light);
}

// One local light's outcome of the culling job.
struct LocalLightResult
{
    int kind; // 0 dropped, 1 in view, 2 near the view
    float nearness;
    Rectf rect;
    bool onScreen;
};

// Points into the local arrays of CullLights, so it must not be used after the fence wait there.
// Lights, spheres and results share one index.
struct LocalLightJob
{
    const ShadowCullData* camera;
    const Plane* planes;
    int planeCount;
    const dynamic_array<SharedLightData*>* lights;
    const dynamic_array<Vector4f>* spheres;
    dynamic_array<LocalLightResult>* results;
    BlockRange blocks[16];
};

// A job writes only the results of its own block, so no lock is needed. The screen rectangle is
// worked out just for lights whose sphere is in view.
void CullLocalLightBlock(void* userData, unsigned index)
{
    LocalLightJob& job = *static_cast<LocalLightJob*>(userData);
    const BlockRange& block = job.blocks[index];
    for (int i = block.startIndex; i < block.startIndex + block.rangeSize; ++i)
    {
        LocalLightResult& result = (*job.results)[size_t(i)];
        result = LocalLightResult{0, 0.0f, Rectf(0.0f, 0.0f, 0.0f, 0.0f), false};
        result.kind = ClassifyLightSphere((*job.spheres)[size_t(i)], job.planes, job.planeCount, result.nearness);
        if (result.kind == 1)
            result.onScreen = CalculateLightScreenRect(*job.camera, *(*job.lights)[size_t(i)], result.rect);
    }
}

// Takes the next caster slot, so shadowEntry is the caster's place in the array and the place of
// its culling object in list.shadowCasters. Entries not drawn per pixel, out of shadow range or
// without a shadow type keep the -1 from FillCommon.
void AssignShadowEntry(ActiveLight& entry, const SharedLightData& light, dynamic_array<ShadowCasterLight>& casters)
{
    if (!entry.drawnAsPixelLight || !entry.castsShadowsInView || light.shadowType == 0)
        return;
    entry.shadowEntry = int32_t(casters.size());
    ShadowCasterLight caster;
    caster.type = light.type;
    caster.position = light.GetPosition();
    caster.direction = light.GetForward();
    caster.range = light.range;
    caster.spotAngle = light.spotAngle;
    caster.worldToLight = light.worldToLocal;
    caster.cullingMask = light.cullingMask;
    caster.lightmappedCastersExcluded = light.type != kLightArea && light.bakeType == kLightBakeMixed && light.bakedIndex >= 0;
    casters.push_back(caster);
}

// The directional lights' casters (visible lights) or the spot and point
// lights' added later (extra lights).
void ScheduleCasters(CameraCullingData& data, ActiveLightList& list, const dynamic_array<ShadowCasterLight>& casters, size_t first, bool extra)
{
    if (casters.size() <= first || !data.cullShadowCasters)
        return;
    // One culling object per caster, so that index i means the same light in both arrays. This
    // holds only if shadowCasters has exactly first elements on entry: after 2 directional
    // casters, the second call starts at 2.
    for (size_t i = first; i < casters.size(); ++i)
        list.shadowCasters.push_back(NORVA_NEW(LightShadowCasterCulling, kMemTempJobAlloc)());
    for (size_t i = first; i < casters.size(); ++i)
    {
        if (extra)
            ScheduleExtraLightShadowCasterCulling(&casters[i], 0, 1, data, list.shadowCasters[i]);
        else
            ScheduleShadowCasterCulling(&casters[i], 1, data, list.shadowCasters[i]);
    }
}
} // namespace

ActiveLightList::ActiveLightList() : lights(kMemTempJobAlloc), shadowCasters(kMemTempJobAlloc)
{
}

ActiveLightList::~ActiveLightList()
{
    Clear();
}

void ActiveLightList::Clear()
{
    for (LightShadowCasterCulling* casters : shadowCasters)
        NORVA_DELETE(casters, kMemTempJobAlloc);
    shadowCasters.clear();
    for (ActiveLight& entry : lights)
        if (entry.light != nullptr)
            entry.light->Release(kMemRenderer);
    lights.clear();
    hasMainLight = directionalShadows = false;
    directionalCount = 0;
    spotOnScreen = pointOnScreen = spotOffScreen = pointOffScreen = 0;
}

void SyncShadowCasterCulling(ActiveLightList* list)
{
    if (list == nullptr)
        return;
    for (LightShadowCasterCulling* casters : list->shadowCasters)
        SyncJobFence(casters->fence);
}

// Null when the list cannot grow. The pointer holds only until the next entry is added, and a
// light stored in the entry needs a reference of its own, because Clear releases one.
ActiveLight* AddActiveLight(ActiveLightList& list)
{
    return list.lights.emplace_back();
}

void InvokeLightCullingCallbacks(const LightViewPlane& view, CameraCullingData& data, ActiveLightList& list, uint64_t& counter, int32_t type)
{
    GetGlobalCallbacks().setupLights.Invoke(view, data, list, counter, type);
}

// A sphere whose radius exceeds its distance outside the planes is in view. Beyond that, nearness
// falls from 1 at one radius to 0 at two: radius 4 at distance 6 gives 1 - 2 / 4 = 0.5. That
// branch needs r <= e < 2r, so its divisor is above zero. Nearness is written only with the answer
// 2.
int ClassifyLightSphere(const Vector4f& sphere, const Plane* planes, int planeCount, float& nearness)
{
    const float r = sphere.w;
    const float e = DistanceOutsidePlanes(Vector3f(sphere.x, sphere.y, sphere.z), planes, planeCount);
    if (r > e)
        return 1;
    if (e < 2.0f * r)
    {
        nearness = 1.0f - (e - r) / r;
        return 2;
    }
    return 0;
}

bool CalculateLightScreenRect(const ShadowCullData& camera, const SharedLightData& light, Rectf& rect)
{
    rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f points[24];
    uint8_t counts[6];
    uint8_t polygons = 0;
    if (light.type == kLightSpot)
    {
        // The spot's pyramid becomes five polygons: the base from corners 1 to 4, then four sides
        // that share the tip p[0]. For k = 4, k % 4 + 1 wraps back to corner 1.
        Vector3f p[5];
        CalculatePyramidCorners(light.localToWorld, p, light.range, light.cotanHalfSpotAngle);
        int n = 0;
        for (int k = 1; k <= 4; ++k)
            points[n++] = p[k];
        counts[polygons++] = 4;
        for (int k = 1; k <= 4; ++k)
        {
            points[n++] = p[0];
            points[n++] = p[k];
            points[n++] = p[k % 4 + 1];
            counts[polygons++] = 3;
        }
    }
    else if (light.type == kLightPoint)
    {
        const Vector3f c = light.GetPosition();
        const float s = light.range;
        // Corners are numbered by bits, 4 for +x, 2 for +y and 1 for +z, so corner 5 is (+s, -s,
        // +s). Six faces of four corners fill all 24 slots of points.
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        Vector3f corners[8];
        for (int k = 0; k < 8; ++k)
            corners[k] = c + Vector3f((k & 4) ? s : -s, (k & 2) ? s : -s, (k & 1) ? s : -s);
        int n = 0;
        for (const auto& face : kFaces)
        {
            for (int k : face)
                points[n++] = corners[k];
            counts[polygons++] = 4;
        }
    }
    else
        return false;
    const Vector3f& forward = camera.viewDirection;
    const float d0 = Dot(forward, camera.cameraPosition + forward * camera.projectionNear);
    // Clipping at the near plane comes before projecting, since points at or behind the camera
    // have no usable position on screen. The plane is shifted by a margin that grows with the size
    // of the numbers: a reach of 10 and a d0 of 90 give 0.01.
    const Plane clip(forward, -1e-4f * (light.GetReach() + std::fabs(d0)) - d0);
    MinMaxAABB bounds;
    ProjectClippedPolygonsBounds(points, counts, polygons, clip, camera.worldToClip, bounds);
    // Negated so that NaN bounds fail along with empty or flat ones. CullLights then handles the
    // light as near the view instead of in it.
    if (!(bounds.m_Min.x < bounds.m_Max.x) || !(bounds.m_Min.y < bounds.m_Max.y))
        return false;
    // Maps the clip range -1..1 to 0..1: x from -0.5 to 0.5 becomes a start of 0.25 and a width of
    // 0.5.
    rect = Rectf((bounds.m_Min.x + 1.0f) * 0.5f, (bounds.m_Min.y + 1.0f) * 0.5f, (bounds.m_Max.x - bounds.m_Min.x) * 0.5f,
                 (bounds.m_Max.y - bounds.m_Min.y) * 0.5f);
    return true;
}

void FillDirectionalActiveLight(SharedLightData& light, ActiveLight& out)
{
    FillCommon(light, out);
    out.castsShadowsInView = true;
    out.drawnAsPixelLight = true;
    out.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(kLightRangeInfinity, kLightRangeInfinity, kLightRangeInfinity));
    out.screenRects[0] = out.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    out.offScreen = false;
    out.fade = 1.0f;
}

void FillLocalActiveLight(const LightViewPlane& view, const ShadowCullData& camera, SharedLightData& light, const Vector4f& sphere, const Rectf& rect,
                          bool onScreen, float fade, ActiveLight& out)
{
    FillCommon(light, out);
    out.drawnAsPixelLight = onScreen;
    out.stereo = false;
    out.screenRects[0] = rect;
    out.screenRects[1] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    out.fade = fade;
    out.boundingSphere = sphere;
    out.position = light.GetPosition();
    out.reach = light.GetReach();
    out.offScreen = !onScreen;

    const Vector3f c(sphere.x, sphere.y, sphere.z);
    const float r = sphere.w;
    const float depth = Dot(view.normal, c) + view.distance;
    const float nearPlane = camera.cameraNear;
    const float farPlane = camera.cameraFar;
    float nearDepth;
    if (light.type == kLightSpot)
    {
        Vector3f p[5];
        CalculatePyramidCorners(light.localToWorld, p, light.range, light.cotanHalfSpotAngle);
        float minDepth = kLightRangeInfinity, maxDepth = -kLightRangeInfinity;
        MinMaxAABB box;
        for (const Vector3f& point : p)
        {
            const float d = Dot(view.normal, point) + view.distance;
            minDepth = std::min(minDepth, d);
            maxDepth = std::max(maxDepth, d);
            box.Encapsulate(point);
        }
        // The light lies inside both the pyramid and the sphere, so the larger of the two front
        // depths is the tighter bound: 3 from the corners and 5 from the sphere give 5.
        nearDepth = std::max(minDepth, depth - r);
        out.intersectsNear = minDepth <= 1.001f * nearPlane;
        out.intersectsFar = maxDepth >= 0.999f * farPlane;
        out.bounds = AABB(box.GetCenter(), box.GetExtent());
        // Wholly beyond the far plane: the entry stays in the list and in the count CullLights
        // keeps, but it is not drawn per pixel and covers no screen area.
        if (nearDepth > farPlane)
        {
            out.drawnAsPixelLight = false;
            out.screenRects[0] = out.screenRects[1] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
    else
    {
        nearDepth = depth - r;
        out.bounds = AABB(c, Vector3f(r, r, r));
        // The factor 1.27 widens the sphere for both plane tests: radius 10 at depth 12.9 counts
        // as touching a near plane of 0.3, since 12.9 - 12.7 = 0.2, though the sphere's front is
        // at 2.9.
        out.intersectsNear = depth - 1.27f * r <= 1.001f * nearPlane;
        out.intersectsFar = depth + 1.27f * r >= 0.999f * farPlane;
    }
    // Tells only whether shadows are within range. Whether the light has any is shadowType's
    // matter, tested in AssignShadowEntry.
    out.castsShadowsInView = view.shadowsPossible && nearDepth < camera.shadowDistance;
    if (out.castsShadowsInView && camera.useSphereCulling)
    {
        // The spheres are apart when their centres are farther from each other than the sum of the
        // radii, compared squared to avoid a root. Radii 5 and 20 at distance 26 give 676 > 625,
        // so no shadows.
        const float reach = r + camera.shadowSphereRadius;
        if (SqrMagnitude(c - camera.shadowSphereCenter) > reach * reach || !IsWithinShadowRange(camera, out.bounds))
            out.castsShadowsInView = false;
    }
    // A mixed light with a baked index is drawn per pixel only while its shadows are within range.
    // This has to follow the tests above, whose result it reads.
    if (out.lightmapMode == 1 && !out.castsShadowsInView)
    {
        out.drawnAsPixelLight = false;
        out.screenRects[0] = out.screenRects[1] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void CullLights(CameraCullingData& data)
{
    dynamic_array<SharedLightData*>* sceneLights = GetLightList();
    // Cleared ahead of the early return, so a camera that gets no lights now does not keep those
    // of its last culling.
    if (data.activeLights != nullptr)
        data.activeLights->Clear();
    // Without scene lights the work still goes on when setupLights has callbacks, as these receive
    // the list and can add lights.
    const bool noSceneLights = sceneLights == nullptr || sceneLights->empty();
    if ((noSceneLights && GetGlobalCallbacks().setupLights.GetCount() == 0) || data.shadowCullData == nullptr)
        return;
    if (data.activeLights == nullptr)
        data.activeLights = NORVA_NEW(ActiveLightList, kMemTempJobAlloc)();
    ActiveLightList& list = *data.activeLights;
    const ShadowCullData& camera = *data.shadowCullData;

    // Split.
    dynamic_array<SharedLightData*> directional(kMemTempAlloc);
    dynamic_array<SharedLightData*> local(kMemTempAlloc);
    dynamic_array<Vector4f> spheres(kMemTempAlloc);
    if (!noSceneLights)
        for (SharedLightData* light : *sceneLights)
        {
            if (!IsLightUsable(*light, data.parameters.cullingMask))
                continue;
            if (light->type == kLightDirectional)
                directional.push_back(light);
            else if (light->type == kLightSpot || light->type == kLightPoint)
            {
                const Vector3f p = light->GetPosition();
                // The sphere is centred on the spot's tip and has to reach the far corners, which
                // lie farther away than the range: range 10 with a factor of 1.25 gives radius
                // 12.5. The local and spheres arrays grow together to keep their shared index.
                const float radius = light->type == kLightSpot ? light->range * light->invCosHalfSpotAngle : light->range;
                local.push_back(light);
                spheres.push_back(Vector4f(p.x, p.y, p.z, radius));
            }
            else
                ErrorStringObject("Unsupported light type", light->instanceID);
        }
    list.lights.reserve(directional.size() + local.size());

    // Directional lights: the brightest first.
    dynamic_array<ShadowCasterLight> casters(kMemTempAlloc);
    for (const SharedLightData* light : directional)
        list.directionalShadows |= light->shadowType != 0;
    const int main = FindBrightestLightIndex(directional.data(), int(directional.size()));
    list.hasMainLight = main >= 0;
    if (main >= 0)
        if (ActiveLight* entry = list.lights.emplace_back())
            FillDirectionalActiveLight(*directional[size_t(main)], *entry);
    for (size_t i = 0; i < directional.size(); ++i)
        if (int(i) != main)
            if (ActiveLight* entry = list.lights.emplace_back())
                FillDirectionalActiveLight(*directional[i], *entry);
    // Only directional entries are in the list at this point, so its size is their count.
    list.directionalCount = uint32_t(list.lights.size());
    for (ActiveLight& entry : list.lights)
        AssignShadowEntry(entry, *entry.light, casters);

    // Local lights: classified by jobs of at least 16 lights while the
    // directional lights' casters are culled.
    dynamic_array<LocalLightResult> results(kMemTempAlloc);
    JobFence fence;
    LocalLightJob* job = nullptr;
    // Without room for the results the camera has no local lights this time.
    if (!local.empty() && !results.resize_initialized(local.size()))
        local.clear();
    if (!local.empty())
    {
        job = NORVA_NEW(LocalLightJob, kMemTempJobAlloc)();
        job->camera = &camera;
        job->planes = data.parameters.planes;
        job->planeCount = data.parameters.planeCount;
        job->lights = &local;
        job->spheres = &spheres;
        job->results = &results;
        const uint32_t workers = data.jobSystem != nullptr ? data.jobSystem->GetWorkerCount() : 0;
        const int blocks = SplitRangeIntoBlocks(job->blocks, int(local.size()), ComputeJobCountForWorkers(workers, int(local.size()), kMinLightsPerCullingJob));
        if (data.jobSystem != nullptr)
            fence = data.jobSystem->ScheduleJobForEachDepends(&CullLocalLightBlock, job, unsigned(blocks), nullptr, data.jobSystem->GetRootFence(),
                                                              kScheduleImmediate);
        else
            for (int b = 0; b < blocks; ++b)
                CullLocalLightBlock(job, unsigned(b));
    }
    ScheduleCasters(data, list, casters, 0, false);
    // The jobs use this function's arrays, so they have to end before job is deleted, results is
    // read or the arrays go out of scope.
    SyncJobFence(fence);
    if (job != nullptr)
        NORVA_DELETE(job, kMemTempJobAlloc);

    // With this distance, Dot(normal, p) + distance is the depth ahead of the camera: a camera at
    // z = 5 looking along +z gives -5, so a point at z = 15 has depth 10.
    const LightViewPlane view{camera.viewDirection, -Dot(camera.viewDirection, camera.cameraPosition), camera.cameraFar,
                              camera.shadowDistance > camera.cameraNear};
    const size_t firstLocal = list.lights.size();
    for (int type : {int(kLightSpot), int(kLightPoint)})
    {
        uint64_t& onScreen = type == kLightSpot ? list.spotOnScreen : list.pointOnScreen;
        for (size_t i = 0; i < local.size(); ++i)
        {
            if (local[i]->type != type || results[i].kind != 1)
                continue;
            // The sphere is in view but the light covers no screen area, so it is handed to the
            // off-screen loop below at full nearness. That loop therefore has to run after this
            // one.
            if (!results[i].onScreen)
            {
                results[i].kind = 2;
                results[i].nearness = 1.0f;
                continue;
            }
            ActiveLight* entry = list.lights.emplace_back();
            if (entry == nullptr)
                continue;
            FillLocalActiveLight(view, camera, *local[i], spheres[i], results[i].rect, true, 1.0f, *entry);
            ++onScreen;
        }
        // Called right after the type's own lights, so entries the callbacks append stay next to
        // them. The counter goes along by reference and has to rise with each such entry, or the
        // groups' ranges no longer match the list.
        InvokeLightCullingCallbacks(view, data, list, onScreen, type);
    }
    for (int type : {int(kLightSpot), int(kLightPoint)})
    {
        uint64_t& offScreen = type == kLightSpot ? list.spotOffScreen : list.pointOffScreen;
        for (size_t i = 0; i < local.size(); ++i)
        {
            if (local[i]->type != type || results[i].kind != 2)
                continue;
            ActiveLight* entry = list.lights.emplace_back();
            if (entry == nullptr)
                continue;
            FillLocalActiveLight(view, camera, *local[i], spheres[i], Rectf(0.0f, 0.0f, 0.0f, 0.0f), false, results[i].nearness, *entry);
            ++offScreen;
        }
    }
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality != nullptr && quality->GetCurrent().shadows != 0 && data.cullShadowCasters)
    {
        // The new casters follow the directional ones, so shadow indices already given stay valid.
        // The loop also covers entries added by callbacks, whose light must be set by now;
        // off-screen ones filled above get no caster because they are not drawn per pixel.
        const size_t firstCaster = casters.size();
        for (size_t i = firstLocal; i < list.lights.size(); ++i)
            AssignShadowEntry(list.lights[i], *list.lights[i].light, casters);
        ScheduleCasters(data, list, casters, firstCaster, true);
    }
}
