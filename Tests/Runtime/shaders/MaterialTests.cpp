// Materials on a packed shader, drawn on the real OpenGL ES device, and
// their stored form written and read back.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Runtime/shaders/ShaderDrawTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Objects are remembered by instance ID, not by pointer, because a test may destroy some of them
// before it ends.
class MaterialTest : public ShaderVariantDrawTest
{
protected:
    void TearDown() override
    {
        // An ID whose object is already gone, or that was recorded twice, finds nothing here and
        // is skipped. The base class is torn down last, after the objects made during the test.
        for (InstanceID id : m_Materials)
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObjectChecked(object);
        ShaderVariantDrawTest::TearDown();
    }

    // Hands the pointer straight through so that it can wrap a creating call. Null is passed on
    // unrecorded, for the test's own assertion to report.
    Material* Track(Material* material)
    {
        if (material != nullptr)
            m_Materials.push_back(material->GetInstanceID());
        return material;
    }

    // Returns null when loading fails, so callers assert on the result before they use it.
    Shader* LoadColorShader()
    {
        Shader* shader = PackWriteAndLoad("MaterialColor.json");
        EXPECT_NE(nullptr, shader);
        if (shader != nullptr)
        {
            // On the default runtime shader the tests would be measuring the error shader's passes
            // and properties instead of those of the packed one.
            EXPECT_FALSE(shader->IsOnDefaultRuntimeShader());
        }
        return shader;
    }

    // Writes the material beside a freshly packed copy of its shader (local
    // IDs 1 and 2) and loads the material back from the file.
    Material* WriteAndReload(Material& material, const char* shaderDescription = "MaterialColor.json", dynamic_array<uint8_t>* bytes = nullptr)
    {
        Shader* packed = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        std::string error;
        EXPECT_TRUE(PackShaderDescription(std::string(NORVA_SOURCE_DIR) + "/Tests/fixtures/shaderpack", shaderDescription, *packed, error)) << error;
        SerializedFileWriter writer;
        EXPECT_TRUE(writer.AddObject(*packed, 1));
        // The live shader is a different object from the packed copy. This mapping makes the
        // material's shader reference point to local ID 1 of the file being written.
        writer.MapExternalObject(material.GetShaderInstanceID(), 0, 1);
        EXPECT_TRUE(writer.AddObject(material, 2));
        // The counter gives each call a file of its own, so a test can reload two materials
        // without the second overwriting the first.
        const std::string file = "material" + std::to_string(++m_FileCount);
        if (bytes != nullptr)
        {
            EXPECT_TRUE(writer.WriteToMemory(*bytes));
        }
        EXPECT_TRUE(writer.WriteToFile((m_Folder + "/" + file).c_str()));
        // The packed copy has done its work once the file is written; the shader used by the
        // reloaded material comes from the file.
        DestroyObject(packed);
        const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID(file, 2);
        m_Materials.push_back(id);
        // The shader stored beside the material gets loaded with it, so it is recorded for
        // destruction as well.
        m_Materials.push_back(m_Manager->GetInstanceIDFromPathAndLocalID(file, 1));
        // Turning the PPtr into a plain pointer is what loads the object.
        return PPtr<Material>(id);
    }

    // Despite the name, the list also takes the IDs of shaders, textures and a renderer; TearDown
    // treats them all alike.
    std::vector<InstanceID> m_Materials;
};

