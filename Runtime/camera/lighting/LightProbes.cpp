/*
 * Finds the tetrahedron of light probes around a position and blends the spherical harmonics and
 * occlusion of its corners. FillLightProbeContext bundles the inputs; FindLightProbeTetrahedron
 * then walks the mesh from a hint and yields coordinates, which the two interpolation functions
 * turn into values. In cells outside the hull the weights come from solving a polynomial for the
 * distance along the hull rays. Swapping the realtime coefficients first waits for the graphics
 * device, then notifies the probe-change listeners.
 */
#include "Runtime/camera/lighting/LightProbes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/meshes/GeometryHelpers.h"

namespace
{
LightProbes* s_SceneLightProbes = nullptr;

// M x v + (withConstant ? k : 0) of a cell's 3x4 matrix (four columns of three).
Vector3f Apply(const float* m, const Vector3f& v, bool withConstant)
{
    Vector3f r(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z, m[2] * v.x + m[5] * v.y + m[8] * v.z);
    if (withConstant)
        r += Vector3f(m[9], m[10], m[11]);
    return r;
}

double SignedCubeRoot(double x)
{
    return x < 0.0 ? -std::cbrt(-x) : std::cbrt(x);
}

// The smallest non-negative root of t^3 + a t^2 + b t + c, or the largest
// root when none is non-negative.
float SolveCubic(double a, double b, double c)
{
    // Substituting t = u - B turns the cubic into u^3 + 3Cu + 2E = 0; the sign of its discriminant
    // tells one real root from three.
    const double B = a / 3.0;
    const double C = b / 3.0 - B * B;
    const double D = C * C * C;
    const double E = B * B * B - B * b / 2.0 + c / 2.0;
    const double disc = D + E * E;
    if (disc > 0.0)
    {
        const double F = SignedCubeRoot(std::sqrt(disc) - E);
        return float(F - B - C / F);
    }
    const double r = std::sqrt(-D);
    // A triple root: the three coincide.
    if (r <= 0.0)
        return float(-B);
    // Three real roots in trigonometric form. Rounding can push -E / r just past 1, where acos
    // gives NaN, hence the clamp. For t^3 - 6t^2 + 11t - 6 the loop yields 3, 1 and 2 and picks 1.
    const double theta = std::acos(std::clamp(-E / r, -1.0, 1.0));
    const double k = std::cbrt(r);
    const double m = k - C / k;
    const double offsets[3] = {0.0, double(6.2831855f), double(12.566371f)};
    double best = 0.0, largest = 0.0;
    bool found = false;
    for (int j = 0; j < 3; ++j)
    {
        const double root = m * std::cos((theta + offsets[j]) / 3.0) - B;
        if (j == 0 || root > largest)
            largest = root;
        if (root >= 0.0 && (!found || root < best))
        {
            best = root;
            found = true;
        }
    }
    return float(found ? best : largest);
}

// Takes the root with the positive square root: t^2 - 3t + 2 gives 2. A leading coefficient near
// zero falls back to the linear equation; 0 is returned when that has no slope either or no real
// root exists.
float SolveQuadratic(float a, float b, float c)
{
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return 0.0f;
    return (std::sqrt(disc) - b) / (2.0f * a);
}

bool ProbeIndexValid(const LightProbes& probes, int32_t index)
{
    return index >= 0 && size_t(index) < probes.positions.size();
}

// Every vertex of the cell names a probe (and, for outer cells, its hull ray).
bool CellValid(const LightProbes& probes, const LightProbeTetrahedron& cell)
{
    const bool outer = cell.indices[3] < 0;
    for (int i = 0; i < (outer ? 3 : 4); ++i)
        if (!ProbeIndexValid(probes, cell.indices[i]) || (outer && size_t(cell.indices[i]) >= probes.hullRays.size()))
            return false;
    return true;
}

int VertexCount(const LightProbeTetrahedron& cell)
{
    return cell.indices[3] < 0 ? 3 : 4;
}

// 1 means unoccluded, and is also the answer when the probe has no record or its record belongs to
// another light.
float OcclusionOf(const LightProbeContext& context, int32_t probe, const SharedLightData* mainLight)
{
    const LightProbes* probes = context.probes;
    if (mainLight == nullptr || probes == nullptr || probe < 0 || size_t(probe) >= probes->occlusion.size())
        return 1.0f;
    const LightProbeOcclusion& record = probes->occlusion[size_t(probe)];
    return record.lightIndex == mainLight->bakedIndex ? record.occlusion : 1.0f;
}

const LightProbeTetrahedron* CellOf(const LightProbeContext& context, const LightProbeCoordinates& coordinates)
{
    const LightProbes* probes = context.probes;
    if (probes == nullptr || coordinates.tetrahedron < 0 || size_t(coordinates.tetrahedron) >= probes->tetrahedra.size())
        return nullptr;
    return &probes->tetrahedra[size_t(coordinates.tetrahedron)];
}
} // namespace

