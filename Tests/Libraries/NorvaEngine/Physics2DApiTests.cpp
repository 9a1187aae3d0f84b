// The 2D physics script API through its internal calls: forces, collider
// setters, ray queries and the Collision2D a collision message hands over.
#include <cmath>

#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/Physics2DCalls.h"
#include "Platform/Trevix/Array.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/IPhysics2D.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics2d/BoxCollider2D.h"
#include "Runtime/physics2d/CircleCollider2D.h"
#include "Runtime/physics2d/CollisionListener2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/PolygonCollider2D.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Fixture that brings up the 2D physics module for each test and destroys the test's objects by
// instance ID. MakeObject places an object, Add gives it components, and Wrap yields the managed
// side that the tests call.
class Physics2DApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        Physics2DModuleInitialize();
        // The tests below step and query this world, so going on without it would be pointless.
        ASSERT_NE(nullptr, GetPhysics2DSolverWorld());
    }
    void TearDown() override
    {
        // An object that a test or its parent already took down is not found by its ID and is
        // skipped.
        for (InstanceID id : m_Natives)
        {
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObjectChecked(object);
        }
        m_Natives.clear();
        EngineApiTest::TearDown();
    }

    GameObject* MakeObject(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Natives.push_back(gameObject->GetInstanceID());
        // Set before any collider is added, so that shapes are created at the object's final
        // place.
        gameObject->GetTransform()->SetPosition(position);
        return gameObject;
    }
    template<class T>
    T* Add(GameObject& gameObject, const char* className)
    {
        // The cast is unchecked: className has to name the class T.
        return static_cast<T*>(AddComponent(gameObject, className, nullptr));
    }
    template<class Managed>
    static Managed* Wrap(Object* object)
    {
        // GetManagedWrapper answers with a general object pointer, so the caller must choose the
        // Managed type that fits the component.
        return reinterpret_cast<Managed*>(GetManagedWrapper(object));
    }

    std::vector<InstanceID> m_Natives;
};

TEST_F(Physics2DApiTest, ARelativeImpulseTurnsWithTheBodyAndTorqueActsOnlyOnDynamicBodies)
{
    GameObject* gameObject = MakeObject("Body", Vector3f(0, 0, 0));
    // A quaternion takes half the angle: 0.25 pi in sin and cos makes a turn of 90 degrees about
    // z.
    gameObject->GetTransform()->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f * float(M_PI)), std::cos(0.25f * float(M_PI))));
    Rigidbody2D* body = Add<Rigidbody2D>(*gameObject, "Rigidbody2D");
    body->SetMass(2.0f);
    auto* managed = Wrap<NorvaEngine::Rigidbody2D>(body);
    // Worked through: the local impulse (0, 10) turned by 90 degrees is (-10, 0) in the world, and
    // divided by mass 2 it gives the velocity (-5, 0).
    NorvaEngine::Vector2 impulse{0.0f, 10.0f};
    ASSERT_EQ("(nothing)", RaisedBy([&] { NORVA_CHECKED_CALL(Rigidbody2D, INTERNAL_CALL_AddRelativeForce)(managed, impulse, 1); }).className);
    const NorvaEngine::Vector2 velocity = managed->get_velocity();
    EXPECT_NEAR(-5.0f, velocity.x, 1e-5f);
    EXPECT_NEAR(0.0f, velocity.y, 1e-5f);
    // The push acts through the centre of mass, so it must not add any spin.
    EXPECT_EQ(0.0f, body->GetBody()->GetAngularVelocity());

    // Mode 2 acts as an impulse.
    managed->AddTorqueWithMode(1.0f, 2);
    EXPECT_NE(0.0f, body->GetBody()->GetAngularVelocity());
    managed->set_bodyType(NorvaEngine::kRigidbodyType2DStatic);
    EXPECT_EQ(0.0f, managed->get_velocity().x);
    // Compared with the value before the call rather than with zero, so the check is only that
    // torque changes nothing on a static body.
    const float spin = body->GetBody()->GetAngularVelocity();
    managed->AddTorqueWithMode(5.0f, 1);
    EXPECT_EQ(spin, body->GetBody()->GetAngularVelocity());
    EXPECT_EQ("System.NullReferenceException", RaisedBy([] { NorvaEngine::Rigidbody2D::set_isKinematic(nullptr, true); }).className);
}