FastPropertyName Name(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// Names get their ids once the registry exists, so never at static start-up.
#define kColor Name("_Color")

// Two materials on one shader: an opaque red quad over the whole target,
// then a half-transparent green one over the left half, blended over it.
TEST_F(MaterialTest, TwoMaterialsOnOneShaderDrawWithTheirOwnColourAndBlending)
{
    LogCapture log;
    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* opaque = Track(Material::CreateMaterial(shader, 0));
    Material* blended = Track(Material::CreateMaterial(shader, 0));
    ASSERT_NE(nullptr, opaque);
    ASSERT_NE(nullptr, blended);
    opaque->SetColor(kColor, ColorRGBAf(1, 0, 0, 1));
    blended->SetColor(kColor, ColorRGBAf(0, 1, 0, 0.5f));
    blended->SetFloat(Name("_SrcBlend"), 5);  // source alpha
    blended->SetFloat(Name("_DstBlend"), 10); // one minus source alpha

    GlobalShaderState& state = *GetGlobalShaderState();
    // Blue appears in neither material, so any blue left in the pixels read below would mean that
    // the red quad did not cover the target.
    s_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    ASSERT_EQ(1, opaque->GetPassCount());
    opaque->SetPass(0, state, 0);
    DrawQuad();
    blended->SetPass(0, state, 0);
    DrawQuad(-1.0f, 0.0f);
    // The blend values feed the render-state key, so each material finds
    // its own prepared state objects.
    ASSERT_NE(nullptr, opaque->GetSharedMaterialData());
    ASSERT_NE(nullptr, blended->GetSharedMaterialData());
    EXPECT_NE(opaque->GetSharedMaterialData()->renderStateKey, blended->GetSharedMaterialData()->renderStateKey);
    // So do the same values read back from the stored materials.
    Material* storedOpaque = WriteAndReload(*opaque);
    Material* storedBlended = WriteAndReload(*blended);
    ASSERT_NE(nullptr, storedOpaque);
    ASSERT_NE(nullptr, storedBlended);
    // The stored materials only set their pass. Nothing is drawn with them, so the pixels read
    // below still come from the two quads above.
    storedOpaque->SetPass(0, state, 0);
    storedBlended->SetPass(0, state, 0);
    EXPECT_EQ(opaque->GetSharedMaterialData()->renderStateKey, storedOpaque->GetSharedMaterialData()->renderStateKey);
    EXPECT_EQ(blended->GetSharedMaterialData()->renderStateKey, storedBlended->GetSharedMaterialData()->renderStateKey);

    const std::array<uint8_t, 4> left = ReadPixel(3, 3), right = ReadPixel(kWidth - 2, kHeight - 2);
    // Green at alpha 0.5 over opaque red gives red 0 * 0.5 + 1 * 0.5 and green 1 * 0.5 + 0 * 0.5,
    // both 127.5 out of 255; the tolerance of 2 allows for rounding on the device.
    EXPECT_NEAR(128, left[0], 2);
    EXPECT_NEAR(128, left[1], 2);
    EXPECT_EQ(0, left[2]);
    EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 0, 255}), right);
    // Drawing and reloading have to be silent, so any captured message fails the test.
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

TEST_F(MaterialTest, ARecordHeldByARenderLoopKeepsItsValuesAfterSetColor)
{
    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* material = Track(Material::CreateMaterial(shader, 0));
    material->SetColor(kColor, ColorRGBAf(1, 0, 0, 1));
    // The acquired reference is what a render loop would hold. While it is out, the next SetColor
    // has to go into a new record instead of changing this one.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    ASSERT_NE(nullptr, held);
    material->SetColor(kColor, ColorRGBAf(0, 0, 1, 1));

    EXPECT_NE(held, material->GetSharedMaterialData());
    // A colour is kept in the sheet as a vector, red in x and blue in z, and is found by name and
    // type. A negative index would mean that the held sheet lacks it.
    const int32_t index = held->properties->FindPropertyIndex(kColor, kShaderPropVector);
    ASSERT_GE(index, 0);
    EXPECT_EQ(1.0f, held->properties->GetVector(index).x);
    EXPECT_EQ(0.0f, held->properties->GetVector(index).z);
    EXPECT_EQ(1.0f, material->GetColor(kColor).b);
    // Pairs with the acquire above; the record is no longer the material's own, so this is the
    // reference the test has to give back.
    Material::ReleaseSharedMaterialData(held);
}

