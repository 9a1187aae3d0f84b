#pragma once
// Light probes: points of the scene that store their incoming light as
// second-order spherical harmonics, joined into a tetrahedral mesh. A
// position is lit by the probes of the tetrahedron around it (or of the
// outer cell beyond the hull), blended by its barycentric weights. The data
// arrive with the scene; every index in them is checked before it is used,
// so damaged data end a search instead of reading outside the arrays.
#include <cstdint>

#include "Runtime/core/math/SphericalHarmonicsL2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Hash128.h"

class SharedLightData;

// Four probe indices (a negative fourth marks an outer cell: -1 the cubic
// form, any other negative value the quadratic one), the neighbours across
// the faces opposite each vertex, and a 3x4 matrix stored as four columns of
// three floats: columns 0-2 the 3x3 part, column 3 a constant vector.
struct LightProbeTetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {-1, -1, -1, -1};
    float matrix[12] = {};
};

struct LightProbeOcclusion
{
    // Compared with a light's baked index.
    int32_t lightIndex = -1;
    float occlusion = 1.0f;
};

struct LightProbeSetEntry
{
    Hash128 id;
    int32_t firstProbe = 0;
    int32_t second = 0;
};

// The scene's probe data as the lightmap settings hand it over.
struct LightProbes
{
    LightProbes();

    dynamic_array<LightProbeTetrahedron> tetrahedra;
    // One extrusion direction per probe, used by the outer cells.
    dynamic_array<Vector3f> hullRays;
    dynamic_array<Vector3f> positions;
    dynamic_array<SphericalHarmonicsL2> baked;
    dynamic_array<LightProbeOcclusion> occlusion;
    // Owned and filled by realtime GI; null without it.
    const dynamic_array<SphericalHarmonicsL2>* realtime = nullptr;
    dynamic_array<LightProbeSetEntry> probeSets;
    // probeSets sorted by identifier (BuildProbeSetTable).
    dynamic_array<LightProbeSetEntry> probeSetTable;
};

// What interpolation reads, copied into each job by value. Flag bit 0: the
// scene has light probes; bit 1: it has tetrahedra as well.
struct LightProbeContext
{
    SphericalHarmonicsL2 ambient;
    float realtimeScale = 1.0f;
    const LightProbes* probes = nullptr;
    uint8_t flags = 0;

    bool HasProbes() const { return (flags & 1) != 0; }
};

struct LightProbeCoordinates
{
    Vector4f weights = Vector4f(0, 0, 0, 0);
    // Outer cells only.
    float parameter = 0.0f;
    // -1 when none was found; the hint of the next search.
    int32_t tetrahedron = -1;
};

// The scene's probes: the lightmap settings' while they exist, else the
// ones set here (null without).
LightProbes* GetSceneLightProbes();
void SetSceneLightProbes(LightProbes* probes);
uint32_t GetLightProbeCount(const LightProbes& probes);

// The ambient coefficients given, the realtime scale and the scene's probes.
void FillLightProbeContext(LightProbeContext& context, const SphericalHarmonicsL2& ambient, float realtimeScale, const LightProbes* probes);

// The walk from the hint (reset to 0 when out of range): answers false with
// tetrahedron -1 when there is nothing to search or the data are damaged.
bool FindLightProbeTetrahedron(const LightProbeContext& context, const Vector3f& position, int32_t hint, LightProbeCoordinates& coordinates);
// The walk itself over the data: index is the hint in and the last
// tetrahedron visited out (-1 on damaged data).
void FindTetrahedron(const LightProbes& probes, const Vector3f& position, int32_t& index, Vector4f& weights, float& parameter);
// The weights of position in one cell and the outer cells' parameter.
Vector4f GetTetrahedronWeights(const LightProbes& probes, const LightProbeTetrahedron& tetrahedron, const Vector3f& position, float& parameter);

void GetLightProbeCoefficients(const LightProbeContext& context, int32_t probe, SphericalHarmonicsL2& out);
void InterpolateLightProbes(const LightProbeContext& context, const LightProbeCoordinates& coordinates, SphericalHarmonicsL2& out);
float InterpolateProbeOcclusion(const LightProbeContext& context, const LightProbeCoordinates& coordinates, const SharedLightData* mainLight);
float GetProbeOcclusion(const LightProbeContext& context, int32_t probe, const SharedLightData* mainLight);

// The sorted lookup of the stored probe sets, and a set's first probe (-1
// when absent).
void BuildProbeSetTable(LightProbes& probes);
int32_t FindProbeSetOffset(const dynamic_array<LightProbeSetEntry>& table, const Hash128& id);

// Installs realtime coefficients (one set per probe; null only without
// probes) once the device's work is done, and tells the light-probe
// listeners. Answers false and changes nothing for a buffer of another size.
bool SetRealtimeProbeCoefficients(LightProbes& probes, const dynamic_array<SphericalHarmonicsL2>* buffer);
// Takes the buffer back when the probes still use it (its owner goes away),
// telling the listeners; false when they use another or none.
bool DetachRealtimeProbeCoefficients(LightProbes& probes, const dynamic_array<SphericalHarmonicsL2>* buffer);
