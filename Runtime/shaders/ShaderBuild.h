#pragma once
// Turning a shader's parsed form into its runtime form: properties into the
// default sheet, sub-shaders, passes with their converted state, pass
// references resolved by name, and per stage the variants with their GPU
// programs and parameters (from the program-blob records they name).
#include <cstdint>
#include <vector>

#include "Runtime/core/object/PPtr.h"

class Shader;
class GpuProgramParameters;
class UsedPropertyNames;
struct SerializedShader;
struct SerializedSubProgram;
struct SerializedVectorParameter;
struct SerializedMatrixParameter;
namespace Lumicode
{
class Shader;
class SubProgram;
} // namespace Lumicode

// Null when no sub-shader is usable (reported unless the shader asks not).
Lumicode::Shader* BuildRuntimeShader(const SerializedShader& parsed, std::vector<PPtr<Shader>>& dependencies, bool baked, Shader* owner);

// A shader found by name: among the dependencies when baked, else through
// the script mapper. A found shader that still needs building is built.
Shader* FindReferencedShader(const char* name, std::vector<PPtr<Shader>>& dependencies, bool baked);

// Whether the current device can run programs of this type.
bool CheckGpuProgramType(int32_t type, const Shader* owner);

// One variant, or null when it does not suit the device (see the messages).
Lumicode::SubProgram* BuildSubProgram(const SerializedSubProgram& sub, UsedPropertyNames* propertyNames, Shader* owner);

void AddProgramParameters(GpuProgramParameters& params, const std::vector<SerializedMatrixParameter>& matrices,
                          const std::vector<SerializedVectorParameter>& vectors, int32_t bufferIndex, UsedPropertyNames* names);
