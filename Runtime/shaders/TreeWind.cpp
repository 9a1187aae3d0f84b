/*
 * Turns wind zones into the vectors that tree shaders read. On each player loop call
 * UpdateTreeWind passes the time and the zone list to the manager, which sums the directional
 * zones once for all trees, adds spherical zones per placed instance, and gives each wind marked
 * dirty its new target through SetWind, followed by Advance. Advance eases towards that target,
 * adds gusts, looks up the response curves and writes the output vectors. A static object
 * registers the shader names and the start-up and clean-up routines that create and destroy the
 * manager, pools and zone list.
 */
#include "Runtime/shaders/TreeWind.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/MemoryPool.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
// ---- start-up names, pools and routines of the terrain, grass, tree and wind modules ----
//
// The renderers of grass, terrain and trees are not part of this runtime:
// their names and pools exist so ids and memory are laid out as the shaders
// expect, but only the wind update runs.

constexpr int kWindPlayerLoopSlot = 49;
constexpr int kQuadTreeNodeRendererBlockSize = 64;
constexpr int kQuadTreeNodeRendererChunkSize = 3600;
constexpr int kSpeedTreeLocalWindChunkSize = 38080;
constexpr int kTerrainSlotCount = 16;

const char* const kGrassNames[] = {"_MainTex", "_Cutoff", "_MainTex", "_maxDistanceSqr", "_CameraPosition", "_WaveAndDistance",
                                   "_WavingTint", "_CameraRight", "_CameraUp"};
const char* const kTerrainNames[] = {"_Control", "_SpecColor", "_Shininess", "_Smoothness", "_SpecularTex", "_MetallicTex",
                                     "_Splat0", "_Splat1", "_Splat2", "_Splat3", "_Normal0", "_Normal1", "_Normal2", "_Normal3",
                                     "_Specular0", "_Specular1", "_Specular2", "_Specular3", "_Metallic0", "_Metallic1", "_Metallic2",
                                     "_Metallic3", "_Smoothness0", "_Smoothness1", "_Smoothness2", "_Smoothness3", "_MainTex",
                                     "_Wind", "_WindQuality", "_WindEnabled"};
// "_ST_WindVector" to "_ST_WindAnimation" in output order, then "_WindEnabled".
const char* const kTreeWindNames[] = {"_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch",
                                      "_ST_WindBranchWhip", "_ST_WindBranchAnchor", "_ST_WindBranchAdherences",
                                      "_ST_WindTurbulences", "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch",
                                      "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple",
                                      "_ST_WindAnimation", "_WindEnabled"};
constexpr int kTreeWindAnimationName = 15;
constexpr int kTreeWindEnabledName = 16;
const char* const kTreeRenderingNames[] = {"_WindQuality", "_TerrainTreeLightDirections", "_TerrainTreeLightColors",
                                           "_TreeBillboardCameraRight", "_TreeBillboardCameraUp", "_TreeBillboardCameraFront",
                                           "_TreeBillboardCameraPos", "_TreeBillboardDistances"};

FastPropertyName gGrassNames[std::size(kGrassNames)];
FastPropertyName gTerrainNames[std::size(kTerrainNames)];
FastPropertyName gTreeWindNames[std::size(kTreeWindNames)];
FastPropertyName gTreeRenderingNames[std::size(kTreeRenderingNames)];

// Both arrays share N, so a name array and a text table of different lengths do not compile.
template<size_t N>
void InitNames(FastPropertyName (&names)[N], const char* const (&texts)[N])
{
    for (size_t i = 0; i < N; ++i)
        names[i].Init(texts[i]);
}

MemoryPool* gQuadTreeNodeRendererPool = nullptr;
MemoryPool* gSpeedTreeLocalWindPool = nullptr;
SpeedTreeWindManager* gWindManager = nullptr;
WindZoneList* gWindZones = nullptr;
uint32_t gFullWindSheetHash = 0;
uint32_t gFastWindSheetHash = 0;

// A splat material slot; its buffer, when one is made, holds vertex data.
struct TerrainSplatSlot
{
    void* buffer = nullptr;
};
TerrainSplatSlot* gTerrainSlots = nullptr;

