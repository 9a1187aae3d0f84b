/*
 * Runs a cloud service end to end against a loopback HTTP server: queued events gather into
 * blocks, a closed block becomes a folder in the archive, and the dispatcher posts it in batches
 * and removes the folder once it was delivered. Progress needs services.Update, which the Pump
 * helper calls until a condition holds, while waits between requests are stepped through with a
 * test clock. A session must be started before events are queued, and sending starts with
 * Configure. Tests that watch the order of steps on the worker drain it explicitly first.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <atomic>
#include <regex>

#include "Runtime/services/DataDispatcher.h"
#include "Runtime/shell/WebConnection.h"
#include "Tests/Runtime/services/CloudTestSupport.h"
#include "Tests/Runtime/web/LoopbackServer.h"

using namespace CloudTests;

namespace
{
// Answering false refuses the deletion of whichever folder is asked about.
bool RefuseDeletes(const std::string&)
{
    return false;
}

// A running analytics service posting format 1 to the loopback server.
class CloudDispatchTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // One scripted answer is enough for many requests, since the last one repeats: the batch
        // tests below get 200 for every post.
        server.Script("/events", {{200, ""}});
    }
    void TearDown() override
    {
        // The filter is global and would otherwise reach into the tests that follow.
        SetCloudFolderDeleteFilterForTests(nullptr);
        services.ReleaseAll();
        CloudTest::TearDown();
    }
    // Initialises, opens the session, then configures, in that order. The header text ends up as
    // the "header" member of each body, blockLimit is the number of events that closes a block,
    // and maxPerRequest cuts a closed block into batches. Without delays a failed batch waits 60
    // seconds.
    CloudService* Start(const std::string& path, int32_t maxPerRequest, int32_t blockLimit, std::vector<int32_t> delays = {})
    {
        service = services.GetCloudService(kCloudServiceAnalytics);
        // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(service->Initialize("cloudtest", 0));
        config.format1Url = server.Url(path);
        config.maxPerRequest = maxPerRequest;
        config.retryDelays = std::move(delays);
        EXPECT_TRUE(service->StartSession(header, blockLimit, 300));
        EXPECT_TRUE(service->Configure(config, {{"userid", "u1"}}));
        return service;
    }
    // Numbers the events from 0, so a body shows both order and gaps. The flags go on the last
    // event alone: a close flag on an earlier one would split the group into two blocks. Needs the
    // service member to be set.
    void Queue(int count, uint32_t lastFlags = 0)
    {
        for (int i = 0; i < count; ++i)
        {
            EventEntry* entry = EventEntry::Create("{\"i\":" + std::to_string(i) + "}", i == count - 1 ? lastFlags : 0);
            EXPECT_TRUE(service->QueueEvent(entry));
            // Queueing does not use up the caller's reference, so it is given back here.
            entry->Release();
        }
    }
    // Waits for at least this many, as one update may let more through; tests that care about the
    // exact number check it afterwards.
    bool WaitForRequests(const std::string& path, size_t count)
    {
        return Pump(services, [&]() { return server.RequestCount(path) >= count; });
    }
    // The pending delay is in seconds, while the test clock is advanced in milliseconds.
    bool WaitForDelay(int32_t delay)
    {
        return Pump(services, [&]() { return service->GetDispatcher().GetPendingDelay() == delay; });
    }

    // Declared before the services, so it is destroyed after them and a request still under way
    // has a server to talk to.
    LoopbackServer server;
    CloudServiceSet services;
    CloudService* service = nullptr;
    DataDispatcherConfig config;
    std::string header = "{\"sessionid\":\"42\"}";
};
} // namespace

TEST_F(CloudDispatchTest, ABlockGoesOutInBatchesAndItsFolderGoesAfterTheLast)
{
    // The 70th event reaches the block limit and closes the block, which then goes out as 30, 30
    // and 10 events.
    Start("/events", 30, 70);
    Queue(70);
    ASSERT_TRUE(WaitForRequests("/events", 3));
    // The third request is counted when it arrives, before its answer was handled, so the folder
    // and the idle state need a wait of their own.
    ASSERT_TRUE(Pump(services, [&]() { return Subfolders(Archive()).empty() && service->GetDispatcher().IsIdle(); }));
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const char* counts[] = {"30", "30", "10"};
    int next = 0;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const LoopbackRequest& request = requests[i];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.Header("event_count"), counts[i]);
        // The block id is computed from the body, so batches of one block carry different ids.
        EXPECT_EQ(request.Header("data_block_id"), DataBlockId(request.body));
        EXPECT_TRUE(std::regex_match(request.Header("data_block_id"), std::regex("^[0-9a-f]{32}$")));
        // The count includes the first attempt: 1 means the batch was not sent before.
        EXPECT_EQ(request.Header("data_retry_count"), "1");
        EXPECT_EQ(request.Header("expired_session_dropped"), "0");
        EXPECT_EQ(request.Header("continuous_request"), std::to_string(i + 1));
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_EQ(request.Header("Accept"), "*/*");
        EXPECT_EQ(request.Header("userid"), "u1");
        rapidjson::Document body;
        body.Parse(request.body.c_str());
        ASSERT_FALSE(body.HasParseError()) << request.body;
        EXPECT_EQ(body["header"]["sessionid"], "42");
        // next runs on across the batches, so a lost, repeated or reordered event shows up as a
        // mismatch.
        for (const rapidjson::Value& event : body["events"].GetArray())
            EXPECT_EQ(event["i"].GetInt(), next++);
    }
    EXPECT_EQ(next, 70);
}

