// The connect client: the session record, the client's transitions, the
// remote configuration and its readers, the values kept between runs and
// the cloud user id, the application events against the loopback server,
// the hardware reports, the connect settings and the VR registration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/files/ApplicationDataPaths.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/player/application/DeviceQueries.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/services/ConnectConfig.h"
#include "Runtime/services/ConnectEvents.h"
#include "Runtime/services/ConnectValues.h"
#include "Runtime/services/HardwareStats.h"
#include "Runtime/services/NorvaConnect.h"
#include "Runtime/services/NorvaConnectSettings.h"
#include "Runtime/services/VRDeviceRegistration.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Tests/Runtime/services/CloudTestSupport.h"
#include "Tests/Runtime/web/LoopbackServer.h"

namespace
{
using namespace CloudTests;
using namespace NorvaEngine::Connect;
using namespace NorvaEngine;

// A temporary home with empty preferences.
class ConnectTest : public CloudTest
{
protected:
    // The base class runs first because it moves the home to a new folder; the preferences are
    // then read again and emptied, so nothing from an earlier test's home stays in memory.
    void SetUp() override
    {
        CloudTest::SetUp();
        PlayerPrefs::ReloadFromDisk();
        PlayerPrefs::DeleteAll();
        // The id is also held in memory, apart from the preferences. Without this reset an id made
        // in one test would be returned in the next.
        ResetCloudUserIdCopy();
    }
    // The base class goes last, since it deletes the temporary home that the steps before it may
    // still use.
    void TearDown() override
    {
        // A derived fixture installs a provider that captures the fixture itself, so it has to be
        // cleared before the fixture is destroyed.
        NorvaConnectClient::SetCloudServiceProvider(nullptr);
        DestroyNorvaConnectClient();
        PlayerPrefs::DeleteAll();
        ResetCloudUserIdCopy();
        CloudTest::TearDown();
    }
};

// Collects the states raised through the connectSessionState callback, in order. The callback is a
// plain function with a user pointer, so Record casts that pointer back to this record; it ignores
// the two 64-bit arguments.
struct SessionEvents
{
    std::vector<int32_t> states;
    static void Record(void* user, int32_t state, uint64_t, uint64_t) { static_cast<SessionEvents*>(user)->states.push_back(state); }
};

// Half an hour is 30 * 60 * 1000 = 1800000 ms. A background stay of exactly that length keeps the
// session, and one millisecond more starts a new one.
TEST_F(ConnectTest, ASessionOutlivesExactlyHalfAnHourInTheBackground)
{
    struct Case
    {
        int64_t backgroundMs;
        bool sameSession;
    };
    for (const Case& c : {Case{1800000, true}, Case{1800001, false}})
    {
        // Each case needs empty preferences; otherwise the new service could go on with the
        // session the previous case stored.
        PlayerPrefs::DeleteAll();
        NorvaConnectService service;
        service.SetSessionState(kSessionStarted);
        const uint64_t first = service.GetSessionId();
        ASSERT_NE(first, 0u);
        // Five seconds in the foreground, which the pause adds to the session time. The background
        // stay that follows must not be added.
        AdvanceCloudClockForTests(5000);
        service.SetSessionState(kSessionPaused);
        EXPECT_EQ(service.GetSessionTime(), 5000u);
        AdvanceCloudClockForTests(c.backgroundMs);
        service.SetSessionState(kSessionResumed);
        EXPECT_EQ(service.GetSessionId() == first, c.sameSession) << c.backgroundMs;
        // The same session keeps its 5000 ms across the background stay, while a new one starts
        // counting from 0.
        EXPECT_EQ(service.GetSessionTime(), c.sameSession ? 5000u : 0u) << c.backgroundMs;
        // The stored id has to follow the running one, new or kept, because a restarted service
        // picks the session up from the preferences.
        EXPECT_EQ(PlayerPrefs::GetString(kSessionIdPreference), std::to_string(service.GetSessionId()));
    }
}

// A stored session goes on after a restart unless its id or its time is 0.
TEST_F(ConnectTest, AStoredSessionWithoutIdOrTimeStartsAnew)
{
    // The stored id and time are texts because the preferences hold them as strings, as the
    // service itself writes them.
    struct Case
    {
        const char* id;
        const char* time;
        bool kept;
    };
    // One second before the fixed clock, far inside the half hour, so the time spent away can't
    // end the session here and the id and time alone decide.
    const std::string background = std::to_string(kStartMs - 1000);
    for (const Case& c : {Case{"77", "4000", true}, Case{"0", "4000", false}, Case{"77", "0", false}, Case{"", "", false}})
    {
        PlayerPrefs::SetString(kSessionIdPreference, c.id);
        PlayerPrefs::SetString(kSessionTimePreference, c.time);
        PlayerPrefs::SetString(kSessionBackgroundPreference, background);
        NorvaConnectService service;
        service.SetSessionState(kSessionStarted);
        // With "77" and "4000" the service goes on as session 77. With "77" and "0" the id is
        // good, but the zero time still makes a new session.
        EXPECT_EQ(service.GetSessionId() == 77u, c.kept) << c.id << "/" << c.time;
        // Whichever way the session began, a running one has a nonzero id; a stored 0 counts as no
        // session.
        EXPECT_NE(service.GetSessionId(), 0u);
    }
}

// A pause, resume or stop before the first start changes no state and raises no callback, and
// asking for the state already held raises none either. Nine calls therefore leave four recorded
// states.
TEST_F(ConnectTest, BeforeTheFirstStartOnlyAStartCounts)
{
    SessionEvents events;
    // Registered before the service exists, so a callback raised by one of the early calls would
    // show up in the record.
    GetGlobalCallbacks().connectSessionState.Register(&SessionEvents::Record, &events);
    {
        NorvaConnectService service;
        for (int32_t state : {kSessionPaused, kSessionResumed, kSessionStopped})
            service.SetSessionState(state);
        EXPECT_EQ(service.GetState(), kSessionStopped);
        service.SetSessionState(kSessionStarted);
        service.SetSessionState(kSessionStarted);
        // The time adds up as 1000 ms until the pause, nothing for the next 1000 ms in the
        // background, then 2500 ms until the stop: 3500 in total.
        AdvanceCloudClockForTests(1000);
        service.SetSessionState(kSessionPaused);
        service.SetSessionState(kSessionPaused);
        AdvanceCloudClockForTests(1000);
        service.SetSessionState(kSessionResumed);
        AdvanceCloudClockForTests(2500);
        service.SetSessionState(kSessionStopped);
        // Both foreground periods count.
        EXPECT_EQ(service.GetSessionTime(), 3500u);
    }
    // The global list holds a pointer to the local record, so the record must be taken out before
    // the function returns.
    GetGlobalCallbacks().connectSessionState.Unregister(&SessionEvents::Record, &events);
    EXPECT_EQ(events.states, (std::vector<int32_t>{kSessionStarted, kSessionPaused, kSessionResumed, kSessionStopped}));
}

// The quit and the two lists nothing in the player raises each stop a
// running session; a service that is gone hears none of them.
TEST_F(ConnectTest, TheQuitAndTheTwoSilentListsStopTheSession)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    CallbackArray* lists[] = {&callbacks.applicationQuit, &callbacks.registeredNeverInvoked1, &callbacks.registeredNeverInvoked31};
    for (CallbackArray* list : lists)
    {
        // A new service for each list, destroyed at the end of the round. Each list is thus shown
        // to stop a session by itself, and no service is alive when the second half of the test
        // begins.
        NorvaConnectService service;
        service.SetSessionState(kSessionStarted);
        ASSERT_EQ(service.GetState(), kSessionStarted);
        list->Invoke();
        EXPECT_EQ(service.GetState(), kSessionStopped);
    }
    // The recorder is registered after the last service is gone. If a destroyed service had stayed
    // in one of the three lists, invoking that list could still reach it and raise a state.
    SessionEvents events;
    callbacks.connectSessionState.Register(&SessionEvents::Record, &events);
    for (CallbackArray* list : lists)
        list->Invoke();
    callbacks.connectSessionState.Unregister(&SessionEvents::Record, &events);
    EXPECT_TRUE(events.states.empty());
}

