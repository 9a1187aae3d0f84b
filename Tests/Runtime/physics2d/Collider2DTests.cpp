// Colliders in the 2D world: on which body their fixtures live, when they
// are rebuilt, their density and material, the box and circle shapes under
// scaled and rotated parents, their stored forms, and the pair filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/objects/ObjectCloning.h"
#include "Runtime/physics2d/BoxCollider2D.h"
#include "Runtime/physics2d/CircleCollider2D.h"
#include "Runtime/physics2d/ContactFilter2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/PhysicsMaterial2D.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"
#include "Tests/Runtime/physics2d/Physics2DTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Materials are components of no game object, so the fixture lists those it makes by instance ID
// and destroys them itself.
class Collider2DTest : public Physics2DEngineTest
{
protected:
    // Looks each material up by ID instead of keeping pointers, because a test may already have
    // destroyed one, as MaterialsComeFromTheColliderTheBodyOrTheSettings does with the collider's
    // own. Such an ID finds nothing and is skipped, where a kept pointer would dangle. The base
    // class tears down last, after the materials are gone.
    void TearDown() override
    {
        for (InstanceID id : m_Materials)
        {
            if (Object* material = FindObjectByInstanceID(id, true))
                DestroyObjectChecked(material);
        }
        m_Materials.clear();
        Physics2DEngineTest::TearDown();
    }

    // The box joins its object first and is sized afterwards, so the object's transform and any
    // body above it should be set up before the call if the test wants one build in the final
    // pose.
    BoxCollider2D* AddBox(GameObject& gameObject, const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(gameObject, "BoxCollider2D", nullptr));
        box->SetSize(size);
        return box;
    }

    CircleCollider2D* AddCircle(GameObject& gameObject, float radius = 0.5f)
    {
        CircleCollider2D* circle = static_cast<CircleCollider2D*>(AddComponent(gameObject, "CircleCollider2D", nullptr));
        circle->SetRadius(radius);
        return circle;
    }

    // A material as loaded data would give it, with its values checked.
    PhysicsMaterial2D* MakeMaterial(float friction, float bounciness, bool check = true)
    {
        // This first object only supplies bytes in the stored layout and is destroyed once they
        // are written. Patching those bytes lets negative, oversized and NaN values reach the
        // second object exactly as given.
        PhysicsMaterial2D* written =
            static_cast<PhysicsMaterial2D*>(Object::Produce(TypeOf<PhysicsMaterial2D>(), 0, kMemBaseObject, kCreateOnMainThread));
        written->Reset();
        Bytes bytes = WriteObjectBytes(*written);
        DestroyObjectChecked(written);
        // The two floats close the stored form.
        std::memcpy(&bytes[bytes.size() - 8], &friction, 4);
        std::memcpy(&bytes[bytes.size() - 4], &bounciness, 4);
        PhysicsMaterial2D* material =
            static_cast<PhysicsMaterial2D*>(Object::Produce(TypeOf<PhysicsMaterial2D>(), 0, kMemBaseObject, kCreateOnMainThread));
        material->Reset();
        ReadObjectBytes<BinaryReadTransfer>(bytes, *material);
        // With check false the bad values stay in the material, which a test needs when the repair
        // is to happen later, on a copy.
        if (check)
            material->CheckConsistency();
        m_Materials.push_back(material->GetInstanceID());
        return material;
    }

    std::vector<InstanceID> m_Materials;
};

// A rotation quaternion holds the sine and cosine of half the angle, hence the factor 0.5 after
// the change to radians. For 45 degrees half is about 0.3927, giving z = 0.3827 and w = 0.9239.
Quaternionf AboutZ(float degrees)
{
    const float half = degrees * 0.017453292f * 0.5f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}

// Uses EXPECT because a gtest ASSERT can't stand in a function that returns a value. An empty list
// records a failure and returns null; with several fixtures the failure is recorded and the first
// is returned.
b2Fixture* OnlyFixture(const Collider2D& collider)
{
    EXPECT_EQ(1u, collider.GetFixtures().size());
    return collider.GetFixtures().empty() ? nullptr : collider.GetFixtures()[0];
}

// Needs a collider that has a fixture with a polygon shape, as a box does; a circle must not be
// passed, since the cast is unchecked. The reference points into the fixture, so it ends with the
// next rebuild. Tests that move or change a collider call this again instead of keeping it.
const b2PolygonShape& PolygonOf(const Collider2D& collider)
{
    return *static_cast<const b2PolygonShape*>(OnlyFixture(collider)->GetShape());
}

// Searches the corners in any order, so tests don't depend on where the solver starts the polygon.
// Each axis may be off by less than 1e-4, which absorbs rounding from rotations and scales.
bool HasVertex(const b2PolygonShape& shape, float x, float y)
{
    for (int32_t i = 0; i < shape.m_count; ++i)
    {
        if (std::fabs(shape.m_vertices[i].x - x) < 1e-4f && std::fabs(shape.m_vertices[i].y - y) < 1e-4f)
            return true;
    }
    return false;
}

