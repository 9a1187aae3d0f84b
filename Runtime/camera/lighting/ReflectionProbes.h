#pragma once
// The reflection-probe manager: the default reflection that stands for the
// sky (set by the render settings) and the packed probe data render loops
// read, built from the enabled probes that the realtime updates keep. No
// reflection-probe component adds probes in this runtime, so the list stays
// empty there and every renderer gets the default record.
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

struct RenderNode;
struct ReflectionProbeUpdateRecord;
class NodeDrawKey;
class Texture;
class Transform;

struct ReflectionProbeEntry
{
    AABB bounds;
    int32_t textureID = 0;
    Vector4f hdrDecode;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float boxProjection = 0.0f;
};

struct ReflectionProbeBlend
{
    ReflectionProbeEntry entries[2];
    float blendFactor = 0.0f;
};

// One cube probe of the data set as renderers blend it.
struct ReflectionProbeCubeData
{
    int32_t textureID = 0;
    Vector4f hdrDecode;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float boxProjection = 0.0f;
    int32_t importance = 0;
};

// A card probe's plane: its position and forward axis.
struct ReflectionProbeCardBounds
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f forward = Vector3f(0.0f, 0.0f, 1.0f);
};

// A card probe's axes over its size (each scale at least 0.01), texture
// and decode values.
struct ReflectionProbeCardData
{
    Vector3f right = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f up = Vector3f(0.0f, 1.0f, 0.0f);
    int32_t textureID = 0;
    Vector4f hdrDecode;
};

// The probes' render data, one slot per probe of each type (bounds and data
// alike).
struct ReflectionProbeDataSet
{
    dynamic_array<AABB> cubeBounds{kMemRenderer};
    dynamic_array<ReflectionProbeCubeData> cubeData{kMemRenderer};
    dynamic_array<ReflectionProbeCardBounds> cardBounds{kMemRenderer};
    dynamic_array<ReflectionProbeCardData> cardData{kMemRenderer};
};

enum ReflectionProbeUsage
{
    kReflectionProbesOff = 0,
    kReflectionProbesBlend = 1,
    kReflectionProbesBlendAndSkybox = 2,
    kReflectionProbesSimple = 3,
};

// The two probes a renderer of the given probe bounds blends between (its
// anchor's probe alone when slot is not -1) and their factor; the default
// record without candidates.
ReflectionProbeBlend ComputeProbeBlend(const ReflectionProbeDataSet& data, const AABB& probeBounds, int32_t slot, int32_t importance, int32_t usage,
                                       const ReflectionProbeBlend& defaultBlend);
// A render node's blend by its usage (renderer flags bits 14-15): the
// default record when off, else the blend over its probe bounds, slot and
// importance, read through its draw key.
ReflectionProbeBlend ComputeNodeProbeBlend(const ReflectionProbeDataSet& data, const NodeDrawKey& node, const ReflectionProbeBlend& defaultBlend);

// Where a renderer samples reflections: without an anchor its own bounds
// (slot and importance -1); an anchor carrying a cube probe with a slot
// gives that probe's slot and importance; any other anchor moves the bounds
// to its world position.
struct ReflectionProbeAnchor
{
    AABB bounds;
    int16_t slot = -1;
    int16_t importance = -1;
};
ReflectionProbeAnchor ComputeReflectionProbeAnchor(Transform* anchor, const AABB& rendererBounds);

class ReflectionProbes
{
public:
    // The cubemap that stands for the sky and its intensity.
    void SetDefaultReflection(InstanceID texture, float intensity);
    InstanceID GetDefaultReflection() const { return m_DefaultReflection; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }
    // Rebuilds the default record and every enabled probe's data, each probe
    // taking the next slot of its type.
    void RebuildProbeData();
    // One probe's slot and data; nothing for slot -1.
    void UpdateProbeData(ReflectionProbeUpdateRecord& probe, int32_t slot);
    // What the probe shows, by its mode; an unknown mode is an error and
    // gives none.
    static Texture* GetProbeTexture(const ReflectionProbeUpdateRecord& probe);
    const ReflectionProbeBlend& GetDefaultBlend() const { return m_Default; }
    // The enabled probes' render data.
    const ReflectionProbeDataSet& GetProbeData() const { return m_Data; }

private:
    ReflectionProbeDataSet m_Data;
    InstanceID m_DefaultReflection = kInstanceIDNone;
    float m_DefaultIntensity = 1.0f;
    ReflectionProbeBlend m_Default;
};

// Made and destroyed with the render settings class; null outside.
ReflectionProbes* GetReflectionProbes();
void CreateReflectionProbes();
void DestroyReflectionProbes();
