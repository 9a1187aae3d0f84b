/*
 * Carries out operations on the kit actor behind a Rigidbody. The position, rotation and velocity
 * setters check their input before they touch the actor. Setting the pose of a kinematic body also
 * goes through the Move functions, so that its kinematic target agrees with the new pose. Mass
 * distribution is derived from the shapes and then ends in the constraint pass, because fresh
 * inertia would undo a rotation freeze. Without an actor the functions return and change nothing.
 */
#include "Runtime/physics/RigidbodyOperations.h"

#include <cmath>
#include <string>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics/PhysicsConversions.h"

namespace body_operations
{
// Indexed by axis, x then y then z: m_Constraints with bit 4 freezes movement along y, and bit
// 0x40 freezes rotation about z.
constexpr uint8_t kFreezePositionBits[3] = {2, 4, 8};
constexpr uint8_t kFreezeRotationBits[3] = {0x10, 0x20, 0x40};
constexpr uint8_t kFreezePositionMask = 2 | 4 | 8;
constexpr uint8_t kFreezeRotationMask = 0x10 | 0x20 | 0x40;

bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float& Axis(Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Scripts and the network hand these in: a value that is not a number
// would reach the kit and the Transform, so it is refused here.
bool RefuseNonFinite(const Rigidbody& body, const Vector3f& value, const char* what)
{
    // The only path that returns false is the finite one, so callers can chain this after their
    // null check and return on true.
    if (Finite(value))
        return false;
    ErrorStringObject(std::string(what) + " must be finite; the body is left as it was.", body.m_InstanceID);
    return true;
}

physx::PxRigidDynamic* ActorOf(Rigidbody& body) { return body.m_Actor; }
} // namespace body_operations

using namespace body_operations;

void ApplyBodyConstraints(Rigidbody& body)
{
    // Works on the centre of mass and not on the actor's origin, since the origin also moves when
    // the body turns about its centre. The Transform supplies the coordinates of frozen axes and
    // the actor supplies the free ones.
    physx::PxRigidDynamic* actor = ActorOf(body);
    Transform* transform = body.m_GameObject != nullptr ? body.m_GameObject->GetTransform() : nullptr;
    if (actor == nullptr || transform == nullptr)
        return;
    const physx::PxTransform cmass = actor->getCMassLocalPose();
    const physx::PxTransform pose = actor->getGlobalPose();
    const Quaternionf rotation = FromKit(pose.q);
    const Vector3f offset = FromKit(cmass.p);
    // The centre of mass as the Transform places it. With y frozen, a Transform centre at y = 2
    // and an actor centre that drifted to 2.1, the loop below puts y back to 2 and leaves x and z
    // as simulated.
    Vector3f fromTransform = transform->GetPosition() + RotateVectorByQuat(transform->GetRotation(), offset);
    Vector3f centre = FromKit(pose.p) + RotateVectorByQuat(rotation, offset);

    if ((body.m_Constraints & kFreezePositionMask) != 0)
    {
        Vector3f velocity = FromKit(actor->getLinearVelocity());
        for (int i = 0; i < 3; ++i)
        {
            if ((body.m_Constraints & kFreezePositionBits[i]) == 0)
                continue;
            Axis(centre, i) = Axis(fromTransform, i);
            Axis(velocity, i) = 0.0f;
        }
        // A kinematic body is driven by targets, so its velocity is not written; its frozen
        // coordinates are still restored.
        if (!body.m_Kinematic)
            actor->setLinearVelocity(ToKit(velocity), false);
    }

    if ((body.m_Constraints & kFreezeRotationMask) != 0)
    {
        // The mass frame's axes are the ones the inertia tensor holds.
        const Quaternionf massFrame = rotation * FromKit(cmass.q);
        // The angular velocity is turned into the mass frame so that its components line up with
        // those of the inertia tensor, and turned back after the frozen ones are cleared.
        Vector3f angular = RotateVectorByQuat(Conjugate(massFrame), FromKit(actor->getAngularVelocity()));
        Vector3f inertia = FromKit(actor->getMassSpaceInertiaTensor());
        bool changed = false;
        for (int i = 0; i < 3; ++i)
        {
            // An axis whose inertia is already zero was frozen by an earlier call. Skipping it
            // keeps repeated calls from writing the same tensor again; the negated test also skips
            // a NaN.
            if ((body.m_Constraints & kFreezeRotationBits[i]) == 0 || !(Axis(inertia, i) > 0.0f))
                continue;
            // The kit reads zero inertia as infinite, so no torque can turn the body about this
            // axis until the mass distribution is computed again.
            Axis(inertia, i) = 0.0f;
            Axis(angular, i) = 0.0f;
            changed = true;
        }
        if (changed)
        {
            actor->setMassSpaceInertiaTensor(ToKit(inertia));
            if (!body.m_Kinematic)
                actor->setAngularVelocity(ToKit(RotateVectorByQuat(massFrame, angular)));
        }
    }

    // Back from the corrected centre to the actor's origin, using the same rotation and offset
    // that led to the centre.
    const Vector3f position = centre - RotateVectorByQuat(rotation, offset);
    actor->setGlobalPose(physx::PxTransform(ToKit(position), pose.q), false);
}

void UpdateBodyMassDistribution(Rigidbody& body)
{
    physx::PxRigidDynamic* actor = ActorOf(body);
    if (actor == nullptr)
        return;
    // A kinematic body takes only the mass; neither its shapes nor its constraints are looked at
    // here.
    if (body.m_Kinematic)
    {
        actor->setMass(body.m_Mass);
        return;
    }
    // With both settings manual nothing is derived from the shapes, so the actor keeps its values,
    // including inertia already zeroed by a freeze.
    if (!body.m_AutomaticCenterOfMass && !body.m_AutomaticInertiaTensor)
        return;
    bool anySolid = false;
    // Trigger shapes carry no mass. The loop stops at the first shape that is not a trigger.
    for (physx::PxU32 i = 0; i < actor->getNbShapes() && !anySolid; ++i)
        anySolid = (actor->getShape(i)->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE) == 0;
    if (anySolid)
    {
        // Saved before the kit call, which overwrites both the mass frame and the tensor.
        const physx::PxTransform centre = actor->getCMassLocalPose();
        const physx::PxVec3 inertia = actor->getMassSpaceInertiaTensor();
        physx::PxRigidBodyExt::setMassAndUpdateInertia(*actor, body.m_Mass, body.m_AutomaticCenterOfMass ? nullptr : &centre.p, false);
        if (!body.m_AutomaticInertiaTensor)
        {
            // A manual tensor is only meaningful in the frame it was given in, so the old frame
            // rotation returns with it, while the centre computed above stays.
            actor->setCMassLocalPose(physx::PxTransform(actor->getCMassLocalPose().p, centre.q));
            actor->setMassSpaceInertiaTensor(inertia);
        }
    }
    else
    {
        // No solid shape to derive from: the automatic parts fall back to a centre at the actor's
        // origin and unit inertia.
        if (body.m_AutomaticCenterOfMass)
            actor->setCMassLocalPose(physx::PxTransform(physx::PxVec3(0, 0, 0), actor->getCMassLocalPose().q));
        if (body.m_AutomaticInertiaTensor)
        {
            actor->setMass(body.m_Mass);
            actor->setMassSpaceInertiaTensor(physx::PxVec3(1.0f, 1.0f, 1.0f));
        }
    }
    if (body.m_Constraints != 0)
        ApplyBodyConstraints(body);
}

namespace body_operations
{
// The shared end of the two pose setters.
void PlaceBody(Rigidbody& body, const physx::PxTransform& pose)
{
    // Not checked for null here: both callers have done so. An interpolated body that is not
    // kinematic is marked as teleported, so the jump can be told from ordinary movement.
    physx::PxRigidDynamic* actor = ActorOf(body);
    if (body.m_Kinematic)
    {
        body.m_Flags &= uint8_t(~Rigidbody::kNoWriteBack);
    }
    else if (body.m_InterpolationNode.node.IsInList())
        body.m_InterpolationNode.teleported = 1;
    actor->setGlobalPose(pose);
}
} // namespace body_operations

void SetBodyPosition(Rigidbody& body, const Vector3f& position)
{
    physx::PxRigidDynamic* actor = ActorOf(body);
    if (actor == nullptr || RefuseNonFinite(body, position, "Rigidbody position"))
        return;
    // Only the position part is replaced; the rotation is the actor's current one.
    physx::PxTransform pose = actor->getGlobalPose();
    pose.p = ToKit(position);
    if (body.m_Kinematic)
        MoveBodyPosition(body, position);
    PlaceBody(body, pose);
}

void SetBodyRotation(Rigidbody& body, const Quaternionf& rotation)
{
    physx::PxRigidDynamic* actor = ActorOf(body);
    if (actor == nullptr)
        return;
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w);
    // Lengths from about 0.99 to 1.01 pass, so 1.005 is accepted and 1.02 refused. A NaN component
    // makes the length NaN and is caught as well.
    if (!std::isfinite(length) || !(std::fabs(length - 1.0f) <= 0.01f))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", body.m_InstanceID);
        return;
    }
    physx::PxTransform pose = actor->getGlobalPose();
    pose.q = ToKit(rotation);
    if (body.m_Kinematic)
        MoveBodyRotation(body, rotation);
    PlaceBody(body, pose);
}

