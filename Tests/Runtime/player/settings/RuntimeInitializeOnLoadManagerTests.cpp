/*
 * Checks that methods listed for start-up run in the right order around the loading of the first
 * scene, and that the lists survive storage. The first fixture puts a manager into the global
 * table, describes classes and methods by index, and makes sure the scene callbacks are
 * registered; LoadScene then raises those callbacks as a load would. The fake managed runtime
 * records invocations in a list shared with the tests, which is how order is verified. The storage
 * tests use no managed runtime: one writes and loads a real file, the other compares the streamed
 * bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Tests/Runtime/player/DataFolderTest.h"
#include "Tests/Runtime/player/FakeManagedRuntime.h"

namespace
{
// A reference to the fake's own list, so markers pushed by the tests fall in sequence with the
// recorded calls.
std::vector<std::string>& s_Invoked = FakeManagedRuntime::calls;

class RuntimeInitializeOnLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeManagedRuntime::Install();
        // Each entry reads assembly, colon, namespace, dot, class. An empty namespace keeps its
        // dot, which gives ":.Boot".
        FakeManagedRuntime::classes = {"Norva.dll:NorvaEngine.Setup", "Game.dll:.Boot"};
        // A copy of the whole table, which TearDown assigns back.
        m_Saved = GetGameManagerTable();
        m_Manager = static_cast<RuntimeInitializeOnLoadManager*>(
            Object::Produce(TypeOf<RuntimeInitializeOnLoadManager>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        SetGameManager(kRuntimeInitializeOnLoadManagerIndex, m_Manager);
        RuntimeInitializeOnLoadManager& m = *m_Manager;
        m.m_AssemblyNames = {"Norva.dll", "Game.dll"};
        m.m_NamespaceNames = {"NorvaEngine", ""};
        m.m_ClassInfos.resize(3);
        // The assembly and namespace indexes keep their default 0, which selects "Norva.dll" and
        // "NorvaEngine". The same holds for the third class, whose name the fake does not know.
        m.m_ClassInfos[0].m_ClassName = "Setup";
        m.m_ClassInfos[1].m_AssemblyNameIndex = 1;
        m.m_ClassInfos[1].m_NamespaceIndex = 1;
        m.m_ClassInfos[1].m_ClassName = "Boot";
        m.m_ClassInfos[2].m_ClassName = "Unknown";
        // Pairs of class index, as text, and method name. A row's position is the number the order
        // lists use: 0 is EngineEarly, 2 is GameEarly, 4 belongs to the unknown class and 5 is a
        // method that does not exist.
        const char* methods[][2] = {{"0", "EngineEarly"}, {"0", "EngineLate"}, {"1", "GameEarly"}, {"1", "GameLate"}, {"2", "Lost"}, {"1", "Missing"}};
        for (auto& method : methods)
        {
            RuntimeInitializeClassMethodInfo info;
            info.m_ClassIndex = std::stoi(method[0]);
            info.m_MethodName = method[1];
            m.m_ClassMethodInfos.push_back(info);
        }
        // Out-of-range, unknown-class and unknown-method entries are skipped.
        m.m_BeforeNorvaMethodExecutionOrders = {0, 9, -1};
        m.m_AfterNorvaMethodExecutionOrders = {1};
        // Entries 4 and 5 are skipped, and the repeated 2 is not merged, so GameEarly runs twice.
        m.m_BeforeMethodExecutionOrders = {2, 4, 5, 2};
        m.m_AfterMethodExecutionOrders = {3};
        m_Registered = false;
        // The handlers may already be registered in this process. A second registration would run
        // the methods twice, so the list is searched for the handler's function pointer first.
        const auto& list = GetGlobalCallbacks().sceneAboutToAwake;
        bool present = false;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            present = present || list.GetEntry(i).plain == &RuntimeInitializeOnLoadManager::OnSceneLoadedBeforeAwake;
        if (!present)
        {
            RuntimeInitializeOnLoadManager::RegisterSceneLoadHandlers();
            m_Registered = true;
        }
    }
    void TearDown() override
    {
        // Removes the handlers only if this fixture added them.
        if (m_Registered)
            RuntimeInitializeOnLoadManager::UnregisterSceneLoadHandlers();
        FakeManagedRuntime::Uninstall();
        DestroyObjectChecked(m_Manager);
        // Also clears the slot that still held the manager destroyed on the line before.
        GetGameManagerTable() = m_Saved;
    }
    // As a scene load raises the two lists around the awakening.
    void LoadScene(int32_t loadMode)
    {
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        GetGlobalCallbacks().sceneAboutToAwake.Invoke(1, queue, loadMode);
        // Marks the moment at which a scene's objects would awaken, between the two callbacks.
        s_Invoked.push_back("awake");
        GetGlobalCallbacks().sceneLoaded.Invoke(1, queue, loadMode);
    }
    GameManagerTable m_Saved;
    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
    bool m_Registered = false;
};
}

TEST_F(RuntimeInitializeOnLoadTest, FirstSceneRunsBeforeGroupThenAwakeThenAfterGroup)
{
    LoadScene(kSceneLoadFirstScene);
    // The before-awake lists {0, 9, -1} and {2, 4, 5, 2} leave EngineEarly and two GameEarly
    // calls; the after-awake lists {1} and {3} give EngineLate and GameLate. In both groups the
    // Norva list goes first.
    const std::vector<std::string> expected = {"Norva.dll:NorvaEngine.Setup::EngineEarly", "Game.dll:.Boot::GameEarly", "Game.dll:.Boot::GameEarly",
                                               "awake", "Norva.dll:NorvaEngine.Setup::EngineLate", "Game.dll:.Boot::GameLate"};
    EXPECT_EQ(s_Invoked, expected);
}

TEST_F(RuntimeInitializeOnLoadTest, ScriptLoadsRunNothing)
{
    LoadScene(kSceneLoadSingle);
    LoadScene(kSceneLoadAdditive);
    // Only the markers are there: neither of these load modes runs a method.
    EXPECT_EQ(s_Invoked, (std::vector<std::string>{"awake", "awake"}));
}

TEST_F(RuntimeInitializeOnLoadTest, ListsChangedByAMethodTakeEffectNextPass)
{
    m_Manager->m_BeforeNorvaMethodExecutionOrders = {0};
    m_Manager->m_BeforeMethodExecutionOrders.clear();
    // onInvoke gets a lambda without captures, which can reach a static but not the test's own
    // members.
    static RuntimeInitializeOnLoadManager* s_Manager = nullptr;
    s_Manager = m_Manager;
    // The invoked method appends to the very list being walked. That push_back may reallocate the
    // vector, so the pass must not hold iterators into it, and the new entry must wait for the
    // next pass.
    FakeManagedRuntime::onInvoke = [] { s_Manager->m_BeforeNorvaMethodExecutionOrders.push_back(1); };
    m_Manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
    // One call was made although the list now has two entries.
    EXPECT_EQ(s_Invoked.size(), 1u);
    EXPECT_EQ(m_Manager->m_BeforeNorvaMethodExecutionOrders.size(), 2u);
}

// --- stored form ---

namespace
{
// Adds nothing to the base; it gives the storage tests a suite name of their own.
class RuntimeInitializeOnLoadStorageTest : public DataFolderTest
{
};
}

TEST_F(RuntimeInitializeOnLoadStorageTest, ListsSurviveAWriteAndReadBack)
{
    auto* written = static_cast<RuntimeInitializeOnLoadManager*>(
        Object::Produce(TypeOf<RuntimeInitializeOnLoadManager>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    written->m_AssemblyNames = {"NorvaEngine.dll", "Game.dll"};
    written->m_NamespaceNames = {"", "Game.Start"};
    RuntimeInitializeClassInfo classInfo;
    // The values differ from the defaults, so a field that was not stored cannot pass by accident.
    classInfo.m_AssemblyNameIndex = 1;
    classInfo.m_NamespaceIndex = 1;
    classInfo.m_ClassName = "Bootstrap";  // odd lengths exercise the padding
    classInfo.m_NumOfMethods = 2;
    classInfo.m_MethodIndex = 7;
    classInfo.m_IsNorvaClass = true;
    // A default entry follows the filled one, to show that its flag is read as false and not
    // carried over.
    written->m_ClassInfos = {classInfo, RuntimeInitializeClassInfo()};
    RuntimeInitializeClassMethodInfo method;
    method.m_ClassIndex = 1;
    method.m_MethodName = "Go";
    method.m_OrderNumber = -3;
    written->m_ClassMethodInfos = {method, method};
    written->m_BeforeNorvaMethodExecutionOrders = {1};
    // An empty list between filled ones must not shift what is read after it.
    written->m_AfterNorvaMethodExecutionOrders = {};
    // Repeats and the -1 below are stored as they are. Bad indexes are skipped when the lists are
    // executed, not when they are written or read.
    written->m_BeforeMethodExecutionOrders = {0, 1, 0};
    written->m_AfterMethodExecutionOrders = {-1};
    {
        SerializedFileWriter file;
        // The local identifier is the manager's index plus one, and the lookup below has to use
        // the same number.
        ASSERT_TRUE(file.AddObject(*written, kRuntimeInitializeOnLoadManagerIndex + 1));
        ASSERT_TRUE(file.WriteToFile(Path("globalgamemanagers").c_str()));
    }

    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", kRuntimeInitializeOnLoadManagerIndex + 1);
    Object* object = m_Manager->LoadObject(id);
    ASSERT_NE(object, nullptr);
    // Checked with ASSERT because the static_cast on the next line is valid only for this class.
    ASSERT_TRUE(object->Is<RuntimeInitializeOnLoadManager>());
    const auto& read = *static_cast<RuntimeInitializeOnLoadManager*>(object);
    EXPECT_EQ(read.m_AssemblyNames, written->m_AssemblyNames);
    EXPECT_EQ(read.m_NamespaceNames, written->m_NamespaceNames);
    ASSERT_EQ(read.m_ClassInfos.size(), 2u);
    EXPECT_EQ(read.m_ClassInfos[0].m_AssemblyNameIndex, 1);
    EXPECT_EQ(read.m_ClassInfos[0].m_NamespaceIndex, 1);
    EXPECT_EQ(read.m_ClassInfos[0].m_ClassName, "Bootstrap");
    EXPECT_EQ(read.m_ClassInfos[0].m_NumOfMethods, 2);
    EXPECT_EQ(read.m_ClassInfos[0].m_MethodIndex, 7);
    EXPECT_TRUE(read.m_ClassInfos[0].m_IsNorvaClass);
    EXPECT_FALSE(read.m_ClassInfos[1].m_IsNorvaClass);
    ASSERT_EQ(read.m_ClassMethodInfos.size(), 2u);
    EXPECT_EQ(read.m_ClassMethodInfos[1].m_ClassIndex, 1);
    EXPECT_EQ(read.m_ClassMethodInfos[1].m_MethodName, "Go");
    EXPECT_EQ(read.m_ClassMethodInfos[1].m_OrderNumber, -3);
    EXPECT_EQ(read.m_BeforeNorvaMethodExecutionOrders, written->m_BeforeNorvaMethodExecutionOrders);
    EXPECT_TRUE(read.m_AfterNorvaMethodExecutionOrders.empty());
    EXPECT_EQ(read.m_BeforeMethodExecutionOrders, written->m_BeforeMethodExecutionOrders);
    EXPECT_EQ(read.m_AfterMethodExecutionOrders, written->m_AfterMethodExecutionOrders);
    // The loaded object is separate from the one written, so both have to be destroyed.
    DestroyObjectChecked(object);
    DestroyObjectChecked(written);
}

TEST_F(RuntimeInitializeOnLoadStorageTest, StreamedFormPadsStringsAndRecords)
{
    auto* manager = static_cast<RuntimeInitializeOnLoadManager*>(
        Object::Produce(TypeOf<RuntimeInitializeOnLoadManager>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    manager->m_AssemblyNames = {"abc"};
    RuntimeInitializeClassInfo classInfo;
    // From here on the fields get the distinct values 2 to 8, so two swapped fields would change
    // the bytes. Indexes 2 and 3 name no entry, which does not matter since writing does not
    // resolve them.
    classInfo.m_AssemblyNameIndex = 2;
    classInfo.m_NamespaceIndex = 3;
    classInfo.m_ClassName = "X";
    classInfo.m_NumOfMethods = 4;
    classInfo.m_MethodIndex = 5;
    classInfo.m_IsNorvaClass = true;
    manager->m_ClassInfos = {classInfo};
    RuntimeInitializeClassMethodInfo method;
    method.m_ClassIndex = 6;
    method.m_MethodName = "Go";
    method.m_OrderNumber = 7;
    manager->m_ClassMethodInfos = {method};
    manager->m_AfterMethodExecutionOrders = {8};

    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(memory);
    manager->TransferWrite(transfer);
    // Has to come before CopyTo: the writer is cached, and its output is complete only once
    // writing has ended.
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    memory.CopyTo(bytes);
    DestroyObjectChecked(manager);

    // Numbers are four bytes, lowest byte first, and lists and strings start with their length.
    // "abc" is 3, three characters and one zero; "X" needs three zeros and "Go" two. The flag is
    // one byte plus three zeros, so the next record starts on a multiple of four. Of the four
    // order lists, three are just a zero count and the last is a count of 1 followed by 8.
    const std::vector<uint8_t> expected = {
        1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0,                    // m_AssemblyNames
        0, 0, 0, 0,                                                   // m_NamespaceNames
        1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 'X', 0, 0, 0, // m_ClassInfos: indices, name
        4, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0,                           //   counts, flag
        1, 0, 0, 0, 6, 0, 0, 0, 2, 0, 0, 0, 'G', 'o', 0, 0, 7, 0, 0, 0, // m_ClassMethodInfos
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0,   // the four order lists
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}
