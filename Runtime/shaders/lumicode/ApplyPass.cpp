// Making a pass current on the device: variant choice with its bounded
// recovery from variants the device rejects, parameter values, render state.
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/MurmurHash.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/GrabPass.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderValueLookup.h"

namespace Lumicode
{
namespace
{
// Selection rounds after which a pass stops retrying past rejected variants.
constexpr int kMaxSelectionRounds = 10;
// Every round either counts against that limit or removes variants, which
// can happen at most once per round: twice the limit bounds the loop.
constexpr int kMaxRestarts = 2 * kMaxSelectionRounds + 2;
// Hashes can be compared only when they were made with the same seed, so changing it invalidates
// every stored result of ComputeProgramValuesHash.
constexpr uint32_t kHashSeed = 0x9747B28Cu;
constexpr int32_t kGlslProgramKind = 6;

void ClearStages(SubProgram* out[kProgramStageCount])
{
    for (int s = 0; s < kProgramStageCount; ++s)
        out[s] = nullptr;
}

// Hands programs, parameters and the sheets to the device, which prepares
// the values.
void SetPrograms(GfxDevice& device, SubProgram* const subPrograms[kProgramStageCount], const ShaderPropertySheet* material,
                 const ShaderPropertySheet* global)
{
    // Both arrays start null and are filled in pairs. A stage with no sub program, or with one
    // that has no GPU program, hands the device null in both places rather than parameters without
    // a program.
    GpuProgram* programs[kProgramStageCount] = {};
    const GpuProgramParameters* params[kProgramStageCount] = {};
    for (int s = 0; s < kProgramStageCount; ++s)
    {
        if (subPrograms[s] == nullptr || subPrograms[s]->GetGpuProgram() == nullptr)
            continue;
        programs[s] = subPrograms[s]->GetGpuProgram();
        params[s] = &subPrograms[s]->GetParameters();
    }
    SetShadersFromSheets(device, programs, params, material, global);
}
} // namespace

// Fills the stages from the first pass of the error shader and queues the owner through one of two
// services. variantFailed picks the service: true calls scheduleRecheck, false calls
// scheduleReset. The owner is queued whether or not the error shader was found.
void Pass::UseErrorShaderPrograms(Object* owner, SubProgram* out[kProgramStageCount], bool variantFailed)
{
    // Cleared first because the loop below skips stages the error pass lacks; otherwise a program
    // from the failed selection could stay beside the error shader's.
    ClearStages(out);
    const ShaderRuntimeServices& services = GetShaderRuntimeServices();
    Shader* errorShader = services.getErrorShader != nullptr ? services.getErrorShader() : nullptr;
    const SubShader* active = errorShader != nullptr ? errorShader->GetActiveSubShader() : nullptr;
    if (active != nullptr && active->GetPassCount() > 0)
    {
        const Pass* errorPass = active->GetPass(0);
        for (int s = 0; s < kProgramStageCount; ++s)
        {
            Program* program = errorPass->GetProgram(s);
            if (program == nullptr || program->GetSubProgramCount() == 0)
                continue;
            // Takes the first sub program without looking at keywords, so this path cannot run
            // into another rejected variant.
            out[s] = program->GetSubProgramAt(0);
            // SetPrograms skips a stage whose GPU program is null, so it has to be requested
            // before the stage is handed back.
            out[s]->EnsureGpuProgram();
        }
    }
    else
    {
        LogMessageOnce("A pass has no usable program variant and the error shader is not available: it draws with no programs",
                       kLogModeError, 0);
    }
    void (*schedule)(Object*) = variantFailed ? services.scheduleRecheck : services.scheduleReset;
    if (schedule != nullptr)
        schedule(owner);
    else
        LogMessageOnce("A shader with an unusable pass cannot be queued for its re-check: no shader asset services are installed",
                       kLogModeError, 0);
}

// Picks one sub program per stage for the current keywords. A rejection excludes the keyword
// combination from all stages and selection starts over; once a round ends without a restart, the
// exclusions are merged into the pass and the variants removed. The result is either a usable set
// or the error shader's programs.
void Pass::ChooseSubPrograms(Object* owner, SubProgram* out[kProgramStageCount], const GlobalShaderState& state)
{
    const ShaderKeywordSet& keywords = state.GetKeywords();
    ShaderKeywordSet failedKeywords;
    int rounds = 0, restarts = 0;
    // Neither flag is ever reset: after one rejection, even a later successful selection still
    // passes through the merge and removal steps below.
    bool failed = false, giveUp = false;

    for (;;)
    {
        ClearStages(out);
        bool restart = false;
        for (int s = 0; s < kProgramStageCount && !restart; ++s)
        {
            if (m_Programs[s] == nullptr)
                continue;
            Program::GetResult result;
            out[s] = m_Programs[s]->GetSubProgram(keywords, &failedKeywords, result);
            if (result != Program::kVariantUnsupported)
                continue;
            // The exclusion goes to every program, not just the one that rejected, so that the
            // stages keep choosing from matching combinations.
            for (Program* program : m_Programs)
            {
                if (program == nullptr)
                    continue;
                program->ExcludeKeywords(keywords);
                program->ExcludeKeywords(failedKeywords);
            }
            // Earlier stages of this round may already hold programs chosen for the combination
            // that was just excluded.
            ClearStages(out);
            failed = true;
            // With a limit of 10, rejections one to nine see rounds at 0 to 8 and restart. The
            // tenth sees 9, sets giveUp instead, and the stage loop runs on with restart still
            // false.
            if (rounds < kMaxSelectionRounds - 1)
                restart = true;
            else
                giveUp = true;
            ++rounds;
        }
        if (restart)
        {
            // The limit is 2 * 10 + 2 = 22 restarts, shared with the retries after a removal
            // further down.
            if (++restarts <= kMaxRestarts)
                continue;
            giveUp = true;
        }
        if (!failed)
            break;

        for (const Program* program : m_Programs)
            if (program != nullptr)
                MergeExcludedKeywords(*program);
        if (HasExcludedVariants())
        {
            // With jobified rendering the variants stay in place, and control falls through to the
            // check below: the current selection stands unless the pass is unsupported or giveUp
            // is set.
            if (state.IsJobifiedRendering())
            {
                LogString("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be removed.",
                          0, __FILE__, __LINE__, kLogModeWarning, 0, 0);
            }
            else
            {
                RemoveExcludedVariants();
                // A removal uses up a restart but not a round. After three rejections and three
                // restarts, the first removal raises restarts to 4 and leaves rounds at 3.
                if (rounds < kMaxSelectionRounds && ++restarts <= kMaxRestarts)
                {
                    // Carried into the next round, so a pass found unsupported here ends with the
                    // error shader even if that round selects programs without a rejection.
                    giveUp = giveUp || m_UnsupportedProgram;
                    continue;
                }
                UseErrorShaderPrograms(owner, out, true);
                return;
            }
        }
        if (m_UnsupportedProgram || giveUp)
        {
            UseErrorShaderPrograms(owner, out, true);
            return;
        }
        break;
    }

    // A GLSL fragment program needs its vertex program; without one the pass
    // cannot draw.
    const SubProgram* fragment = out[kShaderFragment];
    if (out[kShaderVertex] != nullptr || fragment == nullptr || fragment->GetGpuProgram() == nullptr ||
        fragment->GetGpuProgram()->m_Kind != kGlslProgramKind)
        return;
    // Without an earlier rejection, failed is false and the owner is queued for a reset rather
    // than a re-check.
    UseErrorShaderPrograms(owner, out, failed);
}

// Uses the state cached under stateKey when it can and resolves it afresh otherwise. A key that
// matches no entry falls back to the first one.
void Pass::ApplyRenderState(int32_t stateKey, const ShaderPropertySheet* material, const GlobalShaderState& state)
{
    GfxDevice& device = GetGfxDevice();
    const ShaderPropertySheet* global = &state.GetProperties();
    ResolvedState temporary;
    ResolvedState* entry = nullptr;
    // A pass that reads undeclared state bypasses the cache and is resolved into the local
    // temporary on every call, since cached results could not reflect those values.
    if (!m_ReadsUndeclaredState)
    {
        for (ResolvedState& candidate : m_ResolvedStates)
        {
            if (candidate.key == stateKey)
            {
                entry = &candidate;
                break;
            }
        }
        if (entry == nullptr && !m_ResolvedStates.empty())
            entry = &m_ResolvedStates[0];
    }
    if (entry == nullptr)
    {
        ResolvePassState(m_State, device, material, global, temporary);
        entry = &temporary;
    }
    else if (entry->deviceGeneration != GetGfxDeviceGeneration())
    {
        // The cached objects belong to a device that has been destroyed.
        ResolvePassState(m_State, device, material, global, *entry);
    }
    device.SetBlendState(entry->blend);
    device.SetDepthState(entry->depth);
    device.SetRasterState(entry->raster);
    // A name of -1 marks a literal reference value. Otherwise it is looked up on each call, so it
    // can change without the cached state being resolved again.
    const float reference = m_StencilRef.name == -1 ? m_StencilRef.value : GetFloatValue(material, global, m_StencilRef.name);
    const int32_t stencilRef = TruncateStateValue(reference);
    // When passes do not set the stencil state, only the reference value is sent and the cached
    // stencil object is left unused.
    if (state.GetPassesSetStencil())
        device.SetStencilState(entry->stencil, stencilRef);
    else
        device.SetStencilRef(stencilRef);
}

// Returns the vertex program's channels, or null when there is no device, the pass is not a normal
// one, or no vertex program was chosen. A non-null out must have room for kProgramStageCount
// pointers; without a device it is left untouched.
const uint32_t* Pass::ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, GlobalShaderState& state, Object* owner,
                                int32_t, PreparedGrabPasses* preparedGrabs, SubProgram** out)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // Counted before the kind is checked, so grab passes count as well.
    device.AddSetPassCall();
    if (m_Kind != kPassKindNormal)
    {
        if (m_Kind == kPassKindGrab)
        {
            if (preparedGrabs != nullptr)
                ApplyPreparedGrabPass(m_GrabTextureName, state, *preparedGrabs);
            else
                ApplyGrabPass(m_GrabTextureName, state);
        }
        if (out != nullptr)
            ClearStages(out);
        return nullptr;
    }

    SubProgram* chosen[kProgramStageCount];
    ChooseSubPrograms(owner, chosen, state);
    if (out != nullptr)
        std::memcpy(out, chosen, sizeof(chosen));
    SetPrograms(device, chosen, material, &state.GetProperties());
    ApplyRenderState(stateKey, material, state);
    return chosen[kShaderVertex] != nullptr ? chosen[kShaderVertex]->GetChannelsAddress() : nullptr;
}