// The inputs include tick values with the top bit set, 0x80000000 and 0xFFFFFFFF, to show that
// this bit does not reach the top of the id.
TEST(ConnectSessionId, TheTopBitIsAlwaysClearAndTheHalvesAgree)
{
    for (uint32_t ticks : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 123456789u})
    {
        const uint64_t id = NewSessionId(ticks);
        EXPECT_EQ(id >> 63, 0u) << ticks;
        // The high half must equal the low half without its top bit: a low half of 0x80000005
        // would go with a high half of 0x00000005.
        EXPECT_EQ(id >> 32, (id & 0xFFFFFFFFu) & 0x7FFFFFFFu) << ticks;
    }
    EXPECT_NE(NewSessionId(1), NewSessionId(2));
}

// ResolveConnectTransition answers with the state to enter, which may differ from the target, or
// with -1 when the request is refused. It works from its arguments alone, so the table needs no
// client.
TEST(ConnectTransitions, TheWholeTable)
{
    struct Row
    {
        int32_t current;
        int32_t target;
        bool enabled;
        // Whether a configuration has been applied; the next field tells whether it has changed
        // since. A paused client goes straight back to running only when it is applied and
        // unchanged.
        bool applied;
        bool changed;
        int32_t result;
    };
    // Three things to notice in the rows: a client that was not started or is stopped accepts
    // initializing but refuses to run or pause; a start that finds the client disabled while
    // configuring ends in paused; and asking a running client to run is refused.
    const Row rows[] = {
        {kClientNotStarted, kClientInitializing, true, false, false, kClientInitializing},
        {kClientStopped, kClientInitializing, true, false, false, kClientInitializing},
        {kClientNotStarted, kClientRunning, true, false, false, -1},
        {kClientStopped, kClientPaused, true, false, false, -1},
        {kClientInitializing, kClientInitializing, true, false, false, -1},
        // A start while initialising configures first; a pause is refused.
        {kClientInitializing, kClientRunning, true, false, false, kClientConfiguring},
        {kClientInitializing, kClientPaused, true, false, false, -1},
        {kClientInitializing, kClientStopped, true, false, false, kClientStopped},
        {kClientConfiguring, kClientRunning, true, false, false, kClientRunning},
        {kClientConfiguring, kClientRunning, false, true, false, kClientPaused},
        {kClientConfiguring, kClientPaused, false, false, false, kClientPaused},
        {kClientConfiguring, kClientStopped, true, false, false, kClientStopped},
        {kClientRunning, kClientPaused, true, true, false, kClientPaused},
        {kClientRunning, kClientConfiguring, true, true, false, kClientConfiguring},
        {kClientRunning, kClientRunning, true, true, false, -1},
        {kClientPaused, kClientRunning, true, true, false, kClientRunning},
        {kClientPaused, kClientRunning, true, true, true, kClientConfiguring},
        {kClientPaused, kClientRunning, true, false, false, kClientConfiguring},
        {kClientPaused, kClientStopped, true, true, false, kClientStopped},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ResolveConnectTransition(row.current, row.target, row.enabled, row.applied, row.changed), row.result)
            << row.current << " -> " << row.target << " enabled " << row.enabled << " applied " << row.applied << " changed " << row.changed;
}

// Reads the connect section of the text over the given configuration and returns the result. The
// configuration is passed by value, so the caller's copy stays as it was, and a text that does not
// parse gives the starting values back.
ConfigValue ReadConnect(const std::string& text, ConfigValue config = ConfigValue())
{
    ConfigDocument document;
    if (ParseConfigDocument(text, document))
        ReadConnectSection(document, config);
    return config;
}

TEST(ConnectConfigReading, SessionValuesKeepWhatZerosAndEmptinessWouldLose)
{
    // Values unlike the defaults, so that keeping the old value can be told apart from falling
    // back to a default.
    ConfigValue start;
    start.session.dispatchRetryInSec = {3, 4};
    start.session.resumeTimeoutInSec = 99;
    // Zeros are dropped from the list. Here that leaves nothing, and an empty list does not
    // replace the one already held.
    EXPECT_EQ(ReadConnect(R"({"connect":{"session":{"dispatch_retry_in_sec":[0,0]}}})", start).session.dispatchRetryInSec, (std::vector<int32_t>{3, 4}));
    // With other entries present just the zero goes: 5, 0, 7 becomes 5, 7.
    EXPECT_EQ(ReadConnect(R"({"connect":{"session":{"dispatch_retry_in_sec":[5,0,7]}}})", start).session.dispatchRetryInSec, (std::vector<int32_t>{5, 7}));
    std::string many = "[";
    // Builds a list of 1 to 25. The reader keeps the first twenty entries, so the last one kept is
    // 20.
    for (int i = 1; i <= 25; ++i)
        many += std::to_string(i) + (i < 25 ? "," : "]");
    const std::vector<int32_t> twenty = ReadConnect(R"({"connect":{"session":{"dispatch_retry_in_sec":)" + many + "}}}").session.dispatchRetryInSec;
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_EQ(twenty.back(), 20);
    // A zero timeout is passed over and the earlier 99 stays, while the protocol version below
    // does accept a negative number.
    EXPECT_EQ(ReadConnect(R"({"connect":{"session":{"resume_timeout_in_sec":0}}})", start).session.resumeTimeoutInSec, 99);
    EXPECT_EQ(ReadConnect(R"({"connect":{"protocol_version":-1}})").protocolVersion, -1);

    // Numbers are converted loosely: the string "3" reads as 3, "12" as 12, and 7.9 is cut to 7,
    // not rounded to 8.
    const ConfigValue read = ReadConnect(R"({"connect":{"enabled":false,"protocol_version":"3","events_end_point":"https://events.test/v1/events",
        "session":{"grouping":{"max_num_in_group":7.9,"max_num_in_queue":[1],"max_timeout_in_sec":"12"}}}})");
    EXPECT_FALSE(read.enabled);
    EXPECT_EQ(read.protocolVersion, 3);
    EXPECT_EQ(read.eventsEndPoint, "https://events.test/v1/events");
    EXPECT_EQ(read.session.grouping.maxNumInGroup, 7u);
    // A value of the wrong kind reads as 0.
    EXPECT_EQ(read.session.grouping.maxNumInQueue, 0u);
    EXPECT_EQ(read.session.grouping.maxTimeoutInSec, 12u);
    // The text does not name this member, so the default of 20 has to survive the reading of its
    // neighbours.
    EXPECT_EQ(read.session.grouping.maxContinuousRequest, 20u);
}

