#pragma once
// The reflection-probe manager: the default reflection that stands for the
// sky (set by the render settings) and the packed probe data render loops
// read. No reflection-probe component exists in this runtime, so the probe
// lists stay empty and every renderer gets the default record.
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

struct RenderNode;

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

// The probes' render data, one slot per cube probe (bounds and data alike).
struct ReflectionProbeDataSet
{
    dynamic_array<AABB> cubeBounds{kMemRenderer};
    dynamic_array<ReflectionProbeCubeData> cubeData{kMemRenderer};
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
// default record when off, else the blend over its world bounds.
ReflectionProbeBlend ComputeNodeProbeBlend(const ReflectionProbeDataSet& data, const RenderNode& node, const ReflectionProbeBlend& defaultBlend);

class ReflectionProbes
{
public:
    // The cubemap that stands for the sky and its intensity.
    void SetDefaultReflection(InstanceID texture, float intensity);
    InstanceID GetDefaultReflection() const { return m_DefaultReflection; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }
    // Rebuilds the default record (and the probes' data, of which there are none).
    void RebuildProbeData();
    const ReflectionProbeBlend& GetDefaultBlend() const { return m_Default; }
    // The enabled probes' render data (empty: no probe component exists).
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
