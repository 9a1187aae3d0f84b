#pragma once
// What one cull tests against, the scene lists it walks and the filters
// that reduce a list's bounds to the indices a camera (or a light) sees.
// Filters read shared arrays that do not change while culling jobs run and
// write only their own slice of an index list, so blocks run in parallel.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Plane.h"

struct SceneNode;
class BaseRenderer;
class Camera;

enum { kMaxCullingPlanes = 10 };

enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// Removes further items from a block: called with the block's nodes and
// bounds and its kept indices (compacted in place); answers the new count.
typedef int32_t (*CullingCallerTest)(const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t count, void* userData);

struct CullingParameters
{
    // Camera part: LOD inputs.
    bool orthographic = false;
    Vector3f lodPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
    int32_t pixelHeight = 0;

    Plane planes[kMaxCullingPlanes];
    int32_t planeCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerFarCullDistances[32] = {};
    int32_t layerCull = kLayerCullNone;
    // Planar layer distances test against (viewPlaneNormal, distance).
    Vector3f viewPlaneNormal = Vector3f(0.0f, 0.0f, 0.0f);
    Matrix4x4f cullingMatrix = Matrix4x4f::identity;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);

    // Per LOD data set: one byte of active levels per LOD group; null when
    // the culling has no LOD results (every group then counts as active).
    const uint8_t* const* lodActiveLevels = nullptr;
    uint32_t lodDataSetCount = 0;
    // Groups each data set's byte array holds; a node naming a group past
    // them belongs to an empty slot and is culled.
    uint32_t lodGroupCount = 0;

    CullingCallerTest callerTest = nullptr;
    void* callerData = nullptr;
};

// The six planes of a view-projection, left, right, bottom, top, near, far:
// row 3 plus or minus row 0, 1, 2, each normalized by its normal's length.
void ExtractFrustumPlanes(const Matrix4x4f& viewProjection, Plane out[6]);

// Copies the LOD part of source, stores count explicit planes (at most
// kMaxCullingPlanes) and the mask, and turns layer distances off.
void SetCullingParametersFromPlanes(CullingParameters& out, const CullingParameters& source, uint32_t cullingMask, const Plane* planes, int32_t count);

// The camera's six planes (near and far from its transform while its view
// is implicit), mask, LOD inputs and per-layer far distances.
void FillCameraCullingParameters(const Camera& camera, CullingParameters& out);

// One scene list: parallel node and bounds arrays.
struct SceneCullingList
{
    const SceneNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    int32_t count = 0;
};

enum SceneCullingListIndex
{
    kStaticRenderers = 0,
    kDynamicRenderers = 1,
    kSceneIntermediateRenderers = 2,
    kCameraIntermediateRenderers = 3,
    kTerrainRenderers = 4,
    kSceneCullingListCount = 5,
};

// The box is kept unless it lies entirely behind one of the planes.
bool IsBoxInsidePlanes(const AABB& box, const Plane* planes, int32_t count);
bool IsLayerAndLODVisible(const SceneNode& node, const CullingParameters& parameters);
bool IsWithinLayerCullDistance(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters);

// The filters answer the new count; kept indices keep their order.
int32_t CullByLayerAndLOD(const CullingParameters& parameters, const SceneNode* nodes, int32_t first, int32_t end, int32_t* out);
int32_t CullBoundsRange(const CullingParameters& parameters, const AABB* bounds, int32_t first, int32_t end, int32_t* out);
int32_t FilterByPlanes(const CullingParameters& parameters, const AABB* bounds, int32_t* indices, int32_t count);
int32_t FilterByLayerCullDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t count);
int32_t FilterByLayerLODAndDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t count);
// The whole per-block chain of scene culling over [first, end): layer and
// LOD, planes, layer distance, then the caller test. Writes from out[0].
int32_t CullSceneBlock(const CullingParameters& parameters, const SceneCullingList& list, int32_t first, int32_t end, int32_t* out);
