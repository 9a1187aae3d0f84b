/*
 * Advances one or more groups of connected bodies through a time step, sharing one set of position
 * and velocity arrays between them. Bodies, contacts and joints are added group by group, and
 * EndIsland closes each group before Solve runs. Solve loads body state into the arrays, iterates
 * the constraints there, then writes the results back, reports impulses and may put groups to
 * sleep. SolveTOI is the shorter path for a time-of-impact substep and treats everything added as
 * a single group.
 */
#include "Runtime/physics2d/solver/b2Island.h"

#include <optional>

#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2ContactSolver.h"
#include "Runtime/physics2d/solver/b2Joint.h"
#include "Runtime/physics2d/solver/b2StackAllocator.h"
#include "Runtime/physics2d/solver/b2WorldCallbacks.h"

namespace
{
// The entries are left uninitialised; they are written by Add and by the loading loops before the
// solvers use them.
template<typename T>
T* IslandAllocateArray(b2StackAllocator* allocator, int32_t count)
{
    return static_cast<T*>(allocator->Allocate(b2ArrayBytes(static_cast<size_t>(count), sizeof(T))));
}

// Velocities that would carry a body further than the per-step limits are
// scaled down to them, then the positions advance.
void IntegratePositions(b2Position* positions, b2Velocity* velocities, int32_t count, float h)
{
    const Box2DTuning& tuning = GetBox2DTuning();
    for (int32_t i = 0; i < count; ++i)
    {
        b2Vec2 c = positions[i].c;
        float a = positions[i].a;
        b2Vec2 v = velocities[i].v;
        float w = velocities[i].w;

        const b2Vec2 translation = h * v;
        // Compared squared, so the square root is taken only for a body over the limit. With a
        // limit of 2, a step of 0.02 and a speed of 200, the translation is 4, the ratio 0.5 and
        // the speed drops to 100.
        if (b2Dot(translation, translation) > tuning.maxTranslationSquared)
        {
            const float ratio = tuning.maxTranslation / translation.Length();
            v *= ratio;
        }

        const float rotation = h * w;
        if (rotation * rotation > tuning.maxRotationSquared)
        {
            const float ratio = tuning.maxRotation / b2Abs(rotation);
            w *= ratio;
        }

        c += h * v;
        a += h * w;

        positions[i].c = c;
        positions[i].a = a;
        // The clamped velocity is kept, so it is also what the body carries into the next step.
        velocities[i].v = v;
        velocities[i].w = w;
    }
}
} // namespace

b2Island::b2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity, b2StackAllocator* allocator,
                   b2ContactListener* listener)
    : m_allocator(allocator),
      m_listener(listener),
      m_bodyCapacity(bodyCapacity),
      m_contactCapacity(contactCapacity),
      m_jointCapacity(jointCapacity)
{
    m_bodies = IslandAllocateArray<b2Body*>(allocator, bodyCapacity);
    m_contacts = IslandAllocateArray<b2Contact*>(allocator, contactCapacity);
    m_joints = IslandAllocateArray<b2Joint*>(allocator, jointCapacity);
    m_velocities = IslandAllocateArray<b2Velocity>(allocator, bodyCapacity);
    m_positions = IslandAllocateArray<b2Position>(allocator, bodyCapacity);
}

b2Island::~b2Island()
{
    // Freed in the reverse of the constructor's order, as a stack allocator requires.
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

void b2Island::Add(b2Body* body)
{
    // The index is the body's slot in the position and velocity arrays. A body added to a second
    // group gets the later slot here, which is why Solve sets the index again per group.
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount] = body;
    ++m_bodyCount;
}

void b2Island::EndIsland()
{
    b2Assert(m_islandCount < kMaxIslands);
    // The ends are running totals, not sizes: groups of 3 and 2 bodies store 3 and 5, and a group
    // begins where the one before it ended.
    m_ends[m_islandCount] = Ends{m_bodyCount, m_contactCount, m_jointCount};
    ++m_islandCount;
}

