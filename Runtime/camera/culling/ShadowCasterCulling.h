#pragma once
// Shadow-caster culling: for every shadow-casting light, the renderers of
// the five scene lists that lie within the light's caster planes and may
// throw a shadow into the camera's view, found by jobs of at least 4096
// items and gathered under one fence per light.
#include <cstdint>

#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/CullingParameters.h"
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
};

// A renderer that casts shadows, is not left to a bake, is on a caster
// layer and lies within that layer's shadow cull distance.
bool IsShadowCaster(const ShadowCasterTestRecord& record, const SceneNode& node, const AABB& bounds);
// Compact in place, keeping order; answer the new count.
int32_t FilterShadowCasters(const ShadowCasterTestRecord& record, const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t count);
int32_t FilterPointLightShadowCasters(const ShadowCasterTestRecord& record, const SceneNode* nodes, const AABB* bounds, int32_t* indices,
                                      int32_t count);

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
