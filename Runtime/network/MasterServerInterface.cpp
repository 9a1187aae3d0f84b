#include "Runtime/network/MasterServerInterface.h"

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(MasterServerInterface)
NORVA_IMPLEMENT_OBJECT_FACTORY(MasterServerInterface)

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

MasterServerInterface::~MasterServerInterface() = default;

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(MasterServerInterface)
