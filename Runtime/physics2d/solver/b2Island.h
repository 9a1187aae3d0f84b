#pragma once
// One connected group of awake bodies with their touching contacts and
// joints, solved together; the arrays live in the world's stack allocator.
// The step fills in up to kMaxIslands such groups, one after another in the
// arrays, before it solves them: each is solved on its own, exactly as alone,
// but the passes visit their joints in turn, so the chain of loads and
// stores that runs through one group's joints overlaps the other's.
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

    static constexpr int32_t kMaxIslands = 4;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
        m_islandCount = 0;
    }

    // Closes the group added since the last close; its static bodies may be
    // added again to the next one.
    void EndIsland();
    int32_t GetIslandCount() const { return m_islandCount; }
    // The first body slot of the group being added.
    int32_t GetOpenIslandStart() const { return m_islandCount == 0 ? 0 : m_ends[m_islandCount - 1].bodies; }

    // Solves every closed group.
    void Solve(const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep);
    void SolveTOI(const b2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB);

    void Add(b2Body* body);
    void Add(b2Contact* contact) { m_contacts[m_contactCount++] = contact; }
    void Add(b2Joint* joint) { m_joints[m_jointCount++] = joint; }

    bool HasRoomForBody() const { return m_bodyCount < m_bodyCapacity; }
    bool HasRoomForContact() const { return m_contactCount < m_contactCapacity; }

    // The post-solve report of the solver's contacts.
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

    // Where each closed group's bodies, contacts and joints end.
    struct Ends
    {
        int32_t bodies;
        int32_t contacts;
        int32_t joints;
    };
    Ends m_ends[kMaxIslands] = {};
    int32_t m_islandCount = 0;

private:
    // solve(group, joint) for the joints of every group not skipped, each
    // group's in its order, a joint of each group in turn.
    template<typename F>
    void ForJointsInTurn(const bool* skip, F&& solve);
    // Puts the bodies of one group to sleep once all have rested long enough.
    void Sleep(int32_t firstBody, int32_t endBody, float h, bool positionSolved);
};
