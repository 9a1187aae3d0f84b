#include "Runtime/Managed/ManagedBehaviour.h"

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(ManagedBehaviour)
NORVA_IMPLEMENT_OBJECT_FACTORY(ManagedBehaviour)

ManagedBehaviour::ManagedBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Class(nullptr), m_IsBeingDestroyed(false)
{
}

ManagedBehaviour::~ManagedBehaviour() = default;

const char* ManagedBehaviour::GetScriptClassName() const
{
    return GetManagedClassName(m_Class);
}

template<class TransferFunction>
void ManagedBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(ManagedBehaviour)
