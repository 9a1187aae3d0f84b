#pragma once
// What "OnAnimatorMoveBuiltin" carries from an Animator that applies its
// root motion: a component that takes the motion over (a simulated 2D body)
// moves under its own rules and sets handled, and the Animator then leaves
// its Transform alone.
#include <cstdint>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"

struct AnimatorMoveBuiltinData
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight;
    uint8_t handled;
};