// Each failure moves one step along the delay list and the last step repeats. The first failure
// already leaves the 1 second entry behind and waits 2; the fifth and sixth both wait 300. A reset
// goes back to the first entry.
TEST_F(CloudDispatchTest, FailuresWaitTheConfiguredDelaysAndAResetShortensTheWait)
{
    server.Script("/fail", {{500, ""}});
    Start("/fail", 30, 300, {1, 2, 30, 60, 120, 300});
    Queue(1, kEventEntryCloseBlock);
    ASSERT_TRUE(WaitForRequests("/fail", 1));
    const int32_t waits[] = {2, 30, 60, 120, 300, 300};
    for (size_t i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(WaitForDelay(waits[i])) << "attempt " << i + 1;
        // The sixth wait is looked at but not sat out, which leaves six requests and a pending
        // delay for the reset below.
        if (i == 5)
            break;
        // Not a second early.
        AdvanceCloudClockForTests(waits[i] * 1000 - 1000);
        // With a wait of 2 the clock has moved 1000 ms here, so this update must not send; the
        // next 1000 ms make the wait complete.
        services.Update();
        EXPECT_EQ(server.RequestCount("/fail"), i + 1);
        AdvanceCloudClockForTests(1000);
        ASSERT_TRUE(WaitForRequests("/fail", i + 2));
    }
    const std::vector<LoopbackRequest> requests = server.Requests();
    for (size_t i = 0; i < requests.size(); ++i)
    {
        EXPECT_EQ(requests[i].Header("data_retry_count"), std::to_string(i + 1));
        // A repeated batch is the same text again, which also keeps its block id the same.
        EXPECT_EQ(requests[i].body, requests[0].body);
    }
    service->ResetRetryDelay();
    EXPECT_EQ(service->GetDispatcher().GetPendingDelay(), 1);
    // Nothing was delivered, so the block is still on disk.
    EXPECT_EQ(Subfolders(Archive()).size(), 1u);
}

// A 404 would come back on every attempt, so the batch is finished with: its folder goes and no
// retry is planned. Were it a failure, the configured delay of 5 would be pending.
TEST_F(CloudDispatchTest, AClientErrorCountsAsDelivered)
{
    server.Script("/gone", {{404, ""}});
    Start("/gone", 30, 300, {5});
    Queue(3, kEventEntryCloseBlock);
    ASSERT_TRUE(WaitForRequests("/gone", 1));
    ASSERT_TRUE(Pump(services, [&]() { return Subfolders(Archive()).empty() && service->GetDispatcher().IsIdle(); }));
    EXPECT_EQ(service->GetDispatcher().GetPendingDelay(), 0);
    EXPECT_EQ(server.RequestCount("/gone"), 1u);
}

