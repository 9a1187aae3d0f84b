// The stored forms of the particle system and its renderer: the frame of
// twenty-one module records, the checks that run in every direction, round
// trips through each reader, and the converting reads of older layouts,
// written here by small legacy writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Builds an object from its runtime type and resets it, so its fields hold their defaults before a
// test changes any. Nothing here keeps track of the result: the caller must destroy it, either
// through the fixture's list or by hand with DestroyObjectChecked.
template<class T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
    object->Reset();
    return object;
}

// An older layout, stated field by field by a generic function.
template<class Fields>
struct LegacyRecord
{
    // Callers pass the same number to a field function that branches on it, such as
    // LegacySettings, since the record does not hand its version on to the function.
    int version;
    Fields fields;
    // One Transfer serves both the type tree builder and the byte writer, so the described layout
    // and the bytes come from the same sequence of calls.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        fields(transfer);
    }
};

// The bytes carry no names of their own. A converting read needs the tree beside them to find a
// field by name and to learn its stored type and version, so the two must come from the same
// record.
struct StoredForm
{
    Bytes bytes;
    TypeTree tree;
};

// Runs the field function twice over one record, first to build the tree and then to write the
// bytes. The function must therefore make the same calls with the same values each time; the ones
// in these tests set their local values afresh on each call.
template<class Fields>
StoredForm WriteLegacy(const char* typeName, int version, Fields fields)
{
    LegacyRecord<Fields> record{version, fields};
    StoredForm form;
    form.tree = BuildTypeTree(record, typeName);
    form.bytes = WriteValue(record);
    return form;
}

// The version-1 initial module: a plain inherited velocity.
struct LegacyInitialModuleV1
{
    bool enabled = true;
    float inheritVelocity = 0.0f;
    // The type name has to be that of the current module, because the old record stands in its
    // place inside the system.
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The switch and the alignment after it come first, in the same frame that the current
        // modules use, and only then the version and the one old field.
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.SetVersion(1);
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};

// The main settings as versions 1 to 4 stored them.
struct LegacySettings
{
    // Must equal the version given to WriteLegacy. It picks the field names and types below, while
    // the record's own copy is what the tree states; if they differed, the tree would announce one
    // layout and hold another.
    int version;
    float length = 3.0f;
    float speed = 1.0f;
    bool autoSeed = true;
    float delay = 0.0f;
    bool local = true;
    int32_t seed = 0;

    template<class TransferFunction>
    void operator()(TransferFunction& transfer)
    {
        bool looping = true, prewarm = false, playOnAwake = true;
        transfer.Transfer(length, "lengthInSec");
        // Only version 1 uses the short name. The value is a plain float under both names, so this
        // conversion is a matter of the name alone.
        transfer.Transfer(speed, version <= 1 ? "speed" : "simulationSpeed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(autoSeed, "autoRandomSeed");
        transfer.Align();
        // Version 1 stores the delay as a bare float, later versions as a whole curve under the
        // same name. The reader has to tell them apart by version or stored type, not by name.
        if (version <= 1)
        {
            transfer.Transfer(delay, "startDelay");
        }
        else
        {
            MinMaxCurve curve = MakeConstantCurve(delay);
            transfer.Transfer(curve, "startDelay");
        }
        transfer.Align();
        // Up to version 4 this is a bool where true means local. After that the same name holds an
        // integer with the sense turned round: local is 0 and world is 1.
        if (version <= 4)
        {
            transfer.Transfer(local, "moveWithTransform");
        }
        else
        {
            int32_t space = local ? 0 : 1;
            transfer.Transfer(space, "moveWithTransform");
        }
        transfer.Align();
        // Stored here as a signed integer, though the settings compare it as an unsigned one. The
        // seeds used, 0, 5 and 77, are the same number in both.
        transfer.Transfer(seed, "randomSeed");
    }
};

// Every module turned on with at least one field away from its default.
void SetEveryModule(ParticleSystem& system)
{
    // Modules are switched on by index, so a module added to the enumeration is enabled here
    // without a change. Its field away from the default still has to be added by hand below.
    for (int i = 0; i < int(ParticleModuleIndex::kCount); ++i)
        system.GetModule(ParticleModuleIndex(i))->enabled = true;
    system.GetSettings().lengthInSec = 2.5f;
    // The top bit is set, so the value does not fit a positive signed 32-bit integer. A reader
    // that passed it through a narrower type or a float would change it.
    system.GetSettings().randomSeed = 0xDEADBEEFu;
    system.GetSettings().autoRandomSeed = false;
    // A curve and not a constant, so that the round trip can also check that its fitted form
    // exists after a read.
    system.GetInitialModule().startLifetime = MakeCurveState(3.0f);
    system.GetInitialModule().startColor.maxColor = ColorRGBA32(10, 20, 30, 40);
    system.GetShapeModule().type = kShapeBox;
    system.GetEmissionModule().m_BurstCount = 2;
    // Index 1 is the second burst, within the count of two set just above.
    system.GetEmissionModule().cntmax[1] = 44;
    system.GetSizeModule().separateAxes = true;
    system.GetRotationModule().curve = MakeConstantCurve(2.0f);
    system.GetColorModule().gradient.maxGradient.GetColorTime(1) = 1000;
    system.GetUVModule().tilesX = 3;
    system.GetVelocityModule().z = MakeConstantCurve(-4.0f);
    system.GetInheritVelocityModule().m_Mode = 1;
    system.GetForceModule().randomizePerFrame = true;
    system.GetExternalForcesModule().multiplier = -2.0f;
    system.GetClampVelocityModule().dampen = 0.25f;
    system.GetNoiseModule().octaves = 3;
    system.GetSizeBySpeedModule().range = Vector2f(1, 5);
    system.GetRotationBySpeedModule().range = Vector2f(2, 6);
    system.GetColorBySpeedModule().gradient.minMaxState = kMinMaxGradientTwoColors;
    system.GetCollisionModule().collidesWith = BitField(0x0F0Fu);
    system.GetTriggerModule().exit = 2;
    system.GetSubModule().subEmitters[0].properties = 5;
    system.GetLightsModule().maxLights = 3;
    system.GetTrailModule().textureMode = kTrailTextureTile;
}
} // namespace

