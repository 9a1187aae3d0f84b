// A player's data folder made by our writer: the global managers, one scene
// and a shared asset file it references. The scene is loaded through the
// scene manager and the preload thread, then registered and awakened on the
// main thread, and comes back with the hierarchy it was written with.
#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loading/GameManagerLoading.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/persistent/InstanceIDRemapper.h"
#include "Runtime/player/loading/LoadSceneOperation.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Tests/Runtime/serialize/LoadingTestFixture.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The manager slots these tests fill. SetUp, the written managers file and TearDown all walk this
// one list, so a slot added here is covered in all three places.
const int kDemoRequired[] = {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex, kGraphicsSettingsIndex, kQualitySettingsIndex,
                         kRuntimeInitializeOnLoadManagerIndex};

// Prints a transform and then its children, each level indented by two more spaces. A transform
// without a game object prints as "?" with ID 0.
void PrintHierarchy(const Transform& transform, int depth)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    std::printf("%*s%s (GameObject %d, Transform %d)\n", depth * 2, "", gameObject != nullptr ? gameObject->GetName() : "?",
                gameObject != nullptr ? gameObject->GetInstanceID() : 0, transform.GetInstanceID());
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        PrintHierarchy(transform.GetChild(i), depth + 1);
}
}

// Points the required manager slots at LoadTestManager for the length of a test, so start-up can
// run on small objects. The table is global, so it must be put back for the tests that follow.
class LoadingDemo : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        // The copy has to be taken before the loop below changes the table.
        m_SavedTable = GetGameManagerTable();
        for (int index : kDemoRequired)
            GetGameManagerTable().types[index] = TypeOf<LoadTestManager>();
    }
    void TearDown() override
    {
        // The managers were made by the load, so the test holds no pointers to them and finds them
        // by slot. They must be queued before the base TearDown, which works through the queue. A
        // test that loads no managers finds empty slots and queues nothing.
        for (int index : kDemoRequired)
            if (Object* manager = GetGameManager(index))
                DestroyAfterTest(manager->GetInstanceID());
        LoadingTest::TearDown();
        // Restored last, once the managers are destroyed.
        GetGameManagerTable() = m_SavedTable;
    }
    GameManagerTable m_SavedTable;
};

