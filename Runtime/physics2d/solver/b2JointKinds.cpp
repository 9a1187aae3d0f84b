/*
 * Turns joint definitions into impulses that hold bodies to a constraint: two bodies for most
 * kinds, one for the mouse joint, four for the gear. InitVelocityConstraints must run first in a
 * step: it copies masses and island indices, builds arms and effective masses from the current
 * positions and applies the impulse kept from the last step. The velocity passes reuse those
 * values and add to the kept impulse. The position passes, for the kinds that correct positions,
 * rebuild the arms from the moved angles and shift centres and angles directly. Shared helpers
 * load and store body pairs and build the matrices.
 */
#include "Runtime/physics2d/solver/b2JointKinds.h"

namespace
{
// Turns hertz into radians per second: 2 Hz gives about 12.57.
constexpr float kTwoPi = 6.2831855f;

// The velocities of a joint's two bodies, read from the island and written
// back when the pass is done.
struct PairVelocities
{
    // Members are initialised in the order they are declared, so the velocities pointer must stay
    // declared ahead of the values that are read through it.
    PairVelocities(const b2SolverData& data, int32_t a, int32_t b)
        : velocities(data.velocities), indexA(a), indexB(b), vA(velocities[a].v), wA(velocities[a].w), vB(velocities[b].v),
          wB(velocities[b].w)
    {
    }
    // Runs on each way out of the scope, early returns included. Until then the island's array
    // holds the old values, so code must read and change the members here, not the array.
    ~PairVelocities()
    {
        velocities[indexA].v = vA;
        velocities[indexA].w = wA;
        velocities[indexB].v = vB;
        velocities[indexB].w = wB;
    }
    // A copy would store the same two bodies a second time, and the later store would undo what
    // was changed through the other.
    PairVelocities(const PairVelocities&) = delete;
    PairVelocities& operator=(const PairVelocities&) = delete;

    b2Velocity* velocities;
    int32_t indexA;
    int32_t indexB;
    b2Vec2 vA;
    float wA;
    b2Vec2 vB;
    float wB;
};

// The same load and store for the centres of mass and angles in a position pass. The corrections
// gather in the members and reach the island's array after the method's return value has been
// worked out.
struct PairPositions
{
    PairPositions(const b2SolverData& data, int32_t a, int32_t b)
        : positions(data.positions), indexA(a), indexB(b), cA(positions[a].c), aA(positions[a].a), cB(positions[b].c), aB(positions[b].a)
    {
    }
    ~PairPositions()
    {
        positions[indexA].c = cA;
        positions[indexA].a = aA;
        positions[indexB].c = cB;
        positions[indexB].a = aB;
    }
    PairPositions(const PairPositions&) = delete;
    PairPositions& operator=(const PairPositions&) = delete;

    b2Position* positions;
    int32_t indexA;
    int32_t indexB;
    b2Vec2 cA;
    float aA;
    b2Vec2 cB;
    float aB;
};

// The spring of a soft constraint: its softness gamma and the bias that
// pulls the error C back, for an effective mass m.
void SoftConstraint(float m, float frequencyHz, float dampingRatio, float C, float h, float* gamma, float* bias)
{
    // The damping d and stiffness k grow with the mass, so a given frequency feels the same on
    // light and heavy bodies. Example: m = 1, 1 Hz, damping ratio 0.5 and h = 1/60 give omega
    // 6.283, d 6.283 and k 39.48; gamma is then about 8.64, and an error C of 0.1 gives a bias of
    // about 0.569.
    const float omega = kTwoPi * frequencyHz;
    const float d = 2.0f * m * dampingRatio * omega;
    const float k = m * omega * omega;
    float g = h * (d + h * k);
    // A zero mass, frequency or step leaves nothing to divide by; gamma and the bias are then both
    // zero.
    g = g != 0.0f ? 1.0f / g : 0.0f;
    *gamma = g;
    *bias = C * h * k * g;
}

// The point-to-point effective mass matrix of two anchors; inline, as the
// revolute joint builds it in each position iteration.
[[gnu::always_inline]] inline b2Mat22 PointMass(float mA, float mB, float iA, float iB, const b2Vec2& rA, const b2Vec2& rB)
{
    // K turns an impulse at the anchors into the change of their relative velocity. Masses alone
    // give a plain diagonal: with mA = mB = 1 and no rotation it is 2, so a relative speed of 4
    // takes an impulse of 2. An arm adds the turning it allows: iA = 1 and rA = (0, 2) raise ex.x
    // from 2 to 6.
    b2Mat22 K;
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    // The matrix is symmetric, so the second off-diagonal entry is copied and not worked out
    // again.
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
    return K;
}

// The point-and-angle matrix of the revolute and weld joints.
b2Mat33 PointAngleMass(float mA, float mB, float iA, float iB, const b2Vec2& rA, const b2Vec2& rB)
{
    // The x and y rows are the anchor point and the z row is the relative angle. The ez entries
    // couple them, because an impulse at the end of an arm also turns its body and a turn also
    // moves the anchor.
    b2Mat33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    // Zero when neither body can turn. The whole matrix is then singular, so the revolute and weld
    // joints test for that case and solve the two point rows alone.
    K.ez.z = iA + iB;
    return K;
}

// The arms from each body's centre of mass to its anchor, in world axes at
// the bodies' angles of this step.
template<class BodyState>
void AnchorArms(const b2SolverData& data, const BodyState& a, const BodyState& b, const b2Vec2& localAnchorA, const b2Vec2& localAnchorB, b2Vec2& rA,
                b2Vec2& rB)
{
    // The island stores centres of mass, not body origins, which is why localCenter is taken off
    // the anchors before they are rotated.
    const b2Rot qA(data.positions[a.index].a);
    const b2Rot qB(data.positions[b.index].a);
    rA = b2Mul(qA, localAnchorA - a.localCenter);
    rB = b2Mul(qB, localAnchorB - b.localCenter);
}

// A friction joint and a motor joint both hold a linear and an angular
// impulse between their bodies, each capped by a maximum force or torque over
// the step; these are their shared steps, over the joint's own members.
struct CappedPairImpulses
{
    // The reference members point into the joint, so the const methods below still change its
    // masses and impulses. An object is built for a single call and must not outlive the joint. It
    // is filled by position from a braced list, so the order of these fields must match the lists
    // in the friction and motor joints.
    float mA, mB, iA, iB;
    const b2Vec2& rA;
    const b2Vec2& rB;
    b2Mat22& linearMass;
    float& angularMass;
    b2Vec2& linearImpulse;
    float& angularImpulse;

    // The masses, then last step's impulses scaled to this step (warm start)
    // or cleared.
    void Prepare(const b2SolverData& data, PairVelocities& v) const
    {
        // Reads the arms through the references, so the joint must have set this step's rA and rB
        // before it calls Prepare.
        linearMass = PointMass(mA, mB, iA, iB, rA, rB).GetInverse();
        // Holds the inverse inertia sum first and its reciprocal after the test. With two bodies
        // that cannot turn it stays zero, which makes the angular impulse below zero as well.
        angularMass = iA + iB;
        if (angularMass > 0.0f)
            angularMass = 1.0f / angularMass;

        if (data.step.warmStarting)
        {
            // An impulse is force times time, so the same force over a step half as long needs
            // half the impulse.
            linearImpulse *= data.step.dtRatio;
            angularImpulse *= data.step.dtRatio;
            const b2Vec2 P = linearImpulse;
            // Body A takes the impulse with a minus and body B with a plus, so the pair's total
            // momentum does not change. The solve below keeps the same signs.
            v.vA -= mA * P;
            v.wA -= iA * (b2Cross(rA, P) + angularImpulse);
            v.vB += mB * P;
            v.wB += iB * (b2Cross(rB, P) + angularImpulse);
        }
        else
        {
            // The caps in Solve act on running totals, so a total left over from the last step
            // would use up part of this step's allowance without having been applied.
            linearImpulse.SetZero();
            angularImpulse = 0.0f;
        }
    }

