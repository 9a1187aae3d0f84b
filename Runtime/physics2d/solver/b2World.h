#pragma once
// The 2D simulation: bodies, joints and contacts, advanced one fixed step at a
// time, with box and ray queries over the broad phase.
#include <cstdint>
#include <vector>

#include "Runtime/core/object/SparseHashAllocator.h"

#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2ContactManager.h"
#include "Runtime/physics2d/solver/b2StackAllocator.h"
#include "Runtime/physics2d/solver/b2TimeStep.h"

class b2Contact;
class b2ContactFilter;
class b2ContactListener;
class b2Joint;
class b2QueryCallback;
class b2QueryProxyCallback;
class b2RayCastCallback;
struct b2JointDef;

// Time spent in each phase of the last step, in milliseconds.
struct b2Profile
{
    float step = 0.0f;
    float collide = 0.0f;
    float solve = 0.0f;
    float solveTOI = 0.0f;
};

class b2World
{
public:
    enum Flags : uint32_t
    {
        e_newFixture = 0x0001,
        e_locked = 0x0002,
        e_clearForces = 0x0004
    };

    explicit b2World(const b2Vec2& gravity);
    ~b2World();
    b2World(const b2World&) = delete;
    b2World& operator=(const b2World&) = delete;

    void SetContactFilter(b2ContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
    void SetContactListener(b2ContactListener* listener) { m_contactManager.m_contactListener = listener; }

    // None while the world steps.
    b2Body* CreateBody(const b2BodyDef* def);
    // Nothing while the world steps; takes the body's joints, contacts and fixtures with it.
    void DestroyBody(b2Body* body);
    // None while the world steps, or for a kind the solver does not build.
    b2Joint* CreateJoint(const b2JointDef* def);
    void DestroyJoint(b2Joint* joint);

    void Step(float timeStep, int32_t velocityIterations, int32_t positionIterations);

    void QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const;
    void QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const;
    void RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const;

    // A mass reset that can wait for the end of a batch of colliders: the
    // body is queued once, and ResetQueuedMasses resets each body queued
    // that no other reset reached meanwhile (a body with thousands of
    // colliders made one by one is then reset once, not once a collider).
    void QueueMassReset(b2Body* body);
    void ResetQueuedMasses();

    // Forgets the proxy moves buffered since the last step: they make no contacts.
    void FlushProxyMoves() { m_contactManager.FlushProxyMoves(); }

    b2Body* GetBodyList() { return m_bodyList; }
    const b2Body* GetBodyList() const { return m_bodyList; }
    b2Joint* GetJointList() { return m_jointList; }
    b2Contact* GetContactList() { return m_contactManager.m_contactList; }
    const b2Contact* GetContactList() const { return m_contactManager.m_contactList; }
    int32_t GetBodyCount() const { return m_bodyCount; }
    int32_t GetJointCount() const { return m_jointCount; }
    int32_t GetContactCount() const { return m_contactManager.m_contactCount; }
    int32_t GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }

    void SetGravity(const b2Vec2& gravity) { m_gravity = gravity; }
    const b2Vec2& GetGravity() const { return m_gravity; }
    bool IsLocked() const { return (m_flags & e_locked) != 0; }
    float GetInvDt0() const { return m_inv_dt0; }

    const b2ContactManager& GetContactManager() const { return m_contactManager; }
    const b2StackAllocator& GetStackAllocator() const { return m_stackAllocator; }
    const b2BlockAllocator& GetBlockAllocator() const { return m_blockAllocator; }
    const b2Profile& GetProfile() const { return m_profile; }

private:
    friend class b2Body;
    friend class b2Fixture;
    friend class b2ContactManager;
    friend class b2Contact;

    // The body is walked by the step from now on, and so are its contacts.
    void AddAwake(b2Body* body);

    void Solve(const b2TimeStep& step);
    void SolveTOI(const b2TimeStep& step);

    b2BlockAllocator m_blockAllocator;
    b2StackAllocator m_stackAllocator;
    uint32_t m_flags = e_clearForces;
    b2ContactManager m_contactManager;
    b2Body* m_bodyList = nullptr;
    b2Joint* m_jointList = nullptr;
    int32_t m_bodyCount = 0;
    int32_t m_jointCount = 0;
    int32_t m_staticBodyCount = 0;
    // The bodies the step walks: awake and not static (and, until the next
    // step begins, those that fell asleep in this one).
    b2ActiveSet<b2Body> m_awakeBodies;
    // Bodies waiting for a mass reset; a body that leaves the queue (reset or
    // destroyed) leaves a null entry.
    std::vector<b2Body*, SparseHashAllocator<b2Body*, kMemPhysics2D>> m_massResetQueue;
    uint64_t m_nextBodySeq = 0;
    // Bodies outside the set moved along their sweep by an impact.
    std::vector<b2Body*, SparseHashAllocator<b2Body*, kMemPhysics2D>> m_toiOutsiders;
    b2Vec2 m_gravity;
    bool m_allowSleep = true;
    bool m_warmStarting = true;
    bool m_continuousPhysics = true;
    float m_inv_dt0 = 0.0f;
    b2Profile m_profile;
};
