/*
 * Picks, creates and discards the compiled variants of one program stage. A lookup in
 * GetSubProgram goes to the cache first, then scores the variants against the active keywords,
 * then has the chosen one create its device program. When the device cannot run a program, keyword
 * sets go onto an excluded list, guarded by m_ProgramLock, and scoring passes over variants listed
 * there. Two parallel arrays hold the variants and their keyword sets, so both must change
 * together at the same index.
 */
#include "Runtime/shaders/lumicode/LumicodeProgram.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include <xxhash.h>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/shaders/SpinReadWriteLock.h"

namespace Lumicode
{
namespace
{
constexpr uint64_t kKeywordSetHashSeed = 0x9747B287u;
// Room reserved up front at most; a longer list still grows as needed, so a
// count read from a damaged file cannot size an allocation by itself.
constexpr size_t kMaxReservedVariants = 4096;

// The hash map needs one key value that is never inserted, to mark its free buckets. A set with
// all keywords enabled serves for that, and IsEmptyKey recognises it.
VariantKey MakeEmptyKey()
{
    ShaderKeywordSet all;
    for (uint64_t& word : all.bits)
        word = ~uint64_t(0);
    return VariantKey(all);
}

bool IsEmptyKey(const ShaderKeywordSet& keywords)
{
    return (keywords.bits[0] & keywords.bits[1] & keywords.bits[2] & keywords.bits[3]) == ~uint64_t(0);
}

// Without a device, or on the null device, every variant counts as usable:
// nothing is drawn, so nothing can fail.
bool IsNullDevice()
{
    return !IsGfxDeviceCreated() || GetRealGfxDevice().GetRenderer() == kGfxRendererNull;
}

bool ContainsSet(const dynamic_array<ShaderKeywordSet>& sets, const ShaderKeywordSet& keywords)
{
    for (const ShaderKeywordSet& set : sets)
        if (set == keywords)
            return true;
    return false;
}
} // namespace

// Keeping 32 of the 64 hash bits is enough: VariantKey compares the whole keyword set, so a
// collision costs time but cannot return another set's variant.
uint32_t HashKeywordSet(const ShaderKeywordSet& keywords)
{
    return static_cast<uint32_t>(XXH64(keywords.bits, sizeof(keywords.bits), kKeywordSetHashSeed));
}

// With only A active, a variant for A scores 1, one without keywords 0, and one for A and B scores
// 1 - 16 = -15. Active keywords that a variant lacks cost nothing.
int32_t ScoreVariant(const ShaderKeywordSet& variant, const ShaderKeywordSet& active)
{
    int32_t matched = 0, missing = 0;
    for (int i = 0; i < kShaderKeywordCount / 64; ++i)
    {
        matched += std::popcount(variant.bits[i] & active.bits[i]);
        missing += std::popcount(variant.bits[i] & ~active.bits[i]);
    }
    return matched - 16 * missing;
}

void DestroySubProgramThroughDevice(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().DestroySubProgram(subProgram);
    else
        DeleteSubProgram(subProgram);
}

void DeleteSubProgram(SubProgram* subProgram)
{
    NORVA_DELETE(subProgram, kMemShader);
}

// ---- SubProgram ---------------------------------------------------------

SubProgram::SubProgram(const char* shaderName, int32_t gpuProgramType, const uint8_t* code, size_t codeSize,
                       UsedPropertyNames* usedNames, const ShaderKeywordSet& keywords)
    : m_Keywords(keywords), m_GpuProgramType(gpuProgramType), m_ShaderName(shaderName != nullptr ? shaderName : ""),
      m_UsedNames(usedNames)
{
    std::fill(m_TexCoordSlots, m_TexCoordSlots + kTexCoordSlotCount, -1);
    if (code != nullptr && codeSize != 0)
        m_Code.assign(code, code + codeSize);
}

SubProgram::~SubProgram()
{
    // The exchange takes the pointer out, and a program already handed over by ReleaseGpuProgram
    // is seen as null and not destroyed a second time.
    GpuProgram* program = m_GpuProgram.exchange(nullptr, std::memory_order_acq_rel);
    if (program == nullptr)
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().DestroyGpuProgram(program);
    else
        delete program;
}

void SubProgram::CreateGpuProgram()
{
    // Does nothing once a program is stored, even an unsupported one. Without a device the code
    // stays in place for a later call.
    if (GetGpuProgram() != nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();

    // The device may keep reading the code while it compiles; a copy keeps
    // this variant's own bytes untouched by whatever it does.
    dynamic_array<uint8_t> code(kMemTempAlloc);
    code.assign(m_Code.begin(), m_Code.end());
    GpuProgramSource source;
    source.data = code.data();
    source.size = code.size();
    CreateGpuProgramOutput output;
    output.SetShaderName(m_ShaderName.c_str());
    // Names are gathered in a local list and reach the shared one only if this thread's result is
    // the one stored.
    UsedPropertyNames usedNames;
    output.SetUsedNames(&usedNames);

    GpuProgram* program = device.CreateGpuProgram(m_GpuProgramType, source, output);
    if (program != nullptr && program->IsSupported())
        device.SetGpuProgramName(program, m_ShaderName.c_str());
    // The slots are copied into the device program, so a SetTexCoordSlot call after this point
    // does not reach it.
    if (program != nullptr)
        std::memcpy(program->m_SubProgramData, m_TexCoordSlots, sizeof(m_TexCoordSlots));

    GpuProgram* expected = nullptr;
    // The exchange succeeds only while no program is stored. A failed creation passes it too, with
    // program still null, so the code below has to allow for that.
    if (!m_GpuProgram.compare_exchange_strong(expected, program, std::memory_order_acq_rel))
    {
        // Another thread's first use stored a program meanwhile: keep that one.
        device.DestroyGpuProgram(program);
        return;
    }
    if (m_UsedNames != nullptr)
        for (int32_t id : usedNames.GetIDs())
            m_UsedNames->Add(id);
    if (output.GetParams() != nullptr)
        m_Parameters = *output.GetParams();
    if (output.GetIntOutput() != nullptr)
        m_Channels = static_cast<uint32_t>(*output.GetIntOutput());
    // After a failed creation the code and the name are kept, so the next call can try again.
    if (program != nullptr)
    {
        m_Code.clear_and_free();
        std::string().swap(m_ShaderName);
    }
}

// ---- Program -------------------------------------------------------------

Program::Program(size_t variantCount, int32_t stage) : m_Stage(stage)
{
    const size_t reserve = std::min(variantCount, kMaxReservedVariants);
    m_SubPrograms.reserve(reserve);
    m_VariantKeywords.reserve(reserve);
    // dense_hash_map requires its empty key to be set before the first insertion.
    m_VariantCache.set_empty_key(MakeEmptyKey());
}

Program::~Program()
{
    for (SubProgram* subProgram : m_SubPrograms)
        DestroySubProgramThroughDevice(subProgram);
}

void Program::AddSubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    m_HasVariants = true;
    GpuProgram* program = subProgram->GetGpuProgram();
    // A variant whose program does not exist yet cannot be judged, so it is kept, and
    // GetSubProgram finds out on first use.
    if (program == nullptr || program->IsSupported() || IsNullDevice())
    {
        m_SubPrograms.push_back(subProgram);
        m_VariantKeywords.push_back(subProgram->GetKeywords());
        return;
    }
    {
        WriteSpinLockScope write(m_ProgramLock);
        m_ExcludedKeywordSets.push_back(subProgram->GetKeywords());
    }
    DestroySubProgramThroughDevice(subProgram);
}

// The caller must already hold m_ProgramLock, for reading or for writing.
bool Program::IsExcludedLocked(const ShaderKeywordSet& keywords) const
{
    return ContainsSet(m_ExcludedKeywordSets, keywords);
}

SubProgram* Program::FindBestVariant(const ShaderKeywordSet& keywords) const
{
    ReadSpinLockScope read(m_ProgramLock);
    SubProgram* best = nullptr;
    int32_t bestScore = INT32_MIN;
    for (size_t i = 0; i < m_VariantKeywords.size(); ++i)
    {
        const int32_t score = ScoreVariant(m_VariantKeywords[i], keywords);
        // The score must be strictly higher, so of two equal variants the one at the lower index
        // wins. Starting from INT32_MIN lets a variant win even with a negative score.
        if (score > bestScore && !IsExcludedLocked(m_VariantKeywords[i]))
        {
            best = m_SubPrograms[i];
            bestScore = score;
        }
    }
    return best;
}

SubProgram* Program::GetSubProgram(const ShaderKeywordSet& keywords, ShaderKeywordSet* failed, GetResult& result)
{
    result = kVariantUsable;
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;
    const VariantKey key(keywords);
    // The set of every keyword marks the cache's empty buckets: it is chosen
    // for but never remembered.
    const bool cacheable = !IsEmptyKey(keywords);
    if (cacheable)
    {
        VariantCache::const_iterator cached = m_VariantCache.find(key);
        if (cached != m_VariantCache.end())
            return cached->second;
    }

    SubProgram* variant = FindBestVariant(keywords);
    if (variant != nullptr)
    {
        variant->CreateGpuProgram();
        GpuProgram* program = variant->GetGpuProgram();
        // On the null device a variant counts as usable even though its program may be null.
        const bool usable = (program != nullptr && program->IsSupported()) || IsNullDevice();
        if (!usable)
        {
            ExcludeKeywords(keywords);
            if (failed != nullptr)
            {
                ExcludeKeywords(variant->GetKeywords());
                *failed = variant->GetKeywords();
            }
            result = kVariantUnsupported;
            return variant;
        }
    }
    // A null choice, left when there is no variant that is not excluded, is remembered as well,
    // until RemoveVariants clears the cache.
    if (cacheable)
        m_VariantCache.insert(VariantCache::value_type(key, variant));
    return variant;
}

void Program::ExcludeKeywords(const ShaderKeywordSet& keywords)
{
    WriteSpinLockScope write(m_ProgramLock);
    if (!IsExcludedLocked(keywords))
        m_ExcludedKeywordSets.push_back(keywords);
}

bool Program::HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const
{
    for (const ShaderKeywordSet& variant : m_VariantKeywords)
        if (ContainsSet(sets, variant))
            return true;
    return false;
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets)
{
    // The cache holds raw pointers to variants, some of which may be destroyed below, so it has to
    // be emptied.
    m_VariantCache.clear();
    for (const ShaderKeywordSet& set : sets)
    {
        size_t i = 0;
        while (i < m_VariantKeywords.size())
        {
            if (m_VariantKeywords[i] != set)
            {
                ++i;
                continue;
            }
            DestroySubProgramThroughDevice(m_SubPrograms[i]);
            // The last variant takes the freed place.
            m_SubPrograms[i] = m_SubPrograms.back();
            m_VariantKeywords[i] = m_VariantKeywords.back();
            // The index stays put after a removal, because the variant moved in from the end has
            // not been compared with this set yet.
            m_SubPrograms.pop_back();
            m_VariantKeywords.pop_back();
        }
    }
}

void Program::AppendExcludedKeywords(dynamic_array<ShaderKeywordSet>& out) const
{
    ReadSpinLockScope read(m_ProgramLock);
    for (const ShaderKeywordSet& set : m_ExcludedKeywordSets)
        out.push_back(set);
}

// Looks at the sets of the variants still held, so removed ones no longer count.
bool Program::HasVariantWithKeyword(int keyword) const
{
    for (const ShaderKeywordSet& set : m_VariantKeywords)
        if (set.IsEnabled(keyword))
            return true;
    return false;
}
} // namespace Lumicode
