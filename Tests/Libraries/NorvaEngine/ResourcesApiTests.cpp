// NorvaEngine.Resources, the scene classes, ScriptableObject creation and the
// unhandled-exception handler.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/TextAsset.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/player/settings/ResourceManager.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Resources;

namespace
{
trx::String* ResourcesText(const char* text)
{
    return trx::String::FromUtf8(text);
}

// Gives each test an empty ResourceManager of its own in the global manager table and puts the
// former one back afterwards, so entries added to the container by one test can't be found by the
// next.
class ResourcesApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_PreviousResources = GetGameManager(kResourceManagerIndex);
        m_Resources = static_cast<ResourceManager*>(Object::Produce(TypeOf<ResourceManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        // Reset runs before the manager goes into the table, so lookups through the table don't
        // meet it half set up.
        m_Resources->Reset();
        SetGameManager(kResourceManagerIndex, m_Resources);
    }
    void TearDown() override
    {
        // The former manager returns to its slot before the test's own is destroyed; the other way
        // round, the table would point at a destroyed object for a while.
        SetGameManager(kResourceManagerIndex, m_PreviousResources);
        LogCapture quiet;
        DestroyObject(m_Resources);
        // Objects go in the order they were kept, and before the base fixture tears down what it
        // set up.
        for (Object* object : m_Objects)
            DestroyObject(object);
        EngineApiTest::TearDown();
    }

    // Returns its argument so that a creation call can be wrapped in place. Nothing filters
    // duplicates: keep an object once, and don't keep one that the test destroys itself, or
    // TearDown destroys it a second time.
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    ResourceManager* m_Resources = nullptr;
    Object* m_PreviousResources = nullptr;
    std::vector<Object*> m_Objects;
};

// Lives at namespace scope because the log observer is a plain function, which can't capture a
// test's locals. It outlasts a test, so a test clears it before recording.
std::vector<LogEntry> s_ResourcesEntries;
void ResourcesRecordEntry(const LogEntry& entry)
{
    s_ResourcesEntries.push_back(entry);
}
} // namespace

TEST_F(ResourcesApiTest, APathFindsItsEntryWhateverItsCaseAndSeparators)
{
    auto* asset = Keep(static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), kInstanceIDNone, kMemDefault, kCreateOnMainThread)));
    // The key is stored in lower case with forward slashes, and the lookups below vary only the
    // asked path: "Sprites\\Player" has to be folded to "sprites/player" to match.
    m_Resources->GetContainer().insert({"sprites/player", PPtr<Object>(asset)});
    trx::SystemType* textAsset = TypeOfClass("TextAsset");
    for (const char* path : {"Sprites/Player", "sprites/player", "Sprites\\Player"})
        EXPECT_EQ(Resources::LoadOfType(ResourcesText(path), textAsset), GetManagedWrapper(asset)) << path;
    EXPECT_EQ(Resources::Load(ResourcesText("SPRITES/PLAYER")), GetManagedWrapper(asset));
    // The path exists here but the type doesn't fit, which gives null just as an unknown path
    // does, with no exception.
    EXPECT_EQ(Resources::LoadOfType(ResourcesText("Sprites/Player"), TypeOfClass("GameObject")), nullptr);
    EXPECT_EQ(Resources::Load(ResourcesText("Sprites/Enemy")), nullptr);

    // A null type is an error even for a path that has an entry, unlike the type mismatch above.
    const Raised raised = RaisedBy([] { Resources::LoadOfType(ResourcesText("Sprites/Player"), nullptr); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "(null)");
}

TEST_F(ResourcesApiTest, AGameObjectEntryAnswersItsComponentOfTheAskedType)
{
    NorvaEngine::GameObject* ship = NewGameObject("Ship");
    m_Resources->GetContainer().insert({"prefabs/ship", PPtr<Object>(GetNativeObject(ship))});
    // The entry holds the GameObject, so asking for Transform must go on from it to its component,
    // while asking for GameObject returns the entry itself. A type that fits neither, such as
    // Behaviour, gives null and doesn't fall back to the GameObject.
    EXPECT_EQ(Resources::LoadOfType(ResourcesText("Prefabs/Ship"), TypeOfClass("Transform")), reinterpret_cast<NorvaEngine::Object*>(ship->get_transform()));
    EXPECT_EQ(Resources::LoadOfType(ResourcesText("Prefabs/Ship"), TypeOfClass("GameObject")), ship);
    EXPECT_EQ(Resources::LoadOfType(ResourcesText("Prefabs/Ship"), TypeOfClass("Behaviour")), nullptr);
}

