#include "Runtime/physics2d/PhysicsMaterial2D.h"

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(PhysicsMaterial2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(PhysicsMaterial2D)

namespace
{
constexpr float kMaximumValue = 100000.0f;

// A value that is not a number compares false both ways: it takes 0, so no
// fixture ever carries it into the solver's mixing.
float ClampMaterialValue(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > kMaximumValue ? kMaximumValue : value;
}
}

PhysicsMaterial2D::PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Friction(kDefaultFriction), m_Bounciness(kDefaultBounciness)
{
}

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Friction = ClampMaterialValue(m_Friction);
    m_Bounciness = ClampMaterialValue(m_Bounciness);
}

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_Friction, "friction");
        transfer.Transfer(m_Bounciness, "bounciness");
    }
}

NORVA_IMPLEMENT_TRANSFER(PhysicsMaterial2D)
