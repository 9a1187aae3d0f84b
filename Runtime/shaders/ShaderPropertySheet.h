#pragma once
// The one container of shader property values: shader defaults, materials,
// the global shader state and short-lived per-draw sheets.
//
// Properties are grouped by type (floats, vectors, matrices, textures,
// buffers; typeBounds[t] .. typeBounds[t+1] is the run of type t), in order of
// insertion within a group. Per property a name id and a descriptor word:
// bits 0-19 the byte offset of its value in the value area, bits 20-29 the
// array element count (0 for a single value), bit 30 the gamma-colour mark,
// bit 31 the mark of a texture's companion vector. Values are appended to the
// value area and never move.
//
// A texture property named N keeps three companion vectors up to date:
// N_ST (scale, offset), N_TexelSize (texel size, size) and N_HDR (decoding).
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/shaders/FastPropertyName.h"

class Matrix4x4f;
class Texture;

// The 32-byte value of a texture property.
struct TexturePropertyValue
{
    TextureID textureID;                    // 0: none
    int32_t dimension = kTexDimNone;        // of the texture assigned
    int32_t declaredDimension = kTexDimAny; // of the property
    int32_t auxiliary = 0;                  // reported by the texture
    int32_t defaultName = -1;               // default texture's property name
    // Companion vectors, counted from the first vector property; -1 not linked.
    int32_t scaleOffsetIndex = -1;
    int32_t texelSizeIndex = -1;
    int32_t hdrIndex = -1;

    // Assigns a texture; a dimension the property does not accept is logged
    // as an error and stored all the same.
    void Set(TextureID id, int32_t textureDimension, int32_t auxiliaryWord, FastPropertyName propertyName);
};
static_assert(sizeof(TexturePropertyValue) == 32, "texture property values are eight words");

const char* GetTextureDimensionName(int32_t dimension);

// Constant-buffer names the shader asset checks sizes against; registered at
// start-up.
extern FastPropertyName gStereoGlobalsName;
extern FastPropertyName gStereoGlobalsLeftRightName;
extern FastPropertyName gStereoEyeIndexName;
extern FastPropertyName gEyeIndexLeftName;
extern FastPropertyName gEyeIndexRightName;
extern FastPropertyName gDrawCallInfoName;

// What SetTextureWithInfo assigns.
struct TexturePropertyInfo
{
    TextureID textureID;
    int32_t dimension = kTexDimNone;
    int32_t auxiliary = 0;
    Vector4f texelSize;
    Vector4f hdrDecode;
};

// A shader's declaration of a texture property's default.
struct DefaultTextureDescriptor
{
    const char* defaultTextureName = nullptr;
    int32_t declaredDimension = kTexDimAny;
    int32_t auxiliary = 0;
};

