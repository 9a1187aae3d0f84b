/*
 * Builds the small physics world that the physics tests run in and takes it down again. Set-up
 * puts a time manager and a physics manager into the engine's manager slots; game objects, kit
 * actors and bodies are then made on request and noted in lists that tear-down works through. Kit
 * shapes lead back to their colliders, and dynamic actors to their bodies, through userData.
 * Tear-down ends by checking that no static or dynamic actor is left, so a test that makes an
 * actor by other means has to release it itself.
 */
#include "Tests/Runtime/physics/PhysicsTestSupport.h"

#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/physics/PhysicsModule.h"

NORVA_IMPLEMENT_OBJECT(TestCollider)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestCollider)

namespace
{
void RegisterTestColliderClass()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestCollider>(2700, "TestCollider", ""));
}

NativeClassRegistrar s_TestColliderRegistrar(&RegisterTestColliderClass);

// The fixtures start the module the way the player's start-up does; it stops
// with the test process, as it does at the player's shutdown.
class PhysicsModuleEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { PhysicsModuleCleanup(); }
};
// Added during static initialisation, before the tests are run. The test library takes ownership
// of the environment and deletes it, so nothing here may; its TearDown runs once, after the last
// test.
const ::testing::Environment* const s_ModuleEnvironment = ::testing::AddGlobalTestEnvironment(new PhysicsModuleEnvironment);
} // namespace

// Describes the collider from its transform and its own fields. The size goes out as it was set,
// without the transform's scale. For a mesh collider whose mesh is absent or is an object of
// another type, the answer is false and out is left untouched.
bool TestCollider::GetWorldShape(ColliderShapeDescription& out)
{
    Transform* transform = GetGameObject().GetTransform();
    if (kind == ColliderShapeDescription::kMesh)
    {
        Object* object = mesh != 0 ? FindObjectByInstanceID(mesh, true) : nullptr;
        if (object == nullptr || !object->IsDerivedFrom(TypeOf<Mesh>()))
            return false;
        out.mesh = static_cast<Mesh*>(object);
    }
    out.kind = kind;
    out.center = transform->GetPosition();
    out.rotation = transform->GetRotation();
    out.size = size;
    return true;
}

DoubleBody::~DoubleBody()
{
    if (m_Actor != nullptr)
        m_Actor->release();
}

// The order counts: Reset fills in the default settings before the awake carries them to the kit,
// which is where the fallback material gets its friction of 0.6.
void PhysicsWorld::SetUpPhysics()
{
    ASSERT_TRUE(IsPhysicsKitRunning()) << "the class start-up makes the kit";
    PhysicsModuleInitialize();
    Object* time = Object::Produce(TypeOf<TimeManager>(), 0, kMemManager, kCreateOnMainThread);
    time->Reset();
    time->AwakeAfterLoad(3);
    SetGameManager(kTimeManagerIndex, time);
    m_Time = static_cast<TimeManager*>(time);
    m_Manager = static_cast<PhysicsManager*>(Object::Produce(TypeOf<PhysicsManager>(), 0, kMemManager, kCreateOnMainThread));
    m_Manager->Reset();
    SetGameManager(kPhysicsManagerIndex, m_Manager);
    m_Manager->AwakeAfterLoad(0);
}

// Works from the kit side inwards: bodies and actors go before the game objects, because their
// shapes hold bare pointers to the colliders, and the managers go last.
void PhysicsWorld::TearDownPhysics()
{
    for (DoubleBody* body : m_Bodies)
        delete body;
    m_Bodies.clear();
    for (physx::PxRigidActor* actor : m_Actors)
        actor->release();
    m_Actors.clear();
    // Objects are kept by id and looked up again, so one that has already been destroyed, by the
    // test or along with another object, is simply passed over.
    for (InstanceID id : m_Objects)
        if (Object* object = FindObjectByInstanceID(id, true))
            DestroyObjectChecked(object);
    m_Objects.clear();
    // The slot is emptied before the manager is destroyed, so that nothing can reach it through
    // the slot while it goes.
    SetGameManager(kPhysicsManagerIndex, nullptr);
    DestroyObjectChecked(m_Manager);
    SetGameManager(kTimeManagerIndex, nullptr);
    DestroyObjectChecked(m_Time);
    EXPECT_EQ(0u, Scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC | physx::PxActorTypeSelectionFlag::eRIGID_STATIC))
        << "no actor outlives a test";
}