TEST_F(ResourcesApiTest, NewOfAScriptDataClassWarnsOnceAndStillWorks)
{
    const trx::Class* settings = TestClass("", "Settings");
    ASSERT_NE(settings, nullptr);
    LogCapture log;
    // Allocation and constructor are run as two steps, which together stand for a script's own
    // `new Settings`. After them the object already has a native host.
    trx::Object* made = NewManagedObject(settings);
    RunObjectConstructor(made);
    EXPECT_EQ(log.Count("Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings."), 1u);
    // The total is checked besides the exact text, so an extra message of another wording would
    // fail too.
    EXPECT_EQ(log.Messages().size(), 1u);
    Object* host = GetNativeObject(made);
    ASSERT_NE(host, nullptr);
    Keep(host);
    ASSERT_TRUE(host->Is<ManagedBehaviour>());
    EXPECT_EQ(static_cast<ManagedBehaviour*>(host)->GetInstance(), made);
    EXPECT_EQ(static_cast<ManagedBehaviour*>(host)->GetGameObjectPtr(), nullptr);

    // Drops the warning from the first half, so the emptiness check below speaks for
    // CreateInstance alone.
    log.Clear();
    NorvaEngine::ScriptableObject* created = NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(settings));
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(created->GetClass(), settings);
    ASSERT_NE(GetNativeObject(created), nullptr);
    Keep(GetNativeObject(created));
}

// A scripted asset made from code is awakened as a created object (Awake,
// OnEnable); before the asset is unloaded it is disabled.
TEST_F(ResourcesApiTest, AScriptDataObjectMadeFromCodeIsAwakenedAndDisabledBeforeItIsUnloaded)
{
    const trx::Class* journal = TestClass("", "Journal");
    ASSERT_NE(journal, nullptr);
    // Creation by name looks for a script, so the class needs one before CreateInstance is called.
    Keep(CreateManagedScriptForClass(journal));
    // The recorder's log is static and shared between tests, hence the clearing both before use
    // and at the end.
    TestScripts::Recorder::s_Log.clear();
    NorvaEngine::ScriptableObject* made = NorvaEngine::ScriptableObject::CreateInstance(ResourcesText("Journal"));
    ASSERT_NE(made, nullptr);
    Object* host = GetNativeObject(made);
    ASSERT_NE(host, nullptr);
    Keep(host);
    EXPECT_EQ(TestScripts::Recorder::s_Log, "Awake OnEnable ");
    CallManagedBeforeUnload(*host);
    EXPECT_EQ(TestScripts::Recorder::s_Log, "Awake OnEnable OnDisable ");
    EXPECT_TRUE(static_cast<ManagedBehaviour*>(host)->DisableBeforeUnload());
    TestScripts::Recorder::s_Log.clear();
}

// Destroying a scripted asset tells its script first, as a behaviour's is
// told, so what the script made can go with it.
TEST_F(ResourcesApiTest, ADestroyedScriptDataObjectIsDisabledAndToldOfItsEnd)
{
    const trx::Class* journal = TestClass("", "Journal");
    ASSERT_NE(journal, nullptr);
    Keep(CreateManagedScriptForClass(journal));
    TestScripts::Recorder::s_Log.clear();
    NorvaEngine::ScriptableObject* made = NorvaEngine::ScriptableObject::CreateInstance(ResourcesText("Journal"));
    ASSERT_NE(made, nullptr);
    // The host isn't passed to Keep in this test, because this call already destroys it.
    NorvaEngine::Object::DestroyImmediate(made);
    EXPECT_EQ(TestScripts::Recorder::s_Log, "Awake OnEnable OnDisable OnDestroy ");
    // The managed object is still there and its pointer isn't null, yet it converts to false once
    // its native side is gone.
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(made));
    TestScripts::Recorder::s_Log.clear();
}

