// Animated particle properties: the binding table's keys and order, the
// value rules of reads and writes, and the binding as the animation system
// uses it.
#include "Tests/Runtime/particles/ParticleRenderingFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/particles/ParticleSystemPropertyBinding.h"
#include "Runtime/particles/modules/ParticleModuleEntryPoints.h"
#include "Tests/common/LogCapture.h"
#include "Tests/common/RecordingAnimation.h"

namespace
{
// Tests drive the binding as the animation system would, in two steps: GenerateBinding turns a
// path into a key, then BindValue ties that key to a system. Bind does both, and Write adds a set
// and a read through the same bound curve, so its result is the value kept after conversion and
// clamping.
class ParticleBindings : public ParticleRendering
{
protected:
    // Binds path on system as the animation system does; false when unbound.
    bool Bind(ParticleSystem& system, const char* path, BoundCurve& bound, int32_t* kind = nullptr)
    {
        GenericBinding generic;
        generic.classID = 198;
        generic.customType = uint8_t(kParticleSystemBindingKind);
        if (!binding.GenerateBinding(path, false, generic))
            return false;
        bound.targetObject = &system;
        const int32_t k = binding.BindValue(system, generic, bound);
        if (kind != nullptr)
            *kind = k;
        return k != -1;
    }
    float Write(ParticleSystem& system, const char* path, float value)
    {
        BoundCurve bound;
        // An EXPECT and not an ASSERT, because gtest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(Bind(system, path, bound)) << path;
        binding.SetFloatValue(bound, value);
        return binding.GetFloatValue(bound);
    }

    ParticleSystemPropertyBinding binding;
};

// A value written through the binding and the value read back.
struct WrittenValue
{
    const char* path;
    float written;
    float read;
};
} // namespace

TEST_F(ParticleBindings, KeysAreTheCrcOfThePathsAndTheTableIsSortedBySignedKey)
{
    // Keys are compared as signed numbers: 0xB69DD5A2 has its top bit set, so it is negative and
    // sorts before 0x372B461D and 0x5D0546B7, though it is the largest of the three when unsigned.
    const struct
    {
        const char* path;
        uint32_t key;
    } keys[] = {{"InitialModule.startLifetime.scalar", 0xB69DD5A2u}, {"VelocityModule.x.scalar", 0x5D0546B7u}, {"looping", 0x372B461Du}};
    for (const auto& k : keys)
    {
        EXPECT_EQ(int32_t(k.key), GetParticlePropertyKey(k.path)) << k.path;
        EXPECT_NE(nullptr, binding.FindEntry(int32_t(k.key))) << k.path;
    }
    const dynamic_array<PropertyBindingEntry>& table = binding.GetTable();
    EXPECT_EQ(138u, table.size());
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const PropertyBindingEntry& a, const PropertyBindingEntry& b) { return a.key < b.key; }));
    // Equal keys would stand side by side in a sorted table, so comparing neighbours is enough to
    // rule out two paths with one CRC.
    EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(), [](const PropertyBindingEntry& a, const PropertyBindingEntry& b) {
                    return a.key == b.key;
                }) == table.end())
        << "every path has its own key";
    EXPECT_GT(table[0].key, INT32_MIN);
    EXPECT_LT(table[0].key, 0) << "negative keys sort first";
    EXPECT_EQ(kBindingResultBool, binding.FindEntry(GetParticlePropertyKey("looping"))->kind);
    EXPECT_EQ(kBindingResultFloat, binding.FindEntry(GetParticlePropertyKey("InitialModule.startLifetime.scalar"))->kind);
}