GameObject* PhysicsWorld::MakeObject(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform());
    // Set after the parent, so the object ends at this position wherever the parent stands.
    gameObject->GetTransform()->SetPosition(position);
    return gameObject;
}

TestCollider* PhysicsWorld::AddCollider(GameObject& gameObject, int32_t kind)
{
    auto* collider = static_cast<TestCollider*>(AddComponent(gameObject, "TestCollider", nullptr));
    collider->kind = kind;
    return collider;
}

TestCollider* PhysicsWorld::MakeStatic(const char* name, const physx::PxGeometry& geometry, const Vector3f& position, const physx::PxQuat& rotation,
                                      bool trigger)
{
    GameObject* gameObject = MakeObject(name, position);
    // Any geometry other than a triangle mesh is described as a box, whatever its real shape.
    const int32_t kind = geometry.type == physx::PxGeometryType::eTRIANGLEMESH ? ColliderShapeDescription::kMesh : ColliderShapeDescription::kBox;
    TestCollider* collider = AddCollider(*gameObject, kind);
    // The rotation is given to the actor alone; the game object's transform receives only the
    // position.
    physx::PxRigidStatic* actor = Physics().createRigidStatic(physx::PxTransform(ToKit(position), rotation));
    physx::PxShape* shape = actor->createShape(geometry, *GetFallbackPhysicsMaterial());
    shape->userData = collider;
    if (trigger)
        shape->setFlag(physx::PxShapeFlag::eTRIGGER_SHAPE, true);
    collider->SetShape(shape);
    Scene().addActor(*actor);
    // The newest actor is at the back, which tests rely on when they release one early.
    m_Actors.push_back(actor);
    return collider;
}

DoubleBody* PhysicsWorld::MakeBody(const char* name, const Vector3f& position, const Vector3f& halfExtents, float mass)
{
    GameObject* gameObject = MakeObject(name, position);
    TestCollider* collider = AddCollider(*gameObject, ColliderShapeDescription::kBox);
    auto* body = new DoubleBody();
    body->m_GameObject = gameObject;
    body->m_InstanceID = gameObject->GetInstanceID();
    body->m_Mass = mass;
    // This actor is not noted in m_Actors: the body owns it and releases it when deleted, and a
    // second entry would release it twice.
    body->m_Actor = Physics().createRigidDynamic(physx::PxTransform(ToKit(position)));
    body->m_Actor->userData = body;
    physx::PxShape* shape = body->m_Actor->createShape(physx::PxBoxGeometry(ToKit(halfExtents)), *GetFallbackPhysicsMaterial());
    shape->userData = collider;
    collider->SetShape(shape);
    collider->SetAttachedRigidbody(body);
    body->m_Actor->setMass(mass);
    Scene().addActor(*body->m_Actor);
    // Adding the actor to the scene does not tell the manager about the body; it has to be linked
    // into the manager's list as well.
    Manager().GetBodyList(0).push_back(body->m_BodyListNode);
    m_Bodies.push_back(body);
    return body;
}

Mesh* PhysicsWorld::MakeMesh(const char* name, const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices, int32_t topology)
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    mesh->Reset();
    mesh->SetName(name);
    // Noted like a game object, so tear-down destroys the mesh too and the caller must not.
    m_Objects.push_back(mesh->GetInstanceID());
    mesh->SetIsReadable(true);
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, topology, Mesh::kIndices16Bit | Mesh::kIndicesDontRecalculateBounds);
    return mesh;
}

void PhysicsWorld::Step(int count)
{
    for (int i = 0; i < count; ++i)
        Manager().Simulate();
}

// Asks for touch found, persists and lost by setting their pair flags above the layer byte, where
// the filter shader picks them up. The three flags are 0x4, 0x8 and 0x10, together 0x1C, so layer
// 3 becomes 0x1C03.
void PhysicsWorld::RequestContactReports(Collider& collider)
{
    physx::PxShape* shape = collider.GetShape();
    physx::PxFilterData data = shape->getSimulationFilterData();
    const physx::PxU32 touch = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND | physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS | physx::PxPairFlag::eNOTIFY_TOUCH_LOST;
    // Or-ed in, so the layer byte and any flags set earlier stay.
    data.word0 |= touch << 8;
    shape->setSimulationFilterData(data);
    collider.UpdateLayer();
}