// One event per request turns a block of 21 into 21 requests. Twenty go out back to back, then a
// pause of 60 seconds holds the last one.
TEST_F(CloudDispatchTest, TheTwentyFirstRequestInARowWaitsForThePause)
{
    Start("/events", 1, 21);
    Queue(21);
    ASSERT_TRUE(WaitForRequests("/events", 20));
    ASSERT_TRUE(WaitForDelay(60));
    EXPECT_EQ(server.RequestCount("/events"), 20u);
    EXPECT_EQ(server.Requests()[19].Header("continuous_request"), "20");
    AdvanceCloudClockForTests(60000);
    ASSERT_TRUE(WaitForRequests("/events", 21));
    // The pause starts a new run, so the counter is back at 1. It is no retry either, so the retry
    // count stays 1.
    EXPECT_EQ(server.Requests()[20].Header("continuous_request"), "1");
    EXPECT_EQ(server.Requests()[20].Header("data_retry_count"), "1");
}

// Archive folders are judged by the time in their name. One 31 days old is dropped unsent and
// counted, and the count travels in a header of the next batch.
TEST_F(CloudDispatchTest, OldArchivedBlocksExpireAndAreCounted)
{
    service = services.GetCloudService(kCloudServiceAnalytics);
    ASSERT_TRUE(service->Initialize("cloudtest", 0));
    const uint64_t old = static_cast<uint64_t>(kStartMs / 1000 - 31 * 86400);
    // A folder name is the time in seconds times 100000 plus a sequence number, then a dot and
    // eight hex digits. Here the sequence is 3.
    const std::string expired = std::to_string(old * 100000 + 3) + ".00000000";
    std::filesystem::create_directories(Archive() / expired);
    WriteText(Archive() / expired / "e", "{\"old\":1}\n");
    WriteText(Archive() / expired / "s", "{}");
    config.format1Url = server.Url("/events");
    config.maxPerRequest = 30;
    // No session is open yet: configuring is enough to have the archive worked through.
    ASSERT_TRUE(service->Configure(config, {}));
    ASSERT_TRUE(Pump(services, [&]() { return Subfolders(Archive()).empty(); }));
    EXPECT_EQ(server.RequestCount("/"), 0u);

    // The drop is told with the next batch.
    ASSERT_TRUE(service->StartSession("", 300, 300));
    Queue(1, kEventEntryCloseBlock);
    ASSERT_TRUE(WaitForRequests("/events", 1));
    EXPECT_EQ(server.Requests()[0].Header("expired_session_dropped"), "1");
    // A session started with an empty header gives a body without the "header" member.
    EXPECT_EQ(server.Requests()[0].body, "{\"events\":[{\"i\":0}]}");

    // A block a day old is sent.
    const std::string fresh = std::to_string(static_cast<uint64_t>(kStartMs / 1000 - 86400) * 100000 + 4) + ".00000000";
    // Moved in whole, so the dispatcher never sees it half made.
    std::filesystem::create_directories(m_Root / fresh);
    WriteText(m_Root / fresh / "e", "{\"old\":2}\n");
    std::filesystem::rename(m_Root / fresh, Archive() / fresh);
    // No block is open, but the flush makes the dispatcher look at the archive again and find the
    // new folder.
    ASSERT_TRUE(service->Flush());
    ASSERT_TRUE(WaitForRequests("/events", 2));
    // The drop was reported with the batch before, so the count starts again from 0.
    EXPECT_EQ(server.Requests()[1].Header("expired_session_dropped"), "0");
    EXPECT_EQ(server.Requests()[1].body, "{\"events\":[{\"old\":2}]}");
}

