#pragma once
// The record of one 2D query hit (the queries are operations of the
// Physics2DManager).
#include <cstdint>

#include "Runtime/core/math/Vector2.h"

class Collider2D;

// One hit; 40 bytes, as scripts receive it (with the collider made managed).
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    Collider2D* collider;
};
static_assert(sizeof(RaycastHit2D) == 40, "scripts read hits in this layout");