// Owns the objects its tests create through New, so a test can return early from a failed ASSERT
// and still have them destroyed. Objects made with Make directly are not on the list.
class ParticleStoredForm : public testing::Test
{
protected:
    void TearDown() override
    {
        // Objects go in the order they were created, each exactly once, so a test must not destroy
        // something it got from New.
        for (Object* object : m_Objects)
            DestroyObjectChecked(object);
    }
    template<class T>
    T* New()
    {
        T* object = Make<T>();
        m_Objects.push_back(object);
        return object;
    }
    std::vector<Object*> m_Objects;
};

TEST_F(ParticleStoredForm, ANewSystemStoresTwentyOneModulesInOrderWithThreeOn)
{
    ParticleSystem* system = New<ParticleSystem>();
    const TypeTree tree = ObjectTypeTree(*system, sizeof(ParticleSystem));
    EXPECT_EQ(5, tree.Root().GetNode().version);
    std::vector<std::string> modules;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
    {
        // A child counts as a module record when its name equals its type and contains "Module".
        // Other fields of the system are passed over, so settings may come or go without
        // disturbing the order check. Wrapping the name in a string makes this a comparison of
        // text and not of pointers.
        if (std::string(child.Name()) != child.Type() || std::string(child.Name()).find("Module") == std::string::npos)
            continue;
        modules.push_back(child.Name());
        const TypeTreeIterator enabled = child.Children();
        // The switch must be the first child of each module. The ASSERT stops the test here for a
        // module with no children, since the lines below read through the iterator.
        ASSERT_TRUE(enabled) << child.Name();
        EXPECT_STREQ("enabled", enabled.Name());
        EXPECT_STREQ("bool", enabled.Type());
        EXPECT_EQ(1, enabled.GetNode().byteSize);
        // A bool takes one byte, so the flag is what makes the next field start on an aligned
        // position. Without it the layout of each module after its switch would shift.
        EXPECT_NE(0u, enabled.GetNode().metaFlags & kMetaAlignAfter) << child.Name();
    }
    ASSERT_EQ(size_t(ParticleModuleIndex::kCount), modules.size());
    for (size_t i = 0; i < modules.size(); ++i)
        EXPECT_EQ(kParticleModuleNames[i], modules[i]);

    const Bytes bytes = WriteObjectBytes(*system);
    ParticleSystem* read = New<ParticleSystem>();
    // Every module of the target is turned on first, so one that ends up off can only have been
    // turned off by the stored bytes, not by its own default.
    for (int i = 0; i < int(ParticleModuleIndex::kCount); ++i)
        read->GetModule(ParticleModuleIndex(i))->enabled = true;
    ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
    // The modules up to and including emission come first in the enumeration and are the ones on
    // by default; the comparison expects true for those indices and false for all after them.
    for (int i = 0; i < int(ParticleModuleIndex::kCount); ++i)
        EXPECT_EQ(i <= int(ParticleModuleIndex::kEmission), read->GetModule(ParticleModuleIndex(i))->enabled) << kParticleModuleNames[i];
}

