#pragma once
// Pushes the dynamic bodies in its area away from a source point (towards it
// for a negative magnitude), constant or falling off with distance.
#include "Runtime/physics2d/Effector2D.h"

class PointEffector2D : public Effector2D
{
    NORVA_DECLARE_OBJECT(PointEffector2D, Effector2D)
    NORVA_DECLARE_TRANSFER(PointEffector2D)
public:
    PointEffector2D(MemoryLabel label, ObjectCreationMode mode);
    ~PointEffector2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void ApplyForces(float timeStep) override;

    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    void SetForceVariation(float variation) { m_ForceVariation = variation; }
    void SetDistanceScale(float scale) { m_DistanceScale = scale; }
    void SetForceSource(int32_t source) { m_ForceSource = source; }
    void SetForceTarget(int32_t target) { m_ForceTarget = target; }
    void SetForceMode(int32_t mode) { m_ForceMode = mode; }
    void SetDrag(float drag) { m_Drag = drag; }
    void SetAngularDrag(float drag) { m_AngularDrag = drag; }

private:
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_DistanceScale;
    int32_t m_ForceSource;
    int32_t m_ForceTarget;
    int32_t m_ForceMode;
    float m_Drag;
    float m_AngularDrag;
};
