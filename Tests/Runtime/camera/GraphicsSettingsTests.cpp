#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/ShaderMaterialSeam.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/player/loading/GameManagerLoading.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Tests/Runtime/camera/TypeTreeListing.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Appends the 12 bytes of one stored reference: the instance ID fills the 4-byte m_FileID and two
// zero ints make up the 8-byte m_PathID. Returning the builder lets calls nest, so the innermost
// reference is written first.
ByteBuilder& Reference(ByteBuilder& bytes, int32_t instanceID)
{
    return bytes.Int(instanceID).Int(0).Int(0);
}

// The two fields whose stored order differs between versions.
struct SwappedShaderOrder
{
    // Transfer order decides the byte order, so this record stores motion vectors ahead of depth
    // normals, the reverse of the order GraphicsSettings writes.
    BuiltinShaderSettings motion;
    BuiltinShaderSettings depthNormals;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(motion, "m_MotionVectors");
        transfer.Transfer(depthNormals, "m_DepthNormals");
    }
};
} // namespace

TEST(GraphicsSettings, TypeTreeListsTheStoredForm)
{
    ScopedManager<GraphicsSettings> settings;
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    EXPECT_EQ(tree.Root().GetNode().version, 9);

    // Each expected row reads depth, field name, type, size, flags. A size of -1 appears on nodes
    // that hold a variable number of elements, including the root, which contains two arrays.
    std::vector<std::string> expected = {"0 Base GraphicsSettings -1 8000"};
    // The names stand in stored order, which the row-by-row comparison depends on. Screen space
    // shadows come before legacy deferred here, unlike in the kind numbering tested further down.
    const char* const shaders[] = {"m_Deferred", "m_DeferredReflections", "m_ScreenSpaceShadows", "m_LegacyDeferred",
                                   "m_DepthNormals", "m_MotionVectors", "m_LightHalo", "m_LensFlare"};
    for (const char* name : shaders)
    {
        // 16 is the 4-byte mode plus the 12-byte reference, and the mode comes first.
        expected.push_back(Format("1 %s BuiltinShaderSettings 16 0", name));
        expected.push_back("2 m_Mode int 4 0");
        expected.push_back("2 m_Shader PPtr<Shader> 12 0");
        expected.push_back("3 m_FileID int 4 1");
        expected.push_back("3 m_PathID SInt64 8 1");
    }
    // Each literal packs a field name and its element type, split at the first space: the part
    // before it names the vector and the part after it types the data node.
    for (const char* array : {"m_AlwaysIncludedShaders PPtr<Shader>", "m_PreloadedShaders PPtr<ShaderVariantCollection>"})
    {
        const std::string name(array, std::strchr(array, ' '));
        expected.push_back(Format("1 %s vector -1 0", name.c_str()));
        expected.push_back("2 Array Array -1 0");
        expected.push_back("3 size int 4 0");
        expected.push_back(Format("3 data %s 12 0", std::strchr(array, ' ') + 1));
        expected.push_back("4 m_FileID int 4 1");
        expected.push_back("4 m_PathID SInt64 8 1");
    }
    expected.push_back("1 m_SpritesDefaultMaterial PPtr<Material> 12 0");
    expected.push_back("2 m_FileID int 4 1");
    expected.push_back("2 m_PathID SInt64 8 1");
    for (const char* tier : {"m_TierSettings_Tier1", "m_TierSettings_Tier2", "m_TierSettings_Tier3"})
    {
        // The size 5 counts an int and a bool without padding, although a tier takes 8 bytes in
        // the stream. The bool that gets padded shows 4000, and the tier and root around it show
        // 8000.
        expected.push_back(Format("1 %s TierGraphicsSettings 5 8000", tier));
        expected.push_back("2 renderingPath int 4 0");
        expected.push_back("2 useCascadedShadowMaps bool 1 4000");
    }
    EXPECT_EQ(ListTypeTree(tree), expected);
    // The array node is marked as one.
    EXPECT_EQ(tree.Root().Children().Next().Next().Next().Next().Next().Next().Next().Next().Children().GetNode().isArray, 1);
}

