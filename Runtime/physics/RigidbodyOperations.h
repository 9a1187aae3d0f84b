#pragma once
// Operations on a rigid body's kit actor: freeze constraints after each
// step, mass distribution when shapes change, and poses and velocities set by
// scripts or networking. Values that are not finite (or a rotation that is
// not of unit length) are refused with an error and change nothing.
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/physics/PhysicsBody.h"

void ApplyBodyConstraints(Rigidbody& body);
void UpdateBodyMassDistribution(Rigidbody& body);
void SetBodyPosition(Rigidbody& body, const Vector3f& position);
void SetBodyRotation(Rigidbody& body, const Quaternionf& rotation);
void MoveBodyPosition(Rigidbody& body, const Vector3f& position);
void MoveBodyRotation(Rigidbody& body, const Quaternionf& rotation);
void SetBodyVelocity(Rigidbody& body, const Vector3f& velocity);
void SetBodyAngularVelocity(Rigidbody& body, const Vector3f& velocity);