TEST_F(ResourcesApiTest, CreateInstanceByNameFindsTheScriptOrSaysWhyNot)
{
    const trx::Class* settings = TestClass("", "Settings");
    const trx::Class* mover = TestClass("", "Mover");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(mover, nullptr);
    Keep(CreateManagedScriptForClass(settings));
    // Mover gets a script as well, so its refusal below comes from the base class check and not
    // from a missing name.
    Keep(CreateManagedScriptForClass(mover));

    LogCapture log;
    NorvaEngine::ScriptableObject* made = NorvaEngine::ScriptableObject::CreateInstance(ResourcesText("Settings"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), settings);
    EXPECT_TRUE(log.Messages().empty());
    Object* host = GetNativeObject(made);
    ASSERT_NE(host, nullptr);
    Keep(host);
    EXPECT_EQ(static_cast<ManagedBehaviour*>(host)->GetInstance(), made);

    // An empty name is treated as an unknown one: nothing stands between "Instance of " and "
    // couldn't", which leaves two spaces in the expected text.
    const struct
    {
        const char* name;
        const char* error;
    } kRefused[] = {
        {"Nothing", "Instance of Nothing couldn't be created because there is no script with that name."},
        {"", "Instance of  couldn't be created because there is no script with that name."},
        {"Mover", "Instance of Mover couldn't be created. The the script class needs to derive from ScriptableObject."},
    };
    for (const auto& c : kRefused)
    {
        // Clearing for each case keeps the total of one message from adding up over the loop.
        log.Clear();
        EXPECT_EQ(NorvaEngine::ScriptableObject::CreateInstance(ResourcesText(c.name)), nullptr) << c.name;
        EXPECT_EQ(log.Count(c.error), 1u) << c.name;
        EXPECT_EQ(log.Messages().size(), 1u) << c.name;
    }
}

TEST_F(ResourcesApiTest, WithoutScenesTheActiveSceneIsHandleZeroWithoutAName)
{
    const NorvaEngine::Scene scene = NorvaEngine::SceneManager::GetActiveScene();
    EXPECT_EQ(scene.get_handle(), 0);
    // The name is a null string, not an empty one.
    EXPECT_EQ(scene.get_name(), nullptr);
}

TEST_F(ResourcesApiTest, AnUnhandledExceptionLogsItAndItsInnerOnesOutermostFirst)
{
    trx::Exception* inner = trx::CreateException(GetCoreLibraryImage(), "System", "InvalidOperationException", "innermost");
    trx::Exception* middle = trx::CreateException(GetCoreLibraryImage(), "System", "ArgumentException", "middle");
    // The chain is linked through _innerException from outer to middle to inner; the handler is
    // given only the outer one and must walk down itself.
    middle->_innerException = inner;
    trx::Exception* outer = trx::CreateException(GetCoreLibraryImage(), "System", "NotSupportedException", "outer");
    outer->_innerException = middle;
    auto* arguments = trx::New<trx::UnhandledExceptionEventArgs>();
    arguments->_exception = outer;
    trx::Delegate* catcher = trx::AppDomain::get_CurrentDomain()->UnhandledException;
    ASSERT_NE(catcher, nullptr);

    s_ResourcesEntries.clear();
    LogCapture quiet;
    LogEntryObserver previous = SetLogEntryObserver(&ResourcesRecordEntry);
    // Off the main thread the handler logs and the process goes on.
    std::thread worker([&] {
        // The new thread is attached before it runs managed code and detached before it ends.
        trx::AttachCurrentThread();
        catcher->Invoke(static_cast<trx::Object*>(nullptr), arguments);
        trx::DetachCurrentThread();
    });
    // Joining first means that the entries, which have no lock, are read only after the worker has
    // finished writing, and that the observer isn't swapped under it.
    worker.join();
    SetLogEntryObserver(previous);
    // Has to be an ASSERT, since the loop below indexes three entries.
    ASSERT_EQ(s_ResourcesEntries.size(), 3u);
    // Each entry describes its exception down to the innermost: the outer
    // ones' traces carry their rethrows.
    const char* rethrows[] = {"Rethrow as ArgumentException: middle\nRethrow as NotSupportedException: outer\n", "Rethrow as ArgumentException: middle\n", ""};
    // All three messages name the innermost exception, so only the traces tell the entries apart:
    // entry 0 (outer) carries two rethrow lines, entry 1 (middle) one, and entry 2 (inner) none.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s_ResourcesEntries[i].message, "InvalidOperationException: innermost") << i;
        EXPECT_EQ(s_ResourcesEntries[i].strippedStackTrace, std::string(rethrows[i]) + "NorvaEngine.UnhandledExceptionHandler:HandleUnhandledException\n") << i;
    }
}
