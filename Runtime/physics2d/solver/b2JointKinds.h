/*
 * Pairs a plain definition struct with a solver class for each kind of joint. A definition stamps
 * its type in its constructor and carries the caller's settings; the matching class is built from
 * a pointer to it and keeps its own members. In a step the solver goes through the private
 * overrides in order: initialise, iterate on velocities, then iterate on positions, all sharing
 * the b2SolverData passed in. Accumulated impulses outlive the step, and the reaction getters turn
 * them into forces by multiplying by the inverse time step.
 */
#pragma once
// The joint kinds besides the wheel joint: sequential-impulse constraints
// warm-started with the step's dtRatio. Nothing in the engine creates them.
#include "Runtime/physics2d/solver/b2Joint.h"

// Tells which stop is engaged, and so which sign the limit impulse may take. With equal limits the
// range is too narrow to move in, and the limit acts as a two-sided lock.
enum b2LimitState : int32_t
{
    e_inactiveLimit = 0,
    e_atLowerLimit = 1,
    e_atUpperLimit = 2,
    e_equalLimits = 3
};

struct b2RevoluteJointDef : b2JointDef
{
    // The tag lives in the base, so code holding a b2JointDef pointer can tell which derived
    // struct it points to.
    b2RevoluteJointDef() { type = e_revoluteJoint; }
    // Takes the anchor in world coordinates and derives the body-local anchors and reference angle
    // from the bodies' current pose, so place the bodies first.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    // Limits are in radians, measured from referenceAngle. Both default to zero, so setting
    // enableLimit alone locks the joint at the reference angle.
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    // Caps the motor impulse of a step at torque times time step. At the default of zero an
    // enabled motor has no strength.
    float maxMotorTorque = 0.0f;
};

