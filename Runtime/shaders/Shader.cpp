/*
 * Loads shader assets, turns their parsed form into a runtime shader and falls back to a shared
 * one when that fails. Transfer fills the parsed form and the program blob, AwakeAfterLoadThreaded
 * marks the shader for building, and AwakeAfterLoad runs Build and then PostBuild. The fallback,
 * s_DefaultRuntimeShader, is the error shader's runtime form; several shaders can point at it, so
 * ownership is decided by comparing against its address. Requests to re-check or reset a shader
 * wait in two lists of instance IDs until ProcessPendingUpdates works them off.
 */
#include "Runtime/shaders/Shader.h"

#include <algorithm>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/files/Compression.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ProgramBlob.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/ShaderBuild.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"

NORVA_IMPLEMENT_OBJECT(Shader)
NORVA_IMPLEMENT_OBJECT_FACTORY(Shader)

namespace
{
// Set in GetErrorShader and freed in ReleaseDefaultRuntimeShader. A shader whose m_RuntimeShader
// equals this address borrows it and must not delete it.
Lumicode::Shader* s_DefaultRuntimeShader = nullptr;
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
// Holds instance IDs instead of pointers: a shader may be destroyed between scheduling and
// processing, so ResolveShader looks it up again.
dynamic_array<InstanceID> s_ResetList{kMemShader};
dynamic_array<InstanceID> s_RecheckList{kMemShader};
LastScriptPassRecord s_LastScriptPass;

// The record keeps a raw pass pointer, so this has to run before the runtime shader that holds the
// pass is deleted.
void ClearLastScriptPassFor(InstanceID id)
{
    if (s_LastScriptPass.instanceID == id)
        s_LastScriptPass.pass = nullptr;
}

Shader* ResolveShader(InstanceID id)
{
    Object* object = PPtr<Object>(id);
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<Shader>()))
        return nullptr;
    return static_cast<Shader*>(object);
}

// Returns the first match in sub-shader order, ignoring case. The index is the pass's position
// inside its own sub-shader: if sub-shader 0 has two other passes and sub-shader 1 has the caster
// second, index is 1, not 3. Without a match it is 0.
Lumicode::Pass* FindShadowCasterPass(const Lumicode::Shader* runtime, uint32_t& index)
{
    index = 0;
    if (runtime == nullptr)
        return nullptr;
    for (const Lumicode::SubShader* subShader : runtime->m_SubShaders)
    {
        for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
        {
            Lumicode::Pass* pass = subShader->GetPass(i);
            const int32_t value = pass->m_Tags.Find(Lumicode::kTagLightMode);
            if (value == Lumicode::kTagNone)
                continue;
            if (StrICmp(Lumicode::GetShaderTagName(value).c_str(), "SHADOWCASTER") == 0)
            {
                index = static_cast<uint32_t>(i);
                return pass;
            }
        }
    }
    return nullptr;
}

Lumicode::Shader* RuntimeErrorShader()
{
    Shader* error = GetErrorShader();
    return error != nullptr ? error->GetRuntimeShader() : nullptr;
}

void ScheduleRecheckObject(Object* object)
{
    Shader::ScheduleRecheck(object != nullptr && object->IsDerivedFrom(TypeOf<Shader>()) ? static_cast<Shader*>(object) : nullptr);
}

void ScheduleResetObject(Object* object)
{
    Shader::ScheduleReset(object != nullptr && object->IsDerivedFrom(TypeOf<Shader>()) ? static_cast<Shader*>(object) : nullptr);
}

// On shutdown the services are detached before the lists are emptied, so the runtime cannot
// schedule through them into lists that were just freed.
InitCleanupRegistration s_ShaderAssetRegistration([](void*) { InstallShaderAssetServices(); },
                                                  [](void*) {
                                                      Lumicode::SetShaderRuntimeServices(nullptr);
                                                      Shader::ClearPendingLists();
                                                  },
                                                  1);
} // namespace

void InstallShaderAssetServices()
{
    Lumicode::ShaderRuntimeServices services;
    services.getErrorShader = &RuntimeErrorShader;
    services.scheduleRecheck = &ScheduleRecheckObject;
    services.scheduleReset = &ScheduleResetObject;
    Lumicode::SetShaderRuntimeServices(&services);
}

