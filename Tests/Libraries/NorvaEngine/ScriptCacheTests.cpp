// The method table of a script class: callbacks with parameters checked by
// their own rules, slots named by modules at start-up, remote-call methods
// reported to the networking hook, and the class's animator flags.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

namespace
{
// One record per test, given back at the end so the next build is fresh.
class ScriptCacheTest : public EngineApiTest
{
protected:
    void TearDown() override
    {
        for (ManagedScriptCache* record : m_Records)
            record->Release();
        m_Records.clear();
        RegisterScriptCacheMethod(22, nullptr, nullptr);
        SetRPCMethodHook(nullptr);
        s_Reported.clear();
        s_ValidatorCalls = 0;
        EngineApiTest::TearDown();
    }

    const ManagedScriptCache& Record(const char* className, Object* context = nullptr)
    {
        m_Records.push_back(GetOrCreateManagedScriptCache(TestClass("", className), false, context, 0));
        return *m_Records.back();
    }

    static std::string NameIn(const ManagedScriptCache& record, int slot)
    {
        ScriptingMethodPtr method = record.GetMethod(slot);
        return method != nullptr ? GetManagedMethodName(method) : "(empty)";
    }

    static void Report(const char* name) { s_Reported.emplace_back(name); }
    static ScriptingMethodPtr CountingValidator(ScriptingMethodPtr method, ScriptingClassPtr, const Object*)
    {
        ++s_ValidatorCalls;
        return method;
    }

    static inline std::vector<std::string> s_Reported;
    static inline int s_ValidatorCalls = 0;
    std::vector<ManagedScriptCache*> m_Records;
};

TEST_F(ScriptCacheTest, CallbacksWithParametersAreCheckedByTheirOwnRules)
{
    LogCapture log;
    const ManagedScriptCache& shapes = Record("ParameterShapes");
    // A network view serializer without parameters is held to the two-parameter form.
    EXPECT_EQ(NameIn(shapes, 17), "(empty)");
    EXPECT_EQ(log.Count("Script error (ParameterShapes): OnSerializeNetworkView.\nThe function must have exactly 2 parameters.\nThe function will be ignored."),
              1u);
    // A System.Object parameter accepts the message info.
    EXPECT_EQ(NameIn(shapes, 18), "OnNetworkInstantiate");
    EXPECT_EQ(NameIn(shapes, kSlotOnAudioFilterRead), "OnAudioFilterRead");
    // Slots no module named stay empty even when the class has the method.
    EXPECT_EQ(NameIn(shapes, 22), "(empty)");

    const ManagedScriptCache& wrong = Record("WrongFilter");
    EXPECT_EQ(NameIn(wrong, kSlotOnAudioFilterRead), "(empty)");
    EXPECT_EQ(log.Count("Script error(WrongFilter): OnAudioFilterRead.\nThe function parameters have to be of type: Single[] and Int32.\nThe function will be ignored."),
              1u);
}

TEST_F(ScriptCacheTest, TheDeprecatedLevelLoadedMessageWarnsAndStillTakesItsIntParameter)
{
    LogCapture log;
    const ManagedScriptCache& shapes = Record("ParameterShapes");
    EXPECT_EQ(NameIn(shapes, kScriptMessageSlotBase + Messages::kOnLevelWasLoaded.messageIndex), "OnLevelWasLoaded");
    EXPECT_EQ(log.Count("OnLevelWasLoaded was found on ParameterShapes\nThis message has been deprecated and will be removed in a later version of "
                        "Norva.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has completed"),
              1u);
}

// Keeps whole log entries (file, identifier), which LogCapture does not; the
// capture behind it keeps the console quiet.
class EntryCapture
{
public:
    EntryCapture() : m_Previous(SetLogEntryObserver(&Record)) { s_Entries.clear(); }
    ~EntryCapture()
    {
        SetLogEntryObserver(m_Previous);
        s_Chained = nullptr;
    }
    void Chain() { s_Chained = m_Previous; }
    const LogEntry* Find(const std::string& start) const
    {
        for (const LogEntry& entry : s_Entries)
        {
            if (entry.message.rfind(start, 0) == 0)
                return &entry;
        }
        return nullptr;
    }

private:
    static void Record(const LogEntry& entry)
    {
        s_Entries.push_back(entry);
        if (s_Chained != nullptr)
            s_Chained(entry);
    }
    static inline std::vector<LogEntry> s_Entries;
    static inline LogEntryObserver s_Chained = nullptr;
    LogEntryObserver m_Previous;
};

TEST_F(ScriptCacheTest, ReportsNameThisFileTheContextObjectAndTheScriptingManager)
{
    LogCapture quiet;
    EntryCapture entries;
    entries.Chain();
    Object* context = FindObjectByInstanceID(NewGameObject("Context")->GetInstanceID());
    ASSERT_NE(context, nullptr);
    ASSERT_NE(GetScriptingManager(), nullptr);
    Record("ParameterShapes", context);
    Record("WrongFilter", context);

    for (const char* start : {"Script error (ParameterShapes): OnSerializeNetworkView.", "Script error(WrongFilter): OnAudioFilterRead."})
    {
        const LogEntry* error = entries.Find(start);
        ASSERT_NE(error, nullptr) << start;
        EXPECT_EQ(error->file, "Runtime/Managed/ManagedScriptCache") << start;
        EXPECT_EQ(error->mode, kLogModeErrorLevel3) << start;
        EXPECT_EQ(error->instanceID, context->GetInstanceID()) << start;
        EXPECT_EQ(error->identifier, GetScriptingManager()->GetInstanceID()) << start;
    }
    const LogEntry* notice = entries.Find("OnLevelWasLoaded was found on ParameterShapes");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->mode, kLogModeWarning);
    EXPECT_EQ(notice->file, "");
    EXPECT_EQ(notice->identifier, 0);
    EXPECT_EQ(notice->instanceID, 0);
}

