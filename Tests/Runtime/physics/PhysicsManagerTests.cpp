// The physics manager: its settings and stored form, the layer matrix and
// filter shader, the step's early ends, interpolation and the scene made anew
// after an unload.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Tests/Runtime/physics/PhysicsTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
using PhysicsManagerTest = PhysicsTest;

// Holds a manager for one scope and destroys it at the end. It is never put in the manager slot,
// so the fixture's Manager() stays the one in use and reading stored bytes into this one does not
// replace it. A copy would destroy the same object a second time, so pass the manager itself by
// reference.
struct ManagerObject
{
    ManagerObject() : object(static_cast<PhysicsManager*>(Object::Produce(TypeOf<PhysicsManager>(), 0, kMemManager, kCreateOnMainThread))) {}
    ~ManagerObject() { DestroyObjectChecked(object); }
    PhysicsManager* operator->() const { return object; }
    PhysicsManager& operator*() const { return *object; }
    PhysicsManager* object;
};

// Overwrites a stored float or int at a top-level field.
template<class T>
void Patch(Bytes& bytes, const TypeTree& tree, const char* field, T value)
{
    size_t position = 0;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
    {
        if (std::strcmp(child.Name(), field) == 0)
        {
            // Copied as bytes, since a position in a byte buffer promises no alignment for T.
            std::memcpy(&bytes[position], &value, sizeof(T));
            return;
        }
        position += size_t(tree.GetMinimumStoredSize(child.GetNodeIndex()));
        // The next field starts at a multiple of four after an aligned one: 45 becomes 48, while
        // 48 stays 48.
        if ((child.GetNode().metaFlags & kMetaAlignAfter) != 0)
            position = (position + 3) & ~size_t(3);
    }
    FAIL() << "no field " << field;
}

// Packs word0 the way the filter shader reads it: the layer in the low byte, the extra pair flags
// from bit 8 up. Layer(1, 0, 0x8) gives 0x801. The layer must stay below 256, or it would run into
// the flags.
physx::PxFilterData Layer(uint32_t layer, uint32_t word2 = 0, uint32_t extraFlags = 0)
{
    return physx::PxFilterData(layer | (extraFlags << 8), 0, word2, 0);
}
} // namespace

TEST_F(PhysicsManagerTest, AStepWithoutBodiesLogsPendingWarningsAndStepsNothing)
{
    GameObject* owner = MakeObject("Owner", Vector3f(0, 0, 0));
    DeferredWarning warning;
    warning.message = "A collider could not be made.";
    warning.object = owner;
    // With this off, the pending message is logged as an error, which the mode check below relies
    // on.
    warning.isWarning = false;
    Manager().GetDeferredWarnings().push_back(warning.node);
    LogCapture capture;
    Step(1);
    ASSERT_EQ(1u, capture.Messages().size());
    // The logged text is the message, a space and the hierarchy path of the object it was raised
    // for, so the owner has to be alive when the step runs.
    EXPECT_EQ("A collider could not be made. Scene hierarchy path \"Owner\"", capture.Messages()[0].message);
    EXPECT_EQ(kLogModeError, capture.Messages()[0].mode);
    EXPECT_TRUE(Manager().GetDeferredWarnings().empty());
    EXPECT_FALSE(Scene().isSimulating());
    Step(1);
    EXPECT_EQ(1u, capture.Messages().size()) << "each warning is logged once";
}

TEST_F(PhysicsManagerTest, LayerNumbersOutsideTheMatrixAreAnErrorAndCollide)
{
    LogCapture capture;
    EXPECT_FALSE(Manager().AreLayersIgnored(3, 40));
    EXPECT_FALSE(Manager().AreLayersIgnored(-1, 0));
    // Each call with a number out of range reports once, and both answer "not ignored", so a bad
    // layer number never switches a collision off.
    ASSERT_EQ(2u, capture.Messages().size());
    EXPECT_EQ("layer numbers must be between 0 and 31", capture.Messages()[0].message);
    // The first argument picks the row and the second the bit. Clearing bit 31 of row 3 therefore
    // leaves row 31 as it was, and a caller who wants a pair ignored whichever way it is asked
    // must clear both bits.
    Manager().GetLayerCollisionMatrix()[3] &= ~(1u << 31);
    EXPECT_TRUE(Manager().AreLayersIgnored(3, 31));
    EXPECT_FALSE(Manager().AreLayersIgnored(31, 3)) << "the matrix is read by row";
}

