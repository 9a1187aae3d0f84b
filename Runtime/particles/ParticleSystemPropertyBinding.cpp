/*
 * Lets animation code read and write particle module values as plain floats, addressed by a hash
 * of a text path. Static descriptor tables pair each path with a function that finds the value in
 * a given system, and one bindings object per table reads, writes and repairs those values. At
 * registration the tables are hashed into one array sorted by key. A clip's attribute is resolved
 * to a key when it is bound, and each later get or set searches the array for that key and
 * forwards to the bindings object and index it finds. A write syncs the particle jobs, stores the
 * value, runs the module's consistency check if it has one, and warns when the check changed what
 * was stored.
 */
#include "Runtime/particles/ParticleSystemPropertyBinding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/modules/ParticleModuleChecks.h"
#include "Runtime/particles/modules/ParticleModuleEntryPoints.h"

namespace ParticleBindingSteps
{
// What a property is, and where it lives in one system.
enum class ValueKind
{
    kFloat,
    kBool,
    kInt,
    // The address is that of the whole curve, not of its scalar, because a write must also rebuild
    // the curve's polynomials.
    kCurveScalar,
    kColorByte,
};

// A borrowed, typed pointer into one system. The kind alone decides which cast Read and Write
// apply to the address, so the two must agree; the helpers below keep them paired.
struct ValueRef
{
    ValueKind kind;
    void* address;
    // Byte offset inside a colour, 0 to 3. It is read only for kColorByte and stays 0 for the
    // other kinds.
    int channel;
};

struct PropertyDescriptor
{
    // Hashed into the property's key, so editing this text changes the key and bindings that carry
    // the old one stop resolving. It is also the text given to the clamp warning.
    const char* path;
    // The result type reported to the animation side. It is independent of ValueKind: an int or a
    // colour byte is reported as float.
    int32_t type;
    // Runs on every access, so the tables hold no pointers into any system and serve all systems
    // alike.
    ValueRef (*locate)(ParticleSystem&);
};

// This and the helpers below take a non-const reference, so a module getter that returned a copy
// would fail to compile instead of yielding a dangling address.
inline ValueRef Float(float& v)
{
    return {ValueKind::kFloat, &v, 0};
}
inline ValueRef Bool(bool& v)
{
    return {ValueKind::kBool, &v, 0};
}
inline ValueRef Int(int32_t& v)
{
    return {ValueKind::kInt, &v, 0};
}
inline ValueRef Scalar(MinMaxCurve& c)
{
    return {ValueKind::kCurveScalar, &c, 0};
}
// The channel indexes the colour's bytes directly, so the tables rely on r, g, b, a lying in
// memory in that order.
inline ValueRef Channel(ColorRGBA32& c, int channel)
{
    return {ValueKind::kColorByte, &c, channel};
}

// Out-of-range and non-finite values convert without undefined behaviour:
// NaN gives 0, the rest truncates toward zero within 64 bits.
int64_t TruncateToInteger(float value)
{
    // Only NaN differs from itself. It has to be caught first, because both range tests below are
    // false for it and it would reach the cast.
    if (!(value == value))
        return 0;
    // The bound lies just under 2^63, about 9.223e18, so whatever passes both tests fits the cast;
    // casting a float outside the 64-bit range is undefined.
    if (value >= 9.2e18f)
        return INT64_MAX;
    if (value <= -9.2e18f)
        return INT64_MIN;
    return int64_t(value);
}

// Gives every kind as a float: a bool becomes 1 or 0, and a colour byte keeps its 0 to 255 scale
// instead of being normalised. Ints beyond 2^24 may be rounded, as a float cannot hold them all.
float Read(const ValueRef& r)
{
    switch (r.kind)
    {
        case ValueKind::kFloat: return *static_cast<float*>(r.address);
        case ValueKind::kBool: return *static_cast<bool*>(r.address) ? 1.0f : 0.0f;
        case ValueKind::kInt: return float(*static_cast<int32_t*>(r.address));
        case ValueKind::kCurveScalar: return static_cast<MinMaxCurve*>(r.address)->scalar;
        case ValueKind::kColorByte:
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(r.address);
            return float(bytes[r.channel]);
        }
    }
    // Reached only if the kind is none of the enumerators.
    return 0.0f;
}

