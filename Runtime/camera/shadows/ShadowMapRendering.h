#pragma once
// Rendering a directional light's shadow map: the casters' shadow-caster
// passes gathered per node, sorted so that draws sharing a pass batch, and
// drawn into a pooled depth texture named "Shadowmap", one atlas tile per
// cascade.
#include <cstdint>

#include "Runtime/camera/shadows/ShadowMapSetup.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/utility/DynamicArray.h"

class GlobalShaderState;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class SharedMaterialData;
struct ShadowCullData;
class SharedLightData;

struct ShadowCasterRecord
{
    int32_t nodeIndex = 0;
    const AABB* bounds = nullptr;
    // Bit k: cascade (or face) k draws this caster.
    int32_t mask = 1;
    uint64_t firstPass = 0;
    uint64_t endPass = 0;
};

struct ShadowCasterPassEntry
{
    int32_t subMesh = 0;
    int32_t subShader = 0;
    Shader* shader = nullptr;
    const SharedMaterialData* material = nullptr;
};

struct ShadowCasterSet
{
    dynamic_array<ShadowCasterRecord> records{kMemTempJobAlloc};
    dynamic_array<ShadowCasterPassEntry> passes{kMemTempJobAlloc};
    // The casters the camera sees (directional lights), else all of them.
    Vector3f visibleMin, visibleMax;
};

// Every node that casts shadows and has a material slot whose sub-shader
// has a shadow-caster pass gets a record; visible is what the camera's six
// planes keep.
void GatherShadowCasters(const RenderNodeQueue& queue, const ShadowCullData& cull, Shader* replacement, int32_t replacementTag,
                         ShadowCasterSet& out);

// From the least significant bit: depth (16 bits), sub-mesh (8), mesh key
// (16), material key (23), two-sided (1).
uint64_t MakeShadowCasterSortKey(float clipDepth, uint32_t subMesh, uint32_t meshKey, uint32_t materialKey, bool twoSided);

// A light's rendered map and what receivers look it up with.
struct ShadowMapResult
{
    RenderTexture* map = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t cascadeCount = 1;
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    ShadowCascadeSplits splits;
    Vector4f splitSpheres[kMaxShadowCascades];
    int32_t drawnCasters = 0;
};

// What the map is fitted to and drawn from.
struct DirectionalShadowInput
{
    const RenderNodeQueue* queue = nullptr;
    const SharedLightData* light = nullptr;
    const ShadowCullData* cull = nullptr;
    Vector3f receiverMin, receiverMax;
    Shader* replacement = nullptr;
    int32_t replacementTag = -1;
    bool tierCascades = false;
};

// Renders the light's map on the main device; false (and nothing held)
// without receivers, casters, a pool or a texture. The caller returns
// result.map to the pool and restores its own target afterwards.
bool RenderDirectionalShadowMap(const DirectionalShadowInput& input, const QualitySetting& quality, GlobalShaderState& state,
                                ShadowMapResult& result);

// Draws the records whose mask has the cascade's bit, sorted by key, with
// the device's current view and projection.
void DrawShadowCasters(int32_t cascade, const ShadowCullData& cull, const RenderNodeQueue& queue, const ShadowCasterSet& casters,
                       bool dynamicBatching, GlobalShaderState& state);
