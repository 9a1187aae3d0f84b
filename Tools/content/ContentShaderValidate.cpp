// norva-content checks every packed program by compiling and linking it on
// the OpenGL ES device over a headless Mesa context, so a shader that would
// not build in the player stops the content build instead.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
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
    InstallHeadlessGLContextPlatform();
    SetSelectedGraphicsAPIProvider([]() { return 3; });
    SetGfxDeviceFactory(kGfxRendererOpenGLES3x, &CreateGLES3GfxDevice);
    s_Device = InitializeGfxDevice(kGfxCreateDirect);
    return s_Device != nullptr;
}

bool ValidateProgram(const std::string& shaderName, const std::string& program, std::string& error)
{
    if (!s_Tried && !StartDevice())
        std::fprintf(stderr, "norva-content: no OpenGL ES context could be made; shader programs are packed unchecked\n");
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