// Takes one joint from each group per round, keeping the order within a group. With joints 0 to 2
// in the first group and 3 and 4 in the second, the order is 0, 3, 1, 4, 2. Groups marked in skip
// are left out.
template<typename F>
void b2Island::ForJointsInTurn(const bool* skip, F&& solve)
{
    if (m_jointCount == 0)
        return;
    int32_t next[kMaxIslands];
    int32_t end[kMaxIslands];
    for (int32_t g = 0; g < m_islandCount; ++g)
    {
        next[g] = g == 0 ? 0 : m_ends[g - 1].joints;
        // An empty range makes a skipped group look finished from the start.
        end[g] = skip[g] ? next[g] : m_ends[g].joints;
    }
    for (bool any = true; any;)
    {
        any = false;
        for (int32_t g = 0; g < m_islandCount; ++g)
        {
            if (next[g] == end[g])
                continue;
            solve(g, m_joints[next[g]]);
            ++next[g];
            any = true;
        }
    }
}

void b2Island::Solve(const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep)
{
    if (m_islandCount == 0)
        return;
    const float h = step.dt;

    b2SolverData solverData;
    solverData.step = step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;

    // Each group's bodies, contact solver and joints start in group order. A
    // static body that several groups share has a slot in each: its island
    // index is set to the group's slot before the group's constraints read it.
    std::optional<b2ContactSolver> contactSolvers[kMaxIslands];
    for (int32_t g = 0; g < m_islandCount; ++g)
    {
        const Ends begin = g == 0 ? Ends{} : m_ends[g - 1];
        for (int32_t i = begin.bodies; i < m_ends[g].bodies; ++i)
        {
            b2Body* b = m_bodies[i];
            // Must precede this group's constraint setup: a shared static body still holds the
            // index of whichever group used it last.
            b->m_islandIndex = i;
            const b2Vec2 c = b->m_sweep.c;
            const float a = b->m_sweep.a;
            b2Vec2 v = b->m_linearVelocity;
            float w = b->m_angularVelocity;

            // The start of the step's sweep is saved before the solver moves the body's centre and
            // angle.
            b->m_sweep.c0 = b->m_sweep.c;
            b->m_sweep.a0 = b->m_sweep.a;

            if (b->m_type == b2_dynamicBody)
            {
                // Velocity changes before position does, so this step's movement already includes
                // gravity and forces. Kinematic and static bodies keep the velocity they came
                // with.
                v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
                w += h * b->m_invI * b->m_torque;
                // Dividing by 1 + h * damping cannot reverse the velocity for any damping of zero
                // or more: a step of 0.02 with damping 5 scales by 1 / 1.1, and a huge damping
                // only approaches zero.
                v *= 1.0f / (1.0f + h * b->m_linearDamping);
                w *= 1.0f / (1.0f + h * b->m_angularDamping);
            }

            m_positions[i].c = c;
            m_positions[i].a = a;
            m_velocities[i].v = v;
            m_velocities[i].w = w;
        }

        b2ContactSolverDef contactSolverDef;
        contactSolverDef.step = step;
        // The solver sees just this group's slice of the contacts, while positions and velocities
        // stay whole because body indices count across all groups.
        contactSolverDef.contacts = m_contacts + begin.contacts;
        contactSolverDef.count = m_ends[g].contacts - begin.contacts;
        contactSolverDef.positions = m_positions;
        contactSolverDef.velocities = m_velocities;
        contactSolverDef.allocator = m_allocator;
        b2ContactSolver& contactSolver = contactSolvers[g].emplace(&contactSolverDef);
        contactSolver.InitializeVelocityConstraints();
        if (step.warmStarting)
            contactSolver.WarmStart();
        for (int32_t i = begin.joints; i < m_ends[g].joints; ++i)
            m_joints[i]->InitVelocityConstraints(solverData);
    }

    const bool none[kMaxIslands] = {};
    for (int32_t iteration = 0; iteration < step.velocityIterations; ++iteration)
    {
        // Joints go before contacts in each iteration, so the contacts have the last word on
        // velocity.
        ForJointsInTurn(none, [&solverData](int32_t, b2Joint* joint) { joint->SolveVelocityConstraints(solverData); });
        for (int32_t g = 0; g < m_islandCount; ++g)
            contactSolvers[g]->SolveVelocityConstraints();
    }

    // Runs after the last velocity iteration, when the accumulated impulses are final.
    for (int32_t g = 0; g < m_islandCount; ++g)
        contactSolvers[g]->StoreImpulses();

    IntegratePositions(m_positions, m_velocities, m_bodyCount, h);

    // Each group iterates until its own contacts and joints are all within
    // tolerance.
    bool positionSolved[kMaxIslands] = {};
    int32_t unsolved = m_islandCount;
    for (int32_t iteration = 0; iteration < step.positionIterations && unsolved > 0; ++iteration)
    {
        bool okay[kMaxIslands];
        for (int32_t g = 0; g < m_islandCount; ++g)
            okay[g] = !positionSolved[g] && contactSolvers[g]->SolvePositionConstraints();
        ForJointsInTurn(positionSolved, [&solverData, &okay](int32_t g, b2Joint* joint) {
            // Called before the flag is combined, so a joint is still solved when a contact or an
            // earlier joint of its group has already failed the tolerance.
            const bool jointOkay = joint->SolvePositionConstraints(solverData);
            okay[g] = okay[g] && jointOkay;
        });
        for (int32_t g = 0; g < m_islandCount; ++g)
        {
            if (!positionSolved[g] && okay[g])
            {
                positionSolved[g] = true;
                --unsolved;
            }
        }
    }

    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        // A static body can occupy several slots and does not move, so nothing is written back to
        // it.
        if (body->m_type == b2_staticBody)
            continue;
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }

    for (int32_t g = 0; g < m_islandCount; ++g)
    {
        // The reported impulses are read from the solvers, so this has to happen before they are
        // reset below.
        Report(&*contactSolvers[g]);
        if (allowSleep)
            Sleep(g == 0 ? 0 : m_ends[g - 1].bodies, m_ends[g].bodies, h, positionSolved[g]);
    }

    // The solvers give their stack memory back in the reverse order.
    for (int32_t g = m_islandCount - 1; g >= 0; --g)
        contactSolvers[g].reset();
}

