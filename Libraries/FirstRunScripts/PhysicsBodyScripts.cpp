/*
 * Puts one of four kinds of body into the physics scene and logs what happens to it. Start adds a
 * collider component, makes a static or dynamic actor, ties actor, shape, collider and body
 * together and then adds the actor to the scene; a hanging box gets its joint after that. The two
 * component types register handlers that turn trigger, collision and joint break messages into log
 * lines, and Update logs the first time a dynamic body sleeps. OnDestroy takes the actor out, then
 * frees the body and the actor.
 */
#include "Libraries/FirstRunScripts/PhysicsBodyScripts.h"

#include <algorithm>
#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshFilter.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/PhysicsBody.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/physics/PhysicsEvents.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace
{
void SayBodyEvent(const std::string& text)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8(("Bodies3D: " + text).c_str()));
}

// A null component, or one without a game object, gives "(none)", so the handlers can build their
// lines without checking first.
std::string NameOf(const Norva::Component* component)
{
    return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetName() : "(none)";
}
} // namespace

// The collider of the test build's bodies: it describes its world box as
// the concrete colliders do and says the physics messages its game object
// hears.
class TestBodyCollider : public Collider
{
    NORVA_DECLARE_OBJECT(TestBodyCollider, Collider)
public:
    TestBodyCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    static void InitializeClass();
    bool GetWorldShape(ColliderShapeDescription& out) override
    {
        Transform* transform = GetGameObject().GetTransform();
        if (transform == nullptr)
            return false;
        // mesh is set by Start for a floor only. The size is filled in for both kinds, from the
        // script's half extents.
        out.kind = mesh != 0 ? ColliderShapeDescription::kMesh : ColliderShapeDescription::kBox;
        out.center = transform->GetPosition();
        out.rotation = transform->GetRotation();
        out.size = size;
        return true;
    }
    int32_t GetMeshInstanceID() const override { return mesh; }

    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
    // The instance ID of the floor's mesh; 0 means the collider is a box.
    int32_t mesh = 0;
};

NORVA_IMPLEMENT_OBJECT(TestBodyCollider)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestBodyCollider)

// The joint of a hanging box: it owns the kit joint, which the physics
// manager destroys with it once the joint breaks.
class TestBodyJoint : public Norva::Component, public Joint
{
    NORVA_DECLARE_OBJECT(TestBodyJoint, Norva::Component)
public:
    TestBodyJoint(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    ~TestBodyJoint() override
    {
        // Null until Start has made the kit joint, and still null if the kit made none.
        if (kit != nullptr)
            kit->release();
    }
    static void InitializeClass();
    int32_t GetJointInstanceID() const override { return GetInstanceID(); }
    physx::PxJoint* GetKitJoint() const override { return kit; }
    physx::PxJoint* kit = nullptr;
};

NORVA_IMPLEMENT_OBJECT(TestBodyJoint)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestBodyJoint)

namespace
{
// A dynamic box's body in the manager's first body list.
struct TestBody : Rigidbody
{
};

// The handler is given the component and the data but not the message's name, so the name is a
// template argument and each message gets a function of its own.
template<const char* Name>
void SayTrigger(TestBodyCollider& collider, MessageData& data)
{
    Object* other = data.GetObject();
    // The type is checked before the cast; an object that is no Collider is logged as "(none)".
    SayBodyEvent(NameOf(&collider) + " " + Name + " " + (other != nullptr && other->IsDerivedFrom(TypeOf<Collider>()) ? NameOf(static_cast<Collider*>(other)) : "(none)"));
}

template<const char* Name>
void SayCollision(TestBodyCollider& collider, MessageData& data)
{
    const auto* record = static_cast<const ::Collision*>(data.GetPointer());
    if (record == nullptr)
        return;
    // The line names the other collider of the pair: collider1 when flipped is 0, collider0
    // otherwise.
    SayBodyEvent(NameOf(&collider) + " " + Name + " " + NameOf(record->flipped != 0 ? record->collider0 : record->collider1));
}

void SayJointBreak(TestBodyJoint& joint, MessageData&)
{
    SayBodyEvent(NameOf(&joint) + " OnJointBreak");
}

// Named arrays, because a string literal cannot itself be a template argument.
constexpr char kTriggerEnter[] = "OnTriggerEnter";
constexpr char kTriggerExit[] = "OnTriggerExit";
constexpr char kCollisionEnter[] = "OnCollisionEnter";
constexpr char kCollisionExit[] = "OnCollisionExit";
} // namespace