    // One velocity pass: the angular impulse, then the linear one. With
    // kCorrects the relative velocities also take the biases that pull a
    // motor's error back; friction has none.
    template<bool kCorrects>
    void Solve(const b2SolverData& data, PairVelocities& v, float maxForce, float maxTorque, float angularBias, const b2Vec2& linearBias) const
    {
        const float h = data.step.dt;
        {
            // Solved ahead of the linear part, which reads the angular velocities changed here.
            // The anchor velocity is thus the row that a pass leaves most nearly met.
            float Cdot = v.wB - v.wA;
            if constexpr (kCorrects)
                Cdot = Cdot + angularBias;
            float impulse = -angularMass * Cdot;
            const float oldImpulse = angularImpulse;
            const float maxImpulse = h * maxTorque;
            // The cap holds for the step's total, not for one pass, so a later pass may take back
            // what an earlier one gave. Example: with a cap of 1 and a total of 0.8, an impulse of
            // 0.5 is cut to a total of 1, and the bodies get just the 0.2 that was added.
            angularImpulse = b2Clamp(angularImpulse + impulse, -maxImpulse, maxImpulse);
            impulse = angularImpulse - oldImpulse;
            v.wA -= iA * impulse;
            v.wB += iB * impulse;
        }

        {
            // The velocity of B's anchor relative to A's: each body's own velocity plus what its
            // spin adds at the end of the arm.
            b2Vec2 Cdot = v.vB + b2Cross(v.wB, rB) - v.vA - b2Cross(v.wA, rA);
            if constexpr (kCorrects)
                Cdot = Cdot + linearBias;
            b2Vec2 impulse = -b2Mul(linearMass, Cdot);
            const b2Vec2 oldImpulse = linearImpulse;
            linearImpulse += impulse;
            const float maxImpulse = h * maxForce;
            // The cap is on the length of the vector, not on each axis, so the direction survives.
            // With a cap of 5 a total of (6, 8), length 10, becomes (3, 4). Comparing squares
            // needs no square root for a total within the cap.
            if (linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
            {
                linearImpulse.Normalize();
                linearImpulse *= maxImpulse;
            }
            // The bodies already carry the old total, so they are given the difference alone.
            impulse = linearImpulse - oldImpulse;
            v.vA -= mA * impulse;
            v.wA -= iA * b2Cross(rA, impulse);
            v.vB += mB * impulse;
            v.wB += iB * b2Cross(rB, impulse);
        }
    }
};

// Opens the printed block that DumpTail closes. The numbers come from the bodies' island indices,
// so the printed code is right only if those held the numbering of the printed bodies array when
// the dump ran.
void DumpHead(const char* definition, const b2Joint* joint, int32_t indexA, int32_t indexB)
{
    b2Log("  %s jd;\n", definition);
    b2Log("  jd.bodyA = bodies[%d];\n", indexA);
    b2Log("  jd.bodyB = bodies[%d];\n", indexB);
    b2Log("  jd.collideConnected = bool(%d);\n", joint->GetCollideConnected());
}

// The f after %.15le is plain text and not part of the conversion: 0.5 prints as
// 5.000000000000000e-01f, which is a float literal in the printed code.
void DumpVec(const char* name, const b2Vec2& v)
{
    b2Log("  jd.%s.Set(%.15lef, %.15lef);\n", name, static_cast<double>(v.x), static_cast<double>(v.y));
}

void DumpFloat(const char* name, float value)
{
    b2Log("  jd.%s = %.15lef;\n", name, static_cast<double>(value));
}

// A bool is passed as an int here, which is what %d expects; the output reads bool(0) or bool(1).
void DumpBool(const char* name, bool value)
{
    b2Log("  jd.%s = bool(%d);\n", name, value);
}

// Comes last, as the printed line creates the joint from the jd fields written before it. The
// index is the joint's own, the same number by which a gear's dump names the joints it couples.
void DumpTail(int32_t index)
{
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", index);
}
} // namespace

// ---------------------------------------------------------------- revolute

void b2RevoluteJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    // Both bodies must be valid, as they are read at once. The one world anchor is stored in each
    // body's frame, and the present pose becomes the zero of the joint angle: bodies at 0.5 and
    // 2.0 radians give a reference angle of 1.5.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2RevoluteJoint::b2RevoluteJoint(const b2RevoluteJointDef* def)
    : b2Joint(def),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_enableMotor(def->enableMotor),
      m_maxMotorTorque(def->maxMotorTorque),
      m_motorSpeed(def->motorSpeed),
      m_enableLimit(def->enableLimit),
      m_referenceAngle(def->referenceAngle),
      m_lowerAngle(def->lowerAngle),
      m_upperAngle(def->upperAngle)
{
}

void b2RevoluteJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // Copied anew in each step, so the passes work on one fixed set of masses, centres and array
    // indices without going back to the bodies.
    m_a = GetBodyState(m_bodyA);
    m_b = GetBodyState(m_bodyB);
    const float aA = data.positions[m_a.index].a;
    const float aB = data.positions[m_b.index].a;
    // From here on the two velocities live in v, which stores them when the method ends.
    PairVelocities v(data, m_a.index, m_b.index);

