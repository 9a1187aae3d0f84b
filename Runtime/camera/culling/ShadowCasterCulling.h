#pragma once
// Shadow-caster culling: for every shadow-casting light, the renderers of
// the five scene lists that lie within the light's caster planes and may
// throw a shadow into the camera's view, found by jobs of at least 4096
// items and gathered under one fence per light.
#include <cstdint>

#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/threads/JobFence.h"

struct SceneNode;
struct ShadowCullData;

enum { kShadowCasterMinItemsPerJob = 4096 };

// What caster culling reads of a light. No light component is registered in
// this runtime, so this record is all a light is here.
struct ShadowCasterLight
{
    int32_t type = 1; // ShadowLightType
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    // The direction the light shines in (directional lights).
    Vector3f direction = Vector3f(0.0f, 0.0f, 1.0f);
    float range = 10.0f;
    // Full cone angle in degrees and the world-to-light matrix (spot lights).
    float spotAngle = 30.0f;
    Matrix4x4f worldToLight = Matrix4x4f::identity;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Mixed lights with baked data leave lightmapped casters to the bake.
    bool lightmappedCastersExcluded = false;
};

struct ShadowCasterTestRecord
{
    const ShadowCullData* data = nullptr;
    bool lightmappedCastersExcluded = false;
    // The camera's culling mask AND the light's.
    uint32_t casterLayerMask = 0;
    // The light's range sphere (point lights).
    Vector3f lightPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float lightRange = 0.0f;
    // The spot light's frustum (spot lights): its view-projection and planes.
    Matrix4x4f spotViewProjection = Matrix4x4f::identity;
    Plane spotPlanes[6];
};

// A renderer that casts shadows, is not left to a bake, is on a caster
// layer and lies within that layer's shadow cull distance.
bool IsShadowCaster(const ShadowCasterTestRecord& record, const SceneNode& node, const AABB& bounds);
// Compact in place, keeping order; answer the new count.
int32_t FilterShadowCasters(const ShadowCasterTestRecord& record, const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t count);
int32_t FilterPointLightShadowCasters(const ShadowCasterTestRecord& record, const SceneNode* nodes, const AABB* bounds, int32_t* indices,
                                      int32_t count);
// Casters whose world bounds lie in the spot frustum and whose local bounds
// lie in it seen through the renderer's own transform.
int32_t FilterSpotLightShadowCasters(const ShadowCasterTestRecord& record, const SceneNode* nodes, const AABB* bounds, int32_t* indices,
                                     int32_t count);
// The spot light's frustum: perspective with its angle, near 0.0001, far at
// its range, mirrored in z, after the world-to-light matrix.
Matrix4x4f CalculateSpotLightViewProjection(float spotAngle, float range, const Matrix4x4f& worldToLight);

// Which caster test a light's blocks run after the planes and renderer tests.
enum ShadowCasterCullingKind
{
    kShadowCasterCullingVisibleLight = 0, // may cast a shadow for the light
    kShadowCasterCullingExtraLight = 1,   // by light type: range sphere, spot frustum, or the planes alone
};

// One light's caster culling: its parameters and the casters found per list.
struct LightShadowCasterCulling
{
    LightShadowCasterCulling() = default;
    ~LightShadowCasterCulling();
    LightShadowCasterCulling(const LightShadowCasterCulling&) = delete;
    LightShadowCasterCulling& operator=(const LightShadowCasterCulling&) = delete;

    CullingParameters parameters;
    ShadowCasterTestRecord test;
    int32_t lightType = 1;
    ShadowCasterCullingKind kind = kShadowCasterCullingVisibleLight;
    // The negated shining direction of a directional light.
    Vector3f lightDirection = Vector3f(0.0f, 0.0f, 0.0f);
    VisibleIndexList casters[kSceneCullingListCount];
    JobFence fence;
};

// Caster planes of the light against the shadow-distance frustum, the
// camera's culling mask, LOD data and caller test, and the test record.
void SetupLightShadowCasterCulling(const ShadowCasterLight& light, const ShadowCullData& data, const CullingParameters& cameraParameters,
                                   LightShadowCasterCulling& out);
// For each light, blocks of every non-empty scene list of the camera's cull
// (which must carry its shadow cull data). Nothing without lights or when
// the cull did not ask for shadow casters.
void ScheduleShadowCasterCulling(const ShadowCasterLight* lights, int32_t lightCount, CameraCullingData& data, LightShadowCasterCulling* out);
// The same for lights [first, end) added because they may cast into the
// view (spot and point lights near it): point lights keep casters touching
// their range sphere, spot lights those in their frustum, other types the
// planes result.
void ScheduleExtraLightShadowCasterCulling(const ShadowCasterLight* lights, int32_t first, int32_t end, CameraCullingData& data,
                                           LightShadowCasterCulling* out);
