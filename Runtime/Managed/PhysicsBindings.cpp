// Native bodies of the 3D physics script API, and the records 3D physics
// hands to scripts: Collision for the collision messages and RaycastHit
// arrays for the ray queries.
#include "Runtime/Managed/Physics3DClassCache.h"

#include <cmath>
#include <cstring>

#include "Libraries/NorvaEngine/PhysicsCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedArrays.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/math/Ray.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics/PhysicsEvents.h"
#include "Runtime/physics/PhysicsQueries.h"

namespace
{
// A direction this short gives no query.
constexpr float kMinimumDirectionLength = 0.00001f;

// Handles for the 3D records and queries. The three class handles used below are tested for null
// before anything is created from them. The alignment must match the 16 passed to the allocator in
// GetPhysics3DClassCache.
struct alignas(16) Physics3DClassCache
{
    ScriptingClassPtr collision;
    ScriptingClassPtr contactPoint;
    ScriptingClassPtr controllerColliderHit;
    ScriptingMethodPtr raycast;
    ScriptingMethodPtr raycastAll;
    ScriptingClassPtr raycastHit;
};

// Null until the first request and again after ClearPhysics3DClassCache; the block belongs to this
// file.
Physics3DClassCache* s_Cache = nullptr;

// Run once by the first build and again as a registered callback. It refreshes the handles in
// place, so the block keeps its address, and it does nothing when there is no block.
void FillPhysics3DClassCache()
{
    if (s_Cache == nullptr)
        return;
    s_Cache->collision = RequireManagedClass(kEngineAssembly, "NorvaEngine", "Collision");
    s_Cache->contactPoint = FindManagedClass(kEngineAssembly, "NorvaEngine", "ContactPoint");
    s_Cache->controllerColliderHit = RequireManagedClass(kEngineAssembly, "NorvaEngine", "ControllerColliderHit");
    s_Cache->raycast = RequireManagedMethod(kEngineAssembly, "NorvaEngine", "Physics", "Raycast");
    s_Cache->raycastAll = RequireManagedMethod(kEngineAssembly, "NorvaEngine", "Physics", "RaycastAll");
    s_Cache->raycastHit = FindManagedClass(kEngineAssembly, "NorvaEngine", "RaycastHit");
}

// Frees the block and forgets it, so that a later request builds a new one instead of using
// released memory.
void ClearPhysics3DClassCache()
{
    if (s_Cache == nullptr)
        return;
    NORVA_FREE(kMemScriptManager, s_Cache);
    s_Cache = nullptr;
}

const Physics3DClassCache& GetPhysics3DClassCache()
{
    // The pointer is stored before the fill, which would otherwise see null and leave every handle
    // empty. The callbacks are registered in the same branch, not on each request.
    if (s_Cache == nullptr)
    {
        void* memory = NORVA_MALLOC_ALIGNED(kMemScriptManager, sizeof(Physics3DClassCache), 16);
        s_Cache = new (memory) Physics3DClassCache{};
        FillPhysics3DClassCache();
        RegisterScriptingClassCache(&FillPhysics3DClassCache, &ClearPhysics3DClassCache);
    }
    return *s_Cache;
}

// The wrapper belongs to the component, not to the physics body, so a missing body and a body
// without a component both give null.
ScriptingObjectPtr WrapperOfBody(const Rigidbody* body)
{
    return body != nullptr && body->m_Component != nullptr ? GetManagedWrapper(body->m_Component) : nullptr;
}

NorvaEngine::Vector3 ToManaged(const Vector3f& v) { return NorvaEngine::Vector3{v.x, v.y, v.z}; }

// The ray of a query, or false for a direction too short to have one.
bool QueryRay(const Vector3f& origin, const Vector3f& direction, Ray& ray)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negated comparison so that a NaN length is refused too: every comparison with
    // NaN is false, which makes the negation true.
    if (!(length > kMinimumDirectionLength))
        return false;
    ray.origin = origin;
    // The ray gets unit length, so the query distance does not depend on how long a vector the
    // script passed. A direction of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    ray.direction = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    return true;
}

// The native record is the managed one's layout; the collider becomes its wrapper.
NorvaEngine::RaycastHit ManagedHit(const RaycastHit& hit)
{
    NorvaEngine::RaycastHit managed;
    static_assert(sizeof(NorvaEngine::RaycastHit) == sizeof(RaycastHit), "the hit records share one layout");
    // The assertion compares sizes only, so fields reordered in one record have to be reordered in
    // the other as well.
    std::memcpy(static_cast<void*>(&managed), &hit, sizeof(managed));
    // Has to follow the copy, which has just filled this field with the native record's value;
    // stored earlier, the wrapper would be overwritten.
    managed.m_Collider = reinterpret_cast<NorvaEngine::Collider*>(GetManagedWrapper(hit.collider));
    return managed;
}
} // namespace

