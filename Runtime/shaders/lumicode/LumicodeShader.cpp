/*
 * Holds a shader as a list of sub-shaders, each with a list of passes, and works out from tags and
 * variants which sub-shader serves which render path. Data flows upwards: ReadLightModeTags and
 * AttachProgram fill in a pass, SubShader::PostLoad sums up its passes, and Shader::PostLoad
 * chooses among the sub-shaders, so the passes must be complete before PostLoad runs. Passes and
 * programs are reference counted and can be shared, while a shader owns its sub-shaders outright.
 * Runtime-wide settings and the startup and shutdown steps are kept here too.
 */
#include "Runtime/shaders/lumicode/LumicodeShader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/SpinReadWriteLock.h"
#include "Runtime/shaders/lumicode/GrabPass.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"

namespace Lumicode
{
namespace
{
// Room reserved up front at most for a count that may come from stored data.
constexpr size_t kMaxReservedEntries = 1024;

ShaderRuntimeServices gShaderRuntimeServices;
std::atomic<int32_t> gGlobalMaximumLOD{INT32_MAX};
std::atomic<bool> gRuntimeStarted{false};

// Keyword indices 5, 6 and 7 mark a shadow variant here; a single variant with one of them is
// enough.
bool HasShadowKeywordVariant(const Program* program)
{
    if (program == nullptr)
        return false;
    return program->HasVariantWithKeyword(5) || program->HasVariantWithKeyword(6) || program->HasVariantWithKeyword(7);
}

// The queue text of a QUEUE tag, or false with the error logged.
bool ReadQueueTag(const ShaderTagMap& tags, const Object* owner, int32_t& queue)
{
    const int32_t value = tags.Find(kTagQueue);
    // A missing tag is no error, so nothing is logged and queue is left untouched.
    if (value == kTagNone)
        return false;
    const std::string text = GetShaderTagName(value);
    if (ParseRenderQueue(text.c_str(), queue))
        return true;
    const char* name = owner != nullptr ? owner->GetName() : "Unknown";
    ErrorStringObject(Format("Shader %s uses undefined Queue: '%s'", name, text.c_str()), owner != nullptr ? owner->GetInstanceID() : 0);
    return false;
}
} // namespace

// ---- Pass -------------------------------------------------------------------

Pass::Pass(int32_t kind) : m_Kind(kind) {}

Pass::~Pass()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release(kMemShader);
        program = nullptr;
    }
}

void Pass::Release()
{
    // The pass deletes itself with its last reference, so a caller must not touch it after
    // releasing its own.
    if (--m_RefCount == 0)
        NORVA_DELETE(this, kMemShader);
}

void Pass::ReadLightModeTags()
{
    // Stays in force when the tag is absent or names no known type.
    m_PassType = kPassAlways;
    const int32_t lightMode = m_Tags.Find(kTagLightMode);
    if (lightMode != kTagNone)
    {
        const std::string text = GetShaderTagName(lightMode);
        int32_t type = -1;
        for (int32_t t = 0; t < kPassTypeCount && type < 0; ++t)
            if (StrICmp(text.c_str(), GetPassTypeName(t)) == 0)
                type = t;
        if (type < 0)
            ErrorString("Invalid lightMode: " + text);
        else
            m_PassType = type;
    }

    m_PassFlags = 0;
    // Upper-cases the ASCII letters of the tag's value and looks for the word anywhere in it, so a
    // value listing several options still matches. The word passed in must be upper case already.
    const auto valueContains = [this](int32_t tag, const char* word) {
        const int32_t value = m_Tags.Find(tag);
        if (value == kTagNone)
            return false;
        std::string text = GetShaderTagName(value);
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return text.find(word) != std::string::npos;
    };
    if (valueContains(kTagRequireOptions, "SOFTVEGETATION"))
        m_PassFlags |= kPassFlagSoftVegetation;
    if (valueContains(kTagPassFlags, "ONLYDIRECTIONAL"))
        m_PassFlags |= kPassFlagOnlyDirectional;
}

