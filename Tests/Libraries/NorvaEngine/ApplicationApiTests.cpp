// NorvaEngine.Application, Time and Screen: the platform, quit and
// screenshot requests, the time scale's range and the clocks scripts read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Application.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ApplicationBindings.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/shell/UrlOpener.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Application;
using NorvaEngine::Time;

namespace
{
// Calls the static Application and Time methods as a script would and reads the effect from the
// engine side: a manager in the global table, the pending screenshot request, a recorded launch or
// the log. ScopedManager puts a fresh manager into the table for one test and restores the
// previous one afterwards. Launches and log handler calls are collected in file-level strings,
// which a test clears before it relies on them. The fixture's TearDown drops the screenshot
// request and the launch function, since both outlive a test.
std::vector<std::string> s_Launched;
// Stands in for the platform's opener. It is passed as a plain function pointer and can carry no
// state, so it writes to s_Launched.
void RecordLaunch(const std::string& url)
{
    s_Launched.push_back(url);
}

// Swaps a newly made manager into one slot of the global table for the length of a scope. T has to
// be the type the slot is read as, because the table only knows Object. Scopes on the same slot
// must end in reverse order, or the wrong manager is put back.
template<class T>
class ScopedManager
{
public:
    // The previous manager is read in the initialiser list, before the body overwrites the slot.
    explicit ScopedManager(int index) : m_Index(index), m_Previous(GetGameManager(index))
    {
        m_Manager = static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        m_Manager->Reset();
        SetGameManager(index, m_Manager);
    }
    ~ScopedManager()
    {
        // The slot is restored before the manager is destroyed, so the table does not point at a
        // dead object.
        SetGameManager(m_Index, m_Previous);
        // Stays in scope over the destruction and keeps its messages out of the test output.
        LogCapture quiet;
        DestroyObject(m_Manager);
    }
    T* operator->() const { return m_Manager; }

private:
    int m_Index;
    // Borrowed from the table: put back at the end, not destroyed.
    Object* m_Previous;
    T* m_Manager = nullptr;
};

class ApplicationApiTest : public EngineApiTest
{
protected:
    void TearDown() override
    {
        // Taking a request also removes it, so one left pending by a test cannot show up in the
        // next. The result does not matter here.
        ScreenshotRequest ignored;
        TakeScreenshotRequest(ignored);
        SetURLLaunchFunction(nullptr);
        EngineApiTest::TearDown();
    }
};
} // namespace

TEST_F(ApplicationApiTest, TheTimeScaleKeepsZeroToOneHundredAndRefusesTheRest)
{
    ScopedManager<TimeManager> time(kTimeManagerIndex);
    struct Case
    {
        float value;
        float expected;
        bool refused;
    };
    // The cases build on each other, since a refused value leaves the scale as it was. After 100
    // is accepted, 100.0001 and -0.5 both still read 100; then 0 is accepted, so both ends of the
    // range belong to it.
    const Case cases[] = {{100.0f, 100.0f, false}, {100.0001f, 100.0f, true}, {-0.5f, 100.0f, true}, {0.0f, 0.0f, false}, {2.5f, 2.5f, false}};
    for (const Case& c : cases)
    {
        LogCapture log;
        Time::set_timeScale(c.value);
        EXPECT_EQ(Time::get_timeScale(), c.expected) << c.value;
        EXPECT_EQ(log.Count("Time.timeScale is out of range. Needs to be between 0 and 100."), c.refused ? 1u : 0u) << c.value;
    }
}

TEST_F(ApplicationApiTest, TheClocksAreTheTimeManagersActiveValues)
{
    ScopedManager<TimeManager> time(kTimeManagerIndex);
    time->Update();
    time->Update();
    EXPECT_EQ(Time::get_frameCount(), time->GetFrameCount());
    EXPECT_EQ(Time::get_deltaTime(), time->GetDeltaTime());
    // The script side reads a float, so the manager's value is narrowed in the same way before the
    // exact comparison.
    EXPECT_EQ(Time::get_time(), static_cast<float>(time->GetCurTime()));
    EXPECT_EQ(Time::get_unscaledTime(), static_cast<float>(time->GetRealtimeAtLastUpdate()));
    // This clock keeps running between two reads, so only its sign is checked.
    EXPECT_GE(Time::get_realtimeSinceStartup(), 0.0f);
}

