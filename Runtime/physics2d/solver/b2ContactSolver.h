#pragma once
// Sequential impulses over the touching contacts of one island: restitution
// and friction at the velocity level, a two-point block solver, warm starting
// from last step's impulses, and a bounded non-linear position correction.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2TimeStep.h"

class b2Contact;
class b2StackAllocator;

struct b2VelocityConstraintPoint
{
    b2Vec2 rA;
    b2Vec2 rB;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    float normalMass = 0.0f;
    float tangentMass = 0.0f;
    float velocityBias = 0.0f;
};

struct b2ContactVelocityConstraint
{
    b2VelocityConstraintPoint points[b2_maxManifoldPoints];
    b2Vec2 normal;
    b2Mat22 normalMass;
    b2Mat22 K;
    int32_t indexA = 0;
    int32_t indexB = 0;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    float tangentSpeed = 0.0f;
    int32_t pointCount = 0;
    int32_t contactIndex = 0;
};

struct b2ContactPositionConstraint
{
    b2Vec2 localPoints[b2_maxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    int32_t indexA = 0;
    int32_t indexB = 0;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    b2Vec2 localCenterA;
    b2Vec2 localCenterB;
    float invIA = 0.0f;
    float invIB = 0.0f;
    b2Manifold::Type type = b2Manifold::e_circles;
    float radiusA = 0.0f;
    float radiusB = 0.0f;
    int32_t pointCount = 0;
};

struct b2ContactSolverDef
{
    b2TimeStep step;
    b2Contact** contacts = nullptr;
    int32_t count = 0;
    b2Position* positions = nullptr;
    b2Velocity* velocities = nullptr;
    b2StackAllocator* allocator = nullptr;
};

// Normal, point and separation of one manifold point at the current positions.
struct b2PositionSolverManifold
{
    void Initialize(const b2ContactPositionConstraint* pc, const b2Transform& xfA, const b2Transform& xfB, int32_t index);

    b2Vec2 normal;
    b2Vec2 point;
    float separation = 0.0f;
};

class b2ContactSolver
{
public:
    explicit b2ContactSolver(const b2ContactSolverDef* def);
    ~b2ContactSolver();
    b2ContactSolver(const b2ContactSolver&) = delete;
    b2ContactSolver& operator=(const b2ContactSolver&) = delete;

    void InitializeVelocityConstraints();
    void WarmStart();
    void SolveVelocityConstraints();
    void StoreImpulses();
    // True once the deepest overlap is within three slops.
    bool SolvePositionConstraints();
    // The same for the impact sub-step: only the two impact bodies move.
    bool SolveTOIPositionConstraints(int32_t toiIndexA, int32_t toiIndexB);

    b2TimeStep m_step;
    b2Position* m_positions;
    b2Velocity* m_velocities;
    b2StackAllocator* m_allocator;
    b2ContactPositionConstraint* m_positionConstraints;
    b2ContactVelocityConstraint* m_velocityConstraints;
    b2Contact** m_contacts;
    int32_t m_count;
};