enum ShaderPropertySetFlags : uint32_t
{
    kShaderPropertySetNone = 0,
    // The value is a gamma-space colour: converted to linear space in a
    // linear-space project, and back when read.
    kShaderPropertyGammaColor = 1,
    // The caller knows the name is new: add without looking.
    kShaderPropertyAddWithoutLookup = 2
};

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    static constexpr int kTypeCount = 5;
    static constexpr uint32_t kMaxArraySize = 1023;
    static constexpr uint32_t kMaxValueBytes = 0xFFFFF;
    static constexpr uint32_t kGammaMark = 1u << 30;
    static constexpr uint32_t kCompanionMark = 1u << 31;

    // A value added by AddPending but not yet placed in its type's run; the
    // device layer's CommitPendingProperties places them.
    struct PendingProperty
    {
        int32_t kind; // 0 float, 1 vector, 2 matrix
        int32_t nameID;
        uint32_t valueOffset;
    };

    explicit ShaderPropertySheet(MemoryLabel label);
    ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& source);

    virtual bool HasDynamicProperties() const { return false; }

    // Replaces the contents by the source's; keeps this sheet's label.
    void CopyFrom(const ShaderPropertySheet& source);
    // Removes every property; keepMemory keeps the storage for reuse.
    void Clear(bool keepMemory = false);
    void Reserve(size_t propertyCount);
    void ReserveValueBytes(size_t bytes);

    // Byte offset of the value of that type, or -1.
    int32_t FindFloat(FastPropertyName name) const { return FindOffset(name, kShaderPropFloat); }
    int32_t FindVector(FastPropertyName name) const { return FindOffset(name, kShaderPropVector); }
    int32_t FindMatrix(FastPropertyName name) const { return FindOffset(name, kShaderPropMatrix); }
    int32_t FindTextureProperty(FastPropertyName name) const { return FindOffset(name, kShaderPropTexture); }
    int32_t FindBuffer(FastPropertyName name) const { return FindOffset(name, kShaderPropBuffer); }
    // Index of the property of that type, or -1.
    int32_t FindPropertyIndex(FastPropertyName name, ShaderPropertyKind type) const;
    // Any type.
    bool HasProperty(FastPropertyName name) const;
    // The device layer's lookup: a texture matches when its assigned
    // dimension is the one asked, or any when kTexDimAny is asked.
    bool FindHit(ShaderPropertyKind type, int32_t nameID, int32_t textureDim, ShaderPropertyHit& hit) const;

    void SetFloat(FastPropertyName name, float value, uint32_t flags = 0);
    void SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags = 0);
    // Writes one component (0-3), adding the property with the default first.
    void SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue, float value, uint32_t flags = 0);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags = 0);
    void SetBuffer(FastPropertyName name, uint32_t buffer, uint32_t flags = 0);

    // Assigns a texture (null clears it) and refreshes _TexelSize and _HDR.
    void SetTexture(FastPropertyName name, const Texture* texture);
    // As SetTexture, then _ST.
    void SetTextureWithScaleOffset(FastPropertyName name, const Texture* texture, const Vector2f& scale, const Vector2f& offset);
    // As SetTextureWithScaleOffset with the unscaled identifier and the data size.
    void SetTextureWithScaleOffsetDataSize(FastPropertyName name, const Texture* texture, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    void SetTextureWithInfo(FastPropertyName name, const TexturePropertyInfo* info);
    void SetTextureId2D(FastPropertyName name, TextureID id, int width, int height, float texelWidth, float texelHeight);
    // Adds a bare texture entry when missing; leaves the companions alone.
    void SetTextureId(FastPropertyName name, TextureID id, int32_t dimension, int32_t auxiliary = 0);
    void SetTextureValue(FastPropertyName name, const TexturePropertyValue& value);
    // Adds a texture entry with its three companions; answers its index.
    int32_t AddTextureProperty(FastPropertyName name, const DefaultTextureDescriptor* defaults);
    // The source must hold a texture of the name.
    void CopyTexturePropertyFrom(const ShaderPropertySheet& source, FastPropertyName name);
    void CopyVectorPropertyFrom(const ShaderPropertySheet& source, int32_t sourceIndex);

    // Array of type 0-2 from count elements of elementSize bytes each (null
    // data: zeros). An existing property keeps its element count; a new one
    // holds at most 1023 elements. Answers the property index, -1 when
    // nothing was set.
    int32_t SetArray(FastPropertyName name, ShaderPropertyKind type, const void* data, uint32_t elementSize, uint32_t count);
    // Adds an array property of count zeroed elements and answers its room,
    // valid until the sheet changes again. An existing property is kept as it
    // is; its room is answered when it holds count elements, else null. A
    // count above 1023 is capped with a warning and answers null, since the
    // caller would write past the room.
    void* AddArray(FastPropertyName name, ShaderPropertyKind type, uint32_t count);

    // Read back in gamma space when the property carries the gamma mark.
    float GetFloat(int32_t index) const;
    Vector4f GetVector(int32_t index) const;
    // First element and element count; (null, 0) for a single value.
    const void* GetArray(int32_t index, uint32_t& count) const;
    // The value when the property is an array of that type, else null.
    const float* GetFloatArrayData(int32_t index) const;
    const Vector4f* GetVectorArrayData(int32_t index) const;
    const Matrix4x4f* GetMatrixArrayData(int32_t index) const;
    const TexturePropertyValue* GetTextureValue(int32_t index) const;

    // Hashes over names and descriptors (layout) and over everything; both 0
    // for an empty sheet. Recomputed only here.
    void ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

    // The block sent to the render thread: typeBounds, names, descriptors,
    // values, hash, layoutHash.
    size_t GetFlattenedSize() const;
    void Flatten(void* destination) const;
    // Points this sheet at a flattened block without copying: the block must
    // outlive the sheet, and setters write into it. A block that does not
    // hold a consistent sheet is refused with an error, leaving the sheet empty.
    bool AttachFlattened(void* block, size_t size);

    // Raw access for the device layer.
    static uint32_t ValueSize(ShaderPropertyKind type);
    static uint32_t OffsetOf(uint32_t descriptor) { return descriptor & kMaxValueBytes; }
    static uint32_t ArraySizeOf(uint32_t descriptor) { return (descriptor >> 20) & kMaxArraySize; }
    const void* GetValue(int32_t index) const { return m_Values.data() + OffsetOf(m_Descriptors[index]); }
    void* GetValue(int32_t index) { return m_Values.data() + OffsetOf(m_Descriptors[index]); }
    uint32_t GetArraySize(int32_t index) const { return ArraySizeOf(m_Descriptors[index]); }
    int32_t GetPropertyCount() const { return m_TypeBounds[kTypeCount]; }
    int32_t GetKindBegin(int type) const { return m_TypeBounds[type]; }
    int32_t GetKindEnd(int type) const { return m_TypeBounds[type + 1]; }
    int32_t GetKindCount(int type) const { return m_TypeBounds[type + 1] - m_TypeBounds[type]; }
    ShaderPropertyKind GetKindOf(int32_t index) const;
    bool IsEmpty() const { return m_TypeBounds[kTypeCount] == 0; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

    dynamic_array<int32_t>& GetNames() { return m_Names; }
    const dynamic_array<int32_t>& GetNames() const { return m_Names; }
    dynamic_array<uint32_t>& GetDescriptors() { return m_Descriptors; }
    const dynamic_array<uint32_t>& GetDescriptors() const { return m_Descriptors; }
    const dynamic_array<uint8_t>& GetValueBytes() const { return m_Values; }
    // typeBounds[1..5]: the end of each type's run, the last one the count.
    int32_t* GetKindBoundaries() { return m_TypeBounds + 1; }
    // Values waiting for CommitPendingProperties.
    void AddPending(ShaderPropertyKind type, int32_t nameID, const void* value);
    dynamic_array<PendingProperty>& GetPending() { return m_Pending; }

protected:
    ~ShaderPropertySheet() override {}

private:
    int32_t FindOffset(FastPropertyName name, ShaderPropertyKind type) const;
    // Adds a property at the end of its type's run with size bytes of zeroed
    // value; -1 (with an error) when the value area would pass its limit.
    int32_t AddNewProperty(int32_t name, ShaderPropertyKind type, uint32_t size, uint32_t count, uint32_t marks);
    int32_t FindOrAdd(int32_t name, ShaderPropertyKind type, uint32_t flags);
    uint8_t* AppendValueBytes(uint32_t size, uint32_t& offset);
    int32_t FindOrAddTextureProperty(int32_t name);
    // Writes one companion vector of a texture entry, linking it first.
    void SetCompanion(int32_t textureIndex, int companion, const Vector4f& value);
    Vector4f GetCompanion(int32_t textureIndex, int companion, const Vector4f& fallback) const;
    void AssignTexture(int32_t name, const Texture* texture, bool unscaledDataSize);
    void WriteScaleOffset(int32_t textureIndex, Vector2f scale, Vector2f offset);

    int32_t m_TypeBounds[kTypeCount + 1] = {};
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t> m_Values;
    uint32_t m_Hash = 0;
    uint32_t m_LayoutHash = 0;
    MemoryLabel m_Label;
    bool m_Flag = true; // copied along; read by nothing yet
    dynamic_array<PendingProperty> m_Pending;
};
