/*
 * Finds the renderers that may throw a shadow into the camera's view, one light at a time. Setup
 * turns the light and the camera's shadow data into culling parameters and a test record; the
 * scheduler splits the scene lists into blocks, which are culled into separate stretches of one
 * index array per list, and a combine step then closes the gaps. With a job system, sync a light's
 * fence before reading its casters. The jobs hold pointers to the output record, the scene lists
 * and the shadow cull data, so these must stay alive and unchanged until then.
 */
#include "Runtime/camera/culling/ShadowCasterCulling.h"

#include <cmath>
#include <cstring>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/BlockRange.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"
#include "Runtime/meshes/renderers/RenderNode.h"

namespace
{
const int kMaxBlocksPerList = 16;

// Adds the extent projected on the normal to the centre's distance, which gives the signed
// distance of the farthest corner. Normal (1,0,0), centre x -3, extent 2 and distance 1 give 0,
// which still passes.
bool BoxInFrontOfPlane(const AABB& box, const Vector3f& normal, float distance)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    return Dot(normal, c) + std::fabs(normal.x) * e.x + std::fabs(normal.y) * e.y + std::fabs(normal.z) * e.z + distance >= 0.0f;
}

// Sums the squared gap between centre and box per axis. A centre at (5,0,0) and a box at the
// origin with extent 1 leave a gap of 4, so a radius of 4 just touches.
bool BoxTouchesSphere(const AABB& box, const Vector3f& centre, float radius)
{
    float squared = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = std::fabs(centre[axis] - box.m_Center[axis]) - box.m_Extent[axis];
        if (d > 0.0f)
            squared += d * d;
    }
    return squared <= radius * radius;
}

struct CasterBlock
{
    int list;
    BlockRange range;
    int32_t kept;
};

struct CasterJob
{
    LightShadowCasterCulling* light;
    const SceneCullingList* lists;
    CasterBlock blocks[kSceneCullingListCount * kMaxBlocksPerList];
    int blockCount;
};

// Blocks may run at the same time without a lock: each starts at its own offset in the shared
// index array and sets its own kept count. The stored indices count from the start of the list,
// not of the block.
void CullCasterBlock(void* userData, unsigned index)
{
    CasterJob& job = *static_cast<CasterJob*>(userData);
    CasterBlock& block = job.blocks[index];
    LightShadowCasterCulling& light = *job.light;
    const SceneCullingList& list = job.lists[block.list];
    const int32_t first = block.range.startIndex;
    int32_t* out = light.casters[block.list].indices.data() + first;
    int32_t count = CullBoundsRange(light.parameters, list.bounds, first, first + block.range.rangeSize, out);
    count = FilterByLayerLODAndDistance(light.parameters, list.nodes, list.bounds, out, count);
    // Extra lights that are neither point nor spot match no branch here, so IsShadowCaster is not
    // applied to them.
    if (light.kind == kShadowCasterCullingVisibleLight)
        count = FilterShadowCasters(light.test, list.nodes, list.bounds, out, count);
    else if (light.lightType == kShadowLightPoint)
        count = FilterPointLightShadowCasters(light.test, list.nodes, list.bounds, out, count);
    else if (light.lightType == kShadowLightSpot)
        count = FilterSpotLightShadowCasters(light.test, list.nodes, list.bounds, out, count);
    if (light.parameters.callerTest != nullptr)
        count = light.parameters.callerTest(list.nodes, list.bounds, out, count, light.parameters.callerData);
    block.kept = count;
}

// Runs after the blocks and frees the job. Blocks of a list were added in ascending order, so the
// write position never passes a block's start: blocks at 0 and 5000 that keep 1200 and 300 end as
// 1500 entries, the second moved to 1200. Source and target can overlap, hence memmove.
void CombineCasterBlocks(void* userData)
{
    CasterJob* job = static_cast<CasterJob*>(userData);
    for (int i = 0; i < job->blockCount; ++i)
    {
        const CasterBlock& block = job->blocks[i];
        VisibleIndexList& list = job->light->casters[block.list];
        if (list.count != block.range.startIndex)
            std::memmove(list.indices.data() + list.count, list.indices.data() + block.range.startIndex, sizeof(int32_t) * size_t(block.kept));
        list.count += block.kept;
    }
    NORVA_DELETE(job, kMemTempJobAlloc);
}
} // namespace

