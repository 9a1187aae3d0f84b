/*
 * Gives a game object a static box in the physics scene, together with a collider component that
 * describes the same box to the runtime. Awake adds the component, makes the actor and its shape,
 * links shape and component both ways and puts the actor in the scene. OnDestroy takes the actor
 * out again and releases it.
 */
#include "Libraries/FirstRunScripts/ParticleColliderScripts.h"

#include <algorithm>

#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"

// The box collider of the test build: describes its world box as the
// concrete colliders do; its kit shape comes from the script.
class TestParticleBoxCollider : public Collider
{
    NORVA_DECLARE_OBJECT(TestParticleBoxCollider, Collider)
public:
    TestParticleBoxCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    bool GetWorldShape(ColliderShapeDescription& out) override
    {
        // Centre and rotation are read from the transform at each call, the size is what Awake
        // stored; the transform's scale does not enter.
        Transform* transform = GetGameObject().GetTransform();
        if (transform == nullptr)
            return false;
        out.kind = ColliderShapeDescription::kBox;
        out.center = transform->GetPosition();
        out.rotation = transform->GetRotation();
        out.size = size;
        return true;
    }

    // Full edge lengths, twice the half extents the kit's box geometry takes.
    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
};

NORVA_IMPLEMENT_OBJECT(TestParticleBoxCollider)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestParticleBoxCollider)

namespace
{
void RegisterTestParticleBoxCollider()
{
    // Awake asks AddComponent for the type by this name, so the two strings must stay the same.
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestParticleBoxCollider>(2760, "TestParticleBoxCollider", ""));
}

NativeClassRegistrar s_TestParticleBoxColliderRegistrar(&RegisterTestParticleBoxCollider);
} // namespace

namespace FirstRun
{
void TestParticleBox::Awake()
{
    ::Object* object = FindObjectByInstanceID(get_gameObject()->GetInstanceID());
    ::GameObject* gameObject = object != nullptr && object->Is<::GameObject>() ? static_cast<::GameObject*>(object) : nullptr;
    physx::PxScene* scene = GetPhysicsScene();
    physx::PxPhysics* physics = GetPhysicsObject();
    // A script that still holds an actor ends here too, so it never owns two.
    if (gameObject == nullptr || gameObject->GetTransform() == nullptr || scene == nullptr || physics == nullptr || m_Actor != nullptr)
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("TestParticleBox found no 3D physics world"));
        return;
    }
    auto* collider = static_cast<TestParticleBoxCollider*>(AddComponent(*gameObject, "TestParticleBoxCollider", nullptr));
    if (collider == nullptr)
        return;
    // The kit needs box extents above zero, so smaller values are raised to 0.001. A halfX of 0.5
    // stays 0.5 and gives an edge of 1.0.
    const float x = std::max(halfX, 0.001f), y = std::max(halfY, 0.001f), z = std::max(halfZ, 0.001f);
    collider->size = Vector3f(2.0f * x, 2.0f * y, 2.0f * z);
    Transform& transform = *gameObject->GetTransform();
    physx::PxRigidStatic* actor = physics->createRigidStatic(physx::PxTransform(ToKit(transform.GetPosition()), ToKit(transform.GetRotation())));
    physx::PxShape* shape = actor->createShape(physx::PxBoxGeometry(physx::PxVec3(x, y, z)), *GetFallbackPhysicsMaterial());
    shape->userData = collider;
    collider->SetShape(shape);
    scene->addActor(*actor);
    m_Actor = actor;
    NorvaEngine::Debug::Log(trx::String::FromUtf8("TestParticleBox made its box"));
}

void TestParticleBox::OnDestroy()
{
    // Null when Awake gave up early: there is nothing to take back.
    if (m_Actor == nullptr)
        return;
    auto* actor = static_cast<physx::PxRigidStatic*>(m_Actor);
    // The actor is released even if the scene is already gone.
    if (physx::PxScene* scene = GetPhysicsScene())
        scene->removeActor(*actor);
    actor->release();
    m_Actor = nullptr;
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::TestParticleBox)