LastScriptPassRecord& GetLastScriptPassRecord() { return s_LastScriptPass; }
Lumicode::Shader* GetDefaultRuntimeShader() { return s_DefaultRuntimeShader; }

Shader* GetErrorShader()
{
    // Only a success is cached; while the built-in resource is absent, each call asks for it
    // again.
    if (s_ErrorShader != nullptr)
        return s_ErrorShader;
    Object* object = GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), "Internal-ErrorShader.shader");
    if (object == nullptr)
        return nullptr;
    // Assigned before the build because PostBuild compares s_ErrorShader with this, and because a
    // nested GetErrorShader call during the build then returns here instead of starting over.
    s_ErrorShader = static_cast<Shader*>(object);
    if (s_ErrorShader->NeedsBuild())
        s_ErrorShader->AwakeAfterLoad(0);
    s_DefaultRuntimeShader = s_ErrorShader->GetRuntimeShader();
    return s_ErrorShader;
}

Shader* GetLoadedErrorShader() { return s_ErrorShader; }

Shader* GetClearShader()
{
    if (s_ClearShader != nullptr)
        return s_ClearShader;
    Object* object = GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), "Internal-Clear.shader");
    s_ClearShader = object != nullptr ? static_cast<Shader*>(object) : nullptr;
    return s_ClearShader;
}

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    if (s_DefaultRuntimeShader == nullptr)
        Lumicode::InitShaderRuntimeOnce();
    // Can still be null here, for example while no error shader is loaded; PostBuild accepts that.
    m_RuntimeShader = s_DefaultRuntimeShader;
    m_ParsedForm = NORVA_NEW(SerializedShader, kMemShader)();
    if (mode != kCreateForLoadingThread)
        PostBuild();
}

Shader::~Shader()
{
    // Without this, GetErrorShader would go on returning the destroyed object instead of loading
    // the resource again.
    if (s_ErrorShader == this)
        s_ErrorShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
    // Normally gone with CleanupBeforeDestroy; a shader destroyed without it
    // still frees what it owns.
    DestroyOwnRuntimeShader();
    if (m_ParsedForm != nullptr)
        NORVA_DELETE(m_ParsedForm, kMemShader);
}

bool Shader::IsOnDefaultRuntimeShader() const { return m_RuntimeShader == s_DefaultRuntimeShader; }

void Shader::DestroyOwnRuntimeShader()
{
    // The shared default is only let go, never deleted here. The three fields are reset in either
    // case, since the shadow-caster pass points into the runtime shader; the caller sets a
    // replacement if the shader lives on.
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
    {
        ClearLastScriptPassFor(GetInstanceID());
        NORVA_DELETE(m_RuntimeShader, kMemShader);
    }
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::CleanupBeforeDestroy()
{
    ClearLastScriptPassFor(GetInstanceID());
    DestroyOwnRuntimeShader();
    if (m_ParsedForm != nullptr)
    {
        NORVA_DELETE(m_ParsedForm, kMemShader);
        m_ParsedForm = nullptr;
    }
    // Materials on this shader render with the error shader from now on.
    ReplaceShaderInAllMaterials(this);
    Super::CleanupBeforeDestroy();
}

void Shader::SetName(const char* name) { m_ScriptName = name != nullptr ? name : ""; }

void Shader::AwakeAfterLoadThreaded()
{
    Super::AwakeAfterLoadThreaded();
    // The default was only a placeholder from the constructor, so it is dropped without a delete.
    // The build itself is left to AwakeAfterLoad, which sees m_NeedsBuild.
    if (m_RuntimeShader == s_DefaultRuntimeShader)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_NeedsBuild = true;
    }
}

void Shader::AwakeAfterLoad(int mode)
{
    // A shader that failed to build sits on the default with a null m_ParsedForm, so the condition
    // below does not build it again on later awakes; only PostBuild runs.
    Super::AwakeAfterLoad(mode);
    // A shader made in code holds the default until it has data; one that
    // was built keeps what the build gave it.
    if (m_NeedsBuild || m_RuntimeShader == nullptr || (m_RuntimeShader == s_DefaultRuntimeShader && m_ParsedForm != nullptr))
        Build();
    PostBuild();
}