// Whether the filter let the two colliders' fixtures have a contact.
bool HaveContact(const Collider2D& a, const Collider2D& b)
{
    // Box2D lists a contact once the bounding boxes of two fixtures overlap and the filter agrees,
    // so a hit doesn't prove that the shapes touch. The list is updated by a step, which is why
    // callers run Step first. Fixtures are matched by the collider in their user data, in either
    // order, as the solver decides which one is A.
    for (const b2Contact* contact = GetPhysics2DSolverWorld()->GetContactList(); contact != nullptr; contact = contact->GetNext())
    {
        const void* first = contact->GetFixtureA()->GetUserData();
        const void* second = contact->GetFixtureB()->GetUserData();
        if ((first == &a && second == &b) || (first == &b && second == &a))
            return true;
    }
    return false;
}
}

TEST_F(Collider2DTest, AColliderWithoutABodySitsOnTheGroundWithTheWorldMatrix)
{
    GameObject* parent = MakeObject("Parent", Vector3f(3, 4, 0));
    GameObject* child = MakeObject("Child", Vector3f(3, 4, 0), parent);
    // The child sits on the parent's origin, so this scale widens the box without moving it: a 1
    // by 1 box becomes 2 by 1 around (3, 4), with x from 2 to 4 and y from 3.5 to 4.5.
    parent->GetTransform()->SetLocalScale(Vector3f(2, 1, 1));
    BoxCollider2D* box = AddBox(*child);
    b2Fixture* fixture = OnlyFixture(*box);
    ASSERT_NE(nullptr, fixture);
    EXPECT_EQ(GetPhysics2DGroundBody(), fixture->GetBody());
    EXPECT_EQ(nullptr, box->GetAttachedRigidbody(false));
    EXPECT_TRUE(HasVertex(PolygonOf(*box), 2.0f, 3.5f));
    EXPECT_TRUE(HasVertex(PolygonOf(*box), 4.0f, 4.5f));

    // Moving a collider on the ground body moves its fixture with it.
    parent->GetTransform()->SetPosition(Vector3f(0, 0, 0));
    // Only the parent was moved, yet the child's fixture must follow, since its vertices hold
    // world positions: the centre is now (0, 0), with the same half sizes of 1 and 0.5.
    EXPECT_TRUE(HasVertex(PolygonOf(*box), -1.0f, -0.5f));
    EXPECT_TRUE(HasVertex(PolygonOf(*box), 1.0f, 0.5f));
}

TEST_F(Collider2DTest, AColliderOnItsBodysObjectKeepsItsFixtureWhenMoved)
{
    GameObject* object = MakeObject("Body", Vector3f(5, 5, 0));
    // The rotation and position are not zero on purpose: if the pose were also put into the
    // fixture, the corners checked below would not be at plain half sizes.
    object->GetTransform()->SetRotation(AboutZ(30.0f));
    Rigidbody2D* body = AddBody(*object);
    BoxCollider2D* box = AddBox(*object, Vector2f(2, 1));
    b2Fixture* fixture = OnlyFixture(*box);
    ASSERT_NE(nullptr, fixture);
    EXPECT_EQ(body->GetBody(), fixture->GetBody());
    EXPECT_EQ(body, box->GetAttachedRigidbody(false));
    // The body carries the pose: the fixture keeps only the size.
    EXPECT_TRUE(HasVertex(PolygonOf(*box), 1.0f, 0.5f));
    EXPECT_TRUE(HasVertex(PolygonOf(*box), -1.0f, -0.5f));

    object->GetTransform()->SetPosition(Vector3f(-2, 1, 0));
    object->GetTransform()->SetRotation(AboutZ(-60.0f));
    // Compares fixture addresses: the same pointer as before the move means that the fixture was
    // kept and the pose went to the solver body instead.
    EXPECT_EQ(fixture, OnlyFixture(*box)) << "moving the body's own object does not rebuild";
    EXPECT_NEAR(-2.0f, body->GetBody()->GetPosition().x, 1e-5f);
}

TEST_F(Collider2DTest, FixturesFollowTheBodyThatGovernsTheirObject)
{
    Rigidbody2D* first = MakeBody("First", Vector3f(0, 0, 0));
    Rigidbody2D* second = MakeBody("Second", Vector3f(10, 0, 0));
    GameObject* child = MakeObject("Child", Vector3f(1, 0, 0), &first->GetGameObject());
    CircleCollider2D* circle = AddCircle(*child);
    // The child has no body of its own, so the one on its parent governs it, and the circle's
    // centre is given in that body's frame: 1 to the right of it.
    EXPECT_EQ(first->GetBody(), OnlyFixture(*circle)->GetBody());
    EXPECT_NEAR(1.0f, static_cast<const b2CircleShape*>(OnlyFixture(*circle)->GetShape())->m_p.x, 1e-5f);

    // The same local pose under another body: the matrix would match, the body does not.
    child->GetTransform()->SetParent(second->GetGameObject().GetTransform(), Transform::kLocalPositionStays);
    // The local position (1, 0) is kept, so the circle's centre relative to its body is 1 before
    // and after. A rebuild decided by comparing matrices alone would leave the fixture on the
    // first body.
    EXPECT_EQ(second->GetBody(), OnlyFixture(*circle)->GetBody());
    EXPECT_EQ(0, first->GetBody()->GetFixtureCount());

    // Without its body the collider falls back to the ground body.
    DestroyObjectChecked(second);
    // Just the body component was destroyed. Its game object still parents the child, so the
    // circle's world x is 10 + 1 = 11, which is also its position on the ground body.
    EXPECT_EQ(GetPhysics2DGroundBody(), OnlyFixture(*circle)->GetBody());
    EXPECT_NEAR(11.0f, static_cast<const b2CircleShape*>(OnlyFixture(*circle)->GetShape())->m_p.x, 1e-5f);
}

