#pragma once
// Shared pieces of the shader runtime tests: a recording device that keeps
// the state descriptions it is asked for and compiles "programs" whose code
// decides whether they are supported, the device and caps scopes, and
// builders for programs, passes and shaders made in the test.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/MockGfxDevice.h"

namespace lumicode_test
{
// A compiled program of the test device; code containing "reject" makes
// one the device reports unsupported.
class FakeGpuProgram : public GpuProgram
{
public:
    explicit FakeGpuProgram(bool supported)
    {
        m_Kind = 6;
        m_NotSupported = !supported;
    }
};

class LumicodeTestDevice : public MockGfxDevice
{
public:
    explicit LumicodeTestDevice(GfxRendererType renderer) : MockGfxDevice(renderer) {}

    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        MockGfxDevice::CreateBlendState(state);
        return reinterpret_cast<DeviceBlendState*>(Intern(blends, state));
    }
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        MockGfxDevice::CreateDepthState(state);
        return reinterpret_cast<DeviceDepthState*>(Intern(depths, state));
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        MockGfxDevice::CreateStencilState(state);
        return reinterpret_cast<DeviceStencilState*>(Intern(stencils, state));
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        MockGfxDevice::CreateRasterState(state);
        return reinterpret_cast<DeviceRasterState*>(Intern(rasters, state));
    }
    GpuProgram* CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output) override
    {
        MockGfxDevice::CreateGpuProgram(programType, source, output);
        const std::string code(reinterpret_cast<const char*>(source.data), source.size);
        const bool supported = code.find("reject") == std::string::npos;
        ++programsCreated;
        programsRejected += supported ? 0 : 1;
        output.CreateIntOutput() = 3;
        return new FakeGpuProgram(supported);
    }
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override
    {
        MockGfxDevice::SetStencilState(state, stencilRef);
        lastStencil = reinterpret_cast<const GfxStencilState*>(state);
    }
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const* values) override
    {
        MockGfxDevice::SetShadersThreadable(programs, params, values);
        for (int s = 0; s < 6; ++s)
            activePrograms[s] = programs[s];
    }

    // Interned copies; the state object handed out points at one.
    std::deque<GfxBlendState> blends;
    std::deque<GfxDepthState> depths;
    std::deque<GfxStencilState> stencils;
    std::deque<GfxRasterState> rasters;
    const GfxStencilState* lastStencil = nullptr;
    GpuProgram* activePrograms[6] = {};
    int programsCreated = 0;
    int programsRejected = 0;

private:
    template<class T>
    static T* Intern(std::deque<T>& list, const T& state)
    {
        for (T& existing : list)
            if (std::memcmp(&existing, &state, sizeof(T)) == 0)
                return &existing;
        list.push_back(state);
        return &list.back();
    }
};