// The checks that run on a write change the object itself and not just a copy on its way to the
// file: a length of 0.01 becomes 0.1, and 2.7 cycles become 2. Anyone who saves a system must
// expect its fields to move into range.
TEST_F(ParticleStoredForm, WritingClampsTheObjectInMemoryToo)
{
    ParticleSystem* system = New<ParticleSystem>();
    system->GetSettings().lengthInSec = 0.01f;
    system->GetUVModule().cycles = 2.7f;
    const Bytes bytes = WriteObjectBytes(*system);
    EXPECT_EQ(0.1f, system->GetSettings().lengthInSec);
    EXPECT_EQ(2.0f, system->GetUVModule().cycles);
    ParticleSystem* read = New<ParticleSystem>();
    ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
    EXPECT_EQ(0.1f, read->GetSettings().lengthInSec);
    // A read must mark the procedural state as out of date, since whatever was derived from the
    // earlier settings no longer matches.
    EXPECT_TRUE(read->GetState().invalidateProcedural);
}

// Writes one object, reads it through each reader and writes the result again. Equal bytes cover
// the stored fields together, including those with no check of their own; a reader that dropped
// one would leave the target's default there, and SetEveryModule has moved at least one field per
// module off its default.
TEST_F(ParticleStoredForm, EveryReaderGivesBackWhatWasWritten)
{
    ParticleSystem* system = New<ParticleSystem>();
    SetEveryModule(*system);
    const TypeTree tree = ObjectTypeTree(*system, sizeof(ParticleSystem));
    const Bytes bytes = WriteObjectBytes(*system);
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        ParticleSystem* read = New<ParticleSystem>();
        ReadStoredForm(reader, bytes, tree, *read);
        EXPECT_EQ(bytes, WriteObjectBytes(*read)) << int(reader);
        EXPECT_EQ(0xDEADBEEFu, read->GetSettings().randomSeed);
        EXPECT_EQ(44, read->GetEmissionModule().cntmax[1]);
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), read->GetInitialModule().startColor.maxColor);
        // Checked apart from the bytes because they would not show it: a read that skipped the
        // rebuild could still write the same file.
        EXPECT_TRUE(read->GetInitialModule().startLifetime.fitted) << "the fitted forms are rebuilt after a read";
    }

    ParticleSystemRenderer* renderer = New<ParticleSystemRenderer>();
    renderer->m_RenderMode = kParticleRenderMesh;
    renderer->m_Pivot = Vector3f(1, 2, 3);
    renderer->m_VertexStreamMask = 0x1F;
    const TypeTree rendererTree = ObjectTypeTree(*renderer, sizeof(ParticleSystemRenderer));
    const Bytes rendererBytes = WriteObjectBytes(*renderer);
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        ParticleSystemRenderer* read = New<ParticleSystemRenderer>();
        ReadStoredForm(reader, rendererBytes, rendererTree, *read);
        EXPECT_EQ(rendererBytes, WriteObjectBytes(*read)) << int(reader);
        EXPECT_EQ(Vector3f(1, 2, 3), read->m_Pivot);
    }
}

