/*
 * Solves a set of contacts by sequential impulses: each constraint in turn corrects its two
 * bodies, and the next one sees the result through the shared m_velocities and m_positions arrays.
 * The constructor copies what it needs from contacts and bodies into one velocity and one position
 * constraint per contact. InitializeVelocityConstraints must then run before WarmStart and
 * SolveVelocityConstraints, because normals, arms and effective masses are zero or unset until it
 * does. StoreImpulses writes the accumulated impulses back to the manifolds for later warm
 * starting. The position passes work from the position constraints alone and move the bodies
 * without touching velocities.
 */
#include "Runtime/physics2d/solver/b2ContactSolver.h"

#include <new>

#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2StackAllocator.h"

namespace
{
// Beyond this condition number the two-point block solve is not trusted and
// the constraint keeps its first point.
constexpr float kMaxConditionNumber = 1000.0f;

// The allocator hands out raw bytes, so each element is constructed in place. The solver's
// destructor gives back only the memory and runs no element destructors, so T must own nothing.
template<typename T>
T* AllocateArray(b2StackAllocator* allocator, int32_t count)
{
    T* array = static_cast<T*>(allocator->Allocate(b2ArrayBytes(static_cast<size_t>(count), sizeof(T))));
    for (int32_t i = 0; i < count; ++i)
        new (array + i) T();
    return array;
}
} // namespace

b2ContactSolver::b2ContactSolver(const b2ContactSolverDef* def)
    : m_step(def->step),
      m_positions(def->positions),
      m_velocities(def->velocities),
      m_allocator(def->allocator),
      m_contacts(def->contacts),
      m_count(def->count)
{
    // These two allocations are released in reverse order by the destructor, as a stack allocator
    // requires; a further array must keep to that nesting.
    m_positionConstraints = AllocateArray<b2ContactPositionConstraint>(m_allocator, m_count);
    m_velocityConstraints = AllocateArray<b2ContactVelocityConstraint>(m_allocator, m_count);

    for (int32_t i = 0; i < m_count; ++i)
    {
        b2Contact* contact = m_contacts[i];
        const b2Fixture* fixtureA = contact->GetFixtureA();
        const b2Fixture* fixtureB = contact->GetFixtureB();
        const b2Body* bodyA = fixtureA->GetBody();
        const b2Body* bodyB = fixtureB->GetBody();
        const b2Manifold* manifold = contact->GetManifold();
        const int32_t pointCount = manifold->pointCount;

        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        // The island indices select the bodies' entries in m_positions and m_velocities, so they
        // must be assigned before the solver is constructed.
        vc->indexA = bodyA->m_islandIndex;
        vc->indexB = bodyB->m_islandIndex;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        vc->contactIndex = i;
        // This count may later drop to 1 for the velocity solve, while the position constraint
        // keeps its own copy of the manifold's count.
        vc->pointCount = pointCount;
        vc->K.SetZero();
        vc->normalMass.SetZero();

        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        pc->indexA = bodyA->m_islandIndex;
        pc->indexB = bodyB->m_islandIndex;
        pc->invMassA = bodyA->m_invMass;
        pc->invMassB = bodyB->m_invMass;
        // The position array holds centres of mass, while manifold points are relative to the
        // body's origin. The local centre is kept to convert between the two.
        pc->localCenterA = bodyA->m_sweep.localCenter;
        pc->localCenterB = bodyB->m_sweep.localCenter;
        pc->invIA = bodyA->m_invI;
        pc->invIB = bodyB->m_invI;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        pc->pointCount = pointCount;
        // The manifold's own radii: the capsule routines may replace the shapes'.
        pc->radiusA = manifold->radiusA;
        pc->radiusB = manifold->radiusB;
        pc->type = manifold->type;

        for (int32_t j = 0; j < pointCount; ++j)
        {
            const b2ManifoldPoint* cp = manifold->points + j;
            b2VelocityConstraintPoint* vcp = vc->points + j;
            if (m_step.warmStarting)
            {
                // An impulse is force times time, so the one from the last step is scaled to this
                // step's length: with dtRatio 0.5, a stored impulse of 4 starts as 2.
                vcp->normalImpulse = m_step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = m_step.dtRatio * cp->tangentImpulse;
            }
            else
            {
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }
            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;
            pc->localPoints[j] = cp->localPoint;
        }
    }
}