// The counterpart of Read, converting the float to the stored type. It applies no module limits;
// those come from the consistency check that SetFloatValue runs afterwards.
void Write(const ValueRef& r, float value)
{
    switch (r.kind)
    {
        case ValueKind::kFloat: *static_cast<float*>(r.address) = value; break;
        // Anything but zero counts as true, including fractions such as 0.5, negative numbers and
        // NaN.
        case ValueKind::kBool: *static_cast<bool*>(r.address) = value != 0.0f; break;
        // Truncates first, then saturates: 3.7 stores 3, -3.7 stores -3, and 3e9 stores
        // 2147483647.
        case ValueKind::kInt:
            *static_cast<int32_t*>(r.address) = int32_t(std::clamp<int64_t>(TruncateToInteger(value), INT32_MIN, INT32_MAX));
            break;
        case ValueKind::kCurveScalar:
        {
            MinMaxCurve& curve = *static_cast<MinMaxCurve*>(r.address);
            curve.scalar = value;
            // The polynomials are data derived from the curve, so they are rebuilt after the
            // scalar changes; otherwise they would still reflect the old value.
            curve.BuildTwoSegmentPolynomials();
            break;
        }
        case ValueKind::kColorByte:
            // Keeps the low eight bits, so values wrap instead of saturating: 255.9 stores 255,
            // 256 stores 0, 300 stores 44 and -1 stores 255.
            reinterpret_cast<uint8_t*>(r.address)[r.channel] = uint8_t(uint64_t(TruncateToInteger(value)) & 0xFFu);
            break;
    }
}

constexpr int32_t kFloatType = kBindingResultFloat;
constexpr int32_t kBoolType = kBindingResultBool;

// The path text of a module field, a curve's scalar or a gradient channel.
#define NORVA_PS_FLOAT(Getter, Field, Path) {Path, kFloatType, [](ParticleSystem& s) { return Float(s.Getter().Field); }}
#define NORVA_PS_BOOL(Getter, Field, Path) {Path, kBoolType, [](ParticleSystem& s) { return Bool(s.Getter().Field); }}
// The field is a bool in memory but is announced as float. Reads still give 0 or 1, and writes
// still store value != 0.
#define NORVA_PS_BOOL_AS_FLOAT(Getter, Field, Path) {Path, kFloatType, [](ParticleSystem& s) { return Bool(s.Getter().Field); }}
#define NORVA_PS_INT(Getter, Field, Path) {Path, kFloatType, [](ParticleSystem& s) { return Int(s.Getter().Field); }}
#define NORVA_PS_SCALAR(Getter, Field, Path) {Path, kFloatType, [](ParticleSystem& s) { return Scalar(s.Getter().Field); }}
#define NORVA_PS_CHANNEL(Getter, Field, Path, Color, C) {Path, kFloatType, [](ParticleSystem& s) { return Channel(s.Getter().Field.Color, C); }}
// Expands to eight descriptors, four channels each for minColor and maxColor. Only these two
// colours of the gradient can be reached by path.
#define NORVA_PS_GRADIENT(Getter, Field, Prefix)                                                                                                     \
    NORVA_PS_CHANNEL(Getter, Field, Prefix ".minColor.r", minColor, 0), NORVA_PS_CHANNEL(Getter, Field, Prefix ".minColor.g", minColor, 1),           \
        NORVA_PS_CHANNEL(Getter, Field, Prefix ".minColor.b", minColor, 2), NORVA_PS_CHANNEL(Getter, Field, Prefix ".minColor.a", minColor, 3),       \
        NORVA_PS_CHANNEL(Getter, Field, Prefix ".maxColor.r", maxColor, 0), NORVA_PS_CHANNEL(Getter, Field, Prefix ".maxColor.g", maxColor, 1),       \
        NORVA_PS_CHANNEL(Getter, Field, Prefix ".maxColor.b", maxColor, 2), NORVA_PS_CHANNEL(Getter, Field, Prefix ".maxColor.a", maxColor, 3)