// Builds the argument of the 3D collision messages for one of the two sides. The record is stored
// once, and the flipped flag decides which body, collider, normal direction and velocity sign this
// receiver is given.
void* MakeManagedCollision(const Collision& record)
{
    const Physics3DClassCache& cache = GetPhysics3DClassCache();
    if (cache.collision == nullptr || cache.contactPoint == nullptr)
        return nullptr;
    // The receiver on side 1 sees side 0 as stored; on side 0 it sees side 1,
    // with the relative velocity negated; side 1 sees the normals negated.
    const bool sideOne = record.flipped != 0;
    // A negative count becomes 0. There is no upper limit, since the contacts are a linked list
    // and not a fixed array.
    const int32_t count = record.contactCount < 0 ? 0 : record.contactCount;
    ScriptingArrayPtr contacts = NewManagedArray(cache.contactPoint, count);
    const ContactPoint* point = record.contacts;
    // Stops at whichever ends first, the count or the list. With a count of 3 and only two nodes,
    // the third element stays as the new array made it.
    for (int32_t i = 0; i < count && point != nullptr; ++i, point = point->next)
    {
        auto* managed = static_cast<NorvaEngine::ContactPoint*>(GetManagedArrayElementPtr(contacts, i, sizeof(NorvaEngine::ContactPoint)));
        managed->m_Point = ToManaged(point->point);
        managed->m_Normal = ToManaged(sideOne ? -point->normal : point->normal);
        // Self and other swap with the side, in step with the normal above, so both scripts see
        // their own collider as the first one.
        const Collider* self = sideOne ? point->collider1 : point->collider0;
        const Collider* other = sideOne ? point->collider0 : point->collider1;
        // Contacts carry instance IDs instead of wrappers; 0 stands for a missing collider.
        managed->m_ThisColliderInstanceID = self != nullptr ? self->GetInstanceID() : 0;
        managed->m_OtherColliderInstanceID = other != nullptr ? other->GetInstanceID() : 0;
        managed->m_Separation = point->separation;
    }
    auto* collision = reinterpret_cast<NorvaEngine::Collision*>(NewManagedObject(cache.collision));
    collision->m_Impulse = ToManaged(record.impulse);
    collision->m_RelativeVelocity = ToManaged(sideOne ? record.relativeVelocity : -record.relativeVelocity);
    // Names the opposite body: a receiver on side 1 is given body 0 and collider 0, one on side 0
    // is given body 1 and collider 1.
    collision->m_Rigidbody = reinterpret_cast<NorvaEngine::Rigidbody*>(WrapperOfBody(sideOne ? record.body0 : record.body1));
    collision->m_Collider = reinterpret_cast<NorvaEngine::Collider*>(GetManagedWrapper(sideOne ? record.collider0 : record.collider1));
    collision->m_Contacts = reinterpret_cast<trx::Array<NorvaEngine::ContactPoint>*>(contacts);
    return collision;
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(Vector3f& origin, Vector3f& direction, float maxDistance,
                                                       int32_t layerMask, int32_t queryTriggerInteraction)
{
    Ray ray;
    // The order of the two calls matters: QueryRay fills the ray only when it succeeds, and the
    // short circuit keeps RaycastAny from reading it otherwise.
    return QueryRay(origin, direction, ray) && RaycastAny(ray, layerMask, queryTriggerInteraction, maxDistance);
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(Vector3f& origin, Vector3f& direction, NorvaEngine::RaycastHit& hitInfo,
                                                   float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    // Without a hit only the collider is cleared; the rest keeps what the
    // caller's variable held.
    hitInfo.m_Collider = nullptr;
    Ray ray;
    // A direction too short to use is reported exactly like a miss: false, with the collider
    // already cleared. Only a real hit replaces the whole record.
    if (!QueryRay(origin, direction, ray))
        return false;
    RaycastHit hit;
    if (!RaycastClosest(ray, &hit, layerMask, queryTriggerInteraction, maxDistance))
        return false;
    hitInfo = ManagedHit(hit);
    return true;
}

ScriptingArrayPtr Physics_CUSTOM_INTERNAL_CALL_RaycastAll(Vector3f& origin, Vector3f& direction, float maxDistance,
                                                          int32_t layerMask, int32_t queryTriggerInteraction)
{
    const Physics3DClassCache& cache = GetPhysics3DClassCache();
    // A missing record class gives null, while a direction that is too short gives an empty array,
    // the same as a query that hits nothing.
    if (cache.raycastHit == nullptr)
        return nullptr;
    Ray ray;
    if (!QueryRay(origin, direction, ray))
        return NewManagedArray(cache.raycastHit, 0);
    const dynamic_array<RaycastHit>& hits = RaycastAll(ray, layerMask, queryTriggerInteraction, maxDistance);
    ScriptingArrayPtr array = NewManagedArray(cache.raycastHit, int64_t(hits.size()));
    // Hits keep the order in which RaycastAll returns them; no sorting is done here.
    for (size_t i = 0; i < hits.size(); ++i)
        *static_cast<NorvaEngine::RaycastHit*>(GetManagedArrayElementPtr(array, int64_t(i), sizeof(NorvaEngine::RaycastHit))) = ManagedHit(hits[i]);
    return array;
}

ScriptingObjectPtr Collider_CUSTOM_get_attachedRigidbody(ScriptingObjectPtr self)
{
    // A collider without an attached body gives the script null through WrapperOfBody, while a
    // self without a native collider raises.
    return WrapperOfBody(NativeObjectOrThrow<Collider>(self).GetAttachedRigidbody());
}

InternalCallBindingTable GetPhysicsBindings()
{
    // Kept static so that the table returned to the registry can go on pointing at the entries.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_PHYSICS_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