TEST_F(Collider2DTest, DensityCountsOnlyForDynamicBodiesWithAutomaticMass)
{
    struct Case
    {
        int32_t type;
        bool autoMass;
        float expected;
    };
    // The density of 3 set below is used in the first row alone. A fixed mass or a kinematic body
    // leaves the fixture at 1, whatever the collider stores.
    const Case cases[] = {{kRigidbodyDynamic, true, 3.0f}, {kRigidbodyDynamic, false, 1.0f}, {kRigidbodyKinematic, true, 1.0f}};
    for (const Case& c : cases)
    {
        Rigidbody2D* body = MakeBody("Body", Vector3f(0, 0, 0));
        body->SetUseAutoMass(c.autoMass);
        BoxCollider2D* box = AddBox(body->GetGameObject());
        box->SetDensity(3.0f);
        // The type is set last, when the box and its density are already in place, so the fixture
        // must have the right density after a type change and not merely when it is first built.
        body->SetBodyType(c.type, true);
        EXPECT_FLOAT_EQ(c.expected, OnlyFixture(*box)->GetDensity()) << "type " << c.type << " auto " << c.autoMass;
    }
    // A ground-body collider has density 1.
    BoxCollider2D* ground = AddBox(*MakeObject("Ground", Vector3f(0, 0, 0)));
    EXPECT_FLOAT_EQ(1.0f, OnlyFixture(*ground)->GetDensity());
}

TEST_F(Collider2DTest, MaterialsComeFromTheColliderTheBodyOrTheSettings)
{
    Rigidbody2D* body = MakeBody("Body", Vector3f(0, 0, 0));
    BoxCollider2D* box = AddBox(body->GetGameObject());
    // These are the same values that Reset gives a material: friction 0.4 and bounciness 0.
    EXPECT_FLOAT_EQ(0.4f, OnlyFixture(*box)->GetFriction()) << "no material anywhere";
    EXPECT_FLOAT_EQ(0.0f, OnlyFixture(*box)->GetRestitution());

    PhysicsMaterial2D* bodyMaterial = MakeMaterial(0.25f, 0.5f);
    body->SetMaterial(PPtr<PhysicsMaterial2D>(bodyMaterial));
    EXPECT_FLOAT_EQ(0.25f, OnlyFixture(*box)->GetFriction()) << "the body's material reaches its colliders at once";
    EXPECT_FLOAT_EQ(0.5f, OnlyFixture(*box)->GetRestitution());

    PhysicsMaterial2D* own = MakeMaterial(0.9f, 0.0f);
    box->SetMaterial(PPtr<PhysicsMaterial2D>(own));
    // On a collider the new material is followed by an explicit refresh, whereas the body's
    // SetMaterial above passed its values to the fixtures without one.
    box->RefreshMaterial();
    EXPECT_FLOAT_EQ(0.9f, OnlyFixture(*box)->GetFriction()) << "the collider's own material wins";

    // A material that is gone gives way to the next source.
    DestroyObjectChecked(own);
    // The collider still refers to the destroyed material, so the refresh has to find that
    // reference empty and go on to the body's material, with friction 0.25.
    box->RefreshMaterial();
    EXPECT_FLOAT_EQ(0.25f, OnlyFixture(*box)->GetFriction());
}

TEST_F(Collider2DTest, LoadedMaterialValuesAreClamped)
{
    struct Case
    {
        float friction, bounciness, expectedFriction, expectedBounciness;
    };
    // NaN is neither below nor above a bound, so there is no nearest limit to clamp it to. That is
    // why it gives 0.4 for friction and 0 for bounciness, while -1 becomes 0 and 200000 becomes
    // 100000.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A value that is not a number takes the reset value.
    const Case cases[] = {{-1.0f, 200000.0f, 0.0f, 100000.0f}, {0.5f, 0.25f, 0.5f, 0.25f}, {nan, 100000.0f, 0.4f, 100000.0f}, {0.5f, nan, 0.5f, 0.0f}};
    for (const Case& c : cases)
    {
        const PhysicsMaterial2D* material = MakeMaterial(c.friction, c.bounciness);
        EXPECT_FLOAT_EQ(c.expectedFriction, material->GetFriction());
        EXPECT_FLOAT_EQ(c.expectedBounciness, material->GetBounciness());
    }
    // Both values of 3 lie within the limits and differ from the defaults, so the results below
    // can come from Reset alone and not from the clamping.
    PhysicsMaterial2D* reset = MakeMaterial(3.0f, 3.0f);
    reset->Reset();
    EXPECT_FLOAT_EQ(0.4f, reset->GetFriction());
    EXPECT_FLOAT_EQ(0.0f, reset->GetBounciness());
}

