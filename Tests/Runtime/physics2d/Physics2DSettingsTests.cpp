// The 2D physics settings: reset values, the tuning record they fill, the
// consistency clamps, the stored form and old data, and gravity changes.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Tests/Runtime/physics2d/Physics2DTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Only the direct children of the root are walked, so fields nested inside a struct do not appear,
// and the names come back in stored order.
std::vector<std::string> TopLevelFieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
        names.emplace_back(tree.GetString(child.GetNode().nameOffset));
    return names;
}

// A node holds its name as an offset into the tree's strings, so a rename interns the new text and
// points the node at it. Each node with the old name changes, at whatever depth. The sizes and
// order of the fields stay as they were, so bytes written before the rename still line up with the
// tree.
void RenameField(TypeTree& tree, const char* from, const char* to)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        if (std::strcmp(tree.GetString(tree.GetNode(i).nameOffset), from) == 0)
        {
            uint32_t offset = 0;
            tree.InternString(to, offset);
            tree.GetNode(i).nameOffset = offset;
        }
    }
}

// Owns one settings object for the length of a scope. It is not installed in the manager table;
// tests that need the engine to find the settings use InstallSettings instead.
struct SettingsObject
{
    SettingsObject()
    {
        object = static_cast<Physics2DSettings*>(Object::Produce(TypeOf<Physics2DSettings>(), 0, kMemManager, kCreateOnMainThread));
        object->Reset();
    }
    ~SettingsObject() { DestroyObjectChecked(object); }
    Physics2DSettings* operator->() const { return object; }
    Physics2DSettings& operator*() const { return *object; }
    Physics2DSettings* object;
};

using Physics2DSettingsTest = Physics2DEngineTest;
}