TEST_F(PhysicsManagerTest, ResetKeepsLongMatricesAndFillsShortOnes)
{
    dynamic_array<uint32_t>& matrix = Manager().GetLayerCollisionMatrix();
    // More rows than the 32 layers need: Reset must neither cut them off nor overwrite them.
    matrix.resize_filled(40, 5u);
    Manager().Reset();
    EXPECT_EQ(40u, matrix.size());
    EXPECT_EQ(5u, matrix[39]);
    matrix.clear();
    matrix.resize_filled(10, 5u);
    Manager().Reset();
    // The ten rows that were there keep their 5; rows 10 to 31 are added with all bits set, which
    // lets those layers collide with every other.
    ASSERT_EQ(32u, matrix.size());
    EXPECT_EQ(5u, matrix[9]);
    EXPECT_EQ(0xFFFFFFFFu, matrix[10]);
    EXPECT_EQ(0xFFFFFFFFu, matrix[31]);
}

TEST_F(PhysicsManagerTest, TheFilterShaderSuppressesOrRaisesPairFlags)
{
    // Only row 4 is changed, so the case below has to pass layer 4 as the first shape to meet the
    // cleared bit.
    Manager().GetLayerCollisionMatrix()[4] &= ~(1u << 5);
    struct Case
    {
        physx::PxFilterObjectAttributes attributes;
        physx::PxFilterData a, b;
        physx::PxFilterFlags answer;
        physx::PxPairFlags flags;
    };
    // In the third case the word2 bit 0x10 on one shape alone is enough to suppress the pair. In
    // the CCD cases, bits 0 and 2 lie two apart and add 0x801, while bits 0 and 1 do not and leave
    // the flags at 0x401.
    const Case cases[] = {
        {0, Layer(0), Layer(1), physx::PxFilterFlag::eDEFAULT, 0x401},
        {physx::PxFilterObjectFlag::eTRIGGER, Layer(0), Layer(1), physx::PxFilterFlag::eDEFAULT, 0x414},
        {0, Layer(0, 0x10), Layer(1), physx::PxFilterFlag::eSUPPRESS, 0},
        {0, Layer(4), Layer(5), physx::PxFilterFlag::eSUPPRESS, 0},
        // A collider's extra flags ride above the layer byte and come out as
        // pair flags: here touch found and touch persists.
        {0, Layer(0, 0, 0x4), Layer(1, 0, 0x8), physx::PxFilterFlag::eDEFAULT, 0x401 | 0x4 | 0x8},
        // CCD: one shape has bit k and the other bit k + 2.
        {0, Layer(0, 0x1), Layer(1, 0x4), physx::PxFilterFlag::eDEFAULT, 0x401 | 0x801},
        {0, Layer(0, 0x1), Layer(1, 0x2), physx::PxFilterFlag::eDEFAULT, 0x401},
    };
    for (const Case& c : cases)
    {
        // Starts at zero, so what is compared afterwards was raised by the shader and not left
        // from the case before.
        physx::PxPairFlags flags = 0;
        const physx::PxFilterFlags answer = PhysicsFilterShader(c.attributes, c.a, 0, c.b, flags, nullptr, 0);
        EXPECT_EQ(c.answer, answer);
        // The flags count only for a pair that is let through; the zeros in the table's suppressed
        // rows are not compared.
        if (answer == physx::PxFilterFlag::eDEFAULT)
            EXPECT_EQ(c.flags, flags) << std::hex << c.a.word0 << " " << c.a.word2 << " / " << c.b.word0 << " " << c.b.word2;
    }
}

