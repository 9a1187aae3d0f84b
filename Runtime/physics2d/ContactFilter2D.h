#pragma once
// The engine's pair filter in the 2D world: it decides by components rather
// than by the fixtures' category bits. Disabled colliders never collide;
// pairs without a dynamic body collide only for triggers or kinematic bodies
// that ask for full contacts; the rest follow the layer collision matrix of
// the 2D physics settings, and an ignored collider pair is always refused.
#include "Runtime/physics2d/solver/b2WorldCallbacks.h"

class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
