#include "Runtime/core/object/Behaviour.h"

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Behaviour)

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode mode)
    : Norva::Component(label, mode), m_Enabled(1), m_AddedToManagers(0)
{
}

Behaviour::~Behaviour() = default;

void Behaviour::UpdateManagerMembership()
{
    const bool shouldBeAdded = m_Enabled != 0 && IsActive();
    if (shouldBeAdded && m_AddedToManagers == 0)
    {
        m_AddedToManagers = 1;
        AddToManager();
    }
    else if (!shouldBeAdded && m_AddedToManagers != 0)
    {
        m_AddedToManagers = 0;
        RemoveFromManager();
    }
}

void Behaviour::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateManagerMembership();
}

void Behaviour::Deactivate(int mode)
{
    Super::Deactivate(mode);
    if (m_AddedToManagers != 0)
    {
        m_AddedToManagers = 0;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerMembership();
}

void Behaviour::Update()
{
}

void Behaviour::FixedUpdate()
{
}

void Behaviour::LateUpdate()
{
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A byte holding a boolean: descriptions show it as true or false.
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaHideInJsonAsBool | kMetaReferenceMember);
    transfer.Align();
}

NORVA_IMPLEMENT_TRANSFER(Behaviour)