TEST_F(ParticleBindings, UnknownPathsAndObjectReferenceCurvesDoNotBind)
{
    ParticleSystem& system = MakeSystem(0);
    GenericBinding generic;
    // The lookup is case-sensitive. A failed path still leaves its key in the generic binding, so
    // BindValue has to refuse that key by itself: it returns -1, after which a read gives 0.
    EXPECT_FALSE(binding.GenerateBinding("initialmodule.startlifetime.scalar", false, generic));
    EXPECT_EQ(uint32_t(GetParticlePropertyKey("initialmodule.startlifetime.scalar")), generic.attribute) << "the key is written anyway";
    BoundCurve bound;
    bound.targetObject = &system;
    EXPECT_EQ(-1, binding.BindValue(system, generic, bound));
    EXPECT_EQ(0.0f, binding.GetFloatValue(bound));
    binding.SetFloatValue(bound, 3.0f);

    ASSERT_TRUE(binding.GenerateBinding("VelocityModule.x.scalar", true, generic));
    // The path itself is known, so GenerateBinding accepts it even for an object reference curve;
    // the refusal comes in BindValue, since this property holds a number and no reference.
    generic.isPPtrCurve = 1;
    EXPECT_EQ(-1, binding.BindValue(system, generic, bound));
    EXPECT_EQ(kInstanceIDNone, binding.GetPPtrValue(bound));
}

