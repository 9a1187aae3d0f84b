// Native bodies of the 2D physics script API, and the records 2D physics
// hands to scripts: Collision2D for the collision messages and RaycastHit2D
// arrays for the ray queries.
#include "Runtime/Managed/Physics2DClassCache.h"

#include <cmath>
#include <cstring>

#include "Libraries/NorvaEngine/Physics2DCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedArrays.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/physics2d/AreaEffector2D.h"
#include "Runtime/physics2d/CircleCollider2D.h"
#include "Runtime/physics2d/CollisionListener2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/Physics2DQueries.h"
#include "Runtime/physics2d/PointEffector2D.h"
#include "Runtime/physics2d/PolygonCollider2D.h"
#include "Runtime/physics2d/PolygonDecomposition2D.h"
#include "Runtime/physics2d/Rigidbody2D.h"

namespace
{

// Handles shared by the functions below. A class handle can be null, so code that creates objects
// or arrays from one tests it first. The alignment of 16 is repeated in the allocation in
// GetPhysics2DClassCache, and the two must change together.
struct alignas(16) Physics2DClassCache
{
    ScriptingClassPtr collision2D;
    ScriptingClassPtr contactPoint2D;
    ScriptingMethodPtr raycast;
    ScriptingMethodPtr getRayIntersectionAll;
    ScriptingClassPtr raycastHit2D;
};

// Owned by this file: GetPhysics2DClassCache allocates it and ClearPhysics2DClassCache frees it.
// Null means not built, and the next request builds it.
Physics2DClassCache* s_Cache = nullptr;

// Writes new handles into the existing block instead of allocating another, so after a reload a
// reference to the cache stays valid and shows the new classes. Only ClearPhysics2DClassCache ends
// its life.
void FillPhysics2DClassCache()
{
    // This is also a registered callback, so it has to cope with being run while no cache exists.
    if (s_Cache == nullptr)
        return;
    s_Cache->collision2D = RequireManagedClass(kEngineAssembly, "NorvaEngine", "Collision2D");
    s_Cache->contactPoint2D = FindManagedClass(kEngineAssembly, "NorvaEngine", "ContactPoint2D");
    s_Cache->raycast = RequireManagedMethod(kEngineAssembly, "NorvaEngine", "Physics2D", "Raycast");
    s_Cache->getRayIntersectionAll = RequireManagedMethod(kEngineAssembly, "NorvaEngine", "Physics2D", "GetRayIntersectionAll");
    s_Cache->raycastHit2D = FindManagedClass(kEngineAssembly, "NorvaEngine", "RaycastHit2D");
}

void ClearPhysics2DClassCache()
{
    if (s_Cache == nullptr)
        return;
    // The members are plain handles, so the memory is released without a destructor call. Setting
    // the pointer to null afterwards prevents a second free and lets the next use build the cache
    // again.
    NORVA_FREE(kMemScriptManager, s_Cache);
    s_Cache = nullptr;
}

// Built on first use; found again whenever the assemblies load again.
const Physics2DClassCache& GetPhysics2DClassCache()
{
    // The order inside this branch matters. The pointer must be set before the fill, because
    // FillPhysics2DClassCache returns at once while it is null and the handles would stay empty.
    // The empty braces null every handle until then. Registration belongs to the build, so later
    // calls only return the reference.
    if (s_Cache == nullptr)
    {
        void* memory = NORVA_MALLOC_ALIGNED(kMemScriptManager, sizeof(Physics2DClassCache), 16);
        s_Cache = new (memory) Physics2DClassCache{};
        FillPhysics2DClassCache();
        RegisterScriptingClassCache(&FillPhysics2DClassCache, &ClearPhysics2DClassCache);
    }
    return *s_Cache;
}

// The wrapper comes back as a general object handle; the cast only gives it the type the record
// fields expect and checks nothing.
NorvaEngine::Collider2D* ManagedCollider(Collider2D* collider)
{
    return reinterpret_cast<NorvaEngine::Collider2D*>(GetManagedWrapper(collider));
}

// Copies field by field, so the native and managed records need not share a layout. The native
// collider pointer is replaced by its wrapper, since scripts can only hold managed objects.
NorvaEngine::RaycastHit2D ManagedHit(const RaycastHit2D& hit)
{
    NorvaEngine::RaycastHit2D managed;
    managed.m_Centroid = NorvaEngine::Vector2{hit.centroid.x, hit.centroid.y};
    managed.m_Point = NorvaEngine::Vector2{hit.point.x, hit.point.y};
    managed.m_Normal = NorvaEngine::Vector2{hit.normal.x, hit.normal.y};
    managed.m_Distance = hit.distance;
    managed.m_Fraction = hit.fraction;
    managed.m_Collider = ManagedCollider(hit.collider);
    return managed;
}

// The points of a Vector2[] argument; a null array is empty.
Polygon2D::Path PathOfArray(ScriptingArrayPtr array)
{
    Polygon2D::Path path(kMemTempAlloc);
    const int64_t count = GetManagedArrayLength(array);
    const auto* points = static_cast<const NorvaEngine::Vector2*>(GetManagedArrayElements(array, sizeof(NorvaEngine::Vector2), count, "points"));
    // Covers the null array: the path is returned empty before count is used to reserve or to
    // read.
    if (points == nullptr)
        return path;
    // Each input point gives exactly one output point, so count and indices are kept. One bad
    // coordinate replaces the whole point: (NaN, 3) becomes (0, 0), not (0, 3).
    path.reserve(size_t(count));
    // Points that are not finite become the origin here, as the collider's
    // own refresh would make them, so setting one path need not walk the others.
    for (int64_t i = 0; i < count; ++i)
        path.push_back(std::isfinite(points[i].x) && std::isfinite(points[i].y) ? Vector2f(points[i].x, points[i].y) : Vector2f(0.0f, 0.0f));
    return path;
}
} // namespace