TEST_F(MaterialTest, KeywordsAreKeptSortedAndSetShaderResetsQueueAndRenderType)
{
    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* material = Track(Material::CreateMaterial(shader, 0));
    // Enabled in reverse order, so the sorted result cannot come from the order of the calls.
    material->EnableKeyword("MATERIAL_TEST_B");
    material->EnableKeyword("MATERIAL_TEST_A");
    EXPECT_EQ("MATERIAL_TEST_A MATERIAL_TEST_B", material->GetShaderKeywords());
    material->DisableKeyword("MATERIAL_TEST_B");
    EXPECT_EQ("MATERIAL_TEST_A", material->GetShaderKeywords());

    // Enabling a keyword already on leaves the record as it was.
    SharedMaterialData* record = material->AcquireSharedMaterialData();
    // Acquiring brought the record up to date, and releasing it at once leaves no outside holder.
    // The checks below can then tell whether EnableKeyword disturbed it.
    Material::ReleaseSharedMaterialData(record);
    material->EnableKeyword("MATERIAL_TEST_A");
    EXPECT_FALSE(material->GetSharedMaterialData()->IsDirty());
    // A record that can be acquired without rebuilding is further proof that the repeated keyword
    // changed nothing.
    EXPECT_NE(nullptr, material->TryAcquireSharedMaterialData());
    // The successful TryAcquire above took a reference without keeping the pointer. It is fetched
    // again to give that reference back, and the cast is needed because the getter returns it as
    // const.
    Material::ReleaseSharedMaterialData(const_cast<SharedMaterialData*>(material->GetSharedMaterialData()));

    material->SetCustomRenderQueue(3000);
    material->SetOverrideTag("RenderType", "Transparent");
    material->SetOverrideTag("Other", "Kept");
    // Setting the shader the material already has still resets the queue to -1 and removes the
    // RenderType override, while other override tags survive.
    material->SetShader(shader);
    EXPECT_EQ(-1, material->GetCustomRenderQueue());
    EXPECT_EQ("", material->GetOverrideTag("RenderType"));
    EXPECT_EQ("Kept", material->GetOverrideTag("Other"));
}

TEST_F(MaterialTest, AnInstanceIsNamedAfterItsSourceAndReusedForTheSameRenderer)
{
    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* glass = Track(Material::CreateMaterial(shader, 0));
    glass->SetName("Glass");
    glass->SetColor(kColor, ColorRGBAf(0, 1, 0, 1));
    Material* renderer = Track(Material::CreateMaterial(shader, 0)); // any object stands for the renderer

    // The source does not belong to this renderer, so the call makes a copy, values included, and
    // marks it with the renderer's instance ID.
    Material* instance = Track(Material::GetInstantiatedMaterial(glass, *renderer));
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(glass, instance);
    EXPECT_STREQ("Glass (Instance)", instance->GetName());
    EXPECT_EQ(renderer->GetInstanceID(), instance->GetOwner());
    EXPECT_EQ(1.0f, instance->GetColor(kColor).g);
    // Passing the instance back in finds the owner already matching and returns it as it is.
    // Without that check every call would make another copy and add another " (Instance)" to the
    // name.
    EXPECT_EQ(instance, Material::GetInstantiatedMaterial(instance, *renderer));
}

// A renderer's slot takes its instance, and keeps handing out the same one.
TEST_F(MaterialTest, ARendererSlotHoldsItsMaterialInstance)
{
    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* glass = Track(Material::CreateMaterial(shader, 0));
    glass->SetName("Glass");
    // The type is looked up by class ID, so the result comes as a plain Object and is cast to the
    // Renderer base that the test works with.
    Object* object = Object::Produce(FindTypeByClassID(ClassID::MeshRenderer), 0, kMemBaseObject, kCreateOnMainThread);
    ASSERT_NE(nullptr, object);
    m_Materials.push_back(object->GetInstanceID());
    Renderer& renderer = *static_cast<Renderer*>(object);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(glass->GetInstanceID()), 0);

    // The first request copies the shared material and puts the copy into the slot, so GetMaterial
    // below reports the instance and no longer "Glass".
    Material* instance = Track(renderer.GetMaterialInstance(0));
    ASSERT_NE(nullptr, instance);
    EXPECT_STREQ("Glass (Instance)", instance->GetName());
    EXPECT_EQ(instance->GetInstanceID(), renderer.GetMaterial(0).GetInstanceID());
    EXPECT_EQ(instance, renderer.GetMaterialInstance(0));
    // The renderer has one slot, so index 1 is past the end and answers null.
    EXPECT_EQ(nullptr, renderer.GetMaterialInstance(1));
}

TEST_F(MaterialTest, SetFloatOnAnUndeclaredNameReachesTheSheetButNotTheSavedValues)
{
    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* material = Track(Material::CreateMaterial(shader, 0));
    material->SetFloat(Name("_NotDeclared"), 3.0f);
    EXPECT_EQ(3.0f, material->GetFloat(Name("_NotDeclared")));
    // The saved values are what gets stored, so a name the shader does not declare must not slip
    // into them.
    EXPECT_EQ(0u, material->GetSavedProperties().m_Floats.count(Name("_NotDeclared").index));
    material->SetShader(shader);
    // Setting the shader again drops what only the sheet held, and a float that is not found reads
    // as 0.
    EXPECT_EQ(0.0f, material->GetFloat(Name("_NotDeclared")));
}

