#pragma once
// What one GPU program reads from the engine, and the compact value buffer
// built from it before every draw. The buffer format is shared with the
// render-thread command stream and the device programs:
//   per value section (global, then each constant buffer): records
//     {(count << 16) | position, count elements}, closed by 0x0000FFFF;
//   texture section: count, then {texture index, sampler index, texture id};
//   buffer section: {position, buffer value} pairs;
//   0xFFFFFFFF.
#include <cstdint>
#include <vector>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

enum : uint32_t
{
    kValueSectionEnd = 0x0000FFFFu,
    kValueBufferEnd = 0xFFFFFFFFu
};

// Sorted distinct property ids that a pass reads.
class UsedPropertyNames
{
public:
    // Only plain names (-1 or below 0x40000000) are kept.
    void Add(int32_t nameID);
    bool Contains(int32_t nameID) const;
    const std::vector<int32_t>& GetIDs() const { return m_IDs; }
private:
    std::vector<int32_t> m_IDs;
};

// Values taken from shared sources while a reusable command list is recorded;
// the display list patches them before each replay.
struct GpuProgramPatchEntry
{
    int32_t sourceIndex;
    int32_t nameID;
    uintptr_t destination;
    int32_t textureIndex;
    uint16_t count;
    uint16_t samplerIndex;
};

struct GpuProgramPatchRecorder
{
    enum { kFloat, kVector, kMatrix, kTexture, kBuffer, kKindCount };
    std::vector<GpuProgramPatchEntry> lists[kKindCount];
    int32_t totals[kKindCount] = {};
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_ArraySize;
        int32_t m_Type;
        uint8_t m_RowCount;
        uint8_t m_ColCount;
        uint8_t m_Flags; // bit 0 matrix

        bool IsMatrix() const { return (m_Flags & 1) != 0; }
        // Bytes of one element in the value buffer.
        uint32_t ElementSize() const { return IsMatrix() ? 64 : (m_ColCount == 1 ? 4 : 16); }
    };
    struct TextureParameter
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_SamplerIndex;
        int32_t m_Dim;
    };
    struct UAVParameter
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_OriginalIndex;
    };
    struct BufferParameter
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_ValueA;
        int32_t m_ValueB;
    };
    struct ConstantBuffer
    {
        int32_t m_Name = -1;
        dynamic_array<ValueParameter> m_ValueParams{kMemDynamicArray};
        int32_t m_Size = 0;
        int32_t m_BindIndex = -1;
        int32_t m_Kind = 0; // 1: instancing buffer, filled per draw from a sheet
        uint32_t m_FloatCount = 0;
        uint32_t m_VectorCount = 0;
        uint32_t m_MatrixCount = 0;
    };
    typedef dynamic_array<ValueParameter> ValueParameterArray;

    GpuProgramParameters();

    void AddVectorParam(const char* name, int index, int arraySize, int type, int dimension, int cbIndex, UsedPropertyNames* names);
    void AddMatrixParam(const char* name, int index, int arraySize, int type, int rows, int cols, int cbIndex, uint8_t flags, UsedPropertyNames* names);
    void AddTextureParam(const char* name, int index, int samplerIndex, int dim, UsedPropertyNames* names);
    void AddUAVParam(const char* name, int index, int originalIndex, UsedPropertyNames* names);
    void AddBufferParam(const char* name, int index, UsedPropertyNames* names, int valueA = -1, int valueB = -1);
    // The same under a name id; -1 leaves the position without a name.
    void AddBufferParamID(int32_t nameID, int index, UsedPropertyNames* names, int valueA = -1, int valueB = -1);
    void AddAtomicCounterBinding(int32_t binding) { m_AtomicCounterBindings.push_back(binding); }
    const std::vector<int32_t>& GetAtomicCounterBindings() const { return m_AtomicCounterBindings; }
    // Appends a constant buffer; its size is rounded up to 16 bytes. Returns
    // its position, or -1 (with an error) for a size outside 0 to 65,535.
    // Array sizes of parameters are held to the same range.
    int AddConstantBuffer(const char* name, int size, int bindIndex, int kind);
    // Kind a loader gives a constant buffer of this name.
    static int ConstantBufferKindForName(const char* name);

    // Sorts the value lists and computes the counts and the reserve size.
    void MakeReady();

    // Appends this program's value buffer. Reads built-in values from the
    // main device. usedDefaultTexture (when given) is set when a texture fell
    // back to the missing-texture default.
    void PrepareValues(const ShaderPropertySheet* localSheet, const ShaderPropertySheet* globalSheet,
                       dynamic_array<uint8_t>& out, uintptr_t baseOffset,
                       GpuProgramPatchRecorder* patches, bool* usedDefaultTexture) const;
    // Device-side variant that applies one sheet: absent values write nothing.
    void PrepareValuesFromSheet(const ShaderPropertySheet* sheet, dynamic_array<uint8_t>& out) const;

    const ValueParameterArray& GetValueParams() const { return m_ValueParams; }
    ValueParameterArray& GetValueParams() { return m_ValueParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<UAVParameter>& GetUAVParams() const { return m_UAVParams; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    std::vector<ConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    const BuiltinMatrixBindings& GetBuiltinMatrixBindings() const { return m_BuiltinMatrices; }

    uint32_t GetFloatCount() const { return m_FloatCount; }
    uint32_t GetVectorCount() const { return m_VectorCount; }
    uint32_t GetMatrixCount() const { return m_MatrixCount; }
    uint32_t GetValueBufferReserveSize() const { return m_ReserveSize; }

private:
    ValueParameterArray* ValueListFor(int cbIndex);

    uint32_t m_FloatCount;
    uint32_t m_VectorCount;
    uint32_t m_MatrixCount;
    uint32_t m_ReserveSize;
    ValueParameterArray m_ValueParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<UAVParameter> m_UAVParams;
    dynamic_array<BufferParameter> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    dynamic_array<std::pair<int32_t, int32_t>> m_ImageBindings;
    std::vector<int32_t> m_AtomicCounterBindings;
    BuiltinMatrixBindings m_BuiltinMatrices;
};

// Reads the texture section at pos and binds it on the device; returns the
// position after the section.
class GfxDevice;
const uint8_t* ApplyTextureRecords(const uint8_t* pos, GfxDevice& device, ShaderType stage);