TEST_F(Collider2DTest, ACopyOfADamagedMaterialIsRepairedBeforeItWakes)
{
    // Passing false skips the consistency check, so NaN and -2 are still in the source when it is
    // cloned.
    PhysicsMaterial2D* damaged = MakeMaterial(std::numeric_limits<float>::quiet_NaN(), -2.0f, false);
    damaged->SetName("Damaged");
    // Capturing starts after the damaged material is made, so the messages counted below come from
    // the cloning.
    LogCapture log;
    auto* copy = static_cast<PhysicsMaterial2D*>(CloneObject(*damaged));
    ASSERT_NE(nullptr, copy);
    // The clone was not made by MakeMaterial, so it has to be listed here for TearDown to destroy
    // it.
    m_Materials.push_back(copy->GetInstanceID());
    EXPECT_FLOAT_EQ(0.4f, copy->GetFriction());
    EXPECT_FLOAT_EQ(0.0f, copy->GetBounciness());
    // A count of exactly one also shows that the repair reports each value once and does not run
    // over the copy a second time.
    EXPECT_EQ(1u, log.Count("friction of nan is out of range; 0.4 is used instead."));
    EXPECT_EQ(1u, log.Count("bounciness of -2 is out of range; 0 is used instead."));
}

TEST_F(Collider2DTest, ContactsMixFrictionAndTakeTheBouncierSide)
{
    BoxCollider2D* ground = AddBox(*MakeObject("Ground", Vector3f(0, -0.5f, 0)), Vector2f(10, 1));
    // The ground's top is at y = 0 and the unit box's bottom at 0.49 - 0.5 = -0.01, so the two
    // overlap from the start and one step is enough for a contact.
    Rigidbody2D* body = MakeBody("Faller", Vector3f(0, 0.49f, 0));
    BoxCollider2D* box = AddBox(body->GetGameObject());
    ground->SetMaterial(PPtr<PhysicsMaterial2D>(MakeMaterial(0.0f, 0.0f)));
    ground->RefreshMaterial();
    box->SetMaterial(PPtr<PhysicsMaterial2D>(MakeMaterial(1.0f, 0.5f)));
    box->RefreshMaterial();
    // Both materials are in place before this step, because a Box2D contact mixes friction and
    // restitution when it is created.
    Step(1);
    const b2Contact* contact = GetPhysics2DSolverWorld()->GetContactList();
    ASSERT_NE(nullptr, contact);
    // A side with friction 0 makes the mix 0, as a geometric mean does; an average of 0 and 1
    // would give 0.5. Restitution is the larger of 0 and 0.5.
    EXPECT_FLOAT_EQ(0.0f, contact->GetFriction());
    EXPECT_FLOAT_EQ(0.5f, contact->GetRestitution());
}

// Colliders made or taken apart in a batch (objects awakened or
// (de)activated together, or a rigid body rebuilding its colliders) reset
// their body's mass once, when the batch ends, to what a reset after each
// would give; a body destroyed while its reset waits is simply left out.
TEST_F(Collider2DTest, ABatchOfCollidersResetsTheirBodysMassOnceAtItsEnd)
{
    const struct
    {
        const char* name;
        int batches;
    } rows[] = {{"one by one", 0}, {"in a batch", 1}, {"in nested batches", 2}};
    for (const auto& row : rows)
    {
        Rigidbody2D* holder = MakeBody("Holder", Vector3f(0, 0, 0));
        holder->SetGravityScale(0.0f);
        GameObject* group = MakeObject("Group", Vector3f(0, 0, 0), &holder->GetGameObject());
        {
            // Batches act by their lifetime, so holding them in a vector lets one loop open none,
            // one or two nested. They all close at the end of this block, and the waiting reset
            // may run only when the last has gone.
            std::vector<std::unique_ptr<Physics2DColliderBatch>> batches;
            for (int i = 0; i < row.batches; ++i)
                batches.push_back(std::make_unique<Physics2DColliderBatch>());
            for (int i = 0; i < 4; ++i)
                AddBox(*MakeObject("Piece", Vector3f(float(i), 0, 0), group));
            // Within the batch the reset waits.
            const float waiting = holder->GetBody()->GetLocalCenter().x;
            // Four equal boxes at x = 0, 1, 2 and 3 have their centre of mass at 6 / 4 = 1.5.
            // Without a batch each box has already reset the mass; within one the body still shows
            // the centre it had when empty, 0.
            EXPECT_FLOAT_EQ(row.batches == 0 ? 1.5f : 0.0f, waiting) << row.name;
        }
        EXPECT_FLOAT_EQ(1.5f, holder->GetBody()->GetLocalCenter().x) << row.name;
        EXPECT_EQ(4, holder->GetBody()->GetFixtureCount()) << row.name;

        // Deactivating the group is one batch: the mass is reset once the
        // pieces are gone, to a body without fixtures.
        group->SetActive(false);
        // The holder itself stays active, so its solver body remains and can be asked for its
        // fixtures and centre while the pieces are away.
        EXPECT_EQ(0, holder->GetBody()->GetFixtureCount()) << row.name;
        EXPECT_FLOAT_EQ(0.0f, holder->GetBody()->GetLocalCenter().x) << row.name;
        group->SetActive(true);
        EXPECT_FLOAT_EQ(1.5f, holder->GetBody()->GetLocalCenter().x) << row.name;

        {
            // The late box makes the body's reset wait, and the holder is destroyed before the
            // batch closes. The end of the batch must therefore have dropped the body, or it would
            // reset the mass of freed memory.
            Physics2DColliderBatch batch;
            AddBox(*MakeObject("Late", Vector3f(10, 0, 0), group));
            // Destroyed while its reset waits.
            DestroyObjectChecked(&holder->GetGameObject());
        }
        // The one body left is the world's ground body. Since each row destroys its holder, the
        // count also shows that no earlier row left a body behind.
        EXPECT_EQ(1, GetPhysics2DSolverWorld()->GetBodyCount()) << row.name;
    }
}

