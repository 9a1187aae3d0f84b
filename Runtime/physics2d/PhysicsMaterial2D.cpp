#include "Runtime/physics2d/PhysicsMaterial2D.h"

#include "Runtime/physics2d/StoredValueRepair2D.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(PhysicsMaterial2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(PhysicsMaterial2D)

namespace
{
constexpr float kMaximumValue = 100000.0f;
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
    m_Friction = RepairStoredFloat2D(*this, "friction", m_Friction, 0.0f, kMaximumValue, kDefaultFriction);
    m_Bounciness = RepairStoredFloat2D(*this, "bounciness", m_Bounciness, 0.0f, kMaximumValue, kDefaultBounciness);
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
