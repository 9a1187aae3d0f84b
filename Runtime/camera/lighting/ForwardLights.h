#pragma once
// The lights one object is drawn with in the forward loop: a main
// directional light for the base pass, further pixel lights for additive
// passes, up to four per-vertex lights, and everything else folded into the
// object's spherical harmonics. The last pixel light and the last vertex
// light are blended by importance, so lights that cross a category
// boundary fade instead of popping.
#include <cstdint>

#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/SphericalHarmonicsL2.h"
#include "Runtime/core/utility/DynamicArray.h"

struct ActiveLight;
struct ActiveLightList;
struct RenderNode;

// One light of an object's list: its index in the camera's active lights
// and its importance for the object, most important first.
struct ForwardLightEntry
{
    uint32_t index;
    float importance;
};

enum ForwardLightsFlags : uint8_t
{
    // Lightmapped: no vertex or SH lights; real-time lights are not main lights.
    kForwardLightsLightmapped = 1 << 0,
    // The vertex-lit sub-shader: up to eight vertex lights, no main light.
    kForwardLightsVertexLit = 1 << 1,
    // Lit by light probes: cleared coefficients plus the probes' lighting.
    kForwardLightsProbeLit = 1 << 2,
    // The sub-shader has no additive pass.
    kForwardLightsNoAddPass = 1 << 3,
    // The base pass handles only a directional light.
    kForwardLightsOnlyDirectional = 1 << 4,
};

struct ForwardLightsSettings
{
    uint8_t flags = 0;
    // Additional pixel lights allowed.
    int32_t pixelLightLimit = 4;
    LightProbeContext probes;
};

// What the builder reads of the object.
struct ForwardLightsObject
{
    uint32_t layer = 0;
    AABB bounds;
    // 1: blend probes.
    uint32_t probeUsage = 0;
    // The object uses one probe (probeIndex) instead of its coordinates.
    bool fixedProbe = false;
    int32_t probeIndex = -1;
    LightProbeCoordinates coordinates;
};
ForwardLightsObject ForwardLightsObjectOf(const RenderNode& node);

// A fixed header followed by the light pointers: pixel lights, then vertex
// lights. Lives in the caller's byte buffer; it never points into it.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float lastPixelLightBlend;
    float lastVertexLightBlend;
    float mainLightOcclusion;
    int32_t reserved;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    size_t GetSize() const { return sizeof(ForwardLightsBlock) + sizeof(const ActiveLight*) * size_t(pixelLightCount + vertexLightCount); }
};

// Equal blocks draw alike: the same main light, counts and lights in order,
// and blends and occlusion within 1e-6.
bool ForwardLightsBlocksEqual(const ForwardLightsBlock& a, const ForwardLightsBlock& b);

// Appends the object's block to buffer and answers its offset. callFlags
// bit 0 leaves the off-screen lights out (outside the vertex-lit path).
size_t BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const ForwardLightEntry* lights, uint32_t count, const ActiveLightList& active,
                               const ForwardLightsObject& object, uint32_t callFlags, const ForwardLightsSettings& settings);
inline const ForwardLightsBlock& GetForwardLightsBlock(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

// Adds one light, as seen from the object's bounds, to the coefficients.
void AddLightToSH(const AABB& bounds, const ActiveLight& light, SphericalHarmonicsL2& sh, float weight);