TEST_F(PhysicsManagerTest, TheInterpolationFractionStaysWithinOneStep)
{
    struct Case
    {
        double elapsed;
        float step;
        float t;
    };
    // The answer is elapsed / step held between 0 and 1: 0.01 / 0.02 gives 0.5, and 0.5 / 0.02 =
    // 25 is cut to 1. A NaN needs care, since it fails any comparison, and must end as 0. A step
    // of zero gives 1, the newest pose, instead of a division by zero.
    const Case cases[] = {{0.0, 0.02f, 0.0f}, {0.01, 0.02f, 0.5f}, {0.5, 0.02f, 1.0f}, {-0.01, 0.02f, 0.0f},
                          {std::nan(""), 0.02f, 0.0f}, {0.01, 0.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.t, InterpolationFraction(c.elapsed, c.step)) << c.elapsed << " / " << c.step;
}

TEST_F(PhysicsManagerTest, AnEmptySceneIsMadeAnewAfterAnUnloadWithTheDefaultMaterial)
{
    physx::PxScene* before = GetPhysicsScene();
    physx::PxMaterial* fallback = GetFallbackPhysicsMaterial();
    EXPECT_FLOAT_EQ(0.6f, fallback->getDynamicFriction()) << "the manager's awake applied the default";
    Manager().SetGravity(Vector3f(0.0f, -3.0f, 0.0f));
    // Restitution is moved off its default so that the zero found below proves the material was
    // reset; without this line the check would pass even if nothing had touched it.
    fallback->setRestitution(0.5f);
    PhysicsManager::RecreateSceneIfEmpty();
    EXPECT_NE(nullptr, GetPhysicsScene());
    EXPECT_EQ(fallback, GetFallbackPhysicsMaterial()) << "the same material, reset and overridden";
    EXPECT_FLOAT_EQ(0.6f, fallback->getDynamicFriction());
    EXPECT_FLOAT_EQ(0.6f, fallback->getStaticFriction());
    EXPECT_FLOAT_EQ(0.0f, fallback->getRestitution());
    EXPECT_FLOAT_EQ(-3.0f, GetPhysicsScene()->getGravity().y) << "the manager's gravity is pushed again";
    // A new scene starts without an event callback, so the manager has to be set again, or contact
    // and trigger events would no longer reach it.
    EXPECT_EQ(&Manager(), GetPhysicsScene()->getSimulationEventCallback());
    (void)before;

    // A scene that still holds an actor is left alone.
    TestCollider* wall = MakeStatic("Wall", physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), Vector3f(0, 0, 0));
    physx::PxScene* kept = GetPhysicsScene();
    PhysicsManager::RecreateSceneIfEmpty();
    EXPECT_EQ(kept, GetPhysicsScene());
    EXPECT_EQ(kept, wall->GetShape()->getActor()->getScene());
}

TEST_F(PhysicsManagerTest, NonFiniteGravityIsRefused)
{
    LogCapture capture;
    // An infinity is refused as a NaN would be. The old value must survive in two places, the
    // manager's own setting and the scene it is pushed to, hence the two checks below.
    Manager().SetGravity(Vector3f(0.0f, std::numeric_limits<float>::infinity(), 0.0f));
    EXPECT_TRUE(capture.Contains("The gravity of 3D physics must be finite"));
    EXPECT_FLOAT_EQ(-9.81f, Manager().GetGravity().y);
    EXPECT_FLOAT_EQ(-9.81f, Scene().getGravity().y);
}

// --- stored form ---

TEST_F(PhysicsManagerTest, TheStoredFormIsVersionThreeInItsFieldOrder)
{
    ManagerObject manager;
    const TypeTree tree = ObjectTypeTree(*manager, sizeof(PhysicsManager));
    EXPECT_EQ(3, tree.GetNode(0).version);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
        names.emplace_back(child.Name());
    // The order is part of the format: the plain binary reader is given the bytes without a type
    // tree, so a field moved or inserted here would shift what it reads for those after it.
    const std::vector<std::string> expected = {"m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepThreshold", "m_DefaultContactOffset",
                                               "m_DefaultSolverIterations", "m_DefaultSolverVelocityIterations", "m_QueriesHitBackfaces",
                                               "m_QueriesHitTriggers", "m_EnableAdaptiveForce", "m_EnablePCM", "m_LayerCollisionMatrix"};
    EXPECT_EQ(expected, names);
    const Bytes bytes = WriteObjectBytes(*manager);
    // Gravity 12, the material reference 12, five four-byte numbers, four one-byte switches, the
    // row count 4 and 32 rows of 4: 180 bytes.
    EXPECT_EQ(12u + 12u + 4u * 5u + 4u + 4u + 4u * 32u, bytes.size());
}

