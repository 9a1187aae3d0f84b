#pragma once
// The friction and bounciness a collider hands to its fixtures. Colliders
// copy the values when they build or refresh their fixtures; a change of the
// material itself reaches them only at their next rebuild.
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/physics2d/PhysicsMaterial2DReference.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class PhysicsMaterial2D : public NamedObject
{
    NORVA_DECLARE_OBJECT(PhysicsMaterial2D, NamedObject)
    NORVA_DECLARE_TRANSFER(PhysicsMaterial2D)
public:
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;

    PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override;

    void Reset() override;
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }

private:
    float m_Friction;
    float m_Bounciness;
};