TEST(GraphicsSettings, BinaryLayoutAndRoundTrip)
{
    ScopedManager<GraphicsSettings> empty;
    const Bytes emptyBytes = WriteValue(*empty);
    // 172 is eight shader entries of 16 bytes (128), two array counts (8), the sprite material
    // reference (12) and three padded tiers of 8 (24).
    ASSERT_EQ(emptyBytes.size(), 172u);

    ScopedManager<GraphicsSettings> source;
    // Entries left unset here keep their constructed values, so the expected bytes below also pin
    // the default mode 1 with a null shader.
    source->m_Deferred = {ShaderReference{11}, 2};
    source->m_ScreenSpaceShadows = {ShaderReference{13}, 0};
    source->m_DepthNormals = {ShaderReference{15}, 1};
    source->m_MotionVectors = {ShaderReference{16}, 3};
    source->m_AlwaysIncludedShaders.push_back(ShaderReference{21});
    source->m_AlwaysIncludedShaders.push_back(ShaderReference{22});
    source->m_AlwaysIncludedShaders.push_back(ShaderReference{23});
    source->m_PreloadedShaders.push_back(ShaderVariantCollectionReference{31});
    source->m_SpritesDefaultMaterial.instanceID = 41;
    source->m_TierSettings_Tier2 = {3, true};
    const Bytes written = WriteValue(*source);

    // The expected bytes are built by hand rather than through the serializer, so a change in
    // field order or width shows up as a mismatch.
    ByteBuilder expected;
    Reference(expected.Int(2), 11);
    Reference(expected.Int(1), 0);
    Reference(expected.Int(0), 13);
    Reference(expected.Int(1), 0);
    Reference(expected.Int(1), 15);
    Reference(expected.Int(3), 16);
    Reference(expected.Int(1), 0);
    Reference(expected.Int(1), 0);
    // Checks the eight shader entries alone, 8 * 16 bytes, so a mistake in this part is told apart
    // from one in the arrays that follow.
    ASSERT_EQ(expected.Get().size(), 128u);
    // An array is its count followed by its elements. The nested calls run from the inside out,
    // giving 3, 21, 22, 23.
    Reference(Reference(Reference(expected.Int(3), 21), 22), 23);
    Reference(expected.Int(1), 31);
    Reference(expected, 41);
    // Each tier is a 4-byte int, a 1-byte bool and 3 bytes of padding up to the next 4-byte
    // boundary.
    expected.Int(0).Bool(false).Align().Int(3).Bool(true).Align().Int(0).Bool(false).Align();
    EXPECT_EQ(written, expected.Get());
    // The four array elements, three shaders and one collection, add 12 bytes each to the empty
    // size: 172 + 48 = 220.
    EXPECT_EQ(written.size(), 172u + 4 * 12);

    // Whatever the arrays held before, they end with the stored counts.
    ScopedManager<GraphicsSettings> copy;
    // Starts with more elements than the three stored, so a read that only grew or appended would
    // leave a wrong count.
    copy->m_AlwaysIncludedShaders.resize_initialized(7);
    ReadValueWith<BinaryReadTransfer>(written, *copy);
    ASSERT_EQ(copy->m_AlwaysIncludedShaders.size(), 3u);
    ASSERT_EQ(copy->m_PreloadedShaders.size(), 1u);
    EXPECT_EQ(copy->m_AlwaysIncludedShaders[2].instanceID, 23);
    EXPECT_EQ(copy->m_PreloadedShaders[0].instanceID, 31);
    EXPECT_EQ(copy->m_MotionVectors.m_Shader.instanceID, 16);
    EXPECT_EQ(copy->m_MotionVectors.m_Mode, 3);
    EXPECT_EQ(copy->m_ScreenSpaceShadows.m_Mode, 0);
    EXPECT_EQ(copy->GetSpritesDefaultMaterial(false), 41);
    EXPECT_EQ(copy->m_TierSettings_Tier2.renderingPath, 3);
    EXPECT_TRUE(copy->m_TierSettings_Tier2.useCascadedShadowMaps);
}