TEST_F(Collider2DTest, ABoxUnderAScaledRotatedParentIsAParallelogram)
{
    GameObject* parent = MakeObject("Parent", Vector3f(0, 0, 0));
    GameObject* child = MakeObject("Child", Vector3f(0, 0, 0), parent);
    // The parent's uneven scale acts between two rotations, so the result is a shear that no
    // single rotation and scale could express. The vertices have to go through the full matrix.
    parent->GetTransform()->SetRotation(AboutZ(45.0f));
    parent->GetTransform()->SetLocalScale(Vector3f(2, 1, 1));
    child->GetTransform()->SetLocalRotation(AboutZ(45.0f));
    BoxCollider2D* box = AddBox(*child);
    const b2PolygonShape& shape = PolygonOf(*box);
    ASSERT_EQ(4, shape.m_count);
    // Opposite edges stay parallel and equal, neighbouring ones are not at right angles.
    const b2Vec2 e0 = shape.m_vertices[1] - shape.m_vertices[0];
    const b2Vec2 e1 = shape.m_vertices[2] - shape.m_vertices[1];
    const b2Vec2 e2 = shape.m_vertices[3] - shape.m_vertices[2];
    // Going round the polygon, opposite edges point in opposite directions, so equal and parallel
    // ones add up to zero.
    EXPECT_NEAR(0.0f, (e0 + e2).Length(), 1e-4f);
    // A rectangle would give a dot product of 0. Here neighbouring edges such as (-1.5, -0.5) and
    // (-0.5, -1.5) give 0.75 + 0.75 = 1.5.
    EXPECT_GT(std::fabs(b2Dot(e0, e1)), 0.1f);
    // The corner (0.5, 0.5) turns onto the parent's y axis, which its scale
    // leaves alone; (0.5, -0.5) turns onto its x axis, which it doubles.
    EXPECT_TRUE(HasVertex(shape, -0.5f, 0.5f));
    // Traced: the child's turn takes (0.5, -0.5) to (0.7071, 0), the parent's scale makes that
    // (1.4142, 0), and the parent's turn of 45 degrees takes it to (1, 1). The corner (0.5, 0.5)
    // goes to (0, 0.7071), is unchanged by the scale, and ends at (-0.5, 0.5).
    EXPECT_TRUE(HasVertex(shape, 1.0f, 1.0f));
}

TEST_F(Collider2DTest, TooSmallBoxesGetNoFixture)
{
    struct Case
    {
        Vector2f size;
        float scale;
        bool expected;
    };
    // What counts is the side after scaling, not the stored size: size 1 at scale 0.01 and size
    // 0.01 at scale 1 both end with sides of 0.01, and both get a fixture.
    const Case cases[] = {
        {Vector2f(0.0001f, 0.0001f), 1.0f, false},
        {Vector2f(1.0f, 1.0f), 0.002f, false},  // sides of 0.002 after the matrix
        {Vector2f(1.0f, 1.0f), 0.01f, true},
        {Vector2f(0.01f, 0.01f), 1.0f, true},
    };
    for (const Case& c : cases)
    {
        GameObject* object = MakeObject("Small", Vector3f(0, 0, 0));
        object->GetTransform()->SetLocalScale(Vector3f(c.scale, c.scale, 1));
        BoxCollider2D* box = AddBox(*object, c.size);
        EXPECT_EQ(c.expected, !box->GetFixtures().empty()) << c.size.x << " at scale " << c.scale;
    }
}

TEST_F(Collider2DTest, ACircleTakesTheLargerScaleAndTheFullMatrixForItsOffset)
{
    GameObject* object = MakeObject("Circle", Vector3f(1, 2, 0));
    object->GetTransform()->SetLocalScale(Vector3f(3, 1, 1));
    CircleCollider2D* circle = AddCircle(*object, 0.5f);
    circle->SetOffset(Vector2f(1, 1));
    // This reference points into the present fixture, so it is read before the setters below can
    // replace that fixture.
    const b2CircleShape& shape = *static_cast<const b2CircleShape*>(OnlyFixture(*circle)->GetShape());
    // A circle can't become an ellipse, so the radius takes the larger scale: 0.5 * 3 = 1.5. The
    // offset is scaled on each axis and then moved: x = 1 * 3 + 1 = 4, y = 1 * 1 + 2 = 3.
    EXPECT_FLOAT_EQ(1.5f, shape.m_radius);
    EXPECT_NEAR(4.0f, shape.m_p.x, 1e-5f);
    EXPECT_NEAR(3.0f, shape.m_p.y, 1e-5f);

    // The radius setter ignores changes of at most 1e-6 and clamps.
    b2Fixture* fixture = OnlyFixture(*circle);
    // The change is about 5e-7, under the 1e-6 limit, so the fixture must be the same object. The
    // radius of -1 set next is a real change and is raised to the minimum of 0.0001.
    circle->SetRadius(0.5000005f);
    EXPECT_EQ(fixture, OnlyFixture(*circle));
    circle->SetRadius(-1.0f);
    EXPECT_FLOAT_EQ(0.0001f, circle->GetRadius());

    // A centre beyond float range gives no fixture rather than an endless box.
    object->GetTransform()->SetLocalScale(Vector3f(1e30f, 1e30f, 1));
    // Scale and offset are each finite, but their product of 1e40 is above the largest float,
    // about 3.4e38, and becomes infinite. The check has to look at the computed centre and not at
    // the inputs.
    circle->SetOffset(Vector2f(1e10f, 0));
    EXPECT_TRUE(circle->GetFixtures().empty());
}