// Runs through the type descriptor that RegisterTestBodyClasses makes. Only enter and exit have
// handlers, so a lasting contact adds no lines.
void TestBodyCollider::InitializeClass()
{
    RegisterMessageHandler<TestBodyCollider, &SayTrigger<kTriggerEnter>>(Messages::kOnTriggerEnter, Messages::kOnTriggerEnter.parameterType);
    RegisterMessageHandler<TestBodyCollider, &SayTrigger<kTriggerExit>>(Messages::kOnTriggerExit, Messages::kOnTriggerExit.parameterType);
    RegisterMessageHandler<TestBodyCollider, &SayCollision<kCollisionEnter>>(Messages::kOnCollisionEnter, Messages::kOnCollisionEnter.parameterType);
    RegisterMessageHandler<TestBodyCollider, &SayCollision<kCollisionExit>>(Messages::kOnCollisionExit, Messages::kOnCollisionExit.parameterType);
}

void TestBodyJoint::InitializeClass()
{
    RegisterMessageHandler<TestBodyJoint, &SayJointBreak>(Messages::kOnJointBreak, Messages::kOnJointBreak.parameterType);
}

namespace
{
void RegisterTestBodyClasses()
{
    // Start passes these names to AddComponent, so they must match its strings.
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestBodyCollider>(2761, "TestBodyCollider", "", &TestBodyCollider::InitializeClass));
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestBodyJoint>(2762, "TestBodyJoint", "", &TestBodyJoint::InitializeClass));
}

NativeClassRegistrar s_TestBodyRegistrar(&RegisterTestBodyClasses);

// The values the script's kind field takes. Start accepts the range from the first to the last, so
// a kind added at the end needs that check moved too.
enum : int32_t
{
    kDynamicBox = 0,
    kMeshFloor = 1,
    kTriggerBox = 2,
    kHangingBox = 3,
};

// Contact reports (found, persists, lost) for the shape's pairs.
void RequestContactReports(physx::PxShape& shape)
{
    physx::PxFilterData data = shape.getSimulationFilterData();
    const physx::PxU32 touch = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND | physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS | physx::PxPairFlag::eNOTIFY_TOUCH_LOST;
    // The flags go in eight bits up and are added with OR, so what word0 already holds stays.
    data.word0 |= touch << 8;
    shape.setSimulationFilterData(data);
}

// Returns null alike for a missing filter, a missing mesh and a mesh without cooked triangles.
// meshID is written in each case, with 0 when there is no mesh.
physx::PxTriangleMesh* FloorMesh(::GameObject& gameObject, int32_t& meshID)
{
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    Mesh* mesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    meshID = mesh != nullptr ? int32_t(mesh->GetInstanceID()) : 0;
    return mesh != nullptr ? static_cast<physx::PxTriangleMesh*>(mesh->GetCollisionMeshCache().triangleMesh) : nullptr;
}
} // namespace