// Write, read and write again: the same bytes, the same values; saved
// properties are stored alphabetically and the shader's defaults completed.
TEST_F(MaterialTest, AMaterialRoundTripsThroughWriteAndRead)
{
    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* material = Track(Material::NewMaterial(4, kMemBaseObject));
    material->SetName("Stored");
    material->SetShader(shader);
    // Written straight into the saved properties, since SetFloat would not save an undeclared
    // name. _Zeta is asked for before _Alpha, so in a fresh registry ordering by id would put them
    // the wrong way round.
    material->GetSavedProperties().m_Floats[Name("_Zeta").index] = 1.0f;
    material->GetSavedProperties().m_Floats[Name("_Alpha").index] = 2.0f;
    // The channels are quarters, which a float holds exactly, so the value read back can be
    // compared for equality.
    material->SetColor(kColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    material->EnableKeyword("MATERIAL_TEST_K");
    material->SetOverrideTag("RenderType", "Opaque");
    material->SetCustomRenderQueue(2450);

    dynamic_array<uint8_t> first(kMemTempAlloc);
    Material* loaded = WriteAndReload(*material, "MaterialColor.json", &first);
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("Stored", loaded->GetName());
    EXPECT_EQ("MATERIAL_TEST_K", loaded->GetShaderKeywords());
    EXPECT_EQ(2450, loaded->GetCustomRenderQueue());
    EXPECT_EQ("Opaque", loaded->GetOverrideTag("RenderType"));
    EXPECT_EQ(0.5f, loaded->GetColor(kColor).g);
    EXPECT_EQ(2.0f, loaded->GetSavedProperties().m_Floats.at(Name("_Alpha").index));
    EXPECT_EQ(0.5f, loaded->GetFloat(Name("_Cutoff"))); // a default completed on writing
    EXPECT_STREQ("Test/Material Color", loaded->GetShader()->GetName());

    // Names are stored alphabetically whatever their ids.
    const std::string bytes(first.begin(), first.end());
    // The material is written after its shader: its names are the last ones.
    const size_t alpha = bytes.rfind("_Alpha"), cutoff = bytes.rfind("_Cutoff"), zeta = bytes.rfind("_Zeta");
    // Only _Zeta needs this check. npos is the largest size_t, so a missing _Alpha or _Cutoff
    // fails one of the comparisons below, while a missing _Zeta would satisfy the last one.
    ASSERT_NE(std::string::npos, zeta);
    EXPECT_LT(alpha, cutoff);
    EXPECT_LT(cutoff, zeta);
}

// Replaces one reference by another and counts the references offered.
class ReplaceReferences : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        // Counted before the lookup, so references without a replacement, which come back
        // unchanged, are included.
        ++visits;
        const auto found = replacements.find(id);
        return found != replacements.end() ? found->second : id;
    }
    std::map<InstanceID, InstanceID> replacements;
    int visits = 0;
};