// Builds the argument of the 2D collision messages. GetCollision2DView works out which collider,
// normal and velocity belong to the current recipient, and this function only turns that view and
// the record's points into managed objects.
void* MakeManagedCollision2D(const ContactPair2D& record)
{
    const Physics2DClassCache& cache = GetPhysics2DClassCache();
    // Tested before anything is created, so a caller gets either a complete collision or null.
    if (cache.collision2D == nullptr || cache.contactPoint2D == nullptr)
        return nullptr;
    const Collision2DView view = GetCollision2DView(record);
    // Clamped to 0 through 2 because the value both sizes the managed array and indexes
    // record.points. A count of -1 gives an empty contacts array and a count of 5 gives two
    // contacts.
    const int32_t count = record.pointCount < 0 ? 0 : (record.pointCount > 2 ? 2 : record.pointCount);
    ScriptingArrayPtr contacts = NewManagedArray(cache.contactPoint2D, count);
    // The wrappers are fetched once, ahead of the loop, since every contact and the collision
    // itself refer to the same pair.
    NorvaEngine::Collider2D* collider = ManagedCollider(view.collider);
    NorvaEngine::Collider2D* otherCollider = ManagedCollider(view.otherCollider);
    for (int32_t i = 0; i < count; ++i)
    {
        // The elements are records stored inside the array, so each is filled in place through its
        // address. Only the point differs between contacts; the normal and the colliders are
        // shared.
        auto* point = static_cast<NorvaEngine::ContactPoint2D*>(GetManagedArrayElementPtr(contacts, i, sizeof(NorvaEngine::ContactPoint2D)));
        point->m_Point = NorvaEngine::Vector2{record.points[i].x, record.points[i].y};
        point->m_Normal = NorvaEngine::Vector2{view.normal.x, view.normal.y};
        point->m_Collider = collider;
        point->m_OtherCollider = otherCollider;
    }
    auto* collision = reinterpret_cast<NorvaEngine::Collision2D*>(NewManagedObject(cache.collision2D));
    collision->m_Rigidbody = reinterpret_cast<NorvaEngine::Rigidbody2D*>(GetManagedWrapper(view.rigidbody));
    collision->m_Collider = collider;
    collision->m_Contacts = reinterpret_cast<trx::Array<NorvaEngine::ContactPoint2D>*>(contacts);
    collision->m_RelativeVelocity = NorvaEngine::Vector2{view.relativeVelocity.x, view.relativeVelocity.y};
    collision->m_Enabled = record.enabled != 0;
    return collision;
}

void Rigidbody2D_CUSTOM_INTERNAL_get_velocity(ScriptingObjectPtr self, NorvaEngine::Vector2& velocity)
{
    // The value is fetched in full before the reference is written, so if the lookup raises, the
    // caller's vector is left as it was.
    const Vector2f value = NativeObjectOrThrow<Rigidbody2D>(self).GetVelocity();
    velocity = NorvaEngine::Vector2{value.x, value.y};
}

void Rigidbody2D_CUSTOM_set_bodyType(ScriptingObjectPtr self, int32_t type)
{
    NativeObjectOrThrow<Rigidbody2D>(self).SetBodyType(type, false);
}

void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddRelativeForce(ScriptingObjectPtr self, NorvaEngine::Vector2& force, int32_t mode)
{
    NativeObjectOrThrow<Rigidbody2D>(self).AddRelativeForce(Vector2f(force.x, force.y), mode);
}

void Rigidbody2D_CUSTOM_AddTorque(ScriptingObjectPtr self, float torque, int32_t mode)
{
    NativeObjectOrThrow<Rigidbody2D>(self).AddTorque(torque, mode);
}

void Collider2D_CUSTOM_set_isTrigger(ScriptingObjectPtr self, bool isTrigger)
{
    NativeObjectOrThrow<Collider2D>(self).SetIsTrigger(isTrigger);
}

float CircleCollider2D_CUSTOM_get_radius(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<CircleCollider2D>(self).GetRadius();
}

void CircleCollider2D_CUSTOM_set_radius(ScriptingObjectPtr self, float radius)
{
    NativeObjectOrThrow<CircleCollider2D>(self).SetRadius(radius);
}

