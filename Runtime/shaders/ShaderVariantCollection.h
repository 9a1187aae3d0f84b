#pragma once
// A list of the shader variants a game will need: for each shader, pairs of
// a pass type and a keyword set. Warming a collection up draws one invisible
// triangle with every listed variant, so each has chosen its sub-programs
// and created their GPU programs before the first frame that needs them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/shaders/ShaderKeywordSet.h"

class GlobalShaderState;
class Shader;
class DynamicVBO;
struct DynamicVBOChunkHandle;
namespace Lumicode
{
class Pass;
}

struct ShaderVariant
{
    // Keyword names separated by spaces, as stored; the set is made from
    // them when the collection loads.
    std::string keywords;
    int32_t passType = 0;
    ShaderKeywordSet keywordSet;

    static const char* GetTypeString() { return "VariantInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(keywords, "keywords");
        transfer.Transfer(passType, "passType");
    }
};

struct ShaderVariantList
{
    std::vector<ShaderVariant> variants;

    static const char* GetTypeString() { return "ShaderInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(variants, "variants");
    }
};

class ShaderVariantCollection : public NamedObject
{
    NORVA_DECLARE_OBJECT(ShaderVariantCollection, NamedObject)
    NORVA_DECLARE_TRANSFER(ShaderVariantCollection)
public:
    typedef std::map<PPtr<Shader>, ShaderVariantList> ShaderMap;

    ShaderVariantCollection(MemoryLabel label, ObjectCreationMode mode);
    ~ShaderVariantCollection() override;

    void AwakeAfterLoad(int mode) override;

    // Draws every listed variant once per collection; answers how many
    // variants were drawn (0 from the second call on).
    int32_t WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

    // Lists a variant; the keyword names are separated by spaces.
    void AddVariant(Shader* shader, int32_t passType, const std::string& keywords);
    const ShaderMap& GetShaders() const { return m_Shaders; }

private:
    void BuildKeywordSets();

    bool m_WarmedUp = false;
    ShaderMap m_Shaders;
};

// Called for each variant whose pass was found; true when it drew.
typedef bool (*WarmUpVariantCallback)(Shader& shader, int32_t subShaderIndex, Lumicode::Pass& pass, const ShaderVariant& variant,
                                      DynamicVBO* vbo, const DynamicVBOChunkHandle* chunk, GlobalShaderState& state);
// Walks the listed variants against a copy of the global shader state;
// answers how many calls drew.
int32_t WarmUpVariants(const ShaderVariantCollection& collection, WarmUpVariantCallback callback, DynamicVBO* vbo,
                       const DynamicVBOChunkHandle* chunk);
// Applies the pass with the variant's keywords and draws the chunk.
bool DrawWarmUpVariant(Shader& shader, int32_t subShaderIndex, Lumicode::Pass& pass, const ShaderVariant& variant, DynamicVBO* vbo,
                       const DynamicVBOChunkHandle* chunk, GlobalShaderState& state);
