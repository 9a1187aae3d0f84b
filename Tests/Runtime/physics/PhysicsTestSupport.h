#pragma once
// 3D physics in a test process: the kit made by the class start-up, a
// physics manager and a time manager in the manager table, and test-only
// stand-ins for the rigid-body and collider components (registered in the
// test process only; the player has no such classes).
#include <gtest/gtest.h>

#include <vector>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/PhysicsBody.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"

// A collider of one kind, describing its world shape as the concrete
// colliders do.
class TestCollider : public Collider
{
    NORVA_DECLARE_OBJECT(TestCollider, Collider)
public:
    TestCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    bool GetWorldShape(ColliderShapeDescription& out) override;
    int32_t GetMeshInstanceID() const override { return mesh; }

    int32_t kind = ColliderShapeDescription::kBox;
    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
    // Mesh colliders: the mesh's instance ID, 0 for none.
    int32_t mesh = 0;
};

// A rigid body with its kit actor, in the manager's first body list.
struct DoubleBody : Rigidbody
{
    ~DoubleBody();
};

// The physics world of a test: made in SetUpPhysics, and every object,
// actor and body the helpers made destroyed in TearDownPhysics. Fixtures of
// other test kinds (the script API's) take it as a second base.
class PhysicsWorld
{
public:
    void SetUpPhysics();
    void TearDownPhysics();

    static physx::PxPhysics& Physics() { return *GetPhysicsObject(); }
    static physx::PxScene& Scene() { return *GetPhysicsScene(); }
    PhysicsManager& Manager() { return *m_Manager; }

    // A game object with a Transform at the position.
    GameObject* MakeObject(const char* name, const Vector3f& position, GameObject* parent = nullptr);
    TestCollider* AddCollider(GameObject& gameObject, int32_t kind);
    // A static actor with one shape whose user data is a collider of a new
    // game object at the position.
    TestCollider* MakeStatic(const char* name, const physx::PxGeometry& geometry, const Vector3f& position,
                             const physx::PxQuat& rotation = physx::PxQuat(), bool trigger = false);
    // A dynamic body with one box shape, written back by the manager.
    DoubleBody* MakeBody(const char* name, const Vector3f& position, const Vector3f& halfExtents, float mass = 1.0f);
    // A mesh made of positions and one sub-mesh.
    Mesh* MakeMesh(const char* name, const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices, int32_t topology = 0);
    void Step(int count);
    // Contact reports for the collider's shape: found, persists and lost.
    static void RequestContactReports(Collider& collider);

protected:
    PhysicsManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<InstanceID> m_Objects;
    std::vector<physx::PxRigidActor*> m_Actors;
    std::vector<DoubleBody*> m_Bodies;
};

class PhysicsTest : public ::testing::Test, public PhysicsWorld
{
protected:
    void SetUp() override { SetUpPhysics(); }
    void TearDown() override { TearDownPhysics(); }
};
