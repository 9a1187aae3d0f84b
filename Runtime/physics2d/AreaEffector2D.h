#pragma once
// Pushes the dynamic bodies in its area in one direction, given by an angle
// in the effector's own space or in world space.
#include "Runtime/physics2d/Effector2D.h"

class AreaEffector2D : public Effector2D
{
    NORVA_DECLARE_OBJECT(AreaEffector2D, Effector2D)
    NORVA_DECLARE_TRANSFER(AreaEffector2D)
public:
    AreaEffector2D(MemoryLabel label, ObjectCreationMode mode);
    ~AreaEffector2D() override;

    // Registers the old name of the force angle.
    static void InitializeClass();
    // Drops the field renames the initialise step registered.
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void ApplyForces(float timeStep) override;

    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    void SetForceAngle(float degrees) { m_ForceAngle = degrees; }
    void SetUseGlobalAngle(bool global) { m_UseGlobalAngle = global; }
    void SetForceVariation(float variation) { m_ForceVariation = variation; }
    void SetForceTarget(int32_t target) { m_ForceTarget = target; }
    void SetDrag(float drag) { m_Drag = drag; }
    void SetAngularDrag(float drag) { m_AngularDrag = drag; }
    bool GetUseGlobalAngle() const { return m_UseGlobalAngle; }

private:
    bool m_UseGlobalAngle;
    float m_ForceAngle;
    float m_ForceMagnitude;
    float m_ForceVariation;
    int32_t m_ForceTarget;
    float m_Drag;
    float m_AngularDrag;
};
