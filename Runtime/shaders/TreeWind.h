#pragma once
// Tree wind: the wind zones of the scene, each tree's own wind state and the
// manager that moves every registered wind toward the wind the zones blow
// each frame. The tree renderer copies a wind's outputs into its property
// sheet; the particle system's external forces read the zone list.
#include <cstdint>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/shaders/FastPropertyName.h"

enum WindZoneMode : int32_t
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1
};

// One zone as the wind readers see it, linked into the zone list.
struct WindZoneData
{
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    int32_t mode = kWindZoneDirectional;
    float radius = 20.0f;
    float windMain = 1.0f;
    float windTurbulence = 1.0f;
    float windPulseMagnitude = 0.5f;
    float windPulseFrequency = 0.01f;

    WindZoneData* previous = nullptr;
    WindZoneData* next = nullptr;
};

// An intrusive list: zones link themselves in and out; the list owns none.
class WindZoneList
{
public:
    WindZoneList() = default;
    ~WindZoneList() { Clear(); }
    WindZoneList(const WindZoneList&) = delete;
    WindZoneList& operator=(const WindZoneList&) = delete;

    void Add(WindZoneData& zone);
    void Remove(WindZoneData& zone);
    // Unlinks every zone still in the list.
    void Clear();
    WindZoneData* First() const { return m_First; }
    int32_t GetCount() const { return m_Count; }

private:
    WindZoneData* m_First = nullptr;
    int32_t m_Count = 0;
};

// Null outside start-up and shutdown.
WindZoneList* GetWindZoneList();

// What a zone adds at the point: spherical zones within their radius blow
// away from their centre toward the point raised by halfHeight, directional
// zones along their forward axis; each weighted by its main strength.
Vector3f WindZoneContribution(const WindZoneData& zone, const Vector3f& position, float halfHeight);
// The sum of the zones of one mode.
Vector3f SumWindZones(const WindZoneList& zones, int32_t mode, const Vector3f& position, float halfHeight);

enum
{
    kWindResponseCurveCount = 10,
    kWindCurveSamples = 10,
    kWindOutputCount = 15
};

struct SpeedTreeWindParameters
{
    // Indexed by wind strength (0 to 1 over the samples).
    float responseCurves[kWindResponseCurveCount][kWindCurveSamples] = {};
    float strengthResponse = 5.0f;
    float directionResponse = 2.5f;
    bool gustsEnabled = false;
    float gustFrequency = 0.0f;
    float gustStrengthMin = 0.0f;
    float gustStrengthMax = 0.0f;
    float gustDurationMin = 1.0f;
    float gustDurationMax = 4.0f;
    float gustRiseScalar = 1.0f;
    float gustFallScalar = 1.0f;
    // Scales the drift sums along the wind direction.
    float rollingScale = 1.0f;
    Vector3f branchAnchor = Vector3f(0, 0, 1);
};

class SpeedTreeLocalWind
{
public:
    explicit SpeedTreeLocalWind(const SpeedTreeWindParameters& parameters = SpeedTreeWindParameters());

    void SetWind(const Vector3f& direction, float strength);
    void Advance(double time);

    const Vector3f& GetDirection() const { return m_Direction; }
    const Vector3f& GetTargetDirection() const { return m_DirectionTransition.target; }
    float GetStrength() const { return m_Strength; }
    float GetTargetStrength() const { return m_StrengthTransition.target; }
    float GetGust() const { return m_Gust.value; }
    double GetLastUpdateTime() const { return m_LastUpdateTime; }
    void SetLastUpdateTime(double time) { m_LastUpdateTime = time; }
    // In the order of the "_ST_Wind" shader vectors, "_ST_WindVector" first.
    const Vector4f* GetOutputs() const { return m_Outputs; }

    // The two samples a strength reads and the blend between them.
    static void CurveIndex(float strength, int32_t& low, int32_t& high, float& fraction);

private:
    void UpdateGust(double time, float elapsed);
    float Lookup(int32_t curve, int32_t low, int32_t high, float fraction) const;

    SpeedTreeWindParameters m_Parameters;
    double m_LastUpdateTime = -1.0;
    Vector3f m_Direction = Vector3f(1, 0, 0);
    float m_Strength = 0.0f;
    struct DirectionTransition
    {
        double start = 0, end = 0;
        Vector3f old = Vector3f(1, 0, 0), midway = Vector3f(1, 0, 0), target = Vector3f(1, 0, 0);
    } m_DirectionTransition;
    struct StrengthTransition
    {
        double start = 0, end = 0;
        float from = 0, target = 0;
    } m_StrengthTransition;
    struct Gust
    {
        float value = 0;
        double start = 0;
        float from = 0, target = 0;
        double riseEnd = 0, fallStart = 0, end = 0;
    } m_Gust;
    float m_Values[kWindResponseCurveCount] = {};
    float m_Sums[kWindResponseCurveCount] = {};
    float m_DriftX = 0, m_DriftY = 0;
    Vector4f m_Outputs[kWindOutputCount];
};

class SpeedTreeWindManager
{
public:
    // Winds are the callers'; they stay registered until removed.
    void AddTreeWind(SpeedTreeLocalWind& wind);
    void AddInstanceWind(SpeedTreeLocalWind& wind, const Vector3f& position, float height);
    void RemoveWind(SpeedTreeLocalWind& wind);
    // The wind applies the current wind at the next update.
    void MarkDirty(SpeedTreeLocalWind& wind);

    void Update(float time, const WindZoneList* zones);
    const Vector3f& GetGlobalWind() const { return m_GlobalWind; }
    double GetLastUpdateTime() const { return m_LastUpdateTime; }

private:
    struct Entry
    {
        SpeedTreeLocalWind* wind;
        Vector3f position;
        float height;
        bool dirty;
    };
    static void Apply(Entry& entry, const Vector3f& wind, double time);

    dynamic_array<Entry> m_TreeWinds{kMemTerrain};
    dynamic_array<Entry> m_InstanceWinds{kMemTerrain};
    Vector3f m_GlobalWind = Vector3f(0, 0, 0);
    double m_GlobalWindTime = 0.0;
    bool m_GlobalWindValid = false;
    double m_LastUpdateTime = -1.0;
};

// Null outside start-up and shutdown.
SpeedTreeWindManager* GetSpeedTreeWindManager();
// The hashes of the zero-valued full- and fast-quality wind sheets.
uint32_t GetWindPropertySheetHash(bool fastQuality);
// The registered "_ST_Wind" names, "_ST_WindVector" to "_ST_WindAnimation".
const FastPropertyName* GetTreeWindPropertyNames(int32_t& count);