TEST(ConnectConfigReading, HostileDocumentsAndAddressesAreRefused)
{
    // Each refused address must leave this one in place; refusing does not clear the field.
    ConfigValue start;
    start.eventsEndPoint = "https://kept.test/v1/events";
    // Other schemes, plain http to a remote host, an address with a space and an empty one are all
    // refused.
    for (const char* address : {"file:///etc/passwd", "http://example.com/v1/events", "ftp://x", "https://a b", ""})
        EXPECT_EQ(ReadConnect(std::string(R"({"connect":{"events_end_point":")") + address + "\"}}", start).eventsEndPoint,
                  "https://kept.test/v1/events")
            << address;
    // Plain http is accepted for the loopback address, which the tests with a local server rely
    // on.
    EXPECT_EQ(ReadConnect(R"({"connect":{"events_new_end_point":"http://127.0.0.1:9/events"}})").eventsNewEndPoint, "http://127.0.0.1:9/events");

    ConfigDocument document;
    // Ten thousand nested arrays. The parser has to turn such depth down, not follow it down the
    // stack.
    const std::string deep = "{\"connect\":" + std::string(10000, '[') + std::string(10000, ']') + "}";
    EXPECT_FALSE(ParseConfigDocument(deep, document));
    // The wrapping around the text adds eight characters, so this document is just eight over the
    // size limit.
    EXPECT_FALSE(ParseConfigDocument("{\"a\":\"" + std::string(kMaxConfigDocumentSize, 'x') + "\"}", document));
    // A valid JSON array is still refused, because the top level has to be an object.
    EXPECT_FALSE(ParseConfigDocument("[1,2]", document));
    EXPECT_FALSE(ParseConfigDocument("{\"a\":", document));
    // Brackets inside a string are plain text and do not count as nesting.
    EXPECT_TRUE(ParseConfigDocument(R"({"s":"[[[[{{{{"})", document));
}

// ReadPrefs replaces the whole map or leaves it alone; it does not merge new entries into old
// ones.
TEST(ConnectRemoteSettings, PrefsReplaceTheMapOnlyWhenTheyAreAnObject)
{
    RemoteSettingsStore store;
    ConfigDocument document;
    // Of two entries with the same name the first wins, so "Meadow" stays and "Other" is ignored.
    // The document has six different names and four end up stored; 5000000000 is more than 32 bits
    // can hold.
    ASSERT_TRUE(ParseConfigDocument(R"({"prefs":{"lives":3,"speed":1.5,"hard":true,"name":"Meadow","name":"Other","none":null,"big":5000000000}})", document));
    EXPECT_TRUE(store.ReadPrefs(document));
    EXPECT_EQ(store.Count(), 4u);
    RemoteSettingsValue value;
    ASSERT_TRUE(store.Get("name", value));
    EXPECT_EQ(value.kind, RemoteSettingsValue::kText);
    EXPECT_EQ(value.text, "Meadow");
    ASSERT_TRUE(store.Get("speed", value));
    EXPECT_EQ(value.kind, RemoteSettingsValue::kNumber);
    ASSERT_TRUE(store.Get("lives", value));
    EXPECT_EQ(value.integer, 3);

    // An array in place of the object is refused, and the four entries read before remain.
    ASSERT_TRUE(ParseConfigDocument(R"({"prefs":[1,2]})", document));
    EXPECT_FALSE(store.ReadPrefs(document));
    EXPECT_EQ(store.Count(), 4u);
    // An empty object is still an object: it is accepted and clears the map, unlike the refused
    // array above.
    ASSERT_TRUE(ParseConfigDocument(R"({"prefs":{}})", document));
    EXPECT_TRUE(store.ReadPrefs(document));
    EXPECT_EQ(store.Count(), 0u);
}

// The user data of both callbacks. It carries the registry as well as the call list because First
// has to unregister the other callback in the middle of a dispatch.
struct SectionCalls
{
    ConfigSectionRegistry* registry;
    std::vector<std::string> calls;
    static void First(void* user, const char* section, const rapidjson::Value&)
    {
        auto* self = static_cast<SectionCalls*>(user);
        self->calls.push_back(std::string("first:") + section);
        // Dispatch copied the callbacks: removing one while called is safe.
        self->registry->Unregister("b", &Second, user);
    }
    static void Second(void* user, const char* section, const rapidjson::Value&)
    {
        static_cast<SectionCalls*>(user)->calls.push_back(std::string("second:") + section);
    }
};

// Both the registration and the document put "b" before "a", yet "a" is called first. The section
// "missing" is in neither document, so its callback does not run.
TEST(ConnectSectionRegistry, SectionsPresentAreCalledInNameOrder)
{
    // Made with new and given up through Release at the end of the test, not deleted directly.
    auto* registry = new ConfigSectionRegistry();
    SectionCalls calls{registry, {}};
    registry->Register("b", &SectionCalls::Second, &calls);
    registry->Register("a", &SectionCalls::First, &calls);
    registry->Register("missing", &SectionCalls::Second, &calls);
    registry->Dispatch(std::string(R"({"b":1,"a":{}})"));
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"first:a", "second:b"}));
    // First removed the callback of "b" during the dispatch above. That took effect afterwards, so
    // this dispatch calls nothing and the count stays at two.
    registry->Dispatch(std::string(R"({"b":1})"));
    EXPECT_EQ(calls.calls.size(), 2u);
    registry->Dispatch(std::string("not json"));
    registry->Release();
}

// The preference comes first, then the userid in the old values file, and failing both a new id is
// made. Whichever source is used, the result is stored in the preferences.
TEST_F(ConnectTest, TheCloudUserIdComesFromPreferencesALegacyFileOrIsMade)
{
    struct Case
    {
        const char* stored;
        const char* legacy;
        const char* expected; // empty: a new id
    };
    // The old file is searched for its userid text and need not be valid JSON: the third row
    // starts with a stray x and still gives A1-b2. An id without its closing quote, an empty one
    // or one with path characters is turned down, and a new id is made.
    const Case cases[] = {
        {"0123456789abcdef0123456789abcdef", nullptr, "0123456789abcdef0123456789abcdef"},
        {"00000000000000000000000000000000", "{\"userid\":\"abc\"}", "abc"},
        {"", "x\"userid\":\"A1-b2\",\"other\":1", "A1-b2"},
        {"", "{\"userid\":\"abc", ""},
        {"", "{\"userid\":\"../../etc\"}", ""},
        {"", "{\"userid\":\"\"}", ""},
        {"", nullptr, ""},
    };
    const std::filesystem::path legacyFolder = std::filesystem::path(GetPersistentDataPath().c_str()) / "Norva" / "Analytics";
    for (const Case& c : cases)
    {
        // The id can come from three places, the preferences, the copy in memory and the old file,
        // so all three are cleared before each case.
        PlayerPrefs::DeleteAll();
        ResetCloudUserIdCopy();
        std::filesystem::remove_all(legacyFolder);
        if (c.stored[0] != '\0')
            PlayerPrefs::SetString(kCloudUserIdPreference, c.stored);
        if (c.legacy != nullptr)
        {
            std::filesystem::create_directories(legacyFolder);
            WriteText(legacyFolder / "values", c.legacy);
        }
        const std::string id = GetCloudUserId();
        if (c.expected[0] != '\0')
            EXPECT_EQ(id, c.expected) << c.stored;
        else
        {
            // A newly made id is 32 lowercase hex digits. One taken from the old file may be
            // shorter, such as "abc".
            EXPECT_EQ(id.size(), 32u) << id;
            EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
            EXPECT_NE(id, "00000000000000000000000000000000");
        }
        EXPECT_EQ(PlayerPrefs::GetString(kCloudUserIdPreference), id);
        // A second call must give the same id; a new one on each call would make one installation
        // look like many users.
        EXPECT_EQ(GetCloudUserId(), id);
    }
}

// Write gives the members in a fixed order, and Read changes just those the text names. The test
// covers the round trip, a partial text, refused texts and what Reset leaves alone.
TEST(ConnectValues, TheRecordKeepsWhatItsTextLeavesOut)
{
    PersistentValues values;
    values.config_etag = "\"e1\"";
    values.app_info_hash = 77;
    values.app_installed = true;
    values.engine_ver = "1.0";
    values.custom_event_time = 1700000000123;
    values.custom_event_count = 4;
    PersistentValues read;
    ASSERT_TRUE(read.Read(values.Write()));
    // Comparing the two written texts checks every written member at once, including the quotes
    // inside the etag.
    EXPECT_EQ(read.Write(), values.Write());
    EXPECT_EQ(values.Write(), R"({"config_etag":"\"e1\"","app_info_hash":77,"app_installed":true,"engine_ver":"1.0","app_ver":"",)"
                              R"("custom_event_time":1700000000123,"custom_event_count":4})");
    // The text names the etag alone, so the version set beforehand must still be there after the
    // read.
    PersistentValues partial;
    partial.app_ver = "2.0";
    ASSERT_TRUE(partial.Read(R"({"config_etag":"x"})"));
    EXPECT_EQ(partial.app_ver, "2.0");
    EXPECT_FALSE(partial.app_installed);
    EXPECT_FALSE(partial.Read("[\"userid\"]"));
    EXPECT_FALSE(partial.Read(std::string(20000, '{')));
    // Reset clears the etag but keeps the application version.
    partial.Reset();
    EXPECT_EQ(partial.config_etag, "");
    EXPECT_EQ(partial.app_ver, "2.0");
}

// --- the client against the loopback server ---

class ConnectClientTest : public ConnectTest
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test starts without a
    // listening server.
    void SetUp() override
    {
        ConnectTest::SetUp();
        ASSERT_TRUE(m_Server.IsRunning());
        // The client asks this function for its service. The function captures the fixture, which
        // is why the base TearDown clears it.
        NorvaConnectClient::SetCloudServiceProvider([this]() { return m_Services.GetCloudService(kCloudServiceAnalytics); });
    }
    // The client goes before the services because it sends through one of them, and the services
    // go before the base class deletes their folders. The base class destroys the client once
    // more, so that call has to accept that there is none.
    void TearDown() override
    {
        DestroyNorvaConnectClient();
        m_Services.ReleaseAll();
        ConnectTest::TearDown();
    }
    // A client started for a project without a cloud id, as a session start
    // brings it up; true once it runs.
    NorvaConnectClient& Start(uint64_t sessionId)
    {
        // The addresses and the project id are set before the session start, since the start is
        // what sets the client going. The call does not wait for the client to run; a test pumps
        // until it sees the state it needs.
        NorvaConnectClient& client = GetNorvaConnectClient();
        client.SetAddressOverrides(m_Server.Url("/config"), m_Server.Url("/events"));
        client.Setup("", kLocalId, 0);
        client.OnSessionState(kSessionStarted, sessionId, 0);
        return client;
    }
    bool PumpUntil(NorvaConnectClient& client, const std::function<bool()>& done)
    {
        // Each frame updates the services first, then the client, and then checks the condition.
        // It gives up after Pump's default of ten seconds and returns the last answer.
        return Pump(m_Services, [&]() {
            client.Update();
            return done();
        });
    }
    std::vector<LoopbackRequest> Posts() const
    {
        // Leaves out the GET requests for the configuration, so what remains are the events sent.
        std::vector<LoopbackRequest> posts;
        for (const LoopbackRequest& request : m_Server.Requests())
            if (request.method == "POST")
                posts.push_back(request);
        return posts;
    }
    std::string AllPostedBodies() const
    {
        // The line break after each body keeps a search from matching across the end of one body
        // and the start of the next.
        std::string all;
        for (const LoopbackRequest& request : Posts())
            all += request.body + "\n";
        return all;
    }

    static constexpr const char* kLocalId = "0123456789abcdef0123456789abcdef";
    // Declared before the services and therefore destroyed after them, so the server outlives
    // whatever may still be talking to it.
    LoopbackServer m_Server;
    CloudServiceSet m_Services;
};

TEST_F(ConnectClientTest, AFirstRunAnnouncesTheInstallAndASecondOnlyItsStart)
{
    const std::string configName = std::string("local.") + kLocalId + ".json";
    // Each part of this configuration is checked further down: the group size of 50 becomes the
    // dispatch limit, the one pref becomes the single remote setting, and the etag is kept for the
    // next run.
    m_Server.ServeConfig(configName, R"({"connect":{"session":{"grouping":{"max_num_in_group":50}}},"prefs":{"lives":3}})", "\"v1\"");
    NorvaConnectClient& first = Start(1234);
    ASSERT_TRUE(PumpUntil(first, [&]() { return first.GetState() == kClientRunning; }));
    // The device event waits in the open block for its flush.
    m_Services.GetCloudService(kCloudServiceAnalytics)->Flush();
    ASSERT_TRUE(PumpUntil(first, [&]() {
        const std::string bodies = AllPostedBodies();
        return bodies.find("deviceInfo") != std::string::npos && bodies.find("appInstall") != std::string::npos;
    }))
        << "state " << first.GetState() << ", " << m_Server.Requests().size() << " requests, bodies " << AllPostedBodies();
    // The configuration has to be the first request, before any event is posted, because it
    // decides whether and how events are sent.
    const std::vector<LoopbackRequest> requests = m_Server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/config/" + configName);
    EXPECT_EQ(requests[0].Header("platform"), "iPhonePlayer");
    EXPECT_EQ(requests[0].Header("userid"), GetCloudUserId());
    // Nothing has been kept yet on a first run, so there is no etag to offer.
    EXPECT_FALSE(requests[0].HasHeader("If-None-Match"));
    const std::string bodies = AllPostedBodies();
    for (const char* expected : {"\"type\":\"appStart\"", "\"type\":\"appInstall\"", "\"norva_ver\"", "\"type\":\"deviceInfo\"", "\"device_info_hash\"",
                                 "\"sessionid\":1234", "\"platform\":\"iPhonePlayer\"", "\"localprojectid\":\"0123456789abcdef0123456789abcdef\""})
        EXPECT_NE(bodies.find(expected), std::string::npos) << expected << " in " << bodies;
    // The retry count of the first attempt is 1, not 0.
    const LoopbackRequest post = Posts().front();
    EXPECT_EQ(post.Header("Content-Type"), "application/json");
    EXPECT_EQ(post.Header("data_retry_count"), "1");
    EXPECT_TRUE(post.HasHeader("data_block_id"));
    EXPECT_EQ(first.GetDispatchConfig().maxPerRequest, 50);
    EXPECT_EQ(first.GetRemoteSettings().Count(), 1u);
    EXPECT_EQ(first.GetRemoteSettingsUpdateCount(), 1u);
    EXPECT_TRUE(first.GetValues().app_installed);
    EXPECT_EQ(first.GetValues().config_etag, "\"v1\"");
    const size_t firstRequests = requests.size();
    // Ends the first run. What the second client knows about the install has to come from the
    // stored values, not from memory.
    DestroyNorvaConnectClient();
    // The values went to the service folder, not the preferences.
    EXPECT_FALSE(PlayerPrefs::HasKey(kValuesPreference));
    const std::string values = ReadText(std::filesystem::path(m_Services.GetCloudService(kCloudServiceAnalytics)->GetServiceFolder()) / "values");
    EXPECT_NE(values.find("\"app_installed\":true"), std::string::npos) << values;

    // Another session id, so that the events of this run can be told from those of the first.
    NorvaConnectClient& second = Start(5678);
    ASSERT_TRUE(PumpUntil(second, [&]() {
        return second.GetState() == kClientRunning && AllPostedBodies().find("\"sessionid\":5678") != std::string::npos;
    }));
    const std::vector<LoopbackRequest> all = m_Server.Requests();
    const std::vector<LoopbackRequest> later(all.begin() + static_cast<std::ptrdiff_t>(firstRequests), all.end());
    ASSERT_FALSE(later.empty());
    // The etag kept from the first run goes back to the server, quotes included.
    EXPECT_EQ(later[0].Header("If-None-Match"), "\"v1\"");
    std::string secondBodies;
    for (const LoopbackRequest& request : later)
        if (request.method == "POST")
            secondBodies += request.body;
    EXPECT_NE(secondBodies.find("\"type\":\"appStart\""), std::string::npos) << secondBodies;
    // Neither the version nor the hashed device details changed between the two runs, so the start
    // is the one event of the three kinds that goes out again.
    for (const char* absent : {"appInstall", "deviceInfo", "appUpdate"})
        EXPECT_EQ(secondBodies.find(absent), std::string::npos) << absent << " in " << secondBodies;
}

// Without a usable data folder the kept values go to the preferences.
TEST_F(ConnectClientTest, WithoutADataFolderTheValuesGoToThePreferences)
{
    // With a plain file at this path no folder can be created below it, so the data folder cannot
    // come into being.
    WriteText(m_Root / "blocked", "a file where the data folder would be");
    SetHome(m_Root / "blocked" / "data", m_Root / "cache");
    // Checks that the setup worked; with a usable folder the rest of the test would prove nothing.
    ASSERT_TRUE(GetPersistentDataPath().empty());
    // A configuration without a connect section is enough for the client to run on its defaults.
    m_Server.ServeConfig(std::string("local.") + kLocalId + ".json", "{}", "");
    NorvaConnectClient& client = Start(99);
    ASSERT_TRUE(PumpUntil(client, [&]() { return client.GetState() == kClientRunning; }));
    const std::string values = PlayerPrefs::GetString(kValuesPreference);
    EXPECT_NE(values.find("\"app_installed\":true"), std::string::npos) << values;
}

TEST_F(ConnectClientTest, ADisablingConfigurationPausesTheClientAndDropsHeldEvents)
{
    // The configuration answers the client's request with enabled set to false, which the
    // transition table resolves to paused.
    m_Server.ServeConfig(std::string("local.") + kLocalId + ".json", R"({"connect":{"enabled":false}})", "");
    NorvaConnectClient& client = Start(42);
    // Queued before the configuration has arrived, so the event is held and not sent.
    AppRunningEvent waiting(5, 0, 0, 0);
    client.QueueEvent(waiting, 0);
    EXPECT_EQ(client.GetHeldEventCount(), 1u);
    // Waits for the configuration and not for the running state, which this client does not reach.
    ASSERT_TRUE(PumpUntil(client, [&]() { return client.IsConfigApplied(); }));
    EXPECT_EQ(client.GetState(), kClientPaused);
    EXPECT_EQ(client.GetHeldEventCount(), 0u);
    EXPECT_TRUE(Posts().empty());
}

// The client starts only with both switches on and a configuration
// address; test mode's address counts in batch mode too.
TEST_F(ConnectClientTest, TheSettingsDecideWhetherTheClientStarts)
{
    // One combination of the switches, test mode, batch mode and the normal configuration address,
    // with whether a session start should set the client going.
    struct Case
    {
        bool connect;
        bool analytics;
        bool testMode;
        bool batch;
        const char* configBase;
        bool started;
    };
    // The third and fourth rows differ in batch mode alone: the same normal address starts the
    // client outside batch mode and not inside it. The first row shows that test mode's own
    // address still works in batch mode.
    const Case cases[] = {
        {true, true, true, true, "", true},
        {true, true, true, false, "", true},
        {true, true, false, true, "http://127.0.0.1:9/config", false},
        {true, true, false, false, "http://127.0.0.1:9/config", true},
        {true, true, false, false, "", false},
        {false, true, true, false, "", false},
        {true, false, true, false, "", false},
    };
    auto* player = static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateOnMainThread));
    player->Reset();
    SetGameManager(kPlayerSettingsIndex, player);
    for (const Case& c : cases)
    {
        auto* settings = static_cast<NorvaConnectSettings*>(Object::Produce(TypeOf<NorvaConnectSettings>(), 0, kMemManager, kCreateOnMainThread));
        settings->m_Enabled = c.connect;
        settings->m_NorvaAnalyticsSettings.m_Enabled = c.analytics;
        settings->m_TestMode = c.testMode;
        settings->m_TestConfigUrl = m_Server.Url("/config");
        SetGameManager(kConnectSettingsIndex, settings);
        GetConnectEndpoints().configBase = c.configBase;
        SetBatchMode(c.batch);
        // The client is fetched after the settings, the address and batch mode are in place, and
        // destroyed below before the settings are, so each case begins with a new one.
        NorvaConnectClient& client = GetNorvaConnectClient();
        client.OnSessionState(kSessionStarted, 7, 0);
        // No frame is pumped, so the check is that the client left its first state, not that it
        // reached a particular later one.
        EXPECT_EQ(client.GetState() != kClientNotStarted, c.started) << c.connect << c.analytics << c.testMode << c.batch << c.configBase;
        if (c.started && c.testMode)
            EXPECT_EQ(client.GetConfigAddress(), m_Server.Url("/config"));
        SetBatchMode(false);
        GetConnectEndpoints().configBase.clear();
        DestroyNorvaConnectClient();
        // The settings leave the manager table before they are destroyed, so the table is not left
        // pointing at a dead object.
        SetGameManager(kConnectSettingsIndex, nullptr);
        DestroyObject(settings);
    }
    SetGameManager(kPlayerSettingsIndex, nullptr);
    DestroyObject(player);
}

// The plain fixture installs no service provider, so queued events stay in the client.
TEST_F(ConnectTest, WithoutAServiceEventsAreHeldOneBlocksWorthAtMost)
{
    NorvaConnectClient& client = GetNorvaConnectClient();
    // The limit is the default queue size. The loop tries two more events than that, and
    // QueueEvent has to return false for both while the held count stays at the limit.
    const size_t block = GroupingConfig().maxNumInQueue;
    for (size_t i = 0; i < block + 2; ++i)
    {
        AppStartEvent start;
        EXPECT_EQ(client.QueueEvent(start, 1), i < block) << i;
    }
    EXPECT_EQ(client.GetHeldEventCount(), block);
}

// Write replaces the string it is given, so one variable serves every event. With version 1 and a
// prefix the type reads prefix.name.v1 and the members sit in msg; with version 0 the members
// follow the plain type directly.
TEST(ConnectEventTexts, EventsWriteTheirMembersInOrder)
{
    // The three zero arguments do not appear in the text; the duration of 12 does.
    AppRunningEvent quiet(12, 0, 0, 0);
    quiet.local_time_offset = -3600000;
    std::string text;
    quiet.Write(text, 1, "analytics");
    EXPECT_EQ(text, R"({"type":"analytics.appRunning.v1","msg":{"ts":0,"duration":12,"local_time_offset":-3600000}})");
    AppUpdateEvent update;
    update.app_ver = "2.0";
    update.Write(text, 1, "analytics");
    EXPECT_EQ(text, R"({"type":"analytics.appUpdate.v1","msg":{"ts":0,"app_ver":"2.0"}})");
    DeviceInfoEvent advertising("ad-id", false);
    advertising.Write(text, 0);
    EXPECT_EQ(text, R"({"type":"deviceInfo","ts":0,"adsid":"ad-id","ads_tracking":false})");
    // Unlike those zeros, empty members of the header are still written, as userid and sdk_ver
    // show.
    EventHeader header;
    header.appid = "local.x";
    header.sessionid = 9;
    header.platform = kConnectPlatform;
    header.platformid = kConnectPlatformId;
    EXPECT_EQ(header.Write(), R"({"appid":"local.x","userid":"","sessionid":9,"platform":"iPhonePlayer","platformid":8,"sdk_ver":""})");
    // Only a change of a hashed value changes the hash.
    EXPECT_EQ(AppInfoHash("Linux 6", "1.0", "5", false, false, "", ""), AppInfoHash("Linux 6", "1.0", "5", false, false, "", ""));
    EXPECT_NE(AppInfoHash("Linux 6", "1.0", "5", false, false, "", ""), AppInfoHash("Linux 6", "1.0", "5", false, true, "", ""));
}

// In the first case the driver text starts at position 14 and is cut together with the space
// before it. At position 0 or 1 the cut would leave next to nothing, so the version stays whole.
TEST(ConnectHelpers, TheGraphicsVersionLosesTheDriverTextOnlyFromPositionTwo)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* expected;
    };
    for (const Case& c : {Case{"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"}, Case{"Mesa 22", "Mesa 22", "Mesa 22"},
                          Case{"xMesa 22", "Mesa 22", "xMesa 22"}, Case{"GL 3", "", "GL 3"}, Case{"GL", "GL 3.0 long", "GL"}})
        EXPECT_EQ(GetGfxVersionText(c.version, c.driver), c.expected) << c.version;
}

TEST(ConnectHelpers, TheLocalTimeOffsetIsZeroInUtc)
{
    const char* previous = std::getenv("TZ");
    // The value is copied because setenv may change the memory that getenv's pointer refers to.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(LocalTimeOffsetMs(), 0);
    // In the TZ format the sign is reversed: XYZ-2 lies two hours east of UTC. The offset is UTC
    // minus local time, so it is -2 * 3600 * 1000 = -7200000.
    setenv("TZ", "XYZ-2", 1);
    tzset();
    EXPECT_EQ(LocalTimeOffsetMs(), -7200000);
    // The time zone belongs to the whole process, so it is put back for later tests; a variable
    // that was not set before is removed, not left empty.
    if (previous != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ConnectHardwareStats, FormValuesAreEscapedByteByByte)
{
    struct Case
    {
        std::string text;
        const char* expected;
    };
    // A space becomes a plus; letters, digits and - . _ ~ stay as they are; other bytes become a
    // percent sign and two lowercase hex digits. A character of two UTF-8 bytes therefore gives
    // two escapes.
    for (const Case& c : {Case{"a b", "a+b"}, Case{"x&y=z", "x%26y%3dz"}, Case{"\xC3\xA9", "%c3%a9"}, Case{"Az09-._~", "Az09-._~"},
                          Case{"@;:<>?\"'/\\!#%+", "%40%3b%3a%3c%3e%3f%22%27%2f%5c%21%23%25%2b"}, Case{std::string("\n\x7f", 2), "%0a%7f"}})
        EXPECT_EQ(UrlEscape(c.text), c.expected) << c.text;
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // An empty id is left out of the body together with its name; it is not sent as an empty
    // field.
    EXPECT_EQ(NorvaConnectService::HardwareStatsUpdateBody("", "").find("&uuid="), std::string::npos);
    EXPECT_EQ(NorvaConnectService::HardwareStatsUpdateBody("", "").find("&idfa="), std::string::npos);
    // The ids pass through the same escaping, so the space in "dev id" arrives as a plus.
    EXPECT_NE(NorvaConnectService::HardwareStatsUpdateBody("", "dev id").find("&uuid=dev+id"), std::string::npos);
    EXPECT_NE(NorvaConnectService::HardwareStatsUpdateBody("ad", "dev").find("&idfa=ad"), std::string::npos);
}

// A project that allows statistics: the full report once per installation,
// the update report after more than half an hour away.
class ConnectStatsTest : public ConnectTest
{
protected:
    // The settings are registered with statistics allowed before a report is sent. The hook and
    // the clock capture the fixture, so TearDown has to remove both.
    void SetUp() override
    {
        ConnectTest::SetUp();
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateOnMainThread));
        m_Settings->Reset();
        m_Settings->submitAnalytics = true;
        SetGameManager(kPlayerSettingsIndex, m_Settings);
        SetHardwareStatsPostHookForTests([this](const std::string& page, const std::string& body) {
            m_Posts.push_back(page);
            // Read while the post is being made, so a test can tell whether the report was marked
            // as done before or after sending.
            m_DoneAtPost = PlayerPrefs::GetString(kStatsDonePreference);
            m_Body = body;
        });
        // The report clock counts seconds and is separate from the cloud clock, which counts
        // milliseconds. A test moves it by changing m_Seconds.
        NorvaConnectService::SetStatsClockForTests([this]() { return m_Seconds; });
    }
    // The hooks go first, as they refer to this fixture, and the settings leave the table before
    // they are destroyed.
    void TearDown() override
    {
        NorvaConnectService::SetStatsClockForTests(nullptr);
        SetHardwareStatsPostHookForTests(nullptr);
        SetGameManager(kPlayerSettingsIndex, nullptr);
        DestroyObject(m_Settings);
        ConnectTest::TearDown();
    }

    PlayerSettings* m_Settings = nullptr;
    std::vector<std::string> m_Posts;
    std::string m_DoneAtPost;
    std::string m_Body;
    int64_t m_Seconds = 1000000;
};

