#pragma once
// Helpers the effectors share for their force step.
#include <cmath>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2Shape.h"

// A value that is not a number takes the lower bound.
inline float ClampEffectorValue(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// The rotation about z of a quaternion, taking q and -q as the same rotation.
inline float EffectorAngleAboutZ(const Quaternionf& rotation)
{
    float z = rotation.z;
    float w = rotation.w;
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

// The box of one shape child at its body's current pose.
inline b2AABB ChildWorldBox(const b2Fixture& fixture, int child)
{
    b2AABB box;
    fixture.GetShape()->ComputeAABB(&box, fixture.GetBody()->GetTransform(), child);
    return box;
}

inline void ApplyEffectorDrag(b2Body& body, float drag, float angularDrag, float timeStep)
{
    if (drag > 0.0f)
        body.SetLinearVelocity((1.0f / (1.0f + drag * timeStep)) * body.GetLinearVelocity());
    if (angularDrag > 0.0f && !body.IsFixedRotation())
        body.SetAngularVelocity(body.GetAngularVelocity() * (1.0f / (1.0f + angularDrag * timeStep)));
}