namespace FirstRun
{
void TestPhysicsBody::Start()
{
    ::Object* object = FindObjectByInstanceID(get_gameObject()->GetInstanceID());
    ::GameObject* gameObject = object != nullptr && object->Is<::GameObject>() ? static_cast<::GameObject*>(object) : nullptr;
    physx::PxScene* scene = GetPhysicsScene();
    physx::PxPhysics* physics = GetPhysicsObject();
    PhysicsManager* manager = GetPhysicsManager();
    // An actor still held or a kind outside the enum ends here as well, before anything has been
    // made.
    if (gameObject == nullptr || gameObject->GetTransform() == nullptr || scene == nullptr || physics == nullptr || manager == nullptr ||
        m_Actor != nullptr || kind < kDynamicBox || kind > kHangingBox)
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("TestPhysicsBody found no 3D physics world or no kind of body"));
        return;
    }
    auto* collider = static_cast<TestBodyCollider*>(AddComponent(*gameObject, "TestBodyCollider", nullptr));
    if (collider == nullptr)
        return;
    // Extents of zero or less are raised to 0.001, as the kit needs them above zero. A halfX of
    // 0.5 gives the collider a size of 1.0.
    const physx::PxVec3 half(std::max(halfX, 0.001f), std::max(halfY, 0.001f), std::max(halfZ, 0.001f));
    collider->size = Vector3f(2.0f * half.x, 2.0f * half.y, 2.0f * half.z);
    Transform& transform = *gameObject->GetTransform();
    const physx::PxTransform pose(ToKit(transform.GetPosition()), ToKit(transform.GetRotation()));
    physx::PxShape* shape = nullptr;
    if (kind == kMeshFloor || kind == kTriggerBox)
    {
        physx::PxRigidStatic* actor = physics->createRigidStatic(pose);
        // FloorMesh also writes the collider's mesh ID, which turns the shape that GetWorldShape
        // describes from a box into a mesh.
        physx::PxTriangleMesh* mesh = kind == kMeshFloor ? FloorMesh(*gameObject, collider->mesh) : nullptr;
        if (kind == kMeshFloor && mesh == nullptr)
        {
            // The actor is not yet in m_Actor, so OnDestroy would not find it; it has to be
            // released here.
            actor->release();
            NorvaEngine::Debug::LogError(trx::String::FromUtf8("TestPhysicsBody's floor has no cooked triangle mesh"));
            return;
        }
        if (kind == kMeshFloor && wellHalf > 0.0f)
        {
            const float w = std::max(wellHalf, 0.001f);
            // The well is a cube in the floor's own actor, placed relative to that actor. With
            // wellHalf at 0 or below there is none.
            physx::PxShape* well = actor->createShape(physx::PxBoxGeometry(physx::PxVec3(w, w, w)), *GetFallbackPhysicsMaterial(),
                                                      physx::PxTransform(physx::PxVec3(wellX, wellY, wellZ)));
            well->setFlag(physx::PxShapeFlag::eTRIGGER_SHAPE, true);
            // The well shares the floor's collider, so both shapes lead to the same component.
            well->userData = collider;
        }
        shape = actor->createShape(mesh != nullptr ? physx::PxTriangleMeshGeometry(mesh) : physx::PxBoxGeometry(half), *GetFallbackPhysicsMaterial());
        if (kind == kTriggerBox)
            shape->setFlag(physx::PxShapeFlag::eTRIGGER_SHAPE, true);
        m_Actor = actor;
    }
    else
    {
        // Owned by this script through m_Body; OnDestroy deletes it.
        auto* body = new TestBody();
        body->m_GameObject = gameObject;
        body->m_InstanceID = gameObject->GetInstanceID();
        body->m_Mass = mass;
        // Only the low eight bits of freeze are kept.
        body->m_Constraints = uint8_t(freeze);
        body->m_Actor = physics->createRigidDynamic(pose);
        // Leads from the kit actor back to the body, so the body must live as long as the actor is
        // in the scene.
        body->m_Actor->userData = body;
        shape = body->m_Actor->createShape(physx::PxBoxGeometry(half), *GetFallbackPhysicsMaterial());
        collider->SetAttachedRigidbody(body);
        body->m_Actor->setMass(mass);
        manager->GetBodyList(0).push_back(body->m_BodyListNode);
        m_Actor = body->m_Actor;
        m_Body = body;
    }
    shape->userData = collider;
    collider->SetShape(shape);
    // Called once the collider has its shape and, for a dynamic box, its body, and before the loop
    // below copies the shape's filter data.
    collider->UpdateLayer();
    auto* actor = static_cast<physx::PxRigidActor*>(m_Actor);
    // The well takes the floor's layer and collider words as well.
    for (physx::PxU32 i = 0; i < actor->getNbShapes(); ++i)
        if (actor->getShape(i) != shape)
        {
            actor->getShape(i)->setSimulationFilterData(shape->getSimulationFilterData());
            actor->getShape(i)->setQueryFilterData(shape->getQueryFilterData());
        }
    // Comes after the copy, so the well's filter data does not get the report bits.
    if (kind == kMeshFloor)
        RequestContactReports(*shape);
    // Added only now, so the scene gets the actor with its shapes, user data and filter data in
    // place.
    scene->addActor(*actor);
    if (kind == kHangingBox)
    {
        auto* joint = static_cast<TestBodyJoint*>(AddComponent(*gameObject, "TestBodyJoint", nullptr));
        // The null second actor ties the box to the world, at the pose it was created with.
        joint->kit = physx::PxFixedJointCreate(*physics, actor, physx::PxTransform(), nullptr, pose);
        if (joint->kit != nullptr)
        {
            // A void pointer keeps no type, and with two base classes the Joint part can have
            // another address than the component. The cast fixes which of them is stored.
            joint->kit->userData = static_cast<Joint*>(joint);
            // The same limit serves for force and torque.
            joint->kit->setBreakForce(breakForce, breakForce);
        }
    }
}

void TestPhysicsBody::Update()
{
    auto* body = static_cast<TestBody*>(m_Body);
    // Static kinds have no body and end here. m_SaidAsleep keeps it to one line, even if the body
    // wakes and sleeps again.
    if (body == nullptr || m_SaidAsleep || !body->m_Actor->isSleeping())
        return;
    m_SaidAsleep = true;
    SayBodyEvent(trx::ToUtf8(get_gameObject()->get_name()) + " sleeps");
}

void TestPhysicsBody::OnDestroy()
{
    // Null when Start gave up before making a body.
    if (m_Actor == nullptr)
        return;
    auto* actor = static_cast<physx::PxRigidActor*>(m_Actor);
    // Done before the body is deleted, as the actor still points to it through userData.
    if (physx::PxScene* scene = GetPhysicsScene())
        scene->removeActor(*actor);
    if (auto* body = static_cast<TestBody*>(m_Body))
    {
        // The list node is part of the body: deleting the body while still linked would leave the
        // manager's list pointing into freed memory.
        body->m_BodyListNode.RemoveFromList();
        body->m_Actor = nullptr;
        delete body;
    }
    // Releases static and dynamic actors alike, also when the scene is already gone.
    actor->release();
    m_Actor = nullptr;
    m_Body = nullptr;
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::TestPhysicsBody)