// The three axes' curves of one module, in order, each keyed by its field's name.
#define NORVA_PS_SCALAR3(Getter, Prefix, A, B, C)                                                                                              \
    NORVA_PS_SCALAR(Getter, A, Prefix "." #A ".scalar"), NORVA_PS_SCALAR(Getter, B, Prefix "." #B ".scalar"),                                   \
        NORVA_PS_SCALAR(Getter, C, Prefix "." #C ".scalar")
// The speed range of a by-speed module.
#define NORVA_PS_RANGE(Getter, Prefix) NORVA_PS_FLOAT(Getter, range.x, Prefix ".range.x"), NORVA_PS_FLOAT(Getter, range.y, Prefix ".range.y")
// The four entries of one of the bursts' arrays, keyed by their index.
#define NORVA_PS_BURSTS(Kind, Getter, Field, Prefix)                                                                                             \
    NORVA_PS_##Kind(Getter, Field[0], Prefix #Field "0"), NORVA_PS_##Kind(Getter, Field[1], Prefix #Field "1"),                                 \
        NORVA_PS_##Kind(Getter, Field[2], Prefix #Field "2"), NORVA_PS_##Kind(Getter, Field[3], Prefix #Field "3")

// In this and the following tables a descriptor's position is the index stored in its
// PropertyBindingEntry. The index is taken afresh at each registration, so rows may be reordered
// freely, while changing a path breaks the bindings made with it.
const PropertyDescriptor kClampVelocity[] = {
    NORVA_PS_SCALAR3(GetClampVelocityModule, "ClampVelocityModule", x, y, z),
    NORVA_PS_SCALAR(GetClampVelocityModule, magnitude, "ClampVelocityModule.magnitude"),
    NORVA_PS_FLOAT(GetClampVelocityModule, dampen, "ClampVelocityModule.dampen"),
};
const PropertyDescriptor kCollision[] = {
    NORVA_PS_SCALAR(GetCollisionModule, m_Dampen, "CollisionModule.m_Dampen.scalar"),
    NORVA_PS_SCALAR(GetCollisionModule, m_Bounce, "CollisionModule.m_Bounce.scalar"),
    NORVA_PS_SCALAR(GetCollisionModule, m_EnergyLossOnCollision, "CollisionModule.m_EnergyLossOnCollision.scalar"),
    NORVA_PS_FLOAT(GetCollisionModule, minKillSpeed, "CollisionModule.minKillSpeed"),
    NORVA_PS_FLOAT(GetCollisionModule, maxKillSpeed, "CollisionModule.maxKillSpeed"),
    NORVA_PS_BOOL_AS_FLOAT(GetCollisionModule, collidesWithDynamic, "CollisionModule.collidesWithDynamic"),
    NORVA_PS_BOOL(GetCollisionModule, interiorCollisions, "CollisionModule.interiorCollisions"),
    NORVA_PS_FLOAT(GetCollisionModule, radiusScale, "CollisionModule.radiusScale"),
};
const PropertyDescriptor kColorBySpeed[] = {
    NORVA_PS_GRADIENT(GetColorBySpeedModule, gradient, "ColorBySpeedModule.gradient"),
    NORVA_PS_RANGE(GetColorBySpeedModule, "ColorBySpeedModule"),
};
const PropertyDescriptor kColor[] = {
    NORVA_PS_GRADIENT(GetColorModule, gradient, "ColorModule.gradient"),
};
const PropertyDescriptor kExternalForces[] = {
    NORVA_PS_FLOAT(GetExternalForcesModule, multiplier, "ExternalForcesModule.multiplier"),
};
// The burst rows expand to paths such as "EmissionModule.cnt0" to "EmissionModule.cnt3", one for
// each of the four array entries, whatever m_BurstCount currently holds.
const PropertyDescriptor kEmission[] = {
    NORVA_PS_SCALAR(GetEmissionModule, rateOverTime, "EmissionModule.rateOverTime.scalar"),
    NORVA_PS_SCALAR(GetEmissionModule, rateOverDistance, "EmissionModule.rateOverDistance.scalar"),
    NORVA_PS_BURSTS(INT, GetEmissionModule, cnt, "EmissionModule."),
    NORVA_PS_BURSTS(INT, GetEmissionModule, cntmax, "EmissionModule."),
    NORVA_PS_BURSTS(FLOAT, GetEmissionModule, time, "EmissionModule."),
    NORVA_PS_INT(GetEmissionModule, m_BurstCount, "EmissionModule.m_BurstCount"),
};
const PropertyDescriptor kForce[] = {
    NORVA_PS_SCALAR3(GetForceModule, "ForceModule", x, y, z),
    NORVA_PS_BOOL(GetForceModule, randomizePerFrame, "ForceModule.randomizePerFrame"),
};
const PropertyDescriptor kInheritVelocity[] = {
    NORVA_PS_SCALAR(GetInheritVelocityModule, m_Curve, "InheritVelocityModule.m_Curve.scalar"),
};
// The first three are the main settings'.
const PropertyDescriptor kInitial[] = {
    NORVA_PS_BOOL(GetSettings, looping, "looping"),
    NORVA_PS_FLOAT(GetSettings, simulationSpeed, "simulationSpeed"),
    NORVA_PS_SCALAR(GetSettings, startDelay, "startDelay"),
    NORVA_PS_SCALAR(GetInitialModule, startLifetime, "InitialModule.startLifetime.scalar"),
    NORVA_PS_SCALAR(GetInitialModule, startSpeed, "InitialModule.startSpeed.scalar"),
    NORVA_PS_SCALAR3(GetInitialModule, "InitialModule", startSize, startSizeY, startSizeZ),
    NORVA_PS_SCALAR3(GetInitialModule, "InitialModule", startRotationX, startRotationY, startRotation),
    NORVA_PS_GRADIENT(GetInitialModule, startColor, "InitialModule.startColor"),
    NORVA_PS_FLOAT(GetInitialModule, randomizeRotationDirection, "InitialModule.randomizeRotationDirection"),
    NORVA_PS_SCALAR(GetInitialModule, gravityModifier, "InitialModule.gravityModifier.scalar"),
};
// Three paths differ from their fields: color, range and intensity are reached as
// useParticleColor, sizeAffectsRange and alphaAffectsIntensity. The key comes from the path, so
// renaming a field does not disturb it here.
const PropertyDescriptor kLights[] = {
    NORVA_PS_FLOAT(GetLightsModule, ratio, "LightsModule.ratio"),
    NORVA_PS_BOOL(GetLightsModule, randomDistribution, "LightsModule.randomDistribution"),
    NORVA_PS_BOOL(GetLightsModule, color, "LightsModule.useParticleColor"),
    NORVA_PS_BOOL(GetLightsModule, range, "LightsModule.sizeAffectsRange"),
    NORVA_PS_BOOL(GetLightsModule, intensity, "LightsModule.alphaAffectsIntensity"),
    NORVA_PS_SCALAR(GetLightsModule, rangeCurve, "LightsModule.rangeCurve.scalar"),
    NORVA_PS_SCALAR(GetLightsModule, intensityCurve, "LightsModule.intensityCurve.scalar"),
};
const PropertyDescriptor kNoise[] = {
    NORVA_PS_SCALAR3(GetNoiseModule, "NoiseModule", strength, strengthY, strengthZ),
    NORVA_PS_FLOAT(GetNoiseModule, frequency, "NoiseModule.frequency"),
    NORVA_PS_BOOL(GetNoiseModule, damping, "NoiseModule.damping"),
    NORVA_PS_FLOAT(GetNoiseModule, octaveMultiplier, "NoiseModule.octaveMultiplier"),
    NORVA_PS_FLOAT(GetNoiseModule, octaveScale, "NoiseModule.octaveScale"),
    NORVA_PS_SCALAR(GetNoiseModule, scrollSpeed, "NoiseModule.scrollSpeed.scalar"),
    NORVA_PS_SCALAR3(GetNoiseModule, "NoiseModule", remap, remapY, remapZ),
};
// The third axis is the field called curve, so its path is "RotationBySpeedModule.curve.scalar"
// and no ".z" path exists. NORVA_PS_SCALAR3 builds paths from field names, so renaming a field
// passed to it would change the key.
const PropertyDescriptor kRotationBySpeed[] = {
    NORVA_PS_SCALAR3(GetRotationBySpeedModule, "RotationBySpeedModule", x, y, curve),
    NORVA_PS_RANGE(GetRotationBySpeedModule, "RotationBySpeedModule"),
};
const PropertyDescriptor kRotation[] = {
    NORVA_PS_SCALAR3(GetRotationModule, "RotationModule", x, y, curve),
};
const PropertyDescriptor kShape[] = {
    NORVA_PS_INT(GetShapeModule, m_MeshMaterialIndex, "ShapeModule.m_MeshMaterialIndex"),
};
// Here curve is the first axis, unlike in the rotation tables where it is the third.
const PropertyDescriptor kSizeBySpeed[] = {
    NORVA_PS_SCALAR3(GetSizeBySpeedModule, "SizeBySpeedModule", curve, y, z),
    NORVA_PS_RANGE(GetSizeBySpeedModule, "SizeBySpeedModule"),
};
const PropertyDescriptor kSize[] = {
    NORVA_PS_SCALAR3(GetSizeModule, "SizeModule", curve, y, z),
};
const PropertyDescriptor kTrail[] = {
    NORVA_PS_FLOAT(GetTrailModule, ratio, "TrailModule.ratio"),
    NORVA_PS_SCALAR(GetTrailModule, lifetime, "TrailModule.lifetime.scalar"),
    NORVA_PS_FLOAT(GetTrailModule, minVertexDistance, "TrailModule.minVertexDistance"),
    NORVA_PS_BOOL(GetTrailModule, dieWithParticles, "TrailModule.dieWithParticles"),
    NORVA_PS_BOOL(GetTrailModule, sizeAffectsWidth, "TrailModule.sizeAffectsWidth"),
    NORVA_PS_BOOL(GetTrailModule, sizeAffectsLifetime, "TrailModule.sizeAffectsLifetime"),
    NORVA_PS_BOOL(GetTrailModule, inheritParticleColor, "TrailModule.inheritParticleColor"),
    NORVA_PS_GRADIENT(GetTrailModule, colorOverLifetime, "TrailModule.colorOverLifetime"),
    NORVA_PS_SCALAR(GetTrailModule, widthOverTrail, "TrailModule.widthOverTrail.scalar"),
    NORVA_PS_GRADIENT(GetTrailModule, colorOverTrail, "TrailModule.colorOverTrail"),
};
const PropertyDescriptor kTrigger[] = {
    NORVA_PS_FLOAT(GetTriggerModule, radiusScale, "TriggerModule.radiusScale"),
};
const PropertyDescriptor kUV[] = {
    NORVA_PS_SCALAR(GetUVModule, frameOverTime, "UVModule.frameOverTime.scalar"),
    NORVA_PS_SCALAR(GetUVModule, startFrame, "UVModule.startFrame.scalar"),
};
const PropertyDescriptor kVelocity[] = {
    NORVA_PS_SCALAR3(GetVelocityModule, "VelocityModule", x, y, z),
};

#undef NORVA_PS_BURSTS
#undef NORVA_PS_RANGE
#undef NORVA_PS_SCALAR3
#undef NORVA_PS_GRADIENT
#undef NORVA_PS_CHANNEL
#undef NORVA_PS_SCALAR
#undef NORVA_PS_INT
#undef NORVA_PS_BOOL_AS_FLOAT
#undef NORVA_PS_BOOL
#undef NORVA_PS_FLOAT

// The repairs a module's stored values get at load, run again after a clip
// or script writes one of its properties.
using ConsistencyCheck = void (*)(ParticleSystem&);

// Taking the getter as a template argument gives every module a plain function of the one
// ConsistencyCheck type, so the bindings can store a simple pointer.
template<class Module, Module& (ParticleSystem::*Getter)()>
void CheckModule(ParticleSystem& system)
{
    (system.*Getter)().CheckConsistency();
}

// The main settings' written values take the load clamps of speed and delay
// only: the looping and prewarm repairs would undo a clip's own sequence.
void CheckInitial(ParticleSystem& system)
{
    ParticleSystemSettings& settings = system.GetSettings();
    settings.simulationSpeed = ClampModuleValue(settings.simulationSpeed, 0.0f, 100.0f);
    // Written as a negated >= so that NaN is caught along with negative delays; a plain "< 0" test
    // would let NaN through.
    if (!(settings.startDelay.scalar >= 0.0f))
    {
        settings.startDelay.scalar = 0.0f;
        // The scalar was changed directly, so the curve's polynomials must be rebuilt to match it,
        // just as Write does.
        settings.startDelay.BuildTwoSegmentPolynomials();
    }
    // Runs whichever property of the table was written, so a write to looping also rechecks the
    // initial module.
    system.GetInitialModule().CheckConsistency();
}

// Equality that also treats two NaNs as the same, so a NaN that the check leaves alone does not
// count as a clamped value.
bool SameValue(float a, float b)
{
    return a == b || (a != a && b != b);
}

// The properties of one module class with the repairs their values take.
class ModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    // N is deduced from the array, so the count cannot drift from the table. Only the pointer is
    // kept, which is why the tables are static. Without a check, values are stored as converted,
    // with no repair and no warning.
    template<size_t N>
    constexpr ModulePropertyBindings(const PropertyDescriptor (&properties)[N], ConsistencyCheck check = nullptr)
        : m_Properties(properties), m_Count(int32_t(N)), m_Check(check)
    {
    }
    void RegisterBindings(dynamic_array<PropertyBindingEntry>& table) const override
    {
        // Entries point back to this object, so it must outlive the table; the instances in
        // kModuleBindings are static. The index is stored in the entry and therefore survives the
        // later sort.
        for (int32_t i = 0; i < m_Count; ++i)
            table.push_back(PropertyBindingEntry{GetParticlePropertyKey(m_Properties[i].path), this, m_Properties[i].type, i});
    }
    float GetFloatValue(ParticleSystem& system, int32_t index) const override
    {
        if (index < 0 || index >= m_Count)
            return 0.0f;
        return Read(m_Properties[index].locate(system));
    }
    // The order matters: sync the jobs, locate, write, read back, check, compare. An index outside
    // the table is ignored before the sync is paid for.
    void SetFloatValue(ParticleSystem& system, int32_t index, float value) const override
    {
        if (index < 0 || index >= m_Count)
            return;
        // No job may see a half-written curve or a value before its repair.
        ParticleSystem::SyncJobs(true);
        const ValueRef target = m_Properties[index].locate(system);
        Write(target, value);
        if (m_Check == nullptr)
            return;
        // The comparison starts from the value as stored, not from the argument, so losses in
        // conversion do not warn: 3.7 written to an int reads back as 3, and only a check that
        // moves the 3 triggers the warning.
        const float written = Read(target);
        m_Check(system);
        // Reads again through the same address, so a check must repair the field in place. For
        // example, a startDelay of -1 is read back as -1, CheckInitial makes it 0, and the
        // difference raises the warning with the property's path.
        if (!SameValue(written, Read(target)))
            system.WarnOnce(ParticleSystem::kWarnWrittenValueClamped, m_Properties[index].path);
    }

private:
    const PropertyDescriptor* m_Properties;
    int32_t m_Count;
    ConsistencyCheck m_Check;
};

// Names the CheckModule instance for a module. Tables listed below without it have no check, so
// their writes end right after the store.
#define NORVA_PS_CHECK(Module, Getter) &CheckModule<Module, &ParticleSystem::Getter>

// In the order the tables register.
const ModulePropertyBindings kModuleBindings[] = {
    ModulePropertyBindings(kClampVelocity, NORVA_PS_CHECK(ClampVelocityModule, GetClampVelocityModule)),
    ModulePropertyBindings(kCollision, NORVA_PS_CHECK(CollisionModule, GetCollisionModule)),
    ModulePropertyBindings(kColorBySpeed, NORVA_PS_CHECK(ColorBySpeedModule, GetColorBySpeedModule)),
    ModulePropertyBindings(kColor),
    ModulePropertyBindings(kExternalForces),
    ModulePropertyBindings(kEmission, NORVA_PS_CHECK(EmissionModule, GetEmissionModule)),
    ModulePropertyBindings(kForce),
    ModulePropertyBindings(kInheritVelocity, NORVA_PS_CHECK(InheritVelocityModule, GetInheritVelocityModule)),
    ModulePropertyBindings(kInitial, &CheckInitial),
    ModulePropertyBindings(kLights, NORVA_PS_CHECK(LightsModule, GetLightsModule)),
    ModulePropertyBindings(kNoise, NORVA_PS_CHECK(NoiseModule, GetNoiseModule)),
    ModulePropertyBindings(kRotationBySpeed, NORVA_PS_CHECK(RotationBySpeedModule, GetRotationBySpeedModule)),
    ModulePropertyBindings(kRotation),
    ModulePropertyBindings(kShape, NORVA_PS_CHECK(ShapeModule, GetShapeModule)),
    ModulePropertyBindings(kSizeBySpeed, NORVA_PS_CHECK(SizeBySpeedModule, GetSizeBySpeedModule)),
    ModulePropertyBindings(kSize),
    ModulePropertyBindings(kTrail, NORVA_PS_CHECK(TrailModule, GetTrailModule)),
    ModulePropertyBindings(kTrigger, NORVA_PS_CHECK(TriggerModule, GetTriggerModule)),
    ModulePropertyBindings(kUV, NORVA_PS_CHECK(UVModule, GetUVModule)),
    ModulePropertyBindings(kVelocity),
};

#undef NORVA_PS_CHECK

// The single binding object, owned here: created by the register function, freed by the unregister
// function, and null outside that span.
ParticleSystemPropertyBinding* s_Binding = nullptr;

// Gives null for a missing target as well as for an object of another type, so callers need just
// one test before using the system.
ParticleSystem* AsParticleSystem(Object* target)
{
    if (target == nullptr || !target->Is<ParticleSystem>())
        return nullptr;
    return static_cast<ParticleSystem*>(target);
}
} // namespace ParticleBindingSteps