TEST_F(CloudDispatchTest, TheFolderBeingWrittenIsNeverTakenFromTheArchive)
{
    Start("/events", 30, 300);
    // The save flag writes the block to disk but leaves it open for more events, so its folder is
    // in the archive while the producer still owns it.
    Queue(1, kEventEntrySaveBlock);
    ASSERT_TRUE(DrainWorker(*service));
    ASSERT_EQ(Subfolders(Archive()).size(), 1u);
    // Asks for the next block by hand. Sending the open one would deliver events that are saved
    // again later.
    service->GetDispatcher().ScheduleSendNextBlock();
    ASSERT_TRUE(DrainWorker(*service));
    for (int i = 0; i < 20; ++i)
        services.Update();
    EXPECT_EQ(server.RequestCount("/"), 0u);
    EXPECT_EQ(Subfolders(Archive()).size(), 1u);
}

TEST_F(CloudDispatchTest, AnUndeletableFolderIsReportedOnce)
{
    // Must be in place before the block is delivered, as the deletion follows the answer.
    SetCloudFolderDeleteFilterForTests(&RefuseDeletes);
    Start("/events", 30, 300);
    Queue(2, kEventEntryCloseBlock);
    // The first request carries both events in one batch, the second is the report about the
    // folder.
    ASSERT_TRUE(WaitForRequests("/events", 2));
    ASSERT_TRUE(Pump(services, [&]() { return service->GetDispatcher().IsIdle(); }));
    // Gives a second report or a repeated batch the chance to appear; the folder is still in the
    // archive and could be picked up again.
    for (int i = 0; i < 20; ++i)
        services.Update();
    ASSERT_TRUE(DrainWorker(*service));
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    rapidjson::Document report;
    report.Parse(requests[1].body.c_str());
    ASSERT_FALSE(report.HasParseError()) << requests[1].body;
    const rapidjson::Value& params = report["events"][0]["custom_params"];
    EXPECT_STREQ(report["events"][0]["name"].GetString(), "delete_failed");
    EXPECT_STREQ(params["path"].GetString(), "Norva/cloudtest/Analytics/ArchivedEvents");
    const std::vector<std::string> folders = Subfolders(Archive());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(params["folder"].GetString(), folders[0]);
    EXPECT_TRUE(std::filesystem::exists(Archive() / folders[0] / "d"));
    EXPECT_EQ(requests[1].Header("event_count"), "1");
}

TEST_F(CloudDispatchTest, HostileAndManyArchiveFoldersAreScannedAndCleared)
{
    service = services.GetCloudService(kCloudServiceAnalytics);
    ASSERT_TRUE(service->Initialize("cloudtest", 0));
    // Names that do not follow the block pattern, among them a number too large for 64 bits, a
    // regex character and a line feed. They must be cleared, not stop the scan.
    const char* hostile[] = {"abc", "(", "99999999999999999999999999.zz", ".hidden", "1.2.3", "0.00000000", "x\ny"};
    for (const char* name : hostile)
        std::filesystem::create_directories(Archive() / name);
    // 170000000000000 divided by 100000 is 1700000000 seconds. These folders have valid names but
    // no files, so there is nothing in them to send.
    for (int i = 0; i < 2000; ++i)
        std::filesystem::create_directories(Archive() / (std::to_string(170000000000000 + i) + ".00000000"));
    WriteText(Archive() / "a-file", "not a folder");
    config.format1Url = server.Url("/events");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(service->Configure(config, {}));
    ASSERT_TRUE(Pump(services, [&]() { return Subfolders(Archive()).empty() && service->GetDispatcher().IsIdle(); }, 60));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(server.RequestCount("/"), 0u);
    // The clearing is for folders; a plain file in the archive is left alone.
    EXPECT_TRUE(std::filesystem::exists(Archive() / "a-file"));
}