void UpdateTreeWind()
{
    if (gWindManager == nullptr)
        return;
    const TimeManager* time = GetTimeManager();
    // Without a time manager the wind clock stands at 0; a null zone list is passed on and counts
    // as no wind.
    gWindManager->Update(time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f, gWindZones);
}

// Hashes a sheet describing a tree without wind. The full sheet holds _WindEnabled and vectors 0
// to 14, 16 properties with _ST_WindAnimation left out; the fast one holds _WindEnabled and
// vectors 0, 1 and 6, 4 properties. Properties are kept in insertion order within their type, so a
// sheet meant to match must set the same names in the same order.
uint32_t ZeroWindSheetHash(bool fastQuality)
{
    ShaderPropertySheet& sheet = *NORVA_NEW(ShaderPropertySheet, kMemTerrain)(kMemTerrain);
    const Vector4f zero(0, 0, 0, 0);
    if (fastQuality)
    {
        sheet.Reserve(4);
        sheet.SetFloat(gTreeWindNames[kTreeWindEnabledName], 0.0f);
        for (int index : {0, 1, 6})
            sheet.SetVector(gTreeWindNames[index], zero);
    }
    else
    {
        sheet.Reserve(16);
        sheet.SetFloat(gTreeWindNames[kTreeWindEnabledName], 0.0f);
        for (int index = 0; index < kTreeWindAnimationName; ++index)
            sheet.SetVector(gTreeWindNames[index], zero);
    }
    // The sheet does not keep its hash current while values are set, so it has to be computed
    // before it is read.
    sheet.ComputeHash();
    const uint32_t hash = sheet.GetHash();
    sheet.Release(kMemTerrain);
    return hash;
}

// Statics of one source file are constructed in the order of their definitions, so this object has
// to stay below the name arrays it fills. The names are set up at once; pools, manager and zone
// list wait for their start-up entries.
struct StartupRegistrations
{
    StartupRegistrations()
    {
        InitNames(gGrassNames, kGrassNames);
        AddInitCleanupEntry(
            [](void*) {
                gQuadTreeNodeRendererPool = NORVA_NEW(MemoryPool, kMemTerrain)(false, "QuadTreeNodeRenderer", kQuadTreeNodeRendererBlockSize,
                                                                                kQuadTreeNodeRendererChunkSize, kMemTerrain);
            },
            [](void*) {
                NORVA_DELETE(gQuadTreeNodeRendererPool, kMemTerrain);
                gQuadTreeNodeRendererPool = nullptr;
            },
            -1, nullptr);

        InitNames(gTerrainNames, kTerrainNames);
        AddInitCleanupEntry(
            [](void*) {
                gTerrainSlots = static_cast<TerrainSplatSlot*>(NORVA_MALLOC(kMemDefault, sizeof(TerrainSplatSlot) * kTerrainSlotCount));
                // The allocation is raw memory: without constructing the slots, their buffer
                // pointers would be garbage when clean-up frees them.
                for (int i = 0; i < kTerrainSlotCount; ++i)
                    new (&gTerrainSlots[i]) TerrainSplatSlot();
            },
            [](void*) {
                if (gTerrainSlots == nullptr)
                    return;
                // The buffers and the slot array are freed under different labels, and the buffers
                // go first because their pointers live in the array.
                for (int i = 0; i < kTerrainSlotCount; ++i)
                    NORVA_FREE(kMemVertexData, gTerrainSlots[i].buffer);
                NORVA_FREE(kMemDefault, gTerrainSlots);
                gTerrainSlots = nullptr;
            },
            0, nullptr);

        InitNames(gTreeWindNames, kTreeWindNames);
        AddInitCleanupEntry(
            [](void*) {
                gSpeedTreeLocalWindPool = NORVA_NEW(MemoryPool, kMemTerrain)(false, "SpeedTreeLocalWind", int(sizeof(SpeedTreeLocalWind)),
                                                                              kSpeedTreeLocalWindChunkSize, kMemTerrain);
                gWindManager = NORVA_NEW(SpeedTreeWindManager, kMemTerrain)();
                SetPlayerLoopSlot(kWindPlayerLoopSlot, &UpdateTreeWind);
                gFullWindSheetHash = ZeroWindSheetHash(false);
                gFastWindSheetHash = ZeroWindSheetHash(true);
            },
            [](void*) {
                // The slot is cleared only while it still holds this routine, so a callback set by
                // someone else survives. It goes before the manager that the routine uses.
                if (GetPlayerLoopCallbacks().slots[kWindPlayerLoopSlot] == &UpdateTreeWind)
                    SetPlayerLoopSlot(kWindPlayerLoopSlot, nullptr);
                NORVA_DELETE(gWindManager, kMemTerrain);
                gWindManager = nullptr;
                NORVA_DELETE(gSpeedTreeLocalWindPool, kMemTerrain);
                gSpeedTreeLocalWindPool = nullptr;
            },
            1, nullptr);
        AddInitCleanupEntry([](void*) { gWindZones = NORVA_NEW(WindZoneList, kMemPhysics)(); },
                            [](void*) {
                                // The list's own destructor unlinks the zones still in it.
                                NORVA_DELETE(gWindZones, kMemPhysics);
                                gWindZones = nullptr;
                            },
                            0, nullptr);

        InitNames(gTreeRenderingNames, kTreeRenderingNames);
    }
} s_StartupRegistrations;

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0, 0, 0);
}