using namespace ParticleBindingSteps;

int32_t GetParticlePropertyKey(const char* path)
{
    // The terminating zero is not hashed. The cast keeps the 32 bits, so hashes with the top bit
    // set become negative keys.
    return int32_t(ComputeCRC32(path, std::strlen(path)));
}

// Collects the entries of all module tables into one array. Nothing in this class changes the
// array afterwards, so its order holds for the object's lifetime.
ParticleSystemPropertyBinding::ParticleSystemPropertyBinding() : m_Table(kMemParticles)
{
    for (const ModulePropertyBindings& bindings : kModuleBindings)
        bindings.RegisterBindings(m_Table);
    // FindEntry's binary search depends on this order. Both compare keys as signed numbers and
    // must stay alike, since an unsigned order would place the negative keys differently.
    std::sort(m_Table.begin(), m_Table.end(), [](const PropertyBindingEntry& a, const PropertyBindingEntry& b) { return a.key < b.key; });
}

// Binary search by key. The returned pointer refers into the table and is valid as long as the
// binding object.
const PropertyBindingEntry* ParticleSystemPropertyBinding::FindEntry(int32_t key) const
{
    const PropertyBindingEntry* end = m_Table.data() + m_Table.size();
    const PropertyBindingEntry* found =
        std::lower_bound(m_Table.data(), end, key, [](const PropertyBindingEntry& entry, int32_t k) { return entry.key < k; });
    // lower_bound gives the first entry not less than the key, which may be the end or a larger
    // key, so both cases are ruled out before it counts as a match.
    return found != end && found->key == key ? found : nullptr;
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    ParticleSystem* system = AsParticleSystem(bound.targetObject);
    // The payload is the key that BindValue stored, not a pointer or a table position, so the
    // search is repeated on each access.
    const PropertyBindingEntry* entry = FindEntry(int32_t(bound.GetPayload()));
    if (system == nullptr || entry == nullptr)
        return 0.0f;
    return entry->bindings->GetFloatValue(*system, entry->index);
}