TEST_F(ParticleStoredForm, OldMainSettingsConvert)
{
    struct Case
    {
        int version;
        LegacySettings stored;
        float delay;
        int32_t scalingMode;
        bool autoSeed;
        uint32_t seed;
        int32_t space;
    };
    // Fills in what the cases vary and fixes the speed at 2, which differs from the initial 1 of
    // LegacySettings, so the later check sees a value that was really carried over. The length
    // stays at 3 and is checked at the end.
    auto stored = [](int version, float delay, bool autoSeed, int32_t seed, bool local) {
        LegacySettings s{version};
        s.delay = delay;
        s.autoSeed = autoSeed;
        s.seed = seed;
        s.local = local;
        s.speed = 2.0f;
        return s;
    };
    // Before version 4 the seed decides the automatic flag, whatever was stored: in version 3, a
    // flag of false with seed 0 reads as true, and a flag of true with seed 77 reads as false with
    // 77 kept. Scaling follows the version too, with shape for version 1 and local for 3 and 4.
    // The two version 4 rows differ only in the simulation space.
    const Case cases[] = {
        {1, stored(1, 2.5f, true, 0, true), 2.5f, kParticleScalingShape, true, 0, kParticleSpaceLocal},
        {3, stored(3, 0.0f, false, 0, false), 0.0f, kParticleScalingLocal, true, 0, kParticleSpaceWorld},
        {3, stored(3, 0.0f, true, 77, true), 0.0f, kParticleScalingLocal, false, 77, kParticleSpaceLocal},
        {4, stored(4, 1.0f, false, 5, true), 1.0f, kParticleScalingLocal, false, 5, kParticleSpaceLocal},
        {4, stored(4, 1.0f, false, 5, false), 1.0f, kParticleScalingLocal, false, 5, kParticleSpaceWorld},
    };
    for (const Case& c : cases)
    {
        LegacySettings settings = c.stored;
        const StoredForm form = WriteLegacy("ParticleSystem", c.version, settings);
        ParticleSystem* read = New<ParticleSystem>();
        ConvertObjectBytes(form.bytes, form.tree, *read);
        const ParticleSystemSettings& s = read->GetSettings();
        // A delay stored as a bare float must arrive as a constant curve with that number as its
        // scalar, just like one already stored as a curve.
        EXPECT_EQ(kMinMaxCurveConstant, s.startDelay.minMaxState) << c.version;
        EXPECT_EQ(c.delay, s.startDelay.scalar) << c.version;
        EXPECT_EQ(c.scalingMode, s.scalingMode) << c.version;
        EXPECT_EQ(c.autoSeed, s.autoRandomSeed) << c.version;
        EXPECT_EQ(c.seed, s.randomSeed) << c.version;
        EXPECT_EQ(c.space, s.moveWithTransform) << c.version;
        EXPECT_EQ(2.0f, s.simulationSpeed) << "\"speed\" is read as the simulation speed";
        EXPECT_EQ(3.0f, s.lengthInSec);
    }
}

// In version 1 the value lived in the initial module; the read moves it to a module of its own.
// With 0.7 that module is on and its constant curve holds 0.7. With 0 it stays off, yet the curve
// and the mode are still set.
TEST_F(ParticleStoredForm, AVersionOneInheritedVelocityTurnsItsModuleOn)
{
    for (float inherited : {0.7f, 0.0f})
    {
        auto fields = [inherited](auto& transfer) {
            LegacyInitialModuleV1 initial;
            initial.inheritVelocity = inherited;
            transfer.Transfer(initial, "InitialModule");
        };
        const StoredForm form = WriteLegacy("ParticleSystem", 1, fields);
        ParticleSystem* read = New<ParticleSystem>();
        ConvertObjectBytes(form.bytes, form.tree, *read);
        const InheritVelocityModule& module = read->GetInheritVelocityModule();
        EXPECT_EQ(inherited > 0.0f, module.enabled) << inherited;
        EXPECT_EQ(inherited, module.m_Curve.scalar);
        EXPECT_EQ(kMinMaxCurveConstant, module.m_Curve.minMaxState);
        EXPECT_EQ(kInheritVelocityInitial, module.m_Mode);
    }
}

