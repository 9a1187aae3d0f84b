/*
 * Gives the two test classes their object and transfer support and makes them known to the type
 * registry. One Transfer template for each class serves the different back-ends, so reading,
 * writing and type trees share one list of fields. The static registrar receives the registration
 * function during static initialization, so tests need no set-up call for it.
 */
#include "Tests/Runtime/serialize/SerializeTestClasses.h"

#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(SerializeTestAsset)
NORVA_IMPLEMENT_OBJECT_FACTORY(SerializeTestAsset)
NORVA_IMPLEMENT_OBJECT(SerializeTestBehaviour)
NORVA_IMPLEMENT_OBJECT_FACTORY(SerializeTestBehaviour)

SerializeTestAsset::SerializeTestAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

template<class TransferFunction>
void SerializeTestAsset::Transfer(TransferFunction& transfer)
{
    // The base class goes first, then the fields. This order is also the order of the stored
    // bytes, so moving a call changes the binary layout.
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Numbers, "m_Numbers");
    transfer.Transfer(m_Strong, "m_Strong", kMetaStrongReference);
    transfer.Transfer(m_Weak, "m_Weak");
}

NORVA_IMPLEMENT_TRANSFER(SerializeTestAsset)

SerializeTestBehaviour::SerializeTestBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

template<class TransferFunction>
void SerializeTestBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(SerializeTestBehaviour)

namespace
{
void RegisterSerializeTestClasses()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<SerializeTestAsset>(SerializeTestClassID::SerializeTestAsset, "SerializeTestAsset", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<SerializeTestBehaviour>(SerializeTestClassID::SerializeTestBehaviour, "SerializeTestBehaviour", ""));
}

NativeClassRegistrar s_Registrar(&RegisterSerializeTestClasses);
}
