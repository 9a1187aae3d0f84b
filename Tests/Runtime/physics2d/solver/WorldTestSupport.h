/*
 * AddBody turns a BodySpec into a body in the given world, AddGround uses it for a static slab,
 * and StepN then advances that world by equal time steps. While it steps, RecordingListener
 * appends each callback to one list in call order, and can disable contacts or compare impulses on
 * the way. An owner such as FakeOwner reaches its body as user data through the spec.
 */
#pragma once
// Small worlds built in test code: bodies with one fixture each, a listener
// that records what the world tells it, and a fake owning component.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/physics2d/solver/b2WorldCallbacks.h"
#include "Tests/Runtime/physics2d/solver/SolverTestSupport.h"

struct BodySpec
{
    b2BodyType type = b2_dynamicBody;
    b2Vec2 position;
    float angle = 0.0f;
    float density = 1.0f;
    float friction = 0.2f;
    float restitution = 0.0f;
    bool sensor = false;
    bool bullet = false;
    b2BodyOwner* owner = nullptr;
};

inline b2Body* AddBody(b2World& world, const b2Shape& shape, const BodySpec& spec)
{
    b2BodyDef def;
    def.type = spec.type;
    def.position = spec.position;
    def.angle = spec.angle;
    def.bullet = spec.bullet;
    def.userData = spec.owner;
    b2Body* body = world.CreateBody(&def);
    b2FixtureDef fixtureDef;
    fixtureDef.shape = &shape;
    fixtureDef.density = spec.density;
    fixtureDef.friction = spec.friction;
    fixtureDef.restitution = spec.restitution;
    fixtureDef.isSensor = spec.sensor;
    body->CreateFixture(&fixtureDef, true);
    return body;
}

inline b2Body* AddGround(b2World& world, float halfWidth = 50.0f, float top = 0.0f)
{
    BodySpec spec;
    spec.type = b2_staticBody;
    // The slab is two units thick, so its centre lies one unit below its upper face: the default
    // top of 0 puts the centre at y = -1.
    spec.position.Set(0.0f, top - 1.0f);
    // The temporary box lives only until this call ends, which is enough because Box2D clones a
    // fixture's shape.
    return AddBody(world, MakeBox(halfWidth, 1.0f), spec);
}

class RecordingListener : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override { events.push_back({'B', contact}); }
    void EndContact(b2Contact* contact) override { events.push_back({'E', contact}); }
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override
    {
        events.push_back({'P', contact});
        // Stays false once any contact has arrived disabled. It is read before the SetEnabled
        // below, which would otherwise count against it.
        enabledOnPreSolve = enabledOnPreSolve && contact->IsEnabled();
        if (disableInPreSolve)
            contact->SetEnabled(false);
        if (checkWarmStart)
        {
            const b2Manifold* manifold = contact->GetManifold();
            for (int32_t i = 0; i < manifold->pointCount; ++i)
            {
                for (int32_t j = 0; j < oldManifold->pointCount; ++j)
                {
                    // Points may change places between the two manifolds, so they are paired by
                    // id. If none match, nothing is compared, and only matchedPoints shows it.
                    if (manifold->points[i].id.Key() != oldManifold->points[j].id.Key())
                        continue;
                    ++matchedPoints;
                    EXPECT_EQ(manifold->points[i].normalImpulse, oldManifold->points[j].normalImpulse);
                    EXPECT_EQ(manifold->points[i].tangentImpulse, oldManifold->points[j].tangentImpulse);
                }
            }
        }
    }
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override
    {
        events.push_back({'S', contact});
        // Copied, because the solver's impulse is only valid during the callback; frictions gets
        // an entry at the same index.
        impulses.push_back(*impulse);
        frictions.push_back(contact->GetFriction());
    }

    int Count(char kind) const
    {
        int n = 0;
        for (const auto& event : events)
            n += event.kind == kind ? 1 : 0;
        return n;
    }

    struct Event
    {
        char kind;
        // The world frees contacts, so after a step this may dangle: compare it, but do not
        // dereference it.
        b2Contact* contact;
    };
    std::vector<Event> events;
    std::vector<b2ContactImpulse> impulses;
    std::vector<float> frictions;
    bool disableInPreSolve = false;
    bool checkWarmStart = false;
    bool enabledOnPreSolve = true;
    int matchedPoints = 0;
};

// Stands in for the component that owns a dynamic body's mass.
class FakeOwner : public b2BodyOwner
{
public:
    float GetMass() const override { return mass; }
    bool GetUseAutoMass() const override { return useAutoMass; }
    void SetMassFromSolver(float m) override { mass = m; }
    void UpdateConstraints() override { ++constraintUpdates; }

    float mass = 1.0f;
    bool useAutoMass = false;
    int constraintUpdates = 0;
};

inline void StepN(b2World& world, int steps, float dt = 0.02f, int velocityIterations = 8, int positionIterations = 3)
{
    for (int i = 0; i < steps; ++i)
        world.Step(dt, velocityIterations, positionIterations);
}
