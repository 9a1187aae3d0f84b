/*
 * Starts the managed runtime once for the process and gives tests a scripting manager to work
 * under. Static initialisers add the test image and the global environment before main; the
 * environment's SetUp then makes a temporary folder, writes the metadata there and initialises
 * scripting, leaving the outcome in s_Started. ScriptingTest checks that outcome and builds a
 * ScopedManagedManager, which writes a manager out, reads it into a second one and wakes it.
 * Teardown destroys the manager with its scripts and puts the former table entry back.
 */
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "Platform/Trevix/Metadata.h"
#include "Runtime/Managed/ManagedImages.h"
#include "Platform/Trevix/Gc.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
bool s_Started = false;
std::string s_DataFolder;

void RemoveDataFolder()
{
    std::error_code ignored;
    // The error_code overload reports failure without throwing for it; an exception leaving an
    // atexit handler would end the process.
    std::filesystem::remove_all(s_DataFolder, ignored);
}

class ScriptingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The runtime starts once per process; repeated runs reuse it.
        if (!s_DataFolder.empty())
            return;
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/norva-managed-XXXXXX";
        const char* folder = mkdtemp(pattern);
        ASSERT_NE(folder, nullptr);
        s_DataFolder = folder;
        std::atexit(&RemoveDataFolder);
        std::string error;
        ASSERT_TRUE(WriteManagedMetadataFile(s_DataFolder, error)) << error;
        static const char* const kArguments[] = {""};
        s_Started = InitializeScripting(s_DataFolder.c_str(), s_DataFolder.c_str(), 1, kArguments);
        CreateManagedAttributeManager();
    }
    // What the run's GUI statics own goes before the leak check, as the
    // player's scripting shutdown releases it.
    void TearDown() override
    {
        // The order matters: once the statics let go, the collection can find their objects, the
        // finalizers then run, and the native releases those queue are carried out last.
        ReleaseIMGUIScriptStatics();
        trx::CollectGarbage();
        trx::WaitForPendingFinalizers();
        RunQueuedNativeReleases();
    }
};

// Before main: images are added before the runtime seals its metadata.
const bool kImageAdded = trx::AddImageRegistration(&TestScripts::RegisterTestScriptsImage);
::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ScriptingEnvironment());
} // namespace

bool ScriptingStartedForTests()
{
    return s_Started && kImageAdded && kEnvironment != nullptr;
}

const std::string& ScriptingDataFolderForTests()
{
    return s_DataFolder;
}

ScopedManagedManager::ScopedManagedManager(const std::vector<std::string>& assemblyNames)
{
    m_Previous = GetGameManager(kManagedManagerIndex);
    auto* stored = static_cast<ManagedManager*>(Object::Produce(TypeOf<ManagedManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
    stored->m_AssemblyNames = assemblyNames;
    const Bytes bytes = WriteValue(*stored);
    DestroyObject(stored);
    m_Manager = static_cast<ManagedManager*>(Object::Produce(TypeOf<ManagedManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
    ReadValueWith<BinaryReadTransfer>(bytes, *m_Manager);
    m_Manager->AwakeAfterLoad(3);
}

ScopedManagedManager::~ScopedManagedManager()
{
    // Scripts made at run time (for classes added as components) go with it.
    const std::set<PPtr<ManagedScript>> scripts = m_Manager->m_Scripts;
    // The loop runs over a copy, so it stays valid even if destroying a script changes the
    // manager's own set.
    for (const PPtr<ManagedScript>& script : scripts)
    {
        // Tests often destroy their scripts themselves, so the lookup by ID may find nothing, and
        // such entries are passed over.
        if (Object* object = FindObjectByInstanceID(script.GetInstanceID()))
            DestroyObject(object);
    }
    DestroyObject(m_Manager);
    SetGameManager(kManagedManagerIndex, m_Previous);
}

void ScriptingTest::SetUp()
{
    ASSERT_TRUE(ScriptingStartedForTests());
    // The class caches report the engine classes the image lacks as yet.
    LogCapture quiet;
    m_Manager = new ScopedManagedManager({"NorvaEngine.dll", "TestScripts.dll"});
}

void ScriptingTest::TearDown()
{
    // TearDown also runs when SetUp stopped at its assertion; m_Manager is then still null, and
    // deleting null does nothing.
    delete m_Manager;
    m_Manager = nullptr;
}

ScriptingClassPtr TestClass(const char* nameSpace, const char* name)
{
    return FindManagedClass(TestScripts::kTestScriptsImage, nameSpace, name);
}

ScriptingClassPtr EngineClass(const char* name)
{
    return FindManagedClass("NorvaEngine.dll", "NorvaEngine", name);
}