TEST(GraphicsSettings, ConvertingReadMatchesByNameAndKeepsMissingFields)
{
    SwappedShaderOrder old;
    old.motion = {ShaderReference{5}, 0};
    old.depthNormals = {ShaderReference{6}, 2};
    const Bytes bytes = WriteValue(old);
    // The tree describes the swapped layout and is what lets the converting read locate each field
    // by name. Read by position, shader 5 would land in depth normals and 6 in motion vectors.
    const TypeTree stored = BuildTypeTree(old, "GraphicsSettings");

    ScopedManager<GraphicsSettings> settings;
    // The stored tree has no tier fields, so these non-default values must come through the read
    // unchanged.
    settings->m_TierSettings_Tier3 = {2, true};
    ConvertValue(bytes, stored, *settings, "GraphicsSettings");
    EXPECT_EQ(settings->m_MotionVectors.m_Shader.instanceID, 5);
    EXPECT_EQ(settings->m_MotionVectors.m_Mode, 0);
    EXPECT_EQ(settings->m_DepthNormals.m_Shader.instanceID, 6);
    EXPECT_EQ(settings->m_DepthNormals.m_Mode, 2);
    EXPECT_EQ(settings->m_TierSettings_Tier3.renderingPath, 2);
    EXPECT_TRUE(settings->m_TierSettings_Tier3.useCascadedShadowMaps);
}

TEST(GraphicsSettings, KindsTiersSpriteMaterialAndDefaults)
{
    ScopedManager<GraphicsSettings> settings;
    GraphicsSettings& s = *settings;
    // Kinds 2 and 3 are legacy deferred and screen space shadows, the reverse of their stored
    // order, so a kind must not be used as an offset into the fields. Values outside 0 to 7, here
    // 9 and -1, fall back to the deferred entry.
    const struct
    {
        int kind;
        BuiltinShaderSettings* entry;
    } kinds[] = {{0, &s.m_Deferred},       {1, &s.m_DeferredReflections}, {2, &s.m_LegacyDeferred}, {3, &s.m_ScreenSpaceShadows},
                 {4, &s.m_DepthNormals},   {5, &s.m_MotionVectors},       {6, &s.m_LightHalo},      {7, &s.m_LensFlare},
                 {9, &s.m_Deferred},       {-1, &s.m_Deferred}};
    for (const auto& row : kinds)
        EXPECT_EQ(&s.GetBuiltinShaderSettings(row.kind), row.entry) << row.kind;
    EXPECT_EQ(&s.GetTierSettings(0), &s.m_TierSettings_Tier1);
    EXPECT_EQ(&s.GetTierSettings(1), &s.m_TierSettings_Tier2);
    EXPECT_EQ(&s.GetTierSettings(2), &s.m_TierSettings_Tier3);

    s.m_SpritesDefaultMaterial.instanceID = 77;
    EXPECT_EQ(s.GetSpritesDefaultMaterial(false), 77);
    // The flag changes the answer for the same field: false returns the stored 77, true gives 0.
    EXPECT_EQ(s.GetSpritesDefaultMaterial(true), 0);

    s.m_LightHalo = {ShaderReference{9}, 0};
    s.m_TierSettings_Tier1 = {2, true};
    // The reset is partial: modes and tiers return to their defaults, while the light halo shader
    // 9 and the sprite material 77 stay as they were set.
    s.ResetForNewObject();
    EXPECT_EQ(s.m_LightHalo.m_Mode, 1);
    EXPECT_EQ(s.m_LightHalo.m_Shader.instanceID, 9);
    EXPECT_EQ(s.m_TierSettings_Tier1.renderingPath, 0);
    EXPECT_FALSE(s.m_TierSettings_Tier1.useCascadedShadowMaps);
    EXPECT_EQ(s.GetSpritesDefaultMaterial(false), 77);
}

namespace
{
// Stand-ins for the shader subsystem: the "shader" is any live object, its
// pass count comes from the test, and a "material" is a token address.
int32_t s_PassCount = 0;
Object* s_MaterialShader = nullptr;
int s_Created = 0;
int s_Switched = 0;
std::vector<Object*> s_WarmedUp;
// Only the address matters, and nothing here reads the bytes. Every created material gets this
// same address, so comparing pointers cannot reveal a second creation; s_Created does that.
alignas(16) unsigned char s_MaterialToken[16];

class ShaderSeamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The recorded state outlives each fixture object, so it has to be cleared before every
        // test or counts would carry over.
        s_PassCount = 0;
        s_MaterialShader = nullptr;
        s_Created = s_Switched = 0;
        s_WarmedUp.clear();
        ShaderMaterialServices services;
        // The lambdas capture nothing and reach the test through the namespace-level variables,
        // which is why that state is not held in fixture members.
        services.getActivePassCount = [](Object*) { return s_PassCount; };
        services.createMaterial = [](Object* shader, uint32_t hideFlags) {
            EXPECT_EQ(hideFlags, 61u);
            ++s_Created;
            s_MaterialShader = shader;
            return reinterpret_cast<Material*>(s_MaterialToken);
        };
        services.getMaterialShader = [](Material*) { return s_MaterialShader; };
        services.setMaterialShader = [](Material*, Object* shader) {
            ++s_Switched;
            s_MaterialShader = shader;
        };
        services.warmupVariantCollection = [](Object* collection) { s_WarmedUp.push_back(collection); };
        m_Saved = GetShaderMaterialServices();
        SetShaderMaterialServices(&services);
    }
    // The shader module's own services come back for the tests after this one.
    void TearDown() override { SetShaderMaterialServices(&m_Saved); }
    ShaderMaterialServices m_Saved;
};
} // namespace

