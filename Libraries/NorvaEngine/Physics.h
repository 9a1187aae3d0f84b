/*
 * Gives scripts ray queries and the records that describe contacts. Each query comes in many
 * overloads, which fill in defaults and split a Ray into its parts, then meet in one full form per
 * kind of query: RaycastTest, RaycastNearest or RaycastAllTest. Those three go on to the private
 * INTERNAL_CALL functions, which reach the engine. The hit and contact types are mostly plain
 * fields with getters; the members that have to ask another object, or may raise, have their
 * bodies in Physics.cpp.
 */
#pragma once
// The 3D physics script API: ray queries of Physics (a test, the nearest
// hit, all hits), Collider's attached rigid body, and the records 3D physics
// hands to scripts: RaycastHit, Collision with its ContactPoint array, and
// ControllerColliderHit.
#include <cmath>
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
// QueryTriggerInteraction: UseGlobal 0 (the physics settings decide),
// Ignore 1, Collide 2.
enum : int32_t
{
    // The shorter query overloads pass this value as a literal 0, so it has to stay 0.
    kQueryTriggerInteractionUseGlobal = 0,
    kQueryTriggerInteractionIgnore = 1,
    kQueryTriggerInteractionCollide = 2,
};

// Adds no members of its own; the separate type lets signatures and the runtime tell a body from
// other components.
class Rigidbody : public Component
{
};

class Collider : public Component
{
public:
    // Asks the engine on every call; nothing is cached in the Collider.
    Rigidbody* get_attachedRigidbody();
};

// Being a Collider, it can stand wherever one is expected, such as in RaycastHit::m_Collider.
class CharacterController : public Collider
{
};

// One hit of a ray query; the engine's own hit record has this layout and
// is copied in whole.
struct RaycastHit
{
    // Order, types and sizes of these fields are fixed by the engine's record. m_FaceID and m_UV
    // are read by no getter, yet removing either would shift the fields after it and make the copy
    // land in the wrong places.
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID = 0;
    float m_Distance = 0.0f;
    Vector2 m_UV;
    // Returned by get_collider as it stands, so it is null in a record that was never filled.
    Collider* m_Collider = nullptr;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    Collider* get_collider() const { return m_Collider; }
};

// Filled by the engine; scripts read it only as elements of Collision.contacts.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    // The two colliders are held by instance ID and not by pointer, so a contact alone does not
    // lead to a Collider object.
    int32_t m_ThisColliderInstanceID = 0;
    int32_t m_OtherColliderInstanceID = 0;
    float m_Separation = 0.0f;
};

// The argument of the 3D collision messages, made for each receiver: the
// other party's body and collider, as the receiver sees them.
class Collision : public trx::Object
{
public:
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    // May be null; the members that look for the other party then fall back to m_Collider.
    Rigidbody* m_Rigidbody = nullptr;
    Collider* m_Collider = nullptr;
    // get_contacts hands out this array itself, not a copy, so a script that writes to its
    // elements changes what later readers of the same Collision see. GetEnumerator copies it
    // first.
    trx::Array<ContactPoint>* m_Contacts = nullptr;

    Vector3 get_relativeVelocity() { return m_RelativeVelocity; }
    Rigidbody* get_rigidbody() { return m_Rigidbody; }
    Collider* get_collider() { return m_Collider; }
    // Of the body when it is not null, else of the collider.
    Transform* get_transform();
    GameObject* get_gameObject();
    trx::Array<ContactPoint>* get_contacts() { return m_Contacts; }
    // Over the contact points, each handed out boxed; a collision without
    // its array raises a NullReferenceException.
    trx::IEnumerator* GetEnumerator();
    Vector3 get_impulse() { return m_Impulse; }
    // Kept for scripts written against the old name; always zero.
    Vector3 get_impactForceSum() { return Vector3{}; }
    // Null when there is neither a live body nor a collider; the caller has to test for it.
    Component* get_other();
};

// Describes a character controller running into a collider. Unlike Collision it stores no body,
// and its object and transform are those of the collider, so those members raise when m_Collider
// is null.
class ControllerColliderHit : public trx::Object
{
public:
    CharacterController* m_Controller = nullptr;
    Collider* m_Collider = nullptr;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength = 0.0f;
    // A flag held as an int32_t: any value other than zero reads as true through get_push.
    int32_t m_Push = 0;

    CharacterController* get_controller() { return m_Controller; }
    Collider* get_collider() { return m_Collider; }
    Rigidbody* get_rigidbody();
    GameObject* get_gameObject();
    Transform* get_transform();
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    Vector3 get_moveDirection() { return m_MoveDirection; }
    float get_moveLength() { return m_MoveLength; }
    bool get_push() { return m_Push != 0; }
    static void set_push(ControllerColliderHit* self, bool push);
};

// Holds no state: all members are static, and a query depends on its arguments and on what the
// engine finds.
class Physics : public trx::Object
{
    // Needed because the registration takes the addresses of the private INTERNAL_CALL functions.
    friend void RegisterPhysicsApi();

public:
    // Every layer but layer 2.
    static constexpr int32_t kDefaultRaycastLayers = -5;

