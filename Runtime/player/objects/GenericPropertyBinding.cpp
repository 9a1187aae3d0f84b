#include "Runtime/player/objects/GenericPropertyBinding.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Checksum.h"

float GenericPropertyBinding::GetValue(const BoundCurve& bound) const
{
    if (bound.index < 0 || bound.index >= m_Count || m_Getters[bound.index] == nullptr)
        return 0.0f;
    return m_Getters[bound.index](bound.targetObject, bound);
}

void GenericPropertyBinding::SetValue(const BoundCurve& bound, float value) const
{
    if (bound.index < 0 || bound.index >= m_Count || m_Setters[bound.index] == nullptr)
        return;
    BoundCurve carried = bound;
    carried.value = value;
    m_Setters[bound.index](bound.targetObject, carried);
}

bool GenericPropertyBinding::GenerateBinding(const char* attributeName, bool isObjectReferenceCurve, GenericBinding& outBinding) const
{
    if (attributeName == nullptr || isObjectReferenceCurve)
        return false;
    const uint32_t hash = ComputeCRC32(attributeName, std::strlen(attributeName));
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_NameHashes[i] == hash)
        {
            outBinding.attributeHash = hash;
            return true;
        }
    }
    return false;
}

int32_t GenericPropertyBinding::BindingTypeToClassID(const GenericBinding& binding, int32_t& outIndex) const
{
    if (binding.isObjectReference)
        return -1;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_NameHashes[i] == binding.attributeHash)
        {
            outIndex = i;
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
