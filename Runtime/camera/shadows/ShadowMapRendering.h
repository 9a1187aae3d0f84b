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

// Which cascades draw each caster: all of them at first; with stable fit a
// caster leaves a cascade whose sphere it misses seen along the light, and
// with more than one cascade one lying outside the caster planes of the
// cascade's part of the view. One close-fit cascade leaves the masks at 1.
void CullShadowCastersByCascade(const ShadowCullData& cull, const ShadowCascadeInfo* cascades, int32_t cascadeCount, bool stableFit,
                                const Vector3f& right, const Vector3f& up, const Vector3f& forward, ShadowCasterRecord* records, size_t recordCount);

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

// What a spot or point light's map is drawn from.
struct SpotShadowInput
{
    const RenderNodeQueue* queue = nullptr;
    const SharedLightData* light = nullptr;
    const ShadowCullData* cull = nullptr;
    // The light's on-screen extent as fractions of the viewport.
    Vector2f screenExtent = Vector2f(1.0f, 1.0f);
    Shader* replacement = nullptr;
    int32_t replacementTag = -1;
};

// Renders a spot (or area) light's map through its cone's perspective on
// the main device; false (and nothing held) without casters, a pool or a
// texture. result.worldToShadow[0] is the receivers' lookup. The caller
// returns result.map to the pool and restores its own target afterwards.
bool RenderSpotShadowMap(const SpotShadowInput& input, const QualitySetting& quality, GlobalShaderState& state, ShadowMapResult& result);

// Renders a point light's map: a cube of the light's distances (over its
// range, packed into four 8-bit channels) drawn face by face, each face
// drawing the casters inside its side planes. False (and nothing held)
// without cube render targets, casters, a pool or a texture.
bool RenderPointShadowMap(const SpotShadowInput& input, const QualitySetting& quality, GlobalShaderState& state, ShadowMapResult& result);

// What the screen-space collection reads of the camera.
struct ScreenSpaceShadowCamera
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    int32_t width = 0;
    int32_t height = 0;
    bool orthographic = false;
    bool stereo = false;
};

// Resolves a directional light's (cascaded) map into a mask of the camera's
// pixel size, "Screenspace ShadowMap": each pixel's world position from the
// camera depth texture looked up in its cascade. The shadow map goes back to
// the pool unless the camera renders in stereo. Null (the map released all
// the same) without the graphics settings' screen-space shadows shader or a
// pooled texture. The device's target and matrices are left to the caller.
RenderTexture* CollectScreenSpaceShadows(const ScreenSpaceShadowCamera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                         int32_t shadowType, int32_t shadowProjection, GlobalShaderState& state);
// The collection pass for the filter wanted: soft shadows take the 5 x 5
// filter, perspective cameras the pass that rebuilds positions per pixel;
// a missing pass falls back to pass 0.
int32_t FindScreenSpaceShadowsPass(const Shader& shader, bool soft, bool perspective);

// Draws the records whose mask has the cascade's bit, sorted by key, with
// the device's current view and projection.
void DrawShadowCasters(int32_t cascade, const ShadowCullData& cull, const RenderNodeQueue& queue, const ShadowCasterRecord* records,
                       size_t recordCount, const dynamic_array<ShadowCasterPassEntry>& passes, bool dynamicBatching, GlobalShaderState& state);
