#pragma once
// The maths of the evaluation core, in the forms whose results every machine
// shares: polynomial sine, cosine and arc tangent evaluated in their written
// order, rotations and rigid transforms of four-lane vectors.
#include "Runtime/animation/vantim/ClipMuscleConstant.h"

namespace vantim
{
// Sine and cosine of an angle in radians.
void PolySinCos(float angle, float& sine, float& cosine);
float PolyAtan(float u);
// The inverse functions built on PolyAtan and an exact square root, so that
// every build and machine gets the same bits.
float PolyAtan2(float y, float x);
float PolyAsin(float s);
float PolyAcos(float c);
// tan through PolySinCos; large but finite at a quarter turn.
float PolyTan(float angle);

float4 QuaternionConjugate(const float4& q);
float Dot4(const float4& a, const float4& b);
// v rotated by the unit quaternion q.
float3 Rotate(const float4& q, const float3& v);
float3 Add(const float3& a, const float3& b);
float3 Sub(const float3& a, const float3& b);
float3 Mul(const float3& a, const float3& b);
float3 Scale3(const float3& a, float s);
float Length3(const float3& a);

xform IdentityXform();
// a o b.
xform Compose(const xform& a, const xform& b);
// a^-1 o b, a scale component below 1e-9 in magnitude counting as 1.
xform Relative(const xform& a, const xform& b);

// Euler angles in degrees to a quaternion, for the six rotation orders.
float4 EulerToQuaternionOrdered(const float3& degrees, int order);
} // namespace vantim
