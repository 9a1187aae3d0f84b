#pragma once
// The engine's built-in shader parameter names. Shaders name per-draw and
// per-frame values (matrices, lights, fog, time, shadows, default textures)
// by fixed names; they are recognised once, when names are registered, so
// that each later use is an index into the device's built-in value arrays.
#include <cstdint>
#include <string>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum
{
    kBuiltinVectorCount = 110,
    kBuiltinMatrixCount = 19,
    kBuiltinTextureCount = 22
};

// Kind bits of a property id that names a built-in value.
enum : uint32_t
{
    kBuiltinVectorBit = 0x40000000u,
    kBuiltinMatrixBit = 0x80000000u,
    kBuiltinTextureBits = 0xC0000000u
};

// Builds the lookup tables; a second call does nothing.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// Byte-exact lookups; on a hit the index is written when index is not null.
bool FindBuiltinVectorParam(const char* name, int* index);
bool FindBuiltinMatrixParam(const char* name, int* index);
bool FindBuiltinTextureParam(const char* name, int* index);
bool FindBuiltinPerDrawMatrixParam(const char* name, int* index);

// Records where a program takes one of the six per-draw matrices; true when
// the name is one of them.
bool TryBindBuiltinPerDrawMatrix(BuiltinMatrixBindings& bindings, const char* name, int paramIndex,
                                 int rows, int cols, int cbKey, uint8_t flags);

// Names by index; "<noninit>" outside the table.
const char* GetBuiltinPerDrawMatrixName(int index);
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinTextureName(int index);

// 1 for plain entries; the element count at the first index of an array entry.
int GetBuiltinVectorArraySize(int index);
int GetBuiltinMatrixArraySize(int index);

// Collects the bodies of every "#ifdef <keyword>" block of a GLSL source, the
// matching "#endif" found with nesting. remainder (when given) receives the
// text outside those blocks.
std::string ExtractIfdefBlocks(const char* keyword, const std::string& source, std::string* remainder);

bool IsArrayUniformName(const char* name, int length, int arraySize, bool* endsWithIndexZero);

std::string ToUpperASCII(const std::string& text);

class GpuProgramParameters;

// Last uploaded uniform values of one GLSL program: offsets in floats per
// value parameter, values start as NaN so the first upload always happens.
struct UniformValueCache
{
    dynamic_array<uint32_t> offsets;
    dynamic_array<float> values;
};
void BuildUniformValueCache(UniformValueCache& cache, const GpuProgramParameters& params);
