// Shader variant collections warmed up on the real OpenGL ES device: each
// listed variant is drawn once, choosing its sub-programs and creating
// their GPU programs.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Runtime/shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/shaders/ShaderDrawTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Remembers its collection by instance ID rather than by pointer, so teardown still copes if the
// test has already destroyed the object.
class ShaderVariantCollectionTest : public ShaderVariantDrawTest
{
protected:
    void TearDown() override
    {
        // The null check covers tests that made no collection. The object goes before the base
        // teardown runs, which may take down what the collection relies on.
        if (Object* object = FindObjectByInstanceID(m_CollectionID, true))
            DestroyObjectChecked(object);
        // The limit is global. The 300 set by the LOD test would otherwise stay in force for later
        // tests and hide their sub-shaders; resetting it here also covers a test that an ASSERT
        // ended early.
        Lumicode::SetGlobalMaximumLOD(INT_MAX);
        ShaderVariantDrawTest::TearDown();
    }

    // The fixture keeps a single ID, so call this once per test: a second call would overwrite it
    // and leave the first collection undestroyed.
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

// Destroys what it produced when the scope ends, skipping objects that are already gone. As a
// local of the test body it dies before TearDown, so shaders made here go before the fixture's
// collection that lists them.
class ProducedObjects
{
public:
    ~ProducedObjects()
    {
        for (InstanceID id : m_IDs)
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObjectChecked(object);
    }
    template<class T>
    T* Make()
    {
        Object* object = Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread);
        m_IDs.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

private:
    std::vector<InstanceID> m_IDs;
};

// Replaces one instance ID and hands every other ID back unchanged, so a remap can be checked for
// what it must leave alone too.
class MoveReference : public GenerateIDFunctor
{
public:
    MoveReference(InstanceID from, InstanceID to) : m_From(from), m_To(to) {}
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override { return id == m_From ? m_To : id; }

private:
    InstanceID m_From, m_To;
};

// The vertex sub-program compiled for the keyword, or null.
Lumicode::SubProgram* VertexVariant(Shader& shader, const char* keyword)
{
    Lumicode::Program* program = shader.GetRuntimeShader()->GetSubShader(0)->GetPass(0)->GetProgram(1);
    const int32_t index = ShaderKeywordRegistry::GetOrCreate(keyword);
    // Takes the first sub-program whose set contains the keyword, even if it has others enabled as
    // well. A missing program ends the loop at once and gives null.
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
    // Loading alone has not created the GPU program, so finding one further down is the work of
    // the warm-up.
    EXPECT_EQ(nullptr, variantB->GetGpuProgram());

    ShaderVariantCollection& collection = NewCollection();
    collection.AddVariant(shader, 0, "VARIANT_B");
    // No variant was compiled for this keyword: the best match is drawn.
    collection.AddVariant(shader, 0, "WARMUP_NOT_COMPILED");
    // A pass type no pass has, and one past the drawn range.
    collection.AddVariant(shader, 8, "");
    collection.AddVariant(shader, 13, "");
    collection.AddVariant(nullptr, 0, "");

    // Five variants were added, but the two with unusable pass types and the one with a null
    // shader are not counted, which leaves 2.
    EXPECT_EQ(2, collection.WarmUp());
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_NE(nullptr, variantB->GetGpuProgram());
    // A collection that is already warmed up draws nothing again. The console check below also
    // relies on this, as it expects a single line of text after two calls.
    EXPECT_EQ(0, collection.WarmUp());
    EXPECT_FALSE(s_Device->IsInsideFrame());

    EXPECT_EQ("Warmed up 2 shader variants of collection 'Preloaded'\n", console.Text());
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

// Every reader gets the listed variants back with their keyword sets; the
// pointer walk replaces the shaders the map is keyed by.
TEST_F(ShaderVariantCollectionTest, EveryBackEndKeepsTheListAndRemapsItsShaders)
{
    ProducedObjects objects;
    Shader* first = objects.Make<Shader>();
    Shader* second = objects.Make<Shader>();
    Shader* moved = objects.Make<Shader>();
    ShaderVariantCollection& collection = NewCollection();
    collection.AddVariant(first, 4, "COLLECTION_A COLLECTION_B");
    collection.AddVariant(first, 8, "");
    collection.AddVariant(second, 0, "COLLECTION_B");

    // Written once and shared by all the readers, so any difference between them comes from the
    // reading side.
    const Bytes bytes = WriteObjectBytes(collection);
    const TypeTree tree = ObjectTypeTree(collection, sizeof(ShaderVariantCollection));
    const int32_t a = ShaderKeywordRegistry::GetOrCreate("COLLECTION_A"), b = ShaderKeywordRegistry::GetOrCreate("COLLECTION_B");
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        SCOPED_TRACE(int(reader));
        // A fresh object for each reader; data left by the previous one could otherwise hide a
        // field that was not read.
        ShaderVariantCollection* back = objects.Make<ShaderVariantCollection>();
        ReadStoredForm(reader, bytes, tree, *back);
        back->AwakeAfterLoad(0);
        EXPECT_STREQ("Preloaded", back->GetName());
        ASSERT_EQ(2u, back->GetShaders().size());
        // The lookup uses the original shader pointer, so it also proves that reading kept the
        // reference. A missing key makes at() throw, which fails the test.
        const std::vector<ShaderVariant>& variants = back->GetShaders().at(PPtr<Shader>(first)).variants;
        ASSERT_EQ(2u, variants.size());
        EXPECT_EQ(4, variants[0].passType);
        EXPECT_TRUE(variants[0].keywordSet.IsEnabled(a) && variants[0].keywordSet.IsEnabled(b));
        EXPECT_EQ(8, variants[1].passType);
        EXPECT_TRUE(variants[1].keywordSet.IsEmpty());
        EXPECT_EQ("COLLECTION_B", back->GetShaders().at(PPtr<Shader>(second)).variants.at(0).keywords);
    }

    MoveReference functor(second->GetInstanceID(), moved->GetInstanceID());
    PointerRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    collection.TransferRemap(transfer);
    // The old key has to disappear, not just gain a twin: the one variant of second is now found
    // under moved, while the two of first stay where they were.
    EXPECT_EQ(0u, collection.GetShaders().count(PPtr<Shader>(second)));
    EXPECT_EQ(1u, collection.GetShaders().at(PPtr<Shader>(moved)).variants.size());
    EXPECT_EQ(2u, collection.GetShaders().at(PPtr<Shader>(first)).variants.size());
}

struct Drawn
{
    int32_t subShader;
    std::string pass;
};
// Kept outside the tests because RecordVariant is a plain function with no context argument. Each
// warm-up must clear it first or it would see the earlier records.
std::vector<Drawn> s_Drawn;

// Stands in for the real draw and notes which pass was picked. Returning true makes the variant
// count in the result of WarmUpVariants.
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
    // Two variants are listed but just the shadow caster has a pass, so the count is 1. The null
    // buffer arguments are fine here because the recorder ignores them.
    EXPECT_EQ(1, WarmUpVariants(collection, &RecordVariant, nullptr, nullptr));
    ASSERT_EQ(1u, s_Drawn.size());
    EXPECT_EQ(1, s_Drawn[0].subShader);
    EXPECT_EQ("CASTER", s_Drawn[0].pass);

    s_Drawn.clear();
    Lumicode::SetGlobalMaximumLOD(INT_MAX);
    // Calling WarmUpVariants directly repeats the work, unlike WarmUp on a collection already
    // warmed up, so the same collection serves for both limits.
    EXPECT_EQ(1, WarmUpVariants(collection, &RecordVariant, nullptr, nullptr));
    ASSERT_EQ(1u, s_Drawn.size());
    EXPECT_EQ(0, s_Drawn[0].subShader);
    EXPECT_EQ("DETAILED", s_Drawn[0].pass);
}
} // namespace