TEST_F(PhysicsManagerTest, EveryReaderRoundTripsTheSettings)
{
    ManagerObject written;
    // The values differ from the defaults, so a reader that skipped a field would be noticed. The
    // contact offset is left at its default of 0.01 and must come through as well.
    written->SetGravity(Vector3f(1.0f, -2.0f, 3.0f));
    written->SetQueriesHitBackfaces(true);
    written->SetQueriesHitTriggers(false);
    written->GetLayerCollisionMatrix()[7] = 0x1234u;
    const TypeTree tree = ObjectTypeTree(*written, sizeof(PhysicsManager));
    const Bytes bytes = WriteObjectBytes(*written);
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        ManagerObject read;
        ReadStoredForm(reader, bytes, tree, *read);
        EXPECT_EQ(Vector3f(1.0f, -2.0f, 3.0f), read->GetGravity()) << int(reader);
        EXPECT_TRUE(read->GetQueriesHitBackfaces());
        EXPECT_FALSE(read->GetQueriesHitTriggers());
        EXPECT_EQ(0x1234u, read->GetLayerCollisionMatrix()[7]);
        EXPECT_FLOAT_EQ(0.01f, read->GetDefaultContactOffset());
    }
}

TEST_F(PhysicsManagerTest, StoredIterationCountsAreClampedWhileTheKitRuns)
{
    ManagerObject written;
    const TypeTree tree = ObjectTypeTree(*written, sizeof(PhysicsManager));
    // Pairs of stored and expected count. The range is 1 to 255: 0 and -5 rise to 1, 300 and 1000
    // fall to 255, and 6 passes unchanged.
    const int32_t cases[][2] = {{0, 1}, {-5, 1}, {300, 255}, {1000, 255}, {6, 6}};
    for (const auto& c : cases)
    {
        Bytes bytes = WriteObjectBytes(*written);
        // The count is put straight into the bytes, so the clamping seen below is that of the read
        // and not of a setter.
        Patch<int32_t>(bytes, tree, "m_DefaultSolverIterations", c[0]);
        Patch<int32_t>(bytes, tree, "m_DefaultSolverVelocityIterations", c[0]);
        for (StoredFormReader reader : kEveryStoredFormReader)
        {
            ManagerObject read;
            ReadStoredForm(reader, bytes, tree, *read);
            EXPECT_EQ(c[1], read->GetDefaultSolverIterations()) << c[0];
            EXPECT_EQ(c[1], read->GetDefaultSolverVelocityIterations()) << c[0];
        }
    }
}

TEST_F(PhysicsManagerTest, OldFieldNamesAndTheFirstVersionsTriggerFlagLoad)
{
    ManagerObject written;
    written->SetQueriesHitTriggers(false);
    TypeTree tree = ObjectTypeTree(*written, sizeof(PhysicsManager));
    Bytes bytes = WriteObjectBytes(*written);
    // Patched before the renaming, since Patch looks fields up by the name they have in the tree
    // at that moment.
    Patch<float>(bytes, tree, "m_BounceThreshold", 7.0f);
    Patch<int32_t>(bytes, tree, "m_DefaultSolverIterations", 9);
    Patch<int32_t>(bytes, tree, "m_DefaultSolverVelocityIterations", 4);
    // Only the tree is renamed; the bytes stay as written. The converting reader matches fields by
    // name, so these old names must still lead to the present settings.
    RenameStoredField(tree, "m_BounceThreshold", "m_BounceTreshold");
    RenameStoredField(tree, "m_DefaultSolverIterations", "m_SolverIterationCount");
    RenameStoredField(tree, "m_DefaultSolverVelocityIterations", "m_SolverVelocityIterations");
    RenameStoredField(tree, "m_QueriesHitTriggers", "m_RaycastsHitTriggers");
    // The old trigger name is accepted because of this version number. The same bytes and names
    // are read again below with only the version changed, which pins the difference on it.
    tree.GetNode(0).version = 1;
    ManagerObject read;
    ConvertObjectBytes(bytes, tree, *read);
    EXPECT_FLOAT_EQ(7.0f, read->GetBounceThreshold());
    EXPECT_EQ(9, read->GetDefaultSolverIterations());
    EXPECT_EQ(4, read->GetDefaultSolverVelocityIterations());
    EXPECT_FALSE(read->GetQueriesHitTriggers());

    // Under the current version the old trigger name is unknown: the value stays.
    tree.GetNode(0).version = 3;
    ManagerObject current;
    ConvertObjectBytes(bytes, tree, *current);
    // The bytes say false, so true shows that the stored value was not taken and the default
    // stood.
    EXPECT_TRUE(current->GetQueriesHitTriggers());
}

