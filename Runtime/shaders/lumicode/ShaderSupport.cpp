// Fitting a built shader to the running device: fallback sub-shaders,
// dependency reports, removal of what the device cannot run, and the
// property names pass states read.
#include <tuple>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"

namespace Lumicode
{
namespace
{
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Compares one render target's blend setup with the device. Each group of op values is tied to the
// capability tested beside it, and the first unmet need refuses the target. Op 0 needs nothing
// beyond the separate-alpha test.
bool IsBlendTargetSupported(const GfxBlendTargetState& target, const GraphicsCaps& caps)
{
    const int op = target.blendOp, opAlpha = target.blendOpAlpha;
    // Without separate alpha blending the colour and alpha halves must agree in both factors and
    // in the op, since the device can apply just one setting to both.
    if (!caps.hasSeparateAlphaBlend &&
        (target.srcBlend != target.srcBlendAlpha || target.dstBlend != target.dstBlendAlpha || op != opAlpha))
        return false;
    if ((InRange(op, 1, 2) || InRange(opAlpha, 1, 2)) && !caps.hasBlendSubtract)
        return false;
    if ((InRange(op, 3, 4) || InRange(opAlpha, 3, 4)) && !caps.hasBlendMinMax)
        return false;
    if (InRange(op, 5, 20) && !caps.hasBlendLogicOps)
        return false;
    if (InRange(op, 21, 35) && (!caps.hasAdvancedBlend || opAlpha != op))
        return false;
    // The test above looks at the colour op first, so this one catches an alpha op of this group
    // beside an ordinary colour op: op 0 with opAlpha 21 passes every earlier test on a fully
    // capable device and is refused here.
    if (InRange(opAlpha, 21, 35) && opAlpha != op)
        return false;
    return true;
}

bool ContainsName(const dynamic_array<FastPropertyName>& names, FastPropertyName name)
{
    for (const FastPropertyName& n : names)
        if (n == name)
            return true;
    return false;
}
} // namespace

bool Pass::CheckSupport(const char* shaderName) const
{
    // A grab pass is decided by the non-power-of-two texture support alone and returns before the
    // program and blend checks. Kinds other than normal and grab are refused.
    switch (m_Kind)
    {
        case kPassKindNormal:
            break;
        case kPassKindGrab:
            return GetGraphicsCaps().npotSupport > 0;
        default:
            return false;
    }
    // Slot 1 holds the vertex program and slot 2 the fragment program. A normal pass needs both,
    // and a missing one is reported on the console, while the refusals further down are silent.
    if (m_Programs[1] == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, m_Name.c_str());
        return false;
    }
    if (m_Programs[2] == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, m_Name.c_str());
        return false;
    }
    if (m_UnsupportedProgram)
        return false;

    // The blend of the state resolved when the pass was built.
    const GfxBlendState& blend = m_BuiltBlend;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool separate = (blend.flags & kGfxBlendSeparatePerTarget) != 0;
    if (separate && !caps.hasSeparateMRTBlend)
        return false;
    // Without the per-target flag only target 0 is examined, so the settings of the other targets
    // have no influence on the result.
    const int targets = separate ? kGfxBlendTargetCount : 1;
    for (int t = 0; t < targets; ++t)
        if (!IsBlendTargetSupported(blend.targets[t], caps))
            return false;
    return true;
}

// Rebuilds this pass's own name list from scratch but only appends to shaderNames, so the caller
// can run it over many passes and end up with one list without duplicates, in order of first
// appearance.
void Pass::CollectStatePropertyNames(const ShaderPropertySheet* defaults, dynamic_array<FastPropertyName>& shaderNames)
{
    m_StatePropertyNames.clear();
    m_ReadsUndeclaredState = false;
    m_State.ForEachValue([&](const StateValue& value) {
        const FastPropertyName name(value.name);
        // A state value without a registered name is skipped entirely: it is not listed and does
        // not mark the pass as reading undeclared state.
        if (!name.IsRegistered())
            return;
        if (!ContainsName(m_StatePropertyNames, name))
            m_StatePropertyNames.push_back(name);
        // With no default sheet at all, one registered name is enough to set the flag.
        if (defaults == nullptr || defaults->FindFloat(name) < 0)
            m_ReadsUndeclaredState = true;
    });
    for (const FastPropertyName& name : m_StatePropertyNames)
        if (!ContainsName(shaderNames, name))
            shaderNames.push_back(name);
}

