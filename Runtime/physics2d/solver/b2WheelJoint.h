/*
 * The joint copies its settings from the definition on construction, so later edits to the
 * definition do not reach it. The solver stages are private overrides, reached through b2Joint.
 */
#pragma once
// Holds a point of body B on a line fixed in body A, with an optional spring
// along the line and an angular motor.
#include "Runtime/physics2d/solver/b2Joint.h"

struct b2WheelJointDef : b2JointDef
{
    b2WheelJointDef() { type = e_wheelJoint; }

    // The anchor in each body's frame and the axis in A's frame.
    void Initialize(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    // Unit length is expected; the joint derives its perpendicular from this.
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    bool enableMotor = false;
    // Limits the motor's accumulated impulse to this times dt in each step.
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    // Zero or less switches the spring off, leaving B free to slide along the line.
    float frequencyHz = 2.0f;
    float dampingRatio = 0.7f;
};

class b2WheelJoint final : public b2Joint
{
public:
    explicit b2WheelJoint(const b2WheelJointDef* def);

    b2Vec2 GetAnchorA() const override;
    b2Vec2 GetAnchorB() const override;
    b2Vec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    const b2Vec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return m_localAnchorB; }
    const b2Vec2& GetLocalAxisA() const { return m_localXAxisA; }
    float GetPerpendicularImpulse() const { return m_impulse; }

private:
    void InitVelocityConstraints(const b2SolverData& data) override;
    void SolveVelocityConstraints(const b2SolverData& data) override;
    bool SolvePositionConstraints(const b2SolverData& data) override;

    float m_frequencyHz;
    float m_dampingRatio;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_localXAxisA;
    b2Vec2 m_localYAxisA;

    // Accumulated over a step's iterations and kept for the next one's warm start.
    float m_impulse = 0.0f;
    float m_motorImpulse = 0.0f;
    float m_springImpulse = 0.0f;

    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableMotor;

    // From here down, values are refreshed by InitVelocityConstraints and hold for that step only.
    int32_t m_indexA = 0;
    int32_t m_indexB = 0;
    b2Vec2 m_localCenterA;
    b2Vec2 m_localCenterB;
    float m_invMassA = 0.0f;
    float m_invMassB = 0.0f;
    float m_invIA = 0.0f;
    float m_invIB = 0.0f;

    b2Vec2 m_ax;
    b2Vec2 m_ay;
    // Lever terms: the cross product of each body's arm with the axis, turning an impulse along it
    // into an angular one.
    float m_sAx = 0.0f;
    float m_sBx = 0.0f;
    float m_sAy = 0.0f;
    float m_sBy = 0.0f;

    // Inverted sums, or 0 where nothing can move.
    float m_mass = 0.0f;
    float m_motorMass = 0.0f;
    float m_springMass = 0.0f;

    float m_bias = 0.0f;
    float m_gamma = 0.0f;
};