TEST_F(ConnectStatsTest, TheFullReportGoesOncePerInstallation)
{
    // A stored "no" does not count as done. The first call sends and stores "yes", which makes the
    // second call do nothing.
    PlayerPrefs::SetString(kStatsDonePreference, "no");
    SendHardwareStats();
    SendHardwareStats();
    EXPECT_EQ(m_Posts, std::vector<std::string>{"HWStats.cgi"});
    // The mark was already "yes" when the post was made, so it is set before sending.
    EXPECT_EQ(m_DoneAtPost, "yes");
    for (const char* piece : {"os=", "&cpu=", "&hash=", "&uuid=", "&platform=8", "&localProjectId="})
        EXPECT_NE(m_Body.find(piece), std::string::npos) << piece;
}

// The limit is strict: 1800 seconds away send nothing, 1801 send the update report.
TEST_F(ConnectStatsTest, TheUpdateReportFollowsMoreThanHalfAnHourAway)
{
    struct Case
    {
        int64_t away;
        bool sent;
    };
    for (const Case& c : {Case{1800, false}, Case{1801, true}})
    {
        // Cleared for each case, so the check after the loop sees just the post of the last one.
        m_Posts.clear();
        NorvaConnectService service;
        service.SetSessionState(kSessionStarted);
        // The cloud clock moves one second and then stands still. The time away passes on the
        // report clock alone, so the session's own half-hour rule plays no part.
        AdvanceCloudClockForTests(1000);
        service.SetSessionState(kSessionPaused);
        EXPECT_EQ(service.GetLastPauseTime(), m_Seconds);
        m_Seconds += c.away;
        service.SetSessionState(kSessionResumed);
        EXPECT_EQ(m_Posts.size(), c.sent ? 1u : 0u) << c.away;
    }
    EXPECT_EQ(m_Posts.back(), "HWStatsUpdate.cgi");
}

