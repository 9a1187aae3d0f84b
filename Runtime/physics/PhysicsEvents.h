#pragma once
// What the physics manager collects from the kit's event callbacks inside a
// step and delivers afterwards as messages: trigger events, the trigger
// pairs that still need stay or exit messages, collision records (the data
// of the OnCollision messages) and broken joints.
#include <cstdint>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/math/Vector3.h"

class Collider;
class Rigidbody;

struct TriggerEvent
{
    int32_t status;
    Collider* trigger;
    Collider* other;
};

struct TriggerPairKey
{
    const physx::PxShape* trigger;
    const physx::PxShape* other;
    bool operator<(const TriggerPairKey& b) const { return trigger != b.trigger ? trigger < b.trigger : other < b.other; }
};

struct TriggerPairRecord
{
    bool removed;
    Collider* trigger;
    Collider* other;
};

struct ContactPoint
{
    Collider* collider0;
    Collider* collider1;
    Vector3f point;
    Vector3f normal;
    float separation;
    ContactPoint* next = nullptr;
};

// One contact pair of a step, delivered to both sides: flipped is 0 while
// side 0 receives it and 1 while side 1 does.
struct Collision
{
    int32_t events = 0;
    uint8_t flipped = 0;
    Rigidbody* body0 = nullptr;
    Rigidbody* body1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f impulse = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Owned; in the order the kit reported them.
    ContactPoint* contacts = nullptr;
    int32_t contactCount = 0;
};

// The joint component is not part of this runtime: whatever component owns
// a kit joint implements this and sets the kit joint's user data to it.
class Joint
{
public:
    // The component's instance ID.
    virtual int32_t GetJointInstanceID() const = 0;
    // Null without a kit joint.
    virtual physx::PxJoint* GetKitJoint() const = 0;
    // The force and torque of the kit constraint, zero without a kit joint.
    void GetConstraintForce(Vector3f& linear, Vector3f& angular) const;

protected:
    ~Joint() = default;
};