Vector3f LerpVector(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }

// Share of the way from start to end, held within 0 and 1. The negated comparison also catches a
// NaN bound; such a span, or an empty one, answers noLength, which avoids a division by zero.
float Progress(double time, double start, double end, float noLength)
{
    if (!(end > start))
        return noLength;
    return static_cast<float>(std::clamp((time - start) / (end - start), 0.0, 1.0));
}

// An S-curve that does not quite touch its ends: 0 gives about 0.0025, 0.5 gives 0.5 and 1 gives
// about 0.9975.
float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-(12.0f * x - 6.0f))); }

// One process-wide xorshift-128 generator: gusts of every tree draw from it.
struct WindRandom
{
    uint32_t x = 0, y = 1, z = 1812433254u, v = 1900727103u;

    // The low 23 bits are scaled by about 1/8388608, giving a value from 0 to about 1. The seeds
    // are fixed, so the sequence is the same in each run, and which tree gets which number depends
    // on the order of the calls.
    float Next()
    {
        const uint32_t e = x ^ (x << 11);
        x = y;
        y = z;
        z = v;
        v = v ^ (v >> 19) ^ e ^ (e >> 8);
        return static_cast<float>(v & 0x7FFFFFu) * 1.192093e-7f;
    }
} gWindRandom;

constexpr float kSmallestDivisor = 1.1920929e-7f;
} // namespace

// ---- wind zones ---------------------------------------------------------------------------------------

void WindZoneList::Add(WindZoneData& zone)
{
    // A zone that is alone in the list has two null links, so the head is compared too; without
    // that, adding it again would link it to itself. The list links the caller's zones without
    // owning them, so a zone must be removed before it goes away.
    if (zone.previous != nullptr || zone.next != nullptr || m_First == &zone)
        return;
    zone.next = m_First;
    if (m_First != nullptr)
        m_First->previous = &zone;
    m_First = &zone;
    ++m_Count;
}

void WindZoneList::Remove(WindZoneData& zone)
{
    // No predecessor and not the head means the zone is not linked, and the count must not drop.
    if (zone.previous == nullptr && m_First != &zone)
        return;
    if (zone.previous != nullptr)
        zone.previous->next = zone.next;
    else
        m_First = zone.next;
    if (zone.next != nullptr)
        zone.next->previous = zone.previous;
    zone.previous = zone.next = nullptr;
    --m_Count;
}

void WindZoneList::Clear()
{
    while (m_First != nullptr)
        Remove(*m_First);
}

WindZoneList* GetWindZoneList() { return gWindZones; }