TEST_F(Collider2DTest, TheTriggerFlagRebuildsOnlyWhenItChanges)
{
    BoxCollider2D* box = AddBox(*MakeObject("Trigger", Vector3f(0, 0, 0)));
    b2Fixture* fixture = OnlyFixture(*box);
    box->SetIsTrigger(false);
    EXPECT_EQ(fixture, OnlyFixture(*box));
    box->SetIsTrigger(true);
    // Checks the sensor flag and not the address, because a rebuilt fixture could be given the
    // memory of the one it replaces.
    EXPECT_TRUE(OnlyFixture(*box)->IsSensor());
}

TEST_F(Collider2DTest, DisabledAndInactiveCollidersHaveNoFixtures)
{
    GameObject* object = MakeObject("Toggled", Vector3f(0, 0, 0));
    BoxCollider2D* box = AddBox(*object);
    box->SetEnabled(false);
    EXPECT_TRUE(box->GetFixtures().empty());
    // The collider's own list being empty is not enough: the solver body must have lost the
    // fixture too, or it would go on colliding.
    EXPECT_EQ(0, GetPhysics2DGroundBody()->GetFixtureCount());
    box->SetEnabled(true);
    EXPECT_EQ(1u, box->GetFixtures().size());
    object->SetActive(false);
    EXPECT_TRUE(box->GetFixtures().empty());
    object->SetActive(true);
    EXPECT_EQ(1u, box->GetFixtures().size());
    // Also asks the rebuilt fixture for a result: a unit box reaches 0.5 from its centre, so (0.4,
    // -0.4) is inside and (0.6, 0) is outside.
    EXPECT_TRUE(box->OverlapPoint(Vector2f(0.4f, -0.4f)));
    EXPECT_FALSE(box->OverlapPoint(Vector2f(0.6f, 0.0f)));
}

TEST_F(Collider2DTest, StoredFieldsAndTheOldCentreName)
{
    BoxCollider2D* box = AddBox(*MakeObject("Stored", Vector3f(0, 0, 0)));
    const TypeTree boxTree = ObjectTypeTree(*box, sizeof(BoxCollider2D));
    std::vector<std::string> names;
    // Walks the direct children of the root only, so the parts inside fields such as m_Offset are
    // not listed. The comparison below covers both the names and their order.
    for (TypeTreeIterator child = boxTree.Root().Children(); child; child = child.Next())
        names.emplace_back(child.Name());
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled",      "m_Density", "m_Material",
                                               "m_IsTrigger",  "m_UsedByEffector", "m_Offset", "m_Size"};
    EXPECT_EQ(expected, names);
    EXPECT_EQ(2, boxTree.GetNode(0).version);

    const char* classes[] = {"BoxCollider2D", "CircleCollider2D"};
    for (const char* className : classes)
    {
        const TypeRecord* type = TypeRegistry::FindByName(className);
        ASSERT_NE(nullptr, type);
        Collider2D* written = static_cast<Collider2D*>(Object::Produce(type, 0, kMemBaseObject, kCreateOnMainThread));
        written->Reset();
        written->SetOffset(Vector2f(3, 4));
        TypeTree tree = ObjectTypeTree(*written, type->size);
        const Bytes bytes = WriteObjectBytes(*written);
        DestroyObjectChecked(written);
        // Turns the current tree into one that describes older data: the offset field is called
        // m_Center and the version is 1. The bytes stay as written, since only the name differs
        // and not the layout.
        for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        {
            if (std::strcmp(tree.GetString(tree.GetNode(i).nameOffset), "m_Offset") == 0)
            {
                uint32_t offset = 0;
                // A node stores its name as an offset into the tree's string table, so the new
                // name is added to the table first and the node is then pointed at it.
                tree.InternString("m_Center", offset);
                tree.GetNode(i).nameOffset = offset;
            }
        }
        tree.GetNode(0).version = 1;
        // Reads into a second object, so the offset of (3, 4) has to come through the conversion
        // and can't be left over from the one that was written.
        Collider2D* read = static_cast<Collider2D*>(Object::Produce(type, 0, kMemBaseObject, kCreateOnMainThread));
        read->Reset();
        ConvertObjectBytes(bytes, tree, *read);
        EXPECT_EQ(Vector2f(3, 4), read->GetOffset()) << className;
        DestroyObjectChecked(read);
    }
}

