// The script side of the 2D physics API: each engine-backed member reaches
// its native body through its internal call.
#include "Libraries/NorvaEngine/Physics2D.h"

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/Physics2DCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"

namespace NorvaEngine
{
// The vector comes back through the reference argument, not as a return value, so the local must
// exist before the call and is returned afterwards.
Vector2 Rigidbody2D::get_velocity()
{
    Vector2 velocity;
    NORVA_CHECKED_CALL(Rigidbody2D, INTERNAL_get_velocity)(this, velocity);
    return velocity;
}

// The type travels as a plain integer and is handed to the engine as given; the enum in the header
// names 0, 1 and 2.
void Rigidbody2D::set_bodyType(int32_t type)
{
    NORVA_CHECKED_CALL(Rigidbody2D, set_bodyType)(this, type);
}

void Rigidbody2D::set_isKinematic(Rigidbody2D* self, bool kinematic)
{
    // Calling a member function through a null pointer is undefined in C++, so this test has to
    // stay ahead of self->set_bodyType.
    if (self == nullptr)
        trx::RaiseNullReferenceException();
    // Two of the three body types can result. A body that was Static (2) becomes Dynamic (0) after
    // set_isKinematic(false); its earlier type is not remembered.
    self->set_bodyType(kinematic ? kRigidbodyType2DKinematic : kRigidbodyType2DDynamic);
}

// AddRelativeForce and AddRelativeImpulse both end here, with mode 0 and 1. The reference binds to
// their by-value parameter, so the caller's own vector stays out of the engine's reach.
void Rigidbody2D::INTERNAL_CALL_AddRelativeForce(Rigidbody2D* self, Vector2& relativeForce, int32_t mode)
{
    NORVA_CHECKED_CALL(Rigidbody2D, INTERNAL_CALL_AddRelativeForce)(self, relativeForce, mode);
}

// Serves both torque forms: AddTorque(5) arrives here as torque 5 with mode 0 (Force).
void Rigidbody2D::AddTorqueWithMode(float torque, int32_t mode)
{
    NORVA_CHECKED_CALL(Rigidbody2D, AddTorque)(this, torque, mode);
}

// Circle and polygon colliders inherit this setter, so their calls also go through the Collider2D
// entry of the call list.
void Collider2D::set_isTrigger(bool isTrigger)
{
    NORVA_CHECKED_CALL(Collider2D, set_isTrigger)(this, isTrigger);
}

float CircleCollider2D::get_radius()
{
    return NORVA_CHECKED_CALL(CircleCollider2D, get_radius)(this);
}

void CircleCollider2D::set_radius(float radius)
{
    NORVA_CHECKED_CALL(CircleCollider2D, set_radius)(this, radius);
}

// The call list declares the array as trx::ArrayBase*, so the typed array converts to its base on
// the way in. A null array is not tested here and reaches the engine as null.
void PolygonCollider2D::set_points(trx::Array<Vector2>* points)
{
    NORVA_CHECKED_CALL(PolygonCollider2D, set_points)(this, points);
}

// Index and array go on unchanged; any rule relating the index to the count given to set_pathCount
// is up to the engine.
void PolygonCollider2D::SetPath(int32_t index, trx::Array<Vector2>* points)
{
    NORVA_CHECKED_CALL(PolygonCollider2D, SetPath)(this, index, points);
}

void PolygonCollider2D::set_pathCount(int32_t count)
{
    NORVA_CHECKED_CALL(PolygonCollider2D, set_pathCount)(this, count);
}

// Area and point effectors use the same member names but have separate entries in the call list,
// so a change to one class's signature does not carry over to the other.
float AreaEffector2D::get_forceMagnitude()
{
    return NORVA_CHECKED_CALL(AreaEffector2D, get_forceMagnitude)(this);
}

void AreaEffector2D::set_forceMagnitude(float magnitude)
{
    NORVA_CHECKED_CALL(AreaEffector2D, set_forceMagnitude)(this, magnitude);
}

float PointEffector2D::get_forceMagnitude()
{
    return NORVA_CHECKED_CALL(PointEffector2D, get_forceMagnitude)(this);
}

void PointEffector2D::set_forceMagnitude(float magnitude)
{
    NORVA_CHECKED_CALL(PointEffector2D, set_forceMagnitude)(this, magnitude);
}

Transform* Collision2D::get_transform()
{
    // The choice uses the engine object's own truth test instead of a pointer comparison, so a
    // non-null body for which that test is false gives way to the collider. The cast is needed
    // because the two pointer types share only a base, and the conditional needs one type for both
    // arms.
    Component* party = NorvaEngine::Object::op_Implicit(m_Rigidbody) ? static_cast<Component*>(m_Rigidbody) : m_Collider;
    // Reached with null when the body was passed over and the collider is null too, as in a
    // default-made record.
    if (party == nullptr)
        trx::RaiseNullReferenceException();
    return party->get_transform();
}

GameObject* Collision2D::get_gameObject()
{
    // Must pick the party by the same rule as get_transform, or the two accessors could describe
    // different objects for one collision.
    Component* party = NorvaEngine::Object::op_Implicit(m_Rigidbody) ? static_cast<Component*>(m_Rigidbody) : m_Collider;
    if (party == nullptr)
        trx::RaiseNullReferenceException();
    return party->get_gameObject();
}

// The shorter Raycast forms fill in defaults and end here. RaycastFrom with minDepth 2, for
// example, searches depths from 2 to infinity.
RaycastHit2D Physics2D::RaycastDepths(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth)
{
    // The record starts with a null collider and zero distance and fraction, so if the engine
    // writes nothing the caller reads a miss.
    RaycastHit2D hit;
    Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}

// Origin and direction are by-value parameters, which gives the internal call named variables for
// its non-const references and keeps the caller's vectors unchanged.
void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth,
                                 RaycastHit2D& hit)
{
    NORVA_CHECKED_CALL(Physics2D, INTERNAL_CALL_Internal_Raycast)(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
}

trx::Array<RaycastHit2D>* Physics2D::GetRayIntersectionAllMasked(Ray ray, float distance, int32_t layerMask)
{
    // The call list gives the result as trx::ArrayBase*. The cast is unchecked, so the engine's
    // body must build the array with RaycastHit2D elements; a null result stays null.
    return static_cast<trx::Array<RaycastHit2D>*>(NORVA_CHECKED_CALL(Physics2D, INTERNAL_CALL_GetRayIntersectionAll)(ray, distance, layerMask));
}

// The strings are the names scripts see, and they may differ from the C++ names where several C++
// functions form one set of script overloads.
void RegisterPhysics2DApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    // set_isKinematic is a static function with an explicit self, hence InstanceFunction where the
    // others use Method. The two AddTorque entries differ only in their parameters.
    RegisterClass<Rigidbody2D>(image, "NorvaEngine", "Rigidbody2D")
        .Parent<Component>()
        .Method("get_velocity", &Rigidbody2D::get_velocity)
        .Method("set_bodyType", &Rigidbody2D::set_bodyType)
        .InstanceFunction("set_isKinematic", &Rigidbody2D::set_isKinematic)
        .Method("AddRelativeForce", &Rigidbody2D::AddRelativeForce)
        .Method("AddTorque", &Rigidbody2D::AddTorque)
        .Method("AddTorque", &Rigidbody2D::AddTorqueWithMode);
    RegisterClass<Collider2D>(image, "NorvaEngine", "Collider2D").Parent<Behaviour>().Method("set_isTrigger", &Collider2D::set_isTrigger);
    RegisterClass<CircleCollider2D>(image, "NorvaEngine", "CircleCollider2D")
        .Parent<Collider2D>()
        .Method("get_radius", &CircleCollider2D::get_radius)
        .Method("set_radius", &CircleCollider2D::set_radius);
    RegisterClass<PolygonCollider2D>(image, "NorvaEngine", "PolygonCollider2D")
        .Parent<Collider2D>()
        .Method("set_points", &PolygonCollider2D::set_points)
        .Method("SetPath", &PolygonCollider2D::SetPath)
        .Method("set_pathCount", &PolygonCollider2D::set_pathCount);
    RegisterClass<AreaEffector2D>(image, "NorvaEngine", "AreaEffector2D")
        .Parent<Behaviour>()
        .Method("get_forceMagnitude", &AreaEffector2D::get_forceMagnitude)
        .Method("set_forceMagnitude", &AreaEffector2D::set_forceMagnitude);
    RegisterClass<PointEffector2D>(image, "NorvaEngine", "PointEffector2D")
        .Parent<Behaviour>()
        .Method("get_forceMagnitude", &PointEffector2D::get_forceMagnitude)
        .Method("set_forceMagnitude", &PointEffector2D::set_forceMagnitude);
    // Contact points get fields but no accessors here.
    RegisterClass<ContactPoint2D>(image, "NorvaEngine", "ContactPoint2D")
        .Field("m_Point", &ContactPoint2D::m_Point, trx::kFieldPrivate)
        .Field("m_Normal", &ContactPoint2D::m_Normal, trx::kFieldPrivate)
        .Field("m_Collider", &ContactPoint2D::m_Collider, trx::kFieldPrivate)
        .Field("m_OtherCollider", &ContactPoint2D::m_OtherCollider, trx::kFieldPrivate);
    RegisterClass<Collision2D>(image, "NorvaEngine", "Collision2D")
        .Field("m_Rigidbody", &Collision2D::m_Rigidbody, trx::kFieldPrivate)
        .Field("m_Collider", &Collision2D::m_Collider, trx::kFieldPrivate)
        .Field("m_Contacts", &Collision2D::m_Contacts, trx::kFieldPrivate)
        .Field("m_RelativeVelocity", &Collision2D::m_RelativeVelocity, trx::kFieldPrivate)
        .Field("m_Enabled", &Collision2D::m_Enabled, trx::kFieldPrivate)
        .Method("get_enabled", &Collision2D::get_enabled)
        .Method("get_rigidbody", &Collision2D::get_rigidbody)
        .Method("get_collider", &Collision2D::get_collider)
        .Method("get_contacts", &Collision2D::get_contacts)
        .Method("get_relativeVelocity", &Collision2D::get_relativeVelocity)
        .Method("get_transform", &Collision2D::get_transform)
        .Method("get_gameObject", &Collision2D::get_gameObject);
    // Point, normal, fraction and collider have accessors; centroid and distance are registered as
    // private fields only.
    RegisterClass<RaycastHit2D>(image, "NorvaEngine", "RaycastHit2D")
        .Field("m_Centroid", &RaycastHit2D::m_Centroid, trx::kFieldPrivate)
        .Field("m_Point", &RaycastHit2D::m_Point, trx::kFieldPrivate)
        .Field("m_Normal", &RaycastHit2D::m_Normal, trx::kFieldPrivate)
        .Field("m_Distance", &RaycastHit2D::m_Distance, trx::kFieldPrivate)
        .Field("m_Fraction", &RaycastHit2D::m_Fraction, trx::kFieldPrivate)
        .Field("m_Collider", &RaycastHit2D::m_Collider, trx::kFieldPrivate)
        .Method("get_point", &RaycastHit2D::get_point)
        .Method("get_normal", &RaycastHit2D::get_normal)
        .Method("get_fraction", &RaycastHit2D::get_fraction)
        .Method("get_collider", &RaycastHit2D::get_collider);
    // Sealed together with abstract is how .NET metadata marks a static class. Internal_Raycast is
    // private in C++ as well, so taking its address here relies on the friend declaration in
    // Physics2D.
    RegisterClass<Physics2D>(image, "NorvaEngine", "Physics2D")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("Raycast", &Physics2D::Raycast)
        .Method("Raycast", &Physics2D::RaycastDistance)
        .Method("Raycast", &Physics2D::RaycastMasked)
        .Method("Raycast", &Physics2D::RaycastFrom)
        .Method("Raycast", &Physics2D::RaycastDepths)
        .Method("GetRayIntersectionAll", &Physics2D::GetRayIntersectionAll)
        .Method("GetRayIntersectionAll", &Physics2D::GetRayIntersectionAllDistance)
        .Method("GetRayIntersectionAll", &Physics2D::GetRayIntersectionAllMasked)
        .Method("Internal_Raycast", &Physics2D::Internal_Raycast, trx::kMethodPrivate);
}
} // namespace NorvaEngine