void Shader::Build()
{
    // Cleared before anything is built. If this shader is reached again through a chain of
    // references, BuildReferenced sees no pending build and returns, so a cycle ends; the inner
    // shader then gets a null runtime shader from this one.
    m_NeedsBuild = false;
    if (m_RuntimeShader != s_DefaultRuntimeShader)
        DestroyOwnRuntimeShader();
    m_RuntimeShader = nullptr;

    SerializedShader empty;
    SerializedShader& parsed = m_ParsedForm != nullptr ? *m_ParsedForm : empty;
    // Set ahead of the build, because the build's messages can use the script name.
    if (!parsed.m_Name.empty())
        m_ScriptName = parsed.m_Name.c_str();
    Lumicode::Shader* built = BuildRuntimeShader(parsed, m_Dependencies, m_ShaderIsBaked, this);

    if (m_ParsedForm != nullptr)
    {
        NORVA_DELETE(m_ParsedForm, kMemShader);
        m_ParsedForm = nullptr;
    }
    // Freed only after BuildRuntimeShader has returned, since BuildSubProgram reads the programs
    // from it through the owner.
    m_ProgramBlob.clear_and_free();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;

    if (built != nullptr)
    {
        m_RuntimeShader = built;
        return;
    }
    PrintConsole("WARNING: Shader ");
    PrintConsole("Unsupported: '%s' - Setting to default shader.\n", m_ScriptName.c_str());
    // Borrowed, and null when no error shader has been loaded.
    m_RuntimeShader = s_DefaultRuntimeShader;
}

void Shader::PostBuild()
{
    if (m_RuntimeShader == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        return;
    }
    // The shared default was post-loaded by its owner.
    if (m_RuntimeShader != s_DefaultRuntimeShader || s_ErrorShader == this)
        m_RuntimeShader->PostLoad(this);
    m_ShadowCasterPass = FindShadowCasterPass(m_RuntimeShader, m_ShadowCasterPassIndex);
}

Lumicode::Pass* Shader::GetShadowCasterPassForSubShader(int32_t subShaderIndex, uint32_t& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const Lumicode::SubShader* subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    if (subShader->m_ShadowCasterPass < 0 && m_ShadowCasterPass == nullptr)
        return nullptr;
    // A negative index means the sub-shader names no caster of its own, and the shader-wide one is
    // used. With three passes, an own index of 2 returns pass 2, while 3 is out of range and gives
    // null with passIndex 0.
    const int32_t own = subShader->m_ShadowCasterPass;
    if (own < 0)
    {
        passIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    if (own >= subShader->GetPassCount())
        return nullptr;
    passIndex = static_cast<uint32_t>(own);
    return subShader->GetPass(own);
}

int32_t Shader::GetActiveSubShaderIndex() const { return m_RuntimeShader != nullptr ? m_RuntimeShader->m_ActiveSubShader : 0; }

int32_t Shader::FindSubShaderWithTag(int32_t tag, int32_t value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    // Find yields kTagNone for a missing tag, so asking for the value kTagNone matches the first
    // sub-shader that lacks the tag.
    for (int32_t i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
        if (m_RuntimeShader->GetSubShader(i)->m_Tags.Find(tag) == value)
            return i;
    return -1;
}

// A null shader is stored as ID 0. The entry still makes the list non-empty, so the next
// ProcessPendingUpdates runs through to its material update.
void Shader::ScheduleReset(Shader* shader) { s_ResetList.push_back(shader != nullptr ? shader->GetInstanceID() : 0); }
void Shader::ScheduleRecheck(Shader* shader) { s_RecheckList.push_back(shader != nullptr ? shader->GetInstanceID() : 0); }
int32_t Shader::GetGlobalMaximumLOD() { return Lumicode::GetGlobalMaximumLOD(); }

void Shader::ClearPendingLists()
{
    s_ResetList.clear_and_free();
    s_RecheckList.clear_and_free();
}

void Shader::ProcessPendingUpdates()
{
    if (s_ResetList.empty() && s_RecheckList.empty())
        return;
    // The re-check list goes first because it can add to the reset list: a shader left with no
    // sub-shaders is moved to the default within the same call.
    for (InstanceID id : s_RecheckList)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader || shader->m_RuntimeShader == nullptr)
            continue;
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        // The stored pass may belong to a sub-shader that was just removed, so it is searched for
        // again along with its index.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->m_ShadowCasterPass = FindShadowCasterPass(shader->m_RuntimeShader, shader->m_ShadowCasterPassIndex);
        if (shader->m_RuntimeShader->GetSubShaderCount() == 0)
            s_ResetList.push_back(id);
    }
    s_RecheckList.clear_and_free();
    for (InstanceID id : s_ResetList)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader)
            continue;
        shader->DestroyOwnRuntimeShader();
        shader->m_RuntimeShader = s_DefaultRuntimeShader;
    }
    s_ResetList.clear_and_free();
    // Done once, after both lists, when the shaders in them have their final runtime shader.
    ReplaceShaderInAllMaterials(nullptr);
}