b2ContactSolver::~b2ContactSolver()
{
    // The last array allocated is freed first.
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

// Works out everything that stays fixed during the velocity iterations: normal, arms, effective
// masses and restitution bias. It reads the current velocities for the bias, so it belongs before
// WarmStart changes them.
void b2ContactSolver::InitializeVelocityConstraints()
{
    const float velocityThreshold = GetBox2DTuning().velocityThreshold;
    for (int32_t i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        const b2ContactPositionConstraint* pc = m_positionConstraints + i;

        const float radiusA = pc->radiusA;
        const float radiusB = pc->radiusB;
        const b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();

        const int32_t indexA = vc->indexA;
        const int32_t indexB = vc->indexB;
        const float mA = vc->invMassA;
        const float mB = vc->invMassB;
        const float iA = vc->invIA;
        const float iB = vc->invIB;

        const b2Vec2 cA = m_positions[indexA].c;
        const float aA = m_positions[indexA].a;
        const b2Vec2 vA = m_velocities[indexA].v;
        const float wA = m_velocities[indexA].w;
        const b2Vec2 cB = m_positions[indexB].c;
        const float aB = m_positions[indexB].a;
        const b2Vec2 vB = m_velocities[indexB].v;
        const float wB = m_velocities[indexB].w;

        b2Transform xfA;
        b2Transform xfB;
        xfA.q.Set(aA);
        xfB.q.Set(aB);
        // Recovers the body's origin from its centre of mass by stepping back along the rotated
        // local centre.
        xfA.p = cA - b2Mul(xfA.q, pc->localCenterA);
        xfB.p = cB - b2Mul(xfB.q, pc->localCenterB);

        b2WorldManifold worldManifold;
        worldManifold.Initialize(manifold, xfA, radiusA, xfB, radiusB);

        vc->normal = worldManifold.normal;
        // The normal turned a quarter clockwise: (0, 1) gives (1, 0). WarmStart and
        // SolveVelocityConstraints derive the tangent in the same way, and the sign of the stored
        // tangent impulse depends on it.
        const b2Vec2 tangent = b2Cross(vc->normal, 1.0f);

        const int32_t pointCount = vc->pointCount;
        for (int32_t j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            const float rnA = b2Cross(vcp->rA, vc->normal);
            const float rnB = b2Cross(vcp->rB, vc->normal);
            // The change in normal speed at this point per unit of impulse. With mA = 1, iA = 2,
            // rnA = 0.5 and B immovable, it is 1 + 2 * 0.25 = 1.5, so normalMass is about 0.67.
            // Two immovable bodies give 0, and the mass is then left at 0 rather than divided by
            // it.
            const float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

            const float rtA = b2Cross(vcp->rA, tangent);
            const float rtB = b2Cross(vcp->rB, tangent);
            const float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            vcp->velocityBias = 0.0f;
            // The normal points from A to B, so a negative value means the bodies are approaching.
            const float vRel = b2Dot(vc->normal, vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA));
            // Only an approach faster than the threshold bounces, which keeps resting contacts
            // from jittering. With restitution 0.5 and vRel = -4 beyond the threshold, the bias is
            // 2, and the solver aims for a separating speed of 2.
            if (vRel < -velocityThreshold)
                vcp->velocityBias = -vc->restitution * vRel;
        }

        if (vc->pointCount == 2)
        {
            const b2VelocityConstraintPoint* vcp1 = vc->points + 0;
            const b2VelocityConstraintPoint* vcp2 = vc->points + 1;
            const float rn1A = b2Cross(vcp1->rA, vc->normal);
            const float rn1B = b2Cross(vcp1->rB, vc->normal);
            const float rn2A = b2Cross(vcp2->rA, vc->normal);
            const float rn2B = b2Cross(vcp2->rB, vc->normal);

            const float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            const float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            // The coupling term: how much an impulse at one point changes the normal speed at the
            // other.
            const float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;

            // Accepts the pair only if the matrix is far enough from singular to invert. With k11
            // = k22 = 2 and k12 = 1 the determinant is 3 and 4 < 3000 holds; with k12 = 2 the
            // determinant is 0 and the test fails, as it does for two immovable bodies.
            if (k11 * k11 < kMaxConditionNumber * (k11 * k22 - k12 * k12))
            {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // Two nearly redundant points are solved as one. The position constraint still
                // corrects both.
                vc->pointCount = 1;
            }
        }
    }
}

