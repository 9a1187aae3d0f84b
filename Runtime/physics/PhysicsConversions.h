/*
 * Copies vectors and quaternions between engine and kit types component by component, in x, y, z,
 * w order and with no change of axes, sign or scale.
 */
#pragma once
// Engine and kit value types into each other.
#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"

inline physx::PxVec3 ToKit(const Vector3f& v) { return physx::PxVec3(v.x, v.y, v.z); }
inline physx::PxQuat ToKit(const Quaternionf& q) { return physx::PxQuat(q.x, q.y, q.z, q.w); }
inline Vector3f FromKit(const physx::PxVec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf FromKit(const physx::PxQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
