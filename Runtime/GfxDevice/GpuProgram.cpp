/*
 * Turns a numeric shader program type into a GPU program for the active renderer. The type is
 * first sorted into a group; creation then hands GLSL and Metal types to factories registered
 * beforehand through SetGpuProgramFactories, and returns null where the renderer or factory does
 * not fit. A separate query uses the same grouping to tell whether a type belongs to another
 * renderer, without creating anything.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
GlslGpuProgramFactory gGlslFactory = nullptr;
MetalGpuProgramFactory gMetalFactory = nullptr;

enum ProgramGroup { kGroupOtherPlatform, kGroupGlsl, kGroupMetal, kGroupUnrecognised };

// The groups cover 1 to 25 without gaps: 8 is GLSL, 9 another platform, 24 Metal and 25 another
// platform again, while 0 or 26 is unrecognised.
ProgramGroup GroupOf(int type)
{
    if (type == 1 || (type >= 9 && type <= 22) || type == 25)
        return kGroupOtherPlatform;
    if (type >= 2 && type <= 8)
        return kGroupGlsl;
    if (type == 23 || type == 24)
        return kGroupMetal;
    return kGroupUnrecognised;
}

bool IsGlslRenderer(GfxRendererType r)
{
    return r == kGfxRendererOpenGLES20 || r == kGfxRendererOpenGLES3x || r == kGfxRendererOpenGLCore;
}
} // namespace

GpuProgram::GpuProgram() : m_Kind(-1), m_NotSupported(false), m_SecondFlag(false), m_ProgramValue(1)
{
    std::memset(m_SubProgramData, 0xFF, sizeof(m_SubProgramData));
}

GpuProgram::~GpuProgram() = default;

CreateGpuProgramOutput::CreateGpuProgramOutput() : m_Params(nullptr), m_IntOutput(nullptr), m_ShaderName(nullptr) {}

CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    // Both objects are owned here and may still be null if never requested; m_ShaderName is not
    // freed.
    delete m_Params;
    delete m_IntOutput;
}

GpuProgramParameters& CreateGpuProgramOutput::CreateParams()
{
    // Allocated on first request; later calls return the same object, so earlier contents are
    // kept.
    if (m_Params == nullptr)
        m_Params = new GpuProgramParameters();
    return *m_Params;
}

int32_t& CreateGpuProgramOutput::CreateIntOutput()
{
    if (m_IntOutput == nullptr)
        m_IntOutput = new int32_t(0);
    return *m_IntOutput;
}

void SetGpuProgramFactories(GlslGpuProgramFactory glsl, MetalGpuProgramFactory metal)
{
    gGlslFactory = glsl;
    gMetalFactory = metal;
}

GpuProgram* CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output)
{
    const GfxRendererType renderer = IsGfxDeviceCreated() ? GetRealGfxDevice().GetRenderer() : kGfxRendererNull;
    switch (GroupOf(programType))
    {
        case kGroupOtherPlatform:
            return nullptr;
        case kGroupGlsl:
            // The renderer is tested first, so the capabilities are consulted only on a GLSL
            // renderer.
            if (IsGlslRenderer(renderer) && GetGraphicsCaps().SupportsGlslProgramKind(programType) && gGlslFactory != nullptr)
                return gGlslFactory(programType, source, output);
            return nullptr;
        case kGroupMetal:
            if (renderer == kGfxRendererMetal && gMetalFactory != nullptr)
                return gMetalFactory(programType, source);
            return nullptr;
        case kGroupUnrecognised:
            break;
    }
    // Reached only by types outside 1 to 25; known types that cannot be used return null silently.
    WarningString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Norva version.");
    return nullptr;
}

int IsGpuProgramTypeForeign(int programType)
{
    const GfxRendererType renderer = IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    // With no device or a null renderer, no type counts as foreign, not even another platform's.
    if (renderer == kGfxRendererNull)
        return 0;
    switch (GroupOf(programType))
    {
        case kGroupOtherPlatform:
            return 1;
        case kGroupGlsl:
            return IsGlslRenderer(renderer) && GetGraphicsCaps().SupportsGlslProgramKind(programType) ? 0 : 1;
        case kGroupMetal:
            return renderer == kGfxRendererMetal ? 0 : 1;
        case kGroupUnrecognised:
            break;
    }
    // Unrecognised types are not reported as foreign; creating one logs the warning.
    return 0;
}