TEST_F(LoadingDemo, SceneOfSeveralFilesLoadsAndWakes)
{
    // --- the data folder ---
    {
        SerializedFileWriter managers;
        // The manager of slot index is stored under the identifier index + 1 in the file.
        for (int index : kDemoRequired)
            ASSERT_TRUE(managers.AddObject(*Make<LoadTestManager>(), index + 1));
        ASSERT_TRUE(managers.WriteToFile(Path("globalgamemanagers").c_str()));
    }
    // MakeValue registers this object for destruction in TearDown, so the test must not destroy it
    // itself. The same holds for user below.
    LoadTestValue* shared = MakeValue(77);
    {
        SerializedFileWriter assets;
        ASSERT_TRUE(assets.AddObject(*shared, 1));
        ASSERT_TRUE(assets.WriteToFile(Path("sharedassets0.assets").c_str()));
    }
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    GameObject* child = CreateGameObject("Child", "Transform", nullptr);
    GameObject* leaf = CreateGameObject("Leaf", "Transform", nullptr);
    ASSERT_TRUE(child->GetTransform()->SetParent(root->GetTransform()));
    ASSERT_TRUE(leaf->GetTransform()->SetParent(child->GetTransform()));
    LoadTestValue* user = MakeValue(5);
    user->m_Other = shared;
    {
        SerializedFileWriter level;
        const int32_t sharedFile = level.AddExternal({"sharedassets0.assets", {0, 0, 0, 0}, 0});
        // Tells the writer that shared lives in the other file under identifier 1. The mapping is
        // made before user is added, because user->m_Other refers to shared and must be stored as
        // a reference into that file.
        level.MapExternalObject(shared->GetInstanceID(), sharedFile, 1);
        // Identifiers 1 to 7 fix the order the checks rely on: the loaded IDs are expected in the
        // same order, so identifier 1 becomes ids[0], the root, and identifier 7 becomes ids[6],
        // the user value.
        ASSERT_TRUE(level.AddObject(*root, 1));
        ASSERT_TRUE(level.AddObject(*root->GetTransform(), 2));
        ASSERT_TRUE(level.AddObject(*child, 3));
        ASSERT_TRUE(level.AddObject(*child->GetTransform(), 4));
        ASSERT_TRUE(level.AddObject(*leaf, 5));
        ASSERT_TRUE(level.AddObject(*leaf->GetTransform(), 6));
        ASSERT_TRUE(level.AddObject(*user, 7));
        ASSERT_TRUE(level.WriteToFile(Path("level0").c_str()));
    }
    // The hierarchy did not come from Make, so the fixture will not destroy it. It goes before the
    // load, so that what is checked later comes from the files.
    DestroyObjectChecked(root);

    // --- start-up: the global managers ---
    ASSERT_EQ(LoadGlobalManagersNoGraphics("globalgamemanagers"), "");

    // --- the scene ---
    LoadTestValue::s_AwakeLog.clear();
    NorvaScene* scene = nullptr;
    // The scene is handed back through the last argument, while the returned operation tracks the
    // load. The load is only relied on as finished after the wait below.
    LoadSceneOperation* operation = GetRuntimeSceneManager().LoadScene("Assets/Main.scene", "level0", "sharedassets0.assets", NorvaGUID(), 0,
                                                                       kSceneLoadAdditive, false, &scene);
    ASSERT_NE(operation, nullptr);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    // Copied out before Release, after which the operation must no longer be used.
    const std::vector<InstanceID> ids = operation->GetInstanceIDs();
    operation->Release();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadingState(), NorvaScene::kLoaded);
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), scene);

    ASSERT_EQ(ids.size(), 7u);
    // Queued from the last ID to the first, so the user value goes first, children go before their
    // parents, and the root object goes last.
    for (size_t i = 0; i < ids.size(); ++i)
        DestroyAfterTest(ids[ids.size() - 1 - i]);

    GameObject* loadedRoot = static_cast<GameObject*>(FindObjectByInstanceID(ids[0], true));
    ASSERT_NE(loadedRoot, nullptr);
    EXPECT_STREQ(loadedRoot->GetName(), "Root");
    Transform* rootTransform = loadedRoot->GetTransform();
    ASSERT_NE(rootTransform, nullptr);
    EXPECT_EQ(rootTransform->GetInstanceID(), ids[1]);
    EXPECT_EQ(rootTransform->GetParent(), nullptr);
    ASSERT_EQ(rootTransform->GetChildrenCount(), 1u);
    Transform& childTransform = rootTransform->GetChild(0);
    EXPECT_EQ(childTransform.GetInstanceID(), ids[3]);
    EXPECT_STREQ(childTransform.GetGameObjectPtr()->GetName(), "Child");
    ASSERT_EQ(childTransform.GetChildrenCount(), 1u);
    EXPECT_EQ(childTransform.GetChild(0).GetInstanceID(), ids[5]);
    EXPECT_EQ(childTransform.GetChild(0).GetGameObjectPtr()->GetInstanceID(), ids[4]);
    // Child and leaf hang below the root, so one root is expected although three game objects were
    // loaded.
    EXPECT_EQ(scene->GetRootCount(), 1u);
    EXPECT_EQ(scene->GetFirstRootTransform(), rootTransform);
    PrintHierarchy(*rootTransform, 0);

    // The shared assets were read with the scene and woken before it.
    LoadTestValue* loadedUser = static_cast<LoadTestValue*>(FindObjectByInstanceID(ids[6], true));
    ASSERT_NE(loadedUser, nullptr);
    EXPECT_EQ(loadedUser->m_Value, 5);
    const InstanceID sharedID = loadedUser->m_Other.GetInstanceID();
    ASSERT_NE(sharedID, kInstanceIDNone);
    // The shared value is not among the seven scene IDs, so it has to be queued separately.
    DestroyAfterTest(sharedID);
    LoadTestValue* loadedShared = PPtr<LoadTestValue>(sharedID);
    ASSERT_NE(loadedShared, nullptr);
    EXPECT_EQ(loadedShared->m_Value, 77);
    EXPECT_TRUE(loadedShared->IsPersistent());
    // A count of zero shows that no loaded object is still waiting in the persistent manager.
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
    const std::vector<InstanceID> allAwake = {sharedID, ids[6]};
    // The log was cleared after the managers were loaded, since they write to it as well. Game
    // objects and transforms do not, which leaves the shared value and then the user that refers
    // to it.
    EXPECT_EQ(LoadTestValue::s_AwakeLog, allAwake);

    DestroyObjectChecked(loadedRoot);
    // Drops the scenes' level managers too, which the loads created.
    GetRuntimeSceneManager().ReleaseLoadedScenes();
    // The fixture does not own the preload and scene managers, so the test removes them itself,
    // while the persistent manager still exists.
    DestroyPreloadManager();
    DestroyRuntimeSceneManager();
}

// level9 is never written to the fresh data folder. The call still returns a scene object, so
// callers cannot take a non-null result as success: the failure shows in the log and in a root
// count of 0.
TEST_F(LoadingDemo, AMissingSceneIsReportedAndLoadsNothing)
{
    // Created before the load so that it catches the message.
    LogCapture log;
    NorvaScene* scene = GetRuntimeSceneManager().LoadSceneSync("Assets/Gone.scene", "level9", "", NorvaGUID(), 9, kSceneLoadAdditive);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(log.Contains("Unknown error occurred while loading 'level9'."));
    EXPECT_EQ(scene->GetRootCount(), 0u);
    // Drops the scenes' level managers too, which the loads created.
    GetRuntimeSceneManager().ReleaseLoadedScenes();
    DestroyPreloadManager();
    DestroyRuntimeSceneManager();
}
