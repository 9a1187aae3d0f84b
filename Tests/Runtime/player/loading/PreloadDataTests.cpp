// The preload list of a shared-assets file: the PreloadData at local
// identifier 1 names assets of other files, which the scene load reads
// together with the scene.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loading/AssetBundleLoadingSeam.h"
#include "Runtime/player/loading/PreloadData.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Tests/Runtime/player/DataFolderTest.h"

class PreloadProbeAsset : public NamedObject
{
    // An asset whose one field is a reference to another object. Stored at local identifier 1, it
    // is a class other than PreloadData that still points into another file.
    NORVA_DECLARE_OBJECT(PreloadProbeAsset, NamedObject)
    NORVA_DECLARE_TRANSFER(PreloadProbeAsset)
public:
    PreloadProbeAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    PPtr<Object> m_Ref;
};

NORVA_IMPLEMENT_OBJECT(PreloadProbeAsset)
NORVA_IMPLEMENT_OBJECT_FACTORY(PreloadProbeAsset)

template<class TransferFunction>
void PreloadProbeAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Ref, "m_Ref");
}
NORVA_IMPLEMENT_TRANSFER(PreloadProbeAsset)

namespace
{
void RegisterPreloadProbe()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<PreloadProbeAsset>(2211, "PreloadProbeAsset", ""));
}
NativeClassRegistrar s_PreloadProbeRegistrar(&RegisterPreloadProbe);

// What the recording seam last received. It is static because the seam consists of plain
// functions; SetUp empties it for each test.
std::vector<std::string> s_BundleNames;
// Only the names are kept. The list of instance IDs is left as it came, so with this seam
// installed the load works with the list exactly as the file gave it.
void RecordBundleNames(std::vector<InstanceID>&, const std::vector<std::string>& names)
{
    s_BundleNames = names;
}
void NoBundleIDs(std::vector<InstanceID>&) {}
// Returns false and leaves both output strings untouched, so the scene's files are taken from the
// data folder.
bool NoBundleScene(const std::string&, std::string&, std::string&)
{
    return false;
}
const AssetBundleLoadingSeam kRecordingBundles = {&RecordBundleNames, &NoBundleIDs, &NoBundleScene};

class PreloadDataTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // Start from the stand-in's own ordering, whatever seam an earlier
        // test of this process left installed.
        SetAssetBundleLoadingSeam(nullptr);
        m_SavedTable = GetGameManagerTable();
        for (int index = kOcclusionCullingSettingsIndex; index < kGameManagerCount; ++index)
            GetGameManagerTable().types[index] = nullptr;
        s_BundleNames.clear();
    }
    void TearDown() override
    {
        // The seam is taken out before anything is torn down, so the shutdown no longer calls the
        // recording functions.
        SetAssetBundleLoadingSeam(nullptr);
        DestroyPreloadManager();
        // A scene's own objects are not persistent: they go through its roots.
        if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        {
            for (NorvaScene* scene : scenes->GetScenes())
            {
                while (Transform* root = scene->GetFirstRootTransform())
                {
                    scene->RemoveRootTransform(*root);
                    DestroyObjectChecked(root->GetGameObjectPtr());
                }
            }
        }
        DestroyRuntimeSceneManager();
        // level0 is not in this list because its objects were destroyed through the scene's roots
        // above. The two asset files hold persistent objects, which are found by file.
        for (const char* file : {"sharedassets0.assets", "extra.assets"})
        {
            std::set<InstanceID> loaded;
            m_Manager->GetLoadedInstanceIDsOfFile(file, loaded);
            for (InstanceID id : loaded)
            {
                if (Object* object = FindObjectByInstanceID(id, true))
                    DestroyObjectChecked(object);
            }
        }
        // These are the originals the files were written from. They have IDs of their own and are
        // separate from the loaded copies destroyed above, so nothing is destroyed twice.
        for (Object* object : m_Written)
            DestroyObjectChecked(object);
        GetGameManagerTable() = m_SavedTable;
        DataFolderTest::TearDown();
    }

    // The fixture keeps ownership through m_Written, so a test must not destroy the asset itself.
    // The original stays alive through the load.
    PreloadProbeAsset* MakeAsset()
    {
        auto* asset = static_cast<PreloadProbeAsset*>(Object::Produce(TypeOf<PreloadProbeAsset>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        m_Written.push_back(asset);
        return asset;
    }

    // "extra.assets" with two assets (local identifiers 2 and 3), a scene
    // with one game object, and a shared-assets file whose local identifier
    // 1 holds `first`.
    void WriteData(Object& first, PreloadProbeAsset& a, PreloadProbeAsset& b)
    {
        {
            SerializedFileWriter extra;
            ASSERT_TRUE(extra.AddObject(a, 2));
            ASSERT_TRUE(extra.AddObject(b, 3));
            ASSERT_TRUE(extra.WriteToFile(Path("extra.assets").c_str()));
        }
        {
            SerializedFileWriter shared;
            const int32_t extraFile = shared.AddExternal({"extra.assets", {0, 0, 0, 0}, 0});
            // Tells the writer that a reference to this object means local identifier 2 of
            // extra.assets. The mapping is in place before `first` is added, so that references
            // inside it can be written as links to the other file.
            shared.MapExternalObject(a.GetInstanceID(), extraFile, 2);
            shared.MapExternalObject(b.GetInstanceID(), extraFile, 3);
            ASSERT_TRUE(shared.AddObject(first, 1));
            ASSERT_TRUE(shared.WriteToFile(Path("sharedassets0.assets").c_str()));
        }
        GameObject* root = CreateGameObject("Root", "Transform", nullptr);
        {
            SerializedFileWriter level;
            ASSERT_TRUE(level.AddObject(*root, 1));
            ASSERT_TRUE(level.AddObject(*root->GetTransform(), 2));
            ASSERT_TRUE(level.WriteToFile(Path("level0").c_str()));
        }
        DestroyObjectChecked(root);
    }

    // Looks for the ID that belongs to the file and local identifier. The originals are still
    // alive at this time but have other IDs, so they are not mistaken for loaded assets.
    bool IsExtraAssetLoaded(int64_t localID)
    {
        return FindObjectByInstanceID(m_Manager->GetInstanceIDFromPathAndLocalID("extra.assets", localID), true) != nullptr;
    }

    NorvaScene* LoadLevel0()
    {
        return GetRuntimeSceneManager().LoadSceneSync("Assets/Main.scene", "level0", "sharedassets0.assets", NorvaGUID(), 0, kSceneLoadAdditive);
    }

    GameManagerTable m_SavedTable;
    std::vector<Object*> m_Written;
};
}