    const b2Rot qA(aA);
    const b2Rot qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);

    const float mA = m_a.invMass;
    const float mB = m_b.invMass;
    const float iA = m_a.invI;
    const float iB = m_b.invI;
    // Without inverse inertia on either side no impulse can change the angle. The motor and the
    // limit are then left out, and the point is solved alone.
    const bool fixedRotation = iA + iB == 0.0f;

    m_mass = PointAngleMass(mA, mB, iA, iB, m_rA, m_rB);
    // Worked out once per step from the point block, which the velocity passes share. It must be
    // renewed whenever m_mass is, since Solve22 takes the two together.
    m_pointScale = m_mass.GetSolveScale22();
    // The reciprocal of the two inverse inertias: 0.5 and 0 give 2. It serves the motor and also
    // the limit's position correction.
    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;

    // Otherwise the warm start below would go on applying the torque of a motor that has been
    // switched off.
    if (!m_enableMotor || fixedRotation)
        m_motorImpulse = 0.0f;

    if (m_enableLimit && !fixedRotation)
    {
        const float jointAngle = aB - aA - m_referenceAngle;
        // A range narrower than twice the slop is treated as one fixed angle. The z row may then
        // push both ways, where a lower or an upper limit pushes one way.
        if (b2Abs(m_upperAngle - m_lowerAngle) < 2.0f * b2_angularSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointAngle <= m_lowerAngle)
        {
            // On first reaching this limit the old z impulse is dropped, as it may come from the
            // other limit and have the wrong sign. A joint that was already here keeps it as a
            // good first guess for the warm start.
            if (m_limitState != e_atLowerLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atLowerLimit;
        }
        else if (jointAngle >= m_upperAngle)
        {
            if (m_limitState != e_atUpperLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atUpperLimit;
        }
        else
        {
            // Between the limits the angle is free, so no limit impulse may be carried into the
            // warm start.
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        const b2Vec2 P(m_impulse.x, m_impulse.y);
        v.vA -= mA * P;
        // The motor and the limit both act as pure torques about the same axis, so their impulses
        // simply add to the torque made by P on the arm.
        v.wA -= iA * (b2Cross(m_rA, P) + m_motorImpulse + m_impulse.z);
        v.vB += mB * P;
        v.wB += iB * (b2Cross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        // The totals restart at zero because the clamps in the velocity passes compare against
        // them.
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
}

void b2RevoluteJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    // Plain locals rather than a PairVelocities: the velocities then stay in
    // registers from the load to the store, which the next joint of a chain
    // waits on.
    b2Velocity* const velocities = data.velocities;
    b2Velocity& bodyA = velocities[m_a.index];
    b2Velocity& bodyB = velocities[m_b.index];
    b2Vec2 vA = bodyA.v;
    float wA = bodyA.w;
    b2Vec2 vB = bodyB.v;
    float wB = bodyB.w;
    const float mA = m_a.invMass;
    const float mB = m_b.invMass;
    const float iA = m_a.invI;
    const float iB = m_b.invI;
    const bool fixedRotation = iA + iB == 0.0f;

    // With equal limits the angle is held by the z row, and a motor would work against it in each
    // pass.
    if (m_enableMotor && m_limitState != e_equalLimits && !fixedRotation)
    {
        // The speed error. Example: a motor speed of 2 with a relative speed of 1.5 gives -0.5;
        // with a motor mass of 2 the impulse is 1, which speeds B up against A.
        const float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorTorque;
        // The running total is clamped and the change applied, so the torque over the whole step
        // stays within the maximum however many passes run.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        // The motor has already changed wA and wB, so the anchor velocity is taken after it. Point
        // and angle are then solved together, since an impulse on one disturbs the other.
        const b2Vec2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        const float Cdot2 = wB - wA;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        b2Vec3 impulse = -m_mass.Solve33(Cdot);

        if (m_limitState == e_equalLimits)
        {
            // A fixed angle may need torque in either direction, so the solution is taken
            // unclamped.
            m_impulse += impulse;
        }
        else if (m_limitState == e_atLowerLimit || m_limitState == e_atUpperLimit)
        {
            // A positive z impulse increases the joint angle. A lower limit may therefore hold a
            // total of zero or more, and an upper limit zero or less. The total is tested, not the
            // step, so that a pass can give back earlier impulse.
            const float newImpulse = m_impulse.z + impulse.z;
            const bool pushesOut = m_limitState == e_atLowerLimit ? newImpulse < 0.0f : newImpulse > 0.0f;
            if (pushesOut)
            {
                // The z step is now fixed at -m_impulse.z, which brings its total to zero. Its
                // effect on the point rows, ez times that step, moves to the right-hand side, and
                // the two remaining unknowns are solved for it. Example: at a lower limit a total
                // of 0.3 and a step of -0.5 would give -0.2, so the step becomes -0.3.
                const b2Vec2 rhs = -Cdot1 + m_impulse.z * b2Vec2(m_mass.ez.x, m_mass.ez.y);
                const b2Vec2 reduced = m_mass.Solve22(rhs, m_pointScale);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                // Uses the old total, so it must come before m_impulse.z is cleared below.
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }

        // P is the change of this pass in both branches; the total in m_impulse has been updated
        // separately.
        const b2Vec2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    else
    {
        // No active limit: the point rows are solved by the upper-left block of the same matrix,
        // and the angle is left free.
        const b2Vec2 Cdot = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        const b2Vec2 impulse = m_mass.Solve22(-Cdot, m_pointScale);
        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;
        vA -= mA * impulse;
        wA -= iA * b2Cross(m_rA, impulse);
        vB += mB * impulse;
        wB += iB * b2Cross(m_rB, impulse);
    }

    bodyA.v = vA;
    bodyA.w = wA;
    bodyB.v = vB;
    bodyB.w = wB;
}

bool b2RevoluteJoint::SolvePositionConstraints(const b2SolverData& data)
{
    // Plain locals, as in the velocity solve.
    b2Position& bodyA = data.positions[m_a.index];
    // The references are kept for the stores at the end; the corrections between are made on local
    // copies.
    b2Position& bodyB = data.positions[m_b.index];
    b2Vec2 cA = bodyA.c;
    float aA = bodyA.a;
    b2Vec2 cB = bodyB.c;
    float aB = bodyB.a;
    const float mA = m_a.invMass;
    const float mB = m_b.invMass;
    const float iA = m_a.invI;
    const float iB = m_b.invI;
    const bool fixedRotation = iA + iB == 0.0f;

    // Stays zero without an active limit, so the angular test at the end then passes by itself.
    float angularError = 0.0f;
    // Uses the limit state found at the start of the step; it is not judged again from the angles
    // moved since.
    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        const float maxAngularCorrection = GetBox2DTuning().maxAngularCorrection;
        const float angle = aB - aA - m_referenceAngle;
        float limitImpulse = 0.0f;
        if (m_limitState == e_equalLimits)
        {
            // The cap keeps one pass from turning the bodies too far at once; what is left over
            // waits for the next pass.
            const float C = b2Clamp(angle - m_lowerAngle, -maxAngularCorrection, maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
            angularError = b2Abs(C);
        }
        else if (m_limitState == e_atLowerLimit)
        {
            float C = angle - m_lowerAngle;
            // The whole violation is reported, but the slop is left uncorrected, so the joint
            // comes to rest just past its limit and does not hop on and off it. With a slop of
            // 0.03 and an angle 0.1 below the limit, the error is 0.1 and the correction at most
            // 0.07. The upper bound of zero keeps it from pulling towards the limit.
            angularError = -C;
            C = b2Clamp(C + b2_angularSlop, -maxAngularCorrection, 0.0f);
            limitImpulse = -m_motorMass * C;
        }
        else
        {
            // The mirror image of the lower limit: C is positive beyond the limit, and the impulse
            // comes out negative.
            float C = angle - m_upperAngle;
            angularError = C;
            C = b2Clamp(C - b2_angularSlop, 0.0f, maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
        }
        // Applied before the rotations are built, so the point correction below starts from the
        // corrected angles.
        aA -= iA * limitImpulse;
        aB += iB * limitImpulse;
    }

    const b2Rot qA(aA);
    const b2Rot qB(aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    // The gap between the anchors, from A's to B's; a perfect joint has zero here.
    const b2Vec2 C = cB + rB - cA - rA;
    const float positionError = C.Length();
    // The arms have turned since the start of the step, so the matrix is built again. Only the
    // point is solved here, because the limit has been dealt with above.
    const b2Mat22 K = PointMass(mA, mB, iA, iB, rA, rB);
    const b2Vec2 impulse = -K.Solve(C);
    cA -= mA * impulse;
    aA -= iA * b2Cross(rA, impulse);
    cB += mB * impulse;
    aB += iB * b2Cross(rB, impulse);

    bodyA.c = cA;
    bodyA.a = aA;
    bodyB.c = cB;
    bodyB.a = aB;
    // Both errors were measured before their own corrections, so true means that the joint was
    // already close enough when this pass reached it.
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

// The strings must be the field names of the definition, as they become code that sets them. A new
// field of the definition has to be printed here too, or a rebuilt joint would fall back to its
// default.
void b2RevoluteJoint::Dump()
{
    DumpHead("b2RevoluteJointDef", this, GetIslandIndex(m_bodyA), GetIslandIndex(m_bodyB));
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpBool("enableLimit", m_enableLimit);
    DumpFloat("lowerAngle", m_lowerAngle);
    DumpFloat("upperAngle", m_upperAngle);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorTorque", m_maxMotorTorque);
    DumpTail(m_index);
}

// ---------------------------------------------------------------- prismatic

void b2PrismaticJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    // The axis is kept in A's frame, so the slide direction turns with A. Both local anchors come
    // from one world point, which makes the present pose the zero of translation as well as of
    // angle.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

// The axis is made a unit vector, so that projections onto it are lengths and the limits are in
// world units. Crossing 1 with it gives a quarter turn to the left: (1, 0) has (0, 1) as its
// perpendicular.
b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDef* def)
    : b2Joint(def),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_localXAxisA(b2Normalized(def->localAxisA)),
      m_localYAxisA(b2Cross(1.0f, b2Normalized(def->localAxisA))),
      m_referenceAngle(def->referenceAngle),
      m_lowerTranslation(def->lowerTranslation),
      m_upperTranslation(def->upperTranslation),
      m_maxMotorForce(def->maxMotorForce),
      m_motorSpeed(def->motorSpeed),
      m_enableLimit(def->enableLimit),
      m_enableMotor(def->enableMotor)
{
}

namespace
{
// The prismatic joint's matrix for its perpendicular, angular and axial rows.
b2Mat33 PrismaticMass(float mA, float mB, float iA, float iB, float s1, float s2, float a1, float a2)
{
    // The s values are the lever arms across the axis and the a values those along it. The
    // off-diagonal terms are there because a push on a lever arm also turns the body, which
    // disturbs the other rows. The velocity and position passes share this layout: x is the
    // sideways impulse, y the angular and z the axial one.
    const float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    const float k12 = iA * s1 + iB * s2;
    const float k13 = iA * s1 * a1 + iB * s2 * a2;
    float k22 = iA + iB;
    // Both bodies without rotation: the angular row would be singular.
    if (k22 == 0.0f)
        k22 = 1.0f;
    const float k23 = iA * a1 + iB * a2;
    const float k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;
    // The columns repeat each other's terms, so the matrix is symmetric, as both solvers of it
    // need.
    b2Mat33 K;
    K.ex = b2Vec3(k11, k12, k13);
    K.ey = b2Vec3(k12, k22, k23);
    K.ez = b2Vec3(k13, k23, k33);
    return K;
}
} // namespace

void b2PrismaticJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_a = GetBodyState(m_bodyA);
    m_b = GetBodyState(m_bodyB);
    const b2Vec2 cA = data.positions[m_a.index].c;
    const float aA = data.positions[m_a.index].a;
    const b2Vec2 cB = data.positions[m_b.index].c;
    const float aB = data.positions[m_b.index].a;
    PairVelocities v(data, m_a.index, m_b.index);

    const b2Rot qA(aA);
    const b2Rot qB(aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    // The vector from A's anchor to B's. Its part along the axis is the joint's translation, and
    // the part across it is the error to remove.
    const b2Vec2 d = (cB - cA) + rB - rA;

    const float mA = m_a.invMass;
    const float mB = m_b.invMass;
    const float iA = m_a.invI;
    const float iB = m_b.invI;

    m_axis = b2Mul(qA, m_localXAxisA);
    // The axis is fixed to A, so A's lever arm reaches from its centre to B's anchor, which is d +
    // rA and not rA alone. It grows as the joint extends.
    m_a1 = b2Cross(d + rA, m_axis);
    m_a2 = b2Cross(rB, m_axis);
    // The inverse mass felt along the axis, turned into a mass if it is above zero. The motor uses
    // it by itself, while the limit goes through the whole matrix.
    m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;

    m_perp = b2Mul(qA, m_localYAxisA);
    m_s1 = b2Cross(d + rA, m_perp);
    m_s2 = b2Cross(rB, m_perp);
    m_K = PrismaticMass(mA, mB, iA, iB, m_s1, m_s2, m_a1, m_a2);

    if (m_enableLimit)
    {
        const float jointTranslation = b2Dot(m_axis, d);
        // Nearly equal limits fix the translation; the z row then pulls both ways and the motor is
        // skipped.
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointTranslation <= m_lowerTranslation)
        {
            // Arriving at this limit clears the axial impulse, whose sign may belong to the other
            // end. Staying at it keeps the impulse for the warm start.
            if (m_limitState != e_atLowerLimit)
            {
                m_limitState = e_atLowerLimit;
                m_impulse.z = 0.0f;
            }
        }
        else if (jointTranslation >= m_upperTranslation)
        {
            if (m_limitState != e_atUpperLimit)
            {
                m_limitState = e_atUpperLimit;
                m_impulse.z = 0.0f;
            }
        }
        else
        {
            // Between the limits nothing may push along the axis but the motor, which has its own
            // total.
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }

    // Keeps a switched-off motor from being warm started.
    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        // The motor and the limit both push along the axis, so their impulses are added. The y
        // impulse is a pure torque and shows up in LA and LB, not in P.
        const b2Vec2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis;
        const float LA = m_impulse.x * m_s1 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a1;
        const float LB = m_impulse.x * m_s2 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a2;
        v.vA -= mA * P;
        v.wA -= iA * LA;
        v.vB += mB * P;
        v.wB += iB * LB;
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
}

void b2PrismaticJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    PairVelocities v(data, m_a.index, m_b.index);
    const float mA = m_a.invMass;
    const float mB = m_b.invMass;
    const float iA = m_a.invI;
    const float iB = m_b.invI;

    if (m_enableMotor && m_limitState != e_equalLimits)
    {
        // The speed at which B slides along the axis, including what the spin of each body adds
        // through its lever arm.
        const float Cdot = b2Dot(m_axis, v.vB - v.vA) + m_a2 * v.wB - m_a1 * v.wA;
        float impulse = m_motorMass * (m_motorSpeed - Cdot);
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorForce;
        // Clamps the total over the step to the motor's force times the step's length. A total of
        // 0.9 with a cap of 1 accepts 0.1 of a further 0.4.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        const b2Vec2 P = impulse * m_axis;
        v.vA -= mA * P;
        v.wA -= iA * impulse * m_a1;
        v.vB += mB * P;
        v.wB += iB * impulse * m_a2;
    }

    // The two rows that are present with or without a limit: the speed across the axis and the
    // relative spin. Taken after the motor, so they include what it did.
    const b2Vec2 Cdot1(b2Dot(m_perp, v.vB - v.vA) + m_s2 * v.wB - m_s1 * v.wA, v.wB - v.wA);

    if (m_enableLimit && m_limitState != e_inactiveLimit)
    {
        const float Cdot2 = b2Dot(m_axis, v.vB - v.vA) + m_a2 * v.wB - m_a1 * v.wA;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        // The totals before this pass, needed to find the change once the limit has been clamped.
        const b2Vec3 f1 = m_impulse;
        m_impulse += m_K.Solve33(-Cdot);
        // A positive z impulse pushes B along the axis, away from the lower limit; the upper limit
        // may push the other way alone. With equal limits neither clamp applies.
        if (m_limitState == e_atLowerLimit)
            m_impulse.z = b2Max(m_impulse.z, 0.0f);
        else if (m_limitState == e_atUpperLimit)
            m_impulse.z = b2Min(m_impulse.z, 0.0f);

        // The limit's row is clamped: the other two rows are solved again for it.
        const b2Vec2 b = -Cdot1 - (m_impulse.z - f1.z) * b2Vec2(m_K.ez.x, m_K.ez.y);
        // Solve22 gives the change of the x and y impulses, and the old totals are added to make
        // new ones. If the clamp did nothing, this comes to the same values as the three-row
        // solve.
        const b2Vec2 f2r = m_K.Solve22(b) + b2Vec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;

        // m_impulse already holds the new totals, so what the bodies still have to receive is the
        // difference.
        const b2Vec3 df = m_impulse - f1;
        const b2Vec2 P = df.x * m_perp + df.z * m_axis;
        const float LA = df.x * m_s1 + df.y + df.z * m_a1;
        const float LB = df.x * m_s2 + df.y + df.z * m_a2;
        v.vA -= mA * P;
        v.wA -= iA * LA;
        v.vB += mB * P;
        v.wB += iB * LB;
    }
    else
    {
        // With no active limit the axial row is left out, and B slides freely along the axis.
        const b2Vec2 df = m_K.Solve22(-Cdot1);
        m_impulse.x += df.x;
        m_impulse.y += df.y;
        const b2Vec2 P = df.x * m_perp;
        const float LA = df.x * m_s1 + df.y;
        const float LB = df.x * m_s2 + df.y;
        v.vA -= mA * P;
        v.wA -= iA * LA;
        v.vB += mB * P;
        v.wB += iB * LB;
    }
}

bool b2PrismaticJoint::SolvePositionConstraints(const b2SolverData& data)
{
    // The destructor stores the moved centres and angles, so the method has no explicit writes at
    // its end.
    PairPositions p(data, m_a.index, m_b.index);
    const float mA = m_a.invMass;
    const float mB = m_b.invMass;
    const float iA = m_a.invI;
    const float iB = m_b.invI;
    const float maxLinearCorrection = GetBox2DTuning().maxLinearCorrection;

    const b2Rot qA(p.aA);
    const b2Rot qB(p.aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const b2Vec2 d = p.cB + rB - p.cA - rA;

    // Axis, lever arms and matrix are all built again, because earlier passes and other joints may
    // have turned and moved the bodies since the step began.
    const b2Vec2 axis = b2Mul(qA, m_localXAxisA);
    const float a1 = b2Cross(d + rA, axis);
    const float a2 = b2Cross(rB, axis);
    const b2Vec2 perp = b2Mul(qA, m_localYAxisA);
    const float s1 = b2Cross(d + rA, perp);
    const float s2 = b2Cross(rB, perp);

    // The drift across the axis and the drift from the reference angle, which are corrected
    // whether or not a limit is active.
    const b2Vec2 C1(b2Dot(perp, d), p.aB - p.aA - m_referenceAngle);
    float linearError = b2Abs(C1.x);
    const float angularError = b2Abs(C1.y);

    // Unlike the revolute joint, the limit is judged again from the present translation, not from
    // the state kept for the velocity passes.
    bool active = false;
    float C2 = 0.0f;
    if (m_enableLimit)
    {
        const float translation = b2Dot(axis, d);
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            C2 = b2Clamp(translation, -maxLinearCorrection, maxLinearCorrection);
            linearError = b2Max(linearError, b2Abs(translation));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            // Corrects the part beyond the slop, up to the cap, while the error counts the whole
            // violation. With a lower limit of 0, a slop of 0.005 and a translation of -0.105, C2
            // is -0.1 if the cap allows it and the error is 0.105.
            C2 = b2Clamp(translation - m_lowerTranslation + b2_linearSlop, -maxLinearCorrection, 0.0f);
            linearError = b2Max(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            // The mirror image at the upper end: C2 is positive and the resulting axial impulse
            // tends to pull B back.
            C2 = b2Clamp(translation - m_upperTranslation - b2_linearSlop, 0.0f, maxLinearCorrection);
            linearError = b2Max(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    b2Vec3 impulse;
    const b2Mat33 K = PrismaticMass(mA, mB, iA, iB, s1, s2, a1, a2);
    if (active)
    {
        // The three rows are solved together here without a clamp on the impulse; C2 has already
        // been bounded to the side that needs correcting.
        impulse = K.Solve33(-b2Vec3(C1.x, C1.y, C2));
    }
    else
    {
        // The upper-left block leaves the translation as it is and corrects the sideways and
        // angular errors.
        const b2Mat22 K2(b2Vec2(K.ex.x, K.ex.y), b2Vec2(K.ey.x, K.ey.y));
        const b2Vec2 impulse1 = K2.Solve(-C1);
        impulse = b2Vec3(impulse1.x, impulse1.y, 0.0f);
    }

    // The same split as in the velocity pass, but applied to centres and angles instead of
    // velocities.
    const b2Vec2 P = impulse.x * perp + impulse.z * axis;
    const float LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    const float LB = impulse.x * s2 + impulse.y + impulse.z * a2;
    p.cA -= mA * P;
    p.aA -= iA * LA;
    p.cB += mB * P;
    p.aB += iB * LB;

    // The errors were taken before this correction, so the pass that fixes a joint may still
    // return false and the next one true.
    return linearError <= b2_linearSlop && angularError <= b2_angularSlop;
}

// The axis printed is the unit vector kept by the joint, which may differ in length from the one
// defined. The constructor normalises it anyway, so the rebuilt joint has the same direction.
void b2PrismaticJoint::Dump()
{
    DumpHead("b2PrismaticJointDef", this, GetIslandIndex(m_bodyA), GetIslandIndex(m_bodyB));
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpVec("localAxisA", m_localXAxisA);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpBool("enableLimit", m_enableLimit);
    DumpFloat("lowerTranslation", m_lowerTranslation);
    DumpFloat("upperTranslation", m_upperTranslation);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorForce", m_maxMotorForce);
    DumpTail(m_index);
}

// ---------------------------------------------------------------- distance

void b2DistanceJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchorA, const b2Vec2& anchorB)
{
    // Each body has its own anchor here, and the present distance becomes the rest length: anchors
    // at (0, 0) and (3, 4) give 5.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    length = (anchorB - anchorA).Length();
}

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def)
    : b2Joint(def),
      m_frequencyHz(def->frequencyHz),
      m_dampingRatio(def->dampingRatio),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_length(def->length)
{
}

void b2DistanceJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_a = GetBodyState(m_bodyA);
    m_b = GetBodyState(m_bodyB);
    const b2Vec2 cA = data.positions[m_a.index].c;
    const b2Vec2 cB = data.positions[m_b.index].c;
    PairVelocities v(data, m_a.index, m_b.index);
    AnchorArms(data, m_a, m_b, m_localAnchorA, m_localAnchorB, m_rA, m_rB);
    // Points from A's anchor to B's, so a positive impulse along it pushes the bodies apart and a
    // negative one pulls them together.
    m_u = cB + m_rB - cA - m_rA;

    const float length = m_u.Length();
    // Anchors this close give no reliable direction. A zero m_u makes each impulse of this step a
    // zero vector, where dividing would give huge or undefined values.
    if (length > b2_linearSlop)
        m_u *= 1.0f / length;
    else
        m_u.Set(0.0f, 0.0f);

    const float crAu = b2Cross(m_rA, m_u);
    const float crBu = b2Cross(m_rB, m_u);
    // The inverse mass felt along m_u. Two bodies of mass 1 whose arms lie along the line give 2,
    // so m_mass is 0.5.
    float invMass = m_a.invMass + m_a.invI * crAu * crAu + m_b.invMass + m_b.invI * crBu * crBu;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (m_frequencyHz > 0.0f)
    {
        // Must be given the mass before gamma is added to it, since the spring's stiffness is
        // derived from the real effective mass. The error is positive when the joint is stretched.
        SoftConstraint(m_mass, m_frequencyHz, m_dampingRatio, length - m_length, data.step.dt, &m_gamma, &m_bias);
        // The softness is added to the inverse mass: the constraint yields more, and each pass
        // applies a smaller impulse.
        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        // With both at zero the one formula in the velocity pass becomes that of a rigid rod.
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // The kept impulse is a length along m_u, so last step's strength is applied in this
        // step's direction.
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P = m_impulse * m_u;
        v.vA -= m_a.invMass * P;
        v.wA -= m_a.invI * b2Cross(m_rA, P);
        v.vB += m_b.invMass * P;
        v.wB += m_b.invI * b2Cross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void b2DistanceJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    PairVelocities v(data, m_a.index, m_b.index);
    const b2Vec2 vpA = v.vA + b2Cross(v.wA, m_rA);
    const b2Vec2 vpB = v.vB + b2Cross(v.wB, m_rB);
    // The speed at which the distance grows. Only motion along m_u counts; the bodies may swing
    // round each other freely.
    const float Cdot = b2Dot(m_u, vpB - vpA);
    // Gamma times the total lets the spring give way in proportion to the load it already carries,
    // so repeated passes settle and do not stiffen it. For a rigid joint with m_mass 0.5, parting
    // at a speed of 2 gives an impulse of -1. It is not clamped: the joint both pushes and pulls.
    const float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;
    const b2Vec2 P = impulse * m_u;
    v.vA -= m_a.invMass * P;
    v.wA -= m_a.invI * b2Cross(m_rA, P);
    v.vB += m_b.invMass * P;
    v.wB += m_b.invI * b2Cross(m_rB, P);
}

bool b2DistanceJoint::SolvePositionConstraints(const b2SolverData& data)
{
    // A spring is soft: it has no position pass.
    if (m_frequencyHz > 0.0f)
        return true;

    PairPositions p(data, m_a.index, m_b.index);
    const b2Rot qA(p.aA);
    const b2Rot qB(p.aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    b2Vec2 u = p.cB + rB - p.cA - rA;
    // Normalize returns the length from before the call and leaves u as the direction.
    const float length = u.Normalize();
    const float maxLinearCorrection = GetBox2DTuning().maxLinearCorrection;
    // Limits how far one pass may move the bodies. A large error is worked off over several passes
    // or steps.
    const float C = b2Clamp(length - m_length, -maxLinearCorrection, maxLinearCorrection);
    // Reuses the mass from the start of the step, which is near enough for a small correction. A
    // spring has returned above, so this mass has no softness in it.
    const float impulse = -m_mass * C;
    const b2Vec2 P = impulse * u;
    p.cA -= m_a.invMass * P;
    p.aA -= m_a.invI * b2Cross(rA, P);
    p.cB += m_b.invMass * P;
    p.aB += m_b.invI * b2Cross(rB, P);
    return b2Abs(C) < b2_linearSlop;
}

void b2DistanceJoint::Dump()
{
    DumpHead("b2DistanceJointDef", this, GetIslandIndex(m_bodyA), GetIslandIndex(m_bodyB));
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("length", m_length);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpTail(m_index);
}

// ---------------------------------------------------------------- pulley

namespace
{
// Rope directions shorter than this count as no direction.
constexpr float kMinPulleyLength = 10.0f * b2_linearSlop;
} // namespace

// The ground anchors stay in world space, while the other two move with their bodies. The two rope
// lengths are measured from the pose at the time of this call.
void b2PulleyJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& groundA, const b2Vec2& groundB, const b2Vec2& anchorA,
                                  const b2Vec2& anchorB, float r)
{
    bodyA = bA;
    bodyB = bB;
    groundAnchorA = groundA;
    groundAnchorB = groundB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    lengthA = (anchorA - groundA).Length();
    lengthB = (anchorB - groundB).Length();
    ratio = r;
}

// m_constant is the sum the joint preserves. Lengths of 4 and 3 with a ratio of 2 give 10; if A's
// side then shortens to 2, B's must grow to 4.
b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def)
    : b2Joint(def),
      m_groundAnchorA(def->groundAnchorA),
      m_groundAnchorB(def->groundAnchorB),
      m_lengthA(def->lengthA),
      m_lengthB(def->lengthB),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_constant(def->lengthA + def->ratio * def->lengthB),
      m_ratio(def->ratio)
{
}

void b2PulleyJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_a = GetBodyState(m_bodyA);
    m_b = GetBodyState(m_bodyB);
    const b2Vec2 cA = data.positions[m_a.index].c;
    const b2Vec2 cB = data.positions[m_b.index].c;
    PairVelocities v(data, m_a.index, m_b.index);
    AnchorArms(data, m_a, m_b, m_localAnchorA, m_localAnchorB, m_rA, m_rB);
    // Both directions run from the ground anchor to the body, so a force against them pulls the
    // body towards its pulley.
    m_uA = cA + m_rA - m_groundAnchorA;
    m_uB = cB + m_rB - m_groundAnchorB;

    const float lengthA = m_uA.Length();
    const float lengthB = m_uB.Length();
    // A side this short has no usable direction. Its zero vector means that it gets no force this
    // step, while the other side still works.
    if (lengthA > kMinPulleyLength)
        m_uA *= 1.0f / lengthA;
    else
        m_uA.SetZero();
    if (lengthB > kMinPulleyLength)
        m_uB *= 1.0f / lengthB;
    else
        m_uB.SetZero();

    const float ruA = b2Cross(m_rA, m_uA);
    const float ruB = b2Cross(m_rB, m_uB);
    const float mA = m_a.invMass + m_a.invI * ruA * ruA;
    const float mB = m_b.invMass + m_b.invI * ruB * ruB;
    // The ratio counts twice, once because it scales B's speed in the constraint and once because
    // it scales the force on B. With a ratio of 2, B's inverse mass weighs four times as much.
    m_mass = mA + m_ratio * m_ratio * mB;
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        // The minus signs turn a positive impulse into a pull on both bodies, towards their ground
        // anchors. B's pull is the ratio times A's.
        const b2Vec2 PA = -m_impulse * m_uA;
        const b2Vec2 PB = (-m_ratio * m_impulse) * m_uB;
        v.vA += m_a.invMass * PA;
        v.wA += m_a.invI * b2Cross(m_rA, PA);
        v.vB += m_b.invMass * PB;
        v.wB += m_b.invI * b2Cross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void b2PulleyJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    PairVelocities v(data, m_a.index, m_b.index);
    const b2Vec2 vpA = v.vA + b2Cross(v.wA, m_rA);
    const b2Vec2 vpB = v.vB + b2Cross(v.wB, m_rB);
    // How fast the preserved sum is falling below m_constant; negative while the rope is being
    // drawn out.
    const float Cdot = -b2Dot(m_uA, vpA) - m_ratio * b2Dot(m_uB, vpB);
    // If the rope is being drawn out the impulse is positive and pulls both sides in. No clamp
    // follows, so the total may also become negative and push.
    const float impulse = -m_mass * Cdot;
    m_impulse += impulse;
    const b2Vec2 PA = -impulse * m_uA;
    const b2Vec2 PB = (-m_ratio * impulse) * m_uB;
    // Added for both bodies, as the signs are already inside PA and PB.
    v.vA += m_a.invMass * PA;
    v.wA += m_a.invI * b2Cross(m_rA, PA);
    v.vB += m_b.invMass * PB;
    v.wB += m_b.invI * b2Cross(m_rB, PB);
}

bool b2PulleyJoint::SolvePositionConstraints(const b2SolverData& data)
{
    PairPositions p(data, m_a.index, m_b.index);
    const b2Rot qA(p.aA);
    const b2Rot qB(p.aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    // Directions and mass are worked out again, not reused as in the distance joint, because both
    // rope directions can swing as the bodies move.
    b2Vec2 uA = p.cA + rA - m_groundAnchorA;
    b2Vec2 uB = p.cB + rB - m_groundAnchorB;

    const float lengthA = uA.Length();
    const float lengthB = uB.Length();
    if (lengthA > kMinPulleyLength)
        uA *= 1.0f / lengthA;
    else
        uA.SetZero();
    if (lengthB > kMinPulleyLength)
        uB *= 1.0f / lengthB;
    else
        uB.SetZero();

    const float ruA = b2Cross(rA, uA);
    const float ruB = b2Cross(rB, uB);
    const float mA = m_a.invMass + m_a.invI * ruA * ruA;
    const float mB = m_b.invMass + m_b.invI * ruB * ruB;
    float mass = mA + m_ratio * m_ratio * mB;
    // If neither side can move, the mass stays zero and so does the correction.
    if (mass > 0.0f)
        mass = 1.0f / mass;

    // With a constant of 10, a ratio of 2 and lengths of 4 and 3.5, C is -1: the rope is too long,
    // the impulse is positive, and both bodies are drawn in. The full error is used, without a cap
    // for the pass.
    const float C = m_constant - lengthA - m_ratio * lengthB;
    const float linearError = b2Abs(C);
    const float impulse = -mass * C;
    const b2Vec2 PA = -impulse * uA;
    const b2Vec2 PB = (-m_ratio * impulse) * uB;
    p.cA += m_a.invMass * PA;
    p.aA += m_a.invI * b2Cross(rA, PA);
    p.cB += m_b.invMass * PB;
    p.aB += m_b.invI * b2Cross(rB, PB);
    return linearError < b2_linearSlop;
}

// Prints the two reference lengths and the ratio, from which the constructor works out m_constant
// again.
void b2PulleyJoint::Dump()
{
    DumpHead("b2PulleyJointDef", this, GetIslandIndex(m_bodyA), GetIslandIndex(m_bodyB));
    DumpVec("groundAnchorA", m_groundAnchorA);
    DumpVec("groundAnchorB", m_groundAnchorB);
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("lengthA", m_lengthA);
    DumpFloat("lengthB", m_lengthB);
    DumpFloat("ratio", m_ratio);
    DumpTail(m_index);
}

// ---------------------------------------------------------------- mouse

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def)
    : b2Joint(def),
      m_localAnchorB(b2MulT(def->bodyB->GetTransform(), def->target)),
      m_targetA(def->target),
      // A frequency of zero would give the spring no stiffness at all.
      m_frequencyHz(b2Max(def->frequencyHz, 0.0001f)),
      m_dampingRatio(def->dampingRatio),
      m_maxForce(def->maxForce)
{
}

void b2MouseJoint::SetTarget(const b2Vec2& target)
{
    // The body is woken on a real change alone, so a caller that sets the same target in each
    // frame does not keep it from falling asleep.
    if (target != m_targetA)
    {
        m_bodyB->SetAwake(true);
        m_targetA = target;
    }
}

void b2MouseJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // Body B is the one body this joint reads and moves; the target takes the place of A.
    m_b = GetBodyState(m_bodyB);
    const b2Vec2 cB = data.positions[m_b.index].c;
    const float aB = data.positions[m_b.index].a;
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;

    const b2Rot qB(aB);
    const float mass = m_bodyB->GetMass();
    float bias = 0.0f;
    // Passes an error of 1 in place of the real one, which has two components here. The result can
    // then scale both of them.
    SoftConstraint(mass, m_frequencyHz, m_dampingRatio, 1.0f, data.step.dt, &m_gamma, &bias);
    // The spring's bias per unit of error.
    m_beta = bias;

    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    const float mB = m_b.invMass;
    const float iB = m_b.invI;
    b2Mat22 K;
    // Gamma goes on the diagonal, so the anchor yields by the same amount in both directions. The
    // rest is the point matrix with body B alone.
    K.ex.x = mB + iB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mB + iB * m_rB.x * m_rB.x + m_gamma;
    m_mass = K.GetInverse();

    // The distance of the anchor from the target. Scaled by m_beta it becomes the velocity bias
    // that draws the anchor back, so m_beta has to be set first. It stays fixed for all the
    // velocity passes of the step.
    m_C = cB + m_rB - m_targetA;
    m_C *= m_beta;

    // A little angular damping keeps a dragged body from spinning up.
    wB *= 0.98f;

    if (data.step.warmStarting)
    {
        // Applied after the damping, so the angular velocity given by the warm start is not damped
        // in this step.
        m_impulse *= data.step.dtRatio;
        vB += mB * m_impulse;
        wB += iB * b2Cross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }

    // The velocities were loaded by hand and not through a PairVelocities, so they must be stored
    // by hand.
    data.velocities[m_b.index].v = vB;
    data.velocities[m_b.index].w = wB;
}

void b2MouseJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vB = data.velocities[m_b.index].v;
    float wB = data.velocities[m_b.index].w;

    const b2Vec2 Cdot = vB + b2Cross(wB, m_rB);
    // The target does not move within a step, so the anchor's own velocity is the one to cancel,
    // together with the bias and the softness term.
    b2Vec2 impulse = b2Mul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));
    const b2Vec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    const float maxImpulse = data.step.dt * m_maxForce;
    // The force limit makes the body lag behind a distant or blocked target. The strict comparison
    // also means that the length in the division below cannot be zero: a total of zero does not
    // pass it.
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse *= maxImpulse / m_impulse.Length();
    // The part left after the cap, which is what the body has not yet received.
    impulse = m_impulse - oldImpulse;

    vB += m_b.invMass * impulse;
    wB += m_b.invI * b2Cross(m_rB, impulse);
    data.velocities[m_b.index].v = vB;
    data.velocities[m_b.index].w = wB;
}

bool b2MouseJoint::SolvePositionConstraints(const b2SolverData&)
{
    // The spring works through velocities alone, so it reports success at once and does not ask
    // for more position passes.
    return true;
}

void b2MouseJoint::Dump()
{
    // No jd block is printed, so dumped code does not create this joint.
    b2Log("Mouse joint dumping is not supported.\n");
}

// ---------------------------------------------------------------- gear

bool b2GearJoint::IsUsableDef(const b2GearJointDef* def)
{
    // Rejects a null pointer and the kinds without a single angle or translation. The constructor
    // tells the two accepted kinds apart and assumes prismatic for whatever is not revolute, so
    // widening this test means extending readSide as well.
    auto usable = [](const b2Joint* joint) {
        return joint != nullptr && (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
    };
    return usable(def->joint1) && usable(def->joint2);
}

b2GearJoint::b2GearJoint(const b2GearJointDef* def)
    : b2Joint(def), m_joint1(def->joint1), m_joint2(def->joint2), m_typeA(def->joint1->GetType()), m_typeB(def->joint2->GetType()),
      m_ratio(def->ratio)
{
    // A gear's coordinate of one joint: its angle, or its translation along
    // the joint's axis, measured from the frame of the joint's body A (C or D).
    auto readSide = [](const b2Joint* joint, b2JointType type, const b2Body* body, const b2Body* frame, b2Vec2& localAnchorFrame,
                       b2Vec2& localAnchorBody, float& referenceAngle, b2Vec2& localAxis) {
        const b2Transform xfBody = body->GetTransform();
        const float aBody = body->GetAngle();
        const b2Transform xfFrame = frame->GetTransform();
        const float aFrame = frame->GetAngle();
        if (type == e_revoluteJoint)
        {
            const b2RevoluteJoint* revolute = static_cast<const b2RevoluteJoint*>(joint);
            localAnchorFrame = revolute->m_localAnchorA;
            localAnchorBody = revolute->m_localAnchorB;
            referenceAngle = revolute->m_referenceAngle;
            // An angle needs no axis. The revolute branches of the solver do not read this value.
            localAxis.SetZero();
            return aBody - aFrame - referenceAngle;
        }
        // IsUsableDef has admitted just two kinds, so a joint that is not revolute must be
        // prismatic for this cast to hold.
        const b2PrismaticJoint* prismatic = static_cast<const b2PrismaticJoint*>(joint);
        localAnchorFrame = prismatic->m_localAnchorA;
        localAnchorBody = prismatic->m_localAnchorB;
        referenceAngle = prismatic->m_referenceAngle;
        localAxis = prismatic->m_localXAxisA;
        const b2Vec2 pFrame = localAnchorFrame;
        // Carries the body's anchor into the frame body's axes, where it can be compared directly
        // with the frame's own anchor and the local axis.
        const b2Vec2 pBody = b2MulT(xfFrame.q, b2Mul(xfBody.q, localAnchorBody) + (xfBody.p - xfFrame.p));
        return b2Dot(pBody - pFrame, localAxis);
    };

    // The bodies of the definition are replaced here: A and B become the second bodies of the two
    // joints, and the first bodies serve as the frames C and D. Joints must therefore be built
    // with the turning or sliding body as their second one.
    m_bodyC = m_joint1->GetBodyA();
    m_bodyA = m_joint1->GetBodyB();
    const float coordinateA = readSide(m_joint1, m_typeA, m_bodyA, m_bodyC, m_localAnchorC, m_localAnchorA, m_referenceAngleA, m_localAxisC);
    m_bodyD = m_joint2->GetBodyA();
    m_bodyB = m_joint2->GetBodyB();
    const float coordinateB = readSide(m_joint2, m_typeB, m_bodyB, m_bodyD, m_localAnchorD, m_localAnchorB, m_referenceAngleB, m_localAxisD);

    // The sum the gear preserves. Coordinates of 1 and 3 with a ratio of 2 give 7; when the first
    // then grows by 2, the second must shrink by 1.
    m_constant = coordinateA + m_ratio * coordinateB;
}

void b2GearJoint::InitVelocityConstraints(const b2SolverData& data)
{
    // Four copies here, as the frame bodies take the reaction and may themselves be moving.
    m_sa = GetBodyState(m_bodyA);
    m_sb = GetBodyState(m_bodyB);
    m_sc = GetBodyState(m_bodyC);
    m_sd = GetBodyState(m_bodyD);

    const b2Rot qA(data.positions[m_sa.index].a);
    const b2Rot qB(data.positions[m_sb.index].a);
    const b2Rot qC(data.positions[m_sc.index].a);
    const b2Rot qD(data.positions[m_sd.index].a);

    b2Vec2 vA = data.velocities[m_sa.index].v;
    float wA = data.velocities[m_sa.index].w;
    b2Vec2 vB = data.velocities[m_sb.index].v;
    float wB = data.velocities[m_sb.index].w;
    b2Vec2 vC = data.velocities[m_sc.index].v;
    float wC = data.velocities[m_sc.index].w;
    b2Vec2 vD = data.velocities[m_sd.index].v;
    float wD = data.velocities[m_sd.index].w;

    // Gathers the inverse masses of both sides first; it becomes a mass after the second side has
    // been added.
    m_mass = 0.0f;
    if (m_typeA == e_revoluteJoint)
    {
        // For an angle the constraint has no linear part: it compares the spins of A and C with
        // equal weight.
        m_JvAC.SetZero();
        m_JwA = 1.0f;
        m_JwC = 1.0f;
        m_mass += m_sa.invI + m_sc.invI;
    }
    else
    {
        // The slide axis belongs to C and turns with it. The cross products are the lever arms
        // through which the spins of A and C add to the sliding speed.
        const b2Vec2 u = b2Mul(qC, m_localAxisC);
        const b2Vec2 rC = b2Mul(qC, m_localAnchorC - m_sc.localCenter);
        const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_sa.localCenter);
        m_JvAC = u;
        m_JwC = b2Cross(rC, u);
        m_JwA = b2Cross(rA, u);
        m_mass += m_sc.invMass + m_sa.invMass + m_sc.invI * m_JwC * m_JwC + m_sa.invI * m_JwA * m_JwA;
    }

    if (m_typeB == e_revoluteJoint)
    {
        m_JvBD.SetZero();
        // The second coordinate enters the sum multiplied by the ratio, so all its terms carry
        // that factor.
        m_JwB = m_ratio;
        m_JwD = m_ratio;
        m_mass += m_ratio * m_ratio * (m_sb.invI + m_sd.invI);
    }
    else
    {
        const b2Vec2 u = b2Mul(qD, m_localAxisD);
        const b2Vec2 rD = b2Mul(qD, m_localAnchorD - m_sd.localCenter);
        const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_sb.localCenter);
        m_JvBD = m_ratio * u;
        m_JwD = m_ratio * b2Cross(rD, u);
        m_JwB = m_ratio * b2Cross(rB, u);
        // m_JwD and m_JwB already contain the ratio and are squared as they are, while the linear
        // masses still need it squared here. Leaving it out of one or adding it to the other would
        // unbalance the two.
        m_mass += m_ratio * m_ratio * (m_sd.invMass + m_sb.invMass) + m_sd.invI * m_JwD * m_JwD + m_sb.invI * m_JwB * m_JwB;
    }

    // Four bodies that cannot respond give a zero mass, and with it zero impulses.
    m_mass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;

    if (data.step.warmStarting)
    {
        // A and B move along the gradient of the sum and C and D against it, so that each pair
        // gets equal and opposite linear impulses.
        vA += (m_sa.invMass * m_impulse) * m_JvAC;
        wA += m_sa.invI * m_impulse * m_JwA;
        vB += (m_sb.invMass * m_impulse) * m_JvBD;
        wB += m_sb.invI * m_impulse * m_JwB;
        vC -= (m_sc.invMass * m_impulse) * m_JvAC;
        wC -= m_sc.invI * m_impulse * m_JwC;
        vD -= (m_sd.invMass * m_impulse) * m_JvBD;
        wD -= m_sd.invI * m_impulse * m_JwD;
    }
    else
    {
        m_impulse = 0.0f;
    }

    // The four bodies are stored by hand, as PairVelocities covers two.
    data.velocities[m_sa.index].v = vA;
    data.velocities[m_sa.index].w = wA;
    data.velocities[m_sb.index].v = vB;
    data.velocities[m_sb.index].w = wB;
    data.velocities[m_sc.index].v = vC;
    data.velocities[m_sc.index].w = wC;
    data.velocities[m_sd.index].v = vD;
    data.velocities[m_sd.index].w = wD;
}

void b2GearJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_sa.index].v;
    float wA = data.velocities[m_sa.index].w;
    b2Vec2 vB = data.velocities[m_sb.index].v;
    float wB = data.velocities[m_sb.index].w;
    b2Vec2 vC = data.velocities[m_sc.index].v;
    float wC = data.velocities[m_sc.index].w;
    b2Vec2 vD = data.velocities[m_sd.index].v;
    float wD = data.velocities[m_sd.index].w;

    // The rate at which the preserved sum changes: for each side the speed of the body relative to
    // its frame, with the ratio already inside the second side's factors.
    float Cdot = b2Dot(m_JvAC, vA - vC) + b2Dot(m_JvBD, vB - vD);
    Cdot += (m_JwA * wA - m_JwC * wC) + (m_JwB * wB - m_JwD * wD);
    // There is no limit on the impulse; a gear passes on whatever load holds the ratio.
    const float impulse = -m_mass * Cdot;
    m_impulse += impulse;

    // The same signs as in the warm start. The two have to agree, or the kept impulse would be
    // applied backwards in the next step.
    vA += (m_sa.invMass * impulse) * m_JvAC;
    wA += m_sa.invI * impulse * m_JwA;
    vB += (m_sb.invMass * impulse) * m_JvBD;
    wB += m_sb.invI * impulse * m_JwB;
    vC -= (m_sc.invMass * impulse) * m_JvAC;
    wC -= m_sc.invI * impulse * m_JwC;
    vD -= (m_sd.invMass * impulse) * m_JvBD;
    wD -= m_sd.invI * impulse * m_JwD;

    data.velocities[m_sa.index].v = vA;
    data.velocities[m_sa.index].w = wA;
    data.velocities[m_sb.index].v = vB;
    data.velocities[m_sb.index].w = wB;
    data.velocities[m_sc.index].v = vC;
    data.velocities[m_sc.index].w = wC;
    data.velocities[m_sd.index].v = vD;
    data.velocities[m_sd.index].w = wD;
}

