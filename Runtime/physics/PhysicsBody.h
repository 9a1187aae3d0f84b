#pragma once
// The parts of rigid bodies and colliders that the physics glue reads and
// writes. The rigid-body component itself is not part of this runtime: a
// body is this record, kept by whatever owns the kit actor (the kit actor's
// user data points to it).
#include <cstdint>
#include <string>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/meshes/IntrusiveList.h"

class GameObject;
class Object;
class Rigidbody;

namespace physx
{
class PxRigidDynamic;
}

// The pose a body had before the last fixed step, for interpolation.
struct InterpolationNode
{
    explicit InterpolationNode(Rigidbody* owner) : body(owner), node(this) {}
    Vector3f position;
    Quaternionf rotation;
    // Set when the body was moved directly; cleared by the next step.
    int32_t teleported = 0;
    Rigidbody* body;
    ListNode<InterpolationNode> node;
};

class Rigidbody
{
public:
    enum Interpolation : uint8_t
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };
    enum Flags : uint8_t
    {
        // The step does not write this body's pose back.
        kNoWriteBack = 1,
    };

    Rigidbody() : m_InterpolationNode(this), m_BodyListNode(this) {}
    Rigidbody(const Rigidbody&) = delete;
    Rigidbody& operator=(const Rigidbody&) = delete;

    GameObject* m_GameObject = nullptr;
    InstanceID m_InstanceID = 0;
    // The rigid-body component this record belongs to, which scripts see;
    // null when no component owns it.
    Object* m_Component = nullptr;
    physx::PxRigidDynamic* m_Actor = nullptr;
    float m_Mass = 1.0f;
    bool m_Kinematic = false;
    // Kinematic bodies moved by targets (MoveBodyPosition, MoveBodyRotation).
    bool m_KinematicTargets = false;
    // The centre of mass and the inertia tensor follow the shapes.
    bool m_AutomaticCenterOfMass = true;
    bool m_AutomaticInertiaTensor = true;
    // 2, 4, 8 freeze position x, y, z; 0x10, 0x20, 0x40 rotation x, y, z.
    uint8_t m_Constraints = 0;
    bool m_HitByQueries = true;
    uint8_t m_Interpolation = kInterpolateNone;
    uint8_t m_Flags = 0;
    InterpolationNode m_InterpolationNode;
    ListNode<Rigidbody> m_BodyListNode;
};

// A warning or error a collider could not log where it found it; the next
// fixed step logs it once.
struct DeferredWarning
{
    DeferredWarning() : node(this) {}
    std::string message;
    Object* object = nullptr;
    bool isWarning = true;
    ListNode<DeferredWarning> node;
};
