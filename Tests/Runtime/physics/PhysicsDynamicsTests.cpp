// Bodies in the engine's fixed step: the glue's world against raw Bullet,
// resting and sleeping, write-back and interpolation.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/Runtime/physics/PhysicsTestSupport.h"

namespace
{
using PhysicsDynamicsTest = PhysicsTest;

constexpr float kStep = 0.02f;

// The same fall in a bare Bullet world: a unit box onto a plane.
std::vector<float> RawBulletHeights(int steps, float startY)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_restitutionVelocityThreshold = 2.0f;
    btStaticPlaneShape planeShape(btVector3(1, 0, 0), 0);
    btCollisionObject plane;
    plane.setCollisionShape(&planeShape);
    plane.setWorldTransform(btTransform(btQuaternion(btVector3(0, 0, 1), 1.5707964f), btVector3(0, 0, 0)));
    plane.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // Bullet multiplies the two frictions; the glue's materials average 0.6 and 0.6.
    plane.setFriction(1.0f);
    plane.setRestitution(0.0f);
    world.addCollisionObject(&plane, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    boxShape.calculateLocalInertia(1.0f, inertia);
    btRigidBody box(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &boxShape, inertia));
    box.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, startY, 0)));
    box.setSleepingThresholds(0.1f, 0.1f);
    box.setFriction(0.6f);
    box.setRestitution(0.0f);
    world.addRigidBody(&box);
    std::vector<float> heights;
    for (int i = 0; i < steps; ++i)
    {
        world.stepSimulation(kStep, 0, kStep);
        heights.push_back(box.getWorldTransform().getOrigin().y());
    }
    world.removeRigidBody(&box);
    world.removeCollisionObject(&plane);
    return heights;
}
} // namespace

