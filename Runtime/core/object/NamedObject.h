#pragma once
// NamedObject: assets that carry a name of their own.
#include "Runtime/core/object/EditorExtension.h"
#include "Runtime/core/utility/SharedConstString.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class NamedObject : public EditorExtension
{
    NORVA_DECLARE_ABSTRACT_OBJECT(NamedObject, EditorExtension)
    NORVA_DECLARE_TRANSFER(NamedObject)

public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode);
    ~NamedObject() override;

    const char* GetName() const override { return m_Name.c_str(); }
    // An equal text keeps the current string; a different one is stored under
    // the object's own memory label.
    void SetName(const char* name) override;

    const SharedConstString& GetNameString() const { return m_Name; }

protected:
    SharedConstString m_Name;
};
