// Shader variant collections warmed up on the real OpenGL ES device: each
// listed variant is drawn once, choosing its sub-programs and creating
// their GPU programs.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/shaders/ShaderDrawTestSupport.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
class ShaderVariantCollectionTest : public ShaderVariantDrawTest
{
protected:
    void TearDown() override
    {
        if (Object* object = FindObjectByInstanceID(m_CollectionID, true))
            DestroyObjectChecked(object);
        Lumicode::SetGlobalMaximumLOD(INT_MAX);
        ShaderVariantDrawTest::TearDown();
    }

    ShaderVariantCollection& NewCollection()
    {
        auto* collection = static_cast<ShaderVariantCollection*>(
            Object::Produce(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateOnMainThread));
        collection->SetName("Preloaded");
        m_CollectionID = collection->GetInstanceID();
        return *collection;
    }

    InstanceID m_CollectionID = 0;
};

// The vertex sub-program compiled for the keyword, or null.
Lumicode::SubProgram* VertexVariant(Shader& shader, const char* keyword)
{
    Lumicode::Program* program = shader.GetRuntimeShader()->GetSubShader(0)->GetPass(0)->GetProgram(1);
    const int32_t index = ShaderKeywordRegistry::GetOrCreate(keyword);
    for (size_t i = 0; program != nullptr && i < program->GetSubProgramCount(); ++i)
        if (program->GetSubProgramAt(i)->GetKeywords().IsEnabled(index))
            return program->GetSubProgramAt(i);
    return nullptr;
}

TEST_F(ShaderVariantCollectionTest, WarmingUpCreatesTheListedVariantsOnce)
{
    LogCapture log;
    lumicode_test::ConsoleText console;
    Shader* shader = PackWriteAndLoad("TwoVariants.json");
    ASSERT_NE(nullptr, shader);
    Lumicode::SubProgram* variantB = VertexVariant(*shader, "VARIANT_B");
    ASSERT_NE(nullptr, variantB);
    EXPECT_EQ(nullptr, variantB->GetGpuProgram());

    ShaderVariantCollection& collection = NewCollection();
    collection.AddVariant(shader, 0, "VARIANT_B");
    // No variant was compiled for this keyword: the best match is drawn.
    collection.AddVariant(shader, 0, "WARMUP_NOT_COMPILED");
    // A pass type no pass has, and one past the drawn range.
    collection.AddVariant(shader, 8, "");
    collection.AddVariant(shader, 13, "");
    collection.AddVariant(nullptr, 0, "");

    EXPECT_EQ(2, collection.WarmUp());
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_NE(nullptr, variantB->GetGpuProgram());
    EXPECT_EQ(0, collection.WarmUp());
    EXPECT_FALSE(s_Device->IsInsideFrame());

    EXPECT_EQ("Warmed up 2 shader variants of collection 'Preloaded'\n", console.Text());
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

struct Drawn
{
    int32_t subShader;
    std::string pass;
};
std::vector<Drawn> s_Drawn;

bool RecordVariant(Shader&, int32_t subShaderIndex, Lumicode::Pass& pass, const ShaderVariant&, DynamicVBO*, const DynamicVBOChunkHandle*,
                   GlobalShaderState&)
{
    s_Drawn.push_back({subShaderIndex, pass.m_Name});
    return true;
}

// Sub-shaders above the global maximum LOD are skipped: the shadow caster
// comes from the first sub-shader within it.
TEST_F(ShaderVariantCollectionTest, AVariantIsTakenFromTheFirstSubShaderWithinTheMaximumLOD)
{
    Shader* shader = PackWriteAndLoad("WarmUpLod.json");
    ASSERT_NE(nullptr, shader);
    ShaderVariantCollection& collection = NewCollection();
    collection.AddVariant(shader, 8, "");
    collection.AddVariant(shader, 4, ""); // no forward-base pass anywhere

    s_Drawn.clear();
    Lumicode::SetGlobalMaximumLOD(300);
    EXPECT_EQ(1, WarmUpVariants(collection, &RecordVariant, nullptr, nullptr));
    ASSERT_EQ(1u, s_Drawn.size());
    EXPECT_EQ(1, s_Drawn[0].subShader);
    EXPECT_EQ("CASTER", s_Drawn[0].pass);

    s_Drawn.clear();
    Lumicode::SetGlobalMaximumLOD(INT_MAX);
    EXPECT_EQ(1, WarmUpVariants(collection, &RecordVariant, nullptr, nullptr));
    ASSERT_EQ(1u, s_Drawn.size());
    EXPECT_EQ(0, s_Drawn[0].subShader);
    EXPECT_EQ("DETAILED", s_Drawn[0].pass);
}
} // namespace
