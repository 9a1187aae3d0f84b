/*
 * Builds a runtime shader from a parsed one. BuildRuntimeShader copies names and property
 * defaults, then goes down through BuildSubShader, BuildPass, BuildProgram and BuildSubProgram,
 * and resolves fallback and dependencies last. A level that cannot be used on the device returns
 * null and its caller leaves it out or gives up in turn; if no sub-shader remains, the whole build
 * returns null. Other shaders are found through FindReferencedShader, which builds them first if
 * needed. The owner supplies the program blob and the name for messages, so its blob has to stay
 * alive during the build.
 */
#include "Runtime/shaders/ShaderBuild.h"

#include <cstring>
#include <string>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/shaders/ProgramBlob.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"

namespace
{
// Tested as a bit of the property's m_Flags: flags of 0x21 count as gamma, flags of 0x01 do not.
constexpr uint32_t kGammaFlag = 0x20;

// The creation test comes first so that the renderer is asked for only when a device exists.
bool IsNullOrNoDevice()
{
    return !IsGfxDeviceCreated() || GetRealGfxDevice().GetRenderer() == kGfxRendererNull;
}

// Object name, or the script name when it has none.
std::string MessageName(const Shader* owner)
{
    if (owner == nullptr)
        return "<unknown shader>";
    const char* objectName = owner->GetNameString().c_str();
    if (objectName != nullptr && objectName[0] != '\0')
        return objectName;
    return owner->GetScriptName().c_str();
}

InstanceID MessageID(const Shader* owner) { return owner != nullptr ? owner->GetInstanceID() : 0; }

// A name of -1 marks a constant, taken from val. Any other name is a property, whose value is
// looked up later instead of being fixed here.
Lumicode::StateValue ConvertValue(const SerializedShaderFloatValue& value)
{
    if (value.name == -1)
        return Lumicode::StateValue(value.val);
    return Lumicode::StateValue::Property(value.name);
}

// Copies the serialized state into the pass, each value as a constant or a property reference. The
// stencil reference goes to the pass itself, not to its PassState.
void ConvertPassState(const SerializedShaderState& state, Lumicode::Pass& pass)
{
    Lumicode::PassState& out = pass.m_State;
    out.culling = ConvertValue(state.culling);
    out.offsetUnits = ConvertValue(state.offsetUnits);
    out.offsetFactor = ConvertValue(state.offsetFactor);
    out.zWrite = ConvertValue(state.zWrite);
    out.zTest = ConvertValue(state.zTest);
    out.separateBlend = state.rtSeparateBlend ? 1 : 0;
    // Without separate blending only target 0 is filled from the data; the other targets keep what
    // PassState gave them. The loop is also limited by kGfxBlendTargetCount, the bound of the
    // output array.
    const int targets = state.rtSeparateBlend ? 8 : 1;
    for (int t = 0; t < targets && t < kGfxBlendTargetCount; ++t)
    {
        const SerializedShaderRTBlendState& in = state.rtBlend[t];
        Lumicode::BlendTargetValues& blend = out.rtBlend[t];
        blend.srcBlend = ConvertValue(in.srcBlend);
        blend.destBlend = ConvertValue(in.destBlend);
        blend.srcBlendAlpha = ConvertValue(in.srcBlendAlpha);
        blend.destBlendAlpha = ConvertValue(in.destBlendAlpha);
        blend.blendOp = ConvertValue(in.blendOp);
        blend.blendOpAlpha = ConvertValue(in.blendOpAlpha);
        blend.colorMask = ConvertValue(in.colMask);
    }
    out.alphaToMask = ConvertValue(state.alphaToMask);
    const SerializedStencilOp* ops[3] = {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack};
    Lumicode::StencilOpValues* outOps[3] = {&out.stencilOp, &out.stencilOpFront, &out.stencilOpBack};
    for (int i = 0; i < 3; ++i)
    {
        outOps[i]->passOp = ConvertValue(ops[i]->pass);
        outOps[i]->failOp = ConvertValue(ops[i]->fail);
        outOps[i]->depthFailOp = ConvertValue(ops[i]->zFail);
        outOps[i]->comparison = ConvertValue(ops[i]->comp);
    }
    out.stencilReadMask = ConvertValue(state.stencilReadMask);
    out.stencilWriteMask = ConvertValue(state.stencilWriteMask);
    pass.m_StencilRef = ConvertValue(state.stencilRef);
    out.gpuProgramID = state.gpuProgramID;

    // A shadow caster's constant bias of 1 and 1 is a leftover of the
    // authoring defaults: casters are drawn without it.
    if (state.offsetFactor.name == -1 && state.offsetUnits.name == -1 && state.offsetFactor.val == 1.0f &&
        state.offsetUnits.val == 1.0f && !state.m_Tags.tags.IsEmpty())
    {
        const int32_t lightMode = state.m_Tags.tags.Find(Lumicode::kTagLightMode);
        if (lightMode != Lumicode::kTagNone && StrICmp(Lumicode::GetShaderTagName(lightMode).c_str(), "SHADOWCASTER") == 0)
        {
            out.offsetFactor = Lumicode::StateValue(0.0f);
            out.offsetUnits = Lumicode::StateValue(0.0f);
        }
    }
    // A stencil reference driven by a property is recorded as used by the pass, as program
    // parameters are through the same collection.
    if (FastPropertyName(state.stencilRef.name).IsRegistered())
        pass.m_UsedPropertyNames.Add(state.stencilRef.name);

    GlobalShaderState* global = GetGlobalShaderState();
    // Runs last, when the values above, including the cleared bias, are in place. Without a global
    // state the pass is prepared with no global properties.
    pass.PrepareState(0, nullptr, global != nullptr ? &global->GetProperties() : nullptr);
}

// Collects the sub-programs that fit the device; those that BuildSubProgram rejects are skipped,
// so the program may hold fewer than the data lists, or none at all.
Lumicode::Program* BuildProgram(int stage, const SerializedPass& serialized, Lumicode::Pass& pass, Shader* owner)
{
    const std::vector<SerializedSubProgram>& subs = serialized.m_Programs[stage].m_SubPrograms;
    Lumicode::Program* program = NORVA_NEW(Lumicode::Program, kMemShader)(subs.size(), stage);
    program->SetGpuProgramID(serialized.m_State.gpuProgramID);
    bool first = true;
    for (const SerializedSubProgram& sub : subs)
    {
        Lumicode::SubProgram* built = BuildSubProgram(sub, &pass.m_UsedPropertyNames, owner);
        if (built == nullptr)
            continue;
        // Only the first usable sub-program gets its GPU program created here. The others are
        // added without it, which keeps the cost of building a shader with many variants down.
        if (first)
        {
            built->CreateGpuProgram();
            first = false;
        }
        program->AddSubProgram(built);
    }
    return program;
}

// A missing tag is ruled out before its name is looked up, so it matches no value. The comparison
// ignores case.
bool TagIs(const Lumicode::ShaderTagMap& tags, int32_t name, const char* value)
{
    const int32_t found = tags.Find(name);
    return found != Lumicode::kTagNone && StrICmp(Lumicode::GetShaderTagName(found).c_str(), value) == 0;
}

// Returns null for a deferred pass on a device without deferred rendering, and the caller then
// drops just that pass, not the sub-shader.
Lumicode::Pass* BuildPass(const SerializedPass& serialized, Shader* owner)
{
    if (!GetGraphicsCaps().allowsRenderingPathDeferred && TagIs(serialized.m_State.m_Tags.tags, Lumicode::kTagLightMode, "Deferred"))
        return nullptr;
    Lumicode::Pass* pass = NORVA_NEW(Lumicode::Pass, kMemShader)(Lumicode::kPassKindNormal);
    for (const auto& tag : serialized.m_State.m_Tags.tags)
        pass->m_Tags.Set(tag.first, tag.second);
    // A pass with lighting switched on but no LightMode tag gets \"Vertex\"; a tag from the data
    // wins. This has to follow the loop that copies the tags.
    if (serialized.m_State.lighting && !pass->m_Tags.Has(Lumicode::kTagLightMode))
        pass->m_Tags.Set(Lumicode::kTagLightMode, Lumicode::GetShaderTagID("Vertex"));
    ConvertPassState(serialized.m_State, *pass);
    pass->m_HasInstancingVariant = serialized.m_HasInstancingVariant;
    pass->m_Name = serialized.m_State.m_Name;
    for (int stage = 0; stage < Lumicode::kProgramStageCount; ++stage)
    {
        // Bit n of the mask stands for stage n: a mask of 5 builds stages 0 and 2 and leaves the
        // rest without a program.
        if ((serialized.m_ProgramMask & (1u << stage)) == 0)
            continue;
        Lumicode::Program* program = BuildProgram(stage, serialized, *pass, owner);
        pass->AttachProgram(stage, program);
        // Gives up the reference from BuildProgram. It has to come after AttachProgram, or the
        // program could be freed before the pass has it.
        program->Release(kMemShader);
    }
    // Needs the programs of all stages, so it stands after the loop.
    pass->RemoveExcludedVariants();
    return pass;
}

// Adds passes in stored order. Normal passes may be left out one by one, but a use pass that
// cannot be found makes the whole sub-shader null.
Lumicode::SubShader* BuildSubShader(const SerializedSubShader& serialized, std::vector<PPtr<Shader>>& dependencies, bool baked, Shader* owner)
{
    Lumicode::SubShader* subShader = NORVA_NEW(Lumicode::SubShader, kMemShader)();
    subShader->ReservePasses(serialized.m_Passes.size());
    for (const SerializedPass& serializedPass : serialized.m_Passes)
    {
        switch (serializedPass.m_Type)
        {
            case kSerializedPassGrab:
            {
                Lumicode::Pass* grab = NORVA_NEW(Lumicode::Pass, kMemShader)(Lumicode::kPassKindGrab);
                grab->m_Name = serializedPass.m_Name;
                for (const auto& tag : serializedPass.m_Tags.tags)
                    grab->m_Tags.Set(tag.first, tag.second);
                // An unnamed grab pass leaves m_GrabTextureName at its default.
                if (!serializedPass.m_TextureName.empty())
                    grab->m_GrabTextureName = MakeFastPropertyName(serializedPass.m_TextureName.c_str());
                subShader->AddPass(grab);
                break;
            }
            case kSerializedPassUse:
            {
                const std::string& useName = serializedPass.m_UseName;
                // Split at the last slash because shader names may contain slashes themselves:
                // \"Custom/Glass/BASE\" means pass \"BASE\" of shader \"Custom/Glass\". A name
                // with no slash, or with its only slash at the start, has no shader part and
                // fails.
                const size_t slash = useName.rfind('/');
                bool added = false;
                if (slash != std::string::npos && slash != 0)
                {
                    const std::string shaderName = useName.substr(0, slash);
                    const std::string passName = useName.substr(slash + 1);
                    Shader* other = FindReferencedShader(shaderName.c_str(), dependencies, baked);
                    Lumicode::Shader* runtime = other != nullptr ? other->GetRuntimeShader() : nullptr;
                    if (runtime != nullptr && runtime->GetSubShaderCount() > 0)
                    {
                        // Success is judged by the pass count before and after, since the
                        // referenced shader may exist without a pass of that name. Only its first
                        // sub-shader is searched.
                        const int32_t before = subShader->GetPassCount();
                        runtime->GetSubShader(0)->AppendPassesNamed(passName.c_str(), *subShader);
                        added = subShader->GetPassCount() > before;
                    }
                }
                // A sub-shader with a missing pass would draw incompletely, so it is discarded
                // along with what was added so far, and a later sub-shader or the fallback can
                // serve instead.
                if (!added)
                {
                    NORVA_DELETE(subShader, kMemShader);
                    return nullptr;
                }
                break;
            }
            case kSerializedPassNormal:
                if (Lumicode::Pass* pass = BuildPass(serializedPass, owner))
                    subShader->AddPass(pass);
                break;
            default:
                break;
        }
    }
    for (const auto& tag : serialized.m_Tags.tags)
        subShader->m_Tags.Set(tag.first, tag.second);
    subShader->m_LOD = serialized.m_LOD;
    return subShader;
}

// Lets the runtime shader resolve names through FindReferencedShader. It keeps a reference to the
// caller's dependency list, which must outlive it and may grow during a lookup. Find can return
// true with a null runtime, for instance when the shader found is itself still being built.
class ReferencedShaderLookup : public Lumicode::ShaderLookup
{
public:
    ReferencedShaderLookup(std::vector<PPtr<Shader>>& dependencies, bool baked) : m_Dependencies(dependencies), m_Baked(baked) {}
    bool Find(const char* name, Lumicode::Shader*& runtime) override
    {
        Shader* shader = FindReferencedShader(name, m_Dependencies, m_Baked);
        runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        return shader != nullptr;
    }

private:
    std::vector<PPtr<Shader>>& m_Dependencies;
    bool m_Baked;
};
} // namespace

