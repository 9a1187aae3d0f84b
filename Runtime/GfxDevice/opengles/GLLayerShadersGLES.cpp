// Shader compilation and program linking with their console reports.
#include <string>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"

namespace
{
// Driver logs and sources are read into buffers of the size the driver
// reports; a negative size reads nothing.
std::string ReadText(GLint length, void (*read)(GLuint, GLsizei, GLsizei*, GLchar*), GLuint object)
{
    // Covers two cases at once: a reported size of zero or less, and an entry point the loader
    // left null. Both give empty text without calling the driver.
    if (length <= 0 || read == nullptr)
        return std::string();
    // GL's reported length counts the terminating zero, while the count it writes back does not. A
    // length of 12 gives a buffer of 13 and normally 11 characters of text.
    std::vector<GLchar> buffer(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    read(object, length, &written, buffer.data());
    // A count outside the buffer would make the string constructor read past its end, so such a
    // result becomes empty text.
    if (written < 0 || written > length)
        written = 0;
    return std::string(buffer.data(), static_cast<size_t>(written));
}
} // namespace

// Starts compilation without asking for the result; CheckShader does that. An unknown stage
// returns 0, a name CreateProgram leaves out when attaching.
GLuint GLLayerGLES::CreateShader(int stage, const char* source)
{
    const GLenum type = GLShaderType(stage);
    if (type == kGLNoEquivalent)
    {
        ErrorString("OpenGL: shader stage is not one of the six GL stages");
        return 0;
    }
    const GLuint shader = m_Api.glCreateShader(type);
    const GLchar* text = source != nullptr ? source : "";
    m_Api.glShaderSource(shader, 1, &text, nullptr);
    m_Api.glCompileShader(shader);
    return shader;
}

// On success the shader is left alone. On failure the log is printed, the shader deleted and the
// caller's variable set to the dead name, so a later CreateProgram skips it.
bool GLLayerGLES::CheckShader(GLuint& shader)
{
    GLint status = 0;
    m_Api.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;

    GLint logLength = 0;
    m_Api.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength == 0)
        ErrorString("GLSL compilation failed, no infolog provided");
    else
    {
        const std::string log = ReadText(logLength, m_Api.glGetShaderInfoLog, shader);
        GLint sourceLength = 0;
        m_Api.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            // The source is read back from the driver, because CreateShader keeps no copy of the
            // text it was given.
            const std::string source = ReadText(sourceLength, m_Api.glGetShaderSource, shader);
            GLint type = 0;
            m_Api.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            const uint32_t stage = ShaderStageFromGL(static_cast<uint32_t>(type));
            PrintConsole("-------- Shader compilation failed\n");
            PrintConsoleLongText(source.c_str());
            PrintConsole("-------- failed compiling:\n");
            PrintConsoleLongText(GLShaderStageName(static_cast<int>(stage)));
        }
        PrintConsole("%s\n", log.c_str());
    }
    DeleteShader(shader);
    return false;
}

// GL only flags a shader that is still attached to a program and frees it once it is detached, so
// shaders may be deleted while their program lives on.
void GLLayerGLES::DeleteShader(GLuint& shader)
{
    if (shader == 0 || shader == kGLDeadName)
        return;
    m_Api.glDeleteShader(shader);
    shader = kGLDeadName;
}

// Attaches the stages but does not link. Settings that GL applies only at link time, such as
// attribute locations, can be made between this call and LinkProgram.
GLuint GLLayerGLES::CreateProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry, GLuint fragment)
{
    const GLuint program = m_Api.glCreateProgram();
    for (GLuint shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
        if (shader != 0 && shader != kGLDeadName)
            m_Api.glAttachShader(program, shader);
    return program;
}

// Attaches and links in one step, without the test for absent stages that CreateProgram makes, so
// compute must be a live shader name.
GLuint GLLayerGLES::CreateComputeProgram(GLuint compute)
{
    const GLuint program = m_Api.glCreateProgram();
    m_Api.glAttachShader(program, compute);
    m_Api.glLinkProgram(program);
    return program;
}

void GLLayerGLES::LinkProgram(GLuint program) { m_Api.glLinkProgram(program); }

// Call after linking. A failed program goes through DeleteProgram, which also unbinds it if it is
// current and leaves the dead name in the caller's variable.
bool GLLayerGLES::CheckProgram(GLuint& program)
{
    GLint status = 0;
    m_Api.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    m_Api.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength != 0)
    {
        const std::string log = ReadText(logLength, m_Api.glGetProgramInfoLog, program);
        ErrorString(std::string("-------- GLSL link error: ") + log + "\n\n");
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    return false;
}
