#pragma once
// One program stage of a pass and its compiled variants.
//
// A Program holds one SubProgram per keyword combination its shader was
// compiled for. Drawing picks the variant that best fits the active keywords
// (every active keyword it was compiled with counts 1, every keyword it needs
// that is not active costs 16), remembers the choice per keyword set, and
// creates the variant's device program on first use. A variant the device
// cannot run is excluded by keyword set so the next best one is picked.
#include <atomic>
#include <cstdint>
#include <string>

#include <sparsehash/dense_hash_map>

#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/shaders/ShaderKeywordSet.h"

class GpuProgram;

namespace Lumicode
{
// Keyword-set keys of the variant cache: the low 32 bits of the set's XXH64.
uint32_t HashKeywordSet(const ShaderKeywordSet& keywords);

struct VariantKey
{
    ShaderKeywordSet keywords;
    uint32_t hash = 0;

    VariantKey() = default;
    explicit VariantKey(const ShaderKeywordSet& set) : keywords(set), hash(HashKeywordSet(set)) {}
    bool operator==(const VariantKey& other) const { return keywords == other.keywords; }
};

struct VariantKeyHash
{
    size_t operator()(const VariantKey& key) const { return key.hash; }
};

// A variant's score against the active keywords.
int32_t ScoreVariant(const ShaderKeywordSet& variant, const ShaderKeywordSet& active);

enum { kTexCoordSlotCount = 8 };

// One compiled variant of a program stage.
class SubProgram
{
public:
    SubProgram(const char* shaderName, int32_t gpuProgramType, const uint8_t* code, size_t codeSize,
               UsedPropertyNames* usedNames, const ShaderKeywordSet& keywords);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Asks the device for the GPU program when there is none yet. The code
    // and the name are dropped once the program exists.
    void CreateGpuProgram();
    void EnsureGpuProgram() { CreateGpuProgram(); }

    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    // Hands the GPU program to the caller, which destroys it: a device that
    // deletes sub-programs on its own thread destroys their programs itself.
    GpuProgram* ReleaseGpuProgram() { return m_GpuProgram.exchange(nullptr, std::memory_order_acq_rel); }
    GpuProgramParameters& GetParameters() { return m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return m_Parameters; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetGpuProgramType() const { return m_GpuProgramType; }
    // The vertex channels the variant reads; the draw must supply them.
    uint32_t GetChannels() const { return m_Channels; }
    const uint32_t* GetChannelsAddress() const { return &m_Channels; }
    void SetChannels(uint32_t channels) { m_Channels = channels; }
    // The texture-coordinate slot each vertex source channel feeds (-1 none).
    int32_t GetTexCoordSlot(int channel) const { return m_TexCoordSlots[channel]; }
    void SetTexCoordSlot(int channel, int32_t slot) { m_TexCoordSlots[channel] = slot; }
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }

private:
    GpuProgramParameters m_Parameters;
    uint32_t m_Channels = 0;
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    int32_t m_TexCoordSlots[kTexCoordSlotCount];
    ShaderKeywordSet m_Keywords;
    int32_t m_GpuProgramType;
    dynamic_array<uint8_t> m_Code{kMemShader};
    std::string m_ShaderName;
    UsedPropertyNames* m_UsedNames;
};

class Program : public ThreadSharedObject
{
public:
    enum GetResult
    {
        kVariantUsable = 0,
        kVariantUnsupported = 2
    };

    // variantCount only reserves room; stage is 1 (vertex) to 5 (domain).
    Program(size_t variantCount, int32_t stage);

    // Keeps the variant, or destroys it and excludes its keyword set when the
    // device reported its GPU program unsupported.
    void AddSubProgram(SubProgram* subProgram);
    // The variant for the keywords, or null. An unsupported choice is
    // returned with result kVariantUnsupported: it is excluded (with its own
    // keyword set copied into failed, when given) and not remembered.
    SubProgram* GetSubProgram(const ShaderKeywordSet& keywords, ShaderKeywordSet* failed, GetResult& result);
    void ExcludeKeywords(const ShaderKeywordSet& keywords);
    bool HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const;
    // Destroys every variant whose keyword set is listed; forgets all choices.
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets);
    // Appends the excluded keyword sets (under the program's lock).
    void AppendExcludedKeywords(dynamic_array<ShaderKeywordSet>& out) const;

    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    SubProgram* GetSubProgramAt(size_t index) const { return m_SubPrograms[index]; }
    // True once a variant was ever added, even when none is left.
    bool HasEverHadVariants() const { return m_HasVariants; }
    int32_t GetStage() const { return m_Stage; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    void SetHasShadowVariants(bool value) { m_HasShadowVariants = value; }
    // Whether a variant compiled for one of these keyword indices exists.
    bool HasVariantWithKeyword(int keyword) const;

protected:
    ~Program() override;

private:
    typedef google::dense_hash_map<VariantKey, SubProgram*, VariantKeyHash, std::equal_to<VariantKey>,
                                   SparseHashAllocator<std::pair<const VariantKey, SubProgram*>, kMemSTL>> VariantCache;

    SubProgram* FindBestVariant(const ShaderKeywordSet& keywords) const;
    bool IsExcludedLocked(const ShaderKeywordSet& keywords) const;

    dynamic_array<SubProgram*> m_SubPrograms{kMemDynamicArray};
    dynamic_array<ShaderKeywordSet> m_VariantKeywords{kMemDynamicArray};
    VariantCache m_VariantCache;
    dynamic_array<ShaderKeywordSet> m_ExcludedKeywordSets{kMemDynamicArray};
    mutable std::atomic<uint64_t> m_ProgramLock{0};
    int32_t m_GpuProgramID = -1;
    int32_t m_Stage;
    bool m_HasVariants = false;
    bool m_HasShadowVariants = false;
};

// Destroys a variant through the device when one exists (it may defer the
// destruction), else at once.
void DestroySubProgramThroughDevice(SubProgram* subProgram);
} // namespace Lumicode