// A spherical zone blows outwards from its centre at full windMain anywhere inside its radius,
// without falloff. With radius 10, distance 6 leaves 1 - 36/100 = 0.64 and counts, while distance
// 10 leaves 0 and does not. The test uses the tree's base, the direction its half height. Other
// modes blow along the zone's rotated z axis, wherever the tree stands.
Vector3f WindZoneContribution(const WindZoneData& zone, const Vector3f& position, float halfHeight)
{
    if (zone.mode == kWindZoneSpherical)
    {
        const float radiusSquared = zone.radius * zone.radius;
        const float distanceSquared = SqrMagnitude(position - zone.position);
        if (!(radiusSquared > 0.0f) || !(1.0f - distanceSquared / radiusSquared > 0.0f))
            return Vector3f(0, 0, 0);
        const Vector3f raised(position.x, position.y + halfHeight, position.z);
        return NormalizeOrZero(raised - zone.position) * zone.windMain;
    }
    return NormalizeOrZero(RotateVectorByQuat(zone.rotation, Vector3f(0, 0, 1))) * zone.windMain;
}

// Contributions add as vectors, so opposing zones weaken or cancel each other.
Vector3f SumWindZones(const WindZoneList& zones, int32_t mode, const Vector3f& position, float halfHeight)
{
    Vector3f sum(0, 0, 0);
    for (const WindZoneData* zone = zones.First(); zone != nullptr; zone = zone->next)
        if (zone->mode == mode)
            sum = sum + WindZoneContribution(*zone, position, halfHeight);
    return sum;
}

// ---- one tree's wind ----------------------------------------------------------------------------------

SpeedTreeLocalWind::SpeedTreeLocalWind(const SpeedTreeWindParameters& parameters) : m_Parameters(parameters)
{
    for (Vector4f& output : m_Outputs)
        output = Vector4f(0, 0, 0, 0);
}

// Starts a transition only when a target changes; restarting it on each update would keep the wind
// from arriving. It begins at the last update time, so the next Advance already covers the time
// since then.
void SpeedTreeLocalWind::SetWind(const Vector3f& direction, float strength)
{
    const double now = m_LastUpdateTime;
    if (direction != m_DirectionTransition.target)
    {
        // 0 when the new direction equals the current one, 0.5 at a right angle and 1 when
        // opposite. The turn therefore takes 0.5, 0.75 or 1 times directionResponse.
        const float agreement = 1.0f - (Dot(m_Direction, direction) + 1.0f) * 0.5f;
        m_DirectionTransition.start = now;
        m_DirectionTransition.end = now + m_Parameters.directionResponse * (0.5f + 0.5f * agreement);
        m_DirectionTransition.old = m_Direction;
        // Going through a unit vector between the two keeps the blend from shrinking much on wide
        // turns. Exactly opposite directions have no such vector, and the midway is then zero.
        m_DirectionTransition.midway = NormalizeOrZero((m_Direction + direction) * 0.5f);
        m_DirectionTransition.target = direction;
    }
    if (strength != m_StrengthTransition.target)
    {
        m_StrengthTransition.start = now;
        // A larger change takes longer: from 0.2 to 0.6 it lasts 0.5 + 0.5 * 0.4 = 0.7 times
        // strengthResponse.
        m_StrengthTransition.end = now + m_Parameters.strengthResponse * (0.5f + 0.5f * std::fabs(strength - m_Strength));
        m_StrengthTransition.from = m_Strength;
        m_StrengthTransition.target = strength;
    }
}

// Maps a strength onto ten curve samples spaced 1/9 apart. Strength 0.5 scales to 4.5, giving
// samples 4 and 5 with fraction 0.5. From 1 upwards, and for NaN, both indices are the last
// sample; below 0 the fraction of 0 picks the first. The indices thus stay within 0 to 9.
void SpeedTreeLocalWind::CurveIndex(float strength, int32_t& low, int32_t& high, float& fraction)
{
    const float scaled = 9.0f * strength;
    const float floored = std::floor(scaled);
    if (!(floored <= 8.0f))
    {
        low = high = 9;
        fraction = 0.0f;
        return;
    }
    if (floored < 0.0f)
    {
        low = 0;
        high = 1;
        fraction = 0.0f;
        return;
    }
    low = static_cast<int32_t>(floored);
    high = low + 1;
    fraction = scaled - floored;
}