// Applies the impulses carried over from the last step before iterating, so the solve starts near
// its answer and needs fewer passes. The accumulated values already include them, which is why the
// later iterations apply only differences.
void b2ContactSolver::WarmStart()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        const int32_t indexA = vc->indexA;
        const int32_t indexB = vc->indexB;
        const float mA = vc->invMassA;
        const float iA = vc->invIA;
        const float mB = vc->invMassB;
        const float iB = vc->invIB;
        const int32_t pointCount = vc->pointCount;

        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;

        const b2Vec2 normal = vc->normal;
        const b2Vec2 tangent = b2Cross(normal, 1.0f);
        for (int32_t j = 0; j < pointCount; ++j)
        {
            const b2VelocityConstraintPoint* vcp = vc->points + j;
            const b2Vec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            // A receives the opposite of what B receives, since the normal points from A to B; the
            // pair's total momentum is unchanged.
            wA -= iA * b2Cross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * b2Cross(vcp->rB, P);
            vB += mB * P;
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// One velocity pass over the contacts, meant to be repeated. Each constraint works on local copies
// of the velocities and writes them back at its end, so a later contact on the same body builds on
// this one's result.
void b2ContactSolver::SolveVelocityConstraints()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        const int32_t indexA = vc->indexA;
        const int32_t indexB = vc->indexB;
        const float mA = vc->invMassA;
        const float iA = vc->invIA;
        const float mB = vc->invMassB;
        const float iB = vc->invIB;
        const int32_t pointCount = vc->pointCount;

        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;

        const b2Vec2 normal = vc->normal;
        const b2Vec2 tangent = b2Cross(normal, 1.0f);
        const float friction = vc->friction;

        // Friction first: non-penetration matters more.
        for (int32_t j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            const b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            // Friction drives the sliding speed towards tangentSpeed rather than zero, which lets
            // a surface act as a conveyor belt.
            const float vt = b2Dot(dv, tangent) - vc->tangentSpeed;
            float lambda = vcp->tangentMass * (-vt);

            // The friction limit follows the normal impulse accumulated so far. With friction 0.5
            // and a normal impulse of 4 the limit is 2: an accumulated 1.5 plus a lambda of 1 is
            // clamped to 2, and only the remaining 0.5 is applied.
            const float maxFriction = friction * vcp->normalImpulse;
            const float newImpulse = b2Clamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;

            const b2Vec2 P = lambda * tangent;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }

        if (pointCount == 1)
        {
            b2VelocityConstraintPoint* vcp = vc->points + 0;
            const b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            const float vn = b2Dot(dv, normal);
            float lambda = -vcp->normalMass * (vn - vcp->velocityBias);

            // The accumulated impulse is clamped, not the increment, so a pass may take back what
            // an earlier one overdid but the contact never pulls. An accumulated 3 with a lambda
            // of -5 becomes 0, and -3 is applied.
            const float newImpulse = b2Max(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;

            const b2Vec2 P = lambda * normal;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }
        else if (pointCount == 2)
        {
            // The two points' complementarity problem, solved by trying its four
            // cases in turn: both points pushing, only the first, only the
            // second, neither.
            b2VelocityConstraintPoint* cp1 = vc->points + 0;
            b2VelocityConstraintPoint* cp2 = vc->points + 1;

            // The impulses accumulated so far, which are already part of the current velocities.
            const b2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);

            const b2Vec2 dv1 = vB + b2Cross(wB, cp1->rB) - vA - b2Cross(wA, cp1->rA);
            const b2Vec2 dv2 = vB + b2Cross(wB, cp2->rB) - vA - b2Cross(wA, cp2->rA);
            float vn1 = b2Dot(dv1, normal);
            float vn2 = b2Dot(dv2, normal);

            // Taking out K * a leaves the normal speeds, less their bias, as if neither point had
            // pushed yet. For new total impulses x the resulting speeds are then K * x + b, the
            // form that the four cases test.
            b2Vec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            b -= b2Mul(vc->K, a);

            // The first case that holds decides the new impulses.
            bool solved = true;
            // Both points push: solves K * x + b = 0. Take k11 = k22 = 2, k12 = 1 and b = (-4, 1):
            // this gives x = (3, -2), and since the second point would have to pull, the case is
            // rejected.
            b2Vec2 x = -b2Mul(vc->normalMass, b);
            // The tests are written negated so that a NaN fails each case and ends with solved
            // false, leaving the impulses alone.
            if (!(x.x >= 0.0f && x.y >= 0.0f))
            {
                // Only the first point pushes, and the second must not be approaching. In the same
                // example x.x = 4 / 2 = 2 and vn2 = 1 * 2 + 1 = 3, so the case holds with impulses
                // (2, 0).
                x.Set(-cp1->normalMass * b.x, 0.0f);
                vn2 = vc->K.ex.y * x.x + b.y;
                if (!(x.x >= 0.0f && vn2 >= 0.0f))
                {
                    // The mirror image: only the second point pushes, and the first must be at
                    // rest or separating.
                    x.Set(0.0f, -cp2->normalMass * b.y);
                    vn1 = vc->K.ey.x * x.y + b.x;
                    if (!(x.y >= 0.0f && vn1 >= 0.0f))
                    {
                        // Neither point pushes, which holds only if both would separate unaided.
                        x.Set(0.0f, 0.0f);
                        vn1 = b.x;
                        vn2 = b.y;
                        // No case holds (only through round-off): nothing changes.
                        solved = vn1 >= 0.0f && vn2 >= 0.0f;
                    }
                }
            }

            if (solved)
            {
                // x holds new totals, so only the difference from the old ones goes into the
                // velocities.
                const b2Vec2 d = x - a;
                const b2Vec2 P1 = d.x * normal;
                const b2Vec2 P2 = d.y * normal;
                vA -= mA * (P1 + P2);
                wA -= iA * (b2Cross(cp1->rA, P1) + b2Cross(cp2->rA, P2));
                vB += mB * (P1 + P2);
                wB += iB * (b2Cross(cp1->rB, P1) + b2Cross(cp2->rB, P2));
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// Leaves the totals in the contacts' manifolds, where the constructor of a later solver picks them
// up for warm starting. Call it after the last velocity pass. The loop follows the velocity
// constraint's count, so a point dropped from the block solve is not written.
void b2ContactSolver::StoreImpulses()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

// Rebuilds normal, contact point and separation for one manifold point at the given transforms, so
// that position passes follow the bodies as they move without running collision detection again.
// In each case the normal ends up pointing from A to B, and a negative separation means overlap.
void b2PositionSolverManifold::Initialize(const b2ContactPositionConstraint* pc, const b2Transform& xfA, const b2Transform& xfB,
                                          int32_t index)
{
    switch (pc->type)
    {
    // A circle pair has a single point, so index is not used.
    case b2Manifold::e_circles:
    {
        const b2Vec2 pointA = b2Mul(xfA, pc->localPoint);
        const b2Vec2 pointB = b2Mul(xfB, pc->localPoints[0]);
        normal = pointB - pointA;
        normal.Normalize();
        point = 0.5f * (pointA + pointB);
        // The distance between the centres less both radii: 1.5 apart with radii of 1 each gives
        // -0.5.
        separation = b2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
        break;
    }
    case b2Manifold::e_faceA:
    {
        normal = b2Mul(xfA.q, pc->localNormal);
        const b2Vec2 planePoint = b2Mul(xfA, pc->localPoint);
        // The reference plane lies on A, and the clip points are stored in B's frame.
        const b2Vec2 clipPoint = b2Mul(xfB, pc->localPoints[index]);
        separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
        point = clipPoint;
        break;
    }
    // The roles are swapped: the plane belongs to B and the clip points to A.
    case b2Manifold::e_faceB:
    {
        normal = b2Mul(xfB.q, pc->localNormal);
        const b2Vec2 planePoint = b2Mul(xfB, pc->localPoint);
        const b2Vec2 clipPoint = b2Mul(xfA, pc->localPoints[index]);
        separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
        point = clipPoint;
        // Flipped only after the separation was measured, which needs B's outward normal; the
        // caller expects the direction from A to B.
        normal = -normal;
        break;
    }
    }
}

namespace
{
// One position pass; the impact sub-step moves only its two bodies and
// treats every other body as immovable.
bool SolvePositions(const b2ContactPositionConstraint* constraints, int32_t count, b2Position* positions, float baumgarte,
                    float tolerance, bool onlyPair, int32_t toiIndexA, int32_t toiIndexB)
{
    const float maxLinearCorrection = GetBox2DTuning().maxLinearCorrection;
    // Starting at zero means that a pass with no points, or with none overlapping, reports
    // success.
    float minSeparation = 0.0f;

    for (int32_t i = 0; i < count; ++i)
    {
        const b2ContactPositionConstraint* pc = constraints + i;
        const int32_t indexA = pc->indexA;
        const int32_t indexB = pc->indexB;
        const b2Vec2 localCenterA = pc->localCenterA;
        const b2Vec2 localCenterB = pc->localCenterB;
        const int32_t pointCount = pc->pointCount;

        float mA = 0.0f;
        float iA = 0.0f;
        // A body outside the impact pair keeps zero inverse mass, so its position is read but not
        // changed. Either impact body may appear on either side of a contact, hence both
        // comparisons.
        if (!onlyPair || indexA == toiIndexA || indexA == toiIndexB)
        {
            mA = pc->invMassA;
            iA = pc->invIA;
        }
        float mB = 0.0f;
        float iB = 0.0f;
        if (!onlyPair || indexB == toiIndexA || indexB == toiIndexB)
        {
            mB = pc->invMassB;
            iB = pc->invIB;
        }

        b2Vec2 cA = positions[indexA].c;
        float aA = positions[indexA].a;
        b2Vec2 cB = positions[indexB].c;
        float aB = positions[indexB].a;

        // The transforms are rebuilt for each point because correcting the previous one has
        // already moved the local centres and angles.
        for (int32_t j = 0; j < pointCount; ++j)
        {
            b2Transform xfA;
            b2Transform xfB;
            xfA.q.Set(aA);
            xfB.q.Set(aB);
            xfA.p = cA - b2Mul(xfA.q, localCenterA);
            xfB.p = cB - b2Mul(xfB.q, localCenterB);

            b2PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            const b2Vec2 normal = psm.normal;
            const b2Vec2 point = psm.point;
            const float separation = psm.separation;

            const b2Vec2 rA = point - cA;
            const b2Vec2 rB = point - cB;
            // Records the overlap as found, before this point's correction, so the result
            // describes the state that this pass met.
            minSeparation = b2Min(minSeparation, separation);

            // Corrects only a fraction of the overlap, and only the part deeper than the slop. The
            // upper bound of 0 prevents pulling bodies together, and the lower one limits the jump
            // of a deep overlap. With baumgarte 0.2 and an overlap of 0.1 beyond the slop, C is
            // -0.02, and K = 2 gives an impulse of 0.01.
            const float C = b2Clamp(baumgarte * (separation + b2_linearSlop), -maxLinearCorrection, 0.0f);

            const float rnA = b2Cross(rA, normal);
            const float rnB = b2Cross(rB, normal);
            const float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            // K is zero when neither body may move, and the point is then left uncorrected.
            const float impulse = K > 0.0f ? -C / K : 0.0f;
            const b2Vec2 P = impulse * normal;

            cA -= mA * P;
            aA -= iA * b2Cross(rA, P);
            cB += mB * P;
            aB += iB * b2Cross(rB, P);
        }

        positions[indexA].c = cA;
        positions[indexA].a = aA;
        positions[indexB].c = cB;
        positions[indexB].a = aB;
    }

    return minSeparation >= tolerance;
}
} // namespace

bool b2ContactSolver::SolvePositionConstraints()
{
    // Corrections stop at an overlap of one slop, so the accepted limit is set deeper, at three; a
    // limit at or above minus one slop might not be reached.
    return SolvePositions(m_positionConstraints, m_count, m_positions, GetBox2DTuning().baumgarte, -3.0f * b2_linearSlop, false, -1, -1);
}

bool b2ContactSolver::SolveTOIPositionConstraints(int32_t toiIndexA, int32_t toiIndexB)
{
    // Uses its own correction factor and accepts half the overlap of the regular pass, while
    // moving just the two bodies of the impact.
    return SolvePositions(m_positionConstraints, m_count, m_positions, GetBox2DTuning().toiBaumgarte, -1.5f * b2_linearSlop, true,
                          toiIndexA, toiIndexB);
}