bool b2GearJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_sa.index].c;
    float aA = data.positions[m_sa.index].a;
    b2Vec2 cB = data.positions[m_sb.index].c;
    float aB = data.positions[m_sb.index].a;
    b2Vec2 cC = data.positions[m_sc.index].c;
    float aC = data.positions[m_sc.index].a;
    b2Vec2 cD = data.positions[m_sd.index].c;
    float aD = data.positions[m_sd.index].a;

    const b2Rot qA(aA);
    const b2Rot qB(aB);
    const b2Rot qC(aC);
    const b2Rot qD(aD);

    b2Vec2 JvAC;
    b2Vec2 JvBD;
    float JwA = 0.0f;
    float JwB = 0.0f;
    float JwC = 0.0f;
    float JwD = 0.0f;
    float mass = 0.0f;
    float coordinateA = 0.0f;
    float coordinateB = 0.0f;

    // Works out the factors from the positions as they now are, in locals, so the members used by
    // the velocity passes stay untouched. It also measures the coordinate, which those passes do
    // not need.
    if (m_typeA == e_revoluteJoint)
    {
        JwA = 1.0f;
        JwC = 1.0f;
        mass += m_sa.invI + m_sc.invI;
        // Measured exactly as in the constructor, so the result can be compared with m_constant.
        coordinateA = aA - aC - m_referenceAngleA;
    }
    else
    {
        const b2Vec2 u = b2Mul(qC, m_localAxisC);
        const b2Vec2 rC = b2Mul(qC, m_localAnchorC - m_sc.localCenter);
        const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_sa.localCenter);
        JvAC = u;
        JwC = b2Cross(rC, u);
        JwA = b2Cross(rA, u);
        mass += m_sc.invMass + m_sa.invMass + m_sc.invI * JwC * JwC + m_sa.invI * JwA * JwA;
        // Both points are taken relative to C's centre of mass and in C's axes. The constructor
        // measured from C's origin, but the offset drops out of the difference, so the two
        // coordinates agree.
        const b2Vec2 pC = m_localAnchorC - m_sc.localCenter;
        const b2Vec2 pA = b2MulT(qC, rA + (cA - cC));
        coordinateA = b2Dot(pA - pC, m_localAxisC);
    }

    if (m_typeB == e_revoluteJoint)
    {
        JwB = m_ratio;
        JwD = m_ratio;
        mass += m_ratio * m_ratio * (m_sb.invI + m_sd.invI);
        coordinateB = aB - aD - m_referenceAngleB;
    }
    else
    {
        const b2Vec2 u = b2Mul(qD, m_localAxisD);
        const b2Vec2 rD = b2Mul(qD, m_localAnchorD - m_sd.localCenter);
        const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_sb.localCenter);
        JvBD = m_ratio * u;
        JwD = m_ratio * b2Cross(rD, u);
        JwB = m_ratio * b2Cross(rB, u);
        mass += m_ratio * m_ratio * (m_sd.invMass + m_sb.invMass) + m_sd.invI * JwD * JwD + m_sb.invI * JwB * JwB;
        const b2Vec2 pD = m_localAnchorD - m_sd.localCenter;
        const b2Vec2 pB = b2MulT(qD, rB + (cB - cD));
        coordinateB = b2Dot(pB - pD, m_localAxisD);
    }

    // How far the sum has drifted. With a constant of 7, a ratio of 2 and coordinates of 1.5 and
    // 3, C is 0.5 and the impulse negative, which lowers both terms if the ratio is positive.
    const float C = (coordinateA + m_ratio * coordinateB) - m_constant;
    // The mass is still an inverse here, hence the division; if it is zero nothing can move and
    // the impulse is zero.
    const float impulse = mass > 0.0f ? -C / mass : 0.0f;

    cA += m_sa.invMass * impulse * JvAC;
    aA += m_sa.invI * impulse * JwA;
    cB += m_sb.invMass * impulse * JvBD;
    aB += m_sb.invI * impulse * JwB;
    cC -= m_sc.invMass * impulse * JvAC;
    aC -= m_sc.invI * impulse * JwC;
    cD -= m_sd.invMass * impulse * JvBD;
    aD -= m_sd.invI * impulse * JwD;

    // Stores all four, including the frame bodies, which share the correction according to their
    // masses.
    data.positions[m_sa.index].c = cA;
    data.positions[m_sa.index].a = aA;
    data.positions[m_sb.index].c = cB;
    data.positions[m_sb.index].a = aB;
    data.positions[m_sc.index].c = cC;
    data.positions[m_sc.index].a = aC;
    data.positions[m_sd.index].c = cD;
    data.positions[m_sd.index].a = aD;

    // The gear's error is corrected a step at a time and never holds up sleeping.
    return true;
}