float SpeedTreeLocalWind::Lookup(int32_t curve, int32_t low, int32_t high, float fraction) const
{
    const float* samples = m_Parameters.responseCurves[curve];
    return samples[low] + (samples[high] - samples[low]) * fraction;
}

// A gust rises from the current value to a target, holds it from riseEnd to fallStart and then
// falls until end. A new one may begin during the hold or after the end, never during a rise or
// fall. m_Strength is still the previous update's value here, since Advance moves it afterwards.
void SpeedTreeLocalWind::UpdateGust(double time, float elapsed)
{
    Gust& gust = m_Gust;
    const bool idle = time > gust.end || (time > gust.riseEnd && time < gust.fallStart);
    // For a positive elapsed time the test comes down to 1 - r < gustFrequency * 0.01, so a
    // frequency of 5 starts a gust in about one idle update of twenty. With no time elapsed, 0 < 0
    // fails and none starts.
    if (idle && elapsed * (1.0f - gWindRandom.Next()) < m_Parameters.gustFrequency * elapsed * 0.01f)
    {
        const float m = gWindRandom.Next();
        float target = m_Parameters.gustStrengthMin * m + m_Parameters.gustStrengthMax * (1.0f - m);
        // A gust never takes strength and gust together past 1.
        target = std::min(target, 1.0f - m_Strength);
        const float a = std::fabs(target - m_Strength);
        // Half to the whole of strengthResponse, depending on how far the target lies from the
        // strength. With a response of 2 and a difference of 0.4, t is 2 * (0.4 + 0.3) = 1.4 and w
        // is 2.8. The rise then lasts k times a random mix of t and w, the fall gustFallScalar
        // times a mix of w and 3t.
        const float t = m_Parameters.strengthResponse * (a + 0.5f * (1.0f - a));
        const float w = 2.0f * t;
        const float c = gWindRandom.Next();
        const float k = target > gust.value ? m_Parameters.gustRiseScalar : m_Parameters.gustFallScalar;
        gust.start = time;
        gust.from = gust.value;
        gust.target = target;
        gust.riseEnd = time + k * (t * c + w * (1.0f - c));
        const float h = gWindRandom.Next();
        gust.fallStart = gust.riseEnd + m_Parameters.gustDurationMin * h + m_Parameters.gustDurationMax * (1.0f - h);
        const float q = gWindRandom.Next();
        gust.end = gust.fallStart + m_Parameters.gustFallScalar * (w * q + 3.0f * t * (1.0f - q));
    }
    float value = gust.target;
    if (time < gust.riseEnd)
        value = gust.from + (gust.target - gust.from) * Sigmoid(Progress(time, gust.start, gust.riseEnd, 1.0f));
    else if (time > gust.fallStart && gust.end > gust.fallStart)
    {
        const float y = Progress(time, gust.fallStart, gust.end, 1.0f);
        // Half linear, half S-curve. At the end about 0.12 percent of the target remains, because
        // Sigmoid(1) stays just under 1.
        value = gust.target * (1.0f - (0.5f * y + 0.5f * Sigmoid(y)));
    }
    gust.value = std::clamp(value, 0.0f, 1.0f);
}