// Held (no service runs): what a session start sends about the device.
TEST_F(ConnectStatsTest, AnUpdateOrADebugChangeSendsTheDeviceAgain)
{
    struct Case
    {
        const char* storedApp;
        bool storedDebug;
        const char* expected; // the event types queued, in order
    };
    m_Settings->bundleVersion = "2.0";
    // The application details are cached, so the cache is emptied for the new version to be seen,
    // and again at the end so that later tests do not see 2.0.
    GetApplicationInfoCache().Reset();
    for (const Case& c : {Case{"1.0", false, "appUpdate:2.0,deviceInfo"}, Case{"2.0", true, "deviceInfo"}, Case{"2.0", false, ""}})
    {
        // A new client for each case, so the held events start out empty.
        DestroyNorvaConnectClient();
        NorvaConnectClient& client = GetNorvaConnectClient();
        PersistentValues& values = client.GetValues();
        // The engine version is the current one in each case, so a difference can come from the
        // application version or the debug flag alone.
        values.engine_ver = GetNorvaVersionText();
        values.app_ver = c.storedApp;
        // The hash is built from the stored version and flag, exactly as the earlier run would
        // have had it. It matches today's hash in the third case only.
        values.app_info_hash = AppInfoHash(GetOperatingSystemName(), c.storedApp, GetNorvaVersionText(), false, c.storedDebug, "", "");
        client.SendDeviceInfo(true);
        std::string queued;
        for (const std::string& text : client.CopyHeldEventTexts())
        {
            // The marker is eight characters long, so this is the position of the type's first
            // letter; the 11 below skips the version's marker in the same way.
            const size_t type = text.find("\"type\":\"") + 8;
            queued += (queued.empty() ? "" : ",") + text.substr(type, text.find('"', type) - type);
            const size_t app = text.find("\"app_ver\":\"");
            if (text.find("appUpdate") != std::string::npos && app != std::string::npos)
                queued += ":" + text.substr(app + 11, text.find('"', app + 11) - app - 11);
            EXPECT_EQ(text.find("norva_ver"), std::string::npos) << text;
        }
        EXPECT_EQ(queued, c.expected) << c.storedApp << " " << c.storedDebug;
        // The kept version is brought up to date, so the next start would not announce the same
        // update again.
        EXPECT_EQ(values.app_ver, "2.0");
    }
    GetApplicationInfoCache().Reset();
}