bool IsShadowCaster(const ShadowCasterTestRecord& record, const SceneNode& node, const AABB& bounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || ((renderer->GetRendererFlags() >> kRendererCastShadowsShift) & 3u) == 0)
        return false;
    if (record.lightmappedCastersExcluded && renderer->GetRendererData().copied.lightmapIndex != 0xFFFF)
        return false;
    // The range check must come first: a larger layer would overrun both the 32-bit shift and the
    // distance table below.
    if (node.layer > 31 || (record.casterLayerMask & (1u << node.layer)) == 0)
        return false;
    const ShadowCullData& data = *record.data;
    const float d = data.layerCullDistances[node.layer];
    // Zero means the layer has no distance limit of its own.
    if (d == 0.0f)
        return true;
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - data.cameraPosition) <= d * d;
    // The plane faces back to the camera, so a box passes while its nearest corner is within d.
    // With the camera at depth 10 and d 50 the offset is 60; a box at depth 65 reaching 6 forward
    // gives -65 + 6 + 60 = 1 and stays.
    return BoxInFrontOfPlane(bounds, -data.viewDirection, d + data.viewPlaneOffset);
}

int32_t FilterShadowCasters(const ShadowCasterTestRecord& record, const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // kept never exceeds i, so the write below cannot overwrite an index that is still to be
        // read.
        const int32_t n = indices[i];
        if (IsShadowCaster(record, nodes[n], bounds[n]))
            indices[kept++] = n;
    }
    return kept;
}

int32_t FilterPointLightShadowCasters(const ShadowCasterTestRecord& record, const SceneNode* nodes, const AABB* bounds, int32_t* indices,
                                      int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t n = indices[i];
        if (IsShadowCaster(record, nodes[n], bounds[n]) && BoxTouchesSphere(bounds[n], record.lightPosition, record.lightRange))
            indices[kept++] = n;
    }
    return kept;
}

int32_t FilterSpotLightShadowCasters(const ShadowCasterTestRecord& record, const SceneNode* nodes, const AABB* bounds, int32_t* indices,
                                     int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t n = indices[i];
        // IsShadowCaster goes first because it rejects null renderers, which are dereferenced
        // below. The world box test then spares most of the matrix work for casters clearly
        // outside.
        if (!IsShadowCaster(record, nodes[n], bounds[n]) || !IsBoxInsidePlanes(bounds[n], record.spotPlanes, 6))
            continue;
        // The world box of a rotated renderer is loose; its own box seen
        // through its transform is the tighter test.
        const RendererData& renderer = nodes[n].renderer->GetRendererData();
        // Planes extracted from the combined matrix come out in the renderer's local space, where
        // localAABB is axis-aligned and needs no transform.
        Matrix4x4f objectToClip = record.spotViewProjection;
        objectToClip *= renderer.worldMatrix;
        Plane local[6];
        ExtractFrustumPlanes(objectToClip, local);
        if (IsBoxInsidePlanes(renderer.localAABB, local, 6))
            indices[kept++] = n;
    }
    return kept;
}

// The factors apply right to left: world to light, mirror, projection. The mirror is needed
// because the light looks along +z and the projection along -z, so a point at light-space z 5 is
// projected from -5.
Matrix4x4f CalculateSpotLightViewProjection(float spotAngle, float range, const Matrix4x4f& worldToLight)
{
    Matrix4x4f out;
    out.SetPerspective(spotAngle, 1.0f, 0.0001f, range);
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    out *= mirror;
    out *= worldToLight;
    return out;
}

LightShadowCasterCulling::~LightShadowCasterCulling()
{
    // Running jobs write into this record through a raw pointer, so it may not go away before they
    // finish.
    SyncJobFence(fence);
}

// Keeps a pointer to data rather than a copy. The spot matrix and planes are filled for spot
// lights alone and keep their former values otherwise.
void SetupLightShadowCasterCulling(const ShadowCasterLight& light, const ShadowCullData& data, const CullingParameters& cameraParameters,
                                   LightShadowCasterCulling& out)
{
    const bool directional = light.type == kShadowLightDirectional;
    const bool skip[6] = {false, false, false, false, false, false};
    // Pulls the far frustum corners in to the shadow distance: 50 with a far plane at 1000 gives
    // 0.05. A zero far plane would divide by zero, so it falls back to no scaling.
    const float farScale = data.projectionFar != 0.0f ? data.shadowDistance / data.projectionFar : 1.0f;
    Plane planes[kMaxCullingPlanes];
    const int count = CalculateShadowCasterCullingPlanes(data.orthographic, data.shadowCullPlanes, data.clipToWorld, data.cameraPosition, light.type,
                                                         directional ? light.direction : light.position, planes, skip, 1.0f, farScale);
    const uint32_t mask = cameraParameters.cullingMask & light.cullingMask;
    SetCullingParametersFromPlanes(out.parameters, cameraParameters, mask, planes, count);
    out.parameters.cullingMatrix = data.cullingWorldToClip;
    out.parameters.position = data.cameraPosition;
    out.parameters.callerTest = cameraParameters.callerTest;
    out.parameters.callerData = cameraParameters.callerData;
    out.lightType = light.type;
    out.lightDirection = directional ? -light.direction : Vector3f(0.0f, 0.0f, 0.0f);
    out.test.data = &data;
    out.test.lightmappedCastersExcluded = light.lightmappedCastersExcluded && light.type != kShadowLightArea;
    out.test.casterLayerMask = mask;
    out.test.lightPosition = light.position;
    out.test.lightRange = light.range;
    if (light.type == kShadowLightSpot)
    {
        out.test.spotViewProjection = CalculateSpotLightViewProjection(light.spotAngle, light.range, light.worldToLight);
        ExtractFrustumPlanes(out.test.spotViewProjection, out.test.spotPlanes);
    }
}

