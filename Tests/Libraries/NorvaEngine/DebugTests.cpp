// NorvaEngine.Debug: the logger's filter, the log entries a script's
// messages and exceptions make, and their context objects.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Debug;
using ScriptLogType = NorvaEngine::LogType;
using NorvaEngine::ScriptLogger;

namespace
{
// Whole entries (mode, instance ID), which LogCapture does not keep.
std::vector<LogEntry> s_Entries;
// Installed as a plain function with no object behind it, which is why the entries go into a
// file-level vector and not into the fixture.
void RecordEntry(const LogEntry& entry)
{
    s_Entries.push_back(entry);
}

// Records each log entry a test causes while a LogCapture is in place. The logger belongs to Debug
// and is shared by all the tests, so what they change on it is put back at tear-down.
class DebugTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The vector outlives the fixture, so entries from the test before would shift the indices
        // the checks use.
        s_Entries.clear();
        m_Logger = static_cast<ScriptLogger*>(Debug::get_currentLogger());
        m_Quiet = new LogCapture();
        m_Previous = SetLogEntryObserver(&RecordEntry);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the earlier observer goes back before the capture
        // that was made ahead of it is deleted.
        SetLogEntryObserver(m_Previous);
        delete m_Quiet;
        // The filter test leaves the logger disabled and at Warning. Without these two calls a
        // plain Debug::Log in the next test would be dropped.
        m_Logger->set_filter(ScriptLogType::Log);
        m_Logger->set_enabled(true);
        EngineApiTest::TearDown();
    }

    ScriptLogger* m_Logger = nullptr;
    LogCapture* m_Quiet = nullptr;
    LogEntryObserver m_Previous = nullptr;
};

// Makes the exception object without throwing it, which is enough for LogException to print its
// class and message.
trx::Exception* NewException(const char* message)
{
    return trx::CreateException(GetCoreLibraryImage(), "System", "InvalidOperationException", message);
}
} // namespace

TEST_F(DebugTest, TheFilterAtWarningDropsLogsAndKeepsWarningsErrorsAndExceptions)
{
    // Four messages go in and three entries come out: the plain log is dropped, and the entries
    // keep the order of the calls.
    m_Logger->set_filter(ScriptLogType::Warning);
    Debug::Log(trx::String::FromUtf8("quiet"));
    Debug::LogWarning(trx::String::FromUtf8("careful"));
    Debug::LogError(trx::String::FromUtf8("broken"));
    Debug::LogException(NewException("thrown"));
    ASSERT_EQ(s_Entries.size(), 3u);
    EXPECT_EQ(s_Entries[0].message, "careful");
    // The mode tells the kinds apart. In these tests a warning gives 0x4200, an error 0x4100, a
    // plain log 0x4400 and an exception 0x20104.
    EXPECT_EQ(s_Entries[0].mode, 0x4200);
    // The place named is the generated binding that passes the message on, not the line that
    // called Debug, so these two values change when that binding does.
    EXPECT_EQ(s_Entries[0].file, "artifacts/generated/common/runtime/DebugBindings.gen");
    EXPECT_EQ(s_Entries[0].line, 51);
    EXPECT_EQ(s_Entries[1].message, "broken");
    EXPECT_EQ(s_Entries[1].mode, 0x4100);
    // The class appears by its short name, without "System.", followed by a colon and the message.
    EXPECT_EQ(s_Entries[2].message, "InvalidOperationException: thrown");
    EXPECT_EQ(s_Entries[2].mode, 0x20104);

    // Disabled, nothing passes, exceptions included.
    m_Logger->set_enabled(false);
    Debug::LogError(trx::String::FromUtf8("dropped"));
    Debug::LogException(NewException("dropped"));
    // The entries are not cleared in between, so an unchanged 3 means that neither call got
    // through.
    EXPECT_EQ(s_Entries.size(), 3u);
}