TEST_F(Collider2DTest, ConsistencyRepairsStoredValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    BoxCollider2D* box = static_cast<BoxCollider2D*>(Object::Produce(TypeOf<BoxCollider2D>(), 0, kMemBaseObject, kCreateOnMainThread));
    box->Reset();
    box->SetDensity(-2.0f);
    Bytes bytes = WriteObjectBytes(*box);
    const TypeTree tree = ObjectTypeTree(*box, sizeof(BoxCollider2D));
    const float offset[2] = {inf, 1.0f};
    const float size[2] = {0.00001f, 2.0f};
    // Finds each field's place through the type tree, so the test doesn't depend on what is stored
    // before it. Each vector takes 8 bytes, two floats.
    std::memcpy(&bytes[StreamOffsetOf(tree, "m_Offset")], offset, 8);
    std::memcpy(&bytes[StreamOffsetOf(tree, "m_Size")], size, 8);
    ReadObjectBytes<BinaryReadTransfer>(bytes, *box);
    box->CheckConsistency();
    // One infinite component discards the whole offset, including the valid 1 in y. The size is
    // instead repaired per component: x rises from 0.00001 to 0.0001 and y keeps its 2.
    EXPECT_EQ(Vector2f(0, 0), box->GetOffset());
    EXPECT_EQ(Vector2f(0.0001f, 2.0f), box->GetSize());
    EXPECT_EQ(0.0f, box->GetDensity());
    DestroyObjectChecked(box);
}

TEST_F(Collider2DTest, TheFilterDecidesByBodiesLayersAndIgnoredPairs)
{
    // Called for its effect of putting settings in place; the object itself is not needed here.
    Physics2DSettings& settings = InstallSettings();
    (void)settings;
    struct Case
    {
        const char* name;
        int32_t typeA;
        int32_t typeB;  // -1: a collider without a body
        bool fullKinematicA;
        bool triggerB;
        bool expected;
    };
    // The kinematic rows show the rule: such a pair is normally refused, but a trigger on one side
    // or full contacts on one side lets it through. A dynamic body needs neither.
    const Case cases[] = {
        {"kinematic and static", kRigidbodyKinematic, -1, false, false, false},
        {"kinematic and static trigger", kRigidbodyKinematic, -1, false, true, true},
        {"kinematic with full contacts and kinematic", kRigidbodyKinematic, kRigidbodyKinematic, true, false, true},
        {"two kinematic", kRigidbodyKinematic, kRigidbodyKinematic, false, false, false},
        {"dynamic and static", kRigidbodyDynamic, -1, false, false, true},
    };
    for (const Case& c : cases)
    {
        Rigidbody2D* a = MakeBody("A", Vector3f(0, 0, 0));
        a->SetBodyType(c.typeA, false);
        if (c.fullKinematicA)
        {
            // Full kinematic contacts are a stored switch.
            TypeTree tree = ObjectTypeTree(*a, sizeof(Rigidbody2D));
            Bytes bytes = WriteObjectBytes(*a);
            bytes[StreamOffsetOf(tree, "m_UseFullKinematicContacts")] = 1;
            ReadObjectBytes<BinaryReadTransfer>(bytes, *a);
        }
        BoxCollider2D* boxA = AddBox(a->GetGameObject());
        // Unit boxes with centres 0.5 apart overlap in every row, so a missing contact can only be
        // the filter's doing.
        GameObject* objectB = MakeObject("B", Vector3f(0.5f, 0, 0));
        if (c.typeB >= 0)
            AddBody(*objectB)->SetBodyType(c.typeB, false);
        BoxCollider2D* boxB = AddBox(*objectB);
        boxB->SetIsTrigger(c.triggerB);
        Step(1);
        EXPECT_EQ(c.expected, HaveContact(*boxA, *boxB)) << c.name;
        // Both objects are destroyed before the next row, which places its own pair at the same
        // positions.
        DestroyObjectChecked(&a->GetGameObject());
        DestroyObjectChecked(objectB);
    }
}

TEST_F(Collider2DTest, ALayerPairWithItsBitClearNeverTouches)
{
    Physics2DSettings& settings = InstallSettings();
    TypeTree tree = ObjectTypeTree(settings, sizeof(Physics2DSettings));
    Bytes bytes = WriteObjectBytes(settings);
    // Layers 8 and 9 ignore each other, as the stored matrix keeps both rows.
    const size_t matrix = StreamOffsetOf(tree, "m_LayerCollisionMatrix") + 4;
    // Bit n of a row stands for layer n, and a clear bit means that the pair is ignored. Row 8
    // loses bit 9 and row 9 loses bit 8, so that the matrix stays symmetric.
    const uint32_t row8 = ~(1u << 9);
    const uint32_t row9 = ~(1u << 8);
    std::memcpy(&bytes[matrix + 8 * 4], &row8, 4);
    std::memcpy(&bytes[matrix + 9 * 4], &row9, 4);
    ReadObjectBytes<BinaryReadTransfer>(bytes, settings);
    ASSERT_TRUE(settings.GetIgnoreLayerCollision(8, 9));

    GameObject* groundObject = MakeObject("Ground", Vector3f(0, -0.5f, 0));
    groundObject->SetLayer(9);
    BoxCollider2D* ground = AddBox(*groundObject, Vector2f(10, 1));
    // The faller's bottom is at 0.4 - 0.5 = -0.1, below the ground's top at 0. The boxes overlap
    // from the start, so only the layers can keep them from having a contact.
    GameObject* fallerObject = MakeObject("Faller", Vector3f(0, 0.4f, 0));
    fallerObject->SetLayer(8);
    Rigidbody2D* faller = AddBody(*fallerObject);
    BoxCollider2D* box = AddBox(*fallerObject);
    ASSERT_EQ(8u, fallerObject->GetLayer());
    Step(1);
    EXPECT_FALSE(HaveContact(*ground, *box));
    // Moving to a layer that collides refilters the pair.
    fallerObject->SetLayer(0);
    // The step is needed after the layer change, as contacts are made while stepping.
    Step(1);
    EXPECT_TRUE(HaveContact(*ground, *box));
    (void)faller;
}

