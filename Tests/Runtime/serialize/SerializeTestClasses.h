/*
 * Declares an asset with a number, text, an array and two kinds of reference, and a behaviour
 * without data of its own. The class IDs are kept here so that registration and tests use the same
 * numbers.
 */
#pragma once
// Object classes the serialization tests write, read, clone and describe.
#include <string>

#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

namespace SerializeTestClassID
{
enum : int32_t
{
    SerializeTestAsset = 2000,
    SerializeTestBehaviour = 2001,
};
}

class SerializeTestAsset : public NamedObject
{
    NORVA_DECLARE_OBJECT(SerializeTestAsset, NamedObject)
    NORVA_DECLARE_TRANSFER(SerializeTestAsset)
public:
    SerializeTestAsset(MemoryLabel label, ObjectCreationMode mode);

    int32_t m_Value = 0;
    std::string m_Text;
    dynamic_array<int32_t> m_Numbers{kMemBaseObject};
    PPtr<Object> m_Strong;  // meta 0x40: followed by the collectors
    PPtr<Object> m_Weak;
};

class SerializeTestBehaviour : public Behaviour
{
    NORVA_DECLARE_OBJECT(SerializeTestBehaviour, Behaviour)
    NORVA_DECLARE_TRANSFER(SerializeTestBehaviour)
public:
    SerializeTestBehaviour(MemoryLabel label, ObjectCreationMode mode);
    // Both hooks do nothing, so the behaviour joins no manager's list.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    // Writes the stored flag directly and calls neither hook.
    void SetEnabledFlagForTest(bool enabled) { m_Enabled = enabled ? 1 : 0; }
};

// Produces a registered instance (run-time ID) of T.
template<class T>
T* ProduceTestObject()
{
    // The cast is unchecked; it holds because the type produced is T's own.
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
}