TEST_F(CloudDispatchTest, ASecondConfigureKeepsTheFixedHeadersAndAnEmptyAddressSendsNothing)
{
    service = services.GetCloudService(kCloudServiceAnalytics);
    ASSERT_TRUE(service->Initialize("cloudtest", 0));
    ASSERT_TRUE(service->StartSession("", 300, 300));
    // The address is still empty here. The batch is not sent but put back for 60 seconds, as after
    // a failure.
    ASSERT_TRUE(service->Configure(config, {}));
    Queue(1, kEventEntryCloseBlock);
    ASSERT_TRUE(DrainWorker(*service));
    for (int i = 0; i < 10; ++i)
        services.Update();
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_EQ(service->GetDispatcher().GetPendingDelay(), 60);

    config.format1Url = server.Url("/events");
    // The second call replaces the address and the caller's headers, while the built-in ones stay.
    // The running wait is not cut short, so the clock has to pass it.
    ASSERT_TRUE(service->Configure(config, {{"userid", "u2"}}));
    AdvanceCloudClockForTests(60000);
    ASSERT_TRUE(WaitForRequests("/events", 1));
    const LoopbackRequest request = server.Requests()[0];
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_EQ(request.Header("userid"), "u2");
    EXPECT_EQ(request.body, "{\"events\":[{\"i\":0}]}");
}

TEST_F(CloudDispatchTest, EventsQueuedWhileTheServerIsDownGoOutAfterARestart)
{
    UseRealCloudClock();
    uint16_t deadPort = 0;
    {
        // Lives just long enough to be given a port; once it is gone, connections to that port
        // find no server.
        LoopbackServer gone;
        deadPort = gone.Port();
    }
    service = services.GetCloudService(kCloudServiceAnalytics);
    ASSERT_TRUE(service->Initialize("cloudtest", 0));
    config.format1Url = "http://127.0.0.1:" + std::to_string(deadPort) + "/events";
    config.maxPerRequest = 30;
    ASSERT_TRUE(service->StartSession(header, 300, 300));
    ASSERT_TRUE(service->Configure(config, {}));
    // Five events are far below the limit of 300, so the block stays open until StopSession closes
    // it.
    Queue(5);
    for (int i = 0; i < 20; ++i)
        services.Update();
    ASSERT_TRUE(service->StopSession());
    // After the release the events exist on disk alone, one per line.
    services.ReleaseAll();
    const std::vector<std::string> folders = Subfolders(Archive());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadText(Archive() / folders[0] / "e"), "{\"i\":0}\n{\"i\":1}\n{\"i\":2}\n{\"i\":3}\n{\"i\":4}\n");

    // A second set stands for the next run of the program. It opens no session, so the header in
    // the body below can have come from the archived folder only.
    CloudServiceSet again;
    CloudService* restarted = again.GetCloudService(kCloudServiceAnalytics);
    ASSERT_TRUE(restarted->Initialize("cloudtest", 0));
    config.format1Url = server.Url("/events");
    ASSERT_TRUE(restarted->Configure(config, {}));
    ASSERT_TRUE(Pump(again, [&]() { return server.RequestCount("/events") == 1 && Subfolders(Archive()).empty(); }));
    const LoopbackRequest request = server.Requests()[0];
    EXPECT_EQ(request.Header("event_count"), "5");
    EXPECT_EQ(request.body, "{\"header\":" + header + ",\"events\":[{\"i\":0},{\"i\":1},{\"i\":2},{\"i\":3},{\"i\":4}]}");
    // TearDown releases the fixture's own set, so this one has to be released here.
    again.ReleaseAll();
}