// Returns true only when this call went on to make state objects. States are kept per key, and a
// key whose entry has the current device generation returns at once. Without a device an old entry
// is left alone until there is one to rebuild it with.
bool Pass::PrepareState(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    ResolvedState* existing = nullptr;
    for (ResolvedState& entry : m_ResolvedStates)
        if (entry.key == key)
            existing = &entry;
    if (existing != nullptr && (existing->deviceGeneration == GetGfxDeviceGeneration() || !IsGfxDeviceCreated()))
        return false;
    ResolvedDescriptions descriptions;
    ResolvePassDescriptions(m_State, material, global, descriptions);
    if (existing != nullptr)
    {
        // Made by a device that is gone: the new device makes them again.
        CreateStateObjects(GetGfxDevice(), descriptions, *existing);
        return true;
    }
    // Rewritten until the first entry exists and then kept, so later keys do not change it. It
    // comes before the device check, so the blend is recorded without a device too.
    if (m_ResolvedStates.empty())
        m_BuiltBlend = descriptions.blend;
    if (!IsGfxDeviceCreated())
        return false;
    // Appended before it is resolved, so a key is never resolved twice.
    ResolvedState* entry = m_ResolvedStates.emplace_back();
    if (entry == nullptr)
        return false;
    entry->key = key;
    CreateStateObjects(GetGfxDevice(), descriptions, *entry);
    return true;
}

// The pass takes its own reference only if it accepts the program. On a rejection for lack of
// variants the program already in the slot stays, and only m_UnsupportedProgram changes.
void Pass::AttachProgram(int stage, Program* program)
{
    if (program == nullptr || stage < 0 || stage >= kProgramStageCount)
        return;
    if (!program->HasEverHadVariants() || program->GetSubProgramCount() == 0)
    {
        m_UnsupportedProgram = true;
        return;
    }
    MergeExcludedKeywords(*program);
    // Retained before the old one is released, so attaching the same program again cannot destroy
    // it in between.
    program->Retain();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release(kMemShader);
    m_Programs[stage] = program;
    program->SetHasShadowVariants(HasShadowKeywordVariant(program));
}

void Pass::MergeExcludedKeywords(const Program& program)
{
    dynamic_array<ShaderKeywordSet> sets(kMemTempAlloc);
    // The lock order is the pass's m_ExcludedLock first, then the program's own lock inside
    // AppendExcludedKeywords. Code that took them the other way round could deadlock with this.
    WriteSpinLockScope write(m_ExcludedLock);
    program.AppendExcludedKeywords(sets);
    // Each failing call merges again; keeping one copy of each set keeps the
    // list (and every later search of it) as short as the failures.
    for (const ShaderKeywordSet& set : sets)
    {
        bool present = false;
        for (const ShaderKeywordSet& existing : m_ExcludedKeywordSets)
            present = present || existing == set;
        if (!present)
            m_ExcludedKeywordSets.push_back(set);
    }
}

bool Pass::HasExcludedVariants() const
{
    ReadSpinLockScope read(m_ExcludedLock);
    if (m_ExcludedKeywordSets.empty())
        return false;
    for (const Program* program : m_Programs)
        if (program != nullptr && program->HasVariantIn(m_ExcludedKeywordSets))
            return true;
    return false;
}

void Pass::RemoveExcludedVariants()
{
    if (!HasExcludedVariants())
        return;
    // This is a copy, so m_ExcludedLock is not held while variants are destroyed through the
    // device.
    const dynamic_array<ShaderKeywordSet> excluded = GetExcludedKeywordSets();
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(excluded);
        if (program->GetSubProgramCount() == 0)
            m_UnsupportedProgram = true;
    }
}