TEST_F(PhysicsManagerTest, StoredValuesTheKitCannotUseAreRefusedWithAnError)
{
    ManagerObject written;
    const TypeTree tree = ObjectTypeTree(*written, sizeof(PhysicsManager));
    struct Case
    {
        const char* field;
        float value;
        const char* message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN shares its message with zero: a test for "value <= 0" would let NaN through, because
    // every ordered comparison with it is false, so the condition has to ask whether the value is
    // greater than zero. Negative values of the two thresholds are refused as well, but not zero,
    // as "non-negative" says.
    const Case cases[] = {
        {"m_DefaultContactOffset", 0.0f, "The default contact offset must be greater than zero"},
        {"m_DefaultContactOffset", nan, "The default contact offset must be greater than zero"},
        {"m_BounceThreshold", nan, "The stored bounce threshold nan is not a finite non-negative speed; 2 is kept"},
        {"m_SleepThreshold", -1.0f, "The stored sleep threshold -1 is not a finite non-negative energy; 0.005 is kept"},
        {"m_Gravity", nan, "The stored 3D gravity (nan, -9.81, 0) is not finite; (0, -9.81, 0) is kept"},
    };
    for (const Case& c : cases)
    {
        Bytes bytes = WriteObjectBytes(*written);
        // For m_Gravity this overwrites just the first four bytes, the x component, which is why
        // the message shows (nan, -9.81, 0). The whole vector is refused, not the one component.
        Patch<float>(bytes, tree, c.field, c.value);
        ManagerObject read;
        LogCapture capture;
        ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
        // Exactly one message: the refused field reports once, and the fields beside it load
        // without complaint and hold their defaults.
        ASSERT_EQ(1u, capture.Messages().size()) << c.field;
        EXPECT_EQ(c.message, capture.Messages()[0].message);
        EXPECT_FLOAT_EQ(0.01f, read->GetDefaultContactOffset());
        EXPECT_FLOAT_EQ(2.0f, read->GetBounceThreshold());
        EXPECT_FLOAT_EQ(0.005f, read->GetSleepThreshold());
        EXPECT_FLOAT_EQ(-9.81f, read->GetGravity().y);
    }
}

TEST_F(PhysicsManagerTest, AShortStoredMatrixEndsWithThirtyTwoRows)
{
    ManagerObject written;
    // Shrinking keeps the first three rows, so the stored form carries a count of 3 and only 12
    // bytes of rows.
    written->GetLayerCollisionMatrix().resize_uninitialized(3);
    written->GetLayerCollisionMatrix()[2] = 0x11u;
    const TypeTree tree = ObjectTypeTree(*written, sizeof(PhysicsManager));
    const Bytes bytes = WriteObjectBytes(*written);
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        ManagerObject read;
        ReadStoredForm(reader, bytes, tree, *read);
        ASSERT_EQ(32u, read->GetLayerCollisionMatrix().size());
        EXPECT_EQ(0x11u, read->GetLayerCollisionMatrix()[2]);
        // Row 3 is the first one not stored; it must collide with everything instead of holding a
        // zero or leftover memory.
        EXPECT_EQ(0xFFFFFFFFu, read->GetLayerCollisionMatrix()[3]);
    }
    // A count of zero is the extreme case and still has to end with 32 rows, since layer lookups
    // index the matrix directly by layer number.
    written->GetLayerCollisionMatrix().clear();
    ManagerObject empty;
    ReadObjectBytes<BinaryReadTransfer>(WriteObjectBytes(*written), *empty);
    EXPECT_EQ(32u, empty->GetLayerCollisionMatrix().size());
}
