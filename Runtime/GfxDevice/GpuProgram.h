#pragma once
// One compiled program stage owned by the device, and the factory that picks
// which device program class (if any) a stored program type becomes.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GpuProgramParameters;
class UsedPropertyNames;
struct GpuProgramSource;

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram();
    // Device programs may know more than the flag (a program of a lost context).
    virtual bool IsSupported() const { return !m_NotSupported; }

    int32_t m_Kind;
    bool m_NotSupported;
    bool m_SecondFlag;
    int32_t m_ProgramValue;
    uint8_t m_SubProgramData[32];
};

// Filled by a creation call; owns what it creates.
class CreateGpuProgramOutput
{
public:
    CreateGpuProgramOutput();
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    GpuProgramParameters& CreateParams();
    GpuProgramParameters* GetParams() const { return m_Params; }
    int32_t& CreateIntOutput();
    int32_t* GetIntOutput() const { return m_IntOutput; }
    UsedPropertyNames* GetUsedNames() const { return m_UsedNames; }
    void SetUsedNames(UsedPropertyNames* names) { m_UsedNames = names; }
    const char* GetShaderName() const { return m_ShaderName != nullptr ? m_ShaderName : "<unknown>"; }
    void SetShaderName(const char* name) { m_ShaderName = name; }

private:
    GpuProgramParameters* m_Params;
    int32_t* m_IntOutput;
    UsedPropertyNames* m_UsedNames = nullptr;
    const char* m_ShaderName;
};

// The device program builders of the API devices.
typedef GpuProgram* (*GlslGpuProgramFactory)(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output);
typedef GpuProgram* (*MetalGpuProgramFactory)(int programType, const GpuProgramSource& source);
void SetGpuProgramFactories(GlslGpuProgramFactory glsl, MetalGpuProgramFactory metal);

GpuProgram* CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output);
// 1 when the type can never be created on the current device.
int IsGpuProgramTypeForeign(int programType);