LightProbes::LightProbes()
    : tetrahedra(kMemRenderer), hullRays(kMemRenderer), positions(kMemRenderer), baked(kMemRenderer), occlusion(kMemRenderer), probeSets(kMemRenderer),
      probeSetTable(kMemRenderer)
{
}

LightProbes* GetSceneLightProbes()
{
    // The lightmap settings' probes while a scene is loaded.
    if (const LightmapSettings* settings = GetLightmapSettings())
        return settings->GetLightProbes();
    return s_SceneLightProbes;
}

void SetSceneLightProbes(LightProbes* probes)
{
    s_SceneLightProbes = probes;
}

uint32_t GetLightProbeCount(const LightProbes& probes)
{
    return uint32_t(probes.positions.size());
}

// Flag 1 means there are probes, flag 2 that there are tetrahedra to search. An empty probe set is
// stored as null. The context keeps the pointer, so the probes must outlive its use.
void FillLightProbeContext(LightProbeContext& context, const SphericalHarmonicsL2& ambient, float realtimeScale, const LightProbes* probes)
{
    context.ambient = ambient;
    context.realtimeScale = realtimeScale;
    context.flags = 0;
    context.probes = nullptr;
    if (probes != nullptr && GetLightProbeCount(*probes) > 0)
    {
        context.probes = probes;
        context.flags |= 1;
        if (!probes->tetrahedra.empty())
            context.flags |= 2;
    }
}

Vector4f GetTetrahedronWeights(const LightProbes& probes, const LightProbeTetrahedron& cell, const Vector3f& p, float& parameter)
{
    const Vector3f* positions = probes.positions.data();
    if (cell.indices[3] >= 0)
    {
        // The matrix maps the offset from the fourth probe to the first three weights; the fourth
        // is the remainder to 1, so 0.2, 0.3 and 0.1 leave 0.4.
        const Vector3f w = Apply(cell.matrix, p - positions[cell.indices[3]], false);
        return Vector4f(w.x, w.y, w.z, 1.0f - w.x - w.y - w.z);
    }
    const Vector3f& v0 = positions[cell.indices[0]];
    const Vector3f& v1 = positions[cell.indices[1]];
    const Vector3f& v2 = positions[cell.indices[2]];
    const float s = Dot(p - v0, Cross(v2 - v0, v1 - v0));
    if (s < 0.0f)
    {
        // Behind the hull face: the walk moves on.
        parameter = s;
        // The -1 makes the fourth weight the smallest, which sends the walk through neighbors[3].
        return Vector4f(0, 0, 0, -1);
    }
    const Vector3f abc = Apply(cell.matrix, p, true);
    // t is how far the hull face must slide along its three rays until its plane contains p; the
    // barycentric coordinates of p in the moved triangle are the weights.
    const float t = cell.indices[3] == -1 ? SolveCubic(abc.x, abc.y, abc.z) : SolveQuadratic(abc.x, abc.y, abc.z);
    const Vector3f triangle[3] = {v0 + t * probes.hullRays[cell.indices[0]], v1 + t * probes.hullRays[cell.indices[1]],
                                  v2 + t * probes.hullRays[cell.indices[2]]};
    const Vector3f w = CalculateBarycentricCoordinates(triangle, p);
    parameter = t;
    return Vector4f(w.x, w.y, w.z, 0.0f);
}

// Walks from cell to cell towards position. index is the starting cell on entry, with 0 used if it
// is out of range, and the result on return: -1 when there are no cells, a cell is invalid or the
// walk leaves the mesh.
void FindTetrahedron(const LightProbes& probes, const Vector3f& position, int32_t& index, Vector4f& weights, float& parameter)
{
    const int32_t count = int32_t(std::min<size_t>(probes.tetrahedra.size(), 0x7FFFFFFF));
    if (count == 0)
    {
        index = -1;
        return;
    }
    if (index < 0 || index >= count)
        index = 0;
    int32_t previous = -1, beforePrevious = -1;
    for (int32_t step = 0; step < count; ++step)
    {
        const LightProbeTetrahedron& cell = probes.tetrahedra[size_t(index)];
        if (!CellValid(probes, cell))
        {
            index = -1;
            return;
        }
        weights = GetTetrahedronWeights(probes, cell, position, parameter);
        if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f)
            return;
        // The walk oscillates between two cells.
        if (index == beforePrevious)
            return;
        int next;
        // Leaves through the face opposite the vertex with the lowest weight: for (0.6, -0.3, 0.5,
        // 0.2) that is neighbors[1]. A tie between the last two goes to 3.
        if (weights.x < weights.y && weights.x < weights.z && weights.x < weights.w)
            next = 0;
        else if (weights.y < weights.z && weights.y < weights.w)
            next = 1;
        else if (weights.w > weights.z)
            next = 2;
        else
            next = 3;
        const int32_t neighbor = cell.neighbors[next];
        if (neighbor < 0 || neighbor >= count)
        {
            index = -1;
            return;
        }
        beforePrevious = previous;
        previous = index;
        index = neighbor;
    }
}