// Installs a LumicodeTestDevice as the main device while alive.
class ScopedTestDevice
{
public:
    explicit ScopedTestDevice(GfxRendererType renderer = kGfxRendererOpenGLES3x)
    {
        s_Renderer = renderer;
        s_Api = renderer == kGfxRendererOpenGLES20 ? 2 : renderer == kGfxRendererOpenGLES3x ? 3 : renderer == kGfxRendererMetal ? 4 : 5;
        SetSelectedGraphicsAPIProvider([]() { return s_Api; });
        SetGfxDeviceFactory(renderer, []() -> GfxDevice* { return new LumicodeTestDevice(s_Renderer); });
        SetGfxDeviceClientFactory(nullptr);
        m_Device = static_cast<LumicodeTestDevice*>(InitializeGfxDevice(0));
    }
    ~ScopedTestDevice()
    {
        DestroyGfxDevice();
        SetPlayerLoopSlot(60, nullptr);
        SetGfxDeviceFactory(s_Renderer, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
    }
    LumicodeTestDevice* operator->() const { return m_Device; }
    LumicodeTestDevice& operator*() const { return *m_Device; }

private:
    LumicodeTestDevice* m_Device;
    static inline GfxRendererType s_Renderer = kGfxRendererNull;
    static inline int s_Api = 5;
};

// Restores the capabilities when the test changed them.
class ScopedCaps
{
public:
    ScopedCaps() : m_Saved(GetGraphicsCaps()) {}
    ~ScopedCaps() { GetGraphicsCaps() = m_Saved; }
    GraphicsCaps* operator->() const { return &GetGraphicsCaps(); }

private:
    GraphicsCaps m_Saved;
};

inline ShaderKeywordSet Keywords(std::initializer_list<const char*> names)
{
    ShaderKeywordSet set;
    for (const char* name : names)
        set.Enable(ShaderKeywordRegistry::GetOrCreate(name));
    return set;
}

struct VariantDesc
{
    std::initializer_list<const char*> keywords;
    const char* code;
};

// A program of the stage with one variant per description, in order. The caller
// holds the one reference.
inline Lumicode::Program* MakeProgram(int stage, std::initializer_list<VariantDesc> variants)
{
    Lumicode::Program* program = NORVA_NEW(Lumicode::Program, kMemShader)(variants.size(), stage);
    program->SetGpuProgramID(0);
    for (const VariantDesc& variant : variants)
    {
        const std::string code = variant.code != nullptr ? variant.code : "";
        program->AddSubProgram(NORVA_NEW(Lumicode::SubProgram, kMemShader)("Test", 4, reinterpret_cast<const uint8_t*>(code.data()),
                                                                           code.size(), nullptr, Keywords(variant.keywords)));
    }
    return program;
}

// Attaches the program and drops the builder's reference.
inline void Attach(Lumicode::Pass& pass, int stage, Lumicode::Program* program)
{
    pass.AttachProgram(stage, program);
    program->Release(kMemShader);
}

inline Lumicode::Pass* NewPass(const char* lightMode = nullptr, int32_t kind = Lumicode::kPassKindNormal)
{
    Lumicode::Pass* pass = NORVA_NEW(Lumicode::Pass, kMemShader)(kind);
    if (lightMode != nullptr)
        pass->m_Tags.Set(Lumicode::kTagLightMode, Lumicode::GetShaderTagID(lightMode));
    return pass;
}

// A normal pass with one vertex and one fragment variant.
inline Lumicode::Pass* NewDrawablePass(const char* lightMode = nullptr, const char* code = "ok")
{
    Lumicode::Pass* pass = NewPass(lightMode);
    Attach(*pass, 1, MakeProgram(1, {{{}, code}}));
    Attach(*pass, 2, MakeProgram(2, {{{}, code}}));
    return pass;
}

inline Lumicode::SubShader* NewSubShader(std::initializer_list<Lumicode::Pass*> passes)
{
    Lumicode::SubShader* subShader = NORVA_NEW(Lumicode::SubShader, kMemShader)();
    for (Lumicode::Pass* pass : passes)
        subShader->AddPass(pass);
    return subShader;
}

inline void DeleteShader(Lumicode::Shader* shader) { NORVA_DELETE(shader, kMemShader); }

// A stored pass with one vertex and one fragment variant of program type 4
// (the caps must list it for the build to accept them).
inline SerializedPass UsableSerializedPass()
{
    SerializedPass pass;
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    SerializedSubProgram sub;
    sub.m_GpuProgramType = 4;
    sub.m_Code = {'o', 'k'};
    pass.m_Programs[1].m_SubPrograms.push_back(sub);
    pass.m_Programs[2].m_SubPrograms.push_back(sub);
    return pass;
}

// Collects the plain console output while alive (and keeps it off stderr).
class ConsoleText
{
public:
    ConsoleText() : m_Previous(GetConsolePrintHook())
    {
        s_Text.clear();
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleText() { SetConsolePrintHook(m_Previous); }
    const std::string& Text() const { return s_Text; }
    bool Contains(const std::string& text) const { return s_Text.find(text) != std::string::npos; }

private:
    static bool Hook(int, const char* format, va_list arguments)
    {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof(buffer), format, arguments);
        s_Text += buffer;
        return false;
    }
    ConsolePrintHook m_Previous;
    static inline std::string s_Text;
};

} // namespace lumicode_test
