/*
 * Turns engine requests into calls on the collider, rigidbody, query and cooking code, and answers
 * null arguments or a body without an actor with a plain default such as false, zero or no change.
 * Poses and velocities are converted from the kit's types on the way out. Meshes and height fields
 * leave as untyped pointers, which the caller hands back to the release method of the same kind.
 * PhysicsModuleInitialize has to run before GetIPhysics can return the module, and
 * PhysicsModuleCleanup ends its life.
 */
#include "Runtime/physics/PhysicsModule.h"

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/physics/CollisionMeshCooking.h"
#include "Runtime/physics/PhysicsBody.h"
#include "Runtime/physics/PhysicsKitServices.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/physics/PhysicsQueries.h"
#include "Runtime/physics/RigidbodyOperations.h"
#include "Runtime/Managed/Physics3DClassCache.h"
#include "Runtime/player/objects/GameObjectQueries.h"


bool PhysicsModule::OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                               int32_t triggerInteraction, OverlapCollector& collector)
{
    // The leading :: selects the free function; without it the name would resolve to this method,
    // which would then call itself without end.
    return ::OverlapBox(center, halfExtents, rotation, layerMask, triggerInteraction, collector);
}

bool PhysicsModule::GetColliderShape(Collider* collider, ColliderShapeDescription& out)
{
    if (collider == nullptr)
        return false;
    // Set first, so the collider is already in the description when GetWorldShape fills in the
    // rest. A null collider leaves the description untouched.
    out.collider = collider;
    return collider->GetWorldShape(out);
}

void PhysicsModule::GetCollidersInChildren(GameObject* gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out)
{
    if (gameObject == nullptr)
        return;
    dynamic_array<Norva::Component*> found(kMemTempAlloc);
    GetComponentsInChildren(*gameObject, includeInactive, TypeOf<Collider>(), found);
    // Results are appended. Entries the caller already had lie before this index, and the filter
    // below keeps them whatever their enabled state.
    const size_t first = out.size();
    for (Norva::Component* component : found)
        out.push_back(static_cast<Collider*>(component));
    if (includeDisabled)
        return;
    // Disabled ones leave by swapping the last element into their place.
    for (size_t i = first; i < out.size();)
    {
        if (out[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        // With A, B, C, D and B disabled, D moves into B's slot and the list becomes A, D, C. The
        // index stays where it is so that D is tested next. The order of the colliders is
        // therefore not preserved.
        out[i] = out.back();
        out.pop_back();
    }
}

void PhysicsModule::SetBodyState(Rigidbody* body, const BodyState& state)
{
    // Without an actor the state is dropped, not stored for later.
    if (body == nullptr || body->m_Actor == nullptr)
        return;
    SetBodyPosition(*body, state.position);
    SetBodyRotation(*body, state.rotation);
    SetBodyVelocity(*body, state.velocity);
    SetBodyAngularVelocity(*body, state.angularVelocity);
}

// Leaves the output untouched when there is no body or no actor, so a caller that reads it
// regardless has to fill it with defaults first.
void PhysicsModule::GetBodyState(Rigidbody* body, BodyState& out)
{
    if (body == nullptr || body->m_Actor == nullptr)
        return;
    const physx::PxTransform pose = body->m_Actor->getGlobalPose();
    out.position = FromKit(pose.p);
    out.rotation = Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
    out.velocity = FromKit(body->m_Actor->getLinearVelocity());
    out.angularVelocity = FromKit(body->m_Actor->getAngularVelocity());
}

Vector3f PhysicsModule::GetBodyVelocity(Rigidbody* body)
{
    if (body == nullptr || body->m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return FromKit(body->m_Actor->getLinearVelocity());
}

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
}

// Reads the body's own flag and not the actor, so it also answers for a body that has no actor.
bool PhysicsModule::IsKinematic(Rigidbody* body)
{
    return body != nullptr && body->m_Kinematic;
}

void PhysicsModule::SetCapsuleHeight(Collider* collider, float height)
{
    if (collider != nullptr)
        collider->SetCapsuleHeight(height);
}

void* PhysicsModule::ConvertCollision(const Collision& collision)
{
    return MakeManagedCollision(collision);
}

int32_t PhysicsModule::GetColliderReference(Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}

int32_t PhysicsModule::GetMeshColliderMesh(Collider* collider)
{
    return collider != nullptr ? collider->GetMeshInstanceID() : 0;
}

void* PhysicsModule::CreateMeshFromMesh(Mesh* mesh, bool convex, bool inflate, const Matrix4x4f& transform, int32_t transformKind, float skinWidth)
{
    if (mesh == nullptr)
        return nullptr;
    return CreateCollisionMesh(*mesh, convex, inflate, transform, transformKind, skinWidth);
}

void PhysicsModule::CookMeshToBytes(Mesh* mesh, bool convex, bool inflate, bool platformFlag, dynamic_array<uint8_t>& out)
{
    if (mesh == nullptr)
    {
        // A missing mesh yields an empty array, so bytes from an earlier cook cannot be taken for
        // its result.
        out.clear_and_free();
        return;
    }
    CookCollisionMeshToBytes(*mesh, convex, inflate, platformFlag, out);
}

void PhysicsModule::ReleaseHeightField(void* heightField)
{
    if (heightField != nullptr)
        static_cast<physx::PxHeightField*>(heightField)->release();
}

void* PhysicsModule::CreateHeightField(const physx::PxHeightFieldDesc& desc)
{
    physx::PxPhysics* physics = GetPhysicsObject();
    return physics != nullptr ? physics->createHeightField(desc) : nullptr;
}

void PhysicsModule::ReleaseTriangleMesh(void* mesh)
{
    if (mesh != nullptr)
        static_cast<physx::PxTriangleMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseConvexMesh(void* mesh)
{
    if (mesh != nullptr)
        static_cast<physx::PxConvexMesh*>(mesh)->release();
}

// The result is a convex mesh or a triangle mesh depending on the flag, and nothing in the untyped
// pointer tells which. The caller must remember the flag and use ReleaseConvexMesh or
// ReleaseTriangleMesh to match, since each casts straight to its own type.
void* PhysicsModule::CreateMeshFromCookedData(bool convex, const void* data, uint32_t size)
{
    physx::PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr)
        return nullptr;
    MemoryStream stream(const_cast<void*>(data), size);
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

void PhysicsModule::FreeCookedData(void* data)
{
    if (data != nullptr)
        NORVA_FREE(kMemNewDelete, data);
}

void PhysicsModuleInitialize()
{
    if (GetIPhysics() != nullptr)
        return;
    SetIPhysics(NORVA_NEW(PhysicsModule, kMemPhysics)());
}

void PhysicsModuleCleanup()
{
    auto* module = static_cast<PhysicsModule*>(GetIPhysics());
    if (module == nullptr)
        return;
    // Unregistered before it is freed, so GetIPhysics cannot hand out a dangling pointer.
    SetIPhysics(nullptr);
    NORVA_DELETE(module, kMemPhysics);
}