// Hashes the pass address, the keyword bits and the parameter values of each stage's sub program.
// The address makes the result meaningful only within this process and while the pass stays where
// it is.
uint32_t ComputeProgramValuesHash(const Pass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                  const GlobalShaderState& state)
{
    dynamic_array<uint8_t> block(kMemTempAlloc);
    block.reserve(40);
    const Pass* address = &pass;
    // assign replaces the block's contents, so it must come before the keyword bytes and values
    // are added.
    block.assign(reinterpret_cast<const uint8_t*>(&address), reinterpret_cast<const uint8_t*>(&address) + sizeof(address));
    for (const uint64_t& word : keywords.bits)
        for (size_t b = 0; b < sizeof(word); ++b)
            block.push_back(reinterpret_cast<const uint8_t*>(&word)[b]);
    for (int s = 0; s < kProgramStageCount; ++s)
    {
        Program* program = pass.GetProgram(s);
        if (program == nullptr)
            continue;
        Program::GetResult result;
        // The result code is ignored and nothing is excluded here: a stage that yields no sub
        // program simply adds no values to the hash.
        const SubProgram* subProgram = program->GetSubProgram(keywords, nullptr, result);
        if (subProgram != nullptr)
            subProgram->GetParameters().PrepareValues(material, &state.GetProperties(), block, 0, nullptr, nullptr);
    }
    return MurmurHash2(block.data(), block.size(), kHashSeed);
}
} // namespace Lumicode