TEST_F(PhysicsDynamicsTest, ABoxFallsOntoAPlaneAsInBulletThenRestsAndSleeps)
{
    // The plane's normal is its local x axis: turned to face up.
    MakeStatic("Ground", physx::PxPlaneGeometry(), Vector3f(0, 0, 0), physx::PxQuat(0, 0, 0.70710677f, 0.70710677f));
    DoubleBody* box = MakeBody("Box", Vector3f(0, 2, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const std::vector<float> expected = RawBulletHeights(100, 2.0f);
    Transform* transform = box->m_GameObject->GetTransform();
    bool slept = false;
    for (int i = 0; i < 100; ++i)
    {
        Step(1);
        if (!box->m_Actor->isSleeping())
            EXPECT_NEAR(expected[size_t(i)], transform->GetPosition().y, 1e-5f) << "step " << i;
        slept = slept || box->m_Actor->isSleeping();
    }
    EXPECT_NEAR(0.5f, transform->GetPosition().y, 0.02f) << "it rests on the plane";
    EXPECT_TRUE(slept);
    EXPECT_TRUE(box->m_Actor->isSleeping());

    // A sleeping body is not written back.
    transform->SetPosition(Vector3f(4, 4, 4));
    Step(1);
    EXPECT_EQ(Vector3f(4, 4, 4), transform->GetPosition());
}

// One static actor of two boxes, the left of a material that takes the
// bounce away, the right of one that gives it all back: a box dropped on
// each half bounces as the half it lands on says.
TEST_F(PhysicsDynamicsTest, EachShapeOfACompoundActorBouncesWithItsOwnMaterial)
{
    Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    physx::PxMaterial* dead = Physics().createMaterial(0.5f, 0.5f, 0.0f);
    physx::PxMaterial* lively = Physics().createMaterial(0.5f, 0.5f, 1.0f);
    ASSERT_NE(dead, nullptr);
    ASSERT_NE(lively, nullptr);
    for (physx::PxMaterial* material : {dead, lively})
        material->setRestitutionCombineMode(physx::PxCombineMode::eMAX);
    TestCollider* left = MakeStatic("Floor", physx::PxBoxGeometry(physx::PxVec3(1.5f, 0.5f, 1.5f)), Vector3f(0, 0, 0));
    physx::PxRigidActor* floor = m_Actors.back();
    left->GetShape()->setMaterial(dead);
    left->GetShape()->setLocalPose(physx::PxTransform(physx::PxVec3(-2, 0, 0)));
    physx::PxShape* right = floor->createShape(physx::PxBoxGeometry(physx::PxVec3(1.5f, 0.5f, 1.5f)), *lively);
    right->setLocalPose(physx::PxTransform(physx::PxVec3(2, 0, 0)));
    TestCollider* rightCollider = AddCollider(*MakeObject("FloorRight", Vector3f(2, 0, 0)), ColliderShapeDescription::kBox);
    right->userData = rightCollider;
    rightCollider->SetShape(right);
    DoubleBody* onDead = MakeBody("OnDead", Vector3f(-2, 2, 0), Vector3f(0.25f, 0.25f, 0.25f));
    DoubleBody* onLively = MakeBody("OnLively", Vector3f(2, 2, 0), Vector3f(0.25f, 0.25f, 0.25f));
    // The highest each box climbs again after it first came down to the
    // floor's top (0.5, the box's centre a quarter above it).
    float lowest[2] = {2, 2}, rebound[2] = {0, 0};
    for (int i = 0; i < 60; ++i)
    {
        Step(1);
        const float y[2] = {onDead->m_Actor->getGlobalPose().p.y, onLively->m_Actor->getGlobalPose().p.y};
        for (int k = 0; k < 2; ++k)
        {
            lowest[k] = std::min(lowest[k], y[k]);
            if (lowest[k] < 0.8f)
                rebound[k] = std::max(rebound[k], y[k] - lowest[k]);
        }
    }
    EXPECT_LT(rebound[0], 0.05f) << "the dead half keeps its box down";
    EXPECT_GT(rebound[1], 0.5f) << "the lively half throws its box back up";
    left->GetShape()->setMaterial(GetFallbackPhysicsMaterial());
    right->setMaterial(GetFallbackPhysicsMaterial());
    dead->release();
    lively->release();
}

// A compound grown shape by shape and moved child by child (each step one
// child, not the compound built again) holds every shape where it was last
// put: its bounds cover them all, and a box dropped over each moved child
// lands on it, while one dropped where a child was before falls past.
TEST_F(PhysicsDynamicsTest, ACompoundGrownAndMovedChildByChildHoldsEachShapeWhereItWasPut)
{
    Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    MakeStatic("Floor", physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), Vector3f(0, 0, 0));
    physx::PxRigidActor* floor = m_Actors.back();
    const int kShapes = 6;
    std::vector<physx::PxShape*> shapes;
    for (int i = 1; i < kShapes; ++i)
        shapes.push_back(floor->createShape(physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), *GetFallbackPhysicsMaterial(),
                                            physx::PxTransform(physx::PxVec3(float(i) * 3.0f, 0, 0))));
    ASSERT_EQ(floor->getNbShapes(), physx::PxU32(kShapes));
    // Each added child moves away from where it was made, past the bounds.
    for (int i = 1; i < kShapes; ++i)
        shapes[size_t(i - 1)]->setLocalPose(physx::PxTransform(physx::PxVec3(float(i) * 3.0f, 0, 6.0f)));
    const physx::PxBounds3 bounds = floor->getWorldBounds();
    EXPECT_LE(bounds.minimum.x, -0.5f);
    EXPECT_GE(bounds.maximum.x, float(kShapes - 1) * 3.0f + 0.5f);
    EXPECT_GE(bounds.maximum.z, 6.5f);
    std::vector<DoubleBody*> landing, falling;
    for (int i = 1; i < kShapes; ++i)
    {
        landing.push_back(MakeBody("Landing", Vector3f(float(i) * 3.0f, 1.5f, 6.0f), Vector3f(0.25f, 0.25f, 0.25f)));
        falling.push_back(MakeBody("Falling", Vector3f(float(i) * 3.0f, 1.5f, 0.0f), Vector3f(0.25f, 0.25f, 0.25f)));
    }
    Step(60);
    for (size_t i = 0; i < landing.size(); ++i)
    {
        EXPECT_NEAR(landing[i]->m_Actor->getGlobalPose().p.y, 0.75f, 0.1f) << "child " << i + 1 << " holds its box up";
        EXPECT_LT(falling[i]->m_Actor->getGlobalPose().p.y, -1.0f) << "nothing is left where child " << i + 1 << " was made";
    }
}