dynamic_array<ShaderKeywordSet> Pass::GetExcludedKeywordSets() const
{
    ReadSpinLockScope read(m_ExcludedLock);
    return m_ExcludedKeywordSets;
}

// ---- SubShader --------------------------------------------------------------

SubShader::SubShader() = default;

SubShader::~SubShader()
{
    // Drops one reference each; a pass that another sub-shader also holds stays alive there.
    for (Pass* pass : m_Passes)
        pass->Release();
}

void SubShader::ReservePasses(size_t count)
{
    m_Passes.reserve(m_Passes.size() + std::min(count, kMaxReservedEntries));
}

// Takes over the caller's reference. If the array cannot take the pass, that reference is dropped
// here, so the caller must not release it in either case.
void SubShader::AddPass(Pass* pass)
{
    if (pass != nullptr && !m_Passes.push_back(pass))
        pass->Release();
}

void SubShader::RemovePassAt(size_t index)
{
    if (index >= m_Passes.size())
        return;
    // Passes behind this one move down by one, so pass indices taken earlier, such as
    // m_ShadowCasterPass, have to be worked out again by PostLoad.
    Pass* pass = m_Passes[index];
    m_Passes.erase(m_Passes.begin() + index);
    pass->Release();
}

int32_t SubShader::GetShadowCasterPassIndex() const
{
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        const int32_t value = m_Passes[i]->m_Tags.Find(kTagLightMode);
        if (value != kTagNone && StrICmp(GetShaderTagName(value).c_str(), "SHADOWCASTER") == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void SubShader::AppendPassesNamed(const char* name, SubShader& destination) const
{
    if (name == nullptr)
        return;
    for (Pass* pass : m_Passes)
    {
        if (pass->m_Name != name)
            continue;
        pass->Retain();
        destination.AddPass(pass);
    }
}

void SubShader::PostLoad(const Object* owner)
{
    m_RenderPathMask = 0;
    m_ForwardAddShadows = false;
    m_HasLitPasses = false;
    bool hasAlwaysPass = false;
    for (const Pass* pass : m_Passes)
    {
        const int32_t type = pass->m_PassType;
        const int32_t path = GetRenderPathOfPassType(type);
        if (path >= 0)
            m_RenderPathMask |= 1u << path;
        // 0xD is binary 1101, so a pass on path 0, 2 or 3 counts as lit and one on path 1 alone
        // does not. This is settled before the fallback mask below is applied, so a sub-shader
        // that needs the fallback stays unlit.
        if ((m_RenderPathMask & 0xDu) != 0)
            m_HasLitPasses = true;
        if (type == kPassAlways)
            hasAlwaysPass = true;
        if (type == kPassForwardBase && (pass->m_PassFlags & kPassFlagOnlyDirectional) != 0)
            m_ForwardBaseOnlyDirectional = true;
        if (type == kPassForwardAdd)
        {
            m_HasForwardAddPass = true;
            // Shadow support comes from the tag or from the variants, and the loop stops at the
            // first stage that has it.
            bool shadows = pass->m_Tags.Has(kTagShadowSupport);
            for (int stage = 0; stage < kProgramStageCount && !shadows; ++stage)
                shadows = HasShadowKeywordVariant(pass->GetProgram(stage));
            if (shadows)
                m_ForwardAddShadows = true;
        }
    }
    // A shader of only unlit passes draws in the vertex-lit and forward paths.
    if (m_RenderPathMask == 0 && hasAlwaysPass)
        m_RenderPathMask = 5;
    m_ShadowCasterPass = GetShadowCasterPassIndex();
    if (m_Tags.Find(kTagForceNoShadowCasting) == kTagTrue)
        m_CastsShadows = false;
    m_Queue = -1;
    int32_t queue;
    if (ReadQueueTag(m_Tags, owner, queue))
        m_Queue = queue;
}

// Shares the passes instead of duplicating them, so a change to a pass shows in both sub-shaders.
// The path mask, the lit flag and the queue are not copied; PostLoad on the copy works them out.
SubShader* CopySubShader(const SubShader& source)
{
    SubShader* copy = NORVA_NEW(SubShader, kMemShader)();
    copy->m_Passes.reserve(source.m_Passes.size());
    for (Pass* pass : source.m_Passes)
    {
        pass->Retain();
        copy->AddPass(pass);
    }
    copy->m_Tags = source.m_Tags;
    copy->m_LOD = source.m_LOD;
    copy->m_CastsShadows = source.m_CastsShadows;
    copy->m_ShadowCasterPass = source.m_ShadowCasterPass;
    return copy;
}

// ---- Shader -----------------------------------------------------------------

Shader::Shader() : m_DefaultProperties(NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader))
{
    std::fill(m_PathSubShader, m_PathSubShader + kRenderPathCount, -1);
}

Shader::~Shader()
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release(kMemShader);
    // Every sub-shader goes, supported or not, so no support check is needed
    // first (it would only print its messages again).
    for (SubShader* subShader : m_RemovedSubShaders)
        NORVA_DELETE(subShader, kMemShader);
    for (SubShader* subShader : m_SubShaders)
        NORVA_DELETE(subShader, kMemShader);
}