void b2GearJoint::Dump()
{
    DumpHead("b2GearJointDef", this, GetIslandIndex(m_bodyA), GetIslandIndex(m_bodyB));
    // The printed code refers to the two joints by their place in the joints array, so it works
    // only if they are created before this one.
    b2Log("  jd.joint1 = joints[%d];\n", GetDumpIndex(m_joint1));
    b2Log("  jd.joint2 = joints[%d];\n", GetDumpIndex(m_joint2));
    DumpFloat("ratio", m_ratio);
    DumpTail(m_index);
}

// ---------------------------------------------------------------- weld

void b2WeldJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    // Takes the present pose as the one to hold: a shared anchor point and the present difference
    // of the angles.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def)
    : b2Joint(def),
      m_frequencyHz(def->frequencyHz),
      m_dampingRatio(def->dampingRatio),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_referenceAngle(def->referenceAngle)
{
}

void b2WeldJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_a = GetBodyState(m_bodyA);
    m_b = GetBodyState(m_bodyB);
    const float aA = data.positions[m_a.index].a;
    const float aB = data.positions[m_b.index].a;
    PairVelocities v(data, m_a.index, m_b.index);

    const b2Rot qA(aA);
    const b2Rot qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    m_rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);

    const float mA = m_a.invMass;
    const float mB = m_b.invMass;
    const float iA = m_a.invI;
    const float iB = m_b.invI;
    // The rows for point and angle together; which of its inverses is kept depends on the cases
    // below.
    const b2Mat33 K = PointAngleMass(mA, mB, iA, iB, m_rA, m_rB);

    if (m_frequencyHz > 0.0f)
    {
        // Gives the inverse for the point, which stays rigid even in a soft weld. The angular
        // entry is then written separately, so this call has to come first.
        K.GetInverse22(&m_mass);
        float invM = iA + iB;
        const float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        // Receives the mass without softness. The error is the angle by which B has turned from
        // the reference.
        SoftConstraint(m, m_frequencyHz, m_dampingRatio, aB - aA - m_referenceAngle, data.step.dt, &m_gamma, &m_bias);
        // As in the distance joint, gamma is added to the inverse mass so that the angle yields
        // like a spring.
        invM += m_gamma;
        m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        // Neither body can turn, so the full matrix has no inverse. The weld then comes down to
        // holding the point.
        K.GetInverse22(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    else
    {
        // The rigid case. The inverse is stored, so the velocity passes multiply by it and do not
        // solve a system each time.
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P(m_impulse.x, m_impulse.y);
        v.vA -= mA * P;
        // The z impulse is a pure torque and is added to the one that P makes on the arm.
        v.wA -= iA * (b2Cross(m_rA, P) + m_impulse.z);
        v.vB += mB * P;
        v.wB += iB * (b2Cross(m_rB, P) + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }
}

void b2WeldJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    PairVelocities v(data, m_a.index, m_b.index);
    const float mA = m_a.invMass;
    const float mB = m_b.invMass;
    const float iA = m_a.invI;
    const float iB = m_b.invI;

    if (m_frequencyHz > 0.0f)
    {
        // In a soft weld the angle is solved as its own row, ahead of the point, which then sees
        // the new spins and is left rigid.
        const float Cdot2 = v.wB - v.wA;
        const float impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;
        v.wA -= iA * impulse2;
        v.wB += iB * impulse2;

        const b2Vec2 Cdot1 = v.vB + b2Cross(v.wB, m_rB) - v.vA - b2Cross(v.wA, m_rA);
        // Uses the point block alone; the angular entry next to it belongs to the spring and has
        // already been applied.
        const b2Vec2 impulse1 = -b2Mul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;
        v.vA -= mA * impulse1;
        v.wA -= iA * b2Cross(m_rA, impulse1);
        v.vB += mB * impulse1;
        v.wB += iB * b2Cross(m_rB, impulse1);
    }
    else
    {
        const b2Vec2 Cdot1 = v.vB + b2Cross(v.wB, m_rB) - v.vA - b2Cross(v.wA, m_rA);
        const float Cdot2 = v.wB - v.wA;
        // m_mass is already an inverse, so a product gives the impulse. Point and angle are
        // corrected in one go, so neither undoes the other.
        const b2Vec3 impulse = -b2Mul(m_mass, b2Vec3(Cdot1.x, Cdot1.y, Cdot2));
        m_impulse += impulse;
        const b2Vec2 P(impulse.x, impulse.y);
        v.vA -= mA * P;
        v.wA -= iA * (b2Cross(m_rA, P) + impulse.z);
        v.vB += mB * P;
        v.wB += iB * (b2Cross(m_rB, P) + impulse.z);
    }
}

bool b2WeldJoint::SolvePositionConstraints(const b2SolverData& data)
{
    PairPositions p(data, m_a.index, m_b.index);
    const float mA = m_a.invMass;
    const float mB = m_b.invMass;
    const float iA = m_a.invI;
    const float iB = m_b.invI;

    const b2Rot qA(p.aA);
    const b2Rot qB(p.aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    // The arms have turned since the step began, so the matrix is built again from the present
    // angles.
    const b2Mat33 K = PointAngleMass(mA, mB, iA, iB, rA, rB);

    float positionError = 0.0f;
    float angularError = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        // In a soft weld the position pass closes the gap at the anchor. The angle is left to the
        // spring, and angularError stays zero so that a bent weld does not count as unsolved.
        const b2Vec2 C1 = p.cB + rB - p.cA - rA;
        positionError = C1.Length();
        const b2Vec2 P = -K.Solve22(C1);
        p.cA -= mA * P;
        p.aA -= iA * b2Cross(rA, P);
        p.cB += mB * P;
        p.aB += iB * b2Cross(rB, P);
    }
    else
    {
        const b2Vec2 C1 = p.cB + rB - p.cA - rA;
        const float C2 = p.aB - p.aA - m_referenceAngle;
        positionError = C1.Length();
        angularError = b2Abs(C2);

        b2Vec3 impulse;
        // The same split as at the start of the step: without any inertia to work on, the third
        // row cannot be solved and just the point is corrected.
        if (K.ez.z > 0.0f)
        {
            impulse = -K.Solve33(b2Vec3(C1.x, C1.y, C2));
        }
        else
        {
            const b2Vec2 impulse2 = -K.Solve22(C1);
            impulse = b2Vec3(impulse2.x, impulse2.y, 0.0f);
        }
        const b2Vec2 P(impulse.x, impulse.y);
        p.cA -= mA * P;
        p.aA -= iA * (b2Cross(rA, P) + impulse.z);
        p.cB += mB * P;
        p.aB += iB * (b2Cross(rB, P) + impulse.z);
    }

    // An angle that neither body can change still counts as an error here, so such a weld reports
    // false while its angle is off.
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

void b2WeldJoint::Dump()
{
    DumpHead("b2WeldJointDef", this, GetIslandIndex(m_bodyA), GetIslandIndex(m_bodyB));
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpTail(m_index);
}

// ---------------------------------------------------------------- friction

void b2FrictionJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    // No angle is stored: friction resists relative motion and has no pose to return to.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
}

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def)
    : b2Joint(def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB), m_maxForce(def->maxForce), m_maxTorque(def->maxTorque)
{
}