TEST_F(PhysicsDynamicsTest, BodiesWithTheNoWriteBackBitKeepTheirTransform)
{
    DoubleBody* kept = MakeBody("Kept", Vector3f(0, 2, 0), Vector3f(0.5f, 0.5f, 0.5f));
    kept->m_Flags |= Rigidbody::kNoWriteBack;
    Step(5);
    EXPECT_EQ(Vector3f(0, 2, 0), kept->m_GameObject->GetTransform()->GetPosition());
    EXPECT_LT(kept->m_Actor->getGlobalPose().p.y, 2.0f);
}

TEST_F(PhysicsDynamicsTest, InterpolationShowsPosesBetweenTheLastTwoSteps)
{
    DoubleBody* body = MakeBody("Smooth", Vector3f(0, 2, 0), Vector3f(0.5f, 0.5f, 0.5f));
    body->m_Interpolation = Rigidbody::kInterpolate;
    Manager().GetInterpolatedBodies().push_back(body->m_InterpolationNode.node);
    Step(3);
    const float before = body->m_InterpolationNode.position.y;
    const float after = body->m_Actor->getGlobalPose().p.y;
    ASSERT_LT(after, before);
    // A fresh time manager: frame time equals fixed time, so t is 0 and the
    // pose from before the last step shows.
    Manager().Interpolate();
    EXPECT_FLOAT_EQ(before, body->m_GameObject->GetTransform()->GetPosition().y);
    // Slot 31 puts the simulated pose back before the next step.
    Manager().ResetInterpolatedPoses();
    EXPECT_FLOAT_EQ(after, body->m_GameObject->GetTransform()->GetPosition().y);

    // A teleported body is left where it was put until the next step.
    body->m_InterpolationNode.teleported = 1;
    body->m_GameObject->GetTransform()->SetPosition(Vector3f(9, 9, 9));
    Manager().Interpolate();
    EXPECT_EQ(Vector3f(9, 9, 9), body->m_GameObject->GetTransform()->GetPosition());
    body->m_InterpolationNode.node.RemoveFromList();
}

TEST_F(PhysicsDynamicsTest, TheManagersWritesDoNotReachCollidersAsTransformChanges)
{
    MakeBody("Mover", Vector3f(0, 2, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(Manager().GetTransformMessagesEnabled());
    Step(1);
    EXPECT_TRUE(Manager().GetTransformMessagesEnabled()) << "switched back on after the write-back";
}

TEST_F(PhysicsDynamicsTest, ThePlayerLoopStepsTheSceneThroughItsSlots)
{
    const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    ASSERT_NE(nullptr, table.slots[kPhysicsSimulateSlot]);
    ASSERT_NE(nullptr, table.slots[kPhysicsInterpolateSlot]);
    ASSERT_NE(nullptr, table.slots[kPhysicsResetInterpolatedPosesSlot]);
    DoubleBody* body = MakeBody("Looped", Vector3f(0, 3, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // A fresh time manager runs one fixed step in its first frame.
    PlayerLoop();
    const float y = body->m_Actor->getGlobalPose().p.y;
    EXPECT_LT(y, 3.0f);
    EXPECT_FLOAT_EQ(y, body->m_GameObject->GetTransform()->GetPosition().y);
}
