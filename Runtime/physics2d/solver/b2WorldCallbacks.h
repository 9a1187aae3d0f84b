#pragma once
// The interfaces the world calls out through: the pair filter, the contact
// listener and the query and ray-cast callbacks.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Math.h"
#include "Runtime/physics2d/solver/b2Settings.h"

class b2Contact;
class b2Fixture;
struct b2FixtureProxy;
struct b2Manifold;

class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() = default;
    // The same non-zero group collides exactly when it is positive; otherwise
    // each fixture's mask must take the other's category.
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
};

// The accumulated impulses of each manifold point after a solve.
struct b2ContactImpulse
{
    float normalImpulses[b2_maxManifoldPoints] = {};
    float tangentImpulses[b2_maxManifoldPoints] = {};
    int32_t count = 0;
};

// All four are called inside the locked step (EndContact also from a
// destruction outside it); none may create or destroy bodies or fixtures.
class b2ContactListener
{
public:
    virtual ~b2ContactListener() = default;
    virtual void BeginContact(b2Contact*) {}
    virtual void EndContact(b2Contact*) {}
    virtual void PreSolve(b2Contact*, const b2Manifold*) {}
    virtual void PostSolve(b2Contact*, const b2ContactImpulse*) {}
};

class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() = default;
    // False stops the query.
    virtual bool ReportFixture(b2Fixture* fixture) = 0;
};

class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() = default;
    // False stops the query.
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};

class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() = default;
    // 0 ends the cast, a positive fraction clips the ray to it, a negative
    // answer ignores this fixture.
    virtual float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) = 0;
};