void SpeedTreeLocalWind::Advance(double time)
{
    // A negative last time means never updated; the first step then has no length, so drift and
    // sums do not jump.
    const float elapsed = m_LastUpdateTime < 0.0 ? 0.0f : static_cast<float>(time - m_LastUpdateTime);
    m_LastUpdateTime = time;

    if (m_Parameters.gustsEnabled)
        UpdateGust(time, elapsed);

    const float f = Progress(time, m_DirectionTransition.start, m_DirectionTransition.end, 1.0f);
    // Half linear, half smoothstep. At f = 0.25 the smoothstep is 0.156 and g is 0.203, which lies
    // 0.406 of the way from old to midway; from g = 0.5 on the second leg runs from midway to
    // target.
    const float g = 0.5f * f + 0.5f * f * f * (3.0f - 2.0f * f);
    const Vector3f blended = g < 0.5f ? LerpVector(m_DirectionTransition.old, m_DirectionTransition.midway, 2.0f * g)
                                      : LerpVector(m_DirectionTransition.midway, m_DirectionTransition.target, 2.0f * (g - 0.5f));
    m_Direction = NormalizeOrZero(blended);

    // A transition without length has arrived: a zero response time moves
    // the strength at once instead of never.
    const float u = Progress(time, m_StrengthTransition.start, m_StrengthTransition.end, 1.0f);
    const float v = u * u * (3.0f - 2.0f * u);
    m_Strength = m_StrengthTransition.from + (m_StrengthTransition.target - m_StrengthTransition.from) * v;

    // Strength may have grown since the gust's target was capped, so the sum is clamped again
    // before it indexes the curves.
    const float combined = std::clamp(m_Strength + m_Gust.value, 0.0f, 1.0f);
    m_DriftX += elapsed * m_Parameters.rollingScale * combined * m_Direction.x;
    m_DriftY += elapsed * m_Parameters.rollingScale * combined * m_Direction.y;

    int32_t low, high;
    float fraction;
    CurveIndex(combined, low, high, fraction);
    float lookups[kWindResponseCurveCount];
    // Each curve gives a rate for the current strength, m_Values this step's advance and m_Sums
    // the running total. Adding steps keeps motion continuous when the rate changes: if it went
    // from 1 to 2 at time 100, time * rate would leap from 100 to 200, while the sum just grows
    // faster.
    for (int m = 0; m < kWindResponseCurveCount; ++m)
    {
        lookups[m] = Lookup(m, low, high, fraction);
        m_Values[m] = elapsed * lookups[m];
        m_Sums[m] += m_Values[m];
    }
    // Answers 0 for a rate too small to divide by, so no infinity reaches the shaders.
    const auto inverse = [](float value) { return value < kSmallestDivisor ? 0.0f : 1.0f / value; };

    // The index of an output is also the index of its name in gTreeWindNames, so both orders must
    // change together.
    m_Outputs[0] = Vector4f(m_Direction.x, m_Direction.y, m_Direction.z, combined);
    m_Outputs[1] = Vector4f(m_Sums[0], lookups[0], m_DriftX, m_DriftY);
    m_Outputs[2] = Vector4f(m_Sums[1], lookups[1], m_Sums[2], lookups[2]);
    m_Outputs[3] = Vector4f(lookups[3], inverse(lookups[3]), m_Values[3], 0.0f);
    m_Outputs[4] = Vector4f(lookups[4], m_Values[4], 0.0f, 0.0f);
    // The wind pulls the anchor point along; its direction goes into x, y and z and its distance
    // into w.
    const Vector3f anchor = m_Parameters.branchAnchor + m_Direction;
    const float anchorLength = Magnitude(anchor);
    const Vector3f anchorDirection = NormalizeOrZero(anchor);
    m_Outputs[5] = Vector4f(anchorDirection.x, anchorDirection.y, anchorDirection.z, anchorLength);
    m_Outputs[6] = Vector4f(lookups[5], lookups[6], 0.0f, 0.0f);
    m_Outputs[7] = Vector4f(lookups[7], m_Sums[7], 0.0f, 0.0f);
    m_Outputs[8] = Vector4f(m_Sums[8], lookups[8], 0.0f, 0.0f);
    m_Outputs[9] = Vector4f(m_Sums[5], lookups[5], m_Sums[6], 0.0f);
    m_Outputs[10] = Vector4f(m_Values[6], lookups[6], 0.0f, 0.0f);
    m_Outputs[11] = Vector4f(m_Sums[9], lookups[9], 0.0f, 0.0f);
    m_Outputs[12] = Vector4f(m_Sums[3], lookups[3], m_Sums[4], 0.0f);
    m_Outputs[13] = Vector4f(m_Values[9], lookups[9], 0.0f, 0.0f);
    m_Outputs[14] = Vector4f(m_Sums[9], lookups[8], inverse(lookups[8]), 0.0f);
}

