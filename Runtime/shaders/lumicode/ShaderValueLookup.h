#pragma once
// Where a shader parameter or a pass state value finds its value: the
// material's sheet, then the global sheet, then the device's built-in values;
// a value that is nowhere gives a fixed default. The lookups never fail.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

class Matrix4x4f;
class ShaderPropertySheet;
struct Vector4f;

namespace Lumicode
{
// High 32 bits of a source code: where the value came from; low 32 bits: the
// position there (0xFFFFFFFF for no name and not found).
enum ValueSource : uint32_t
{
    kValueFromMaterial = 0,
    kValueFromGlobal = 1,
    kValueFromBuiltin = 2,
    kValueNoName = 3,
    kValueNotFound = 4
};
inline uint32_t SourceOf(uint64_t code) { return static_cast<uint32_t>(code >> 32); }
inline uint32_t SourceIndexOf(uint64_t code) { return static_cast<uint32_t>(code); }

// Each answers the first value and stores the element count in length.
const float* GetFloatValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, int32_t& length, uint64_t* source = nullptr);
const Vector4f* GetVectorValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, int32_t& length, uint64_t* source = nullptr);
const Matrix4x4f* GetMatrixValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, int32_t& length, uint64_t* source = nullptr);
// A texture entry matches when it holds a texture and, unless dimension is
// kTexDimAny, one of that dimension.
const ShaderTextureValue* GetTextureValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, int32_t dimension, uint64_t* source = nullptr);
// A buffer entry counts when it is not 0.
const uint32_t* GetBufferValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name, uint64_t* source = nullptr);

// The plain float a state value reads (first element).
inline float GetFloatValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t name)
{
    int32_t length;
    return *GetFloatValue(material, global, name, length);
}

// {unit, sampler, texture}: the entry's texture, or the device's default
// texture of the entry's dimension when it has none.
void MakeTextureBinding(const ShaderTextureValue& entry, int32_t unit, int32_t sampler, GfxTextureParam& binding);

// Writes "_Time", "_SinTime", "_CosTime", "_PiTime" and "norva_DeltaTime"
// into the device's built-in vectors from the time manager (timeOverride,
// when 0 or more, stands for the current time).
void SetBuiltinTimeValues(float timeOverride = -1.0f);
// The same from given times; the deltas are clamped to 0.005 .. 0.2.
void SetBuiltinTimeValues(float time, float deltaTime, float smoothDeltaTime);
} // namespace Lumicode
