#pragma once
// Interface of the 2D physics module, reached through GetIPhysics2D() (null when the
// module is absent). The module declares its operations here.
#include "Runtime/core/math/Vector2.h"

class Rigidbody2D;

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // One fixed step of the 2D world.
    virtual void Simulate() = 0;
    // The per-frame pose update of interpolating bodies.
    virtual void Interpolate() = 0;
    virtual Vector2f GetRigidbodyVelocity(const Rigidbody2D& body) = 0;
    virtual bool GetUseFullKinematicContacts(const Rigidbody2D& body) = 0;
    // The managed Collision2D of the contact record a collision message
    // carries, seen from the recipient it is being delivered to; null when
    // the managed classes are missing.
    virtual void* MakeCollision2D(const void* record) = 0;
};