TEST_F(ParticleStoredForm, OldModuleRecordsConvert)
{
    {
        // Each record in this test states just the fields its conversion looks at. Fields left out
        // keep what a newly constructed module holds, which some checks below rely on.
        auto fields = [](auto& transfer) {
            float modifier = 0.5f;
            transfer.Transfer(modifier, "gravityModifier");
        };
        const StoredForm form = WriteLegacy("InitialModule", 2, fields);
        InitialModule module;
        ConvertValue(form.bytes, form.tree, module, "InitialModule");
        EXPECT_EQ(0.5f, module.gravityModifier.scalar);
        EXPECT_EQ(kMinMaxCurveConstant, module.gravityModifier.minMaxState);
    }
    // Shape version 2: the random-direction switch, absent meaning on.
    for (int stored : {-1, 0, 1})
    {
        // A stored value of -1 means the field is not written at all, which is different from
        // writing false. The amounts come out as 1 for the absent field, 0 for false and 1 for
        // true.
        auto fields = [stored](auto& transfer) {
            bool on = stored == 1;
            if (stored >= 0)
                transfer.Transfer(on, "randomDirection");
        };
        const StoredForm form = WriteLegacy("ShapeModule", 2, fields);
        ShapeModule module;
        ConvertValue(form.bytes, form.tree, module, "ShapeModule");
        EXPECT_EQ(stored == 0 ? 0.0f : 1.0f, module.randomDirectionAmount) << stored;
    }
    // Emission version 1: one count per burst.
    {
        // The digit in the old name is the index of the burst, so "cnt2" fills entry 2 with 12.
        // Entry 0 was not stored and keeps its default of 30.
        auto fields = [](auto& transfer) {
            int32_t count = 12;
            transfer.Transfer(count, "cnt2");
        };
        const StoredForm form = WriteLegacy("EmissionModule", 1, fields);
        EmissionModule module;
        ConvertValue(form.bytes, form.tree, module, "EmissionModule");
        EXPECT_EQ(12, module.cntmax[2]);
        EXPECT_EQ(30, module.cntmax[0]);
    }
    // Emission version 2: one rate and a switch between time and distance.
    for (int32_t type : {0, 1})
    {
        // The stored type sends the single rate of 5 to one side and leaves 0 on the other. Type 0
        // gives rate over time and keeps the 3 bursts; type 1 gives rate over distance and drops
        // the bursts to 0.
        auto fields = [type](auto& transfer) {
            int32_t emissionType = type, bursts = 3;
            MinMaxCurve rate = MakeConstantCurve(5.0f);
            transfer.Transfer(bursts, "m_BurstCount");
            transfer.Transfer(emissionType, "m_Type");
            transfer.Transfer(rate, "rate");
        };
        const StoredForm form = WriteLegacy("EmissionModule", 2, fields);
        EmissionModule module;
        ConvertValue(form.bytes, form.tree, module, "EmissionModule");
        EXPECT_EQ(type == 1 ? 5.0f : 0.0f, module.rateOverDistance.scalar) << type;
        EXPECT_EQ(type == 1 ? 0.0f : 5.0f, module.rateOverTime.scalar) << type;
        EXPECT_EQ(type == 1 ? 0 : 3, module.m_BurstCount) << type;
    }
    // Collision: plain numbers in version 1, world 3D particles a hundredth the size up to version 2.
    for (int version : {1, 2})
    {
        // The same two floats are stored under both versions. Version 1 takes them as constants,
        // 0.5 and 1.5, while version 2 does not take them from these names and ends with 0 and 1.
        // The radius scale becomes 0.01 in both, because type and mode say world and 3D.
        auto fields = [](auto& transfer) {
            int32_t type = kCollisionWorld, mode = kCollision3D;
            float dampen = 0.5f, bounce = 1.5f;
            transfer.Transfer(type, "type");
            transfer.Transfer(mode, "collisionMode");
            transfer.Transfer(dampen, "dampen");
            transfer.Transfer(bounce, "bounce");
        };
        const StoredForm form = WriteLegacy("CollisionModule", version, fields);
        CollisionModule module;
        ConvertValue(form.bytes, form.tree, module, "CollisionModule");
        EXPECT_EQ(version == 1 ? 0.5f : 0.0f, module.m_Dampen.scalar) << version;
        EXPECT_EQ(version == 1 ? 1.5f : 1.0f, module.m_Bounce.scalar) << version;
        EXPECT_EQ(0.01f, module.radiusScale) << version;
    }
    // Sub-emitters of version 1: two references per kind.
    for (bool any : {true, false})
    {
        auto fields = [any](auto& transfer) {
            // One reference sits in the first birth slot and the other in the second death slot,
            // so the read has to look at both slots of a kind and skip the empty ones between
            // them.
            PPtr<ParticleSystem> birth(InstanceID(any ? 12 : 0)), death(InstanceID(any ? 7 : 0)), none;
            transfer.Transfer(birth, "subEmitterBirth");
            transfer.Transfer(none, "subEmitterBirth1");
            transfer.Transfer(none, "subEmitterCollision");
            transfer.Transfer(death, "subEmitterDeath1");
        };
        const StoredForm form = WriteLegacy("SubModule", 1, fields);
        SubModule module;
        ConvertValue(form.bytes, form.tree, module, "SubModule");
        if (!any)
        {
            // With no reference set the list is not left empty: one entry without an emitter
            // remains. The continue below is needed because there is no second entry to look at.
            ASSERT_EQ(1u, module.subEmitters.size());
            EXPECT_EQ(kInstanceIDNone, module.subEmitters[0].emitter.GetInstanceID());
            continue;
        }
        ASSERT_EQ(2u, module.subEmitters.size());
        // Empty slots leave no gaps, so 12 and 7 become entries 0 and 1, in the order birth then
        // death, each with the kind its old field name gave.
        EXPECT_EQ(InstanceID(12), module.subEmitters[0].emitter.GetInstanceID());
        EXPECT_EQ(kSubEmitterBirth, module.subEmitters[0].type);
        EXPECT_EQ(InstanceID(7), module.subEmitters[1].emitter.GetInstanceID());
        EXPECT_EQ(kSubEmitterDeath, module.subEmitters[1].type);
    }
}

