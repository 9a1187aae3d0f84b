/*
 * Turns one combined GLSL source into a linked GL program, records the uniforms, textures, images
 * and buffers that program exposes, and later plays a packed value stream into it. Creation splits
 * the text into stages, patches the headers, compiles, binds attributes and links; the linked
 * program is then queried to fill GpuProgramParameters, from which the uniform cache is built.
 * ApplyParameters reads its stream by position in those same parameter lists, so whatever writes
 * the stream has to agree with what discovery recorded. A program counts as unsupported until
 * creation has run to its end.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

// Several spellings share one channel number. Rows run in ascending channel order and
// BindAttributes walks them from the top, so attribute locations rise with the channel; reordering
// rows would change the locations a program gets.
const VertexAttributeNameGLES kVertexAttributeNames[18] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0},        {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},          {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3},        {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5},        {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

namespace
{
// Longest name read back from the driver.
constexpr GLsizei kMaxNameLength = 1024;
// Bounds resource counts and storage bindings a driver reports.
constexpr GLint kMaxResources = 4096;
// Value records compare against the cache up to this many words.
constexpr uint32_t kMaxCachedWords = 64;

// Text made only of blanks becomes an empty string, which CompileAndLink takes as an absent stage.
// Carriage returns are not in the blank set, so a text ending in "}\r\n" ends in "}\r" afterwards.
std::string Trim(const std::string& text)
{
    const char* blanks = " \n\t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A text shorter than the prefix is handled without a length check: strncmp stops at the text's
// terminator and reports a difference there.
bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The size test has to come first, since text.size() - n would wrap around for a text shorter
    // than the suffix.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

struct BuiltinNameRow
{
    const char* glsl;
    const char* engine;
};
// MapBuiltinUniformName compares whole names, so gl_ModelViewMatrix does not catch
// gl_ModelViewMatrixTranspose and the order of the rows does not matter.
const BuiltinNameRow kBuiltinMatrixUniformNames[] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
};

} // namespace

// The values are kind, base type, rows, columns and texture dimension, in that order. Base type 0
// is float, 1 int, 2 bool and 5 unsigned int; ApplySection tests only for 0 and converts the
// others from float to integer.
GLSLTypeInfo ClassifyGLType(GLenum type)
{
    switch (type)
    {
        case GL_INT: return {kClassValue, 1, 1, 1, 0};
        case GL_INT_VEC2: return {kClassValue, 1, 1, 2, 0};
        case GL_INT_VEC3: return {kClassValue, 1, 1, 3, 0};
        case GL_INT_VEC4: return {kClassValue, 1, 1, 4, 0};
        case GL_UNSIGNED_INT: return {kClassValue, 5, 1, 1, 0};
        case GL_UNSIGNED_INT_VEC2: return {kClassValue, 5, 1, 2, 0};
        case GL_UNSIGNED_INT_VEC3: return {kClassValue, 5, 1, 3, 0};
        case GL_UNSIGNED_INT_VEC4: return {kClassValue, 5, 1, 4, 0};
        case GL_FLOAT: return {kClassValue, 0, 1, 1, 0};
        case GL_FLOAT_VEC2: return {kClassValue, 0, 1, 2, 0};
        case GL_FLOAT_VEC3: return {kClassValue, 0, 1, 3, 0};
        case GL_FLOAT_VEC4: return {kClassValue, 0, 1, 4, 0};
        case GL_BOOL: return {kClassValue, 2, 1, 1, 0};
        case GL_BOOL_VEC2: return {kClassValue, 2, 1, 2, 0};
        case GL_BOOL_VEC3: return {kClassValue, 2, 1, 3, 0};
        case GL_BOOL_VEC4: return {kClassValue, 2, 1, 4, 0};
        case GL_FLOAT_MAT2: return {kClassMatrix, 0, 2, 2, 0};
        case GL_FLOAT_MAT3: return {kClassMatrix, 0, 3, 3, 0};
        case GL_FLOAT_MAT4: return {kClassMatrix, 0, 4, 4, 0};
        // GL names non-square matrices by columns first, while this table stores rows first.
        // GL_FLOAT_MAT2x3 has two columns of three rows, hence 3, 2 here.
        case GL_FLOAT_MAT2x3: return {kClassMatrix, 0, 3, 2, 0};
        case GL_FLOAT_MAT2x4: return {kClassMatrix, 0, 4, 2, 0};
        case GL_FLOAT_MAT3x2: return {kClassMatrix, 0, 2, 3, 0};
        case GL_FLOAT_MAT3x4: return {kClassMatrix, 0, 4, 3, 0};
        case GL_FLOAT_MAT4x2: return {kClassMatrix, 0, 2, 4, 0};
        case GL_FLOAT_MAT4x3: return {kClassMatrix, 0, 3, 4, 0};
        // Shadow, integer and multisample samplers share the result of the plain sampler, so the
        // recorded texture parameter carries only the dimension and not the sampler flavour.
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_SAMPLER_2D_MULTISAMPLE:
        case GL_INT_SAMPLER_2D_MULTISAMPLE:
        case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
            return {kClassTexture, 0, 0, 0, kTexDim2D};
        case GL_SAMPLER_3D:
        case GL_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_3D:
            return {kClassTexture, 0, 0, 0, kTexDim3D};
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_CUBE:
        case GL_UNSIGNED_INT_SAMPLER_CUBE:
            return {kClassTexture, 0, 0, 0, kTexDimCube};
        case GL_SAMPLER_2D_ARRAY: return {kClassTexture, 0, 0, 0, kTexDim2DArray};
        case GL_SAMPLER_CUBE_MAP_ARRAY: return {kClassTexture, 0, 0, 0, kTexDimCubeArray};
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
            return {kClassImage, 0, 0, 0, 0};
        case GL_UNSIGNED_INT_ATOMIC_COUNTER: return {kClassCounter, 0, 0, 0, 0};
        // A type that is not listed is not an error: it comes back as ignored and the switch in
        // FillGLSLParameters drops the uniform without a message.
        default: return {kClassIgnored, 0, 0, 0, 0};
    }
}

// Text outside the stage blocks is shared and is put in front of each stage, so a version line or
// common declarations need to appear only once in the source. The stage text follows it, and the
// joined result is trimmed.
GlslStageTexts SplitGlslStages(const std::string& source)
{
    GlslStageTexts texts;
    // The two strings take turns as input and remainder, so each call searches only what the
    // previous ones left over. After the fifth call the final remainder is in rest, which is why
    // shared refers to it.
    std::string rest;
    const std::string vertex = ExtractIfdefBlocks("VERTEX", source, &rest);
    std::string after;
    const std::string fragment = ExtractIfdefBlocks("FRAGMENT", rest, &after);
    const std::string geometry = ExtractIfdefBlocks("GEOMETRY", after, &rest);
    const std::string domain = ExtractIfdefBlocks("DOMAIN", rest, &after);
    const std::string hull = ExtractIfdefBlocks("HULL", after, &rest);
    const std::string& shared = rest;
    texts.vertex = Trim(shared + vertex);
    texts.fragment = Trim(shared + fragment);
    // The optional stages are kept only when their block holds more than two characters. Without
    // this test the shared text alone would make them non-empty, and CompileAndLink would compile
    // a stage the shader does not have.
    if (geometry.size() > 2)
        texts.geometry = Trim(shared + geometry);
    if (domain.size() > 2)
        texts.domain = Trim(shared + domain);
    if (hull.size() > 2)
        texts.hull = Trim(shared + hull);
    return texts;
}

// Gives the offset just past the leading version and extension lines and the blanks around them.
// For "#version 300 es\nvoid main()" the directive takes 15 characters and its newline one, so the
// result is 16. Any other directive or a comment ends the header, and text without a header gives
// the length of its leading blanks.
size_t GlslHeaderLength(const std::string& text)
{
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    };
    skipBlanks();
    while (at < text.size() && text[at] == '#' && (text.compare(at + 1, 3, "ext") == 0 || text.compare(at + 1, 3, "ver") == 0))
    {
        const size_t end = text.find('\n', at);
        // A directive on the last line without a newline makes the whole text header;
        // InsertAfterGlslHeader then supplies the missing line break.
        at = end == std::string::npos ? text.size() : end + 1;
        skipBlanks();
    }
    return at;
}

// GLSL wants the version directive ahead of other code, so additions cannot simply go to the front
// of the text. The inserted string has to end in its own newline, because the rest of the source
// is appended directly behind it.
std::string InsertAfterGlslHeader(const std::string& text, const char* insert)
{
    const size_t header = GlslHeaderLength(text);
    std::string result = text.substr(0, header);
    // The header may end in indentation or in an unterminated directive. Without this break the
    // inserted text would continue that line, and a define placed there would not start a line of
    // its own.
    if (!result.empty() && result.back() != '\n')
        result += '\n';
    result += insert;
    result.append(text, header, std::string::npos);
    return result;
}

// Both additions go to the same spot behind the header, so the one made last ends up first: with
// both present, the Adreno define stands above the precision statement.
std::string PrepareFragmentSource(const std::string& text, int level, bool highpFragment, bool adreno)
{
    std::string result = text;
    // GLSL ES fragment shaders have no default precision for float, so a shader that declares
    // float variables without one fails to compile. A highp or mediump statement found anywhere in
    // the text is left in charge.
    if (IsGfxLevelES(level) && result.find("precision highp float") == std::string::npos &&
        result.find("precision mediump float") == std::string::npos)
        result = InsertAfterGlslHeader(result, highpFragment ? "precision highp float;\n" : "precision mediump float;\n");
    if (adreno)
        result = InsertAfterGlslHeader(result, "#define NORVA_ADRENO_ES3 1\n");
    return result;
}

// Returns null when the name needs no mapping. A table hit points to a constant, but a prefix hit
// points into the caller's own string and is valid only as long as that string is.
const char* MapBuiltinUniformName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const BuiltinNameRow& row : kBuiltinMatrixUniformNames)
        if (std::strcmp(name, row.glsl) == 0)
            return row.engine;
    // The prefix is 11 characters long, so "hlslcc_zcmpShadowMap" maps to "ShadowMap".
    if (StartsWith(name, "hlslcc_zcmp"))
        return name + 11;
    return nullptr;
}

// ---- Parameter discovery --------------------------------------------------------

void FillGLSLParameters(GLLayerGLES& api, GLuint program, GpuProgramParameters& params, UsedPropertyNames* usedNames)
{
    // Expects a linked program. Uniform blocks and atomic counter bindings are collected first
    // because the uniform loop refers to both by GL index; storage blocks come last because they
    // are paired with counters that the loop finds.
    const GLFunctionsGLES& gl = api.Api();
    const GraphicsCapsGLES& caps = api.CapsGL();
    char name[kMaxNameLength + 1];

    // GL block index to the parameters' buffer position (-1 when refused).
    std::vector<int> blockBuffers;
    if (caps.hasUniformBuffer)
    {
        GLint blocks = 0;
        gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            gl.glGetActiveUniformBlockName(program, static_cast<GLuint>(i), kMaxNameLength, &length, name);
            // The reported length is used as an array index, so it is clamped first. The buffer
            // has one element more than kMaxNameLength, which leaves room for the terminator at
            // the upper bound.
            name[std::clamp<GLsizei>(length, 0, kMaxNameLength)] = '\0';
            GLint size = 0;
            gl.glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            // One entry is pushed per GL block, refused or not, so that a uniform's block index
            // can be used directly as an index into blockBuffers.
            blockBuffers.push_back(params.AddConstantBuffer(name, size, i, GpuProgramParameters::ConstantBufferKindForName(name)));
            // Block i is tied to binding point i, the same number handed to AddConstantBuffer
            // above. The two must stay equal for buffers to reach the right block.
            gl.glUniformBlockBinding(program, static_cast<GLuint>(i), static_cast<GLuint>(i));
        }
    }

    // Atomic counter buffers and storage blocks need the program interface
    // queries of compute-capable contexts.
    const bool storage = caps.hasComputeShader && gl.glGetProgramInterfaceiv != nullptr && gl.glGetProgramResourceiv != nullptr &&
                         gl.glGetProgramResourceName != nullptr;
    auto resourceCount = [&gl, program](GLenum kind) {
        GLint n = 0;
        gl.glGetProgramInterfaceiv(program, kind, GL_ACTIVE_RESOURCES, &n);
        return std::clamp<GLint>(n, 0, kMaxResources);
    };
    auto resourceInt = [&gl, program](GLenum kind, GLint index, GLenum property) {
        // GL leaves the output untouched when a query fails, so -1 survives as "none". The
        // callers' range checks for counter indices and storage bindings turn it away.
        GLint value = -1;
        gl.glGetProgramResourceiv(program, kind, static_cast<GLuint>(index), 1, &property, 1, nullptr, &value);
        return value;
    };
    if (storage)
    {
        // Bindings are added in GL's counter buffer order, since the uniform loop later uses a
        // counter's buffer index as a position in this list.
        const GLint counterBuffers = resourceCount(GL_ATOMIC_COUNTER_BUFFER);
        for (GLint i = 0; i < counterBuffers; ++i)
            params.AddAtomicCounterBinding(resourceInt(GL_ATOMIC_COUNTER_BUFFER, i, GL_BUFFER_BINDING));
    }
    // Counters that name a storage block: name id, counter binding, offset.
    struct CounterEntry
    {
        int32_t nameID;
        int32_t binding;
        int32_t offset;
    };
    std::vector<CounterEntry> counters;

    GLint uniforms = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    int textureUnit = 0;
    for (GLint i = 0; i < uniforms; ++i)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, static_cast<GLuint>(i), kMaxNameLength, &length, &arraySize, &type, name);
        name[std::clamp<GLsizei>(length, 0, kMaxNameLength)] = '\0';
        // Built-in uniforms are maintained by GL itself and cannot be set through a location, so
        // they get no parameter.
        if (StartsWith(name, "gl_"))
            continue;
        GLint location = gl.glGetUniformLocation(program, name);
        GLint blockIndex = -1;
        // Block members and atomic counters have no location. For them the variable is reused for
        // the offset inside their buffer, so what is recorded as a parameter's index is a location
        // in the default block and a byte offset elsewhere. An atomic counter keeps block index
        // -1.
        if (location == -1 && caps.hasUniformBuffer)
        {
            const GLuint index = static_cast<GLuint>(i);
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
        }
        const GLint counterIndex =
            blockIndex < 0 && storage && type == GL_UNSIGNED_INT_ATOMIC_COUNTER ? resourceInt(GL_UNIFORM, i, GL_ATOMIC_COUNTER_BUFFER_INDEX) : -1;

        std::string uniformName(name);
        GLSLTypeInfo info = ClassifyGLType(type);
        uint8_t flags = 1;
        // Matrices may arrive as vector arrays whose name carries the shape in a 13-character
        // prefix. "hlslcc_mtx4x4World[0]" with array size 4 becomes a 4x4 matrix called "World".
        // The size test keeps name[10] and name[12] in range and leaves at least one character
        // after the prefix is removed.
        if (StartsWith(name, "hlslcc_mtx") && uniformName.size() > 13)
        {
            const int rows = name[10] - '0';
            const int columns = name[12] - '0';
            if (rows >= 2 && rows <= 4 && columns >= 2 && columns <= 4)
            {
                info = {kClassMatrix, 0, rows, columns, 0};
                // Bit value 2 tells ApplySection to upload the matrix with the vector calls,
                // because GL sees an array of vectors and would reject glUniformMatrix on it.
                flags = 3;
            }
            // Turns the vector count into a matrix count: 4 vectors of a 4x4 give 1 and 8 give 2.
            // With 1, the "[0]" is dropped below and the parameter is a single matrix; with 2 it
            // stays and marks an array.
            arraySize = columns > 0 ? arraySize / columns : 0;
            uniformName.erase(0, 13);
            if (arraySize == 1 && EndsWith(uniformName, "[0]"))
                uniformName.resize(uniformName.size() - 3);
        }
        // GL reports an array under the name of its first element. A one-element array therefore
        // keeps size 1, while a plain value is recorded with size 0. A size above one without the
        // index cannot be expressed as a parameter and is reported and skipped.
        const bool endsWithIndex = EndsWith(uniformName, "[0]");
        if (endsWithIndex || arraySize > 1)
        {
            if (!endsWithIndex)
            {
                ErrorString(Format("GLSL: unsupported array parameter '%s'", uniformName.c_str()));
                continue;
            }
            uniformName.resize(uniformName.size() - 3);
        }
        else
        {
            arraySize = 0;
            if (const char* mapped = MapBuiltinUniformName(uniformName.c_str()))
                uniformName = mapped;
        }

        const int bufferIndex = blockIndex >= 0 && blockIndex < static_cast<GLint>(blockBuffers.size()) ? blockBuffers[blockIndex] : -1;
        // Members of a block that AddConstantBuffer refused are dropped; with buffer index -1 they
        // would pass for default-block uniforms and their offset would be used as a location.
        if (blockIndex >= 0 && bufferIndex < 0)
            continue;
        switch (info.kind)
        {
            case kClassValue:
                params.AddVectorParam(uniformName.c_str(), location, arraySize, info.baseType, info.columns, bufferIndex, usedNames);
                break;
            case kClassMatrix:
                params.AddMatrixParam(uniformName.c_str(), location, arraySize, 0, info.rows, info.columns, bufferIndex, flags, usedNames);
                break;
            case kClassTexture:
                // glUniform1i writes to the current program, so this one has to be current before
                // its sampler is pointed at a unit. Units are handed out from 0 in the order the
                // samplers are discovered.
                UseProgramGLES(api, program, false, 0);
                gl.glUniform1i(location, textureUnit);
                params.AddTextureParam(uniformName.c_str(), textureUnit, -1, info.dimension, usedNames);
                ++textureUnit;
                break;
            case kClassImage:
            {
                // An image's unit comes from the binding layout in the shader, and OpenGL ES does
                // not let it be changed through glUniform1i, so it is read back instead of
                // assigned.
                GLint unit = 0;
                gl.glGetUniformiv(program, location, &unit);
                params.AddUAVParam(uniformName.c_str(), unit, unit, usedNames);
                break;
            }
            case kClassCounter:
            {
                const std::vector<int32_t>& bindings = params.GetAtomicCounterBindings();
                // Only counters named after a buffer are kept: "particles_counter" belongs to the
                // buffer "particles". The suffix is 8 characters and something must remain before
                // it. The index check guards the lookup in bindings.
                if (!storage || uniformName.size() <= 8 || !EndsWith(uniformName, "_counter") || counterIndex < 0 ||
                    static_cast<size_t>(counterIndex) >= bindings.size())
                    break;
                uniformName.resize(uniformName.size() - 8);
                counters.push_back(CounterEntry{GetShaderPropertyID(uniformName.c_str()), bindings[size_t(counterIndex)], location});
                break;
            }
            default:
                break;
        }
    }

    if (storage)
    {
        // A table by binding; bindings no block takes stay without a name.
        struct StorageEntry
        {
            int32_t nameID = -1;
            int32_t binding = 0;
            int32_t counterBinding = -1;
            int32_t counterOffset = -1;
        };
        std::vector<StorageEntry> table;
        const GLint blocks = resourceCount(GL_SHADER_STORAGE_BLOCK);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), kMaxNameLength, &length, name);
            name[std::clamp<GLsizei>(length, 0, kMaxNameLength)] = '\0';
            const GLint binding = resourceInt(GL_SHADER_STORAGE_BLOCK, i, GL_BUFFER_BINDING);
            // The binding becomes an index into table, so the limit also bounds how far a driver's
            // answer can make the table grow.
            if (binding < 0 || binding >= kMaxResources)
            {
                ErrorString(Format("GLSL: storage block '%s' has binding %d outside 0 to %d", name, int(binding), kMaxResources - 1));
                continue;
            }
            StorageEntry entry;
            entry.nameID = GetShaderPropertyID(name);
            entry.binding = binding;
            // A block without a counter keeps counter binding -1 but has offset 0, unlike the
            // table's empty slots, where both are -1.
            entry.counterOffset = 0;
            auto counter = std::find_if(counters.begin(), counters.end(), [&](const CounterEntry& c) { return c.nameID == entry.nameID; });
            if (counter != counters.end())
            {
                entry.counterBinding = counter->binding;
                entry.counterOffset = counter->offset;
                // A matched counter is removed, so what is left in the list after this loop has no
                // storage block of its own name.
                counters.erase(counter);
            }
            // Blocks can arrive in any binding order. Bindings 0 and 2 give a table of three
            // entries, with slot 1 left at its defaults. If two blocks report the same binding,
            // the later one replaces the earlier.
            if (static_cast<size_t>(binding) >= table.size())
                table.resize(size_t(binding) + 1);
            table[size_t(binding)] = entry;
        }
        for (const StorageEntry& entry : table)
            params.AddBufferParamID(entry.nameID, entry.binding, usedNames, entry.counterBinding, entry.counterOffset);
        // Counters without a matching block still become buffer parameters, with -1 in place of a
        // storage binding.
        for (const CounterEntry& counter : counters)
            params.AddBufferParamID(counter.nameID, -1, usedNames, counter.binding, counter.offset);
    }
    params.MakeReady();
}

// ---- Creation --------------------------------------------------------------------

GlslGpuProgramGLES::GlslGpuProgramGLES(const std::string& source, CreateGpuProgramOutput& output)
{
    // A constructor has no return value, so failure is reported through m_NotSupported: it is set
    // first and cleared only on the last line, which lets the early returns leave the object
    // unsupported.
    m_Kind = kGlslProgramKind;
    m_NotSupported = true;
    if (source.empty())
        return;
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr)
        return;
    GLLayerGLES& api = device->Api();
    int32_t& channelMask = output.CreateIntOutput();
    // The output is zeroed before compiling, so a failed creation reports no vertex channels even
    // if BindAttributes had already set bits in m_ChannelMask.
    channelMask = 0;
    if (!Create(source, output.GetShaderName()))
    {
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", output.GetShaderName());
        return;
    }
    channelMask = static_cast<int32_t>(m_ChannelMask);
    GpuProgramParameters& params = output.CreateParams();
    // Discovery sets sampler units with glUniform1i, which needs the program to be current. The
    // patch size is known by now because CompileAndLink reads it after linking.
    UseProgramGLES(api, m_Program, UsesTessellation(), m_PatchVertices);
    FillGLSLParameters(api, m_Program, params, output.GetUsedNames());
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
        device->UpdateConstantBuffer(cb.m_Name, static_cast<size_t>(cb.m_Size), nullptr);
    BuildUniformValueCache(m_Cache, params);
    const int maxUnits = std::min(api.CapsGL().maxTextureUnits, static_cast<int32_t>(GLLayerGLES::kMaxTextureUnits));
    // The limit is the smaller of the driver's unit count and the size the GL layer supports. With
    // limits of 16 and 32, a program with 17 textures is linked and has its parameters filled but
    // stays unsupported.
    if (static_cast<int>(params.GetTextureParams().size()) > maxUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", output.GetShaderName());
        return;
    }
    m_NotSupported = false;
}

// The GL objects belong to this instance. Shaders are kept after linking, and after a failed
// compile too, so this is where they are released. Without a device no GL call can be made and the
// names are simply dropped.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr)
        return;
    GLLayerGLES& api = device->Api();
    for (GLuint& shader : m_Shaders)
        if (shader != 0)
            api.DeleteShader(shader);
    if (m_Program != 0)
        api.DeleteProgram(m_Program);
}

bool GlslGpuProgramGLES::Create(const std::string& source, const char*)
{
    GfxDeviceGLES* device = GetGLESDevice();
    if (device == nullptr)
        return false;
    return CompileAndLink(device->Api(), SplitGlslStages(source));
}

bool GlslGpuProgramGLES::CompileAndLink(GLLayerGLES& api, const GlslStageTexts& texts)
{
    const GraphicsCapsGLES& caps = api.CapsGL();
    // Missing capabilities are checked before any GL object exists, so this exit leaves nothing to
    // clean up. Either tessellation stage alone is enough to require the capability.
    if ((!texts.geometry.empty() && !caps.hasGeometryShader) || ((!texts.hull.empty() || !texts.domain.empty()) && !caps.hasTessellationShader))
        return false;
    if (!texts.vertex.empty())
    {
        if (!caps.hasVertexTextures && (texts.vertex.find("texture2D") != std::string::npos || texts.vertex.find("tex2D") != std::string::npos))
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
        else
        {
            const std::string vertex = caps.isAdreno ? InsertAfterGlslHeader(texts.vertex, "#define NORVA_ADRENO_ES3 1\n") : texts.vertex;
            m_Shaders[kShaderVertex] = api.CreateShader(kGLShaderStageVertex, vertex.c_str());
        }
    }
    if (!texts.fragment.empty())
    {
        const std::string fragment = PrepareFragmentSource(texts.fragment, api.GetLevel(), caps.hasHighpFragment, caps.isAdreno);
        m_Shaders[kShaderFragment] = api.CreateShader(kGLShaderStageFragment, fragment.c_str());
    }
    if (!texts.geometry.empty())
        m_Shaders[kShaderGeometry] = api.CreateShader(kGLShaderStageGeometry, texts.geometry.c_str());
    if (!texts.hull.empty())
        m_Shaders[kShaderHull] = api.CreateShader(kGLShaderStageTessControl, texts.hull.c_str());
    if (!texts.domain.empty())
        m_Shaders[kShaderDomain] = api.CreateShader(kGLShaderStageTessEvaluation, texts.domain.c_str());

    // The loop does not stop at the first failure, so one attempt checks each created stage. Slots
    // holding 0 are stages without a shader.
    bool compiled = true;
    for (int stage = 1; stage < 6; ++stage)
        if (m_Shaders[stage] != 0 && !api.CheckShader(m_Shaders[stage]))
            compiled = false;
    if (!compiled)
        return false;

    m_Program = api.CreateProgram(m_Shaders[kShaderVertex], m_Shaders[kShaderHull], m_Shaders[kShaderDomain], m_Shaders[kShaderGeometry],
                                  m_Shaders[kShaderFragment]);
    // Attribute locations take effect only when the program is linked, so binding them after
    // LinkProgram would leave the driver's own choice in place.
    BindAttributes(api, texts.vertex);
    api.LinkProgram(m_Program);
    if (!api.CheckProgram(m_Program))
    {
        m_Program = 0;
        return false;
    }
    m_Stages[kShaderVertex] = true;
    m_Stages[kShaderFragment] = true;
    m_Stages[kShaderGeometry] = !texts.geometry.empty();
    m_Stages[kShaderHull] = !texts.hull.empty();
    m_Stages[kShaderDomain] = !texts.domain.empty();
    const GLFunctionsGLES& gl = api.Api();
    if (m_Stages[kShaderHull])
    {
        GLint vertices = 0;
        // This value and the geometry input type below are properties of a linked program and
        // cannot be queried earlier. ApplyParameters passes the vertex count on whenever it makes
        // the program current.
        gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertices = vertices;
    }
    if (m_Stages[kShaderGeometry])
    {
        GLint input = 0;
        gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &input);
        switch (input)
        {
            case GL_POINTS: m_GeometryInput = kPrimitivePoints; break;
            case GL_LINES: m_GeometryInput = kPrimitiveLines; break;
            case GL_LINE_STRIP: m_GeometryInput = kPrimitiveLineStrip; break;
            case GL_TRIANGLES: m_GeometryInput = kPrimitiveTriangles; break;
            case GL_TRIANGLE_STRIP: m_GeometryInput = kPrimitiveTriangleStrip; break;
            // Other input types, such as those with adjacency, make creation fail. The program is
            // deleted and zeroed here, so the destructor does not delete it again and
            // ApplyParameters returns at once.
            default:
                ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
                api.DeleteProgram(m_Program);
                m_Program = 0;
                return false;
        }
    }
    return true;
}

// Locations are handed out densely in table order, while the mask records channels. A vertex
// shader using _glesVertex, _glesNormal and _glesMultiTexCoord0 gets locations 0, 1 and 2 with
// channel bits 0, 1 and 3, a mask of 11. Names are looked up as plain text in the source.
bool GlslGpuProgramGLES::BindAttributes(GLLayerGLES& api, const std::string& vertexText)
{
    const int maxAttributes = api.CapsGL().maxAttributes;
    int location = 0;
    for (const VertexAttributeNameGLES& row : kVertexAttributeNames)
    {
        if (vertexText.find(row.name) == std::string::npos)
            continue;
        if (location >= maxAttributes)
        {
            ErrorString(Format("Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes));
            return false;
        }
        api.Api().glBindAttribLocation(m_Program, static_cast<GLuint>(location), row.name);
        m_ChannelMask |= 1u << row.channel;
        ++location;
    }
    return true;
}

// The source need not be null-terminated, as its size is used. Null or empty data becomes an empty
// string, and the caller still gets an object, marked unsupported, which it then owns.
GpuProgram* CreateGlslGpuProgramGLES(int, const GpuProgramSource& source, CreateGpuProgramOutput& output)
{
    const std::string text = source.data != nullptr && source.size != 0
                                 ? std::string(reinterpret_cast<const char*>(source.data), source.size)
                                 : std::string();
    return new GlslGpuProgramGLES(text, output);
}

// ---- Uniform upload ------------------------------------------------------------------

namespace
{
// Copies the word out instead of casting the pointer, so the stream needs no particular alignment,
// and moves the caller's position forward by four bytes.
uint32_t ReadWord(const uint8_t*& pos)
{
    uint32_t w;
    std::memcpy(&w, pos, 4);
    pos += 4;
    return w;
}

// Scratch of conversions; small ones stay on the stack.
class Scratch
{
public:
    explicit Scratch(size_t bytes)
    {
        // The stack part holds 2000 bytes: 31 matrices of 64 bytes fit, 32 go to the heap. The
        // size is rounded up to whole words, so 2001 bytes take 501. The contents start out
        // uninitialised, and the pointer from Data lives no longer than this object.
        if (bytes > sizeof(m_Stack))
            m_Heap.resize((bytes + 3) / 4);
    }
    void* Data() { return m_Heap.empty() ? static_cast<void*>(m_Stack) : static_cast<void*>(m_Heap.data()); }

private:
    uint32_t m_Stack[500];
    std::vector<uint32_t> m_Heap;
};

// True when the cache already holds these words; otherwise they are stored.
bool SameAsCache(UniformValueCache& cache, uint32_t offset, const void* words, uint32_t count)
{
    // Runs that are too long or would pass the end of the cache return false without being stored,
    // so the caller uploads them each time. The comparison is on raw bits, which lets integer
    // words share the float array and makes 0.0 and -0.0 count as different.
    if (count > kMaxCachedWords || offset + count > cache.values.size())
        return false;
    float* cached = cache.values.data() + offset;
    if (std::memcmp(cached, words, count * 4) == 0)
        return true;
    std::memcpy(cached, words, count * 4);
    return false;
}
} // namespace

// Reads one section of records up to its end marker and returns the position behind it, or null if
// the stream cannot be followed. A negative bufferIndex selects the default block, whose values go
// to glUniform calls; otherwise they are written into the constant buffer at cacheIndex.
// firstParam is where this section's parameters begin in the cache offsets.
const uint8_t* GlslGpuProgramGLES::ApplySection(GfxDeviceGLES& device, const GpuProgramParameters& params, int bufferIndex,
                                                uint32_t cacheIndex, uint32_t firstParam, const uint8_t* pos)
{
    const GpuProgramParameters::ValueParameterArray& list =
        bufferIndex < 0 ? params.GetValueParams() : params.GetConstantBuffers()[bufferIndex].m_ValueParams;
    const GLFunctionsGLES& gl = device.Api().Api();
    ConstantBufferCacheGLES& buffers = device.GetConstantBuffers();
    for (;;)
    {
        const uint32_t header = ReadWord(pos);
        // The marker is compared as a whole word before the header is split into its halves.
        if (header == kValueSectionEnd)
            break;
        // The low half is the parameter position and the high half the element count: 0x00030002
        // means three elements for parameter 2.
        const uint32_t position = header & 0xFFFF;
        uint32_t count = header >> 16;
        if (position >= list.size())
        {
            // The stream no longer matches the parameters: its element sizes
            // are unknown from here on, so nothing more can be read safely.
            ErrorString(Format("OpenGL: parameter %u of a value section is outside the program's %zu parameters", position, list.size()));
            return nullptr;
        }
        const GpuProgramParameters::ValueParameter& p = list[position];
        const uint8_t* values = pos;
        // The position moves by the count stored in the stream, before that count is limited to
        // the declared array size. With 5 elements stored for an array of 3, all 5 are stepped
        // over and 3 are uploaded; limiting first would make the next header be read from the
        // middle of the data.
        pos += size_t(count) * p.ElementSize();
        count = std::min<uint32_t>(count, static_cast<uint32_t>(std::max(p.m_ArraySize, 1)));
        if (count == 0)
            continue;
        // The offsets are numbered across the default block and the constant buffers in turn,
        // hence the added firstParam. A parameter without an entry gets ~0u and is uploaded
        // without a comparison.
        const uint32_t cacheOffset = firstParam + position < m_Cache.offsets.size() ? m_Cache.offsets[firstParam + position] : ~0u;
        const bool isFloat = p.m_Type == 0;

        if (p.IsMatrix())
        {
            // Other shapes are skipped without a message. Their data has already been stepped
            // over, so the next record still reads correctly.
            if (!((p.m_RowCount == 3 && p.m_ColCount == 3) || (p.m_RowCount == 4 && p.m_ColCount == 4)))
                continue;
            const bool three = p.m_RowCount == 3;
            const size_t bytes = count * (three ? 36 : 64);
            Scratch scratch(bytes);
            const float* data = reinterpret_cast<const float*>(values);
            if (three)
            {
                float* out = static_cast<float*>(scratch.Data());
                for (uint32_t m = 0; m < count; ++m)
                    for (int c = 0; c < 3; ++c)
                        for (int r = 0; r < 3; ++r)
                        {
                            float v;
                            // In the stream a 3x3 matrix occupies the 64 bytes of a 4x4, and the
                            // fourth float of each column is left out. Column 1, row 2 is read
                            // from float 6 and stored at index 5.
                            std::memcpy(&v, values + m * 64 + (c * 4 + r) * 4, 4);
                            out[m * 9 + c * 3 + r] = v;
                        }
                data = out;
            }
            else
            {
                std::memcpy(scratch.Data(), values, bytes);
                data = static_cast<const float*>(scratch.Data());
            }
            if (bufferIndex >= 0)
                buffers.Write(cacheIndex, p.m_Index, data, static_cast<int>(bytes));
            else if ((p.m_Flags & 2) != 0)
                (three ? gl.glUniform3fv : gl.glUniform4fv)(p.m_Index, static_cast<GLsizei>(count * p.m_RowCount), data);
            else
                (three ? gl.glUniformMatrix3fv : gl.glUniformMatrix4fv)(p.m_Index, static_cast<GLsizei>(count), GL_FALSE, data);
            continue;
        }

        const uint32_t columns = std::clamp<uint32_t>(p.m_ColCount, 1, 4);
        if (bufferIndex >= 0)
        {
            // Block members: a single value at its size, arrays with a 16-byte stride.
            if (count == 1 && p.m_ArraySize <= 1)
            {
                uint32_t packed[4];
                for (uint32_t c = 0; c < columns; ++c)
                {
                    float v;
                    std::memcpy(&v, values + c * 4, 4);
                    if (isFloat)
                        std::memcpy(&packed[c], &v, 4);
                    else
                        packed[c] = static_cast<uint32_t>(static_cast<int32_t>(v));
                }
                buffers.Write(cacheIndex, p.m_Index, packed, static_cast<int>(columns * 4));
            }
            else
            {
                Scratch scratch(count * 16);
                uint32_t* out = static_cast<uint32_t*>(scratch.Data());
                // Elements narrower than four columns leave gaps, and scratch memory is
                // uninitialised, so it is cleared first. Three vec2 values fill 48 bytes, with two
                // zero words after each pair.
                std::memset(out, 0, count * 16);
                const uint32_t stride = p.ElementSize();
                for (uint32_t e = 0; e < count; ++e)
                    for (uint32_t c = 0; c < columns; ++c)
                    {
                        float v;
                        std::memcpy(&v, values + e * stride + c * 4, 4);
                        if (isFloat)
                            std::memcpy(&out[e * 4 + c], &v, 4);
                        else
                            out[e * 4 + c] = static_cast<uint32_t>(static_cast<int32_t>(v));
                    }
                buffers.Write(cacheIndex, p.m_Index, out, static_cast<int>(count * 16));
            }
            continue;
        }

        // Default block: tightly packed words.
        const uint32_t words = count * columns;
        Scratch scratch(size_t(words) * 4);
        uint32_t* packed = static_cast<uint32_t*>(scratch.Data());
        const uint32_t stride = p.ElementSize();
        for (uint32_t e = 0; e < count; ++e)
            for (uint32_t c = 0; c < columns; ++c)
            {
                float v;
                std::memcpy(&v, values + e * stride + c * 4, 4);
                if (isFloat)
                    std::memcpy(&packed[e * columns + c], &v, 4);
                else
                    packed[e * columns + c] = static_cast<uint32_t>(static_cast<int32_t>(v));
            }
        // Uniform values belong to the program object and survive switching programs, so a call
        // can be skipped when the same words were sent before. Code that sets these uniforms by
        // another route without updating the cache would break that.
        if (cacheOffset != ~0u && SameAsCache(m_Cache, cacheOffset, packed, words))
            continue;
        const GLsizei n = static_cast<GLsizei>(count);
        const float* f = reinterpret_cast<const float*>(packed);
        const GLint* i = reinterpret_cast<const GLint*>(packed);
        switch (columns)
        {
            case 1: isFloat ? gl.glUniform1fv(p.m_Index, n, f) : gl.glUniform1iv(p.m_Index, n, i); break;
            case 2: isFloat ? gl.glUniform2fv(p.m_Index, n, f) : gl.glUniform2iv(p.m_Index, n, i); break;
            case 3: isFloat ? gl.glUniform3fv(p.m_Index, n, f) : gl.glUniform3iv(p.m_Index, n, i); break;
            default: isFloat ? gl.glUniform4fv(p.m_Index, n, f) : gl.glUniform4iv(p.m_Index, n, i); break;
        }
    }
    return pos;
}

// The stream holds the default block's section, one section per constant buffer in list order, the
// texture records and then the storage-buffer records. The sections carry no label, so both their
// order and their number must match the parameters.
void GlslGpuProgramGLES::ApplyParameters(GfxDeviceGLES& device, const GpuProgramParameters& params, const uint8_t* values)
{
    if (m_Program == 0)
        return;
    GLLayerGLES& api = device.Api();
    UseProgramGLES(api, m_Program, UsesTessellation(), m_PatchVertices);
    ConstantBufferCacheGLES& buffers = device.GetConstantBuffers();
    buffers.ResetBindings();
    // With no values the program is still made current and the buffer bindings are reset; only the
    // uploads are left out.
    if (values == nullptr)
        return;
    const uint8_t* pos = ApplySection(device, params, -1, ConstantBufferCacheGLES::kNotFound, 0, values);
    uint32_t firstParam = static_cast<uint32_t>(params.GetValueParams().size());
    const std::vector<GpuProgramParameters::ConstantBuffer>& cbs = params.GetConstantBuffers();
    // An empty section still has its end marker in the stream, so the loop visits each buffer even
    // if it has no parameters. It stops once a section could not be read, as the start of the next
    // one is then unknown.
    for (size_t b = 0; b < cbs.size() && pos != nullptr; ++b)
    {
        const uint32_t index = buffers.Find(cbs[b].m_Name, cbs[b].m_BindIndex, cbs[b].m_Size);
        pos = ApplySection(device, params, static_cast<int>(b), index, firstParam, pos);
        // Moves on by the number of declared parameters, not by the records read, because the
        // cache offsets cover parameters that the stream leaves out as well.
        firstParam += static_cast<uint32_t>(cbs[b].m_ValueParams.size());
    }
    if (pos == nullptr)
        return;
    pos = ApplyTextureRecords(pos, device, kShaderFragment);
    // Storage-buffer records: a parameter position and the buffer for it.
    const dynamic_array<GpuProgramParameters::BufferParameter>& declared = params.GetBufferParams();
    while (pos != nullptr)
    {
        const uint32_t position = ReadWord(pos);
        if (position == kValueBufferEnd)
            break;
        const uint32_t buffer = ReadWord(pos);
        // A position outside the declared list ends the loop, leaving the buffers bound so far in
        // place.
        if (position >= declared.size())
            break;
        const GpuProgramParameters::BufferParameter& p = declared[position];
        // A buffer id of 0 means none is assigned: the record is consumed, but no bind call is
        // made for it.
        if (buffer != 0)
            device.BindProgramBuffer(ComputeBufferID(buffer), p.m_Index, p.m_ValueA, p.m_ValueB);
    }
}
