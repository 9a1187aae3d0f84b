#pragma once
// One connected group of awake bodies with their touching contacts and
// joints, solved together; the arrays live in the world's stack allocator.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Math.h"
#include "Runtime/physics2d/solver/b2TimeStep.h"

class b2Body;
class b2Contact;
class b2ContactListener;
class b2ContactSolver;
class b2Joint;
class b2StackAllocator;

class b2Island
{
public:
    b2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity, b2StackAllocator* allocator,
             b2ContactListener* listener);
    ~b2Island();
    b2Island(const b2Island&) = delete;
    b2Island& operator=(const b2Island&) = delete;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }

    void Solve(const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep);
    void SolveTOI(const b2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB);

    void Add(b2Body* body);
    void Add(b2Contact* contact) { m_contacts[m_contactCount++] = contact; }
    void Add(b2Joint* joint) { m_joints[m_jointCount++] = joint; }

    bool HasRoomForBody() const { return m_bodyCount < m_bodyCapacity; }
    bool HasRoomForContact() const { return m_contactCount < m_contactCapacity; }

    void Report(const b2ContactSolver* solver);

    b2StackAllocator* m_allocator;
    b2ContactListener* m_listener;

    b2Body** m_bodies;
    b2Contact** m_contacts;
    b2Joint** m_joints;
    b2Position* m_positions;
    b2Velocity* m_velocities;

    int32_t m_bodyCount = 0;
    int32_t m_jointCount = 0;
    int32_t m_contactCount = 0;

    int32_t m_bodyCapacity;
    int32_t m_contactCapacity;
    int32_t m_jointCapacity;
};