TEST_F(ParticleStoredForm, PackedAndFloatGradientColoursReadAlike)
{
    Gradient ramp;
    ramp.GetKey(1) = ColorRGBA32(255, 0, 0, 255);
    // Version 1 keeps the two colours as packed bytes. The ramp is copied because Transfer takes a
    // reference it may write to, and the captured one has to stay as it is for the comparison.
    auto packed = [&ramp](auto& transfer) {
        Gradient a = ramp, b;
        ColorRGBA32 low(10, 20, 30, 40), high(250, 128, 0, 255);
        int16_t state = kMinMaxGradientTwoColors;
        transfer.Transfer(a, "maxGradient");
        transfer.Transfer(b, "minGradient");
        transfer.Transfer(low, "minColor");
        transfer.Transfer(high, "maxColor");
        transfer.Transfer(state, "minMaxState");
        transfer.Align();
    };
    const StoredForm v1 = WriteLegacy("MinMaxGradient", 1, packed);
    MinMaxGradient written;
    written.maxGradient = ramp;
    written.minColor = ColorRGBA32(10, 20, 30, 40);
    written.maxColor = ColorRGBA32(250, 128, 0, 255);
    written.minMaxState = kMinMaxGradientTwoColors;
    // The second form comes from the current class with the same colours, so both layouts must
    // lead to the same result in the loop below.
    const StoredForm v2{WriteValue(written), BuildTypeTree(written, "MinMaxGradient")};
    for (const StoredForm* form : {&v1, &v2})
    {
        MinMaxGradient read;
        ConvertValue(form->bytes, form->tree, read, "MinMaxGradient");
        EXPECT_EQ(written.minColor, read.minColor);
        EXPECT_EQ(written.maxColor, read.maxColor);
        EXPECT_EQ(written.minMaxState, read.minMaxState);
        EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), read.maxGradient.GetKey(1));
    }
    // Channels beyond [0, 1] read as 255 and 0.
    auto outOfRange = [](auto& transfer) {
        Gradient a, b;
        StoredGradientColor low{ColorRGBAf(1.5f, -0.5f, 0.0f, 1.0f)};
        transfer.Transfer(a, "maxGradient");
        transfer.Transfer(b, "minGradient");
        transfer.Transfer(low, "minColor");
    };
    const StoredForm clamped = WriteLegacy("MinMaxGradient", 2, outOfRange);
    MinMaxGradient read;
    // Set to something recognisable before the read, because the record leaves out the maximum
    // colour and the read must not touch it.
    read.maxColor = ColorRGBA32(1, 2, 3, 4);
    ConvertValue(clamped.bytes, clamped.tree, read, "MinMaxGradient");
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), read.minColor);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), read.maxColor) << "an absent colour keeps its value";

    OptimizedGradient first, second;
    // A count no bake would produce, used as a mark: if it is still -1 afterwards, the second
    // table was not written.
    second.count = -1;
    written.BakeGradients(first, second);
    EXPECT_EQ(-1, second.count) << "only two gradients bake the second table";
    written.minMaxState = kMinMaxGradientTwoGradients;
    written.BakeGradients(first, second);
    EXPECT_GT(second.count, 0);
}

