/*
 * Solves the joint in three stages over the island's arrays. InitVelocityConstraints caches
 * indices, masses, axes and lever terms and applies last step's impulses; SolveVelocityConstraints
 * and SolvePositionConstraints rely on that cache, so it must run first. Each stage loads both
 * bodies' values, changes local copies and writes them back. The accumulated impulses outlive the
 * step, feeding the next warm start and the reaction getters.
 */
#include "Runtime/physics2d/solver/b2WheelJoint.h"

// Takes the anchor and axis in world coordinates at the bodies' current poses. The axis is not
// normalised here or in the constructor, so it must have unit length for the offsets measured
// along it to be distances.
void b2WheelJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
}

// The cross product turns the axis a quarter turn counter-clockwise, so (1, 0) gives (0, 1): X
// runs along the line and Y is the direction in which movement is blocked.
b2WheelJoint::b2WheelJoint(const b2WheelJointDef* def)
    : b2Joint(def),
      m_frequencyHz(def->frequencyHz),
      m_dampingRatio(def->dampingRatio),
      m_localAnchorA(def->localAnchorA),
      m_localAnchorB(def->localAnchorB),
      m_localXAxisA(def->localAxisA),
      m_localYAxisA(b2Cross(1.0f, def->localAxisA)),
      m_maxMotorTorque(def->maxMotorTorque),
      m_motorSpeed(def->motorSpeed),
      m_enableMotor(def->enableMotor)
{
}

void b2WheelJoint::InitVelocityConstraints(const b2SolverData& data)
{
    const BodyState stateA = GetBodyState(m_bodyA);
    const BodyState stateB = GetBodyState(m_bodyB);
    m_indexA = stateA.index;
    m_indexB = stateB.index;
    m_localCenterA = stateA.localCenter;
    m_localCenterB = stateB.localCenter;
    m_invMassA = stateA.invMass;
    m_invMassB = stateB.invMass;
    m_invIA = stateA.invI;
    m_invIB = stateB.invI;

    const float mA = m_invMassA;
    const float mB = m_invMassB;
    const float iA = m_invIA;
    const float iB = m_invIB;

    const b2Vec2 cA = data.positions[m_indexA].c;
    const float aA = data.positions[m_indexA].a;
    b2Vec2 vA = data.velocities[m_indexA].v;
    float wA = data.velocities[m_indexA].w;
    const b2Vec2 cB = data.positions[m_indexB].c;
    const float aB = data.positions[m_indexB].a;
    b2Vec2 vB = data.velocities[m_indexB].v;
    float wB = data.velocities[m_indexB].w;

    const b2Rot qA(aA);
    const b2Rot qB(aB);

    // Solver positions are centres of mass, so the arms run from there and not from the body
    // origins.
    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    const b2Vec2 d = cB + rB - cA - rA;

    m_ay = b2Mul(qA, m_localYAxisA);
    // The line is fixed in A but the force acts at B's anchor, so A's arm is d + rA, reaching from
    // A's centre to that point. With rA alone, the torque on A would be wrong once B has moved
    // along the line.
    m_sAy = b2Cross(d + rA, m_ay);
    m_sBy = b2Cross(rB, m_ay);
    m_mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
    // The sum is an inverse mass until this point. If neither body can respond it stays 0, which
    // makes the impulse 0 instead of dividing by zero.
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;

    m_springMass = 0.0f;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        m_ax = b2Mul(qA, m_localXAxisA);
        m_sAx = b2Cross(d + rA, m_ax);
        m_sBx = b2Cross(rB, m_ax);
        const float invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
        if (invMass > 0.0f)
        {
            m_springMass = 1.0f / invMass;
            const float C = b2Dot(d, m_ax);
            // Frequency becomes angular frequency, and damping and stiffness are scaled by the
            // effective mass, so the spring's behaviour does not depend on how heavy the bodies
            // are.
            const float omega = 6.2831855f * m_frequencyHz;
            const float damping = 2.0f * m_springMass * m_dampingRatio * omega;
            const float k = m_springMass * omega * omega;
            const float h = data.step.dt;
            // Folds spring and damper into a softness and a bias, as an implicit step that stays
            // stable when stiff. With effective mass 1, 2 Hz, ratio 0.7 and h = 1/60, damping is
            // about 17.6 and k about 157.9, so gamma is about 2.97, the bias about 7.81 C and the
            // final spring mass about 0.252. A zero step leaves gamma and bias at 0.
            m_gamma = h * (damping + h * k);
            if (m_gamma > 0.0f)
                m_gamma = 1.0f / m_gamma;
            m_bias = C * h * k * m_gamma;
            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f)
                m_springMass = 1.0f / m_springMass;
        }
    }
    else
    {
        // m_ax is not refreshed while the spring is off; a zero impulse keeps that old axis out of
        // the warm start and the reaction force.
        m_springImpulse = 0.0f;
    }

    if (m_enableMotor)
    {
        // The motor acts on relative rotation alone, so only the inverse inertias count.
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f)
            m_motorMass = 1.0f / m_motorMass;
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    if (data.step.warmStarting && (m_frequencyHz > 0.0f || m_enableMotor))
    {
        // An impulse is force times time, so it is rescaled when the step length changes: with a
        // ratio of 0.5, 8 becomes 4.
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        const b2Vec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        const float LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        const float LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;

        vA -= m_invMassA * P;
        wA -= m_invIA * LA;
        vB += m_invMassB * P;
        wB += m_invIB * LB;
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void b2WheelJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    const float mA = m_invMassA;
    const float mB = m_invMassB;
    const float iA = m_invIA;
    const float iB = m_invIB;

    b2Vec2 vA = data.velocities[m_indexA].v;
    float wA = data.velocities[m_indexA].w;
    b2Vec2 vB = data.velocities[m_indexB].v;
    float wB = data.velocities[m_indexB].w;

    if (m_frequencyHz > 0.0f)
    {
        const float Cdot = b2Dot(m_ax, vB - vA) + m_sBx * wB - m_sAx * wA;
        // The softness term uses the impulse accumulated so far, so iterations settle where Cdot +
        // bias + gamma * impulse is zero, not where the speed along the axis is zero.
        const float impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;

        const b2Vec2 P = impulse * m_ax;
        const float LA = impulse * m_sAx;
        const float LB = impulse * m_sBx;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }

    if (m_enableMotor)
    {
        const float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorTorque;
        // The running total is clamped, not the increment, so a later iteration can take back what
        // an earlier one gave. With a limit of 2 and a total of 1.5, an increment of 1 leaves the
        // total at 2 and applies only 0.5.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    {
        // The line constraint is solved last, so the speed that the spring and motor add across
        // the line is removed before the velocities are stored. Its impulse is not clamped, as it
        // may push either way.
        const float Cdot = b2Dot(m_ay, vB - vA) + m_sBy * wB - m_sAy * wA;
        const float impulse = -m_mass * Cdot;
        m_impulse += impulse;

        const b2Vec2 P = impulse * m_ay;
        const float LA = impulse * m_sAy;
        const float LB = impulse * m_sBy;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }

    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

// Corrects only the drift across the line; the spring and motor have no part here.
bool b2WheelJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_indexA].c;
    float aA = data.positions[m_indexA].a;
    b2Vec2 cB = data.positions[m_indexB].c;
    float aB = data.positions[m_indexB].a;

    const b2Rot qA(aA);
    const b2Rot qB(aB);

    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    const b2Vec2 d = (cB - cA) + rB - rA;

    const b2Vec2 ay = b2Mul(qA, m_localYAxisA);
    // The lever terms of the velocity set-up give the effective mass; the
    // impulse is applied with levers taken at the current positions.
    const float sAy = b2Cross(d + rA, ay);
    const float sBy = b2Cross(rB, ay);

    const float C = b2Dot(d, ay);
    const float k = m_invMassA + m_invMassB + m_invIA * m_sAy * m_sAy + m_invIB * m_sBy * m_sBy;
    // With inverse masses of 0.5 each and no rotation, C = 0.2 gives an impulse of -0.2, moving A
    // by 0.1 and B by -0.1 along ay, which closes the gap.
    const float impulse = k != 0.0f ? -C / k : 0.0f;

    const b2Vec2 P = impulse * ay;
    const float LA = impulse * sAy;
    const float LB = impulse * sBy;

    cA -= m_invMassA * P;
    aA -= m_invIA * LA;
    cB += m_invMassB * P;
    aB += m_invIB * LB;

    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;

    // C was measured before the correction, so true means that the error was already within the
    // slop on entry.
    return b2Abs(C) <= b2_linearSlop;
}

