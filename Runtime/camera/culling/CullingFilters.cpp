/*
 * Turns a cull's planes, layer mask, LOD results and layer distances into lists of kept indices.
 * Three per-item tests hold the rules, and the loops below them apply one or more of those tests
 * to a block or to an existing index list. CullSceneBlock runs the tests together in one pass and
 * then hands the survivors to the caller's test. Indices count from the start of the scene list,
 * not of the block, so the results of separate blocks can be joined without adjusting them.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/core/math/Intersection.h"

void ExtractFrustumPlanes(const Matrix4x4f& m, Plane out[6])
{
    for (int i = 0; i < 6; ++i)
    {
        // Each row serves two planes: i = 4 gives row 2 with a plus sign, i = 5 gives row 2 with a
        // minus sign.
        const int row = i / 2;
        const float sign = (i & 1) != 0 ? -1.0f : 1.0f;
        Vector3f n(m(3, 0) + sign * m(row, 0), m(3, 1) + sign * m(row, 1), m(3, 2) + sign * m(row, 2));
        float d = m(3, 3) + sign * m(row, 3);
        const float length = Magnitude(n);
        // A zero normal stays unscaled to avoid dividing by zero. Otherwise d is scaled with the
        // normal, so that plane distances come out in world units.
        if (length > 0.0f)
        {
            n = n / length;
            d /= length;
        }
        out[i] = Plane(n, d);
    }
}

// Fields not assigned here, such as position and the caller test, keep what out already held. The
// LOD levels are copied as a pointer, so the source's arrays must outlive the use of out.
void SetCullingParametersFromPlanes(CullingParameters& out, const CullingParameters& source, uint32_t cullingMask, const Plane* planes, int32_t count)
{
    out.orthographic = source.orthographic;
    out.lodPosition = source.lodPosition;
    out.fieldOfView = source.fieldOfView;
    out.orthographicSize = source.orthographicSize;
    out.pixelHeight = source.pixelHeight;
    out.lodActiveLevels = source.lodActiveLevels;
    out.lodGroupCount = source.lodGroupCount;
    out.lodDataSetCount = source.lodDataSetCount;
    // A count of 12 becomes 10 and a negative one 0; with no planes every box passes the plane
    // tests.
    out.planeCount = std::clamp(count, 0, int32_t(kMaxCullingPlanes));
    std::copy(planes, planes + out.planeCount, out.planes);
    out.cullingMask = cullingMask;
    out.layerCull = kLayerCullNone;
}

bool IsBoxInsidePlanes(const AABB& box, const Plane* planes, int32_t count)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector3f& n = planes[i].normal;
        // Signed distance of the box corner farthest along the normal. For normal (1, 0, 0) and d
        // = 0, a box centred at x = -3 with extent 2 gives -1 and is culled; with extent 3 it
        // gives 0 and is kept.
        const float distance = n.x * c.x + n.y * c.y + n.z * c.z + std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z + planes[i].d;
        if (distance < 0.0f)
            return false;
    }
    return true;
}

bool IsLayerAndLODVisible(const SceneNode& node, const CullingParameters& parameters)
{
    // Layers from data may be anything: only 0-31 exist.
    if (node.layer > 31 || (parameters.cullingMask & (1u << node.layer)) == 0)
        return false;
    if (node.renderer == nullptr || (node.flags & kSceneNodeRemovalPending) != 0)
        return false;
    // Missing LOD data keeps the node: index 0 means no group, and an unknown data set or a null
    // level array counts as visible too.
    if (node.lodGroupIndex == 0 || parameters.lodActiveLevels == nullptr || node.lodDataSet >= parameters.lodDataSetCount)
        return true;
    const uint8_t* levels = parameters.lodActiveLevels[node.lodDataSet];
    if (levels == nullptr)
        return true;
    // The index is checked before the read. Active levels 0b0011 and a node mask of 0b0010 share a
    // bit, so the node is kept.
    return node.lodGroupIndex < parameters.lodGroupCount && (levels[node.lodGroupIndex] & node.lodMask) != 0;
}

bool IsWithinLayerCullDistance(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters)
{
    const float d = parameters.layerFarCullDistances[node.layer & 31];
    if (parameters.layerCull == kLayerCullSpherical)
    {
        // Zero means no limit in spherical mode only; planar mode passes it on as the plane's
        // constant.
        if (d == 0.0f)
            return true;
        // Only the centre counts: with d = 10, a box centred 11 away is dropped even if its near
        // side is within 10.
        return SqrMagnitude(bounds.m_Center - parameters.position) <= d * d;
    }
    if (parameters.layerCull == kLayerCullPlanar)
    {
        const Plane plane(parameters.viewPlaneNormal, d);
        return IsBoxInsidePlanes(bounds, &plane, 1);
    }
    return true;
}

int32_t CullByLayerAndLOD(const CullingParameters& parameters, const SceneNode* nodes, int32_t first, int32_t end, int32_t* out)
{
    int32_t count = 0;
    for (int32_t i = first; i < end; ++i)
        if (IsLayerAndLODVisible(nodes[i], parameters))
            out[count++] = i;
    return count;
}

int32_t CullBoundsRange(const CullingParameters& parameters, const AABB* bounds, int32_t first, int32_t end, int32_t* out)
{
    int32_t count = 0;
    for (int32_t i = first; i < end; ++i)
        if (IsBoxInsidePlanes(bounds[i], parameters.planes, parameters.planeCount))
            out[count++] = i;
    return count;
}

int32_t FilterByPlanes(const CullingParameters& parameters, const AABB* bounds, int32_t* indices, int32_t count)
{
    // Compacting in place works because kept never passes i, so no unread index is overwritten. If
    // the middle of {4, 7, 9} fails, the list starts {4, 9} and 2 is returned; the slot after them
    // is stale.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (IsBoxInsidePlanes(bounds[indices[i]], parameters.planes, parameters.planeCount))
            indices[kept++] = indices[i];
    return kept;
}

int32_t FilterByLayerCullDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t count)
{
    // Without a layer distance mode every item would pass, so the list is left untouched.
    if (parameters.layerCull != kLayerCullPlanar && parameters.layerCull != kLayerCullSpherical)
        return count;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (IsWithinLayerCullDistance(nodes[indices[i]], bounds[indices[i]], parameters))
            indices[kept++] = indices[i];
    return kept;
}

int32_t FilterByLayerLODAndDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = indices[i];
        if (IsLayerAndLODVisible(nodes[index], parameters) && IsWithinLayerCullDistance(nodes[index], bounds[index], parameters))
            indices[kept++] = index;
    }
    return kept;
}

int32_t CullSceneBlock(const CullingParameters& parameters, const SceneCullingList& list, int32_t first, int32_t end, int32_t* out)
{
    // One pass over the block with the chain's three tests in their order:
    // each item's node and bounds are read once, and the planes are tested
    // four at a time.
    SIMDPlaneBlock planes[(kMaxCullingPlanes + 3) / 4];
    const int paddedPlanes = PrepareSIMDPlanes(parameters.planes, parameters.planeCount, planes);
    const bool layerDistances = parameters.layerCull == kLayerCullPlanar || parameters.layerCull == kLayerCullSpherical;
    const SceneNode* nodes = list.nodes;
    const AABB* bounds = list.bounds;
    int32_t count = 0;
    for (int32_t i = first; i < end; ++i)
    {
        if (!IsLayerAndLODVisible(nodes[i], parameters))
            continue;
        if (paddedPlanes > 0 && !IntersectAABBPlanesSIMD(bounds[i], planes, paddedPlanes))
            continue;
        if (layerDistances && !IsWithinLayerCullDistance(nodes[i], bounds[i], parameters))
            continue;
        out[count++] = i;
    }
    // The caller's test gets the whole list's arrays, since the indices in out refer to them. It
    // may run for several blocks at once with the same callerData. The clamp stops its answer from
    // exposing slots beyond those filled here.
    if (parameters.callerTest != nullptr && count > 0)
        count = std::clamp(parameters.callerTest(list.nodes, list.bounds, out, count, parameters.callerData), 0, count);
    return count;
}