// The stored material read back by every reader keeps its values; the
// pointer walk offers the shader and the texture and replaces both.
TEST_F(MaterialTest, EveryBackEndKeepsTheStoredMaterialAndRemapsItsReferences)
{
    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* material = Track(Material::NewMaterial(4, kMemBaseObject));
    material->SetName("Stored");
    material->SetShader(shader);
    material->SetColor(kColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    material->SetFloat(Name("_Cutoff"), 0.125f);
    material->EnableKeyword("MATERIAL_TEST_K");
    material->SetOverrideTag("RenderType", "Opaque");
    material->SetCustomRenderQueue(2450);
    Object* texture = Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateOnMainThread);
    Object* otherTexture = Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateOnMainThread);
    Object* otherShader = Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread);
    for (Object* object : {texture, otherTexture, otherShader})
        m_Materials.push_back(object->GetInstanceID());
    // Refers into the material's own saved properties, so the effect of the pointer walk can be
    // read through it at the end.
    NorvaTexEnv& environment = material->GetSavedProperties().m_TexEnvs[Name("_MainTex").index];
    environment.m_Texture = PPtr<Texture>(texture->GetInstanceID());
    environment.m_Scale = Vector2f(2, 3);

    // The bytes and the type tree are made once from one material, so all readers start from the
    // same input and a difference can only come from the reader.
    const Bytes bytes = WriteObjectBytes(*material);
    const TypeTree tree = ObjectTypeTree(*material, sizeof(Material));
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        // Adds the reader's number to any failure inside the loop, which would otherwise look the
        // same for each of them.
        SCOPED_TRACE(int(reader));
        Material* back = Track(Material::NewMaterial(4, kMemBaseObject));
        ReadStoredForm(reader, bytes, tree, *back);
        EXPECT_STREQ("Stored", back->GetName());
        EXPECT_EQ(shader->GetInstanceID(), back->GetShaderInstanceID());
        EXPECT_EQ("MATERIAL_TEST_K", back->GetShaderKeywords());
        EXPECT_EQ(2450, back->GetCustomRenderQueue());
        EXPECT_EQ("Opaque", back->GetOverrideTag("RenderType"));
        const NorvaPropertySheet& saved = back->GetSavedProperties();
        // 0.125 is a power of two and so exact in a float.
        EXPECT_EQ(0.125f, saved.m_Floats.at(Name("_Cutoff").index));
        EXPECT_EQ(0.75f, saved.m_Colors.at(kColor.index).b);
        const NorvaTexEnv& stored = saved.m_TexEnvs.at(Name("_MainTex").index);
        EXPECT_EQ(texture->GetInstanceID(), stored.m_Texture.GetInstanceID());
        EXPECT_EQ(3.0f, stored.m_Scale.y);
    }
    // Written again after a read: the same bytes.
    Material* again = Track(Material::NewMaterial(4, kMemBaseObject));
    ReadStoredForm(StoredFormReader::kBinary, bytes, tree, *again);
    // Comparing the bytes also covers order and padding, which the single values checked above
    // would not show.
    EXPECT_EQ(bytes, WriteObjectBytes(*again));

    ReplaceReferences functor;
    functor.replacements = {{shader->GetInstanceID(), otherShader->GetInstanceID()}, {texture->GetInstanceID(), otherTexture->GetInstanceID()}};
    // With false as the second argument the walk only offers the references. The functor already
    // returns other IDs, yet the material must still have its old shader afterwards.
    PointerRemapTransfer looking(0, false);
    looking.SetGenerateIDFunctor(&functor);
    material->TransferRemap(looking);
    // One visit for the shader and one for the _MainTex texture. A third would mean that something
    // else is taken for a reference, and fewer that a reference is missed.
    EXPECT_EQ(2, functor.visits);
    EXPECT_EQ(shader->GetInstanceID(), material->GetShaderInstanceID());
    // With true the IDs returned by the functor are stored, so the same functor now changes both
    // references.
    PointerRemapTransfer replacing(0, true);
    replacing.SetGenerateIDFunctor(&functor);
    material->TransferRemap(replacing);
    EXPECT_EQ(otherShader->GetInstanceID(), material->GetShaderInstanceID());
    EXPECT_EQ(otherTexture->GetInstanceID(), environment.m_Texture.GetInstanceID());
}

