// A player's data folder made by our writer: the global managers, one scene
// and a shared asset file it references. The scene is read on the loading
// thread, then registered and awakened on the main thread, and comes back
// with the hierarchy and the instance IDs it was written with.
#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/core/object/GameManagerLoading.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/serialize/persistent/InstanceIDRemapper.h"
#include "Runtime/serialize/persistent/LoadSceneOperation.h"
#include "Tests/Runtime/serialize/LoadingTestFixture.h"
#include "Tests/common/LogCapture.h"

namespace
{
const int kRequired[] = {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex, kGraphicsSettingsIndex, kQualitySettingsIndex,
                         kRuntimeInitializeOnLoadManagerIndex};

void PrintHierarchy(const Transform& transform, int depth)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    std::printf("%*s%s (GameObject %d, Transform %d)\n", depth * 2, "", gameObject != nullptr ? gameObject->GetName() : "?",
                gameObject != nullptr ? gameObject->GetInstanceID() : 0, transform.GetInstanceID());
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        PrintHierarchy(transform.GetChild(i), depth + 1);
}
}

class LoadingDemo : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        m_SavedTable = GetGameManagerTable();
        for (int index : kRequired)
            GetGameManagerTable().types[index] = TypeOf<LoadTestManager>();
    }
    void TearDown() override
    {
        for (int index : kRequired)
            if (Object* manager = GetGameManager(index))
                DestroyAfterTest(manager->GetInstanceID());
        LoadingTest::TearDown();
        GetGameManagerTable() = m_SavedTable;
    }
    GameManagerTable m_SavedTable;
};

TEST_F(LoadingDemo, SceneOfSeveralFilesLoadsAndWakes)
{
    // --- the data folder ---
    {
        SerializedFileWriter managers;
        for (int index : kRequired)
            ASSERT_TRUE(managers.AddObject(*Make<LoadTestManager>(), index + 1));
        ASSERT_TRUE(managers.WriteToFile(Path("globalgamemanagers").c_str()));
    }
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
        level.MapExternalObject(shared->GetInstanceID(), sharedFile, 1);
        ASSERT_TRUE(level.AddObject(*root, 1));
        ASSERT_TRUE(level.AddObject(*root->GetTransform(), 2));
        ASSERT_TRUE(level.AddObject(*child, 3));
        ASSERT_TRUE(level.AddObject(*child->GetTransform(), 4));
        ASSERT_TRUE(level.AddObject(*leaf, 5));
        ASSERT_TRUE(level.AddObject(*leaf->GetTransform(), 6));
        ASSERT_TRUE(level.AddObject(*user, 7));
        ASSERT_TRUE(level.WriteToFile(Path("level0").c_str()));
    }
    DestroyObjectChecked(root);

    // --- start-up: the global managers ---
    ASSERT_EQ(LoadGlobalManagersNoGraphics("globalgamemanagers"), "");
    const uint32_t highestBeforeScene = m_Manager->GetRemapper().GetHighestID();
    const InstanceID first = InstanceID(highestBeforeScene + 2);

    // --- the scene ---
    NorvaScene scene;
    LoadTestValue::s_AwakeLog.clear();
    LoadSceneOperation operation("level0", scene);
    operation.Start();
    ASSERT_TRUE(operation.Integrate());
    EXPECT_TRUE(operation.WasReadOffMainThread());

    const std::vector<InstanceID>& ids = operation.GetSceneInstanceIDs();
    ASSERT_EQ(ids.size(), 7u);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(ids[i], first + 2 * InstanceID(i + 1));
        DestroyAfterTest(ids[ids.size() - 1 - i]);
    }

    GameObject* loadedRoot = static_cast<GameObject*>(FindObjectByInstanceID(first + 2, true));
    ASSERT_NE(loadedRoot, nullptr);
    EXPECT_STREQ(loadedRoot->GetName(), "Root");
    Transform* rootTransform = loadedRoot->GetTransform();
    ASSERT_NE(rootTransform, nullptr);
    EXPECT_EQ(rootTransform->GetInstanceID(), first + 4);
    EXPECT_EQ(rootTransform->GetParent(), nullptr);
    ASSERT_EQ(rootTransform->GetChildrenCount(), 1u);
    Transform& childTransform = rootTransform->GetChild(0);
    EXPECT_EQ(childTransform.GetInstanceID(), first + 8);
    EXPECT_STREQ(childTransform.GetGameObjectPtr()->GetName(), "Child");
    ASSERT_EQ(childTransform.GetChildrenCount(), 1u);
    EXPECT_EQ(childTransform.GetChild(0).GetInstanceID(), first + 12);
    EXPECT_EQ(childTransform.GetChild(0).GetGameObjectPtr()->GetInstanceID(), first + 10);
    EXPECT_EQ(scene.GetRootCount(), 1u);
    EXPECT_EQ(scene.GetFirstRootTransform(), rootTransform);
    PrintHierarchy(*rootTransform, 0);

    // The reference across files names the shared asset, which loads from
    // its own file when the reference is resolved on the main thread.
    LoadTestValue* loadedUser = static_cast<LoadTestValue*>(FindObjectByInstanceID(first + 14, true));
    ASSERT_NE(loadedUser, nullptr);
    EXPECT_EQ(loadedUser->m_Value, 5);
    const InstanceID sharedID = m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 1);
    DestroyAfterTest(sharedID);
    EXPECT_EQ(loadedUser->m_Other.GetInstanceID(), sharedID);
    const std::vector<InstanceID> sceneAwake = {first + 14};
    EXPECT_EQ(LoadTestValue::s_AwakeLog, sceneAwake);
    LoadTestValue* loadedShared = PPtr<LoadTestValue>(sharedID);
    ASSERT_NE(loadedShared, nullptr);
    EXPECT_EQ(loadedShared->m_Value, 77);
    EXPECT_TRUE(loadedShared->IsPersistent());
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
    const std::vector<InstanceID> allAwake = {first + 14, sharedID};
    EXPECT_EQ(LoadTestValue::s_AwakeLog, allAwake);

    while (scene.GetFirstRootTransform() != nullptr)
        scene.RemoveRootTransform(*scene.GetFirstRootTransform());
    DestroyObjectChecked(loadedRoot);
}

TEST_F(LoadingDemo, AMissingSceneIsReportedAndLoadsNothing)
{
    NorvaScene scene;
    LogCapture log;
    LoadSceneOperation operation("level9", scene);
    operation.Start();
    EXPECT_FALSE(operation.Integrate());
    EXPECT_TRUE(log.Contains("Unknown error occurred while loading 'level9'."));
    EXPECT_TRUE(operation.GetSceneInstanceIDs().empty());
    EXPECT_EQ(scene.GetRootCount(), 0u);
}
