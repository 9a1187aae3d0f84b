#pragma once
// A set of named shader property values: materials, renderer property
// blocks, the global properties and the instance data of instanced draws.
// Properties are kept grouped by kind (floats, vectors, matrices, textures,
// buffers); per property a name id and one offset word into the value bytes
// (low 20 bits byte offset, bits 20-29 array size, 0 for a single value).
#include <cstddef>
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

class Matrix4x4f;
struct Vector4f;

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    static constexpr int kKindCount = 5;
    static constexpr uint32_t kMaxArraySize = 0x3FF;
    static constexpr uint32_t kMaxValueBytes = 0xFFFFF;

    // A property added but not yet placed in its kind's run (see
    // CommitPendingProperties); its value is already in the value bytes.
    struct PendingProperty
    {
        int32_t kind; // 0 float, 1 vector, 2 matrix
        int32_t nameID;
        uint32_t valueOffset;
    };

    explicit ShaderPropertySheet(MemoryLabel label);
    ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& source);

    static uint32_t ValueSize(ShaderPropertyKind kind);
    static uint32_t OffsetOf(uint32_t word) { return word & kMaxValueBytes; }
    static uint32_t ArraySizeOf(uint32_t word) { return (word >> 20) & kMaxArraySize; }

    void SetFloat(int32_t nameID, float value);
    void SetVector(int32_t nameID, const Vector4f& value);
    void SetMatrix(int32_t nameID, const Matrix4x4f& value);
    void SetTexture(int32_t nameID, TextureID texture, int32_t dimension);
    void SetBuffer(int32_t nameID, uint32_t bufferID);
    // Array of kind 0 float, 1 vector or 2 matrix from count source elements
    // of elementSize bytes each (the smaller of it and the kind's size is copied).
    void SetArray(int32_t nameID, ShaderPropertyKind kind, const void* source, uint32_t elementSize, uint32_t count);
    // Appends an array property of count zeroed elements and returns its
    // room (valid until the sheet changes again); null for a bad kind or
    // count, or a name already held.
    void* AddArray(int32_t nameID, ShaderPropertyKind kind, uint32_t count);
    // Adds a value to the pending list (placed by CommitPendingProperties).
    void AddPending(ShaderPropertyKind kind, int32_t nameID, const void* value);

    void ReserveProperties(size_t count);
    void ReserveValueBytes(size_t bytes);
    void Clear();

    // Index of a property of the kind, or -1.
    int32_t Find(ShaderPropertyKind kind, int32_t nameID) const;
    // The lookup the device layer's parameter code uses.
    bool FindHit(ShaderPropertyKind kind, int32_t nameID, int32_t textureDim, ShaderPropertyHit& hit) const;
    const void* GetValue(int32_t index) const { return m_Values.data() + OffsetOf(m_Offsets[index]); }
    void* GetValue(int32_t index) { return m_Values.data() + OffsetOf(m_Offsets[index]); }
    uint32_t GetArraySize(int32_t index) const { return ArraySizeOf(m_Offsets[index]); }

    int32_t GetPropertyCount() const { return static_cast<int32_t>(m_Names.size()); }
    int32_t GetKindBegin(int kind) const { return kind == 0 ? 0 : m_KindEnds[kind - 1]; }
    int32_t GetKindEnd(int kind) const { return kind == kKindCount - 1 ? GetPropertyCount() : m_KindEnds[kind]; }
    int32_t GetKindCount(int kind) const { return GetKindEnd(kind) - GetKindBegin(kind); }
    ShaderPropertyKind GetKindOf(int32_t index) const;

    // Raw parts, for code that rearranges the sheet (CommitPendingProperties).
    dynamic_array<int32_t>& GetNames() { return m_Names; }
    const dynamic_array<int32_t>& GetNames() const { return m_Names; }
    dynamic_array<uint32_t>& GetOffsets() { return m_Offsets; }
    const dynamic_array<uint32_t>& GetOffsets() const { return m_Offsets; }
    const dynamic_array<uint8_t>& GetValueBytes() const { return m_Values; }
    int32_t* GetKindBoundaries() { return m_KindEnds; }
    dynamic_array<PendingProperty>& GetPending() { return m_Pending; }
    bool IsEmpty() const { return m_Names.empty(); }

protected:
    ~ShaderPropertySheet() override {}

private:
    // Room for a value of the kind: the existing single value of the name, or
    // a new property at the end of the kind's run. Null when it cannot hold it.
    void* SetValue(ShaderPropertyKind kind, int32_t nameID, uint32_t arraySize);
    void* AppendValueBytes(uint32_t bytes, uint32_t& offset);

    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Offsets;
    dynamic_array<uint8_t> m_Values;
    dynamic_array<PendingProperty> m_Pending;
    int32_t m_KindEnds[kKindCount - 1] = {};
};