TEST_F(ShaderSeamTest, CustomRenderPathMaterialIsMadeOnceAndFollowsTheShader)
{
    // Two settings objects serve as shaders because the code under test only needs live objects
    // with distinct instance IDs.
    ScopedManager<GraphicsSettings> shaderA;
    ScopedManager<GraphicsSettings> shaderB;
    BuiltinShaderSettings settings{ShaderReference{shaderA->GetInstanceID()}, 1};
    Material* slot = nullptr;

    // One pass is fewer than the two required, so the call logs a single error and leaves the slot
    // null.
    s_PassCount = 1;
    {
        LogCapture log;
        SetupCustomRenderPathMaterial(settings, slot, 2);
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0].message, "This custom render path shader needs to have at least 2 passes.");
        EXPECT_EQ(log.Messages()[0].mode, kLogModeError);
    }
    EXPECT_EQ(slot, nullptr);

    s_PassCount = 2;
    SetupCustomRenderPathMaterial(settings, slot, 2);
    // Repeating the call with an unchanged shader must neither create a second material nor set
    // the shader again, as the counters check.
    SetupCustomRenderPathMaterial(settings, slot, 2);
    Material* const made = slot;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(s_Created, 1);
    EXPECT_EQ(s_Switched, 0);

    // A different shader is assigned to the existing material, so the slot keeps its pointer and
    // anything holding that pointer stays valid.
    settings.m_Shader.instanceID = shaderB->GetInstanceID();
    SetupCustomRenderPathMaterial(settings, slot, 2);
    EXPECT_EQ(slot, made);
    EXPECT_EQ(s_Switched, 1);
    EXPECT_EQ(s_MaterialShader, shaderB.Get());

    // A shader that does not resolve leaves the earlier material in use.
    settings.m_Shader.instanceID = 0;
    SetupCustomRenderPathMaterial(settings, slot, 2);
    EXPECT_EQ(slot, made);
    EXPECT_EQ(s_MaterialShader, shaderB.Get());
}

TEST_F(ShaderSeamTest, WarmupVisitsTheResolvingCollectionsInOrder)
{
    ScopedManager<GraphicsSettings> settings;
    ScopedManager<GraphicsSettings> first;
    ScopedManager<GraphicsSettings> second;
    settings->WarmupPreloadedShaders();
    EXPECT_TRUE(s_WarmedUp.empty());

    // The list order deliberately differs from the creation order and has a null reference in the
    // middle. The result second, first shows that warmup follows the list and skips what does not
    // resolve.
    settings->m_PreloadedShaders.push_back(ShaderVariantCollectionReference{second->GetInstanceID()});
    settings->m_PreloadedShaders.push_back(ShaderVariantCollectionReference{0});
    settings->m_PreloadedShaders.push_back(ShaderVariantCollectionReference{first->GetInstanceID()});
    settings->WarmupPreloadedShaders();
    EXPECT_EQ(s_WarmedUp, (std::vector<Object*>{second.Get(), first.Get()}));
}

namespace
{
// The position in this list matters: the graphics settings are entry 3, and the test below fills
// written[3] on that basis.
const int kRequiredManagers[] = {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex, kGraphicsSettingsIndex, kQualitySettingsIndex,
                                 kRuntimeInitializeOnLoadManagerIndex};

class GlobalManagersFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/norva-camera-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // A file system may already exist from elsewhere in the process. The flag makes TearDown
        // destroy only one created here.
        if (GetFileSystem() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
        m_Manager = new PathNamePersistentManager();
        m_Manager->SetDataFolder(m_Folder);
        m_Saved = GetGameManagerTable();
    }
    void TearDown() override
    {
        // Destroys just the managers this test put in the table, recognised by differing from the
        // saved pointers. This must come before the table is restored, which would lose the only
        // record of them.
        for (int index = 0; index < kGameManagerCount; ++index)
            if (Object* manager = GetGameManager(index); manager != nullptr && manager != m_Saved.managers[index])
                DestroyObject(manager);
        GetGameManagerTable() = m_Saved;
        delete m_Manager;
        SetPersistentManager(nullptr);
        if (m_CreatedFileSystem)
            DestroyFileSystem();
        std::error_code ignored;
        // The error_code overload reports failure without throwing, so a folder that cannot be
        // removed does not fail the test.
        std::filesystem::remove_all(m_Folder, ignored);
    }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;
    // Holds the slot types as well as the manager pointers, so restoring it also undoes the type
    // overrides made in the test.
    GameManagerTable m_Saved;
    bool m_CreatedFileSystem = false;
};
} // namespace