void MoveBodyPosition(Rigidbody& body, const Vector3f& position)
{
    physx::PxRigidDynamic* actor = ActorOf(body);
    if (actor == nullptr || !body.m_KinematicTargets || RefuseNonFinite(body, position, "Rigidbody position"))
        return;
    physx::PxTransform target;
    // A target that is already pending is extended, so a position move and a rotation move before
    // the same step both take effect. Without one, the current pose fills the other half.
    if (!actor->getKinematicTarget(target))
        target = actor->getGlobalPose();
    target.p = ToKit(position);
    actor->setKinematicTarget(target);
}

void MoveBodyRotation(Rigidbody& body, const Quaternionf& rotation)
{
    physx::PxRigidDynamic* actor = ActorOf(body);
    if (actor == nullptr || !body.m_KinematicTargets)
        return;
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w);
    if (!std::isfinite(length) || !(length > 0.0f))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", body.m_InstanceID);
        return;
    }
    physx::PxTransform target;
    if (!actor->getKinematicTarget(target))
        target = actor->getGlobalPose();
    target.q = ToKit(rotation);
    actor->setKinematicTarget(target);
}

void SetBodyVelocity(Rigidbody& body, const Vector3f& velocity)
{
    physx::PxRigidDynamic* actor = ActorOf(body);
    if (actor == nullptr || RefuseNonFinite(body, velocity, "Rigidbody velocity"))
        return;
    // Frozen axes are cleared before the write: with y frozen, (1, 2, 3) becomes (1, 0, 3).
    Vector3f v = velocity;
    for (int i = 0; i < 3; ++i)
        if ((body.m_Constraints & kFreezePositionBits[i]) != 0)
            Axis(v, i) = 0.0f;
    actor->setLinearVelocity(ToKit(v));
}

void SetBodyAngularVelocity(Rigidbody& body, const Vector3f& velocity)
{
    physx::PxRigidDynamic* actor = ActorOf(body);
    if (actor == nullptr || RefuseNonFinite(body, velocity, "Rigidbody angular velocity"))
        return;
    Vector3f v = velocity;
    for (int i = 0; i < 3; ++i)
        if ((body.m_Constraints & kFreezeRotationBits[i]) != 0)
            Axis(v, i) = 0.0f;
    actor->setAngularVelocity(ToKit(v));
}