// Puts a whole group to sleep at once or not at all, once its least rested body has been still for
// timeToSleep and its position errors are solved.
void b2Island::Sleep(int32_t firstBody, int32_t endBody, float h, bool positionSolved)
{
    const Box2DTuning& tuning = GetBox2DTuning();
    float minSleepTime = b2_maxFloat;
    const float linTolSqr = tuning.linearSleepTolerance * tuning.linearSleepTolerance;
    const float angTolSqr = tuning.angularSleepTolerance * tuning.angularSleepTolerance;

    for (int32_t i = firstBody; i < endBody; ++i)
    {
        b2Body* b = m_bodies[i];
        if (b->GetType() == b2_staticBody)
            continue;
        if ((b->m_flags & b2Body::e_autoSleepFlag) == 0 || b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
            b2Dot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr)
        {
            // One restless body holds the minimum at zero for the group, while the others go on
            // adding up their own rest time. With rest times of 0.6, 0.7 and 0, the minimum is 0
            // and a threshold of 0.5 is not met.
            b->m_sleepTime = 0.0f;
            minSleepTime = 0.0f;
        }
        else
        {
            b->m_sleepTime += h;
            minSleepTime = b2Min(minSleepTime, b->m_sleepTime);
        }
    }

    if (minSleepTime >= tuning.timeToSleep && positionSolved)
    {
        for (int32_t i = firstBody; i < endBody; ++i)
            m_bodies[i]->SetAwake(false);
    }
}

// Both indices are slots in this island's body array. Unlike Solve, this applies no forces or
// damping, solves no joints, does no warm start, stores no impulses and leaves sleep alone.
void b2Island::SolveTOI(const b2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB)
{
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        const b2Body* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    b2ContactSolver contactSolver(&contactSolverDef);

    // Positions are corrected before velocities here, the reverse of Solve, and the loop ends
    // early once the solver reports success.
    for (int32_t i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }

    // The corrected poses of the two impact bodies are their new safe start.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    // Set up only after the position pass, which has changed the positions the constraints work
    // from.
    contactSolver.InitializeVelocityConstraints();
    for (int32_t i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    const float h = subStep.dt;
    // Carries the bodies over what is left of the substep, under the same movement limits as a
    // full step.
    IntegratePositions(m_positions, m_velocities, m_bodyCount, h);

    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }

    Report(&contactSolver);
}

void b2Island::Report(const b2ContactSolver* solver)
{
    if (m_listener == nullptr)
        return;
    // Contact i and velocity constraint i describe the same pair, so one index serves both arrays.
    for (int32_t i = 0; i < solver->m_count; ++i)
    {
        b2Contact* c = solver->m_contacts[i];
        const b2ContactVelocityConstraint* vc = solver->m_velocityConstraints + i;
        // Lives on the stack for one call, so a listener that wants the numbers later must copy
        // them. Only the first count entries are filled.
        b2ContactImpulse impulse;
        impulse.count = vc->pointCount;
        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }
        m_listener->PostSolve(c, &impulse);
    }
}