void b2FrictionJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_a = GetBodyState(m_bodyA);
    m_b = GetBodyState(m_bodyB);
    PairVelocities v(data, m_a.index, m_b.index);
    AnchorArms(data, m_a, m_b, m_localAnchorA, m_localAnchorB, m_rA, m_rB);
    // Filled by position, so the order must be that of the struct's fields. The arms were set by
    // the line before, and Prepare needs them.
    const CappedPairImpulses impulses{m_a.invMass, m_b.invMass, m_a.invI, m_b.invI, m_rA, m_rB, m_linearMass, m_angularMass, m_linearImpulse, m_angularImpulse};
    impulses.Prepare(data, v);
}

void b2FrictionJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    PairVelocities v(data, m_a.index, m_b.index);
    const CappedPairImpulses impulses{m_a.invMass, m_b.invMass, m_a.invI, m_b.invI, m_rA, m_rB, m_linearMass, m_angularMass, m_linearImpulse, m_angularImpulse};
    // The biases are zero because the aim is zero relative velocity. The false parameter leaves
    // them out of the code altogether, and the caps decide how much motion is stopped.
    impulses.Solve<false>(data, v, m_maxForce, m_maxTorque, 0.0f, b2Vec2(0.0f, 0.0f));
}

bool b2FrictionJoint::SolvePositionConstraints(const b2SolverData&)
{
    // Slipping is allowed, so there is no position error to correct.
    return true;
}

