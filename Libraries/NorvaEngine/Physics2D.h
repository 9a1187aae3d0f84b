#pragma once
// The 2D physics script API: rigid bodies pushed by relative forces and
// torque, colliders' trigger flags and shapes, effectors' strength, ray
// queries into the 2D world, and the records 2D physics hands to scripts
// (Collision2D with its contact points, RaycastHit2D).
#include <cmath>
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Array.h"

namespace NorvaEngine
{
// RigidbodyType2D: Dynamic 0, Kinematic 1, Static 2.
enum : int32_t
{
    kRigidbodyType2DDynamic = 0,
    kRigidbodyType2DKinematic = 1,
    kRigidbodyType2DStatic = 2,
};
// ForceMode2D: Force 0, Impulse 1 (any non-zero value acts as Impulse).
enum : int32_t
{
    kForceMode2DForce = 0,
    kForceMode2DImpulse = 1,
};

class Rigidbody2D : public Component
{
public:
    Vector2 get_velocity();
    void set_bodyType(int32_t type);
    // Takes the body explicitly: a null reference raises here, before any call.
    static void set_isKinematic(Rigidbody2D* self, bool kinematic);
    void AddRelativeForce(Vector2 relativeForce) { INTERNAL_CALL_AddRelativeForce(this, relativeForce, kForceMode2DForce); }
    void AddRelativeImpulse(Vector2 relativeImpulse) { INTERNAL_CALL_AddRelativeForce(this, relativeImpulse, kForceMode2DImpulse); }
    void AddTorque(float torque) { AddTorqueWithMode(torque, kForceMode2DForce); }
    void AddTorqueWithMode(float torque, int32_t mode);

private:
    static void INTERNAL_CALL_AddRelativeForce(Rigidbody2D* self, Vector2& relativeForce, int32_t mode);
};

class Collider2D : public Behaviour
{
public:
    void set_isTrigger(bool isTrigger);
};

class CircleCollider2D : public Collider2D
{
public:
    float get_radius();
    void set_radius(float radius);
};

class PolygonCollider2D : public Collider2D
{
public:
    void set_points(trx::Array<Vector2>* points);
    void SetPath(int32_t index, trx::Array<Vector2>* points);
    void set_pathCount(int32_t count);
};

class AreaEffector2D : public Behaviour
{
public:
    float get_forceMagnitude();
    void set_forceMagnitude(float magnitude);
};

class PointEffector2D : public Behaviour
{
public:
    float get_forceMagnitude();
    void set_forceMagnitude(float magnitude);
};

// One touching point of a collision: filled by the engine, read by scripts
// only as elements of Collision2D.contacts.
struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Collider2D* m_Collider = nullptr;
    Collider2D* m_OtherCollider = nullptr;
};

// The argument of the collision messages, made by the engine for each
// script that receives one.
class Collision2D : public trx::Object
{
public:
    Rigidbody2D* m_Rigidbody = nullptr;
    Collider2D* m_Collider = nullptr;
    trx::Array<ContactPoint2D>* m_Contacts = nullptr;
    Vector2 m_RelativeVelocity;
    bool m_Enabled = false;

    bool get_enabled() { return m_Enabled; }
    Rigidbody2D* get_rigidbody() { return m_Rigidbody; }
    Collider2D* get_collider() { return m_Collider; }
    trx::Array<ContactPoint2D>* get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() { return m_RelativeVelocity; }
    // Of the other party's body when it has one, else of its collider.
    Transform* get_transform();
    GameObject* get_gameObject();
};

// One hit of a ray query; a query that hits nothing gives a record of
// zeroes with a null collider.
struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance = 0.0f;
    float m_Fraction = 0.0f;
    Collider2D* m_Collider = nullptr;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    Collider2D* get_collider() const { return m_Collider; }
};

class Physics2D : public trx::Object
{
    friend void RegisterPhysics2DApi();

public:
    // Every layer but layer 2.
    static constexpr int32_t kDefaultRaycastLayers = -5;

    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction) { return RaycastDepths(origin, direction, INFINITY, kDefaultRaycastLayers, -INFINITY, INFINITY); }
    static RaycastHit2D RaycastDistance(Vector2 origin, Vector2 direction, float distance)
    {
        return RaycastDepths(origin, direction, distance, kDefaultRaycastLayers, -INFINITY, INFINITY);
    }
    static RaycastHit2D RaycastMasked(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
    {
        return RaycastDepths(origin, direction, distance, layerMask, -INFINITY, INFINITY);
    }
    static RaycastHit2D RaycastFrom(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth)
    {
        return RaycastDepths(origin, direction, distance, layerMask, minDepth, INFINITY);
    }
    static RaycastHit2D RaycastDepths(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth);

    static trx::Array<RaycastHit2D>* GetRayIntersectionAll(Ray ray) { return GetRayIntersectionAllMasked(ray, INFINITY, kDefaultRaycastLayers); }
    static trx::Array<RaycastHit2D>* GetRayIntersectionAllDistance(Ray ray, float distance)
    {
        return GetRayIntersectionAllMasked(ray, distance, kDefaultRaycastLayers);
    }
    static trx::Array<RaycastHit2D>* GetRayIntersectionAllMasked(Ray ray, float distance, int32_t layerMask);

private:
    static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth,
                                 RaycastHit2D& hit);
};

// Registers the classes with the runtime.
void RegisterPhysics2DApi();
} // namespace NorvaEngine