namespace
{
void ScheduleCasterCulling(const ShadowCasterLight* lights, int32_t first, int32_t end, ShadowCasterCullingKind kind, CameraCullingData& data,
                           LightShadowCasterCulling* out)
{
    // Returning here leaves the output records untouched, including casters from an earlier run.
    if (first >= end || !data.cullShadowCasters || data.shadowCullData == nullptr)
        return;
    const uint32_t workers = data.jobSystem != nullptr ? data.jobSystem->GetWorkerCount() : 0;
    for (int32_t l = first; l < end; ++l)
    {
        LightShadowCasterCulling& light = out[l];
        // An earlier run may still be using this record, so wait before its parameters and arrays
        // are overwritten.
        SyncJobFence(light.fence);
        SetupLightShadowCasterCulling(lights[l], *data.shadowCullData, data.parameters, light);
        light.kind = kind;
        CasterJob* job = NORVA_NEW(CasterJob, kMemTempJobAlloc)();
        job->light = &light;
        job->lists = data.lists;
        job->blockCount = 0;
        for (int k = 0; k < kSceneCullingListCount; ++k)
        {
            VisibleIndexList& casters = light.casters[k];
            // Reset before the early exits below, so that an empty list or a failed allocation
            // reads as no casters.
            casters.count = 0;
            const SceneCullingList& list = data.lists[k];
            if (list.count <= 0 || list.nodes == nullptr || list.bounds == nullptr)
                continue;
            // Sized for the whole list, since every item may survive and blocks write at their
            // list offset. It has to happen before scheduling, as growing the array later could
            // move it under running blocks.
            if (!casters.indices.resize_initialized(size_t(list.count)))
            {
                ErrorString("Out of memory for the shadow casters of a light; the list is culled empty.");
                continue;
            }
            BlockRange ranges[kMaxBlocksPerList];
            const int blocks = SplitRangeIntoBlocks(ranges, list.count, ComputeJobCountForWorkers(workers, list.count, kShadowCasterMinItemsPerJob));
            for (int b = 0; b < blocks; ++b)
                job->blocks[job->blockCount++] = CasterBlock{k, ranges[b], 0};
        }
        if (job->blockCount == 0)
        {
            // Without blocks the combine step, which normally frees the job, never runs.
            NORVA_DELETE(job, kMemTempJobAlloc);
            continue;
        }
        if (data.jobSystem == nullptr)
        {
            for (int b = 0; b < job->blockCount; ++b)
                CullCasterBlock(job, unsigned(b));
            CombineCasterBlocks(job);
            continue;
        }
        // The combine step may already have deleted the job when this returns, so it must not be
        // touched afterwards.
        light.fence = data.jobSystem->ScheduleJobForEachDepends(&CullCasterBlock, job, unsigned(job->blockCount), &CombineCasterBlocks,
                                                                data.jobSystem->GetRootFence(), kScheduleImmediate);
    }
}
} // namespace

void ScheduleShadowCasterCulling(const ShadowCasterLight* lights, int32_t lightCount, CameraCullingData& data, LightShadowCasterCulling* out)
{
    ScheduleCasterCulling(lights, 0, lightCount, kShadowCasterCullingVisibleLight, data, out);
}

// out is indexed like lights, so pass the base of both arrays; results land in out[first] up to
// out[end - 1].
void ScheduleExtraLightShadowCasterCulling(const ShadowCasterLight* lights, int32_t first, int32_t end, CameraCullingData& data,
                                           LightShadowCasterCulling* out)
{
    ScheduleCasterCulling(lights, first, end, kShadowCasterCullingExtraLight, data, out);
}
