/*
 * Exercises two ways of finding assets: the table of built-in resources, keyed by class and name,
 * and the ResourceManager container, keyed by path and accompanied by dependency lists. The
 * built-in manager is shared by the whole process, so both fixtures reset it before and after a
 * test, and a test calls InitializeBuiltinResources itself when it wants the table filled. Tests
 * that need real loading write ResourceProbe objects to a file in the data folder, turn path and
 * local identifier into instance IDs, and then read the probe's static counter to learn what was
 * loaded. The plain ResourceManager tests build a manager of their own and leave the shared table
 * alone.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/player/settings/ResourceManager.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Tests/Runtime/player/DataFolderTest.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

// A stored object that counts how often loading awakened one of its kind.
class ResourceProbe : public NamedObject
{
    NORVA_DECLARE_OBJECT(ResourceProbe, NamedObject)
    NORVA_DECLARE_TRANSFER(ResourceProbe)
public:
    ResourceProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeAfterLoad(int mode) override
    {
        Super::AwakeAfterLoad(mode);
        ++s_Awakened;
    }
    // Shared by all probes in the process, so the fixture that relies on it sets it back to zero
    // in SetUp.
    static int s_Awakened;
};
int ResourceProbe::s_Awakened = 0;

NORVA_IMPLEMENT_OBJECT(ResourceProbe)
NORVA_IMPLEMENT_OBJECT_FACTORY(ResourceProbe)

template<class TransferFunction>
void ResourceProbe::Transfer(TransferFunction& transfer)
{
    // The probe adds no stored fields, so its file form is that of NamedObject.
    Super::Transfer(transfer);
}
NORVA_IMPLEMENT_TRANSFER(ResourceProbe)

namespace
{
void RegisterResourceProbe()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<ResourceProbe>(2241, "ResourceProbe", ""));
}
// Constructed during static initialisation, so the type is handed over before a test body can ask
// for it.
NativeClassRegistrar s_ResourceProbeRegistrar(&RegisterResourceProbe);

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
    // Pins the size of the table: adding or removing a row means changing this number.
    EXPECT_EQ(manager.GetEntries().size(), 56u);

    const InstanceID font = manager.GetResourceInstanceID(Type(ClassID::Font), "Arial.ttf");
    const InstanceID material = manager.GetResourceInstanceID(Type(ClassID::Material), "Arial.ttf");
    const InstanceID texture = manager.GetResourceInstanceID(Type(ClassID::Texture2D), "Arial.ttf");
    // One name may stand in several rows that differ in class. The set keeps distinct IDs, so a
    // size of 3 means that no two classes shared a row.
    EXPECT_EQ((std::set<InstanceID>{font, material, texture}).size(), 3u);
    EXPECT_NE(font, 0);
    EXPECT_NE(manager.GetResourceInstanceID(Type(ClassID::Sprite), "NorvaSplash-cube.png"),
              manager.GetResourceInstanceID(Type(ClassID::Texture2D), "NorvaSplash-cube.png"));
    EXPECT_NE(manager.GetResourceInstanceID(Type(ClassID::Texture2D), "GameSkin/textfield hover.png"), 0);
    // The name exists, but not for this class, and a miss is reported as ID 0.
    EXPECT_EQ(manager.GetResourceInstanceID(Type(ClassID::Shader), "Arial.ttf"), 0);
    // Names are compared with case: the spelling "Soft.psd" is the one that the manager treats
    // specially before initialisation.
    EXPECT_EQ(manager.GetResourceInstanceID(Type(ClassID::Texture2D), "soft.psd"), 0);
}

TEST_F(BuiltinResourceTest, FailedLookupsLogTheResourceMessage)
{
    InitializeBuiltinResources();
    LogCapture log;
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Shader), "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.Contains("The resource Arial.ttf could not be loaded from the resource file!"));
    // A row whose object cannot be resolved fails the same way.
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Font), "Arial.ttf"), nullptr);
    // The capture has been open since before the first lookup, so the missing row and the
    // unresolved row add up to 2.
    EXPECT_EQ(log.Count("The resource Arial.ttf could not be loaded from the resource file!"), 2u);
}

TEST_F(BuiltinResourceTest, BeforeInitialisationOnlySoftPsdIsLookedUp)
{
    LogCapture log;
    // An uninitialised manager answers null without a message, so silence in the log tells "not
    // ready" apart from "not found".
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Font), "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.Messages().empty());
    // This one name gets past the readiness check, and its failure is therefore logged like a
    // lookup in a filled table.
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Texture2D), "Soft.psd"), nullptr);
    EXPECT_TRUE(log.Contains("The resource Soft.psd could not be loaded from the resource file!"));
}

TEST_F(BuiltinResourceTest, DestroyAllResourcesEmptiesTheTable)
{
    InitializeBuiltinResources();
    GetBuiltinResourceManager().DestroyAllResources();
    EXPECT_TRUE(GetBuiltinResourceManager().GetEntries().empty());
    // Emptied is not the same state as uninitialised. Because the manager stays ready, the lookup
    // below logs its failure instead of returning null silently.
    EXPECT_TRUE(GetBuiltinResourceManager().IsReady());
    LogCapture log;
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Type(ClassID::Mesh), "Cube.fbx"), nullptr);
    EXPECT_TRUE(log.Contains("The resource Cube.fbx could not be loaded from the resource file!"));
}

TEST(ResourceManager, PathsFoldAsciiOnlyAndKeepStoredOrderThroughTransfers)
{
    ScopedManager<ResourceManager> source;
    // Two objects share one key. They go in as 20 then 10, so a result sorted by ID would come
    // back as 10, 20 and fail the order check below.
    source->GetContainer().emplace("textures/hero", PPtr<Object>(20));
    source->GetContainer().emplace("textures/hero", PPtr<Object>(10));
    source->GetContainer().emplace("Upper", PPtr<Object>(30));
    // The two escaped bytes are the UTF-8 form of a capital A with diaeresis, a letter outside the
    // A-Z range.
    source->GetContainer().emplace("\xc3\x84pfel", PPtr<Object>(40));
    ResourceManager_Dependency dependency;
    dependency.m_Object = PPtr<Object>(20);
    dependency.m_Dependencies = {PPtr<Object>(10)};
    source->GetDependentAssets() = {dependency};

    ScopedManager<ResourceManager> copy;
    ReadValueWith<BinaryReadTransfer>(WriteValue(*source), *copy);
    // The query is folded to "textures/hero", which matches the stored key.
    auto range = copy->GetPathRange("Textures/HERO");
    std::vector<InstanceID> found;
    for (auto it = range.first; it != range.second; ++it)
        found.push_back(it->second.GetInstanceID());
    EXPECT_EQ(found, (std::vector<InstanceID>{20, 10}));
    // The fold applies to the query only, and only to A-Z.
    EXPECT_EQ(copy->GetPathRange("Upper").first, copy->GetPathRange("Upper").second);
    // Folding leaves the non-ASCII bytes alone, so the query still equals the stored key and the
    // range is not empty.
    EXPECT_NE(copy->GetPathRange("\xc3\x84pfel").first, copy->GetPathRange("\xc3\x84pfel").second);
    ASSERT_EQ(copy->GetDependentAssets().size(), 1u);
    EXPECT_EQ(copy->GetDependentAssets()[0].m_Dependencies.size(), 1u);
}

// The entries form the loop 2 -> 4 -> 2, with a side branch 4 -> 6. The walk ends because an ID
// already in the visited set is not entered again.
TEST(ResourceManager, DependencyCyclesAreWalkedOnce)
{
    ScopedManager<ResourceManager> manager;
    ResourceManager_Dependency a, b;
    a.m_Object = PPtr<Object>(2);
    a.m_Dependencies = {PPtr<Object>(4)};
    b.m_Object = PPtr<Object>(4);
    b.m_Dependencies = {PPtr<Object>(2), PPtr<Object>(6)};
    manager->GetDependentAssets() = {a, b};
    for (bool scriptsOnly : {true, false})
    {
        // Each mode needs an empty set: IDs left over from the first pass would satisfy the check
        // without any walking.
        std::set<InstanceID> visited;
        manager->PreloadDependenciesRecursive(2, visited, scriptsOnly);
        // 6 has no entry of its own, so it is not marked.
        EXPECT_EQ(visited, (std::set<InstanceID>{2, 4}));
    }
    // No entry exists for 8. There is no result to compare; the call just has to return.
    manager->PreloadDependencies(8);
}

namespace
{
// Files on disk that the lookups could load from, so a test sees whether they do.
class LoadableResourceTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the data folder and m_Manager exist
        // for as long as loaded objects do.
        DataFolderTest::SetUp();
        GetBuiltinResourceManager().ResetForTests();
        ResourceProbe::s_Awakened = 0;
    }
    void TearDown() override
    {
        GetBuiltinResourceManager().ResetForTests();
        for (InstanceID id : m_Loaded)
        {
            // With true as second argument the lookup sees objects in memory only. Without it, the
            // cleanup would load the files' objects just to destroy them.
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObject(object);
        }
        DataFolderTest::TearDown();
    }
    // One probe under each local identifier, in the file the path names
    // (written to diskName in the data folder).
    void WriteProbes(const std::string& name, const std::string& diskName, std::initializer_list<int64_t> localIDs)
    {
        SerializedFileWriter writer;
        std::vector<Object*> made;
        for (int64_t localID : localIDs)
        {
            // Probes are made without an instance ID. The ID a test uses comes from the path and
            // local identifier, and it is recorded so that TearDown can destroy whatever gets
            // loaded under it.
            made.push_back(Object::Produce(TypeOf<ResourceProbe>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
            ASSERT_TRUE(writer.AddObject(*made.back(), localID));
            m_Loaded.push_back(m_Manager->GetInstanceIDFromPathAndLocalID(name, localID));
        }
        ASSERT_TRUE(writer.WriteToFile(Path(diskName).c_str()));
        // The originals go once the file is written, so an object found later under a recorded ID
        // was read from disk.
        for (Object* object : made)
            DestroyObject(object);
    }
    std::vector<InstanceID> m_Loaded;
};
} // namespace

TEST_F(LoadableResourceTest, DestroyAllResourcesDestroysOnlyWhatWasLoaded)
{
    // The remap is keyed by the lower-case path, while the IDs are requested with the spelling the
    // built-in manager uses. Both must lead to the same file.
    m_Manager->SetPathRemap("library/norva default resources", Path("builtin"));
    WriteProbes("Library/norva default resources", "builtin", {10202, 10203});
    InitializeBuiltinResources();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    const InstanceID cube = manager.GetResourceInstanceID(FindTypeByClassID(ClassID::Mesh), "Cube.fbx");
    const InstanceID cylinder = manager.GetResourceInstanceID(FindTypeByClassID(ClassID::Mesh), "Cylinder.fbx");
    ASSERT_NE(cube, 0);
    // The cube is in memory, the cylinder only on disk.
    ASSERT_NE(FindObjectByInstanceID(cube), nullptr);
    // The lookup just above, made without the memory-only flag, loaded the cube. The file holds
    // probes rather than meshes, which is why the counter can see it.
    ASSERT_EQ(ResourceProbe::s_Awakened, 1);

    manager.DestroyAllResources();
    EXPECT_EQ(FindObjectByInstanceID(cube, true), nullptr);
    EXPECT_EQ(FindObjectByInstanceID(cylinder, true), nullptr);
    // Still 1: the cylinder was not read from disk merely to be destroyed.
    EXPECT_EQ(ResourceProbe::s_Awakened, 1);
}

TEST_F(LoadableResourceTest, TheScriptWalkLoadsNothingElse)
{
    // A resource whose dependencies are plain objects on disk: asking their
    // class must not load them ahead of the scripts.
    WriteProbes("assets", "assets", {1, 2, 3});
    const InstanceID resource = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 1);
    const InstanceID first = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 2);
    const InstanceID second = m_Manager->GetInstanceIDFromPathAndLocalID("assets", 3);

    ScopedManager<ResourceManager> resources;
    ResourceManager_Dependency dependency;
    dependency.m_Object = PPtr<Object>(resource);
    dependency.m_Dependencies = {PPtr<Object>(first), PPtr<Object>(second)};
    resources->GetDependentAssets() = {dependency};

    std::set<InstanceID> visited;
    // The scripts-only pass has to learn the class of each dependency to decide whether it is a
    // script, and must do so without creating the object.
    resources->PreloadDependenciesRecursive(resource, visited, true);
    EXPECT_EQ(FindObjectByInstanceID(first, true), nullptr);
    EXPECT_EQ(FindObjectByInstanceID(second, true), nullptr);
    EXPECT_EQ(ResourceProbe::s_Awakened, 0);

    resources->PreloadDependencies(resource);
    EXPECT_NE(FindObjectByInstanceID(first, true), nullptr);
    EXPECT_NE(FindObjectByInstanceID(second, true), nullptr);
    // Two, not three: the dependencies are loaded, but the resource that was passed in is not.
    EXPECT_EQ(ResourceProbe::s_Awakened, 2);
}

// Builds one long chain, 2 -> 4 -> 6 and so on. With a function call per link, 200000 links would
// risk exhausting the stack.
TEST(ResourceManager, LongDependencyChainsAreWalkedWithoutRecursion)
{
    ScopedManager<ResourceManager> manager;
    constexpr InstanceID kLength = 200000;
    std::vector<ResourceManager_Dependency>& chain = manager->GetDependentAssets();
    chain.resize(size_t(kLength));
    for (InstanceID i = 0; i < kLength; ++i)
    {
        // Entry i owns ID 2 * (i + 1) and points to the next entry's ID: entry 0 is 2 -> 4, and
        // the last, i = 199999, is 400000 -> 400002.
        chain[size_t(i)].m_Object = PPtr<Object>(2 * (i + 1));
        chain[size_t(i)].m_Dependencies = {PPtr<Object>(2 * (i + 2))};
    }
    std::set<InstanceID> visited;
    manager->PreloadDependenciesRecursive(2, visited, true);
    // 400002 has no entry and is not marked, so the set holds exactly one ID per entry.
    EXPECT_EQ(visited.size(), size_t(kLength));
}