TEST_F(ScriptCacheTest, ASlotNamedAtStartUpIsFilledThroughItsValidator)
{
    RegisterScriptCacheMethod(22, &CountingValidator, "OnStateEnter");
    const ManagedScriptCache& shapes = Record("ParameterShapes");
    EXPECT_EQ(NameIn(shapes, 22), "OnStateEnter");
    EXPECT_EQ(s_ValidatorCalls, 1);
    // A class without the method leaves the slot empty and its check unasked.
    EXPECT_EQ(NameIn(Record("WrongFilter"), 22), "(empty)");
    EXPECT_EQ(s_ValidatorCalls, 1);
}

TEST_F(ScriptCacheTest, TheUpdateSlotsTakeNoValidator)
{
    LogCapture log;
    for (int slot : {int(kSlotUpdate), int(kSlotLateUpdate), int(kSlotFixedUpdate)})
        RegisterScriptCacheMethod(slot, &CountingValidator, "OnStateEnter");
    EXPECT_EQ(log.Count("Script method slot 0 is an update slot and takes no validator."), 1u);
    EXPECT_EQ(log.Count("Script method slot 2 is an update slot and takes no validator."), 1u);
    // The slots keep their names and rules: no update slot is filled from OnStateEnter.
    const ManagedScriptCache& shapes = Record("ParameterShapes");
    EXPECT_EQ(s_ValidatorCalls, 0);
    for (int slot : {int(kSlotUpdate), int(kSlotLateUpdate), int(kSlotFixedUpdate)})
        EXPECT_NE(NameIn(shapes, slot), "OnStateEnter") << slot;
}

TEST_F(ScriptCacheTest, EveryRemoteCallDeclarationOfTheClassChainIsReportedOnce)
{
    Record("RemoteBase");
    EXPECT_TRUE(s_Reported.empty()); // no hook installed yet
    SetRPCMethodHook(&Report);
    Record("Remote");
    // The class's own declarations first, then its base's; static methods are not remote calls.
    EXPECT_EQ(s_Reported, (std::vector<std::string>{"Hello", "Fire", "Hello"}));
}

TEST_F(ScriptCacheTest, AStateMachineClassCarriesItsSharedBetweenAnimatorsFlag)
{
    const ManagedScriptCache& shared = Record("SharedState");
    EXPECT_TRUE(shared.IsSharedBetweenAnimators());
    EXPECT_FALSE(Record("Recorder").IsSharedBetweenAnimators());
}
} // namespace