TEST_F(ApplicationApiTest, ScreenshotRequestsClampTheirSizeAndStayInTheDocumentsFolder)
{
    ScopedDataFolder data;
    const std::string documents = DocumentsPath();
    ASSERT_FALSE(documents.empty());
    struct Case
    {
        const char* name;
        int32_t superSize;
        const char* path;  // relative to the documents folder; null when refused
        int32_t expectedSize;
    };
    // The size is held between 0 and 16: 40 becomes 16, -3 becomes 0 and 2 stays. A leading slash
    // makes no difference to the path. "a/../../out.png" enters one folder and climbs two, so it
    // leaves the documents folder and is refused, while "..png" is an ordinary file name that
    // merely starts with two dots.
    const Case cases[] = {
        {"shot.png", 40, "/shot.png", 16},  {"/shot.png", -3, "/shot.png", 0},       {"a/b.png", 2, "/a/b.png", 2},
        {"../out.png", 1, nullptr, 0},      {"a/../../out.png", 1, nullptr, 0},      {"..png", 1, "/..png", 1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Application::CaptureScreenshotScaled(trx::String::FromUtf8(c.name), c.superSize);
        ScreenshotRequest request;
        // The request is emptied by this call, which is why a refused case after an accepted one
        // finds nothing pending.
        const bool pending = TakeScreenshotRequest(request);
        ASSERT_EQ(pending, c.path != nullptr) << c.name;
        if (c.path == nullptr)
        {
            EXPECT_EQ(log.Messages().size(), 1u) << c.name;
            continue;
        }
        EXPECT_EQ(request.path, documents + c.path) << c.name;
        EXPECT_EQ(request.superSize, c.expectedSize) << c.name;
    }
    // A second request of the frame replaces the first.
    Application::CaptureScreenshot(trx::String::FromUtf8("one.png"));
    Application::CaptureScreenshot(trx::String::FromUtf8("two.png"));
    ScreenshotRequest request;
    ASSERT_TRUE(TakeScreenshotRequest(request));
    EXPECT_EQ(request.path, documents + "/two.png");
}

TEST_F(ApplicationApiTest, ThePlayerIsPlayingOnThePhonePlatformAndQuitsAfterTheFrame)
{
    EXPECT_TRUE(Application::get_isPlaying());
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_EQ(Application::get_platform(), 8);
    // With neither log handler set the engine's log call reaches nothing.
    Application::CallLogCallback(trx::String::FromUtf8("m"), trx::String::FromUtf8("t"), 3, true);

    // A manager of the test's own starts without a quit request and takes the request away with it
    // when the scope ends.
    ScopedManager<InputManager> input(kInputManagerIndex);
    EXPECT_FALSE(input->IsQuitRequested());
    // Quit only records the request on the input manager and returns, so the flags can be read
    // afterwards.
    Application::Quit();
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->IsUnloadRequested());
}

TEST_F(ApplicationApiTest, OnlyWebAddressesReachTheOpenerAsOneArgument)
{
    s_Launched.clear();
    SetURLLaunchFunction(&RecordLaunch);
    struct Case
    {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.com/scores?a=1&b=2", true}, {"HTTP://example.com", true},  {"http://", false},
        {"file:///etc/passwd", false},                {"javascript:alert(1)", false}, {"-n https://example.com", false},
        {"https://example.com/a b", false},           {"https://example.com/\n", false}, {"", false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        s_Launched.clear();
        Application::OpenURL(trx::String::FromUtf8(c.url));
        // Ends the test on a wrong count, so that s_Launched[0] below exists.
        ASSERT_EQ(s_Launched.size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened)
            EXPECT_EQ(s_Launched[0], c.url);
        else
            EXPECT_EQ(log.Messages().size(), 1u) << c.url;
    }
}

namespace
{
// The handlers capture nothing and append here; the order of the text shows the order in which
// they ran.
std::string s_ApplicationHeard;
}

TEST_F(ApplicationApiTest, LogHandlersRunInOrderAndTheirAsynchronousCallCompletesBeforeItReturns)
{
    s_ApplicationHeard.clear();
    auto* first = trx::MakeClosureDelegate<NorvaEngine::LogMessageHandler>(
        [](trx::String* message, trx::String* trace, int32_t type) { s_ApplicationHeard += "first " + message->ToUtf8() + " " + trace->ToUtf8() + " " + std::to_string(type) + ";"; });
    auto* second = trx::MakeClosureDelegate<NorvaEngine::LogMessageHandler>([](trx::String*, trx::String*, int32_t) { s_ApplicationHeard += "second;"; });
    Application::s_LogCallbackHandler = trx::DelegateCombine(first, second);
    // With false as the last argument s_LogCallbackHandler is not called, so nothing is heard. The
    // same call with true reaches both handlers, in the order they were combined.
    Application::CallLogCallback(trx::String::FromUtf8("m"), trx::String::FromUtf8("t"), 3, false);
    EXPECT_EQ(s_ApplicationHeard, "");
    Application::CallLogCallback(trx::String::FromUtf8("m"), trx::String::FromUtf8("t"), 3, true);
    EXPECT_EQ(s_ApplicationHeard, "first m t 3;second;");
    // The handler is static and would otherwise still be called after this test.
    Application::s_LogCallbackHandler = nullptr;

    s_ApplicationHeard.clear();
    auto* state = trx::String::FromUtf8("state");
    // BeginInvoke on the combined delegate runs both handlers before it returns, so the text is
    // complete and the result is already marked as finished synchronously.
    NorvaEngine::LogMessageHandlerAsyncResult* result =
        static_cast<NorvaEngine::LogMessageHandler*>(trx::DelegateCombine(first, second))
            ->BeginInvoke(trx::String::FromUtf8("a"), trx::String::FromUtf8("b"), 2, nullptr, state);
    EXPECT_EQ(s_ApplicationHeard, "first a b 2;second;");
    EXPECT_TRUE(result->get_IsCompleted());
    EXPECT_TRUE(result->get_CompletedSynchronously());
    EXPECT_EQ(result->get_AsyncState(), state);
    EXPECT_EQ(RaisedBy([&] { first->EndInvoke(result); }).className, "(nothing)");

    // A handler's exception waits for EndInvoke.
    auto* thrower = trx::MakeClosureDelegate<NorvaEngine::LogMessageHandler>(
        [](trx::String*, trx::String*, int32_t) { trx::RaiseInvalidOperationException("handler failed"); });
    // Not wrapped in RaisedBy, because the handler's exception must not leave this call; it is
    // stored in the result and raised by EndInvoke.
    NorvaEngine::LogMessageHandlerAsyncResult* failed = thrower->BeginInvoke(trx::String::FromUtf8("a"), trx::String::FromUtf8("b"), 0, nullptr, nullptr);
    const Raised raised = RaisedBy([&] { thrower->EndInvoke(failed); });
    EXPECT_EQ(raised.className, "System.InvalidOperationException");
    EXPECT_EQ(raised.message, "handler failed");
    EXPECT_EQ(RaisedBy([&] { thrower->EndInvoke(nullptr); }).className, "System.ArgumentNullException");
}