struct b2PrismaticJointDef : b2JointDef
{
    b2PrismaticJointDef() { type = e_prismaticJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    // Given in body A's frame, so the slide direction turns with body A.
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    // Distances along the axis between the two anchors, zero where they line up.
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

struct b2DistanceJointDef : b2JointDef
{
    b2DistanceJointDef() { type = e_distanceJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchorA, const b2Vec2& anchorB);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float length = 1.0f;
    // Zero keeps the rod rigid; a positive value turns it into a spring damped by dampingRatio.
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct b2PulleyJointDef : b2JointDef
{
    b2PulleyJointDef()
    {
        type = e_pulleyJoint;
        // The bodies hang from separate ground anchors and nothing in the constraint keeps them
        // apart, so contacts between them stay on.
        collideConnected = true;
    }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& groundAnchorA, const b2Vec2& groundAnchorB, const b2Vec2& anchorA,
                    const b2Vec2& anchorB, float ratio);

    // Ground anchors are world points, while the local anchors below belong to the bodies.
    b2Vec2 groundAnchorA = b2Vec2(-1.0f, 1.0f);
    b2Vec2 groundAnchorB = b2Vec2(1.0f, 1.0f);
    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    // Weights side B in lengthA + ratio * lengthB. With ratio 2, letting out 1 unit on side B
    // takes in 2 on side A. It must not be zero.
    float ratio = 1.0f;
};

struct b2MouseJointDef : b2JointDef
{
    b2MouseJointDef() { type = e_mouseJoint; }

    // Where body B's anchor is pulled; the anchor is the target's point on
    // body B when the joint is made.
    b2Vec2 target;
    float maxForce = 0.0f;
    float frequencyHz = 5.0f;
    float dampingRatio = 0.7f;
};

struct b2GearJointDef : b2JointDef
{
    b2GearJointDef() { type = e_gearJoint; }

    // Each a revolute or prismatic joint whose body A does not move.
    b2Joint* joint1 = nullptr;
    b2Joint* joint2 = nullptr;
    // Weights the second joint's coordinate in coordinate1 + ratio * coordinate2. With ratio 2,
    // moving the second by 0.5 moves the first by -1.
    float ratio = 1.0f;
};

struct b2WeldJointDef : b2JointDef
{
    b2WeldJointDef() { type = e_weldJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    float referenceAngle = 0.0f;
    // Softens the rotation lock when positive; the anchor points are still held rigidly together.
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct b2FrictionJointDef : b2JointDef
{
    b2FrictionJointDef() { type = e_frictionJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    // Both caps default to zero, which gives no friction until they are raised.
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

struct b2RopeJointDef : b2JointDef
{
    b2RopeJointDef() { type = e_ropeJoint; }

    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    // Has to be set to a positive length, since the default leaves the rope no slack at all.
    float maxLength = 0.0f;
};

struct b2MotorJointDef : b2JointDef
{
    b2MotorJointDef() { type = e_motorJoint; }
    void Initialize(b2Body* bodyA, b2Body* bodyB);

    // Wanted position of body B as seen in body A's frame.
    b2Vec2 linearOffset;
    float angularOffset = 0.0f;
    float maxForce = 1.0f;
    float maxTorque = 1.0f;
    // Share of the position error to remove in one step, from 0 to 1. At 0.3 an error of 0.1 asks
    // for a correction of 0.03.
    float correctionFactor = 0.3f;
};

// Pins two anchor points together and leaves rotation free, apart from an optional motor and
// limit. In m_impulse, x and y hold the pin and z holds the limit.
class b2RevoluteJoint final : public b2Joint
{
public:
    explicit b2RevoluteJoint(const b2RevoluteJointDef* def);
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetWorldPoint(m_localAnchorA); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetWorldPoint(m_localAnchorB); }
    // Impulse over time is force: an impulse of 0.5 with inv_dt 60 reads as 30.
    b2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * b2Vec2(m_impulse.x, m_impulse.y); }
    // Covers the z part of m_impulse; the motor's torque is kept apart in m_motorImpulse and is
    // not added.
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_impulse.z; }
    void Dump() override;
    // Bodies at 0.5 (A) and 2.0 (B) with reference 1.0 give 0.5. The result is not wrapped to one
    // turn here.
    float GetJointAngle() const { return GetSweepAngle(m_bodyB) - GetSweepAngle(m_bodyA) - m_referenceAngle; }

private:
    // The gear joint needs the private anchors and reference angle to measure this joint's
    // coordinate.
    friend class b2GearJoint;
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec3 m_impulse;
    float m_motorImpulse = 0.0f;
    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableLimit;
    float m_referenceAngle;
    float m_lowerAngle;
    float m_upperAngle;

    BodyState m_a;
    BodyState m_b;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    // Effective mass of the point and angle rows together, which depends on the current pose and
    // so is rebuilt for a step.
    b2Mat33 m_mass;
    // The point block's solve scale, the same through the step's iterations.
    float m_pointScale = 0.0f;
    float m_motorMass = 0.0f;
    b2LimitState m_limitState = e_inactiveLimit;
};

// Lets body B slide along an axis fixed in body A while blocking sideways motion and relative
// rotation.
class b2PrismaticJoint final : public b2Joint
{
public:
    explicit b2PrismaticJoint(const b2PrismaticJointDef* def);
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetWorldPoint(m_localAnchorA); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetWorldPoint(m_localAnchorB); }
    // Sideways impulse acts along m_perp; motor and limit share m_axis. With axis (1,0), perp
    // (0,1), x 2, z 3, motor 1 and inv_dt 60 the force is (240,120).
    b2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis); }
    // The rotation lock sits in y here, unlike the revolute and weld joints, where z is angular.
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_impulse.y; }
    void Dump() override;

private:
    friend class b2GearJoint;
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    // The slide axis and its perpendicular in body A's frame; m_axis and m_perp are their world
    // versions and go stale when body A turns.
    b2Vec2 m_localXAxisA;
    b2Vec2 m_localYAxisA;
    float m_referenceAngle;
    b2Vec3 m_impulse;
    float m_motorImpulse = 0.0f;
    float m_lowerTranslation;
    float m_upperTranslation;
    float m_maxMotorForce;
    float m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    b2LimitState m_limitState = e_inactiveLimit;

    BodyState m_a;
    BodyState m_b;
    b2Vec2 m_axis;
    b2Vec2 m_perp;
    float m_s1 = 0.0f;
    float m_s2 = 0.0f;
    float m_a1 = 0.0f;
    float m_a2 = 0.0f;
    b2Mat33 m_K;
    float m_motorMass = 0.0f;
};

class b2DistanceJoint final : public b2Joint
{
public:
    explicit b2DistanceJoint(const b2DistanceJointDef* def);
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetWorldPoint(m_localAnchorA); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetWorldPoint(m_localAnchorB); }
    // One scalar impulse along one direction is the whole constraint, which is why the torque
    // below is zero.
    b2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_u; }
    float GetReactionTorque(float) const override { return 0.0f; }
    void Dump() override;

private:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float m_frequencyHz;
    float m_dampingRatio;
    float m_bias = 0.0f;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    // Softness term that feeds the accumulated impulse back into the solve; it works together with
    // m_bias and both are zero for a rigid rod.
    float m_gamma = 0.0f;
    float m_impulse = 0.0f;
    float m_length;

    BodyState m_a;
    BodyState m_b;
    b2Vec2 m_u;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    float m_mass = 0.0f;
};

// Joins two bodies by an ideal rope over two fixed world points, so that one side shortens as the
// other lengthens.
class b2PulleyJoint final : public b2Joint
{
public:
    explicit b2PulleyJoint(const b2PulleyJointDef* def);
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetWorldPoint(m_localAnchorA); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetWorldPoint(m_localAnchorB); }
    b2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_uB; }
    float GetReactionTorque(float) const override { return 0.0f; }
    void Dump() override;
    // Ground anchors follow no body, so they must be shifted with the world. With a new origin of
    // (100,0), an anchor at (101,5) becomes (1,5). Body-local anchors need no change.
    void ShiftOrigin(const b2Vec2& newOrigin) override
    {
        m_groundAnchorA -= newOrigin;
        m_groundAnchorB -= newOrigin;
    }

private:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_groundAnchorA;
    b2Vec2 m_groundAnchorB;
    float m_lengthA;
    float m_lengthB;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    // The weighted rope length to preserve: sides of 3 and 2 with ratio 2 give 3 + 2 * 2 = 7.
    float m_constant;
    float m_ratio;
    float m_impulse = 0.0f;

    BodyState m_a;
    BodyState m_b;
    b2Vec2 m_uA;
    b2Vec2 m_uB;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    float m_mass = 0.0f;
};

// Drags a point of body B toward a world target with a damped spring of limited force.
class b2MouseJoint final : public b2Joint
{
public:
    explicit b2MouseJoint(const b2MouseJointDef* def);
    // The target stands in for an anchor on body A, whose pose plays no part here.
    b2Vec2 GetAnchorA() const override { return m_targetA; }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetWorldPoint(m_localAnchorB); }
    b2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * m_impulse; }
    float GetReactionTorque(float) const override { return 0.0f; }
    void Dump() override;
    // The target is a world point and would jump relative to body B if it were left unshifted.
    void ShiftOrigin(const b2Vec2& newOrigin) override { m_targetA -= newOrigin; }
    void SetTarget(const b2Vec2& target);

private:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorB;
    b2Vec2 m_targetA;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_beta = 0.0f;
    b2Vec2 m_impulse;
    // Bounds the length of the accumulated impulse to this force times the time step, so a distant
    // target cannot pull without limit.
    float m_maxForce;
    float m_gamma = 0.0f;

    BodyState m_b;
    b2Vec2 m_rB;
    b2Mat22 m_mass;
    b2Vec2 m_C;
};

// Ties the coordinates of two other joints together through one scalar impulse spread over four
// bodies. Bodies A and B are the moving ones; C and D are the bodies their joints attach them to.
class b2GearJoint final : public b2Joint
{
public:
    explicit b2GearJoint(const b2GearJointDef* def);
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetWorldPoint(m_localAnchorA); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetWorldPoint(m_localAnchorB); }
    // The Jacobian parts m_JvAC and m_JwA convert the shared impulse into force and torque on body
    // A.
    b2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_JvAC; }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_impulse * m_JwA; }
    void Dump() override;

    // Both joints are revolute or prismatic.
    static bool IsUsableDef(const b2GearJointDef* def);

private:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    // Raw pointers to joints owned elsewhere; destroy the gear joint before either of them.
    b2Joint* m_joint1;
    b2Joint* m_joint2;
    // Decides whether a side is measured as an angle (revolute) or as a translation (prismatic).
    b2JointType m_typeA;
    b2JointType m_typeB;
    b2Body* m_bodyC;
    b2Body* m_bodyD;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_localAnchorC;
    b2Vec2 m_localAnchorD;
    b2Vec2 m_localAxisC;
    b2Vec2 m_localAxisD;
    float m_referenceAngleA = 0.0f;
    float m_referenceAngleB = 0.0f;
    // Value of coordinate1 + ratio * coordinate2 that the solver holds: 1.0 and 0.5 with ratio 2
    // give 2.0.
    float m_constant = 0.0f;
    float m_ratio;
    float m_impulse = 0.0f;

    BodyState m_sa;
    BodyState m_sb;
    BodyState m_sc;
    BodyState m_sd;
    b2Vec2 m_JvAC;
    b2Vec2 m_JvBD;
    float m_JwA = 0.0f;
    float m_JwB = 0.0f;
    float m_JwC = 0.0f;
    float m_JwD = 0.0f;
    float m_mass = 0.0f;
};

// Holds two bodies at a fixed relative position and angle, with x and y of m_impulse for the point
// and z for the angle.
class b2WeldJoint final : public b2Joint
{
public:
    explicit b2WeldJoint(const b2WeldJointDef* def);
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetWorldPoint(m_localAnchorA); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetWorldPoint(m_localAnchorB); }
    b2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * b2Vec2(m_impulse.x, m_impulse.y); }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_impulse.z; }
    void Dump() override;

private:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float m_frequencyHz;
    float m_dampingRatio;
    float m_bias = 0.0f;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_referenceAngle;
    float m_gamma = 0.0f;
    b2Vec3 m_impulse;

    BodyState m_a;
    BodyState m_b;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    b2Mat33 m_mass;
};

// Resists relative sliding and spinning without restoring any position, so bodies stay wherever
// they drift.
class b2FrictionJoint final : public b2Joint
{
public:
    explicit b2FrictionJoint(const b2FrictionJointDef* def);
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetWorldPoint(m_localAnchorA); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetWorldPoint(m_localAnchorB); }
    b2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * m_linearImpulse; }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_angularImpulse; }
    void Dump() override;

private:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    // The running total is what gets clamped against the cap, not each iteration's increment, so
    // later iterations can take back earlier excess.
    b2Vec2 m_linearImpulse;
    float m_angularImpulse = 0.0f;
    float m_maxForce;
    float m_maxTorque;

    BodyState m_a;
    BodyState m_b;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    b2Mat22 m_linearMass;
    float m_angularMass = 0.0f;
};

// Keeps two anchors from getting further apart than a maximum, and does nothing while the rope is
// slack.
class b2RopeJoint final : public b2Joint
{
public:
    explicit b2RopeJoint(const b2RopeJointDef* def);
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetWorldPoint(m_localAnchorA); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetWorldPoint(m_localAnchorB); }
    b2Vec2 GetReactionForce(float inv_dt) const override { return (inv_dt * m_impulse) * m_u; }
    float GetReactionTorque(float) const override { return 0.0f; }
    void Dump() override;

private:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_maxLength;
    // Current anchor distance, compared with m_maxLength: at 4.2 with a maximum of 5 the rope is
    // slack and may not push.
    float m_length = 0.0f;
    float m_impulse = 0.0f;

    BodyState m_a;
    BodyState m_b;
    b2Vec2 m_u;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    float m_mass = 0.0f;
    b2LimitState m_state = e_inactiveLimit;
};

// Drives body B toward a chosen offset and angle relative to body A, using limited force and
// torque.
class b2MotorJoint final : public b2Joint
{
public:
    explicit b2MotorJoint(const b2MotorJointDef* def);
    // The bodies' own positions serve as anchors, since the definition carries an offset in place
    // of anchor points.
    b2Vec2 GetAnchorA() const override { return m_bodyA->GetPosition(); }
    b2Vec2 GetAnchorB() const override { return m_bodyB->GetPosition(); }
    b2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt * m_linearImpulse; }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_angularImpulse; }
    void Dump() override;

private:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    b2Vec2 m_linearOffset;
    float m_angularOffset;
    b2Vec2 m_linearImpulse;
    float m_angularImpulse = 0.0f;
    float m_maxForce;
    float m_maxTorque;
    float m_correctionFactor;

    BodyState m_a;
    BodyState m_b;
    b2Vec2 m_rA;
    b2Vec2 m_rB;
    // Gap between the actual and wanted offset, turned into a corrective velocity scaled by
    // m_correctionFactor.
    b2Vec2 m_linearError;
    float m_angularError = 0.0f;
    b2Mat22 m_linearMass;
    float m_angularMass = 0.0f;
};