// On false the tetrahedron is -1 and the weights must not be used. A result from a nearby position
// makes a good hint.
bool FindLightProbeTetrahedron(const LightProbeContext& context, const Vector3f& position, int32_t hint, LightProbeCoordinates& coordinates)
{
    if ((context.flags & 2) == 0 || context.probes == nullptr)
    {
        coordinates.tetrahedron = -1;
        return false;
    }
    int32_t index = hint;
    FindTetrahedron(*context.probes, position, index, coordinates.weights, coordinates.parameter);
    coordinates.tetrahedron = index;
    return index >= 0;
}

// Baked coefficients plus realtime ones scaled by realtimeScale. A source with no entry for the
// probe is skipped, so the result may be zero.
void GetLightProbeCoefficients(const LightProbeContext& context, int32_t probe, SphericalHarmonicsL2& out)
{
    out.Clear();
    const LightProbes* probes = context.probes;
    if (probes == nullptr || probe < 0)
        return;
    if (size_t(probe) < probes->baked.size())
        out = probes->baked[size_t(probe)];
    if (probes->realtime != nullptr && size_t(probe) < probes->realtime->size())
        out.AddWeighted((*probes->realtime)[size_t(probe)], context.realtimeScale);
}

// Without a valid cell the result is zero; the context's ambient probe is not substituted, so a
// caller that wants it must supply it.
void InterpolateLightProbes(const LightProbeContext& context, const LightProbeCoordinates& coordinates, SphericalHarmonicsL2& out)
{
    out.Clear();
    const LightProbeTetrahedron* cell = CellOf(context, coordinates);
    if (cell == nullptr)
        return;
    const float weights[4] = {coordinates.weights.x, coordinates.weights.y, coordinates.weights.z, coordinates.weights.w};
    SphericalHarmonicsL2 one;
    for (int i = 0; i < VertexCount(*cell); ++i)
    {
        GetLightProbeCoefficients(context, cell->indices[i], one);
        out.AddWeighted(one, weights[i]);
    }
}

float InterpolateProbeOcclusion(const LightProbeContext& context, const LightProbeCoordinates& coordinates, const SharedLightData* mainLight)
{
    const LightProbeTetrahedron* cell = CellOf(context, coordinates);
    if (cell == nullptr || context.probes->occlusion.empty())
        return 1.0f;
    const float weights[4] = {coordinates.weights.x, coordinates.weights.y, coordinates.weights.z, coordinates.weights.w};
    float sum = 0.0f;
    for (int i = 0; i < VertexCount(*cell); ++i)
        sum += weights[i] * OcclusionOf(context, cell->indices[i], mainLight);
    return sum;
}

float GetProbeOcclusion(const LightProbeContext& context, int32_t probe, const SharedLightData* mainLight)
{
    return OcclusionOf(context, probe, mainLight);
}

// Sorts a copy by id and leaves probeSets in its own order. Call it again after probeSets changes,
// or FindProbeSetOffset searches old data.
void BuildProbeSetTable(LightProbes& probes)
{
    probes.probeSetTable.clear();
    probes.probeSetTable.assign(probes.probeSets.begin(), probes.probeSets.end());
    std::sort(probes.probeSetTable.begin(), probes.probeSetTable.end(),
              [](const LightProbeSetEntry& a, const LightProbeSetEntry& b) { return a.id < b.id; });
}

// A binary search, so the table must be sorted by id as BuildProbeSetTable leaves it; -1 when the
// id is absent.
int32_t FindProbeSetOffset(const dynamic_array<LightProbeSetEntry>& table, const Hash128& id)
{
    const LightProbeSetEntry* found =
        std::lower_bound(table.begin(), table.end(), id, [](const LightProbeSetEntry& entry, const Hash128& key) { return entry.id < key; });
    return found != table.end() && found->id == id ? found->firstProbe : -1;
}

bool DetachRealtimeProbeCoefficients(LightProbes& probes, const dynamic_array<SphericalHarmonicsL2>* buffer)
{
    // Only the buffer currently in use is detached, so the owner of an already replaced one cannot
    // drop its successor.
    if (buffer == nullptr || probes.realtime != buffer)
        return false;
    // Pending render work must finish first, since the caller may free the buffer once this
    // returns.
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishAsyncWork();
    probes.realtime = nullptr;
    // Invoked after the pointer has changed, so that listeners see the new state; the proxy volume
    // manager's callback then marks automatic volumes dirty.
    GetGlobalCallbacks().lightProbesChanged.Invoke();
    return true;
}

// Stores the pointer, not a copy: the buffer must stay alive until it is replaced or detached. Its
// size must equal the probe count, so 12 probes need 12 entries, and null is accepted only for an
// empty probe set.
bool SetRealtimeProbeCoefficients(LightProbes& probes, const dynamic_array<SphericalHarmonicsL2>* buffer)
{
    const uint32_t count = GetLightProbeCount(probes);
    const bool accepted = buffer != nullptr ? buffer->size() == count : count == 0;
    if (!accepted)
        return false;
    // Render work may still read the buffer being replaced.
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishAsyncWork();
    probes.realtime = buffer;
    GetGlobalCallbacks().lightProbesChanged.Invoke();
    return true;
}