// ---- the manager -----------------------------------------------------------------------------------------

void SpeedTreeWindManager::AddTreeWind(SpeedTreeLocalWind& wind) { m_TreeWinds.push_back(Entry{&wind, Vector3f(0, 0, 0), 0.0f, true}); }

// The manager keeps a pointer to the wind, so RemoveWind has to be called before the wind is
// destroyed. The entry starts dirty and is computed on the next update.
void SpeedTreeWindManager::AddInstanceWind(SpeedTreeLocalWind& wind, const Vector3f& position, float height)
{
    m_InstanceWinds.push_back(Entry{&wind, position, height, true});
}

void SpeedTreeWindManager::RemoveWind(SpeedTreeLocalWind& wind)
{
    // Running backwards keeps the indices still to be visited valid after an erase, and drops each
    // entry of a wind added more than once.
    for (dynamic_array<Entry>* list : {&m_TreeWinds, &m_InstanceWinds})
        for (size_t i = list->size(); i-- > 0;)
            if ((*list)[i].wind == &wind)
                list->erase(list->begin() + i);
}

void SpeedTreeWindManager::MarkDirty(SpeedTreeLocalWind& wind)
{
    for (dynamic_array<Entry>* list : {&m_TreeWinds, &m_InstanceWinds})
        for (Entry& entry : *list)
            if (entry.wind == &wind)
                entry.dirty = true;
}

// An entry is computed once per MarkDirty. A wind that is not dirty only has its clock moved on,
// so when it is marked again the elapsed time covers one update and not the whole pause.
void SpeedTreeWindManager::Apply(Entry& entry, const Vector3f& wind, double time)
{
    SpeedTreeLocalWind& local = *entry.wind;
    if (!entry.dirty)
    {
        local.SetLastUpdateTime(time);
        return;
    }
    const float strength = Magnitude(wind);
    // Still air has no direction to divide out; keeping the target direction lets the wind die
    // down without turning.
    if (strength <= 0.000001f)
        local.SetWind(local.GetTargetDirection(), 0.0f);
    else
        local.SetWind(wind / strength, strength);
    local.Advance(time);
    entry.dirty = false;
}

void SpeedTreeWindManager::Update(float time, const WindZoneList* zones)
{
    // The directional sum is reused only while the clock stands still. With updates at times 1, 2,
    // 2 and 2, the first three compute it and the fourth reuses it, since only then does the
    // stored time equal the last update's.
    if (!m_GlobalWindValid || m_GlobalWindTime != m_LastUpdateTime)
    {
        m_GlobalWind = zones != nullptr ? SumWindZones(*zones, kWindZoneDirectional, Vector3f(0, 0, 0), 0.0f) : Vector3f(0, 0, 0);
        m_GlobalWindTime = m_LastUpdateTime;
        m_GlobalWindValid = true;
    }
    for (Entry& entry : m_TreeWinds)
        Apply(entry, m_GlobalWind, time);
    for (Entry& entry : m_InstanceWinds)
    {
        // Half the height lets spherical zones push at the middle of the tree, not its foot.
        const Vector3f local = zones != nullptr ? SumWindZones(*zones, kWindZoneSpherical, entry.position, entry.height * 0.5f) : Vector3f(0, 0, 0);
        Apply(entry, m_GlobalWind + local, time);
    }
    m_LastUpdateTime = time;
}

SpeedTreeWindManager* GetSpeedTreeWindManager() { return gWindManager; }

uint32_t GetWindPropertySheetHash(bool fastQuality) { return fastQuality ? gFastWindSheetHash : gFullWindSheetHash; }

const FastPropertyName* GetTreeWindPropertyNames(int32_t& count)
{
    // Leaves out the final _WindEnabled, which is a float and not an output vector: 17 names give
    // a count of 16.
    count = static_cast<int32_t>(std::size(gTreeWindNames)) - 1;
    return gTreeWindNames;
}
