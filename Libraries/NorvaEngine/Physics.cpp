// The script side of the 3D physics API: each engine-backed member reaches
// its native body through its internal call.
#include "Libraries/NorvaEngine/Physics.h"

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/PhysicsCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"

namespace NorvaEngine
{
namespace
{
// The receiver's view of the other party: its body when that is a live
// object, else its collider.
Component* OtherParty(Rigidbody* body, Collider* collider)
{
    // op_Implicit is the liveness test, so a body pointer that is set but no longer live also
    // falls through to the collider. The collider itself is not tested, and the result is null
    // when it is null. The cast gives both branches a common type, as Rigidbody* and Collider* do
    // not convert to each other.
    return NorvaEngine::Object::op_Implicit(body) ? static_cast<Component*>(body) : collider;
}

// Hands its argument back so that a member call can be chained onto it, and raises first when
// there is nothing to call on. It tests the pointer alone and does not ask whether the engine
// object is still live.
Component* RequireParty(Component* party)
{
    if (party == nullptr)
        trx::RaiseNullReferenceException();
    return party;
}
} // namespace

Rigidbody* Collider::get_attachedRigidbody()
{
    // The static_cast does no run-time check, so the native body has to return a Rigidbody or
    // null.
    return static_cast<Rigidbody*>(NORVA_CHECKED_CALL(Collider, get_attachedRigidbody)(this));
}

// When both parties are set and the body is live, the body wins. For a collider on a child object
// of that body, the result is therefore the body's transform and not the child's.
Transform* Collision::get_transform() { return RequireParty(OtherParty(m_Rigidbody, m_Collider))->get_transform(); }
GameObject* Collision::get_gameObject() { return RequireParty(OtherParty(m_Rigidbody, m_Collider))->get_gameObject(); }
// Left without RequireParty on purpose of its result: with neither a live body nor a collider it
// returns null, where get_transform and get_gameObject raise.
Component* Collision::get_other() { return OtherParty(m_Rigidbody, m_Collider); }

trx::IEnumerator* Collision::GetEnumerator()
{
    if (m_Contacts == nullptr)
        trx::RaiseNullReferenceException();
    // The contacts are copied into a new list and the enumerator runs over that list, so later
    // writes to the array do not show up in a walk already begun. An empty array gives an
    // enumerator with no elements.
    auto* contacts = trx::List<ContactPoint>::New(m_Contacts->Length());
    for (int32_t i = 0; i < m_Contacts->Length(); ++i)
        contacts->Add(m_Contacts->Data()[i]);
    return contacts->GetEnumerator();
}

// RequireParty returns a Component*, and casting back is valid because m_Collider went in. The
// body is asked of the collider on every call, whereas Collision keeps its body in a field.
Rigidbody* ControllerColliderHit::get_rigidbody() { return static_cast<Collider*>(RequireParty(m_Collider))->get_attachedRigidbody(); }
// Goes by the collider alone, unlike Collision::get_gameObject, which prefers a live body. The
// object returned here is the one that carries the collider, even if a body is attached further
// up.
GameObject* ControllerColliderHit::get_gameObject() { return RequireParty(m_Collider)->get_gameObject(); }
Transform* ControllerColliderHit::get_transform() { return RequireParty(m_Collider)->get_transform(); }

// Static with an explicit receiver, and registered through InstanceFunction so that scripts still
// call it as an instance setter. The receiver arrives as an ordinary argument, hence the null test
// before the write.
void ControllerColliderHit::set_push(ControllerColliderHit* self, bool push)
{
    if (self == nullptr)
        trx::RaiseNullReferenceException();
    // Stored as exactly 1 or 0, since the field is an int32_t; get_push reads it back as a test
    // against zero.
    self->m_Push = push ? 1 : 0;
}

// The full form of the yes-or-no query, where the shorter overloads end up. The vectors came in by
// value, so the references passed on bind to this function's own copies and the caller's vectors
// cannot be changed through them.
bool Physics::RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    return INTERNAL_CALL_Internal_RaycastTest(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}

// Unlike the two vectors, hitInfo is the caller's own record and its reference goes straight
// through to the native body. Nothing on this path clears it first, so callers should go by the
// returned bool before they read it.
bool Physics::RaycastNearest(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    return INTERNAL_CALL_Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

// Takes no hit record from the caller; the hits come back as an array obtained from the native
// body.
trx::Array<RaycastHit>* Physics::RaycastAllTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    return INTERNAL_CALL_RaycastAll(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}

// The three INTERNAL_CALL functions are the last step before the engine. They take the vectors by
// reference and add no checks or defaults, so the values arrive as the public overloads chose
// them.
bool Physics::INTERNAL_CALL_Internal_RaycastTest(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    return NORVA_CHECKED_CALL(Physics, INTERNAL_CALL_Internal_RaycastTest)(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                             int32_t queryTriggerInteraction)
{
    return NORVA_CHECKED_CALL(Physics, INTERNAL_CALL_Internal_Raycast)(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

trx::Array<RaycastHit>* Physics::INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask,
                                                         int32_t queryTriggerInteraction)
{
    // The cast restores the element type without a run-time check. It relies on the native body
    // building an array whose elements are RaycastHit.
    return static_cast<trx::Array<RaycastHit>*>(
        NORVA_CHECKED_CALL(Physics, INTERNAL_CALL_RaycastAll)(origin, direction, maxDistance, layerMask, queryTriggerInteraction));
}

void RegisterPhysicsApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    // Registered without methods, as the class adds none to Component.
    RegisterClass<Rigidbody>(image, "NorvaEngine", "Rigidbody").Parent<Component>();
    RegisterClass<Collider>(image, "NorvaEngine", "Collider").Parent<Component>().Method("get_attachedRigidbody", &Collider::get_attachedRigidbody);
    // Follows Collider, which it names as its parent, and gains get_attachedRigidbody through it.
    RegisterClass<CharacterController>(image, "NorvaEngine", "CharacterController").Parent<Collider>();
    // Lists all the fields of the struct in their declared order, including m_FaceID and m_UV,
    // which have no getter. A field added to RaycastHit needs its line here as well.
    RegisterClass<RaycastHit>(image, "NorvaEngine", "RaycastHit")
        .Field("m_Point", &RaycastHit::m_Point, trx::kFieldPrivate)
        .Field("m_Normal", &RaycastHit::m_Normal, trx::kFieldPrivate)
        .Field("m_FaceID", &RaycastHit::m_FaceID, trx::kFieldPrivate)
        .Field("m_Distance", &RaycastHit::m_Distance, trx::kFieldPrivate)
        .Field("m_UV", &RaycastHit::m_UV, trx::kFieldPrivate)
        .Field("m_Collider", &RaycastHit::m_Collider, trx::kFieldPrivate)
        .Method("get_point", &RaycastHit::get_point)
        .Method("get_normal", &RaycastHit::get_normal)
        .Method("get_distance", &RaycastHit::get_distance)
        .Method("get_collider", &RaycastHit::get_collider);
    // Only fields are registered, and all of them private, so a script can hold a ContactPoint but
    // has no accessor to call on it.
    RegisterClass<ContactPoint>(image, "NorvaEngine", "ContactPoint")
        .Field("m_Point", &ContactPoint::m_Point, trx::kFieldPrivate)
        .Field("m_Normal", &ContactPoint::m_Normal, trx::kFieldPrivate)
        .Field("m_ThisColliderInstanceID", &ContactPoint::m_ThisColliderInstanceID, trx::kFieldPrivate)
        .Field("m_OtherColliderInstanceID", &ContactPoint::m_OtherColliderInstanceID, trx::kFieldPrivate)
        .Field("m_Separation", &ContactPoint::m_Separation, trx::kFieldPrivate);
    // get_impactForceSum is registered although no field backs it. get_other, get_transform and
    // get_gameObject are worked out from m_Rigidbody and m_Collider on each call.
    RegisterClass<Collision>(image, "NorvaEngine", "Collision")
        .Field("m_Impulse", &Collision::m_Impulse, trx::kFieldPrivate)
        .Field("m_RelativeVelocity", &Collision::m_RelativeVelocity, trx::kFieldPrivate)
        .Field("m_Rigidbody", &Collision::m_Rigidbody, trx::kFieldPrivate)
        .Field("m_Collider", &Collision::m_Collider, trx::kFieldPrivate)
        .Field("m_Contacts", &Collision::m_Contacts, trx::kFieldPrivate)
        .Method("get_relativeVelocity", &Collision::get_relativeVelocity)
        .Method("get_rigidbody", &Collision::get_rigidbody)
        .Method("get_collider", &Collision::get_collider)
        .Method("get_transform", &Collision::get_transform)
        .Method("get_gameObject", &Collision::get_gameObject)
        .Method("get_contacts", &Collision::get_contacts)
        .Method("GetEnumerator", &Collision::GetEnumerator)
        .Method("get_impulse", &Collision::get_impulse)
        .Method("get_impactForceSum", &Collision::get_impactForceSum)
        .Method("get_other", &Collision::get_other);
    // The values are readable through getters, while set_push is the one setter: a script can
    // change the push flag and nothing else through these methods. It goes through
    // InstanceFunction because it is a static C++ function with the receiver as its first
    // parameter.
    RegisterClass<ControllerColliderHit>(image, "NorvaEngine", "ControllerColliderHit")
        .Field("m_Controller", &ControllerColliderHit::m_Controller, trx::kFieldPrivate)
        .Field("m_Collider", &ControllerColliderHit::m_Collider, trx::kFieldPrivate)
        .Field("m_Point", &ControllerColliderHit::m_Point, trx::kFieldPrivate)
        .Field("m_Normal", &ControllerColliderHit::m_Normal, trx::kFieldPrivate)
        .Field("m_MoveDirection", &ControllerColliderHit::m_MoveDirection, trx::kFieldPrivate)
        .Field("m_MoveLength", &ControllerColliderHit::m_MoveLength, trx::kFieldPrivate)
        .Field("m_Push", &ControllerColliderHit::m_Push, trx::kFieldPrivate)
        .Method("get_controller", &ControllerColliderHit::get_controller)
        .Method("get_collider", &ControllerColliderHit::get_collider)
        .Method("get_rigidbody", &ControllerColliderHit::get_rigidbody)
        .Method("get_gameObject", &ControllerColliderHit::get_gameObject)
        .Method("get_transform", &ControllerColliderHit::get_transform)
        .Method("get_point", &ControllerColliderHit::get_point)
        .Method("get_normal", &ControllerColliderHit::get_normal)
        .Method("get_moveDirection", &ControllerColliderHit::get_moveDirection)
        .Method("get_moveLength", &ControllerColliderHit::get_moveLength)
        .Method("get_push", &ControllerColliderHit::get_push)
        .InstanceFunction("set_push", &ControllerColliderHit::set_push);
    // Sealed together with abstract is how the CLI marks a static class: it can be neither
    // instantiated nor derived from. Sixteen C++ functions share the script name Raycast, eight
    // without a hit record and eight with one, and eight more share RaycastAll. Scripts tell them
    // apart by parameter list, so two functions under one name must not have the same parameters.
    RegisterClass<Physics>(image, "NorvaEngine", "Physics")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("Raycast", &Physics::Raycast)
        .Method("Raycast", &Physics::RaycastDistance)
        .Method("Raycast", &Physics::RaycastMasked)
        .Method("Raycast", &Physics::RaycastTest)
        .Method("Raycast", &Physics::RaycastRay)
        .Method("Raycast", &Physics::RaycastRayDistance)
        .Method("Raycast", &Physics::RaycastRayMasked)
        .Method("Raycast", &Physics::RaycastRayTest)
        .Method("Raycast", &Physics::RaycastHitInfo)
        .Method("Raycast", &Physics::RaycastHitInfoDistance)
        .Method("Raycast", &Physics::RaycastHitInfoMasked)
        .Method("Raycast", &Physics::RaycastNearest)
        .Method("Raycast", &Physics::RaycastRayHitInfo)
        .Method("Raycast", &Physics::RaycastRayHitInfoDistance)
        .Method("Raycast", &Physics::RaycastRayHitInfoMasked)
        .Method("Raycast", &Physics::RaycastRayHitInfoTest)
        .Method("RaycastAll", &Physics::RaycastAll)
        .Method("RaycastAll", &Physics::RaycastAllDistance)
        .Method("RaycastAll", &Physics::RaycastAllMasked)
        .Method("RaycastAll", &Physics::RaycastAllRayTest)
        .Method("RaycastAll", &Physics::RaycastAllOrigin)
        .Method("RaycastAll", &Physics::RaycastAllOriginDistance)
        .Method("RaycastAll", &Physics::RaycastAllOriginMasked)
        .Method("RaycastAll", &Physics::RaycastAllTest)
        .Method("INTERNAL_CALL_Internal_RaycastTest", &Physics::INTERNAL_CALL_Internal_RaycastTest, trx::kMethodPrivate)
        .Method("INTERNAL_CALL_Internal_Raycast", &Physics::INTERNAL_CALL_Internal_Raycast, trx::kMethodPrivate)
        .Method("INTERNAL_CALL_RaycastAll", &Physics::INTERNAL_CALL_RaycastAll, trx::kMethodPrivate);
}
} // namespace NorvaEngine