// A material description built by the content builder: of two stored
// "_Cutoff" values the first is kept, and a shader reference that does not
// load gives the error shader's place and a message.
TEST_F(MaterialTest, StoredDuplicatesKeepTheFirstAndAMissingShaderIsReported)
{
    const std::string content = m_Folder + "/content";
    std::filesystem::create_directories(content);
    {
        std::ofstream out(content + "/materials.json");
        // The shader's m_FileID of 1 leads to the external file gone.assets, which this test never
        // creates, so the reference cannot be resolved.
        out << R"({"file": "materials", "externals": ["gone.assets"], "objects": [
            {"class": "Material", "pathID": 1,
             "fields": {"m_Name": "Orphan", "m_Shader": {"m_FileID": 1, "m_PathID": 7},
                        "m_SavedProperties": {"m_TexEnvs": [], "m_Colors": [],
                          "m_Floats": [{"first": {"name": "_Cutoff"}, "second": 0.2},
                                       {"first": {"name": "_Cutoff"}, "second": 0.7}]}}}]})";
    }
    {
        std::string error;
        // The session lives in a scope of its own so that it is over before the fixture's manager
        // is set as the current one again below.
        ContentToolSession session;
        EXPECT_TRUE(BuildContent(content, m_Folder + "/bundle", error)) << error;
    }
    SetPersistentManager(m_Manager);

    // Capturing starts after the build, so only messages from loading the material are searched.
    LogCapture log;
    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("bundle/Data/materials", 1);
    m_Materials.push_back(id);
    Material* material = PPtr<Material>(id);
    ASSERT_NE(nullptr, material);
    // A plain assignment while reading would let the later 0.7 overwrite this value.
    EXPECT_EQ(0.2f, material->GetSavedProperties().m_Floats.at(Name("_Cutoff").index));
    EXPECT_EQ(GetErrorShader(), material->GetShader());
    bool reported = false;
    for (const auto& message : log.Messages())
        reported |= message.message.find("Material 'Orphan' uses a shader that could not be loaded") != std::string::npos;
    EXPECT_TRUE(reported);
}
// With the built-in error shader at hand: a material without a shader
// reports and applies its passes, and a material whose shader goes away
// moves to it.
TEST_F(MaterialTest, WithoutItsShaderAMaterialUsesTheErrorShader)
{
    LogCapture log;
    const std::string builtin = std::string(NORVA_SOURCE_DIR) + "/Content/builtin";
    {
        Shader* packed = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        std::string error;
        ASSERT_TRUE(PackShaderDescription(builtin, "shaders/ErrorShader.json", *packed, error)) << error;
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(*packed, 17));
        ASSERT_TRUE(writer.WriteToFile((m_Folder + "/builtin").c_str()));
        DestroyObject(packed);
    }
    // Sends the path of the built-in resources to the file just written, so that the error shader
    // is loaded from there.
    m_Manager->SetPathRemap("library/norva default resources", m_Folder + "/builtin");
    // The reset comes before the initialisation so that nothing looked up by an earlier test is
    // kept.
    GetBuiltinResourceManager().ResetForTests();
    InitializeBuiltinResources();
    Shader* error = GetErrorShader();
    ASSERT_NE(nullptr, error);
    // Kept for the clean-up, where the object may already be gone and its pointer could no longer
    // be used.
    const InstanceID errorID = error->GetInstanceID();

    // No shader is ever set on this material, so its pass count and its shader have to come from
    // the error shader.
    Material* bare = Track(Material::NewMaterial(4, kMemBaseObject));
    ASSERT_EQ(error->GetRuntimeShader()->GetActiveSubShader()->GetPassCount(), bare->GetPassCount());
    EXPECT_EQ(error, bare->GetShader());
    // The error shader's pass is applied: its vertex channels come back.
    EXPECT_NE(nullptr, bare->SetPass(0, *GetGlobalShaderState(), 0));

    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* material = Track(Material::CreateMaterial(shader, 0));
    // Makes sure that the record names the shader before it is destroyed; otherwise the check
    // after it would prove nothing.
    ASSERT_EQ(shader, material->GetSharedMaterialData()->shader);
    DestroyObjectChecked(shader);
    m_LoadedID = 0;
    // The test does not call the material in between: destroying the shader is itself what moves
    // the record to the error shader.
    EXPECT_EQ(error, material->GetSharedMaterialData()->shader);

    // The default runtime shader is released before the error shader object is destroyed, and the
    // resource manager is reset last so that later tests do not meet an object that is gone.
    Shader::ReleaseDefaultRuntimeShader();
    if (Object* object = FindObjectByInstanceID(errorID, true))
        DestroyObjectChecked(object);
    GetBuiltinResourceManager().ResetForTests();
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

// A shader going away moves only the materials on it: a material on
// another shader keeps the record a render loop holds, and one on the
// shader gets a record of its own while the held one stays as it was.
TEST_F(MaterialTest, AShaderGoingAwayChangesOnlyTheRecordsOnIt)
{
    LogCapture log;
    Shader* shader = LoadColorShader();
    ASSERT_NE(nullptr, shader);
    Material* material = Track(Material::CreateMaterial(shader, 0));
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    ASSERT_NE(nullptr, held);

    // No material uses this shader, so replacing it must leave the record exactly as it was, which
    // the pointer comparison shows.
    Shader* other = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
    ReplaceShaderInAllMaterials(other);
    EXPECT_EQ(held, material->GetSharedMaterialData());
    EXPECT_EQ(shader, material->GetSharedMaterialData()->shader);
    DestroyObject(other);

    // Only the materials are told to let go; the shader object itself stays alive, so the held
    // record can still point to it below.
    ReplaceShaderInAllMaterials(shader);
    EXPECT_NE(held, material->GetSharedMaterialData());
    // The material now has a new record on some other shader. The held one was not edited, because
    // a render loop could be reading it.
    EXPECT_NE(shader, material->GetSharedMaterialData()->shader);
    EXPECT_EQ(shader, held->shader);
    Material::ReleaseSharedMaterialData(held);
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}
} // namespace
