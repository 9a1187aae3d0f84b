/*
 * Gives assets a stored name: SetName replaces the shared string only when the text differs, and
 * one Transfer template hands that string to the serialization back-ends.
 */
#include "Runtime/core/object/NamedObject.h"

#include "Runtime/serialize/transfer/TransferImplementation.h"

#include <cstring>

NORVA_IMPLEMENT_OBJECT(NamedObject)

NamedObject::NamedObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode)
{
}

NamedObject::~NamedObject() = default;

void NamedObject::SetName(const char* name)
{
    // Null counts as the empty text, so the comparison below never reads a null pointer.
    if (name == nullptr)
        name = "";
    // Renaming to the same text must not churn the shared string.
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kMetaReferenceMember);
}

NORVA_IMPLEMENT_TRANSFER(NamedObject)
