#pragma once
// The attributes field serialization reads: SerializeField stores a private
// field; FormerlySerializedAsAttribute names a field's earlier stored name.
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
class SerializeField : public trx::Attribute
{
};

class FormerlySerializedAsAttribute : public trx::Attribute
{
public:
    trx::String* m_oldName = nullptr;
    trx::String* get_oldName() { return m_oldName; }
    void Construct(trx::String* oldName) { m_oldName = oldName; }
    // The attribute object of a registration's factory.
    static FormerlySerializedAsAttribute* Make(const char* oldName)
    {
        FormerlySerializedAsAttribute* attribute = trx::New<FormerlySerializedAsAttribute>();
        attribute->Construct(trx::String::FromUtf8(oldName));
        return attribute;
    }
};
} // namespace NorvaEngine