TEST_F(ParticleStoredForm, AnOldRendererWithAnotherMaskUsesCustomStreams)
{
    struct Case
    {
        int version;
        int32_t mask;
        bool custom;
    };
    // Version 1 has no say of its own about custom streams, so the mask decides: 27 leaves them
    // off, and 0x1F, which is 31, turns them on. In version 2 the same 0x1F leaves the flag as it
    // was stored.
    const Case cases[] = {{1, 27, false}, {1, 0x1F, true}, {2, 0x1F, false}};
    for (const Case& c : cases)
    {
        ParticleSystemRenderer* written = New<ParticleSystemRenderer>();
        written->m_VertexStreamMask = c.mask;
        TypeTree tree = ObjectTypeTree(*written, sizeof(ParticleSystemRenderer));
        const Bytes bytes = WriteObjectBytes(*written);
        // Only the version in the root of the tree is changed; the bytes remain those of the
        // current writer. That is enough to make the converting read take the path for the older
        // version.
        tree.GetNode(0).version = int16_t(c.version);
        ParticleSystemRenderer* read = New<ParticleSystemRenderer>();
        ConvertObjectBytes(bytes, tree, *read);
        EXPECT_EQ(c.mask, read->m_VertexStreamMask);
        EXPECT_EQ(c.custom, read->m_UseCustomVertexStreams) << c.version << " " << c.mask;
    }
}

TEST(ParticleSystemComponent, AddedByCodeItBringsItsRendererAndAFreshSeed)
{
    GameObject* first = CreateGameObject("First", "Transform", "ParticleSystem", nullptr);
    GameObject* second = CreateGameObject("Second", "Transform", "ParticleSystem", nullptr);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ParticleSystem* a = first->QueryComponent<ParticleSystem>();
    ParticleSystem* b = second->QueryComponent<ParticleSystem>();
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(nullptr, first->QueryComponent<ParticleSystemRenderer>()) << "the renderer comes with the system";
    EXPECT_NE(a->GetSettings().randomSeed, b->GetSettings().randomSeed) << "each new system draws its own seed";
    EXPECT_GE(a->GetManagerIndex(), 0) << "a new system plays on awake, so it is listed";
    EXPECT_EQ(1.0f, a->GetUpdateDeltaTime());
    EXPECT_EQ(1, a->GetParticles().referenceCount.load());
    DestroyObjectChecked(first);
    DestroyObjectChecked(second);
}