TEST_F(PreloadDataTest, PreloadListIsLoadedWithTheScene)
{
    PreloadProbeAsset* a = MakeAsset();
    PreloadProbeAsset* b = MakeAsset();
    auto* preload = static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    m_Written.push_back(preload);
    // Only b is listed, although extra.assets holds a as well. This is what lets the test tell
    // loading the listed assets from loading the whole file.
    preload->m_Assets.push_back(PPtr<Object>(b));
    preload->m_Dependencies = {"characters", "shared-materials"};
    WriteData(*preload, *a, *b);
    // The names come back from the file and go to the bundle manager.
    SetAssetBundleLoadingSeam(&kRecordingBundles);

    NorvaScene* scene = LoadLevel0();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadingState(), NorvaScene::kLoaded);
    EXPECT_EQ(scene->GetRootCount(), 1u);
    EXPECT_TRUE(IsExtraAssetLoaded(3));
    // Asset a was not in the list and nothing refers to it, so it stays unread even though its
    // file was opened for b.
    EXPECT_FALSE(IsExtraAssetLoaded(2));
    EXPECT_EQ(s_BundleNames, (std::vector<std::string>{"characters", "shared-materials"}));
    Object* loadedPreload = FindObjectByInstanceID(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 1), true);
    ASSERT_NE(loadedPreload, nullptr);
    EXPECT_TRUE(loadedPreload->Is<PreloadData>());
    // Nothing that was read is left waiting for the main thread once the synchronous load has
    // returned.
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
}

TEST_F(PreloadDataTest, AnotherClassAtLocalIdentifierOneMeansNoPreload)
{
    PreloadProbeAsset* a = MakeAsset();
    PreloadProbeAsset* b = MakeAsset();
    PreloadProbeAsset* impostor = MakeAsset();
    // The reference gives the wrong class something that could be loaded: if the load treated it
    // as a preload list or followed its links, b would show up as local identifier 3.
    impostor->m_Ref = b;
    WriteData(*impostor, *a, *b);

    NorvaScene* scene = LoadLevel0();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadingState(), NorvaScene::kLoaded);
    EXPECT_EQ(scene->GetRootCount(), 1u);
    EXPECT_FALSE(IsExtraAssetLoaded(2));
    EXPECT_FALSE(IsExtraAssetLoaded(3));
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
}

TEST_F(PreloadDataTest, WithoutBundleNamesTheListIsPutInFileOrder)
{
    PreloadProbeAsset* a = MakeAsset();
    PreloadProbeAsset* b = MakeAsset();
    auto* preload = static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    m_Written.push_back(preload);
    WriteData(*preload, *a, *b);
    // The IDs are asked for in the order 3, 2, so the expected result cannot come from the order
    // of the requests. What does matter is that extra.assets is asked about before level0.
    const InstanceID second = m_Manager->GetInstanceIDFromPathAndLocalID("extra.assets", 3);
    const InstanceID first = m_Manager->GetInstanceIDFromPathAndLocalID("extra.assets", 2);
    const InstanceID level = m_Manager->GetInstanceIDFromPathAndLocalID("level0", 1);
    const InstanceID unknown = -424242;
    // Starts in none of the expected positions: {unknown, extra 3, level0 1, extra 2} has to
    // become {extra 2, extra 3, level0 1, unknown}, sorted by file and then by local identifier.
    std::vector<InstanceID> list = {unknown, second, level, first};
    // The empty list of names matters, as does the seam reset in SetUp: together they lead to the
    // built-in ordering.
    CompleteAndOrderPreloadList(list, {});
    // "extra.assets" got its file index before "level0"; an ID of no file goes last.
    EXPECT_EQ(list, (std::vector<InstanceID>{first, second, level, unknown}));
}