// Reset puts the switches, the game id and the platform mask back to their defaults but leaves the
// analytics test address and the crash report address alone.
TEST(ConnectSettings, DefaultsAndResetRules)
{
    auto* settings = static_cast<NorvaConnectSettings*>(Object::Produce(TypeOf<NorvaConnectSettings>(), 0, kMemManager, kCreateOnMainThread));
    EXPECT_FALSE(settings->m_Enabled);
    EXPECT_TRUE(settings->m_NorvaAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_TRUE(settings->m_NorvaAdsSettings.m_InitializeOnStartup);
    EXPECT_EQ(settings->m_NorvaAdsSettings.m_EnabledPlatforms, 0xFFFFFFFFu);
    // Every member is given a value other than its default, so that the checks after Reset can
    // tell a cleared member from a kept one.
    settings->m_Enabled = true;
    settings->m_NorvaAnalyticsSettings.m_Enabled = true;
    settings->m_NorvaAnalyticsSettings.m_TestConfigUrl = "http://127.0.0.1:1/config";
    settings->m_NorvaAdsSettings.m_IosGameId = "123";
    settings->m_NorvaAdsSettings.m_EnabledPlatforms = 1;
    settings->m_CrashReportingSettings.m_EventUrl = "https://crash.test";
    settings->Reset();
    EXPECT_FALSE(settings->m_Enabled);
    EXPECT_FALSE(settings->m_NorvaAnalyticsSettings.m_Enabled);
    EXPECT_EQ(settings->m_NorvaAnalyticsSettings.m_TestConfigUrl, "http://127.0.0.1:1/config");
    EXPECT_EQ(settings->m_NorvaAdsSettings.m_IosGameId, "");
    EXPECT_EQ(settings->m_NorvaAdsSettings.m_EnabledPlatforms, 0xFFFFFFFFu);
    EXPECT_EQ(settings->m_CrashReportingSettings.m_EventUrl, "https://crash.test");
    DestroyObject(settings);
    DestroyNorvaConnectClient();
}

// Four registrations leave two devices: "cardboard" is not in the enabled list and is ignored, and
// the second "oculus" replaces "OCULUS" and moves behind "Daydream".
TEST(ConnectVRDevices, NamesMatchWithoutCaseAndARegistrationMovesToTheEnd)
{
    // The list is shared by the whole process, so it is cleared before the test and again after
    // it.
    ClearRegisteredVRDevices();
    const std::vector<std::string> enabled = {"Oculus", "daydream"};
    // The descriptor starts zeroed, with the name in its first bytes and a mark in the last one.
    // The mark tells which of two registrations with the same name was kept.
    auto descriptor = [](const char* name, uint8_t mark) {
        VRDeviceDescriptor d{};
        std::strncpy(reinterpret_cast<char*>(d.data()), name, 32);
        d.back() = mark;
        return d;
    };
    RegisterVRDevice(descriptor("OCULUS", 1).data(), enabled);
    RegisterVRDevice(descriptor("Daydream", 2).data(), enabled);
    RegisterVRDevice(descriptor("cardboard", 3).data(), enabled);
    RegisterVRDevice(descriptor("oculus", 4).data(), enabled);
    const std::vector<VRDeviceDescriptor>& devices = GetRegisteredVRDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(VRDeviceName(devices[0].data()), "Daydream");
    EXPECT_EQ(VRDeviceName(devices[1].data()), "oculus");
    EXPECT_EQ(devices[1].back(), 4);
    ClearRegisteredVRDevices();
}
} // namespace

