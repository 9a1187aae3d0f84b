#include "Runtime/shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"

namespace
{
constexpr uint32_t kValueSizes[ShaderPropertySheet::kKindCount] = {4, 16, 64, sizeof(ShaderTextureValue), 4};

bool IsArrayKind(ShaderPropertyKind kind) { return kind == kShaderPropFloat || kind == kShaderPropVector || kind == kShaderPropMatrix; }

uint32_t MakeOffsetWord(uint32_t offset, uint32_t arraySize) { return offset | (arraySize << 20); }
} // namespace

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label)
    : m_Names(label), m_Offsets(label), m_Values(label), m_Pending(label)
{
}

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& source)
    : ShaderPropertySheet(label)
{
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Offsets.assign(source.m_Offsets.begin(), source.m_Offsets.end());
    m_Values.assign(source.m_Values.begin(), source.m_Values.end());
    m_Pending.assign(source.m_Pending.begin(), source.m_Pending.end());
    std::copy(source.m_KindEnds, source.m_KindEnds + kKindCount - 1, m_KindEnds);
}

uint32_t ShaderPropertySheet::ValueSize(ShaderPropertyKind kind)
{
    return kind >= 0 && kind < kKindCount ? kValueSizes[kind] : 0;
}

ShaderPropertyKind ShaderPropertySheet::GetKindOf(int32_t index) const
{
    int kind = 0;
    while (kind < kKindCount - 1 && index >= m_KindEnds[kind])
        ++kind;
    return static_cast<ShaderPropertyKind>(kind);
}

int32_t ShaderPropertySheet::Find(ShaderPropertyKind kind, int32_t nameID) const
{
    if (kind < 0 || kind >= kKindCount)
        return -1;
    for (int32_t i = GetKindBegin(kind), end = GetKindEnd(kind); i < end; ++i)
        if (m_Names[i] == nameID)
            return i;
    return -1;
}

bool ShaderPropertySheet::FindHit(ShaderPropertyKind kind, int32_t nameID, int32_t textureDim, ShaderPropertyHit& hit) const
{
    const int32_t index = Find(kind, nameID);
    if (index < 0)
        return false;
    if (kind == kShaderPropTexture && textureDim != kTexDimAny
        && static_cast<const ShaderTextureValue*>(GetValue(index))->dimension != textureDim)
        return false;
    hit.value = GetValue(index);
    hit.count = std::max<int32_t>(static_cast<int32_t>(GetArraySize(index)), 1);
    hit.index = index;
    return true;
}

void* ShaderPropertySheet::AppendValueBytes(uint32_t bytes, uint32_t& offset)
{
    // Values start 4-aligned; offsets must fit their 20 bits.
    const size_t start = (m_Values.size() + 3) & ~size_t(3);
    if (start + bytes > kMaxValueBytes)
    {
        ErrorString("ShaderPropertySheet: too many property values");
        return nullptr;
    }
    if (!m_Values.resize_filled(start + bytes, 0))
        return nullptr;
    offset = static_cast<uint32_t>(start);
    return m_Values.data() + start;
}

void* ShaderPropertySheet::SetValue(ShaderPropertyKind kind, int32_t nameID, uint32_t arraySize)
{
    if (kind < 0 || kind >= kKindCount || arraySize > kMaxArraySize)
        return nullptr;
    const int32_t existing = Find(kind, nameID);
    if (existing >= 0)
    {
        // Same shape: overwrite in place; a different shape cannot be held.
        if (GetArraySize(existing) != arraySize)
            return nullptr;
        return GetValue(existing);
    }
    uint32_t offset = 0;
    const uint32_t elements = arraySize == 0 ? 1 : arraySize;
    void* room = AppendValueBytes(elements * kValueSizes[kind], offset);
    if (room == nullptr)
        return nullptr;
    // Open a slot at the end of the kind's run.
    const size_t at = static_cast<size_t>(GetKindEnd(kind));
    m_Names.push_back(0);
    m_Offsets.push_back(0);
    for (size_t i = m_Names.size() - 1; i > at; --i)
    {
        m_Names[i] = m_Names[i - 1];
        m_Offsets[i] = m_Offsets[i - 1];
    }
    m_Names[at] = nameID;
    m_Offsets[at] = MakeOffsetWord(offset, arraySize);
    for (int k = kind; k < kKindCount - 1; ++k)
        ++m_KindEnds[k];
    return room;
}

void ShaderPropertySheet::SetFloat(int32_t nameID, float value)
{
    if (void* room = SetValue(kShaderPropFloat, nameID, 0))
        std::memcpy(room, &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(int32_t nameID, const Vector4f& value)
{
    if (void* room = SetValue(kShaderPropVector, nameID, 0))
        std::memcpy(room, &value, 16);
}

void ShaderPropertySheet::SetMatrix(int32_t nameID, const Matrix4x4f& value)
{
    if (void* room = SetValue(kShaderPropMatrix, nameID, 0))
        std::memcpy(room, value.m_Data, 64);
}

void ShaderPropertySheet::SetTexture(int32_t nameID, TextureID texture, int32_t dimension)
{
    if (void* room = SetValue(kShaderPropTexture, nameID, 0))
    {
        ShaderTextureValue v{texture};
        v.dimension = dimension;
        std::memcpy(room, &v, sizeof(v));
    }
}

void ShaderPropertySheet::SetBuffer(int32_t nameID, uint32_t bufferID)
{
    if (void* room = SetValue(kShaderPropBuffer, nameID, 0))
        std::memcpy(room, &bufferID, sizeof(bufferID));
}

void ShaderPropertySheet::SetArray(int32_t nameID, ShaderPropertyKind kind, const void* source, uint32_t elementSize, uint32_t count)
{
    if (!IsArrayKind(kind) || count == 0 || source == nullptr)
        return;
    uint8_t* room = static_cast<uint8_t*>(SetValue(kind, nameID, count));
    if (room == nullptr)
        return;
    const uint32_t size = kValueSizes[kind];
    const uint32_t copy = std::min(size, elementSize);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(room + size_t(i) * size, static_cast<const uint8_t*>(source) + size_t(i) * elementSize, copy);
}

void* ShaderPropertySheet::AddArray(int32_t nameID, ShaderPropertyKind kind, uint32_t count)
{
    if (!IsArrayKind(kind) || count == 0 || count > kMaxArraySize || Find(kind, nameID) >= 0)
        return nullptr;
    return SetValue(kind, nameID, count);
}

void ShaderPropertySheet::AddPending(ShaderPropertyKind kind, int32_t nameID, const void* value)
{
    if (!IsArrayKind(kind) || value == nullptr)
        return;
    uint32_t offset = 0;
    void* room = AppendValueBytes(kValueSizes[kind], offset);
    if (room == nullptr)
        return;
    std::memcpy(room, value, kValueSizes[kind]);
    m_Pending.push_back({kind, nameID, offset});
}

void ShaderPropertySheet::ReserveProperties(size_t count)
{
    m_Names.reserve(count);
    m_Offsets.reserve(count);
}

void ShaderPropertySheet::ReserveValueBytes(size_t bytes) { m_Values.reserve(bytes); }

void ShaderPropertySheet::Clear()
{
    m_Names.clear();
    m_Offsets.clear();
    m_Values.clear();
    m_Pending.clear();
    std::fill(m_KindEnds, m_KindEnds + kKindCount - 1, 0);
}
