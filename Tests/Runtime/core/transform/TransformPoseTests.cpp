/*
 * Checks the pose arithmetic of transforms: how a scale is classified, how world position,
 * rotation and scale are built up through the parents, and how world-space setters are turned back
 * into local values. Most tests build a small parent chain through the fixture's scene, set local
 * poses with easily traced numbers and compare the world results. Results pass through several
 * float multiplications, so they are mostly compared by the tolerance helpers, and rotations only
 * up to sign. The scene destroys what it created when the fixture goes, while the message log is
 * static and has to be cleared before each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/core/transform/TransformTestScene.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// The axis must have unit length, or the result is not a unit quaternion. Dividing by 360 instead
// of 180 gives half the angle in radians: 90 degrees becomes 0.785, so the sine and cosine are
// both about 0.707.
Quaternionf PoseAxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * kPi / 360.0f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// q and -q describe the same rotation, so the absolute dot product is compared with 1. Both inputs
// must be unit quaternions. The dot product is the cosine of half the angle between them, so a
// tolerance of 1e-5 accepts a difference of about half a degree.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b)
{
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-5f);
}

TEST(TransformScaleType, FromLocalScale)
{
    struct Case
    {
        Vector3f scale;
        TransformScaleType type;
    };
    // 1.00005 is close enough to 1 to count as no scale. One or three negative axes mirror the
    // space, while two amount to a rotation and are merely non-uniform. Negative zero counts as
    // negative although -0.0f < 0 is false, so the sign bit decides and not a comparison.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(2, 2, 2), kUniformScaleTransform},
        {Vector3f(1, 1, 1.00005f), kNoScaleTransform},
        {Vector3f(1, 2, 1), kNonUniformScaleTransform},
        {Vector3f(-1, -1, -1), kOddNegativeScaleTransform},
        {Vector3f(-1, -1, 1), kNonUniformScaleTransform},
        {Vector3f(-0.0f, 1, 1), kOddNegativeScaleTransform},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransformHierarchy::CalculateScaleType(c.scale), c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

class TransformPoseTest : public testing::Test
{
protected:
    // The log is static and outlives the fixture, so entries from an earlier test would still be
    // in it.
    void SetUp() override { TransformMessageRecorder::s_Log.clear(); }

    TransformTestScene scene;
};

TEST_F(TransformPoseTest, WorldScaleTypeCombinesMirrors)
{
    Transform* a = scene.AddTransform("A");
    Transform* b = scene.AddTransform("B", a);
    Transform* c = scene.AddTransform("C", b);
    a->SetLocalScale(Vector3f(-1, 1, 1));
    c->SetLocalScale(Vector3f(2, 2, 2));
    // Only A mirrors here. C's uniform scale of 2 does not hide the mirror inherited from two
    // levels up.
    TransformAccess access = c->GetTransformAccess();
    EXPECT_EQ(TransformHierarchy::GetWorldScaleType(*access.hierarchy, access.index), kOddNegativeScaleTransform);
    // A second mirror, on another axis and another node, cancels the first: the number of negative
    // axes along the chain is now even, and the result is plain non-uniform, as for (-1, -1, 1) in
    // the table above.
    b->SetLocalScale(Vector3f(1, 1, -1));
    access = c->GetTransformAccess();
    EXPECT_EQ(TransformHierarchy::GetWorldScaleType(*access.hierarchy, access.index), kNonUniformScaleTransform);
}

TEST_F(TransformPoseTest, LocalRotationIsNormalised)
{
    Transform* t = scene.AddTransform("T");
    // A zero quaternion has no length to divide by, so identity is stored instead of NaN. The
    // length-2 quaternion below is divided down to unit length.
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    t->SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
}

TEST_F(TransformPoseTest, WorldQueriesWalkTheParents)
{
    Transform* parent = scene.AddTransform("Parent");
    Transform* child = scene.AddTransform("Child", parent);
    parent->SetLocalTRS(Vector3f(1, 2, 3), PoseAxisAngle(Vector3f(0, 0, 1), 90.0f), Vector3f(2, 2, 2));
    child->SetLocalPosition(Vector3f(1, 0, 0));
    child->SetLocalRotation(PoseAxisAngle(Vector3f(1, 0, 0), 90.0f));

    // The parent scales (1, 0, 0) to (2, 0, 0), turns it 90 degrees about z to (0, 2, 0) and adds
    // (1, 2, 3), which gives (1, 4, 3).
    ExpectNear(child->GetPosition(), Vector3f(1, 4, 3));
    // The parent's rotation stands on the left, because the child's own rotation is applied first.
    const Quaternionf expectedRotation = PoseAxisAngle(Vector3f(0, 0, 1), 90.0f) * PoseAxisAngle(Vector3f(1, 0, 0), 90.0f);
    ExpectSameRotation(child->GetRotation(), expectedRotation);
    // The point is taken through two routes that must agree, the walk over the parents and the
    // matrix; both lead to (1, 4, 5).
    ExpectNear(child->TransformPoint(Vector3f(0, 1, 0)), child->GetLocalToWorldMatrix().MultiplyPoint3(Vector3f(0, 1, 0)));
    ExpectNear(child->InverseTransformPoint(child->TransformPoint(Vector3f(3, -1, 2))), Vector3f(3, -1, 2));
    ExpectNear(child->GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(1, 4, 3)), Vector3f(0, 0, 0));
    ExpectNear(child->GetWorldToLocalMatrixNoScale().MultiplyPoint3(child->GetLocalToWorldMatrixNoScale().MultiplyPoint3(Vector3f(5, 6, 7))),
               Vector3f(5, 6, 7));

    // World setters must undo the parent's pose. (-3, 0, 1) less (1, 2, 3) is (-4, -2, -2), turned
    // back by 90 degrees it is (-2, 4, -2), and halved it gives the local position (-1, 2, -1).
    child->SetPosition(Vector3f(-3, 0, 1));
    ExpectNear(child->GetPosition(), Vector3f(-3, 0, 1));
    child->SetRotation(Quaternionf(0, 0, 0, 1));
    ExpectSameRotation(child->GetRotation(), Quaternionf(0, 0, 0, 1));
    child->SetPositionAndRotation(Vector3f(4, 4, 4), PoseAxisAngle(Vector3f(0, 1, 0), 30.0f));
    ExpectNear(child->GetPosition(), Vector3f(4, 4, 4));
    ExpectSameRotation(child->GetRotation(), PoseAxisAngle(Vector3f(0, 1, 0), 30.0f));
}

TEST_F(TransformPoseTest, MirroringParentFlipsRotationAxesAndDirections)
{
    Transform* parent = scene.AddTransform("Parent");
    Transform* child = scene.AddTransform("Child", parent);
    const Quaternionf parentRotation = PoseAxisAngle(Vector3f(0, 1, 0), 45.0f);
    parent->SetLocalRotation(parentRotation);
    parent->SetLocalScale(Vector3f(-1, 1, 1));

    // The child's local rotation is identity, so the parent's mirror leaves nothing to flip and
    // the parent's rotation comes through unchanged.
    ExpectSameRotation(child->GetRotation(), parentRotation);
    // Directions do take the sign of the scale: x is mirrored to -x first and only then rotated by
    // 45 degrees, giving about (-0.707, 0, 0.707).
    ExpectNear(child->TransformDirection(Vector3f(1, 0, 0)), RotateVectorByQuat(parentRotation, Vector3f(-1, 0, 0)));
}

TEST_F(TransformPoseTest, ZeroScaleParentGivesNoInfinities)
{
    Transform* parent = scene.AddTransform("Parent");
    Transform* child = scene.AddTransform("Child", parent);
    parent->SetLocalScale(Vector3f(0, 1, 1));
    child->SetLocalPosition(Vector3f(1, 1, 1));

    const Vector3f local = child->InverseTransformPoint(Vector3f(5, 2, 3));
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
    // The zero axis is inverted as if its scale were 1: x is 5 - 1 = 4, just as y is 2 - 1 and z
    // is 3 - 1.
    ExpectNear(local, Vector3f(4, 1, 2));
    const Matrix4x4f worldToLocal = child->GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(worldToLocal[i])) << i;
    // With x scaled to zero no local position can reach world x = 7, so only a finite result is
    // asked for.
    child->SetPosition(Vector3f(7, 2, 2));
    EXPECT_TRUE(std::isfinite(child->GetLocalPosition().x));
}

TEST_F(TransformPoseTest, LossyScaleOfRotatedChild)
{
    Transform* parent = scene.AddTransform("Parent");
    Transform* child = scene.AddTransform("Child", parent);
    parent->SetLocalScale(Vector3f(1, 3, 1));
    child->SetLocalRotation(PoseAxisAngle(Vector3f(0, 0, 1), 90.0f));
    child->SetLocalScale(Vector3f(2, 1, 1));
    // Turned 90 degrees about z, the child's x axis lies along the parent's y, so its length is 2
    // * 3 = 6. Its y axis lies along the parent's x and stays 1.
    ExpectNear(child->GetWorldScaleLossy(), Vector3f(6, 1, 1));
}

TEST_F(TransformPoseTest, KeepingWorldPoseAcrossScaledParents)
{
    Transform* a = scene.AddTransform("A");
    Transform* b = scene.AddTransform("B");
    Transform* child = scene.AddTransform("Child", a);
    // Both parents scale uniformly, so the pose can be kept in full. A non-uniform scale above a
    // rotated child can produce shear, which position, rotation and scale cannot express.
    a->SetLocalTRS(Vector3f(1, 0, 0), PoseAxisAngle(Vector3f(0, 0, 1), 30.0f), Vector3f(2, 2, 2));
    b->SetLocalTRS(Vector3f(0, 5, 0), PoseAxisAngle(Vector3f(1, 0, 0), 60.0f), Vector3f(0.5f, 0.5f, 0.5f));
    child->SetLocalTRS(Vector3f(1, 1, 1), PoseAxisAngle(Vector3f(0, 1, 0), 20.0f), Vector3f(1, 2, 3));
    const Vector3f position = child->GetPosition();
    const Quaternionf rotation = child->GetRotation();
    const Vector3f scale = child->GetWorldScaleLossy();

    ASSERT_TRUE(child->SetParent(b));
    ExpectNear(child->GetPosition(), position);
    ExpectSameRotation(child->GetRotation(), rotation);
    ExpectNear(child->GetWorldScaleLossy(), scale);
    // The world scale is 2 * (1, 2, 3) = (2, 4, 6). Under a parent of scale 0.5 the local scale
    // has to double it to (4, 8, 12).
    ExpectNear(child->GetLocalScale(), Vector3f(4, 8, 12));

    // This mode keeps the local values instead of the world pose, and for a root local and world
    // position are the same.
    ASSERT_TRUE(child->SetParent(nullptr, Transform::kLocalPositionStays));
    ExpectNear(child->GetPosition(), child->GetLocalPosition());
}

TEST_F(TransformPoseTest, AwakeWritesStagingPoseIntoTheNode)
{
    Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread));
    t->SetLocalPosition(Vector3f(1, 2, 3));  // no hierarchy yet: staging only
    t->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(t->GetHierarchyInternal(), nullptr);
    // Awaking creates the node and moves the staged pose into it. The scale type must be set along
    // with the scale, which is why entry 0, the root's node, is checked as uniform.
    t->AwakeAfterLoad(0);
    ASSERT_NE(t->GetHierarchyInternal(), nullptr);
    EXPECT_EQ(t->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(t->GetHierarchyInternal()->scaleTypes[0], uint32_t(kUniformScaleTransform));
    // The object was not made through the scene, so the scene's destructor does not know it.
    DestroyObjectChecked(t);
}

TEST_F(TransformPoseTest, SetWorldTRSReportsChanges)
{
    Transform* parent = scene.AddTransform("Parent");
    Transform* child = scene.AddTransform("Child", parent);
    parent->SetLocalPosition(Vector3f(0, 0, 10));
    TransformAccess access = child->GetTransformAccess();
    EXPECT_TRUE(Transform::SetWorldTRS(*access.hierarchy, access.index, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Matrix3x3f::identity));
    // The parent sits at z = 10, so world z 3 becomes local 3 - 10 = -7.
    ExpectNear(child->GetLocalPosition(), Vector3f(1, 2, -7));
    // Writing the same pose again changes nothing, and the return value has to say so.
    EXPECT_FALSE(Transform::SetWorldTRS(*access.hierarchy, access.index, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Matrix3x3f::identity));
    EXPECT_TRUE(TransformMessageRecorder::s_Log.empty());
}
}