void b2FrictionJoint::Dump()
{
    DumpHead("b2FrictionJointDef", this, GetIslandIndex(m_bodyA), GetIslandIndex(m_bodyB));
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("maxForce", m_maxForce);
    DumpFloat("maxTorque", m_maxTorque);
    DumpTail(m_index);
}

// ---------------------------------------------------------------- rope

b2RopeJoint::b2RopeJoint(const b2RopeJointDef* def)
    : b2Joint(def), m_localAnchorA(def->localAnchorA), m_localAnchorB(def->localAnchorB), m_maxLength(def->maxLength)
{
}

void b2RopeJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_a = GetBodyState(m_bodyA);
    m_b = GetBodyState(m_bodyB);
    const b2Vec2 cA = data.positions[m_a.index].c;
    const b2Vec2 cB = data.positions[m_b.index].c;
    PairVelocities v(data, m_a.index, m_b.index);
    AnchorArms(data, m_a, m_b, m_localAnchorA, m_localAnchorB, m_rA, m_rB);
    // Runs from A's anchor to B's, so a rope that pulls has a negative impulse along it.
    m_u = cB + m_rB - cA - m_rA;

    // Kept for the velocity passes, which use the length at the start of the step and do not
    // measure it again.
    m_length = m_u.Length();
    const float C = m_length - m_maxLength;
    m_state = C > 0.0f ? e_atUpperLimit : e_inactiveLimit;

    // With the anchors nearly on one point there is no direction to pull in. The zero mass makes
    // the later velocity and position passes do nothing, and the early return skips the warm
    // start; v still stores the unchanged velocities.
    if (m_length > b2_linearSlop)
    {
        m_u *= 1.0f / m_length;
    }
    else
    {
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        return;
    }

    const float crA = b2Cross(m_rA, m_u);
    const float crB = b2Cross(m_rB, m_u);
    // A slack rope gets its mass too, because it may become taut within this step and the velocity
    // passes must be able to catch it.
    const float invMass = m_a.invMass + m_a.invI * crA * crA + m_b.invMass + m_b.invI * crB * crB;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P = m_impulse * m_u;
        v.vA -= m_a.invMass * P;
        v.wA -= m_a.invI * b2Cross(m_rA, P);
        v.vB += m_b.invMass * P;
        v.wB += m_b.invI * b2Cross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void b2RopeJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    PairVelocities v(data, m_a.index, m_b.index);
    const b2Vec2 vpA = v.vA + b2Cross(v.wA, m_rA);
    const b2Vec2 vpB = v.vB + b2Cross(v.wB, m_rB);
    const float C = m_length - m_maxLength;
    // Example: with a step of 1/60 and 0.5 of slack, the term below adds -30. Anchors parting at
    // 20 then give -10, and the rope does not act; parting at 36 leaves 6 to be stopped.
    float Cdot = b2Dot(m_u, vpB - vpA);
    // While slack, the rope may close the gap within the step, no faster.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;

    float impulse = -m_mass * Cdot;
    const float oldImpulse = m_impulse;
    // The total may not rise above zero, so the rope pulls and does not push. A later pass can
    // still slacken it: a total of -2 with an impulse of 3 ends at 0, and the bodies get 2.
    m_impulse = b2Min(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;

    const b2Vec2 P = impulse * m_u;
    v.vA -= m_a.invMass * P;
    v.wA -= m_a.invI * b2Cross(m_rA, P);
    v.vB += m_b.invMass * P;
    v.wB += m_b.invI * b2Cross(m_rB, P);
}