TEST_F(GlobalManagersFileTest, GraphicsSettingsLoadsAsManagerSix)
{
    // Checked before the loop below overwrites the slot types, since afterwards the check would
    // pass whatever was registered.
    ASSERT_EQ(GetGameManagerTable().types[kGraphicsSettingsIndex], TypeOf<GraphicsSettings>());
    // The other required slots take graphics settings too, so the file
    // needs no other manager class.
    for (int index : kRequiredManagers)
        GetGameManagerTable().types[index] = TypeOf<GraphicsSettings>();

    {
        std::array<ScopedManager<GraphicsSettings>, std::size(kRequiredManagers)> written;
        // Mode 0 and path 3 differ from the defaults 1 and 0, so finding them after the load shows
        // that they came from the file.
        written[3]->m_DepthNormals = {ShaderReference{0}, 0};
        written[3]->m_TierSettings_Tier1 = {3, true};
        written[3]->m_AlwaysIncludedShaders.resize_initialized(2);
        SerializedFileWriter writer;
        // Each object's ID in the file is its manager slot index plus one, so ID 0, the null
        // reference, is never used.
        for (size_t i = 0; i < std::size(kRequiredManagers); ++i)
            ASSERT_TRUE(writer.AddObject(*written[i], kRequiredManagers[i] + 1));
        ASSERT_TRUE(writer.WriteToFile((m_Folder + "/globalgamemanagers").c_str()));
    }

    EXPECT_EQ(LoadGlobalManagersNoGraphics("globalgamemanagers"), "");
    GraphicsSettings* loaded = GetGraphicsSettingsPtr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(&GetGraphicsSettings(), loaded);
    EXPECT_EQ(loaded->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode, 0);
    EXPECT_EQ(loaded->GetTierSettings(0).renderingPath, 3);
    EXPECT_TRUE(loaded->GetTierSettings(0).useCascadedShadowMaps);
    EXPECT_EQ(loaded->m_AlwaysIncludedShaders.size(), 2u);
}

// A camera that takes its path from the graphics settings reads the record
// of the tier the device runs at, whichever that is; without deferred
// support on this device a deferred record still renders forward.
TEST(GraphicsSettingsTiers, CamerasTakeThePathOfTheActiveTier)
{
    // Each tier gets a different path, so reading the wrong record would mostly show. Tier 2 holds
    // 3, deferred, which is expected to come out as 1, forward.
    ScopedManager<GraphicsSettings> settings;
    settings->m_TierSettings_Tier1 = {0, false};
    settings->m_TierSettings_Tier2 = {3, false};
    settings->m_TierSettings_Tier3 = {1, false};
    Object* saved = GetGameManager(kGraphicsSettingsIndex);
    SetGameManager(kGraphicsSettingsIndex, settings.Get());
    ScopedManager<Camera> camera;
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t savedTier = caps.activeTier;
    for (const auto& [tier, path] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 1}})
    {
        caps.activeTier = tier;
        EXPECT_EQ(camera->GetRenderingPath(), path) << "tier " << tier;
    }
    // Tiers 1 and 2 both gave path 1 above. Changing only the third record to 0 shows that the
    // camera reads that record, and reads it afresh on each call.
    settings->m_TierSettings_Tier3 = {0, false};
    caps.activeTier = 2;
    EXPECT_EQ(camera->GetRenderingPath(), 0) << "vertex lit on the third tier";
    // The tier and the manager slot are global. The slot is restored while the settings object is
    // still in scope, so it does not keep pointing at an object that is about to go away.
    caps.activeTier = savedTier;
    SetGameManager(kGraphicsSettingsIndex, saved);
}