TEST(ConnectDeviceBits, TheFiveBitSetsFollowTheCapsTheRenderThreadAndTheShell)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps and the threading mode are global, so both are saved here and put back at the end
    // for later tests.
    const GraphicsCaps saved = caps;
    const GfxThreadingMode savedMode = GetGfxThreadingMode();
    // All formats are turned off first, so the expected bits depend just on those turned on below
    // and not on the machine.
    std::memset(caps.supportsTextureFormat, 0, sizeof(caps.supportsTextureFormat));
    std::memset(caps.supportsRenderTextureFormat, 0, sizeof(caps.supportsRenderTextureFormat));
    // A format's index is not its bit number: formats 12 and 17 are on here, and the set expected
    // below has bits 0, 1 and 8.
    caps.supportsTextureFormat[12] = caps.supportsTextureFormat[17] = 1;
    caps.supportsRenderTextureFormat[3] = 1;
    caps.npotSupport = 1;
    caps.supportsComputeShaders = caps.supportsInstancing = caps.shadowMapTargetsAreDepthTextures = false;
    caps.supportsSparseTextures = caps.hasHalfVertexInput = caps.supportsLinearRendering = caps.supports3DTextures = false;
    caps.supportsGPUTimerQueries = true;
    caps.supportsDepthTextures = true;
    // The feature bits both cases share, apart from bit 12, which each row adds itself. The
    // threaded mode then differs from the other by bit 15 alone.
    const uint32_t always = 1u | (1u << 4) | (1u << 10) | (1u << 11) | (1u << 14);
    const struct
    {
        GfxThreadingMode mode;
        bool sensors;
        uint32_t gfx;
        // With no sensors bits 1 and 2 remain, which is 0x6; the gyroscope adds bit 0 and the
        // heading bit 3, giving 0xF.
        uint32_t sensorBits;  // bits 0 to 3: gyroscope, two always set, heading
    } cases[] = {
        {kGfxThreadingModeThreaded, true, always | (1u << 12) | (1u << 15), 0xFu},
        {kGfxThreadingModeNonThreaded, false, always | (1u << 12), 0x6u},
    };
    for (const auto& c : cases)
    {
        SetGfxThreadingMode(c.mode);
        ShellEngineHooks hooks = {};
        hooks.isGyroAvailable = [] { return true; };
        hooks.isHeadingAvailable = [] { return true; };
        // Without hooks the shell reports neither sensor. The hooks are local to this round, so
        // they are taken out again before it ends.
        SetShellEngineHooks(c.sensors ? &hooks : nullptr);
        EXPECT_EQ(GetGfxFeatureBits(), c.gfx) << c.mode;
        // Just the lowest four bits are compared; the test makes no statement about the others.
        EXPECT_EQ(GetSensorBits() & 0xFu, c.sensorBits) << c.mode;
        SetShellEngineHooks(nullptr);
    }
    // These three sets do not depend on the threading mode or the hooks as tested here, so they
    // are checked once, while the changed caps are still in place.
    EXPECT_EQ(GetTextureFormatBits(), 1u | (1u << 1) | (1u << 8));
    EXPECT_EQ(GetRenderTextureFormatBits(), 1u | (1u << 2));
    EXPECT_EQ(GetPlatformFlagBits(), (1u << 6) | (1u << 11) | (1u << 24) | (1u << 30) | (1u << 31));
    caps = saved;
    SetGfxThreadingMode(savedMode);
}
