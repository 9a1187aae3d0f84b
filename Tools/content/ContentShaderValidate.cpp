// norva-content checks every packed program by compiling and linking it on
// the OpenGL ES device over a headless Mesa context, so a shader that would
// not build in the player stops the content build instead, and what the
// compiler warns about is shown. Without a context the check is skipped, and
// the build says so.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Tools/content/ContentShaderValidate.h"
#include "Tools/content/ContentTools.h"

namespace
{
GfxDevice* s_Device = nullptr;
bool s_Tried = false;
std::string s_Console;

// The device's start-up summary and the compiler's log are collected, not printed.
bool CollectConsole(int, const char* format, va_list arguments)
{
    char text[4096];
    std::vsnprintf(text, sizeof(text), format, arguments);
    s_Console += text;
    return false;
}

class ConsoleCollector
{
public:
    ConsoleCollector() : m_Previous(GetConsolePrintHook())
    {
        s_Console.clear();
        SetConsolePrintHook(&CollectConsole);
    }
    ~ConsoleCollector() { SetConsolePrintHook(m_Previous); }

private:
    ConsolePrintHook m_Previous;
};

bool StartDevice()
{
    s_Tried = true;
    ConsoleCollector quiet;
    // A compile the driver finds in its shader cache is skipped and reports
    // no warnings: the check compiles every program afresh.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    InstallHeadlessGLContextPlatform();
    SetSelectedGraphicsAPIProvider([]() { return 3; });
    SetGfxDeviceFactory(kGfxRendererOpenGLES3x, &CreateGLES3GfxDevice);
    s_Device = InitializeGfxDevice(kGfxCreateDirect);
    return s_Device != nullptr;
}

// The compiler's log of one stage of a program that built: the device
// reads logs only of stages that fail, so the stage texts the device
// compiles are compiled once more here to show what passed with warnings.
std::string StageLog(GLLayerGLES& api, uint32_t stage, const std::string& text)
{
    const GLFunctionsGLES& gl = api.Api();
    if (text.empty() || gl.glGetShaderiv == nullptr || gl.glGetShaderInfoLog == nullptr)
        return std::string();
    GLuint shader = api.CreateShader(stage, text.c_str());
    if (shader == 0 || shader == kGLDeadName)
        return std::string();
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log;
    if (length > 1)
    {
        log.resize(size_t(length));
        GLsizei written = 0;
        gl.glGetShaderInfoLog(shader, length, &written, log.data());
        log.resize(size_t(std::clamp<GLsizei>(written, 0, length)));
    }
    api.DeleteShader(shader);
    while (!log.empty() && (log.back() == '\n' || log.back() == '\0'))
        log.pop_back();
    return log;
}

void PrintWarnings(const std::string& shaderName, const std::string& program)
{
    if (s_Device->GetRenderer() != kGfxRendererOpenGLES3x && s_Device->GetRenderer() != kGfxRendererOpenGLES20)
        return;
    GLLayerGLES& api = static_cast<GfxDeviceGLES*>(s_Device)->Api();
    const GraphicsCapsGLES& caps = api.CapsGL();
    const GlslStageTexts texts = SplitGlslStages(program);
    const std::string vertex = caps.isAdreno ? InsertAfterGlslHeader(texts.vertex, "#define NORVA_ADRENO_ES3 1\n") : texts.vertex;
    const std::string fragment =
        texts.fragment.empty() ? std::string() : PrepareFragmentSource(texts.fragment, api.GetLevel(), caps.hasHighpFragment, caps.isAdreno);
    const struct
    {
        uint32_t stage;
        const std::string& text;
        const char* name;
    } stages[] = {{kGLShaderStageVertex, vertex, "vertex"}, {kGLShaderStageFragment, fragment, "fragment"}};
    for (const auto& stage : stages)
    {
        const std::string log = StageLog(api, stage.stage, stage.text);
        if (!log.empty())
            std::fprintf(stderr, "norva-content: shader '%s', %s program compiles with warnings:\n%s\n", shaderName.c_str(), stage.name,
                         log.c_str());
    }
}

bool ValidateProgram(const std::string& shaderName, const std::string& program, std::string& error)
{
    if (!s_Tried && !StartDevice())
        std::fprintf(stderr, "norva-content: no OpenGL ES context could be made; shader validation was skipped and shader programs are packed unchecked\n");
    if (s_Device == nullptr)
        return true;
    ConsoleCollector log;
    CreateGpuProgramOutput output;
    output.SetShaderName(shaderName.c_str());
    const GpuProgramSource source = {reinterpret_cast<const uint8_t*>(program.data()), program.size()};
    GpuProgram* built = s_Device->CreateGpuProgram(kGlslES3ProgramKind, source, output);
    const bool supported = built != nullptr && built->IsSupported();
    if (built != nullptr)
        s_Device->DestroyGpuProgram(built);
    if (!supported)
        error = "does not compile on OpenGL ES 3" + (s_Console.empty() ? std::string() : ":\n" + s_Console);
    else
        PrintWarnings(shaderName, program);
    return supported;
}
} // namespace

void InstallContentShaderValidation()
{
    SetShaderProgramValidator(&ValidateProgram);
}

void ShutdownContentShaderValidation()
{
    SetShaderProgramValidator(nullptr);
    if (s_Device != nullptr)
    {
        DestroyGfxDevice();
        s_Device = nullptr;
    }
    if (s_Tried)
    {
        SetGfxDeviceFactory(kGfxRendererOpenGLES3x, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
        ShutdownGLContextPlatform();
    }
    s_Tried = false;
}