TEST_F(Collider2DTest, IgnoredAndDisabledCollidersGetNoContact)
{
    BoxCollider2D* ground = AddBox(*MakeObject("Ground", Vector3f(0, -0.5f, 0)), Vector2f(10, 1));
    Rigidbody2D* faller = MakeBody("Faller", Vector3f(0, 0.4f, 0));
    BoxCollider2D* box = AddBox(faller->GetGameObject());
    // Ignores the pair in one order and asks for it in the other below; the lifting call also
    // swaps the two.
    Manager().IgnoreCollision(*box, *ground, true);
    EXPECT_TRUE(Manager().GetIgnoreCollision(ground, box)) << "a pair is one entry either way round";
    Step(1);
    EXPECT_FALSE(HaveContact(*ground, *box));
    Manager().IgnoreCollision(*ground, *box, false);
    Step(1);
    EXPECT_TRUE(HaveContact(*ground, *box));

    // A deactivated collider leaves no ignored pair behind.
    Manager().IgnoreCollision(*ground, *box, true);
    faller->GetGameObject().SetActive(false);
    EXPECT_FALSE(Manager().GetIgnoreCollision(ground, box));

    // A disabled collider is refused even while its fixtures still stand.
    faller->GetGameObject().SetActive(true);
    // Fetched only after the object is active again, because deactivating it removed the box's
    // fixture and an earlier pointer would be stale.
    b2Fixture* a = OnlyFixture(*ground);
    b2Fixture* b = OnlyFixture(*box);
    ContactFilter2D filter;
    // Asks the filter directly, without a step: the pair is accepted again because its ignored
    // entry went away with the deactivation.
    EXPECT_TRUE(filter.ShouldCollide(a, b));
    ground->SetEnabled(false);
    EXPECT_TRUE(box->GetEnabled());
    Step(1);
    EXPECT_FALSE(HaveContact(*ground, *box));
}

TEST_F(Collider2DTest, BoxesAndCirclesFallStackAndSleepOnTheGround)
{
    AddBox(*MakeObject("Ground", Vector3f(0, -0.5f, 0)), Vector2f(20, 1));
    Rigidbody2D* lower = MakeBody("Lower", Vector3f(0, 2, 0));
    AddBox(lower->GetGameObject());
    // The upper box is set 0.1 to the side, well within the lower one's half width of 0.5, so the
    // stack is uneven but still stable. The ball at x = 4 falls clear of both.
    Rigidbody2D* upper = MakeBody("Upper", Vector3f(0.1f, 4, 0));
    AddBox(upper->GetGameObject());
    Rigidbody2D* ball = MakeBody("Ball", Vector3f(4, 3, 0));
    AddCircle(ball->GetGameObject(), 0.5f);
    Step(500);
    // Box2D keeps polygons apart by a thin skin on each shape, so a resting box may be off by two
    // radii. The upper box rests on two such contacts and gets twice the allowance.
    const float skins = 2.0f * GetBox2DTuning().polygonRadius;
    EXPECT_NEAR(0.5f, lower->GetGameObject().GetTransform()->GetPosition().y, skins + 0.01f);
    EXPECT_NEAR(1.5f, upper->GetGameObject().GetTransform()->GetPosition().y, 2.0f * skins + 0.02f);
    EXPECT_NEAR(0.5f, ball->GetGameObject().GetTransform()->GetPosition().y, skins + 0.01f);
    EXPECT_TRUE(lower->IsSleeping());
    EXPECT_TRUE(upper->IsSleeping());
    EXPECT_TRUE(ball->IsSleeping());
}

TEST_F(Collider2DTest, CollidersThatOutliveTheWorldForgetTheirFixtures)
{
    BoxCollider2D* ground = AddBox(*MakeObject("Ground", Vector3f(0, 0, 0)));
    Rigidbody2D* body = MakeBody("Body", Vector3f(0, 3, 0));
    CircleCollider2D* circle = AddCircle(body->GetGameObject());
    // Destroying the world frees its fixtures while both colliders are still alive, so each must
    // empty its list or be left with dangling pointers.
    DestroyPhysics2DModule();
    EXPECT_TRUE(ground->GetFixtures().empty());
    EXPECT_TRUE(circle->GetFixtures().empty());
    // The module is made again before the objects are destroyed, so that their destruction and the
    // fixture's TearDown find a manager.
    CreatePhysics2DModule();
    ASSERT_NE(nullptr, GetPhysics2DManager());
    // Destroying them afterwards touches no freed world.
    DestroyObjectChecked(&ground->GetGameObject());
    DestroyObjectChecked(&body->GetGameObject());
    // This is the new world's ground body. A count of 0 shows that the old colliders left nothing
    // in it.
    EXPECT_EQ(0, GetPhysics2DGroundBody()->GetFixtureCount());
}