namespace
{
// The paths of every stored float a record's after-read check walks, sorted.
template<class Record>
std::vector<std::string> StoredFloatPaths(Record& record)
{
    // The visitor takes a plain function and a context pointer, so the lambda captures nothing and
    // gets the list through the context. Returning false does not end the walk, which goes on to
    // the next float.
    std::vector<std::string> paths;
    record.VisitStoredFloats(
        [](void* context, const std::string& path, float&) {
            static_cast<std::vector<std::string>*>(context)->push_back(path);
            return false;
        },
        &paths);
    // Sorting has to come first, as unique removes only neighbouring duplicates. A path that is
    // visited more than once is then tested once.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

// Carries the path and the value through the visitor's single context pointer. It points at the
// caller's string, which must outlive the walk.
struct PathWrite
{
    const std::string* path;
    float value;
};

// Sets each float visited under exactly this path. A path that matches nothing changes nothing and
// reports nothing, so callers take their paths from StoredFloatPaths.
template<class Record>
void WriteStoredFloat(Record& record, const std::string& path, float value)
{
    PathWrite write{&path, value};
    record.VisitStoredFloats(
        [](void* context, const std::string& at, float& v) {
            const PathWrite& w = *static_cast<const PathWrite*>(context);
            if (at == *w.path)
                v = w.value;
            return false;
        },
        &write);
}

// The paths whose stored floats are not finite.
template<class Record>
std::string NotFinite(Record& record)
{
    // Gathers names and not a count, so a failed comparison with the empty string prints which
    // fields are at fault.
    std::string found;
    record.VisitStoredFloats(
        [](void* context, const std::string& path, float& v) {
            if (!std::isfinite(v))
                *static_cast<std::string*>(context) += path + " ";
            return false;
        },
        &found);
    return found;
}

const float kHostileValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 3.4e38f, -3.4e38f, -1.0f};

// Every row: the record read back holds only finite floats; a value that
// was not finite is said in one line naming the record and the field.
template<class Record>
void ExpectEveryStoredFloatReadsBackSound(Record* (*make)(), const char* kind)
{
    Record* source = make();
    const std::vector<std::string> paths = StoredFloatPaths(*source);
    const Bytes plain = WriteObjectBytes(*source);
    DestroyObjectChecked(source);
    // Guards against a walk that finds next to nothing, in which case the loops below would pass
    // without testing anything.
    ASSERT_GT(paths.size(), 5u);
    for (const std::string& path : paths)
        for (const float value : kHostileValues)
        {
            const std::string row = path + " = " + std::to_string(value);
            // A new object for every row, so exactly one path differs from the plain object and
            // the log line can name only that one.
            Record* written = make();
            WriteStoredFloat(*written, path, value);
            const Bytes bytes = WriteObjectBytes(*written);
            DestroyObjectChecked(written);
            // A value the record keeps packed (a gradient's colours are
            // bytes in memory, floats only in the file) cannot be written so.
            if (bytes == plain)
                continue;
            Record* read = make();
            // Starts after the write, right before the read, so the messages counted below belong
            // to the read alone.
            LogCapture log;
            ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
            EXPECT_EQ("", NotFinite(*read)) << row;
            if (!std::isfinite(value))
            {
                ASSERT_EQ(1u, log.Messages().size()) << row;
                const std::string& line = log.Messages()[0].message;
                // Searching backwards from position 0 can match only at the very start, so this
                // tests that the line begins with the kind of object followed by its quoted name.
                EXPECT_EQ(0u, line.rfind(std::string(kind) + " '", 0)) << row << ": " << line;
                EXPECT_NE(line.find(" not finite (" + path + " first); "), std::string::npos) << row << ": " << line;
            }
            else
                EXPECT_EQ(0u, log.Count("not finite")) << row;
            DestroyObjectChecked(read);
        }
}

ParticleSystem* MakeTableSystem()
{
    ParticleSystem* system = Make<ParticleSystem>();
    SetEveryModule(*system);
    // Curves in use, so their keys are stored values the player evaluates.
    system->GetSizeModule().curve = MakeCurveState(2.0f);
    // Together with the size curve this adds curve keys to the walk, which a constant would not
    // put to use.
    system->GetForceModule().x = MakeCurveState(1.0f);
    return system;
}

ParticleSystemRenderer* MakeTableRenderer()
{
    return Make<ParticleSystemRenderer>();
}
} // namespace

// Every stored float of a system with every module on (settings, module
// values, curve scalars and keys, colours, vectors) and of its renderer,
// written with not a number, both infinities, both ends of the float range
// and -1: read back, each holds finite values only, and one line names the
// field a value that was not finite was in (it takes its default, not an
// end of its range).
TEST_F(ParticleStoredForm, EveryStoredFloatWithAHostileValueReadsBackFiniteWithOneLineNamingTheField)
{
    ExpectEveryStoredFloatReadsBackSound<ParticleSystem>(&MakeTableSystem, "ParticleSystem");
    ExpectEveryStoredFloatReadsBackSound<ParticleSystemRenderer>(&MakeTableRenderer, "ParticleSystemRenderer");
}

// Gravity read as not a number takes its default (no gravity), not an end
// of its range that flings the particles away.
TEST_F(ParticleStoredForm, AStoredValueThatIsNotANumberTakesItsDefaultNotAnEndOfItsRange)
{
    ParticleSystem* system = New<ParticleSystem>();
    system->GetInitialModule().gravityModifier = MakeConstantCurve(std::numeric_limits<float>::quiet_NaN());
    // A second bad value in another module, to show that one read gathers its findings into a
    // single line and does not log each field.
    system->GetShapeModule().angle = std::numeric_limits<float>::quiet_NaN();
    const Bytes bytes = WriteObjectBytes(*system);
    ParticleSystem* read = New<ParticleSystem>();
    LogCapture log;
    ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
    EXPECT_EQ(0.0f, read->GetInitialModule().gravityModifier.scalar);
    // Compared with a newly constructed module, so the test follows the default angle if it is
    // ever changed.
    EXPECT_EQ(ShapeModule().angle, read->GetShapeModule().angle);
    ASSERT_EQ(1u, log.Messages().size());
    // The count covers both fields, but only the first one met is named. The path ends in "scalar"
    // because a constant curve keeps its number there.
    EXPECT_NE(log.Messages()[0].message.find("2 stored values are not finite (InitialModule.gravityModifier.scalar first); each takes its default."),
              std::string::npos)
        << log.Messages()[0].message;
}