// A target of the wrong type or an unknown key makes the write a silent no-op, matching the 0 that
// the getter returns in those cases.
void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    ParticleSystem* system = AsParticleSystem(bound.targetObject);
    const PropertyBindingEntry* entry = FindEntry(int32_t(bound.GetPayload()));
    if (system == nullptr || entry == nullptr)
        return;
    entry->bindings->SetFloatValue(*system, entry->index, value);
}

// Turns a path into the attribute of a binding. The result says whether the path names a bindable
// property; the curve-type argument plays no part in it.
bool ParticleSystemPropertyBinding::GenerateBinding(const std::string& attribute, bool, GenericBinding& out) const
{
    const int32_t key = GetParticlePropertyKey(attribute.c_str());
    // Set before the lookup, so the hash is left in the output even when the function returns
    // false.
    out.attribute = uint32_t(key);
    const PropertyBindingEntry* entry = FindEntry(key);
    return entry != nullptr && entry->kind != -1;
}

// Returns the property's result type, or -1 if it cannot be bound. The target object is not
// examined here; its type is tested on every get and set instead.
int32_t ParticleSystemPropertyBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& out) const
{
    // These properties are all numeric, so object-reference curves are refused, and the output is
    // left untouched.
    if (binding.isPPtrCurve != 0)
        return -1;
    // Going through int32_t keeps the key's sign: attribute 0xFFFFFFFE becomes payload -2, which
    // the accessors narrow back to the same key. It is stored even if the lookup below fails, and
    // such a payload then reads 0 and ignores writes.
    out.SetPayload(intptr_t(int32_t(binding.attribute)));
    const PropertyBindingEntry* entry = FindEntry(int32_t(binding.attribute));
    return entry != nullptr ? entry->kind : -1;
}

void RegisterParticleSystemPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation module nothing is created, so a later call can still succeed. Once a
    // binding exists, further calls do nothing, which prevents a second object and a second
    // registration.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = NORVA_NEW(ParticleSystemPropertyBinding, kMemParticles)();
    animation->RegisterIAnimationBinding(ClassID::ParticleSystem, kParticleSystemBindingKind, s_Binding);
}

void UnregisterParticleSystemPropertyBinding()
{
    if (s_Binding == nullptr)
        return;
    // The registration is withdrawn before the object is freed, so the animation side is not left
    // with a dangling pointer. If the animation module no longer answers, the object is still
    // freed.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterIAnimationBinding(ClassID::ParticleSystem, kParticleSystemBindingKind);
    NORVA_DELETE(s_Binding, kMemParticles);
    // Clearing the pointer makes a repeated unregister harmless and allows a new registration
    // later.
    s_Binding = nullptr;
}

// Null before registration and after unregistration, so callers must test it. Ownership stays
// here, and the pointer must not be kept past the unregister call.
const ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding()
{
    return s_Binding;
}