void Shader::ReleaseDefaultRuntimeShader()
{
    Lumicode::Shader* runtime = s_DefaultRuntimeShader;
    s_DefaultRuntimeShader = nullptr;
    // The error shader must lose its pointer too. With s_DefaultRuntimeShader already null, its
    // destructor would take the runtime shader for its own and delete it a second time.
    if (s_ErrorShader != nullptr && s_ErrorShader->m_RuntimeShader == runtime)
    {
        s_ErrorShader->m_RuntimeShader = nullptr;
        s_ErrorShader->m_ShadowCasterPass = nullptr;
    }
    if (runtime != nullptr)
        NORVA_DELETE(runtime, kMemShader);
    Lumicode::ClearShaderRuntimeStarted();
}

// ---- Stored form ---------------------------------------------------------------------------

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
    {
        // The parsed form holds no object references.
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        return;
    }
    else
    {
        // Takes the place of a parsed form that a build has freed, so the stored layout stays the
        // same.
        SerializedShader scratch;
        SerializedShader& parsed = m_ParsedForm != nullptr ? *m_ParsedForm : scratch;
        transfer.Transfer(parsed, "m_ParsedForm");
        if constexpr (TransferFunction::kIsReading)
        {
            if (!parsed.m_Name.empty())
                m_ScriptName = parsed.m_Name.c_str();
        }

        // Parallel arrays: entry i of each describes one platform, and the programs lie end to end
        // in compressedBlob.
        std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
        std::vector<uint8_t> compressedBlob;
        if constexpr (TransferFunction::kIsWriting)
        {
            for (const PackedShaderPlatform& packed : m_PackedPlatforms)
            {
                platforms.push_back(packed.platform);
                // Taken before the bytes are appended. Two platforms of 100 and 40 compressed
                // bytes get offsets 0 and 100.
                offsets.push_back(static_cast<uint32_t>(compressedBlob.size()));
                compressedLengths.push_back(static_cast<uint32_t>(packed.compressed.size()));
                decompressedLengths.push_back(packed.decompressedLength);
                compressedBlob.insert(compressedBlob.end(), packed.compressed.begin(), packed.compressed.end());
            }
        }
        transfer.Transfer(platforms, "platforms");
        transfer.Transfer(offsets, "offsets");
        transfer.Transfer(compressedLengths, "compressedLengths");
        transfer.Transfer(decompressedLengths, "decompressedLengths");
        transfer.Transfer(compressedBlob, "compressedBlob");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            if (!platforms.empty())
            {
                IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
                const uint32_t i = FindShaderCompilerPlatformIndex(platforms);
                // Only the chosen platform is unpacked. The index is checked against each array
                // because their stored lengths can differ; if it fits none of them, m_ProgramBlob
                // is left as it was.
                if (decompressor != nullptr && i < decompressedLengths.size() && i < offsets.size() && i < compressedLengths.size())
                    DecompressPlatformBlob(*decompressor, compressedBlob, m_ProgramBlob, decompressedLengths[i], compressedLengths[i], offsets[i]);
                if (decompressor != nullptr)
                    DestroyDecompressor(decompressor, kMemTempAlloc);
            }
        }

        transfer.Transfer(m_Dependencies, "m_Dependencies");
        if constexpr (TransferFunction::kIsWriting)
        {
            // Stored shaders are marked baked whatever m_ShaderIsBaked says, and the member is not
            // changed. After loading, references are then resolved through the stored
            // m_Dependencies instead of the script mapper.
            bool baked = true;
            transfer.Transfer(baked, "m_ShaderIsBaked");
        }
        else
        {
            transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        }
        transfer.Align();
    }
}

NORVA_IMPLEMENT_TRANSFER(Shader)
