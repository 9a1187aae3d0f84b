#pragma once
// The GPU program of the OpenGL ES device: one GLSL text holding every stage
// of a pass, cut into stages, patched for the driver, compiled and linked
// into one GL program whose vertex inputs are bound to the engine's
// channels, and whose uniforms, blocks and samplers are discovered into
// the program's parameters. Plain uniforms go through a value cache so
// unchanged values cost no GL call. Built from text only, never from
// stored binaries.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

class GfxDeviceGLES;
class GLLayerGLES;
class GpuProgramParameters;
class UsedPropertyNames;

// The program kind by which the device recognises its GLSL programs.
enum { kGlslProgramKind = 6 };

// The attribute names the shader compilers write, and the channel each feeds.
struct VertexAttributeNameGLES
{
    const char* name;
    int channel;
};
extern const VertexAttributeNameGLES kVertexAttributeNames[18];

// The five stage texts of one program text.
struct GlslStageTexts
{
    std::string vertex, fragment, geometry, hull, domain;
};
GlslStageTexts SplitGlslStages(const std::string& source);
// Leading "#version" and "#extension" lines (with the white space around them).
size_t GlslHeaderLength(const std::string& text);
std::string InsertAfterGlslHeader(const std::string& text, const char* insert);
// The fragment text as compiled: a default precision at ES levels.
std::string PrepareFragmentSource(const std::string& text, int level, bool highpFragment, bool adreno);
// The engine name of a GLSL built-in matrix, or the bare name after
// "hlslcc_zcmp"; null for any other name.
const char* MapBuiltinUniformName(const char* name);

class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(const std::string& source, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    GLuint GetGLProgram() const { return m_Program; }
    bool HasStage(int stage) const { return stage >= 0 && stage < 6 && m_Stages[stage]; }
    bool UsesTessellation() const { return m_Stages[4] || m_Stages[5]; }
    int GetPatchVertices() const { return m_PatchVertices; }
    int GetGeometryInput() const { return m_GeometryInput; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }

    // Makes the program current and uploads the packed values.
    void ApplyParameters(GfxDeviceGLES& device, const GpuProgramParameters& params, const uint8_t* values);

private:
    bool Create(const std::string& source, const char* shaderName);
    bool CompileAndLink(GLLayerGLES& api, const GlslStageTexts& texts);
    bool BindAttributes(GLLayerGLES& api, const std::string& vertexText);
    const uint8_t* ApplySection(GfxDeviceGLES& device, const GpuProgramParameters& params, int bufferIndex, uint32_t cacheIndex,
                                uint32_t firstParam, const uint8_t* pos);

    UniformValueCache m_Cache;
    GLuint m_Shaders[6] = {};
    bool m_Stages[6] = {};
    GLuint m_Program = 0;
    int m_GeometryInput = 0;
    int m_PatchVertices = 0;
    uint32_t m_ChannelMask = 0;
};

// What a GLSL uniform type is to the engine: a value or matrix of a base
// type (0 float, 1 int, 2 bool, 5 unsigned) and shape, a texture of a
// dimension, an image, an atomic counter, or nothing it uses.
enum ParamClass { kClassValue, kClassMatrix, kClassTexture, kClassImage, kClassCounter, kClassIgnored };
struct GLSLTypeInfo
{
    ParamClass kind;
    int baseType;
    int rows;
    int columns;
    int dimension;
};
GLSLTypeInfo ClassifyGLType(GLenum type);

// Fills a program's parameters from a linked GL program.
void FillGLSLParameters(GLLayerGLES& api, GLuint program, GpuProgramParameters& params, UsedPropertyNames* usedNames);

// The factory the program table calls for GLSL program types.
GpuProgram* CreateGlslGpuProgramGLES(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output);
