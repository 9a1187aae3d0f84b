/*
 * Checks the table of built-in resources, which is looked up by name and class, and the path
 * container and dependency walk of ResourceManager. The BuiltinResourceTest cases share one global
 * manager, so the fixture resets it before and after each of them and a test that wants rows has
 * to call InitializeBuiltinResources itself. The ResourceManager cases each hold their own manager
 * and need no reset. Lookups by GetResourceInstanceID report a miss as 0, while GetResource
 * returns null and, in the cases below, usually logs a message as well.
 */
#include <gtest/gtest.h>

#include <set>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/ResourceManager.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
class BuiltinResourceTest : public testing::Test
{
protected:
    void SetUp() override { GetBuiltinResourceManager().ResetForTests(); }
    void TearDown() override { GetBuiltinResourceManager().ResetForTests(); }

    static const TypeRecord* Type(int32_t classID) { return FindTypeByClassID(classID); }
};
} // namespace

TEST_F(BuiltinResourceTest, RowsAreFoundByExactNameAndClass)
{
    InitializeBuiltinResources();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    EXPECT_EQ(manager.GetFilePath(), "Library/norva default resources");
    EXPECT_EQ(manager.GetEntries().size(), 56u);

    // One name can own several rows, one for each class. The set collapses equal IDs, so a size of
    // 3 shows that font, material and texture are distinct objects.
    const InstanceID font = manager.GetResourceInstanceID(Type(ClassID::Font), "Arial.ttf");
    const InstanceID material = manager.GetResourceInstanceID(Type(ClassID::Material), "Arial.ttf");
    const InstanceID texture = manager.GetResourceInstanceID(Type(ClassID::Texture2D), "Arial.ttf");
    EXPECT_EQ((std::set<InstanceID>{font, material, texture}).size(), 3u);
    EXPECT_NE(font, 0);
    EXPECT_NE(manager.GetResourceInstanceID(Type(ClassID::Sprite), "NorvaSplash-cube.png"),
              manager.GetResourceInstanceID(Type(ClassID::Texture2D), "NorvaSplash-cube.png"));
    EXPECT_NE(manager.GetResourceInstanceID(Type(ClassID::Texture2D), "GameSkin/textfield hover.png"), 0);
    // A miss gives 0 both when the name has no row of the asked class and when the spelling is not
    // the stored one.
    EXPECT_EQ(manager.GetResourceInstanceID(Type(ClassID::Shader), "Arial.ttf"), 0);
    EXPECT_EQ(manager.GetResourceInstanceID(Type(ClassID::Texture2D), "soft.psd"), 0);
}

TEST_F(BuiltinResourceTest, FailedLookupsLogTheResourceMessage)
{
    InitializeBuiltinResources();
    // The capture starts after initialisation, so the log holds just what the lookups write.
    LogCapture log;
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Shader), "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.Contains("The resource Arial.ttf could not be loaded from the resource file!"));
    // A row whose object cannot be resolved fails the same way.
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Font), "Arial.ttf"), nullptr);
    // The capture spans both lookups, so the count is 2: one message for the class without a row
    // and one for the row whose object cannot be resolved.
    EXPECT_EQ(log.Count("The resource Arial.ttf could not be loaded from the resource file!"), 2u);
}

TEST_F(BuiltinResourceTest, BeforeInitialisationOnlySoftPsdIsLookedUp)
{
    LogCapture log;
    // This lookup has to come first, because the empty log proves that it fails silently and the
    // Soft.psd lookup below does write a message.
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Font), "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Texture2D), "Soft.psd"), nullptr);
    EXPECT_TRUE(log.Contains("The resource Soft.psd could not be loaded from the resource file!"));
}

TEST_F(BuiltinResourceTest, DestroyAllResourcesEmptiesTheTable)
{
    InitializeBuiltinResources();
    GetBuiltinResourceManager().DestroyAllResources();
    EXPECT_TRUE(GetBuiltinResourceManager().GetEntries().empty());
    // An emptied manager still counts as ready, so the lookup below fails with a message instead
    // of silently as before initialisation.
    EXPECT_TRUE(GetBuiltinResourceManager().IsReady());
    LogCapture log;
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Mesh), "Cube.fbx"), nullptr);
    EXPECT_TRUE(log.Contains("The resource Cube.fbx could not be loaded from the resource file!"));
}

TEST(ResourceManager, PathsFoldAsciiOnlyAndKeepStoredOrderThroughTransfers)
{
    ScopedManager<ResourceManager> source;
    // Both entries share a key and the higher ID goes in first, so a result of 20, 10 can't come
    // from sorting by ID.
    source->GetContainer().emplace("textures/hero", PPtr<Object>(20));
    source->GetContainer().emplace("textures/hero", PPtr<Object>(10));
    source->GetContainer().emplace("Upper", PPtr<Object>(30));
    // The second hex escape ends at 'p', which is not a hex digit. The key therefore starts with
    // the bytes C3 84, the UTF-8 form of a capital A with diaeresis.
    source->GetContainer().emplace("\xc3\x84pfel", PPtr<Object>(40));
    ResourceManager_Dependency dependency;
    dependency.m_Object = PPtr<Object>(20);
    dependency.m_Dependencies = {PPtr<Object>(10)};
    source->GetDependentAssets() = {dependency};

    ScopedManager<ResourceManager> copy;
    ReadValueWith<BinaryReadTransfer>(WriteValue(*source), *copy);
    auto range = copy->GetPathRange("Textures/HERO");
    std::vector<InstanceID> found;
    for (auto it = range.first; it != range.second; ++it)
        found.push_back(it->second.GetInstanceID());
    EXPECT_EQ(found, (std::vector<InstanceID>{20, 10}));
    // The fold applies to the query only, and only to A-Z.
    EXPECT_EQ(copy->GetPathRange("Upper").first, copy->GetPathRange("Upper").second);
    EXPECT_NE(copy->GetPathRange("\xc3\x84pfel").first, copy->GetPathRange("\xc3\x84pfel").second);
    ASSERT_EQ(copy->GetDependentAssets().size(), 1u);
    EXPECT_EQ(copy->GetDependentAssets()[0].m_Dependencies.size(), 1u);
}

TEST(ResourceManager, DependencyCyclesAreWalkedOnce)
{
    ScopedManager<ResourceManager> manager;
    // The entries form a loop, 2 to 4 and 4 back to 2, with a side branch to 6. A walk from 2 ends
    // only because IDs already in the visited set are not followed again.
    ResourceManager_Dependency a, b;
    a.m_Object = PPtr<Object>(2);
    a.m_Dependencies = {PPtr<Object>(4)};
    b.m_Object = PPtr<Object>(4);
    b.m_Dependencies = {PPtr<Object>(2), PPtr<Object>(6)};
    manager->GetDependentAssets() = {a, b};
    for (bool scriptsOnly : {true, false})
    {
        std::set<InstanceID> visited;
        manager->PreloadDependenciesRecursive(2, visited, scriptsOnly);
        // 6 has no entry of its own, so it is not marked.
        EXPECT_EQ(visited, (std::set<InstanceID>{2, 4}));
    }
    // No entry exists for 8, so the call just has to return.
    manager->PreloadDependencies(8);
}