TEST_F(Physics2DApiTest, ColliderSettersClampRefuseAndRebuild)
{
    GameObject* gameObject = MakeObject("Shapes", Vector3f(0, 0, 0));
    CircleCollider2D* circle = Add<CircleCollider2D>(*gameObject, "CircleCollider2D");
    auto* managedCircle = Wrap<NorvaEngine::CircleCollider2D>(circle);
    // A zero radius is raised to the smallest allowed one, 0.0001, instead of being refused.
    managedCircle->set_radius(0.0f);
    EXPECT_FLOAT_EQ(0.0001f, managedCircle->get_radius());

    PolygonCollider2D* polygon = Add<PolygonCollider2D>(*MakeObject("Poly", Vector3f(0, 0, 0)), "PolygonCollider2D");
    auto* managedPolygon = Wrap<NorvaEngine::PolygonCollider2D>(polygon);
    auto* points = trx::Array<NorvaEngine::Vector2>::New(3);
    points->Data()[0] = {0.0f, 0.0f};
    // The second point carries a NaN and is expected back as (0, 0), so no NaN gets into the
    // stored path.
    points->Data()[1] = {NAN, 0.0f};
    points->Data()[2] = {1.0f, 1.0f};
    managedPolygon->set_points(points);
    ASSERT_EQ(1u, polygon->GetPolygon().GetPathCount());
    EXPECT_EQ(Vector2f(0, 0), polygon->GetPolygon().GetPath(0)[1]);

    // The two bad indices are treated differently: a negative one raises, while 3, past the single
    // existing path, is only logged. Neither changes the path count.
    const Raised negative = RaisedBy([&] { managedPolygon->SetPath(-1, points); });
    EXPECT_EQ("System.ArgumentException", negative.className);
    EXPECT_EQ("Path -1 does not exist; negative path index is invalid.", negative.message);
    {
        LogCapture log;
        managedPolygon->SetPath(3, points);
        EXPECT_TRUE(log.Contains("Failed setting path. Index is out of bounds."));
    }
    EXPECT_EQ(1u, polygon->GetPolygon().GetPathCount());
    // Zero paths is a valid state that leaves the collider without any fixtures in the solver.
    managedPolygon->set_pathCount(0);
    EXPECT_EQ(0u, polygon->GetPolygon().GetPathCount());
    EXPECT_TRUE(polygon->GetFixtures().empty());
    // A count past what is ever decomposed is refused before any path is made.
    for (int32_t count : {87382, 0x7FFFFFFF})
    {
        const Raised huge = RaisedBy([&] { managedPolygon->set_pathCount(count); });
        EXPECT_EQ("System.ArgumentException", huge.className) << count;
        EXPECT_EQ(Format("Path count %d is invalid; at most 87381 paths are allowed.", count), huge.message);
        EXPECT_EQ(0u, polygon->GetPolygon().GetPathCount()) << count;
    }
    managedPolygon->set_pathCount(4096);
    // A large count within the limit is taken as it is, so the refusal above does not hit ordinary
    // sizes.
    EXPECT_EQ(4096u, polygon->GetPolygon().GetPathCount());
    managedPolygon->set_pathCount(0);

    auto* managedBox = Wrap<NorvaEngine::Collider2D>(Add<BoxCollider2D>(*MakeObject("Box", Vector3f(0, 0, 0)), "BoxCollider2D"));
    managedBox->set_isTrigger(true);
    // Looks at the solver's fixture instead of the component's flag, because the setter has to
    // reach shapes that already exist.
    EXPECT_TRUE(static_cast<Collider2D*>(GetNativeObject(managedBox))->GetFixtures()[0]->IsSensor());
}

TEST_F(Physics2DApiTest, RaycastsReturnTheNearestHitOrAZeroRecord)
{
    // The box is one unit wide around x = 3, so its near face is at 2.5. With a direction of
    // length 1 the fraction equals that distance, and the normal points back at the ray's origin.
    BoxCollider2D* box = Add<BoxCollider2D>(*MakeObject("Target", Vector3f(3, 0, 0)), "BoxCollider2D");
    const NorvaEngine::RaycastHit2D hit = NorvaEngine::Physics2D::Raycast({0.0f, 0.0f}, {1.0f, 0.0f});
    EXPECT_EQ(GetManagedWrapper(box), reinterpret_cast<trx::Object*>(hit.get_collider()));
    EXPECT_NEAR(2.5f, hit.get_fraction(), 1e-3f);
    EXPECT_NEAR(-1.0f, hit.get_normal().x, 1e-5f);

    // The ray points away from the box. A miss still returns a record, so callers tell it from a
    // hit by the null collider.
    const NorvaEngine::RaycastHit2D miss = NorvaEngine::Physics2D::Raycast({0.0f, 0.0f}, {-1.0f, 0.0f});
    EXPECT_EQ(nullptr, miss.get_collider());
    EXPECT_EQ(0.0f, miss.get_fraction());
    EXPECT_EQ(0.0f, miss.get_point().x);

    // The ray starts at z = -5 and runs along +z, so it meets the box in the plane z = 0 after 5
    // units.
    trx::Array<NorvaEngine::RaycastHit2D>* all =
        NorvaEngine::Physics2D::GetRayIntersectionAll(NorvaEngine::Ray{{3.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}});
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(1, all->Length());
    EXPECT_NEAR(5.0f, all->Data()[0].get_fraction(), 1e-4f);
    // This ray lies within the plane and passes over the box, yet it never crosses the plane, so
    // it counts as no hit. The answer is an empty array, not null.
    trx::Array<NorvaEngine::RaycastHit2D>* flat =
        NorvaEngine::Physics2D::GetRayIntersectionAll(NorvaEngine::Ray{{-3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}});
    ASSERT_NE(nullptr, flat);
    EXPECT_EQ(0, flat->Length());
}