namespace
{
// Building a shader builds the shaders it refers to first; a chain of
// fallbacks read from data is followed this deep, never as deep as it goes.
constexpr int kMaxReferenceDepth = 16;
// Counts the nested builds open on this thread. Sixteen can be open at once; a seventeenth finds
// the count at 16 and is refused. Each thread counts its own chain.
thread_local int t_ReferenceDepth = 0;

// Builds a found shader that still needs it, within the depth limit.
bool BuildReferenced(Shader& shader, const char* name)
{
    // A shader that is already built, or whose build is under way and has cleared the flag, passes
    // without using up depth.
    if (!shader.NeedsBuild())
        return true;
    if (t_ReferenceDepth >= kMaxReferenceDepth)
    {
        ErrorString(Format("Shader '%s' is referenced through more than %d shaders; the reference is not followed", name, kMaxReferenceDepth));
        return false;
    }
    ++t_ReferenceDepth;
    shader.AwakeAfterLoad(0);
    --t_ReferenceDepth;
    return true;
}
} // namespace

// Finds a shader by name and makes sure it is built. A baked shader looks only in its stored
// dependencies; otherwise the script mapper is asked and the result is recorded in dependencies.
// Returns null for a null name, an unknown shader or one beyond the depth limit.
Shader* FindReferencedShader(const char* name, std::vector<PPtr<Shader>>& dependencies, bool baked)
{
    if (name == nullptr)
        return nullptr;
    Shader* found = nullptr;
    if (baked)
    {
        // A dependency may carry the newer name of a renamed shader, so both the requested name
        // and its replacement, if there is one, are accepted.
        const char* renamed = FindRenamedShaderName(name);
        for (const PPtr<Shader>& reference : dependencies)
        {
            Shader* shader = reference;
            if (shader == nullptr)
                continue;
            // Entries are built before their names are compared, because Build can still set the
            // script name from the parsed form. Entries ahead of the match are therefore built as
            // well.
            if (!BuildReferenced(*shader, name))
                return nullptr;
            const char* shaderName = shader->GetScriptName().c_str();
            if (std::strcmp(shaderName, name) == 0 || (renamed != nullptr && std::strcmp(shaderName, renamed) == 0))
            {
                found = shader;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapper())
    {
        found = mapper->FindShader(name);
    }
    // For a baked match this second call returns at once, as the loop has built it; it does the
    // work for a shader from the mapper.
    if (found == nullptr || !BuildReferenced(*found, name))
        return nullptr;
    if (!baked)
    {
        const PPtr<Shader> reference(found);
        bool present = false;
        // Compared by instance ID, so a shader used for several passes and as the fallback is
        // listed once.
        for (const PPtr<Shader>& existing : dependencies)
            present = present || existing.GetInstanceID() == reference.GetInstanceID();
        if (!present)
            dependencies.push_back(reference);
    }
    return found;
}

// Returns a new runtime shader that the caller owns, or null when no sub-shader is usable.
// PostLoad is not called here; Shader::PostBuild does that.
Lumicode::Shader* BuildRuntimeShader(const SerializedShader& parsed, std::vector<PPtr<Shader>>& dependencies, bool baked, Shader* owner)
{
    // An unbaked shader gathers its references afresh on each build, so old entries must go. For a
    // baked one the list is the only source of references and has to be kept.
    if (!baked)
        dependencies.clear();
    Lumicode::Shader* runtime = NORVA_NEW(Lumicode::Shader, kMemShader)();
    // A shader naming itself as fallback is treated as having none.
    if (!parsed.m_FallbackName.empty() && parsed.m_FallbackName != parsed.m_Name)
        runtime->m_FallbackName = parsed.m_FallbackName;
    runtime->m_Name = parsed.m_Name;
    runtime->m_CustomEditorName = parsed.m_CustomEditorName;
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        runtime->m_Dependencies.push_back(Lumicode::ShaderDependency{dependency.from, dependency.to});

    ShaderPropertySheet& defaults = *runtime->m_DefaultProperties;
    for (const SerializedProperty& property : parsed.m_PropInfo.m_Props)
    {
        const FastPropertyName name = MakeFastPropertyName(property.m_Name.c_str());
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2], property.m_DefValue[3]);
        // Matters for vectors, floats and ranges; colours are always stored as gamma colours, with
        // or without the flag.
        const bool gamma = (property.m_Flags & kGammaFlag) != 0;
        switch (property.m_Type)
        {
            case kSerializedPropertyColor: defaults.SetVector(name, value, kShaderPropertyGammaColor); break;
            case kSerializedPropertyVector: defaults.SetVector(name, value, gamma ? uint32_t(kShaderPropertyGammaColor) : 0u); break;
            case kSerializedPropertyFloat:
            case kSerializedPropertyRange: defaults.SetFloat(name, property.m_DefValue[0], gamma ? uint32_t(kShaderPropertyGammaColor) : 0u); break;
            case kSerializedPropertyTexture:
            {
                DefaultTextureDescriptor texture;
                texture.defaultTextureName = property.m_DefTexture.m_DefaultName.c_str();
                texture.declaredDimension = property.m_DefTexture.m_TexDim;
                defaults.AddTextureProperty(name, &texture);
                break;
            }
            default: break;
        }
    }

    runtime->ReserveSubShaders(parsed.m_SubShaders.size());
    for (const SerializedSubShader& serialized : parsed.m_SubShaders)
        if (Lumicode::SubShader* subShader = BuildSubShader(serialized, dependencies, baked, owner))
            runtime->AddSubShader(subShader);

    ReferencedShaderLookup lookup(dependencies, baked);
    // Comes after the shader's own sub-shaders and before the count below, so that a shader with
    // none of its own that fit can still be carried by its fallback.
    runtime->ResolveFallback(lookup);
    runtime->ResolveDependencies(lookup);

    if (runtime->GetSubShaderCount() == 0)
    {
        // The flag silences only the message; the result is null either way, and Shader::Build
        // then takes the default runtime shader.
        if (!parsed.m_DisableNoSubshadersMessage)
        {
            PrintConsole("ERROR: Shader ");
            PrintConsole("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
        }
        NORVA_DELETE(runtime, kMemShader);
        return nullptr;
    }
    return runtime;
}

// ---- Sub-programs -----------------------------------------------------------------------------

bool CheckGpuProgramType(int32_t type, const Shader*)
{
    if (IsNullOrNoDevice())
        return true;
    const int renderer = GetRealGfxDevice().GetRenderer();
    if (type == 1 || (type >= 9 && type <= 22) || type == 25)
        return false;
    if (type >= 2 && type <= 8)
        return (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore) &&
               GetGraphicsCaps().SupportsGlslProgramKind(type);
    if (type == 23 || type == 24)
        return renderer == kGfxRendererMetal;
    // Unrecognised types fail at program creation with the factory's message.
    return true;
}

// Used both for loose parameters, with a bufferIndex of -1, and for the members of a constant
// buffer, with the index that AddConstantBuffer returned.
void AddProgramParameters(GpuProgramParameters& params, const std::vector<SerializedMatrixParameter>& matrices,
                          const std::vector<SerializedVectorParameter>& vectors, int32_t bufferIndex, UsedPropertyNames* names)
{
    for (const SerializedVectorParameter& p : vectors)
        params.AddVectorParam(p.name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_Dim, bufferIndex, names);
    for (const SerializedMatrixParameter& p : matrices)
        params.AddMatrixParam(p.name.c_str(), p.m_Index, p.m_ArraySize, p.m_Type, p.m_RowCount, 4, bufferIndex, 1, names);
}

// Builds one variant, or returns null when it does not suit the device. An entry with a blob index
// is looked up in the owner's program blob and built from the record found there; otherwise, or
// when no record can be read, the entry's own data is used.
Lumicode::SubProgram* BuildSubProgram(const SerializedSubProgram& sub, UsedPropertyNames* propertyNames, Shader* owner)
{
    // Tiers 0 to 2 must equal the active tier; a value above 2 is built on every tier. With active
    // tier 1, an entry for tier 2 is skipped and one for tier 3 is kept.
    if (sub.m_ShaderHardwareTier <= 2 && sub.m_ShaderHardwareTier != GetGraphicsCaps().activeTier)
        return nullptr;
    if (sub.m_BlobIndex != 0xFFFFFFFFu)
    {
        // Type 0 is let through at this point, because the type stored in the record is checked
        // below.
        if (sub.m_GpuProgramType != 0 && !CheckGpuProgramType(sub.m_GpuProgramType, owner))
            return nullptr;
        const dynamic_array<uint8_t>* blob = owner != nullptr ? &owner->GetProgramBlob() : nullptr;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (blob != nullptr && !blob->empty() && GetProgramBlobRecord(blob->data(), blob->size(), sub.m_BlobIndex, begin, end))
        {
            // Read ahead of parsing, so a record for another renderer is rejected without the cost
            // of parsing it.
            const uint32_t type = GetSubProgramRecordGpuProgramType(begin, end);
            if (type != 0 && !CheckGpuProgramType(static_cast<int32_t>(type), owner))
                return nullptr;
            if (SerializedSubProgram* record = ParseSubProgramRecord(begin, end))
            {
                // The parsed record goes through this same function, tier and type checks
                // included, and is freed once that returns. A null result is passed on without
                // trying the outer entry's data.
                Lumicode::SubProgram* built = BuildSubProgram(*record, propertyNames, owner);
                NORVA_DELETE(record, kMemShader);
                return built;
            }
            WarningStringObject(Format("Failed to load GpuProgram from binary shader data in '%s'.", MessageName(owner).c_str()), MessageID(owner));
        }
        else if (!IsNullOrNoDevice())
        {
            WarningStringObject(Format("Failed to find expected binary shader data in '%s'.", MessageName(owner).c_str()), MessageID(owner));
        }
    }
    if (!CheckGpuProgramType(sub.m_GpuProgramType, owner))
        return nullptr;

    const std::string shaderName = MessageName(owner);
    Lumicode::SubProgram* result = NORVA_NEW(Lumicode::SubProgram, kMemShader)(
        shaderName.c_str(), sub.m_GpuProgramType, sub.m_Code.empty() ? nullptr : sub.m_Code.data(), sub.m_Code.size(), propertyNames,
        sub.m_Keywords);

    for (const ShaderBindChannel& channel : sub.m_Channels.m_Channels)
    {
        // Only sources 0 to 7 and targets 12 to 27 are accepted, and the target becomes a slot
        // from 0 to 15: target 13 gives slot 1. Other pairs are ignored.
        if (channel.source < 0 || channel.source > 7 || channel.target < 12 || channel.target > 27)
            continue;
        result->SetTexCoordSlot(channel.source, channel.target - 12);
    }
    // When no pair above set a channel, the stored source map is used, or 1 if that is empty too,
    // so the channel mask handed over is never zero.
    if (result->GetChannels() == 0)
        result->SetChannels(sub.m_Channels.m_SourceMap != 0 ? sub.m_Channels.m_SourceMap : 1u);

    GpuProgramParameters& params = result->GetParameters();
    AddProgramParameters(params, sub.m_MatrixParams, sub.m_VectorParams, -1, propertyNames);

    for (const SerializedConstantBuffer& buffer : sub.m_ConstantBuffers)
    {
        // Stays -1 when no binding has the buffer's name; if several do, the last one counts.
        int32_t bindIndex = -1;
        for (const SerializedBufferBinding& binding : sub.m_ConstantBufferBindings)
            if (binding.name == buffer.name)
                bindIndex = binding.m_Index;
        struct Expected
        {
            const char* name;
            int32_t size;
        };
        static const Expected kExpected[] = {{"NorvaStereoGlobals", 1088}, {"NorvaStereoEyeIndex", 16}, {"NorvaDrawCallInfo", 16}};
        bool builtinWithRightSize = false;
        for (const Expected& expected : kExpected)
        {
            if (buffer.name != expected.name)
                continue;
            // A wrong size only warns. The buffer is still added, but its kind then comes from its
            // name instead of being fixed at 0.
            if (buffer.m_Size != expected.size)
                WarningStringObject(Format("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work.",
                                           expected.name, expected.size, buffer.m_Size, shaderName.c_str()),
                                    MessageID(owner));
            else
                builtinWithRightSize = true;
        }
        const int kind = builtinWithRightSize ? 0 : GpuProgramParameters::ConstantBufferKindForName(buffer.name.c_str());
        // The parameters check the stored size and round it; the device gets what they keep.
        const int index = params.AddConstantBuffer(buffer.name.c_str(), buffer.m_Size, bindIndex, kind);
        // A buffer that was refused is skipped with its members, which would have no valid index
        // to refer to.
        if (index < 0)
            continue;
        if (IsGfxDeviceCreated())
            GetGfxDevice().UpdateConstantBuffer(MakeFastPropertyName(buffer.name.c_str()).index,
                                                static_cast<size_t>(params.GetConstantBuffers()[size_t(index)].m_Size), nullptr);
        AddProgramParameters(params, buffer.m_MatrixParams, buffer.m_VectorParams, index, propertyNames);
    }

    for (const SerializedTextureParameter& texture : sub.m_TextureParams)
        params.AddTextureParam(texture.name.c_str(), texture.m_Index, texture.m_SamplerIndex, texture.m_Dim, propertyNames);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Counted on what the parameters hold, not on the serialized list. A variant over the limit is
    // destroyed through the device and null is returned, so BuildProgram carries on with the next
    // one.
    if (static_cast<int32_t>(params.GetTextureParams().size()) > caps.maxTexImageUnits)
    {
        LogMessageOnce(Format("Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics device.", shaderName.c_str(),
                              static_cast<int>(params.GetTextureParams().size()), caps.maxTexImageUnits),
                       kLogModeWarning, MessageID(owner));
        Lumicode::DestroySubProgramThroughDevice(result);
        return nullptr;
    }
    for (const SerializedUAVParameter& uav : sub.m_UAVParams)
        params.AddUAVParam(uav.name.c_str(), uav.m_Index, uav.m_OriginalIndex, propertyNames);
    if (static_cast<int32_t>(params.GetUAVParams().size()) > caps.maxRandomWriteTargets)
    {
        LogMessageOnce(Format("Shader '%s' uses %d random write textures, more than the %d supported by the current graphics device.",
                              shaderName.c_str(), static_cast<int>(params.GetUAVParams().size()), caps.maxRandomWriteTargets),
                       kLogModeWarning, MessageID(owner));
        Lumicode::DestroySubProgramThroughDevice(result);
        return nullptr;
    }
    for (const SerializedBufferBinding& buffer : sub.m_BufferParams)
        params.AddBufferParam(buffer.name.c_str(), buffer.m_Index, propertyNames, -1, -1);
    // Comes after the last parameter has been added, and only for a sub-program that passed both
    // limits.
    params.MakeReady();
    return result;
}