TEST_F(ParticleBindings, WritesFollowTheValueRules)
{
    ParticleSystem& system = MakeSystem(0);
    LogCapture log;
    // Colour channels wrap modulo 256 where the speed and the counts saturate: 300 becomes 300 -
    // 256 = 44 and -1 becomes 255. Fractions are cut towards zero, so -7.8 gives -7, and 0.5
    // already makes a bool true. NaN and 1e30 need rules of their own, because converting them to
    // an integer is undefined in C++.
    const WrittenValue cases[] = {
        {"ColorModule.gradient.maxColor.r", 300.0f, 44.0f},
        {"ColorModule.gradient.maxColor.g", -1.0f, 255.0f},
        {"ColorModule.gradient.maxColor.b", 12.9f, 12.0f},
        {"ColorModule.gradient.maxColor.a", NAN, 0.0f},
        {"ForceModule.randomizePerFrame", 0.5f, 1.0f},
        {"EmissionModule.cnt2", -7.8f, -7.0f},
        {"EmissionModule.cntmax1", 1e30f, float(INT32_MAX)},
        {"InitialModule.randomizeRotationDirection", 7.5f, 1.0f},
        {"simulationSpeed", 250.0f, 100.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read, Write(system, c.path, c.written)) << c.path;
    // Read from the module itself, to show that the wrapped value was stored there.
    EXPECT_EQ(44, system.GetColorModule().gradient.maxColor.r);

    // A scalar rebuilds its curve's fitted form.
    Write(system, "InitialModule.startLifetime.scalar", 3.0f);
    // The fitted form has the scalar multiplied into its coefficients, so a write that changed the
    // scalar alone would leave Evaluate returning the old lifetime.
    EXPECT_TRUE(system.GetInitialModule().startLifetime.fitted);
    EXPECT_FLOAT_EQ(3.0f, system.GetInitialModule().startLifetime.Evaluate(0.5f, 0.5f));
}

TEST_F(ParticleBindings, ValuesWrittenOutOfRangeStayHarmlessAtUse)
{
    ParticleSystem& system = MakeSystem(0);
    LogCapture log;
    EXPECT_EQ(4.0f, Write(system, "EmissionModule.m_BurstCount", 14.0f)) << "four burst slots exist";
    EXPECT_EQ(4, system.GetEmissionModule().GetBurstCount());

    Write(system, "SizeBySpeedModule.range.x", 2.0f);
    Write(system, "SizeBySpeedModule.range.y", 2.0f);
    // A range maps x to 0 and y to 1 with scale 1 / (y - x), which has no value for (2, 2) and
    // falls with rising speed for (3, 1). Such ranges must act as a step instead: at most 0 at
    // half of x, and at least 1 one unit past x.
    for (const Vector2f range : {Vector2f(2, 2), Vector2f(0, 0), Vector2f(3, 1)})
    {
        const auto [scale, offset] = SpeedRangeToScaleOffset(range);
        EXPECT_TRUE(std::isfinite(scale) && std::isfinite(offset)) << range.x << " " << range.y;
        EXPECT_LE(range.x * 0.5f * scale + offset, 0.0f) << "below the step";
        EXPECT_GE((range.x + 1.0f) * scale + offset, 1.0f) << "past the step";
    }
}

TEST_F(ParticleBindings, WritesWaitForTheUpdateJobs)
{
    ParticleSystem& system = MakeSystem(0);
    // BeginUpdateAll works on the systems the manager holds, so this one has to be added for jobs
    // to start.
    system.AddToManager();
    ParticleSystemManager& manager = *GetParticleSystemManager();
    for (const char* path : {"looping", "simulationSpeed", "startDelay", "VelocityModule.x.scalar", "ShapeModule.m_MeshMaterialIndex"})
    {
        ParticleSystem::BeginUpdateAll();
        ASSERT_TRUE(manager.jobsInFlight);
        Write(system, path, 1.0f);
        // The jobs work on the same system, so they have to end before a field changes under them.
        // The paths come from the settings and from several modules, since the wait must not
        // depend on which property is written.
        EXPECT_FALSE(manager.jobsInFlight) << path;
        // Completes the update begun above before the next path starts a new one.
        ParticleSystem::SyncJobs(true);
    }
    system.RemoveFromManager();
}

// Written values take the clamps stored ones get, with one warning per system.
TEST_F(ParticleBindings, WrittenValuesAreClampedAsStoredOnesWithOneWarning)
{
    ParticleSystem& system = MakeSystem(0, "Clamped");
    LogCapture log;
    // NaN compares false with both limits, so it needs a defined result, 0 here, while infinity
    // goes to the upper limit of 100. A lifetime of 0 is raised to 0.05. The last row shows that a
    // good value still passes after the bad ones.
    const WrittenValue cases[] = {
        {"simulationSpeed", 1e9f, 100.0f},
        {"simulationSpeed", INFINITY, 100.0f},
        {"simulationSpeed", NAN, 0.0f},
        {"simulationSpeed", -3.0f, 0.0f},
        {"startDelay", -2.0f, 0.0f},
        {"InitialModule.startLifetime.scalar", 0.0f, 0.05f},
        {"EmissionModule.rateOverTime.scalar", -5.0f, 0.0f},
        {"TrailModule.ratio", 4.0f, 1.0f},
        {"simulationSpeed", 2.0f, 2.0f},
    };
    // The clamp on burst counts concerns the slots in use: with one burst, cnt0 is raised from -4
    // to 0, whereas cnt2 keeps its -7 in WritesFollowTheValueRules.
    system.GetEmissionModule().m_BurstCount = 1;
    for (const auto& c : cases)
        EXPECT_EQ(c.read, Write(system, c.path, c.written)) << c.path << " " << c.written;
    EXPECT_EQ(0.0f, Write(system, "EmissionModule.cnt0", -4.0f));
    EXPECT_EQ(0.0f, Write(system, "EmissionModule.cntmax0", -1.0f)) << "the maximum is at least the count";
    EXPECT_EQ(1u, log.Count("ParticleSystem 'Clamped': a value written to simulationSpeed was out of range and is clamped")) << "once per system";
    // The first bad value uses up the system's warning, whichever property it was for; the later
    // ones for startDelay, the lifetime and the rest are clamped in silence.
    EXPECT_EQ(1u, log.Messages().size());
    ParticleSystem& other = MakeSystem(0, "InRange");
    Write(other, "simulationSpeed", 50.0f);
    EXPECT_EQ(1u, log.Messages().size()) << "values in range warn nothing";
}

// The setters scripts reach clamp as the binding does, warning once.
TEST_F(ParticleBindings, ScriptSettersClampAsStoredValuesAre)
{
    // No binding is involved here: the setters apply the limits themselves, and the one warning
    // again names the property of the first bad value, startSpeed.
    ParticleSystem& system = MakeSystem(0, "Scripted");
    LogCapture log;
    system.SetStartSpeed(1e9f);
    EXPECT_EQ(100000.0f, system.GetStartSpeed());
    system.SetSimulationSpeed(INFINITY);
    EXPECT_EQ(100.0f, system.GetSettings().simulationSpeed);
    system.SetStartDelay(-1.0f);
    EXPECT_EQ(0.0f, system.GetStartDelay());
    system.SetStartSpeed(4.0f);
    EXPECT_EQ(4.0f, system.GetStartSpeed());
    EXPECT_EQ(1u, log.Count("ParticleSystem 'Scripted': a value written to startSpeed was out of range and is clamped"));
    EXPECT_EQ(1u, log.Messages().size());
}

// Any pair of burst counts, stored or written, gives a defined draw.
TEST_F(ParticleBindings, BurstCountsDrawWithinTheirPairWhateverThePair)
{
    // The pair is inclusive and may come in either order, with negative ends counted as 0: 3 and 5
    // may draw 3, 4 or 5, while 0 and -1 draw 0. INT32_MIN with INT32_MAX is the hard pair, as
    // high - low does not fit in 32 signed bits.
    const struct
    {
        int32_t low, high;
        uint32_t least, most;
    } cases[] = {
        {0, -1, 0, 0},
        {-1, 0, 0, 0},
        {INT32_MAX, INT32_MAX, uint32_t(INT32_MAX), uint32_t(INT32_MAX)},
        {INT32_MIN, INT32_MAX, 0, uint32_t(INT32_MAX)},
        {INT32_MAX, INT32_MIN, 0, uint32_t(INT32_MAX)},
        {3, 5, 3, 5},
    };
    EmissionModule emission;
    EmissionState state;
    state.Seed(5);
    for (const auto& c : cases)
    {
        // Set on the module directly, past the clamps of the binding, so DrawBurst alone has to
        // cope with the pair.
        emission.cnt[0] = c.low;
        emission.cntmax[0] = c.high;
        for (int draw = 0; draw < 16; ++draw)
        {
            const uint32_t n = emission.DrawBurst(state, 0);
            EXPECT_GE(n, c.least) << c.low << " " << c.high;
            EXPECT_LE(n, c.most) << c.low << " " << c.high;
        }
    }
}

// A death child whose burst a clip writes as 0 and -1 (or the reverse)
// bursts nothing, and the parent's deaths run on.
TEST_F(ParticleBindings, BurstCountsWrittenOutOfOrderEmitNothingOnDeaths)
{
    // As a float, 2147483647 rounds up to 2147483648, one more than INT32_MAX, so the last pair
    // also relies on the write saturating.
    const float pairs[][2] = {{0.0f, -1.0f}, {-1.0f, 0.0f}, {2147483647.0f, 2147483647.0f}};
    for (const auto& pair : pairs)
    {
        ParticleSystem& parent = MakeSystem(0, "Parent");
        ParticleSystem& child = MakeSystem(0, "Child");
        child.GetEmissionModule().m_BurstCount = 1;
        // The cap of 50 is what the huge pair runs into; without it a single death would ask the
        // child for over two billion particles.
        child.GetInitialModule().maxNumParticles = 50;
        AddDeathChild(parent, child);
        LogCapture log;
        Write(child, "EmissionModule.cnt0", pair[0]);
        Write(child, "EmissionModule.cntmax0", pair[1]);
        parent.Play();
        parent.Emit(3);
        ParticleSystemParticles& p = parent.GetParticles();
        // Brings the parent's particles to the edge of their life, so the one 0.02 s step below
        // ends all three and sets off the child's bursts.
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            p.agePercent[i] = 99.99f;
        parent.UpdateImmediate(0, 0, 0.02f);
        EXPECT_EQ(0u, parent.GetParticles().GetParticleCount());
        EXPECT_EQ(pair[0] > 1.0f ? 50u : 0u, child.GetParticles().GetParticleCount()) << pair[0] << " " << pair[1];
    }
}

// However much time an update is given, it ends within its cap of steps.
TEST_F(ParticleBindings, AnUpdateEndsWithinItsCapOfSteps)
{
    ParticleSystem& system = MakeSystem(0, "Long");
    system.GetEmissionModule().rateOverTime = MakeConstantCurve(10.0f);
    system.Play();
    LogCapture log;
    Write(system, "simulationSpeed", 1e9f);
    system.UpdateImmediate(0, 0, 0.02f);
    EXPECT_TRUE(log.Messages().size() == 1u) << "only the clamp warns: 100 x 0.02 s is two seconds";
    system.Simulate(0, 1e9f);
    EXPECT_EQ(1u, log.Count("ParticleSystem 'Long': its update reached the cap of 10000 steps; the rest of the update's time is dropped."));
    // The unspent time is thrown away, not carried over; otherwise the next update would start
    // with a backlog and reach the cap again.
    EXPECT_LT(system.GetState().accumulatedDt, 1.0f);
    system.Simulate(0, 1e9f);
    EXPECT_EQ(2u, log.Messages().size()) << "the cap warns once per system";
}

TEST_F(ParticleBindings, StartUpRegistersTheBindingWhenAnAnimationModuleAnswers)
{
    IAnimation* before = GetIAnimation();
    // The class's start-up may have registered one with the real module.
    const bool wasRegistered = GetParticleSystemPropertyBinding() != nullptr;
    // Unregistering comes before the module is swapped, so that the binding is taken back from the
    // module it was registered with.
    UnregisterParticleSystemPropertyBinding();
    SetIAnimation(nullptr);
    RegisterParticleSystemPropertyBinding();
    EXPECT_EQ(nullptr, GetParticleSystemPropertyBinding()) << "no module, no binding";

    RecordingAnimation animation;
    SetIAnimation(&animation);
    RegisterParticleSystemPropertyBinding();
    ASSERT_NE(nullptr, GetParticleSystemPropertyBinding());
    EXPECT_EQ(198, animation.registeredClass);
    EXPECT_EQ(27, animation.registeredKind);
    EXPECT_EQ(static_cast<const IAnimationBinding*>(GetParticleSystemPropertyBinding()), animation.binding);

    // A clip's curve on the velocity scalar, bound and written through the module's binding.
    ParticleSystem& system = MakeSystem(0);
    GenericBinding generic;
    // From here the test goes through the interface pointer the module recorded, the way a playing
    // clip would reach the binding.
    ASSERT_TRUE(animation.binding->GenerateBinding("VelocityModule.x.scalar", false, generic));
    BoundCurve bound;
    bound.targetObject = &system;
    ASSERT_EQ(kBindingResultFloat, animation.binding->BindValue(system, generic, bound));
    animation.binding->SetFloatValue(bound, 4.5f);
    EXPECT_EQ(4.5f, system.GetVelocityModule().x.scalar);

    // The recording module is a local object, so the binding must leave it before the test returns
    // and before the previous module is put back. Registering again after that reaches the
    // previous module.
    UnregisterParticleSystemPropertyBinding();
    EXPECT_TRUE(animation.bindings.empty());
    SetIAnimation(before);
    if (wasRegistered)
        RegisterParticleSystemPropertyBinding();
}

TEST_F(ParticleBindings, TheMotionModulesListTheirPropertiesInOrderAndWritesReachTheModules)
{
    ParticleSystem& system = MakeSystem(0);
    constexpr int32_t kF = kBindingResultFloat, kB = kBindingResultBool;
    // For each path, kind and index are what its table entry must hold, index being the property's
    // place in its module's list, counted from 0. field reads the module directly, so a write is
    // checked without relying on the binding's own read.
    const struct
    {
        const char* path;
        int32_t kind;
        int32_t index;
        float (*field)(ParticleSystem&);
    } cases[] = {
        {"VelocityModule.x.scalar", kF, 0, [](ParticleSystem& s) { return s.GetVelocityModule().x.scalar; }},
        {"VelocityModule.z.scalar", kF, 2, [](ParticleSystem& s) { return s.GetVelocityModule().z.scalar; }},
        {"ForceModule.y.scalar", kF, 1, [](ParticleSystem& s) { return s.GetForceModule().y.scalar; }},
        {"ForceModule.randomizePerFrame", kB, 3, [](ParticleSystem& s) { return s.GetForceModule().randomizePerFrame ? 1.0f : 0.0f; }},
        {"InheritVelocityModule.m_Curve.scalar", kF, 0, [](ParticleSystem& s) { return s.GetInheritVelocityModule().m_Curve.scalar; }},
        {"ClampVelocityModule.magnitude", kF, 3, [](ParticleSystem& s) { return s.GetClampVelocityModule().magnitude.scalar; }},
        {"ClampVelocityModule.dampen", kF, 4, [](ParticleSystem& s) { return s.GetClampVelocityModule().dampen; }},
        {"ExternalForcesModule.multiplier", kF, 0, [](ParticleSystem& s) { return s.GetExternalForcesModule().multiplier; }},
        {"RotationModule.curve.scalar", kF, 2, [](ParticleSystem& s) { return s.GetRotationModule().curve.scalar; }},
        {"RotationBySpeedModule.range.y", kF, 4, [](ParticleSystem& s) { return s.GetRotationBySpeedModule().range.y; }},
        {"NoiseModule.frequency", kF, 3, [](ParticleSystem& s) { return s.GetNoiseModule().frequency; }},
        {"NoiseModule.damping", kB, 4, [](ParticleSystem& s) { return s.GetNoiseModule().damping ? 1.0f : 0.0f; }},
        {"NoiseModule.remapZ.scalar", kF, 10, [](ParticleSystem& s) { return s.GetNoiseModule().remapZ.scalar; }},
        {"CollisionModule.m_EnergyLossOnCollision.scalar", kF, 2, [](ParticleSystem& s) { return s.GetCollisionModule().m_EnergyLossOnCollision.scalar; }},
        // Written as a bool, registered as a float; the next one as a bool.
        {"CollisionModule.collidesWithDynamic", kF, 5, [](ParticleSystem& s) { return s.GetCollisionModule().collidesWithDynamic ? 1.0f : 0.0f; }},
        {"CollisionModule.interiorCollisions", kB, 6, [](ParticleSystem& s) { return s.GetCollisionModule().interiorCollisions ? 1.0f : 0.0f; }},
        {"CollisionModule.radiusScale", kF, 7, [](ParticleSystem& s) { return s.GetCollisionModule().radiusScale; }},
        {"TriggerModule.radiusScale", kF, 0, [](ParticleSystem& s) { return s.GetTriggerModule().radiusScale; }},
    };
    for (const auto& c : cases)
    {
        const PropertyBindingEntry* entry = binding.FindEntry(GetParticlePropertyKey(c.path));
        ASSERT_NE(nullptr, entry) << c.path;
        EXPECT_EQ(c.kind, entry->kind) << c.path;
        EXPECT_EQ(c.index, entry->index) << c.path;
        // A value that no default has; bools read it back as 1.
        const bool storesBool = c.kind == kB || std::strcmp(c.path, "CollisionModule.collidesWithDynamic") == 0;
        // 0.03 lies inside the limits of the properties listed, so the clamps leave it alone, and
        // being non-zero it makes a bool true.
        const float value = 0.03f, stored = storesBool ? 1.0f : value;
        EXPECT_EQ(stored, Write(system, c.path, value)) << c.path;
        EXPECT_EQ(stored, c.field(system)) << c.path;
    }

    // Each module's whole list, by the bindings object its entries share.
    const struct
    {
        const char* anyPath;
        size_t count;
    } lists[] = {{"VelocityModule.x.scalar", 3},   {"ForceModule.x.scalar", 4},         {"InheritVelocityModule.m_Curve.scalar", 1},
                 {"ClampVelocityModule.x.scalar", 5}, {"ExternalForcesModule.multiplier", 1}, {"RotationModule.x.scalar", 3},
                 {"RotationBySpeedModule.x.scalar", 5}, {"NoiseModule.strength.scalar", 11}, {"CollisionModule.m_Dampen.scalar", 8},
                 {"TriggerModule.radiusScale", 1}};
    for (const auto& list : lists)
    {
        // Entries of one module point to the same bindings object, so one path from a module is
        // enough to count its list. The ten lists make up 42 of the table's 138 entries.
        const IParticleSystemModulePropertyBindings* owner = binding.FindEntry(GetParticlePropertyKey(list.anyPath))->bindings;
        const auto& table = binding.GetTable();
        EXPECT_EQ(list.count, size_t(std::count_if(table.begin(), table.end(), [&](const PropertyBindingEntry& e) { return e.bindings == owner; })))
            << list.anyPath;
    }
    // The sub-emitters have nothing to animate; the lists' paths are the
    // names of the modules' own fields, case and all.
    EXPECT_EQ(nullptr, binding.FindEntry(GetParticlePropertyKey("SubModule.enabled")));
    EXPECT_EQ(nullptr, binding.FindEntry(GetParticlePropertyKey("NoiseModule.quality")));
}
