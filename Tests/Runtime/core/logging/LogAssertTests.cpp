/*
 * Checks how a log call travels from its mode bits to the console, the registered listeners and
 * the log file hooks. The fixture points the console at a memory stream, so a test logs something,
 * then compares the exact text that came out. Listeners and hooks are plain function pointers
 * without captures, so what they record goes into globals or function statics, which are cleared
 * before use. Hooks, stack trace settings and listeners are process-wide state and have to be put
 * back before the next test runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/SourcePath.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Sends the console to memory and restores every piece of logging state the
// tests touch.
class LogConsole : public testing::Test
{
protected:
    void SetUp() override
    {
        // The library stores the buffer address and length through these two pointers when the
        // stream is flushed or closed, so both members must outlive the stream.
        m_Stream = open_memstream(&m_Buffer, &m_Size);
        ASSERT_NE(m_Stream, nullptr);
        m_PreviousStream = SetConsoleStream(m_Stream);
        m_PreviousHook = GetConsolePrintHook();
        // A console hook can keep text from the stream, so one left installed would make the
        // buffer look empty.
        SetConsolePrintHook(nullptr);
        // The array index is the numeric LogType, 0 to 4, and TearDown uses the same mapping to
        // write the values back.
        for (int i = 0; i < 5; ++i)
            m_StackTraceTypes[i] = GetStackTraceType(static_cast<LogType>(i));
    }

    void TearDown() override
    {
        // The trace hook is cleared, not restored, because SetUp saves no earlier one.
        SetStackTraceHook(nullptr);
        for (int i = 0; i < 5; ++i)
            SetStackTraceType(static_cast<LogType>(i), m_StackTraceTypes[i]);
        SetConsolePrintHook(m_PreviousHook);
        // The console must leave the memory stream before fclose, or later output would go to a
        // closed FILE.
        SetConsoleStream(m_PreviousStream);
        fclose(m_Stream);
        // The buffer belongs to the caller and may still be moved by the final flush in fclose, so
        // it is freed last.
        free(m_Buffer);
    }

    std::string Printed()
    {
        // Without the flush, m_Buffer and m_Size may still describe an earlier state of the
        // stream.
        fflush(m_Stream);
        return std::string(m_Buffer, m_Size);
    }

    // Starts a fresh expectation within one test. Rewinding moves the write position to the start,
    // so the next text overwrites the old text and Printed returns only what came after the reset.
    void ResetPrinted()
    {
        fflush(m_Stream);
        rewind(m_Stream);
        fflush(m_Stream);
        m_Size = 0;
    }

private:
    FILE* m_Stream = nullptr;
    char* m_Buffer = nullptr;
    size_t m_Size = 0;
    FILE* m_PreviousStream = nullptr;
    ConsolePrintHook m_PreviousHook = nullptr;
    StackTraceLogType m_StackTraceTypes[5] = {};
};

// Holds copies of the strings, so a test can inspect them after the log call has returned, however
// long the listener's pointers stay valid.
struct ReceivedLog
{
    std::string message;
    std::string strippedStackTrace;
    LogType type;
    bool isMainThread;
};

// Has no lock, so it suits tests that log from one thread; the worker thread test keeps its own
// guarded list.
std::vector<ReceivedLog> g_Received;

void RecordLog(const char* message, const char* strippedStackTrace, LogType type, bool isMainThread)
{
    g_Received.push_back({message, strippedStackTrace, type, isMainThread});
}

// Records before logging again, so an inner message that was wrongly delivered would show up as a
// second entry.
void RecordAndLogAgain(const char* message, const char* strippedStackTrace, LogType type, bool isMainThread)
{
    RecordLog(message, strippedStackTrace, type, isMainThread);
    LogString("inner", 0, "", 0, kLogModeError, 0, 0);
}

// Registers a listener on the log-message list for the scope of a test.
struct ScopedLogListener
{
    typedef void (*Listener)(const char*, const char*, LogType, bool);
    Listener listener;
    explicit ScopedLogListener(Listener l) : listener(l)
    {
        g_Received.clear();
        GetGlobalCallbacks().logMessage.Register(listener);
    }
    // Runs on an early return from a failed ASSERT too, so no listener leaks into the next test.
    ~ScopedLogListener() { GetGlobalCallbacks().logMessage.Unregister(listener); }
};
}

// Type and console level are derived separately. 0x4 gives a log at level 3; adding 0x800 makes
// 0x804, which turns the type into an error but leaves the level at 3. Mode 0 is typed as a log
// yet gets level 0.
TEST(LogAssert, ModeSelectsLogTypeAndConsoleLevel)
{
    struct Case { int mode; LogType type; int level; };
    const Case cases[] = {
        {0x1, kLogTypeError, 0},
        {0x200, kLogTypeWarning, 2},
        {0x4, kLogTypeLog, 3},
        {0x804, kLogTypeError, 3},
        {0x20104, kLogTypeException, 3},
        {0x2, kLogTypeAssert, 1},
        {0x8011, kLogTypeError, 0},
        {0x40001, kLogTypeError, 0},
        {0x0, kLogTypeLog, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(LogModeToLogType(c.mode), c.type);
        EXPECT_EQ(LogModeToConsoleLevel(c.mode), c.level);
    }
}

// A plain log drops the file and line it was given. The other rows append them, with a nonzero
// error number in front, and a message that itself contains a line break gets the location on its
// own line followed by an empty one.
TEST_F(LogConsole, MessagesPrintInPlainOrDetailedForm)
{
    struct Case { const char* message; int errorNumber; int mode; const char* expected; };
    const Case cases[] = {
        {"plain line", 0, kLogModeLog, "plain line\n"},
        {"M", 0, kLogModeError, "M (Filename: F.cpp Line: 12)\n"},
        {"W", 0, kLogModeWarning, "W (Filename: F.cpp Line: 12)\n"},
        {"E", 7, kLogModeError, "E (Error: 7 Filename: F.cpp Line: 12)\n"},
        {"two\nlines", 0, kLogModeError, "two\nlines \n(Filename: F.cpp Line: 12)\n\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        ResetPrinted();
        LogString(c.message, c.errorNumber, "F.cpp", 12, c.mode, 0, 0);
        EXPECT_EQ(Printed(), c.expected);
    }
}

TEST_F(LogConsole, ModeBitsEightAndNineForceTheDetailedForm)
{
    // With traces off an error falls back to the bare message, while a warning still shows its
    // location.
    SetStackTraceTypeForAll(kStackTraceLogNone);
    LogString("W", 0, "F", 3, kLogModeWarning, 0, 0);
    LogString("E", 0, "F", 4, kLogModeError, 0, 0);
    EXPECT_EQ(Printed(), "W (Filename: F Line: 3)\nE\n");
}

TEST_F(LogConsole, FullStackTracesGoToListenersAndConsole)
{
    ScopedLogListener listener(RecordLog);
    SetStackTraceTypeForAll(kStackTraceLogFull);

    LogString("M", 0, "F", 3, kLogModeLog, 0, 0);
    // No trace hook is installed, so the fallback sentence stands in for the trace. Having a trace
    // switches even a plain log to the multi-line form with its location.
    EXPECT_EQ(Printed(), "M\nStacktrace is not supported on this platform. \n(Filename: F Line: 3)\n\n");
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].message, "M");
    // Listeners get message and trace as separate strings, without the location or the space that
    // the console puts after the trace.
    EXPECT_EQ(g_Received[0].strippedStackTrace, "Stacktrace is not supported on this platform.");
    EXPECT_EQ(g_Received[0].type, kLogTypeLog);
    EXPECT_TRUE(g_Received[0].isMainThread);

    // Bit 18 asks for no stack trace whatever the setting.
    ResetPrinted();
    LogString("N", 0, "F", 4, kLogModeErrorNoStackTrace, 0, 0);
    EXPECT_EQ(Printed(), "N (Filename: F Line: 4)\n");
}

TEST_F(LogConsole, StackTraceHookFillsTracesAndMayMoveTheLocation)
{
    // The file and line arrive by reference, so the hook can replace F:3 with Script.cs:40. The
    // console prints the third argument, the one ending in "()", not the stripped text.
    SetStackTraceHook([](const char*, std::string& stripped, std::string& trace, int, std::string& file, int& line, int, InstanceID) {
        stripped = "at Script.Run";
        trace = "at Script.Run ()";
        file = "Script.cs";
        line = 40;
    });
    LogString("M", 0, "F", 3, kLogModeError, 0, 0);
    EXPECT_EQ(Printed(), "M\nat Script.Run () \n(Filename: Script.cs Line: 40)\n\n");

    // Log messages take no stack trace by default, so the hook is not asked.
    ResetPrinted();
    LogString("L", 0, "F", 3, kLogModeLog, 0, 0);
    EXPECT_EQ(Printed(), "L\n");
}

TEST_F(LogConsole, LoggingFromAListenerIsDropped)
{
    ScopedLogListener listener(RecordAndLogAgain);
    LogString("outer", 0, "", 0, kLogModeLog, 0, 0);
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].message, "outer");
    // The nested message is missing here as well, so it is dropped before the console and not just
    // before the listeners.
    EXPECT_EQ(Printed(), "outer\n");

    // The thread may log again once its delivery is over.
    LogString("next", 0, "", 0, kLogModeLog, 0, 0);
    // One more entry, not two: "next" is delivered, and the message its listener logs is dropped
    // again.
    EXPECT_EQ(g_Received.size(), 2u);
}

TEST_F(LogConsole, OtherThreadsDeliverToListenersAndKnowTheyAreNotMain)
{
    static std::mutex lock;
    // Statics outlive the test body, so the list is emptied first in case the test is run
    // repeatedly in one process.
    static std::vector<std::pair<std::string, bool>> seen;
    seen.clear();
    auto listener = [](const char* message, const char*, LogType, bool isMainThread) {
        // The nested LogString runs while this non-recursive mutex is held. That works only
        // because the nested message never reaches the listener; a second delivery would lock the
        // mutex again on the same thread.
        std::lock_guard<std::mutex> guard(lock);
        seen.emplace_back(message, isMainThread);
        // Re-entry is tracked per thread: this nested message is dropped on
        // whichever thread logs.
        LogString("nested", 0, "", 0, kLogModeLog, 0, 0);
    };
    GetGlobalCallbacks().logMessage.Register(listener);
    std::thread worker([] { LogString("from worker", 0, "", 0, kLogModeLog, 0, 0); });
    // Joining before the main thread logs fixes the order of the two entries and lets the list be
    // read below without the lock.
    worker.join();
    LogString("from main", 0, "", 0, kLogModeLog, 0, 0);
    GetGlobalCallbacks().logMessage.Unregister(listener);

    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"from worker", false}, {"from main", true}}));
    EXPECT_EQ(Printed(), "from worker\nfrom main\n");
}

TEST_F(LogConsole, LogMessageOnceLogsOnceUntilTheSetIsCleared)
{
    // The set may already exist in the process, so the test destroys it only if it made it, and
    // clears it so that earlier entries cannot suppress a message.
    const bool created = !LogOnceSetExists();
    if (created)
        CreateLogOnceSet();
    ClearLogOnceSet();

    LogMessageOnce("once", kLogModeLog, 5);
    LogMessageOnce("once", kLogModeLog, 5);
    LogMessageOnce("once", kLogModeLog, 6);      // another object
    LogMessageOnce("once", kLogModeWarning, 5);  // another mode
    LogMessageOnce("once more", kLogModeLog, 5); // text sharing a prefix
    EXPECT_EQ(Printed(), "once\nonce\nonce (Filename:  Line: 0)\nonce more\n");

    ClearLogOnceSet();
    ResetPrinted();
    LogMessageOnce("once", kLogModeLog, 5);
    EXPECT_EQ(Printed(), "once\n");

    if (created)
        DestroyLogOnceSet();
}

TEST_F(LogConsole, ConsoleHookDecidesWhetherTheStreamGetsTheText)
{
    static std::vector<int> levels;
    static bool answer;
    levels.clear();
    // The hook's return value decides whether the stream is written as well; it is called either
    // way, which is why the levels list also holds the two hidden messages.
    SetConsolePrintHook([](int level, const char*, va_list) {
        levels.push_back(level);
        return answer;
    });

    answer = false;
    LogString("hidden", 0, "", 0, kLogModeWarning, 0, 0);
    PrintConsole("hidden %d\n", 1);
    EXPECT_EQ(Printed(), "");

    answer = true;
    PrintConsole("shown %d\n", 2);
    EXPECT_EQ(Printed(), "shown 2\n");
    // The warning arrives with level 2, as in the mode table above, and both direct prints use the
    // plain level.
    EXPECT_EQ(levels, (std::vector<int>{2, kConsoleLevelPlain, kConsoleLevelPlain}));
}

TEST_F(LogConsole, LongTextIsPrintedInPieces)
{
    // A maxPiece of -1 selects the default of 1023 characters, so 3000 characters split into 1023,
    // 1023 and 954. Runs of line breaks count as one separator, which is why the second row yields
    // just "ab" and "cd".
    struct Case { std::string text; int maxPiece; std::vector<size_t> pieces; };
    const Case cases[] = {
        {std::string(3000, 'a'), -1, {1023, 1023, 954}},
        {"\r\n\nab\r\n\r\ncd", -1, {2, 2}},
        {"abcd\nef", 4, {4, 2}},   // a piece ending at the line break adds no empty line
        {"abcdef", 0, {6}},        // no usable piece length falls back to the default
        {"", -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 20));
        ResetPrinted();
        PrintConsoleLongText(c.text.c_str(), c.maxPiece);
        std::vector<size_t> pieces;
        const std::string printed = Printed();
        size_t start = 0;
        for (size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1)
            pieces.push_back(end - start);
        // Holds only if the output is empty or ends in a line break, so no unterminated piece is
        // missed.
        EXPECT_EQ(start, printed.size());
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST_F(LogConsole, LogFileHooksGetTheMessageWithItsErrorNumber)
{
    static std::vector<std::string> texts;
    texts.clear();
    LogFileHook hook = [](LogType type, const char* text) {
        texts.push_back(std::to_string(type) + ":" + text);
    };
    AddLogFileHook(hook);
    LogString("M", 5, "", 0, kLogModeError, 0, 0);
    LogString("L", 0, "", 0, kLogModeLog, 0, 0);
    // Also serves as cleanup, since the fixture does not remove log file hooks; the message logged
    // afterwards must not reach the list.
    ReleaseLogFileHooks();
    LogString("after", 0, "", 0, kLogModeLog, 0, 0);
    // The digit is the numeric log type, 0 for an error and 3 for a log.
    EXPECT_EQ(texts, (std::vector<std::string>{"0:M (Error: 5)\n\n", "3:L\n\n"}));
}

TEST_F(LogConsole, LogCaptureReceivesMessagesAndSilencesTheConsole)
{
    {
        LogCapture capture;
        ErrorString("captured error");
        WarningString(std::string("captured warning"));
        ASSERT_EQ(capture.Messages().size(), 2u);
        EXPECT_EQ(capture.Messages()[0].mode, kLogModeError);
        EXPECT_EQ(capture.Messages()[1].mode, kLogModeWarning);
        EXPECT_EQ(capture.Count("captured"), 2u);
        EXPECT_FALSE(capture.Contains("absent"));
        capture.Clear();
        EXPECT_TRUE(capture.Messages().empty());
    }
    // Checked after the capture has ended, so captured messages are neither printed at once nor
    // replayed later.
    EXPECT_EQ(Printed(), "");
    LogStringMsg("after");
    EXPECT_EQ(Printed(), "after\n");
}

// Messages name their source file from the checkout's root, never the build
// machine's own path to it.
TEST(LogAssert, SourcePathsAreNamedFromTheSourceRoot)
{
    // Depending on how the compiler is invoked, __FILE__ may be absolute or relative; both must
    // give the same name. A path outside the source root shrinks to its bare file name, and null
    // gives an empty string.
    EXPECT_EQ(SourcePathFromRoot(__FILE__), "Tests/Runtime/core/logging/LogAssertTests.cpp");
    EXPECT_EQ(SourcePathFromRoot("/usr/include/c++/12/bits/vector.tcc"), "vector.tcc");
    EXPECT_EQ(SourcePathFromRoot("F.cpp"), "F.cpp");
    EXPECT_EQ(SourcePathFromRoot(nullptr), "");
}