TEST_F(Physics2DApiTest, EachReceiverOfACollisionSeesTheOtherSideFacingItself)
{
    // Centred at -0.5 with height 1, the ground has its top at y = 0. The box is centred at 0.45
    // with height 1 and reaches down to -0.05, so the two overlap by 0.05 and one step is enough
    // to make contact points.
    BoxCollider2D* ground = Add<BoxCollider2D>(*MakeObject("Ground", Vector3f(0, -0.5f, 0)), "BoxCollider2D");
    ground->SetSize(Vector2f(10, 1));
    GameObject* boxObject = MakeObject("Box", Vector3f(0, 0.45f, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*boxObject, "Rigidbody2D");
    BoxCollider2D* box = Add<BoxCollider2D>(*boxObject, "BoxCollider2D");
    GetPhysics2DSolverWorld()->Step(0.02f, 8, 3);
    const ContactPair2D* stored = GetCollisionListener2D()->FindPair(ground, box);
    ASSERT_NE(nullptr, stored);
    ASSERT_GT(stored->pointCount, 0);

    // A copy, so that switching the perspective does not alter the listener's own record.
    ContactPair2D record = *stored;
    NorvaEngine::Collision2D* seen[2] = {};
    for (int perspective = 0; perspective < 2; ++perspective)
    {
        // 0 builds the collision for the receiver on side B and 1 for the one on side A; the rest
        // of the record stays the same.
        record.perspective = uint8_t(perspective);
        seen[perspective] = static_cast<NorvaEngine::Collision2D*>(GetIPhysics2D()->MakeCollision2D(&record));
        ASSERT_NE(nullptr, seen[perspective]);
    }
    // The receiver on side B sees side A, as stored; side A sees B, negated.
    Collider2D* sideA = record.colliderA;
    Collider2D* sideB = record.colliderB;
    EXPECT_EQ(GetManagedWrapper(sideA), reinterpret_cast<trx::Object*>(seen[0]->get_collider()));
    EXPECT_EQ(GetManagedWrapper(sideB), reinterpret_cast<trx::Object*>(seen[1]->get_collider()));
    EXPECT_EQ(GetManagedWrapper(record.rigidbodyB), reinterpret_cast<trx::Object*>(seen[1]->get_rigidbody()));
    ASSERT_EQ(record.pointCount, seen[0]->get_contacts()->Length());
    const NorvaEngine::ContactPoint2D& first = seen[0]->get_contacts()->Data()[0];
    const NorvaEngine::ContactPoint2D& second = seen[1]->get_contacts()->Data()[0];
    // Exact comparison is fine for both normals, since changing the sign of a float does not
    // round.
    EXPECT_EQ(record.normal.y, first.m_Normal.y);
    EXPECT_EQ(-record.normal.y, second.m_Normal.y);
    // In the collision that reports side A as its collider, the contact's other collider is side
    // B, the receiver's own.
    EXPECT_EQ(GetManagedWrapper(sideB), reinterpret_cast<trx::Object*>(first.m_OtherCollider));
    EXPECT_EQ(-seen[0]->get_relativeVelocity().y, seen[1]->get_relativeVelocity().y);
    EXPECT_TRUE(seen[0]->get_enabled());
    // Either receiver's transform is the other party's: the body when it has one.
    trx::Object* boxTransform = GetManagedWrapper(boxObject->GetTransform());
    // Only the box has a body, so this picks the collision that reports the box: seen[0] when it
    // is side A, otherwise seen[1].
    EXPECT_EQ(boxTransform, reinterpret_cast<trx::Object*>((sideA == box ? seen[0] : seen[1])->get_transform()));
    (void)body;
}
}