    // INFINITY means no limit on distance. The default mask -5 is ~(1 << 2), all bits set but bit
    // 2: for layer 2, -5 & 4 gives 0 and the layer is left out, while for layer 0, -5 & 1 gives 1
    // and it is included. A caller's own layerMask replaces this default entirely, so layer 2 is
    // back in if its bit is set.
    static bool Raycast(Vector3 origin, Vector3 direction) { return RaycastTest(origin, direction, INFINITY, kDefaultRaycastLayers, 0); }
    static bool RaycastDistance(Vector3 origin, Vector3 direction, float maxDistance) { return RaycastTest(origin, direction, maxDistance, kDefaultRaycastLayers, 0); }
    static bool RaycastMasked(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask) { return RaycastTest(origin, direction, maxDistance, layerMask, 0); }
    static bool RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
    // The Ray forms only take the ray apart; origin and direction are passed on unchanged, with no
    // scaling of the direction here.
    static bool RaycastRay(Ray ray) { return RaycastTest(ray.origin, ray.direction, INFINITY, kDefaultRaycastLayers, 0); }
    static bool RaycastRayDistance(Ray ray, float maxDistance) { return RaycastTest(ray.origin, ray.direction, maxDistance, kDefaultRaycastLayers, 0); }
    static bool RaycastRayMasked(Ray ray, float maxDistance, int32_t layerMask) { return RaycastTest(ray.origin, ray.direction, maxDistance, layerMask, 0); }
    static bool RaycastRayTest(Ray ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
    {
        return RaycastTest(ray.origin, ray.direction, maxDistance, layerMask, queryTriggerInteraction);
    }

    // The hit record is the caller's and is passed by reference through every step, so the
    // engine's result needs no copying back.
    static bool RaycastHitInfo(Vector3 origin, Vector3 direction, RaycastHit& hitInfo)
    {
        return RaycastNearest(origin, direction, hitInfo, INFINITY, kDefaultRaycastLayers, 0);
    }
    static bool RaycastHitInfoDistance(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance)
    {
        return RaycastNearest(origin, direction, hitInfo, maxDistance, kDefaultRaycastLayers, 0);
    }
    static bool RaycastHitInfoMasked(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
    {
        return RaycastNearest(origin, direction, hitInfo, maxDistance, layerMask, 0);
    }
    // The full form of the nearest-hit query; the other overloads that take a hitInfo all end
    // here.
    static bool RaycastNearest(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
    static bool RaycastRayHitInfo(Ray ray, RaycastHit& hitInfo) { return RaycastNearest(ray.origin, ray.direction, hitInfo, INFINITY, kDefaultRaycastLayers, 0); }
    static bool RaycastRayHitInfoDistance(Ray ray, RaycastHit& hitInfo, float maxDistance)
    {
        return RaycastNearest(ray.origin, ray.direction, hitInfo, maxDistance, kDefaultRaycastLayers, 0);
    }
    static bool RaycastRayHitInfoMasked(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
    {
        return RaycastNearest(ray.origin, ray.direction, hitInfo, maxDistance, layerMask, 0);
    }
    static bool RaycastRayHitInfoTest(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
    {
        return RaycastNearest(ray.origin, ray.direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
    }

    // The naming differs from Raycast: here the plain names take a Ray and the Origin names take a
    // separate origin and direction, while for Raycast the plain names take the pair. Scripts see
    // one name either way.
    static trx::Array<RaycastHit>* RaycastAll(Ray ray) { return RaycastAllTest(ray.origin, ray.direction, INFINITY, kDefaultRaycastLayers, 0); }
    static trx::Array<RaycastHit>* RaycastAllDistance(Ray ray, float maxDistance) { return RaycastAllTest(ray.origin, ray.direction, maxDistance, kDefaultRaycastLayers, 0); }
    static trx::Array<RaycastHit>* RaycastAllMasked(Ray ray, float maxDistance, int32_t layerMask) { return RaycastAllTest(ray.origin, ray.direction, maxDistance, layerMask, 0); }
    static trx::Array<RaycastHit>* RaycastAllRayTest(Ray ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
    {
        return RaycastAllTest(ray.origin, ray.direction, maxDistance, layerMask, queryTriggerInteraction);
    }
    static trx::Array<RaycastHit>* RaycastAllOrigin(Vector3 origin, Vector3 direction) { return RaycastAllTest(origin, direction, INFINITY, kDefaultRaycastLayers, 0); }
    static trx::Array<RaycastHit>* RaycastAllOriginDistance(Vector3 origin, Vector3 direction, float maxDistance)
    {
        return RaycastAllTest(origin, direction, maxDistance, kDefaultRaycastLayers, 0);
    }
    static trx::Array<RaycastHit>* RaycastAllOriginMasked(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
    {
        return RaycastAllTest(origin, direction, maxDistance, layerMask, 0);
    }
    // The full form for all hits, where both the Ray and the Origin overloads end.
    static trx::Array<RaycastHit>* RaycastAllTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);

private:
    // The vectors are references here, unlike in the public overloads, so a caller needs variables
    // to bind to; RaycastTest and its two counterparts supply their own parameters.
    static bool INTERNAL_CALL_Internal_RaycastTest(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction);
    static bool INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                               int32_t queryTriggerInteraction);
    static trx::Array<RaycastHit>* INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask,
                                                           int32_t queryTriggerInteraction);
};

// Registers the classes with the runtime.
void RegisterPhysicsApi();
} // namespace NorvaEngine