TEST_F(DebugTest, MessagesAreTheObjectsTextAndNameTheirContextOnTheMainThread)
{
    NorvaEngine::GameObject* enemy = NewGameObject("Enemy");
    // A null message is logged as the word "Null" and raises nothing.
    Debug::Log(nullptr);
    // Here the object is the message and not the context: its text is logged, but the entry's
    // instance ID stays 0.
    Debug::Log(enemy);
    Debug::LogWarningWithContext(trx::String::FromUtf8("near"), enemy);
    auto* args = trx::Array<trx::Object*>::New(2);
    args->Data()[0] = trx::String::FromUtf8("a");
    args->Data()[1] = enemy;
    // Each argument is turned into text as a single message would be, so the object fills {1} with
    // its name and class. The context comes first in this call, ahead of the format.
    Debug::LogErrorWithFormat(enemy, trx::String::FromUtf8("{0} and {1}"), args);
    ASSERT_EQ(s_Entries.size(), 4u);
    EXPECT_EQ(s_Entries[0].message, "Null");
    EXPECT_EQ(s_Entries[0].mode, 0x4400);
    EXPECT_EQ(s_Entries[1].message, "Enemy (NorvaEngine.GameObject)");
    EXPECT_EQ(s_Entries[1].instanceID, 0);
    EXPECT_EQ(s_Entries[2].instanceID, enemy->GetInstanceID());
    EXPECT_EQ(s_Entries[3].message, "a and Enemy (NorvaEngine.GameObject)");
    EXPECT_EQ(s_Entries[3].instanceID, enemy->GetInstanceID());

    // From a worker thread the context is not named.
    std::thread worker([&] {
        // A thread has to be attached before it makes managed objects such as this string, and
        // detached before it ends.
        trx::AttachCurrentThread();
        Debug::LogErrorWithContext(trx::String::FromUtf8("elsewhere"), enemy);
        trx::DetachCurrentThread();
    });
    // The worker appends to s_Entries without a lock, so the vector may be read again only after
    // the join.
    worker.join();
    ASSERT_EQ(s_Entries.size(), 5u);
    EXPECT_EQ(s_Entries[4].message, "elsewhere");
    EXPECT_EQ(s_Entries[4].instanceID, 0);
}

TEST_F(DebugTest, AScriptsLogCarriesTheScriptsTraceWithoutTheLoggingChain)
{
    // The message is logged from inside Report, called as managed code, so that a script's frame
    // is on the stack for the trace to show.
    TestScripts::Reporter::s_Callback = [] { Debug::LogWarning(trx::String::FromUtf8("from a script")); };
    ManagedInvocation(FindManagedMethod(TestClass("TestScripts", "Reporter"), "Report", 0)).Invoke();
    // The callback is static and is cleared at once, so that a later Report does not log again.
    TestScripts::Reporter::s_Callback = nullptr;
    ASSERT_EQ(s_Entries.size(), 1u);
    // rfind with position 0 can match only at the very start, so comparing its result with 0
    // checks that the trace begins with these two frames.
    const LogEntry& entry = s_Entries[0];
    // Of the logging chain only the call the script made stays, then the script.
    EXPECT_EQ(entry.strippedStackTrace.rfind("NorvaEngine.Debug:LogWarning\nTestScripts.Reporter:Report()\n", 0), 0u) << entry.strippedStackTrace;
    EXPECT_EQ(entry.strippedStackTrace.find("ScriptLogger"), std::string::npos) << entry.strippedStackTrace;
    // A script's message names no engine file after its trace.
    EXPECT_EQ(entry.stackTrace.find("DebugBindings.gen"), std::string::npos) << entry.stackTrace;
}

TEST_F(DebugTest, ALogTypeOutsideTheEnumerationIsLoggedAsAnAssertion)
{
    // The binding is found by its full managed signature and called directly, past the logger. The
    // cast is not checked, so its parameter list must agree with the types named in the string.
    auto log = reinterpret_cast<void (*)(int32_t, trx::String*, trx::Object*)>(
        ResolveManagedInternalCall("NorvaEngine.DebugLogHandler::Internal_Log(NorvaEngine.LogType,System.String,NorvaEngine.Object)"));
    ASSERT_NE(log, nullptr);
    log(9, trx::String::FromUtf8("odd"), nullptr);
    // Type 1 gives the same mode as the unknown type 9, so both are logged as assertions. A null
    // string becomes an empty message here, unlike the "Null" that Debug::Log writes for a null
    // object.
    log(1, nullptr, nullptr);
    ASSERT_EQ(s_Entries.size(), 2u);
    EXPECT_EQ(s_Entries[0].message, "odd");
    EXPECT_EQ(s_Entries[0].mode, 0x204000);
    EXPECT_EQ(s_Entries[1].message, "");
    EXPECT_EQ(s_Entries[1].mode, 0x204000);
}

TEST_F(DebugTest, ALoggerWithoutASinkRaisesOnlyWhenAMessagePasses)
{
    NorvaEngine::ILogSink* sink = m_Logger->get_sink();
    m_Logger->set_sink(nullptr);
    m_Logger->set_filter(ScriptLogType::Error);
    // A plain log is dropped by the Error filter before the sink is touched, so the missing sink
    // goes unnoticed. The error passes the filter and reaches the null sink.
    const Raised filtered = RaisedBy([] { Debug::Log(trx::String::FromUtf8("x")); });
    const Raised passed = RaisedBy([] { Debug::LogError(trx::String::FromUtf8("x")); });
    // The sink goes back before anything is checked, because the logger is shared and TearDown
    // restores its filter and enabled flag but not its sink.
    m_Logger->set_sink(sink);
    EXPECT_EQ(filtered.className, "(nothing)");
    EXPECT_EQ(passed.className, "System.NullReferenceException");
}