void PolygonCollider2D_CUSTOM_set_points(ScriptingObjectPtr self, ScriptingArrayPtr points)
{
    PolygonCollider2D& collider = NativeObjectOrThrow<PolygonCollider2D>(self);
    // A null or empty array gives a path of size 0. The path is kept in a local because SetPoints
    // receives a bare pointer and length into it.
    const Polygon2D::Path path = PathOfArray(points);
    collider.GetPolygonForEdit().SetPoints(path.data(), path.size());
    // Changing the polygon is only half of the work; the collider takes up the new points through
    // this call, so it has to come after the edit.
    collider.RefreshPaths();
}

void PolygonCollider2D_CUSTOM_SetPath(ScriptingObjectPtr self, int32_t index, ScriptingArrayPtr points)
{
    PolygonCollider2D& collider = NativeObjectOrThrow<PolygonCollider2D>(self);
    // Checked before the polygon is opened for editing, so a refused index changes nothing. No
    // return follows, so the check relies on the raise leaving the function. An upper limit is not
    // tested here; the index goes to SetPath as it is.
    if (index < 0)
        RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    collider.GetPolygonForEdit().SetPath(index, PathOfArray(points));
    // The other paths were cleaned when they were set or loaded; a disabled
    // collider only drops its shapes here, so paths filled one by one while
    // it is off are decomposed once, when it is enabled.
    collider.Recreate(true, nullptr);
}

void PolygonCollider2D_CUSTOM_set_pathCount(ScriptingObjectPtr self, int32_t count)
{
    PolygonCollider2D& collider = NativeObjectOrThrow<PolygonCollider2D>(self);
    // A path list has no negative size: refused as a negative path index is.
    if (count < 0)
        RaiseArgumentException("Path count %d is invalid; a negative path count is invalid.", count);
    // Every path needs points of its own and no more points than this are
    // ever decomposed: a larger count could only allocate empty paths.
    if (size_t(count) > kMaxColliderPaths)
        RaiseArgumentException("Path count %d is invalid; at most %d paths are allowed.", count, int(kMaxColliderPaths));
    collider.GetPolygonForEdit().SetPathCount(count);
    // A new count affects the path list as a whole, so all paths are refreshed here, whereas
    // SetPath rebuilds after replacing a single one.
    collider.RefreshPaths();
}

float AreaEffector2D_CUSTOM_get_forceMagnitude(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<AreaEffector2D>(self).GetForceMagnitude();
}

void AreaEffector2D_CUSTOM_set_forceMagnitude(ScriptingObjectPtr self, float magnitude)
{
    NativeObjectOrThrow<AreaEffector2D>(self).SetForceMagnitude(magnitude);
}

float PointEffector2D_CUSTOM_get_forceMagnitude(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<PointEffector2D>(self).GetForceMagnitude();
}

void PointEffector2D_CUSTOM_set_forceMagnitude(ScriptingObjectPtr self, float magnitude)
{
    NativeObjectOrThrow<PointEffector2D>(self).SetForceMagnitude(magnitude);
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(NorvaEngine::Vector2& origin, NorvaEngine::Vector2& direction, float distance, int32_t layerMask,
                                                      float minDepth, float maxDepth, NorvaEngine::RaycastHit2D& hit)
{
    // The caller's hit is written only when something was found. Without a manager or without a
    // hit it keeps its earlier contents, and there is no return value to tell the cases apart.
    const Physics2DManager* manager = GetPhysics2DManager();
    if (manager == nullptr)
        return;
    RaycastHit2D found;
    // Room for one result is offered, so a return of 1 means that found has been filled.
    if (manager->Raycast(Vector2f(origin.x, origin.y), Vector2f(direction.x, direction.y), layerMask, nullptr, false, &found, 1, distance, minDepth,
                         maxDepth) == 1)
        hit = ManagedHit(found);
}

ScriptingArrayPtr Physics2D_CUSTOM_INTERNAL_CALL_GetRayIntersectionAll(NorvaEngine::Ray& ray, float distance, int32_t layerMask)
{
    // Null is returned only when the record class is missing. No manager and no hits both end in
    // an array of length 0, because hits then stays empty.
    const Physics2DClassCache& cache = GetPhysics2DClassCache();
    if (cache.raycastHit2D == nullptr)
        return nullptr;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    if (const Physics2DManager* manager = GetPhysics2DManager())
        manager->GetRayIntersectionAll(Vector3f(ray.origin.x, ray.origin.y, ray.origin.z), Vector3f(ray.direction.x, ray.direction.y, ray.direction.z),
                                       layerMask, nullptr, hits, distance);
    ScriptingArrayPtr array = NewManagedArray(cache.raycastHit2D, int64_t(hits.size()));
    // The hit records lie inside the array, so each is converted and assigned through its element
    // address, in the order the query delivered them.
    for (size_t i = 0; i < hits.size(); ++i)
        *static_cast<NorvaEngine::RaycastHit2D*>(GetManagedArrayElementPtr(array, int64_t(i), sizeof(NorvaEngine::RaycastHit2D))) = ManagedHit(hits[i]);
    return array;
}

InternalCallBindingTable GetPhysics2DBindings()
{
    // The entries must outlive this call, as the returned table points to them; hence the static
    // array.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_PHYSICS2D_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