TEST_F(Physics2DSettingsTest, ResetFillsTheSolverTuningFromTheDefaults)
{
    // The record is global, so it is first filled with ones. Twelve of the thirteen defaults
    // differ from 1 and can match below only if creating the settings wrote them.
    GetBox2DTuning() = Box2DTuning{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    SettingsObject settings;
    const Box2DTuning& tuning = GetBox2DTuning();
    // The squares have to agree with their bases: 100 * 100 = 10000 and 6.2831855 * 6.2831855 =
    // 39.47842. The angles are radians: 0.13962634 is 8 degrees and 0.034906585 is 2 degrees.
    const float expected[13] = {0.01f, 1.0f, 0.2f, 0.13962634f, 100.0f, 10000.0f, 6.2831855f, 39.47842f, 0.2f, 0.75f, 0.5f, 0.01f, 0.034906585f};
    // The order here must match the order of the expected array, since the loop compares by index
    // and reports only that index.
    const float actual[13] = {tuning.polygonRadius, tuning.velocityThreshold, tuning.maxLinearCorrection, tuning.maxAngularCorrection,
                              tuning.maxTranslation, tuning.maxTranslationSquared, tuning.maxRotation, tuning.maxRotationSquared,
                              tuning.baumgarte, tuning.toiBaumgarte, tuning.timeToSleep, tuning.linearSleepTolerance,
                              tuning.angularSleepTolerance};
    for (int i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ(expected[i], actual[i]) << "tuning value " << i;
    EXPECT_EQ(Vector2f(0.0f, -9.81f), settings->GetGravity());
    EXPECT_EQ(8, settings->GetVelocityIterations());
    EXPECT_EQ(3, settings->GetPositionIterations());
    EXPECT_TRUE(settings->GetQueriesHitTriggers());
    EXPECT_TRUE(settings->GetQueriesStartInColliders());
    EXPECT_FALSE(settings->GetChangeStopsCallbacks());
    // Pairs each layer with its mirror, 0 with 31, 1 with 30 and so on, so every layer is looked
    // at and no pair starts out ignored.
    for (int a = 0; a < Physics2DSettings::kLayerCount; ++a)
        EXPECT_FALSE(settings->GetIgnoreLayerCollision(a, 31 - a));
}

TEST_F(Physics2DSettingsTest, TheConsistencyCheckClampsTuningAndIterationsWithOneWarningEach)
{
    struct Case
    {
        float penetration;
        int32_t iterations;
        float expectedPenetration;
        int32_t expectedIterations;
        // One warning for the penetration and one for each of the two iteration counts. The row
        // with 5.0 and 0 breaks all three rules and expects 3; the row with 1001 breaks only the
        // two counts and expects 2.
        size_t warnings;
    };
    // NaN has no nearest bound to be clamped to, so it takes the default of 0.01 rather than
    // 0.0001 or 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A count in the millions would hold one fixed step for minutes: 1000 at most.
    const Case cases[] = {{5.0f, 0, 1.0f, 1, 3},      {0.0f, -4, 0.0001f, 1, 3},         {0.5f, 6, 0.5f, 6, 0},
                          {nan, 1, 0.01f, 1, 1},       {0.5f, 1000, 0.5f, 1000, 0},        {0.5f, 1001, 0.5f, 1000, 2},
                          {0.5f, 0x7FFFFFFF, 0.5f, 1000, 2}};
    for (const Case& c : cases)
    {
        SettingsObject settings;
        // The setters keep values that are out of range. Clamping happens in CheckConsistency,
        // which is why the warnings can be counted there.
        settings->SetMinPenetrationForPenalty(c.penetration);
        settings->SetIterations(c.iterations, c.iterations);
        // Capturing starts after the setters, so the count covers the messages of the check alone.
        LogCapture log;
        settings->CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedPenetration, settings->GetMinPenetrationForPenalty()) << c.penetration;
        EXPECT_EQ(c.expectedIterations, settings->GetVelocityIterations()) << c.iterations;
        EXPECT_EQ(c.expectedIterations, settings->GetPositionIterations()) << c.iterations;
        EXPECT_EQ(c.warnings, log.Messages().size()) << c.penetration << " " << c.iterations;
        if (c.iterations == 0x7FFFFFFF)
            EXPECT_EQ(1u, log.Count("velocity iterations of 2147483647 is out of range; 1000 is used instead."));
        // The clamped value has to reach the solver as well: the minimum penetration ends up in
        // the tuning's polygonRadius.
        settings->ApplyToSolver();
        EXPECT_FLOAT_EQ(c.expectedPenetration, GetBox2DTuning().polygonRadius);
    }
}

TEST_F(Physics2DSettingsTest, LayersOutsideTheMatrixCollideWithAnError)
{
    SettingsObject settings;
    // Each pair has at least one number outside 0 to 31: one below the range, one just past it,
    // and one with both past it. The answer is false, meaning not ignored, and each call logs one
    // error.
    for (const auto& [a, b] : {std::pair{-1, 0}, std::pair{0, 32}, std::pair{32, 32}})
    {
        LogCapture log;
        EXPECT_FALSE(settings->GetIgnoreLayerCollision(a, b)) << a << " " << b;
        EXPECT_EQ(1u, log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31")) << a << " " << b;
    }
}

TEST_F(Physics2DSettingsTest, AGravityThatIsNotFiniteBecomesTheDefaultWithAWarning)
{
    SettingsObject settings;
    // One bad component is enough: x is a plain 0 here, and the warning prints the vector with
    // both its components.
    settings->SetGravity(Vector2f(0.0f, std::numeric_limits<float>::quiet_NaN()));
    LogCapture log;
    settings->CheckConsistency();
    EXPECT_EQ(Vector2f(0.0f, -9.81f), settings->GetGravity());
    EXPECT_EQ(1u, log.Count("gravity of (0, nan) is not finite; (0, -9.81) is used instead."));
    settings->SetGravity(Vector2f(0.0f, -1.0f));
    // Without this the warning from the first check would still be in the log, and the test for an
    // empty log would fail on it.
    log.Clear();
    settings->CheckConsistency();
    EXPECT_EQ(Vector2f(0.0f, -1.0f), settings->GetGravity());
    EXPECT_TRUE(log.Messages().empty());
    settings->SetGravity(Vector2f(0.0f, -9.81f));
}

TEST_F(Physics2DSettingsTest, TheStoredFieldsFollowTheStoredOrder)
{
    SettingsObject settings;
    const TypeTree tree = ObjectTypeTree(*settings, sizeof(Physics2DSettings));
    // This order is the stored format. Moving, adding or renaming a field changes what existing
    // data means, so such a change needs this list and the version below looked at together.
    const std::vector<std::string> expected = {"m_Gravity", "m_DefaultMaterial", "m_VelocityIterations", "m_PositionIterations",
                                               "m_VelocityThreshold", "m_MaxLinearCorrection", "m_MaxAngularCorrection",
                                               "m_MaxTranslationSpeed", "m_MaxRotationSpeed", "m_MinPenetrationForPenalty",
                                               "m_BaumgarteScale", "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep",
                                               "m_LinearSleepTolerance", "m_AngularSleepTolerance", "m_QueriesHitTriggers",
                                               "m_QueriesStartInColliders", "m_ChangeStopsCallbacks", "m_LayerCollisionMatrix"};
    EXPECT_EQ(expected, TopLevelFieldNames(tree));
    const TypeTreeIterator material = TypeTree::FindNodeByPath(tree.Root(), "m_DefaultMaterial");
    ASSERT_TRUE(material);
    // The material is stored as a reference to another object, not as its contents.
    EXPECT_STREQ("PPtr<PhysicsMaterial2D>", tree.GetString(material.GetNode().typeOffset));
    // Version 2 is what separates the current field names from the old ones; the next test sets it
    // to 1 to have the old name read.
    EXPECT_EQ(2, tree.GetNode(0).version);
    EXPECT_NE(0u, TypeTree::FindNodeByPath(tree.Root(), "m_Gravity").GetNode().metaFlags & 0x200000u);
}

TEST_F(Physics2DSettingsTest, OldDataNamesTheQuerySwitchesAfterRaycasts)
{
    SettingsObject written;
    // The tree describes what the stream contains. Changing the tree while keeping the bytes is
    // how this test makes data that looks old.
    TypeTree tree = ObjectTypeTree(*written, sizeof(Physics2DSettings));
    // Written as true, then flipped in the bytes: only a read of the old
    // names can see the stored false.
    RenameField(tree, "m_QueriesHitTriggers", "m_RaycastsHitTriggers");
    tree.GetNode(0).version = 1;
    Bytes bytes = WriteObjectBytes(*written);
    // Looked up by the old name because the tree has already been renamed. The position is the sum
    // of the stored sizes of the fields in front of it.
    const size_t offset = StreamOffsetOf(tree, "m_RaycastsHitTriggers");
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = 0;

    // A fresh object starts with both switches true, so a false here can only have come from the
    // changed byte.
    SettingsObject read;
    ConvertObjectBytes(bytes, tree, *read);
    EXPECT_FALSE(read->GetQueriesHitTriggers());
    // The switch stored next keeps its true, which shows that the renamed field was read at its
    // proper size and the following one still lines up.
    EXPECT_TRUE(read->GetQueriesStartInColliders());

    // Under the current version the old name is unknown: the value stays.
    tree.GetNode(0).version = 2;
    // A third object is needed because the second already holds false and could not show that the
    // value was left alone.
    SettingsObject current;
    ConvertObjectBytes(bytes, tree, *current);
    EXPECT_TRUE(current->GetQueriesHitTriggers());
}

TEST_F(Physics2DSettingsTest, GravityWakesOnlyDynamicBodiesThatFeelIt)
{
    Physics2DSettings& settings = InstallSettings();
    Rigidbody2D* pulled = MakeBody("Pulled", Vector3f(0, 0, 0));
    Rigidbody2D* weightless = MakeBody("Weightless", Vector3f(2, 0, 0));
    Rigidbody2D* kinematic = MakeBody("Kinematic", Vector3f(4, 0, 0));
    weightless->SetGravityScale(0.0f);
    kinematic->SetBodyType(kRigidbodyKinematic, false);
    // All three start asleep, so a body found awake later was woken by the gravity change.
    for (Rigidbody2D* body : {pulled, weightless, kinematic})
        body->SetSleeping(true);

    // Gravity really changes here, from -9.81 to 0, and the world receives it, yet a body without
    // any pull has no reason to wake.
    settings.SetGravity(Vector2f(0.0f, 0.0f));
    EXPECT_TRUE(pulled->IsSleeping());
    EXPECT_EQ(0.0f, GetPhysics2DSolverWorld()->GetGravity().y);

    // Now there is a pull again. The body with a gravity scale of 0 and the kinematic body are not
    // moved by it and sleep on.
    settings.SetGravity(Vector2f(0.0f, -1.0f));
    EXPECT_FALSE(pulled->IsSleeping());
    EXPECT_TRUE(weightless->IsSleeping());
    EXPECT_TRUE(kinematic->IsSleeping());
    EXPECT_FLOAT_EQ(-1.0f, GetPhysics2DSolverWorld()->GetGravity().y);
}

TEST_F(Physics2DSettingsTest, AwakeningPushesGravityAndTuning)
{
    Physics2DSettings& settings = InstallSettings();
    settings.SetMinPenetrationForPenalty(0.05f);
    // The world's gravity is changed behind the settings' back, so the -9.81 expected below can
    // only be pushed by AwakeAfterLoad.
    GetPhysics2DSolverWorld()->SetGravity(b2Vec2(0.0f, 0.0f));
    settings.AwakeAfterLoad(0);
    EXPECT_FLOAT_EQ(-9.81f, GetPhysics2DSolverWorld()->GetGravity().y);
    EXPECT_FLOAT_EQ(0.05f, GetBox2DTuning().polygonRadius);
}