// Stopped while a batch waits for its answer (a client going down) and
// started again (the next client), the dispatcher stays busy with that batch:
// the block that is ready next waits its turn, and each answer counts against
// its own block.
TEST_F(CloudDispatchTest, ABatchInFlightWhenTheDispatchStopsKeepsItsPlaceAfterARestart)
{
    // The first answer is held back so that the stop, the flush and the restart happen while the
    // batch is in flight.
    server.Script("/events", {{200, "", 300}, {200, ""}});
    Start("/events", 30, 300);
    Queue(2, kEventEntryCloseBlock);
    ASSERT_TRUE(WaitForRequests("/events", 1));
    // The answer is still on its way: the stop and the flush's pass run first.
    ASSERT_TRUE(service->StopDispatch());
    ASSERT_TRUE(service->Flush());
    ASSERT_TRUE(DrainWorker(*service));
    // A stop does not forget the batch in flight. If the dispatcher were idle now, the restart
    // could send the same block a second time.
    EXPECT_FALSE(service->GetDispatcher().IsIdle());
    ASSERT_TRUE(service->Configure(config, {}));
    EventEntry* entry = EventEntry::Create("{\"j\":0}", kEventEntryCloseBlock);
    EXPECT_TRUE(service->QueueEvent(entry));
    entry->Release();
    ASSERT_TRUE(Pump(services, [&]() {
        return server.RequestCount("/events") >= 2 && Subfolders(Archive()).empty() && service->GetDispatcher().IsIdle();
    })) << server.RequestCount("/events") << " requests";
    const std::vector<LoopbackRequest> requests = server.Requests();
    // Exactly two: the first block was not repeated, and its answer did not count for the second.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "{\"header\":" + header + ",\"events\":[{\"i\":0},{\"i\":1}]}");
    EXPECT_EQ(requests[1].body, "{\"header\":" + header + ",\"events\":[{\"j\":0}]}");
}

namespace
{
// The transport bounds of a test, put back afterwards.
class TransportLimitsScope
{
public:
    // The current limits are saved in the initialiser, before the body replaces them. As the
    // destructor restores them, an assertion that leaves the test early does so too.
    explicit TransportLimitsScope(const WebTransportLimits& limits) : m_Saved(GetWebTransportLimits()) { SetWebTransportLimits(limits); }
    ~TransportLimitsScope() { SetWebTransportLimits(m_Saved); }

private:
    WebTransportLimits m_Saved;
};

// Counts finished downloads whatever their outcome. The counter is atomic so that the test may
// read it whichever thread reports.
struct CountingFiles : ICloudServiceHandlerListener
{
    std::atomic<int> finished{0};
    void OnDownloadFinished(const std::string&, const std::string&, bool, uint32_t) override { ++finished; }
    void OnFileRead(const CloudReadRequest&, const std::string&, bool) override {}
};
} // namespace

TEST_F(CloudDispatchTest, HostileServersEndWithinTheTransportBounds)
{
    WebTransportLimits limits;
    limits.headerTimeoutSeconds = 2.0;
    limits.maxBodyBytes = 4 * 1024 * 1024;
    limits.maxHeaderBytes = 32 * 1024;
    limits.maxTransferSeconds = 3.0;
    TransportLimitsScope scope(limits);
    server.Script("/stalled", {{200, "", 8000, false}});
    server.Script("/silent", {{200, "", 0, true}});
    service = services.GetCloudService(kCloudServiceAnalytics);
    ASSERT_TRUE(service->Initialize("cloudtest", 0));
    CountingFiles files;
    service->SetListener(&files);
    const auto start = std::chrono::steady_clock::now();
    // Downloads run one after another, so a single one that did not end would block the rest. At 3
    // seconds each, five need about 15, well below the 30 checked.
    for (const char* path : {"/endless", "/hugeheaders", "/slowloris", "/stalled", "/silent"})
        ASSERT_TRUE(service->DownloadFile("hostile", server.Url(path)));
    ASSERT_TRUE(Pump(services, [&]() { return files.finished == 5; }, 60));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    // A batch to a silent server waits to be sent again, and the block stays.
    config.format1Url = server.Url("/silent");
    ASSERT_TRUE(service->StartSession("", 300, 300));
    ASSERT_TRUE(service->Configure(config, {}));
    Queue(1, kEventEntryCloseBlock);
    // No delays are configured, so the failed batch waits the default 60 seconds.
    ASSERT_TRUE(WaitForDelay(60));
    EXPECT_EQ(Subfolders(Archive()).size(), 1u);
}