bool b2RopeJoint::SolvePositionConstraints(const b2SolverData& data)
{
    PairPositions p(data, m_a.index, m_b.index);
    const b2Rot qA(p.aA);
    const b2Rot qB(p.aB);
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_a.localCenter);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_b.localCenter);
    b2Vec2 u = p.cB + rB - p.cA - rA;
    // The length from before the call; u is left as the direction of the pull.
    const float length = u.Normalize();
    // The lower bound of zero leaves a slack rope alone, and the upper one limits how far a single
    // pass moves the bodies.
    const float C = b2Clamp(length - m_maxLength, 0.0f, GetBox2DTuning().maxLinearCorrection);
    // The mass dates from the start of the step; zero or less is the only possible sign of the
    // impulse, so this pass too can just pull.
    const float impulse = -m_mass * C;
    const b2Vec2 P = impulse * u;
    p.cA -= m_a.invMass * P;
    p.aA -= m_a.invI * b2Cross(rA, P);
    p.cB += m_b.invMass * P;
    p.aB += m_b.invI * b2Cross(rB, P);
    // A slack rope gives a negative difference and passes. The length is the one from before this
    // correction.
    return length - m_maxLength < b2_linearSlop;
}

void b2RopeJoint::Dump()
{
    DumpHead("b2RopeJointDef", this, GetIslandIndex(m_bodyA), GetIslandIndex(m_bodyB));
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("maxLength", m_maxLength);
    DumpTail(m_index);
}

// ---------------------------------------------------------------- motor

void b2MotorJointDef::Initialize(b2Body* bA, b2Body* bB)
{
    // The target is the present pose: B's origin seen from A's frame, and the difference of the
    // angles. There is no anchor.
    bodyA = bA;
    bodyB = bB;
    linearOffset = bodyA->GetLocalPoint(bodyB->GetPosition());
    angularOffset = bodyB->GetAngle() - bodyA->GetAngle();
}

b2MotorJoint::b2MotorJoint(const b2MotorJointDef* def)
    : b2Joint(def),
      m_linearOffset(def->linearOffset),
      m_angularOffset(def->angularOffset),
      m_maxForce(def->maxForce),
      m_maxTorque(def->maxTorque),
      m_correctionFactor(def->correctionFactor)
{
}

void b2MotorJoint::InitVelocityConstraints(const b2SolverData& data)
{
    m_a = GetBodyState(m_bodyA);
    m_b = GetBodyState(m_bodyB);
    const b2Vec2 cA = data.positions[m_a.index].c;
    const float aA = data.positions[m_a.index].a;
    const b2Vec2 cB = data.positions[m_b.index].c;
    const float aB = data.positions[m_b.index].a;
    PairVelocities v(data, m_a.index, m_b.index);

    const b2Rot qA(aA);
    const b2Rot qB(aB);
    // The arms run from each centre of mass to the body's origin, since it is the origins that the
    // offset relates.
    m_rA = b2Mul(qA, -m_a.localCenter);
    m_rB = b2Mul(qB, -m_b.localCenter);
    // How far B's origin is from its target. The offset is rotated by A's angle, so the target
    // moves and turns along with A.
    m_linearError = cB + m_rB - cA - m_rA - b2Mul(qA, m_linearOffset);
    m_angularError = aB - aA - m_angularOffset;
    const CappedPairImpulses impulses{m_a.invMass, m_b.invMass, m_a.invI, m_b.invI, m_rA, m_rB, m_linearMass, m_angularMass, m_linearImpulse, m_angularImpulse};
    impulses.Prepare(data, v);
}

void b2MotorJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    PairVelocities v(data, m_a.index, m_b.index);
    const float inv_h = data.step.inv_dt;
    // Asks for a speed that removes a share of the error in the step. An error of 0.1 with a
    // factor of 0.3 and a step of 1/60 gives 1.8, which covers 0.03 in that step.
    const float angularBias = inv_h * m_correctionFactor * m_angularError;
    const b2Vec2 linearBias = inv_h * m_correctionFactor * m_linearError;
    const CappedPairImpulses impulses{m_a.invMass, m_b.invMass, m_a.invI, m_b.invI, m_rA, m_rB, m_linearMass, m_angularMass, m_linearImpulse, m_angularImpulse};
    // The true parameter brings the biases in. They are added to the relative velocity, so the
    // impulse drives the pair against the error, within the caps on force and torque.
    impulses.Solve<true>(data, v, m_maxForce, m_maxTorque, angularBias, linearBias);
}

bool b2MotorJoint::SolvePositionConstraints(const b2SolverData&)
{
    // The error is worked off through the velocity bias. A position correction would bypass the
    // maximum force and torque.
    return true;
}

void b2MotorJoint::Dump()
{
    // Prints the offsets kept by the joint, so a rebuilt one aims at the same pose whatever pose
    // its bodies are in.
    DumpHead("b2MotorJointDef", this, GetIslandIndex(m_bodyA), GetIslandIndex(m_bodyB));
    DumpVec("linearOffset", m_linearOffset);
    DumpFloat("angularOffset", m_angularOffset);
    DumpFloat("maxForce", m_maxForce);
    DumpFloat("maxTorque", m_maxTorque);
    DumpFloat("correctionFactor", m_correctionFactor);
    DumpTail(m_index);
}