void Shader::ReserveSubShaders(size_t count)
{
    m_SubShaders.reserve(m_SubShaders.size() + std::min(count, kMaxReservedEntries));
}

void Shader::AddSubShader(SubShader* subShader)
{
    if (subShader != nullptr && !m_SubShaders.push_back(subShader))
        NORVA_DELETE(subShader, kMemShader);
}

SubShader* Shader::GetActiveSubShader() const
{
    // PostLoad leaves index 0 in a shader without sub-shaders, and the bounds check is what turns
    // that into null.
    if (m_ActiveSubShader < 0 || static_cast<size_t>(m_ActiveSubShader) >= m_SubShaders.size())
        return nullptr;
    return m_SubShaders[m_ActiveSubShader];
}

void Shader::PostLoad(const Object* owner)
{
    m_HasLitPasses = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->PostLoad(owner);
        m_HasLitPasses = m_HasLitPasses || subShader->m_HasLitPasses;
    }

    // -1 means the shader has no limit of its own. The global limit is read once here, so a later
    // SetGlobalMaximumLOD takes effect only when PostLoad runs again.
    const int32_t maximumLOD = m_MaximumLOD != -1 ? m_MaximumLOD : GetGlobalMaximumLOD();
    const auto usable = [maximumLOD](const SubShader* s) { return s->GetPassCount() >= 1 && s->m_LOD <= maximumLOD; };
    m_ActiveSubShader = -1;
    for (int32_t path = 0; path < kRenderPathCount; ++path)
    {
        m_PathSubShader[path] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            const SubShader* subShader = m_SubShaders[i];
            if (!usable(subShader))
                continue;
            // The first usable sub-shader becomes the active one whatever paths it serves, so list
            // order is priority order. The pass over path 0 already settles this if there is one.
            if (m_ActiveSubShader < 0)
                m_ActiveSubShader = static_cast<int32_t>(i);
            if ((subShader->m_RenderPathMask & (1u << path)) != 0)
            {
                m_PathSubShader[path] = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // A render path may not use a sub-shader after one an earlier path uses
    // (the two vertex-lit paths are not compared with each other).
    for (int32_t path = 2; path < kRenderPathCount; ++path)
    {
        if (m_PathSubShader[path] == -1)
            continue;
        for (int32_t earlier = 0; earlier < path; ++earlier)
        {
            // If path 0 uses sub-shader 0 and path 2 first fits sub-shader 1, path 2 is cleared to
            // -1. Entries already cleared are skipped, so they do not rule out later paths.
            if (m_PathSubShader[earlier] != -1 && m_PathSubShader[earlier] < m_PathSubShader[path])
            {
                m_PathSubShader[path] = -1;
                break;
            }
        }
    }
    // Nothing was usable, so the first sub-shader stands in, even with too high a LOD or no
    // passes.
    if (m_ActiveSubShader < 0)
        m_ActiveSubShader = 0;

    const int32_t disableBatching = GetShaderTagID("DisableBatching");
    const int32_t lodFading = GetShaderTagID("LodFading");
    m_Queue = 2000;
    m_IgnoreProjector = false;
    m_BatchingMode = 0;
    if (const SubShader* active = GetActiveSubShader())
    {
        int32_t queue;
        if (ReadQueueTag(active->m_Tags, owner, queue))
            m_Queue = queue;
        m_IgnoreProjector = active->m_Tags.Find(kTagIgnoreProjector) == kTagTrue;
        // Tag values are ids from the same registry as tag names, which is why the value can be
        // compared with the id of LodFading. A true value gives mode 1, LodFading gives mode 2,
        // and anything else leaves 0.
        const int32_t batching = active->m_Tags.Find(disableBatching);
        if (batching != kTagNone && batching == kTagTrue)
            m_BatchingMode = 1;
        else if (batching != kTagNone && batching == lodFading)
            m_BatchingMode = 2;
    }
}

int32_t Shader::GetTag(int32_t name, bool activeOnly) const
{
    if (activeOnly)
    {
        const SubShader* active = GetActiveSubShader();
        return active != nullptr ? active->m_Tags.Find(name) : kTagNone;
    }
    for (const SubShader* subShader : m_SubShaders)
    {
        const int32_t value = subShader->m_Tags.Find(name);
        if (value != kTagNone)
            return value;
    }
    return kTagNone;
}

// An index out of range is allowed and gets the shader's queue, as does a sub-shader whose own
// queue is -1.
int32_t Shader::GetSubShaderQueue(int32_t index) const
{
    if (index >= 0 && static_cast<size_t>(index) < m_SubShaders.size() && m_SubShaders[index]->m_Queue != -1)
        return m_SubShaders[index]->m_Queue;
    return m_Queue;
}

void Shader::PrepareStates(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    for (SubShader* subShader : m_SubShaders)
        for (Pass* pass : subShader->m_Passes)
            pass->PrepareState(key, material, global);
}

// ---- The runtime as a module --------------------------------------------------

void SetShaderRuntimeServices(const ShaderRuntimeServices* services)
{
    gShaderRuntimeServices = services != nullptr ? *services : ShaderRuntimeServices();
}

const ShaderRuntimeServices& GetShaderRuntimeServices() { return gShaderRuntimeServices; }

void StartupShaderRuntime()
{
    ShaderKeywordRegistry::RegisterBuiltins();
    CreateShaderTagRegistry();
}

void ShutdownShaderRuntime()
{
    // Forgets the grab textures without returning them to the pool, so ReleaseGrabTextures has to
    // run earlier if they are to go back.
    FreeGrabTextureList();
    ShaderKeywordRegistry::Cleanup();
    DestroyShaderTagRegistry();
}

void InitShaderRuntimeOnce()
{
    bool expected = false;
    // Only the call that flips the flag resets the limit. Later calls leave a limit set in the
    // meantime alone, until ClearShaderRuntimeStarted allows another start.
    if (gRuntimeStarted.compare_exchange_strong(expected, true))
        gGlobalMaximumLOD.store(INT32_MAX);
}

void ClearShaderRuntimeStarted() { gRuntimeStarted.store(false); }
// Relaxed order is enough, as the number stands alone and guards no other data.
int32_t GetGlobalMaximumLOD() { return gGlobalMaximumLOD.load(std::memory_order_relaxed); }
void SetGlobalMaximumLOD(int32_t lod) { gGlobalMaximumLOD.store(lod, std::memory_order_relaxed); }
} // namespace Lumicode
