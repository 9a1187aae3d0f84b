#include "Runtime/physics/Collider.h"

NORVA_IMPLEMENT_OBJECT(Collider)

Collider::Collider(MemoryLabel label, ObjectCreationMode mode)
    : Norva::Component(label, mode), m_Shape(nullptr), m_AttachedRigidbody(nullptr), m_Enabled(true)
{
}

Collider::~Collider() = default;

bool Collider::GetWorldShape(ColliderShapeDescription&)
{
    return false;
}

bool Collider::IgnoresCollider(const Collider&) const
{
    return false;
}