// Works in two rounds: the first drops failing passes and records their render paths and pass
// types as bits, the second drops the surviving passes that share one of them. False tells the
// caller to give up the whole sub-shader.
bool SubShader::CheckSupport(const char* shaderName)
{
    uint32_t failedPaths = 0, failedTypes = 0;
    bool removed = false;
    size_t i = 0;
    while (i < m_Passes.size())
    {
        Pass* pass = m_Passes[i];
        pass->ReadLightModeTags();
        if (pass->CheckSupport(shaderName))
        {
            ++i;
            continue;
        }
        // A failing vertex-lit pass (or one with no light mode) leaves nothing
        // worth keeping.
        const int32_t lightMode = pass->m_Tags.Find(kTagLightMode);
        // Returning here can leave the pass list partly pruned, which is acceptable because
        // RemoveUnsupportedSubShaders then takes the sub-shader out of use.
        if (lightMode == kTagNone || lightMode == kTagVertex || lightMode == kTagVertexLM || lightMode == kTagVertexLMRGBM)
            return false;
        // A failing FORWARDADD pass has path 2 and sets bit 2, so FORWARDBASE passes go in the
        // second round too. A SHADOWCASTER pass has path -1, which must not be used as a shift
        // count; only its type bit is set, so only passes of that same type follow it.
        const int32_t path = GetRenderPathOfPassType(pass->m_PassType);
        if (path >= 0)
            failedPaths |= 1u << path;
        failedTypes |= 1u << pass->m_PassType;
        // The index stays where it is after a removal, because the next pass has moved into this
        // slot.
        RemovePassAt(i);
        removed = true;
    }
    if (removed)
    {
        // When one pass of a render path fails, the whole path goes.
        i = 0;
        while (i < m_Passes.size())
        {
            const Pass* pass = m_Passes[i];
            const int32_t path = GetRenderPathOfPassType(pass->m_PassType);
            if ((path >= 0 && (failedPaths & (1u << path)) != 0) || (failedTypes & (1u << pass->m_PassType)) != 0)
                RemovePassAt(i);
            else
                ++i;
        }
        // Removals shift the later passes down, so a stored shadow caster index has to be looked
        // up again.
        if (m_ShadowCasterPass >= 0)
            m_ShadowCasterPass = GetShadowCasterPassIndex();
    }
    if (!m_Passes.empty())
        return true;
    PrintConsole("WARNING: Shader ");
    PrintConsole("Unsupported: '%s' - All passes removed\n", shaderName);
    return false;
}

// Walks backwards so that erasing an entry leaves the indices still to be visited unchanged.
// Rejected sub-shaders are only moved to m_RemovedSubShaders, which keeps them alive until
// DeleteRemovedSubShaders frees them.
void Shader::RemoveUnsupportedSubShaders()
{
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        SubShader* subShader = m_SubShaders[i];
        if (subShader->CheckSupport(m_Name.c_str()))
            continue;
        m_RemovedSubShaders.push_back(subShader);
        m_SubShaders.erase(m_SubShaders.begin() + i);
    }
}

void Shader::DeleteRemovedSubShaders()
{
    RemoveUnsupportedSubShaders();
    for (SubShader* subShader : m_RemovedSubShaders)
        NORVA_DELETE(subShader, kMemShader);
    m_RemovedSubShaders.clear();
}

void Shader::ResolveFallback(ShaderLookup& lookup)
{
    if (m_FallbackName.empty())
        return;
    Shader* fallback = nullptr;
    // Two failures are told apart: the lookup does not know the name, or it knows the name but
    // hands back a null shader. In both cases the shader keeps just its own sub-shaders.
    if (!lookup.Find(m_FallbackName.c_str(), fallback))
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    // The count is taken first: a shader handed itself must not copy its
    // own copies.
    const size_t count = fallback->m_SubShaders.size();
    // If the fallback is this same shader, reserving may move the array being copied from, so the
    // loop indexes it afresh each time instead of holding an iterator.
    m_SubShaders.reserve(m_SubShaders.size() + count);
    m_RemovedSubShaders.reserve(m_RemovedSubShaders.size() + count);
    for (size_t i = 0; i < count; ++i)
        AddSubShader(CopySubShader(*fallback->m_SubShaders[i]));
}

// Missing dependencies are only reported; the shader found is not kept and nothing stops the work
// that follows.
void Shader::ResolveDependencies(ShaderLookup& lookup)
{
    for (const ShaderDependency& dependency : m_Dependencies)
    {
        Shader* found = nullptr;
        if (!lookup.Find(dependency.shaderName.c_str(), found))
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", m_Name.c_str(), dependency.name.c_str(),
                         dependency.shaderName.c_str());
    }
    // Has to come before the names are collected, so that passes about to be deleted add nothing
    // to the shader's list.
    DeleteRemovedSubShaders();
    for (SubShader* subShader : m_SubShaders)
        for (Pass* pass : subShader->m_Passes)
            pass->CollectStatePropertyNames(m_DefaultProperties, m_StatePropertyNames);
}

// Since false sorts before true, errors come ahead of warnings. All five fields take part, so two
// records count as equivalent only when they agree in every one.
bool ShaderErrorLess::operator()(const ShaderError& a, const ShaderError& b) const
{
    return std::tie(a.warning, a.file, a.platform, a.line, a.message) < std::tie(b.warning, b.file, b.platform, b.line, b.message);
}

void AddShaderError(ShaderErrors& errors, const char* message, int32_t platform, bool warning)
{
    ShaderError error;
    error.message = message != nullptr ? message : "";
    error.platform = platform;
    error.warning = warning;
    errors.insert(error);
}
} // namespace Lumicode
