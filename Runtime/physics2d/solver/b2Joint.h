#pragma once
// A constraint between two bodies, solved with the island's contacts. The
// engine builds only wheel joints (to hold a body's frozen position axes);
// the other kinds are there for completeness. A definition of no known kind
// gives no joint.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2TimeStep.h"

class b2BlockAllocator;

enum b2JointType : int32_t
{
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10,
    e_motorJoint = 11
};

struct b2JointDef
{
    b2JointType type = e_unknownJoint;
    void* userData = nullptr;
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    bool collideConnected = false;
};

class b2Joint
{
public:
    b2Joint(const b2Joint&) = delete;
    b2Joint& operator=(const b2Joint&) = delete;

    b2JointType GetType() const { return m_type; }
    b2Body* GetBodyA() { return m_bodyA; }
    b2Body* GetBodyB() { return m_bodyB; }
    b2Joint* GetNext() { return m_next; }
    const b2Joint* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    bool GetCollideConnected() const { return m_collideConnected; }

    virtual b2Vec2 GetAnchorA() const = 0;
    virtual b2Vec2 GetAnchorB() const = 0;
    virtual b2Vec2 GetReactionForce(float inv_dt) const = 0;
    virtual float GetReactionTorque(float inv_dt) const = 0;
    // Writes the joint as the lines of code that would rebuild it.
    virtual void Dump() = 0;
    virtual void ShiftOrigin(const b2Vec2&) {}

protected:
    friend class b2World;
    friend class b2Body;
    friend class b2Island;

    explicit b2Joint(const b2JointDef* def);
    virtual ~b2Joint() = default;

    // What a joint's solver step copies of each of its bodies.
    struct BodyState
    {
        int32_t index = 0;
        b2Vec2 localCenter;
        float invMass = 0.0f;
        float invI = 0.0f;
    };
    static BodyState GetBodyState(const b2Body* body)
    {
        return BodyState{body->m_islandIndex, body->m_sweep.localCenter, body->m_invMass, body->m_invI};
    }
    static int32_t GetIslandIndex(const b2Body* body) { return body->m_islandIndex; }
    static int32_t GetDumpIndex(const b2Joint* joint) { return joint->m_index; }
    static float GetSweepAngle(const b2Body* body) { return body->m_sweep.a; }

    virtual void InitVelocityConstraints(const b2SolverData& data) = 0;
    virtual void SolveVelocityConstraints(const b2SolverData& data) = 0;
    // True when the joint's position error is within tolerance.
    virtual bool SolvePositionConstraints(const b2SolverData& data) = 0;

    // Null for a kind the factory does not build.
    static b2Joint* Create(const b2JointDef* def, b2BlockAllocator* allocator);
    static void Destroy(b2Joint* joint, b2BlockAllocator* allocator);

    b2JointType m_type;
    b2Joint* m_prev = nullptr;
    b2Joint* m_next = nullptr;
    b2JointEdge m_edgeA;
    b2JointEdge m_edgeB;
    b2Body* m_bodyA;
    b2Body* m_bodyB;
    int32_t m_index = 0;
    bool m_islandFlag = false;
    bool m_collideConnected;
    void* m_userData;
};
