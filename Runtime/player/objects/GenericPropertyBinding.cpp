#include "Runtime/player/objects/GenericPropertyBinding.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Checksum.h"

int32_t GenericPropertyBinding::FindEntry(const BoundCurve& bound) const
{
    const intptr_t index = bound.GetPayload();
    return index >= 0 && index < m_Count ? int32_t(index) : -1;
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const int32_t index = FindEntry(bound);
    if (index < 0 || m_Getters[index] == nullptr)
        return 0.0f;
    return m_Getters[index](bound.targetObject);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    const int32_t index = FindEntry(bound);
    if (index < 0 || m_Setters[index] == nullptr)
        return;
    m_Setters[index](bound.targetObject, value);
}

bool GenericPropertyBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    if (isPPtrCurve)
        return false;
    const uint32_t hash = ComputeCRC32(attribute.data(), attribute.size());
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_NameHashes[i] == hash)
        {
            out.attribute = hash;
            return true;
        }
    }
    return false;
}

int32_t GenericPropertyBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& out) const
{
    if (binding.isPPtrCurve)
        return -1;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_NameHashes[i] == binding.attribute)
        {
            out.SetPayload(i);
            return m_TypeCodes[i];
        }
    }
    return -1;
}

bool GenericPropertyBinding::Register(const char* name, int32_t typeCode, Getter* getter, Setter* setter)
{
    // A seventeenth entry would write past the fixed tables.
    if (name == nullptr || m_Count >= kMaxProperties)
    {
        ErrorString("GenericPropertyBinding: no room for another property.");
        return false;
    }
    m_NameHashes[m_Count] = ComputeCRC32(name, std::strlen(name));
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_TypeCodes[m_Count] = typeCode;
    ++m_Count;
    return true;
}