b2Vec2 b2WheelJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

b2Vec2 b2WheelJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

b2Vec2 b2WheelJoint::GetReactionForce(float inv_dt) const
{
    // Dividing the step's accumulated impulse by its duration gives a force; an inv_dt of 0 gives
    // zero.
    return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
}

float b2WheelJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_motorImpulse;
}

// Logs source code that rebuilds the joint. In the formats, %.15le prints the number and the f
// after it is literal text, so 2 appears as a float literal with an exponent. The bodies are named
// by their island indices.
void b2WheelJoint::Dump()
{
    const int32_t indexA = GetIslandIndex(m_bodyA);
    const int32_t indexB = GetIslandIndex(m_bodyB);
    b2Log("  b2WheelJointDef jd;\n");
    b2Log("  jd.bodyA = bodies[%d];\n", indexA);
    b2Log("  jd.bodyB = bodies[%d];\n", indexB);
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected);
    b2Log("  jd.localAnchorA.Set(%.15lef, %.15lef);\n", static_cast<double>(m_localAnchorA.x), static_cast<double>(m_localAnchorA.y));
    b2Log("  jd.localAnchorB.Set(%.15lef, %.15lef);\n", static_cast<double>(m_localAnchorB.x), static_cast<double>(m_localAnchorB.y));
    b2Log("  jd.localAxisA.Set(%.15lef, %.15lef);\n", static_cast<double>(m_localXAxisA.x), static_cast<double>(m_localXAxisA.y));
    b2Log("  jd.enableMotor = bool(%d);\n", m_enableMotor);
    b2Log("  jd.motorSpeed = %.15lef;\n", static_cast<double>(m_motorSpeed));
    b2Log("  jd.maxMotorTorque = %.15lef;\n", static_cast<double>(m_maxMotorTorque));
    b2Log("  jd.frequencyHz = %.15lef;\n", static_cast<double>(m_frequencyHz));
    b2Log("  jd.dampingRatio = %.15lef;\n", static_cast<double>(m_dampingRatio));
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
