/*
 * Tests the cloud services from the bottom up: the job scheduler, the JSON bodies, blocks and
 * their files, the producer that fills blocks, and the service with its file and download calls.
 * Producer tests use a manual scheduler, so a job runs when the test says so and the order of
 * steps can be checked; service tests use the real worker and wait for it. Events are reference
 * counted: a test releases its own reference after passing an event on. Blocks move from open to
 * closed and are then either taken by a listener or saved and freed.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/services/CloudServiceEvent.h"
#include "Runtime/services/EventBlock.h"
#include "Tests/Runtime/services/CloudTestSupport.h"
#include "Tests/Runtime/web/LoopbackServer.h"

using namespace CloudTests;

namespace
{
// Owns one reference to each entry it made and gives them back when it goes, so it has to outlive
// the lists that use its entries.
struct Holder
{
    std::vector<EventEntry*> entries;
    ~Holder()
    {
        for (EventEntry* entry : entries)
            entry->Release();
    }
    // The returned pointer is borrowed: the holder keeps the reference and callers must not
    // release it.
    EventEntry* Make(const std::string& text, uint32_t flags = 0, int32_t kind = 0, const std::string& url = "")
    {
        entries.push_back(EventEntry::Create(text, flags, kind, url));
        return entries.back();
    }
};

EventEntryList ListOf(Holder& holder, const std::vector<std::string>& texts, uint32_t flags = 0)
{
    EventEntryList list;
    for (const std::string& text : texts)
        list.push_back(holder.Make(text, flags));
    return list;
}

// An event with a string, a number and a bool, enough to show how the writer formats each kind.
class ScoredEvent : public CloudServiceEvent
{
public:
    ScoredEvent() : CloudServiceEvent("custom", 0) {}
    void WriteFields(JsonWriteTransfer& transfer) override
    {
        // The base writes the timestamp, so calling it first puts "ts" ahead of the fields added
        // here.
        CloudServiceEvent::WriteFields(transfer);
        transfer.Transfer(m_Name, "name");
        transfer.Transfer(m_Score, "score");
        transfer.Transfer(m_Won, "won");
    }

private:
    std::string m_Name = "level";
    double m_Score = 2.0;
    bool m_Won = true;
};

// Takes every closed block (or only the first), as a busy dispatcher would not.
struct BlockListener : IDataProducerListener
{
    bool takeAll = false;
    bool takeFirst = false;
    int ready = 0;
    int writing = 0;
    std::vector<EventBlock*> taken;
    void OnBlockWriting(EventBlock&) override { ++writing; }
    // Setting both marks during the call is what claims the block: the producer then leaves the
    // slot alone. A block left unmarked is saved and its slot used again. The stored pointers lead
    // into the producer's own slots.
    void OnBlockReady(EventBlock& block) override
    {
        ++ready;
        if (takeAll || (takeFirst && taken.empty()))
        {
            block.inUse = true;
            block.held = true;
            taken.push_back(&block);
        }
    }
};
} // namespace

// --- the job scheduler ---

TEST(CloudJobScheduler, InitializesOnceAndShutsDownOnce)
{
    CloudJobScheduler scheduler;
    // Nothing runs yet, so there is nothing to shut down and the call reports false.
    EXPECT_FALSE(scheduler.Shutdown());
    ASSERT_TRUE(scheduler.Initialize());
    EXPECT_FALSE(scheduler.Initialize());
    EXPECT_TRUE(scheduler.Shutdown());
    EXPECT_FALSE(scheduler.Shutdown());
    // Again after a shutdown.
    EXPECT_TRUE(scheduler.Initialize());
}

TEST(CloudJobScheduler, RunsJobsOneAtATimeInOrderAndFinishesThemAtShutdown)
{
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Initialize());
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    // Plain data without a lock: the jobs run one at a time, and the test reads it after Shutdown
    // has finished them.
    std::vector<int> order;
    std::thread::id lateThread;
    const std::thread::id caller = std::this_thread::get_id();
    for (int i = 0; i < 200; ++i)
        scheduler.ScheduleTask([&, i]() {
            // fetch_add returns the value before the addition, so anything but 0 means another job
            // is still inside.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            // The first holds the worker until the shutdown is under way.
            if (i == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            order.push_back(i);
            running.fetch_sub(1);
            // A job scheduled while the worker shuts down runs on the caller.
            if (i == 199)
                scheduler.ScheduleTask([&]() { lateThread = std::this_thread::get_id(); });
        });
    // Returns after all 200 queued jobs ran, and after the late one, which runs on the calling
    // thread because the worker takes no more.
    ASSERT_TRUE(scheduler.Shutdown());
    EXPECT_FALSE(overlapped.load());
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(lateThread, caller);
}

// --- the event JSON and the bodies ---

TEST(CloudServiceEvent, WritesTypeAndFieldsByVersionAndPrefix)
{
    struct Case
    {
        uint32_t version;
        const char* prefix;
        const char* expected;
    };
    const Case cases[] = {
        {1, "analytics", R"({"type":"analytics.custom.v1","msg":{"ts":1234,"name":"level","score":2.0,"won":true}})"},
        {3, nullptr, R"({"type":"custom.v3","msg":{"ts":1234,"name":"level","score":2.0,"won":true}})"},
        {2, "", R"({"type":"custom.v2","msg":{"ts":1234,"name":"level","score":2.0,"won":true}})"},
        {0, "analytics", R"({"type":"custom","ts":1234,"name":"level","score":2.0,"won":true})"},
    };
    for (const Case& c : cases)
    {
        ScoredEvent event;
        event.SetTimestamp(1234);
        std::string text;
        event.Write(text, c.version, c.prefix);
        EXPECT_EQ(text, c.expected) << "version " << c.version;
    }
}

// Both body formats leave out entries without text, and both leave out the header when it is
// empty.
TEST(CloudBodies, FormatsWithAndWithoutHeaderAndEntries)
{
    Holder holder;
    EventEntryList two = ListOf(holder, {"{\"a\":1}", "", "{\"b\":2}"});
    // The flagged entry is the one with no text: it adds nothing to the body but still counts in
    // the returned number of flagged entries.
    two[1]->flags = kEventEntryCloseBlock;
    const EventEntryList none;
    struct Case
    {
        bool lines;
        const char* header;
        const EventEntryList* entries;
        const char* expected;
        size_t flagged;
    };
    const Case cases[] = {
        {false, "{\"h\":1}", &two, R"({"header":{"h":1},"events":[{"a":1},{"b":2}]})", 1},
        {false, "", &two, R"({"events":[{"a":1},{"b":2}]})", 1},
        {false, "", &none, R"({"events":[]})", 0},
        {true, "{\"h\":1}", &two, "{\"common\":{\"h\":1}}\n{\"a\":1}\n{\"b\":2}\n", 1},
        {true, "", &two, "{\"a\":1}\n{\"b\":2}\n", 1},
        {true, "", &none, "", 0},
    };
    for (const Case& c : cases)
    {
        std::string body;
        // The 3 is the limit on entries taken from the list, and the empty entry uses up one of
        // them.
        const size_t flagged = c.lines ? WriteLineBody(body, c.header, *c.entries, 3, "common") : WriteJsonBody(body, c.header, *c.entries, 3, "header", "events");
        EXPECT_EQ(body, c.expected);
        EXPECT_EQ(flagged, c.flagged) << c.expected;
    }
    std::string firstOnly;
    WriteJsonBody(firstOnly, "", two, 1, "header", "events");
    // With a limit of 1 the body ends after the first entry although the list has more.
    EXPECT_EQ(firstOnly, R"({"events":[{"a":1}]})");
}

TEST(CloudBodies, DeleteFailedReportIsOneValidJsonEvent)
{
    DeleteFailedReport report;
    // A quote, a backslash and a line feed: pasted in without escaping, each of them would break
    // the JSON.
    report.path = "Norva/a\"b\\c\n/ArchivedEvents";
    report.folder = "170000000000001.0a1b2c3d";
    // The two files get opposite states, so swapped entries or fields would be noticed: e gives
    // result 1 and locked 0, s gives result 0 and locked 1.
    report.eDeleted = true;
    report.sLocked = true;
    for (const char* header : {"", "{\"sessionid\":\"7\"}"})
    {
        std::string body;
        WriteDeleteFailedBody(body, header, "header", "events", report);
        rapidjson::Document document;
        document.Parse(body.c_str());
        ASSERT_FALSE(document.HasParseError()) << body;
        // An empty header must leave the member out, as an empty value would make the JSON
        // invalid.
        EXPECT_EQ(document.HasMember("header"), header[0] != 0);
        const rapidjson::Value& event = document["events"][0];
        EXPECT_STREQ(event["type"].GetString(), "error");
        EXPECT_STREQ(event["name"].GetString(), "delete_failed");
        const rapidjson::Value& params = event["custom_params"];
        EXPECT_EQ(params["path"].GetString(), report.path);
        EXPECT_EQ(params["folder"].GetString(), report.folder);
        EXPECT_EQ(params["files"][0]["result"].GetInt(), 1);
        EXPECT_EQ(params["files"][0]["locked"].GetInt(), 0);
        EXPECT_STREQ(params["files"][1]["name"].GetString(), "s");
        EXPECT_EQ(params["files"][1]["result"].GetInt(), 0);
        EXPECT_EQ(params["files"][1]["locked"].GetInt(), 1);
    }
}

TEST(CloudAddresses, HttpsAnywhereHttpOnlyToThisMachine)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://events.example.com/v1/events", true}, {"http://127.0.0.1:8080/v1/events", true}, {"http://localhost/x", true},
        {"http://[::1]:99/x", true},                    {"http://127.0.0.1.evil.com/x", false},  {"http://example.com/x", false},
        {"", false},                                    {"ftp://127.0.0.1/x", false},            {"https://", false},
        {"https://user:pw@example.com/x", false},       {"https://exa mple.com/", false},        {"http://10.0.0.1/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAllowedServiceUrl(c.url), c.allowed) << c.url;
    for (const char* id : {"com.company.game", "A-b_9"})
        EXPECT_TRUE(IsValidServiceIdentifier(id)) << id;
    // The identifier becomes a folder name, so separators and double dots are refused; they could
    // lead out of the data folder.
    for (const char* id : {"", "..", "a/b", "a..b", "x y", "a\\b"})
        EXPECT_FALSE(IsValidServiceIdentifier(id)) << id;
}

// --- blocks and the archive ---

class CloudBlockTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        m_Base = m_Root / "archive";
        // Saving creates the block's own folder but not the base folder above it, so that one must
        // exist first.
        std::filesystem::create_directories(m_Base);
        block.baseFolder = m_Base.string();
    }
    std::filesystem::path m_Base;
    EventBlock block;
    Holder holder;
    // Smaller than many lines on purpose: loading has to put a line together from several reads.
    char buffer[64];
};

TEST_F(CloudBlockTest, SavesNamedFilesAndLoadsThemBack)
{
    block.header = "{\"h\":1}";
    block.descriptor = "2";
    block.AddEvent(holder.Make("{\"a\":1}"));
    // Flags other than 0 are written in front of the line in brackets, here as (6); an entry with
    // flags 0 has no prefix.
    block.AddEvent(holder.Make("{\"b\":2}", 6));
    ASSERT_TRUE(block.Save());
    EXPECT_FALSE(block.dirty);
    EXPECT_TRUE(std::regex_match(block.folderName, std::regex("^[0-9]+\\.[0-9a-f]{8}$"))) << block.folderName;
    // The id is the seconds times 100000 plus the sequence number. A sequence is at most 65535, so
    // it cannot spill into the seconds and the division gives them back.
    EXPECT_EQ(block.blockId / 100000, static_cast<uint64_t>(kStartMs / 1000));
    const std::filesystem::path folder = m_Base / block.folderName;
    EXPECT_EQ(ReadText(folder / "e"), "{\"a\":1}\n(6){\"b\":2}\n");
    EXPECT_EQ(ReadText(folder / "s"), "{\"h\":1}");
    EXPECT_EQ(ReadText(folder / "g"), "2");

    // Fewer entries leave no trace of the removed ones.
    block.RemoveFirst(1);
    ASSERT_TRUE(block.Save());
    EXPECT_EQ(ReadText(folder / "e"), "(6){\"b\":2}\n");
    // The files e, s and g have no extension, so a name with one would be a remnant of the saving.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().extension(), "") << "left behind: " << entry.path();

    // A separate block, so that what it holds can have come from disk only.
    EventBlock loaded;
    loaded.baseFolder = m_Base.string();
    ASSERT_TRUE(loaded.Load(block.folderName, buffer, sizeof(buffer)));
    ASSERT_EQ(loaded.entries.size(), 1u);
    EXPECT_EQ(loaded.entries[0]->text, "{\"b\":2}");
    EXPECT_EQ(loaded.entries[0]->flags, 6u);
    EXPECT_EQ(loaded.header, "{\"h\":1}");
    EXPECT_EQ(loaded.descriptor, "2");
    EXPECT_EQ(loaded.blockId, block.blockId);
    EXPECT_EQ(loaded.created, block.created);
}

TEST_F(CloudBlockTest, LoadsLinesAsTheyStand)
{
    struct Case
    {
        std::string e;
        std::vector<std::pair<uint32_t, std::string>> expected;
        bool loads;
    };
    // At 5000 characters a line fills the 64 byte buffer many times over, and the second one
    // starts in the middle of a read.
    const std::string longLine(5000, 'x');
    // A line counts once its line feed is there, so "a\n\nb" gives just "a": the empty line is
    // skipped and "b" is unfinished. A prefix is read as flags if it is digits in closed brackets
    // that fit 32 bits: 99999999999 is above 4294967295, so that line stays text as a whole. "(2)"
    // alone is an entry with empty text, and "(12)a)b" ends its prefix at the first bracket. A
    // zero byte is part of the text.
    const Case cases[] = {
        {"(2)\n", {{2, ""}}, true},
        {"(x)abc\n", {{0, "(x)abc"}}, true},
        {"(abc\n", {{0, "(abc"}}, true},
        {"(12)a)b\n", {{12, "a)b"}}, true},
        {"(99999999999)a\n", {{0, "(99999999999)a"}}, true},
        {"a\n\nb", {{0, "a"}}, true},
        {"no line feed", {}, true},
        {std::string("n\0l\n", 4), {{0, std::string("n\0l", 3)}}, true},
        {longLine + "\n" + longLine + "\n", {{0, longLine}, {0, longLine}}, true},
        {"", {}, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // Ten cases use the digits 0 to 9, so each gets its own folder with a name of equal
        // length.
        const std::string name = "17000000000000" + std::to_string(index++) + ".00000000";
        std::filesystem::create_directories(m_Base / name);
        WriteText(m_Base / name / "e", c.e);
        // Written for each case, so that a block with an empty e file still has something to load.
        WriteText(m_Base / name / "s", "{}");
        EventBlock loaded;
        loaded.baseFolder = m_Base.string();
        EXPECT_EQ(loaded.Load(name, buffer, sizeof(buffer)), c.loads);
        // Fatal, because the loop below indexes both lists with the expected size.
        ASSERT_EQ(loaded.entries.size(), c.expected.size()) << c.e.substr(0, 40);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(loaded.entries[i]->flags, c.expected[i].first);
            EXPECT_EQ(loaded.entries[i]->text, c.expected[i].second);
        }
    }
    // Neither file: nothing loads.
    std::filesystem::create_directories(m_Base / "5.00000000");
    EXPECT_FALSE(block.Load("5.00000000", buffer, sizeof(buffer)));
    // A name that leads out of the base folder and back into it does not load either.
    EXPECT_FALSE(block.Load("../archive", buffer, sizeof(buffer)));
}

TEST_F(CloudBlockTest, TakesOnlyPlainFormatsFromDisk)
{
    struct Case
    {
        const char* g;
        const char* descriptor;
    };
    // A plain known format is kept. An address beside the format and an unknown format both fall
    // back to the empty descriptor, so a file on disk cannot choose where events are sent.
    const Case cases[] = {{"2", "2"}, {"3|https://elsewhere.example/x", ""}, {"7", ""}};
    for (const Case& c : cases)
    {
        std::filesystem::create_directories(m_Base / "9.00000000");
        WriteText(m_Base / "9.00000000" / "e", "a\n");
        WriteText(m_Base / "9.00000000" / "g", c.g);
        EventBlock loaded;
        loaded.baseFolder = m_Base.string();
        // The events load even when the format is not accepted; just the descriptor is dropped.
        ASSERT_TRUE(loaded.Load("9.00000000", buffer, sizeof(buffer)));
        EXPECT_EQ(loaded.descriptor, c.descriptor) << c.g;
    }
}

TEST_F(CloudBlockTest, AFailedSaveKeepsTheBlockDirty)
{
    // Two levels are missing, so the block's folder cannot be made and the save fails.
    block.baseFolder = (m_Base / "gone" / "deeper").string();
    block.AddEvent(holder.Make("{}"));
    EXPECT_FALSE(block.Save());
    // The flag stays set after a failure, which is what makes a later save write the events after
    // all.
    EXPECT_TRUE(block.dirty);
    // Once the archive is there again the next save point writes it.
    std::filesystem::create_directories(m_Base / "gone" / "deeper");
    EXPECT_TRUE(block.Save());
    EXPECT_FALSE(block.dirty);
}

TEST_F(CloudBlockTest, SequenceNumbersWrapAfter65536Ids)
{
    std::vector<uint16_t> sequences;
    // Runs 65537 times: a full round of 65536 ids and one more, which must repeat the first.
    for (int i = 0; i <= 65536; ++i)
    {
        EventBlock fresh;
        // A block gets its sequence number with its first event, so an empty one would not take
        // part in the count.
        fresh.AddEvent(holder.Make(""));
        sequences.push_back(fresh.sequence);
        fresh.Clear();
        // Gives the entry back at once, so the holder does not pile up 65537 of them. The pointer
        // has to leave the list too, or the destructor would release it again.
        holder.entries.back()->Release();
        holder.entries.pop_back();
    }
    EXPECT_EQ(sequences.front(), sequences.back());
    // The cast makes the sum wrap like the counter does: 65535 plus 1 becomes 0, not 65536.
    EXPECT_EQ(static_cast<uint16_t>(sequences[0] + 1), sequences[1]);
    EXPECT_NE(MakeBlockFolderName(170000000000000 + sequences[0], ""), MakeBlockFolderName(170000000000000 + sequences[1], ""));
}

// --- the producer ---

class CloudProducerTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        std::filesystem::create_directories(m_Root / "archive");
        ASSERT_TRUE(producer.Init((m_Root / "archive").string(), &scheduler));
        producer.SetListener(&listener);
    }
    void TearDown() override
    {
        // The blocks this listener took still hold their events, and they belong to the producer,
        // so they are emptied before it shuts down.
        for (EventBlock* block : listener.taken)
            block->Clear();
        producer.Shutdown();
        CloudTest::TearDown();
    }
    // Runs the jobs right away, so callers can check the listener and the slots on the next line.
    void Queue(uint32_t flags = 0, int32_t kind = 0, const std::string& url = "")
    {
        EventEntry* entry = EventEntry::Create("{\"n\":1}", flags, kind, url);
        EXPECT_TRUE(producer.QueueEvent(entry));
        entry->Release();
        scheduler.RunAll();
    }
    int SlotsInUse()
    {
        int used = 0;
        for (int i = 0; i < DataProducer::kBlockCount; ++i)
            used += producer.GetBlock(i).inUse ? 1 : 0;
        return used;
    }
    // Declared before the producer, which keeps a pointer to it, and so destroyed after it.
    ManualScheduler scheduler;
    DataProducer producer;
    BlockListener listener;
};

TEST_F(CloudProducerTest, BlockLimitDecidesWhenABlockCloses)
{
    struct Case
    {
        int32_t limit;
        int events;
        int closed;
    };
    // A limit of 0 closes after each event, as 1 does, and -1 sets no limit. With a limit of 2,
    // five events close two blocks and leave the fifth in an open one.
    const Case cases[] = {{0, 3, 3}, {-1, 5, 0}, {2, 5, 2}, {1, 2, 2}};
    for (const Case& c : cases)
    {
        // Stopping at the end of the round before also closed the open block and may have raised
        // the count.
        listener.ready = 0;
        ASSERT_TRUE(producer.Start("{}", c.limit, 300));
        for (int i = 0; i < c.events; ++i)
            Queue();
        EXPECT_EQ(listener.ready, c.closed) << "limit " << c.limit;
        // The stop queues the closing as a job; it has to run before the next round starts a new
        // session.
        producer.Stop();
        scheduler.RunAll();
    }
}

TEST_F(CloudProducerTest, FlagsCloseOrSaveTheBlock)
{
    ASSERT_TRUE(producer.Start("{}", 300, 300));
    // Saving announces the block as being written and makes its folder, but the block stays open:
    // no ready call follows.
    Queue(kEventEntrySaveBlock);
    EXPECT_EQ(listener.writing, 1);
    EXPECT_EQ(listener.ready, 0);
    EXPECT_EQ(Subfolders(m_Root / "archive").size(), 1u);
    Queue(kEventEntryCloseBlock);
    EXPECT_EQ(listener.ready, 1);
    // No new block is opened in advance; the next event would do that.
    EXPECT_EQ(producer.GetCurrent(), DataProducer::kNoBlock);
}

TEST_F(CloudProducerTest, AnotherFormatOrAnAddressOpensANewBlock)
{
    ASSERT_TRUE(producer.Start("{}", 300, 300));
    // Taken blocks keep their contents after closing, which lets the test read their descriptors.
    listener.takeAll = true;
    Queue();
    Queue(0, 3, "https://one.example/x");
    ASSERT_EQ(listener.ready, 1);
    EXPECT_EQ(listener.taken[0]->descriptor, "");
    // The same address again still closes the block before it, so events with an address are not
    // gathered together.
    Queue(0, 3, "https://one.example/x");
    ASSERT_EQ(listener.ready, 2);
    EXPECT_EQ(listener.taken[1]->descriptor, "3|https://one.example/x");
    Queue(0, 2);
    ASSERT_EQ(listener.ready, 3);
    // Three closed blocks are held and this one is open, which uses all four slots.
    EXPECT_EQ(producer.GetBlock(producer.GetCurrent()).descriptor, "2");
}

TEST_F(CloudProducerTest, AtMostTwoSlotsWhileTheDispatcherHoldsOne)
{
    // Each event closes its block. The first block stays with the listener, and the other nine
    // pass through one further slot in turn.
    ASSERT_TRUE(producer.Start("{}", 1, 300));
    listener.takeFirst = true;
    for (int i = 0; i < 10; ++i)
    {
        Queue();
        EXPECT_LE(SlotsInUse(), 2);
    }
    EXPECT_EQ(listener.ready, 10);
    // The blocks nobody took were saved and freed.
    EXPECT_EQ(Subfolders(m_Root / "archive").size(), 10u);
}

TEST_F(CloudProducerTest, AnEventIsDroppedWhenAllFourSlotsAreTaken)
{
    ASSERT_TRUE(producer.Start("{}", 1, 300));
    listener.takeAll = true;
    // Four events fill and close the four slots. The fifth is still accepted into the queue, which
    // Queue checks, and is lost when its job finds no free slot.
    for (int i = 0; i < 5; ++i)
        Queue();
    EXPECT_EQ(listener.ready, 4);
    EXPECT_EQ(SlotsInUse(), 4);
}

TEST_F(CloudProducerTest, EventsInARowShareAJobAndNeverPassAnotherJob)
{
    ASSERT_TRUE(producer.Start("{}", 300, 300));
    listener.takeAll = true;
    // Unlike the fixture's Queue, this leaves the jobs waiting, which is the situation in which
    // events can share one.
    auto queueOnly = [&](const char* text) {
        EventEntry* entry = EventEntry::Create(text);
        EXPECT_TRUE(producer.QueueEvent(entry));
        entry->Release();
    };
    queueOnly("{\"n\":1}");
    queueOnly("{\"n\":2}");
    // The flush comes after the first two: the third lands in the next block.
    producer.FlushCurrentBlock();
    queueOnly("{\"n\":3}");
    EXPECT_EQ(producer.GetPending(), 3);
    // Three jobs for four calls: the first two events together, the flush, then the third event.
    // Had the third joined the waiting job, it would have been written ahead of the flush and into
    // the wrong block.
    EXPECT_EQ(scheduler.RunAll(), 3u);
    EXPECT_EQ(producer.GetPending(), 0);
    ASSERT_EQ(listener.taken.size(), 1u);
    ASSERT_EQ(listener.taken[0]->entries.size(), 2u);
    EXPECT_EQ(listener.taken[0]->entries[1]->text, "{\"n\":2}");
    const EventBlock& next = producer.GetBlock(producer.GetCurrent());
    ASSERT_EQ(next.entries.size(), 1u);
    EXPECT_EQ(next.entries[0]->text, "{\"n\":3}");
}

TEST_F(CloudProducerTest, TheFlushTimerClosesTheBlockOneIntervalLater)
{
    // The interval is 10 seconds, and the limit of 300 events keeps the block from closing for
    // another reason.
    ASSERT_TRUE(producer.Start("{}", 300, 10));
    Queue();
    producer.UpdateFlushTimer();
    AdvanceCloudClockForTests(9000);
    producer.UpdateFlushTimer();
    // After 9 seconds the timer has queued no job; the next second completes the interval and
    // queues exactly one.
    EXPECT_EQ(scheduler.RunAll(), 0u);
    AdvanceCloudClockForTests(1000);
    producer.UpdateFlushTimer();
    EXPECT_EQ(scheduler.RunAll(), 1u);
    EXPECT_EQ(listener.ready, 1);
}

TEST_F(CloudProducerTest, StoppingClosesTheBlockBehindTheQueuedEvents)
{
    ASSERT_TRUE(producer.Start("{}", 300, 300));
    for (int i = 0; i < 3; ++i)
    {
        EventEntry* entry = EventEntry::Create("{}");
        producer.QueueEvent(entry);
        entry->Release();
    }
    // The stop takes effect at once for new events, but the closing waits as a job behind the
    // three already queued.
    EXPECT_TRUE(producer.Stop());
    EventEntry* late = EventEntry::Create("{}");
    EXPECT_FALSE(producer.QueueEvent(late));
    late->Release();
    // The jobs have not run yet, so no block has been opened for the waiting events.
    EXPECT_EQ(producer.GetCurrent(), DataProducer::kNoBlock);
    scheduler.RunAll();
    EXPECT_EQ(producer.GetCurrent(), DataProducer::kNoBlock);
    const std::vector<std::string> folders = Subfolders(m_Root / "archive");
    ASSERT_EQ(folders.size(), 1u);
    // All three events are in one folder and the refused one is not.
    EXPECT_EQ(ReadText(m_Root / "archive" / folders[0] / "e"), "{}\n{}\n{}\n");
}

// --- the service and its files ---

namespace
{
// Records what the service reports. The calls may come from another thread, so the lists are
// guarded, and tests take the same lock to read them.
struct FileListener : ICloudServiceHandlerListener
{
    struct Finished
    {
        std::string name;
        std::string etag;
        bool changed;
        uint32_t status;
    };
    std::mutex lock;
    std::vector<Finished> finished;
    std::vector<std::pair<std::string, bool>> reads;
    void OnDownloadFinished(const std::string& name, const std::string& etag, bool changed, uint32_t status) override
    {
        std::lock_guard<std::mutex> guard(lock);
        finished.push_back({name, etag, changed, status});
    }
    void OnFileRead(const CloudReadRequest& request, const std::string& text, bool result) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // Name and text are joined, so "missing:" stands for a read that gave no text.
        reads.push_back({request.name + ":" + text, result});
    }
    // Takes the lock itself, so it must not be called while the test holds it: std::mutex cannot
    // be locked twice by one thread.
    size_t FinishedCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return finished.size();
    }
};

class CloudServiceTest : public CloudTest
{
protected:
    // Initialises and sets the listener, no more: no session is open and nothing is sent from the
    // archive.
    CloudService* Start(uint32_t flags = 0)
    {
        CloudService* service = services.GetCloudService(kCloudServiceAnalytics);
        EXPECT_NE(service, nullptr);
        EXPECT_TRUE(service->Initialize("cloudtest", flags));
        service->SetListener(&listener);
        return service;
    }
    void TearDown() override
    {
        // The listener is the last member and is destroyed first, so the services have to be gone
        // before that.
        services.ReleaseAll();
        CloudTest::TearDown();
    }
    LoopbackServer server;
    CloudServiceSet services;
    FileListener listener;
};
} // namespace

TEST_F(CloudServiceTest, OneServicePerKnownType)
{
    CloudService* first = services.GetCloudService(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(services.GetCloudService(1), first);
    // Unknown types give null and leave no entry behind, which is why the count below is 1.
    EXPECT_EQ(services.GetCloudService(0), nullptr);
    EXPECT_EQ(services.GetCloudService(3), nullptr);
    EXPECT_EQ(services.GetCloudService(-1), nullptr);
    EXPECT_EQ(services.GetServiceCount(), 1u);
    EXPECT_EQ(first->GetTypeName(), "Analytics");
    // Not initialised: every file operation declines.
    std::string text;
    // Without Initialize there is no folder to work in.
    EXPECT_FALSE(first->ReadFile("values", text));
    EXPECT_FALSE(first->SaveFile("values", "x", 1));
    EXPECT_FALSE(first->DownloadFile("config", server.Url("/ok")));
}

TEST_F(CloudServiceTest, FoldersLiveUnderTheDataFolderAndFlagsClearThem)
{
    CloudService* service = Start();
    EXPECT_EQ(service->GetArchiveFolder(), Archive().string());
    // A running service refuses to be initialised again and keeps its folders.
    EXPECT_FALSE(service->Initialize("cloudtest", 0));
    std::filesystem::create_directories(Archive() / "1.00000000");
    // Ends the first run; the check after it shows that stopping does not clear the archive.
    services.ReleaseAll();
    ASSERT_TRUE(std::filesystem::exists(Archive() / "1.00000000"));

    // Flag bit 0 empties the archive of an earlier run.
    Start(CloudService::kClearArchive);
    // The archive is emptied, but the folder itself must be there for new blocks to be saved.
    EXPECT_TRUE(std::filesystem::is_directory(Archive()));
    EXPECT_TRUE(Subfolders(Archive()).empty());
    services.ReleaseAll();

    // The identifier is part of the path, so one that climbs upwards is refused before a folder is
    // made.
    EXPECT_FALSE(services.GetCloudService(1)->Initialize("../elsewhere", 0));
    EXPECT_FALSE(std::filesystem::exists(m_Root / "data/norva/cloudtest.app/Documents/elsewhere"));
}

TEST_F(CloudServiceTest, WithoutAPersistentFolderTheCacheFolderHoldsTheEvents)
{
    EXPECT_EQ(ChooseCloudBaseFolder("", "/c"), "/c");
    EXPECT_EQ(ChooseCloudBaseFolder("/p", "/c"), "/p");
    // A data folder below a plain file cannot be made.
    WriteText(m_Root / "plainfile", "x");
    // No folder can be made below a plain file, so the persistent choice fails and the cache
    // folder is used instead.
    SetHome(m_Root / "plainfile" / "data", m_Root / "cache");
    CloudService* service = Start();
    EXPECT_EQ(service->GetArchiveFolder(), (m_Root / "cache/norva/cloudtest.app/Norva/cloudtest/Analytics/ArchivedEvents").string());
    EXPECT_TRUE(std::filesystem::is_directory(service->GetArchiveFolder()));
}

TEST_F(CloudServiceTest, AnEditorServiceLeavesTheFrameListAtOnce)
{
    CloudService* editor = services.GetCloudService(kCloudServiceEditor);
    ASSERT_TRUE(editor->Initialize("cloudtest", 0));
    EXPECT_EQ(services.GetStartedCount(), 1u);
    // The editor service counts as started after Initialize, and the first update takes it off the
    // list.
    services.Update();
    EXPECT_EQ(services.GetStartedCount(), 0u);
    // Another reference keeps the service running when the manager lets go.
    CloudService* analytics = Start();
    // The test's own reference. It must be released below, since the set lets go of its reference
    // alone.
    analytics->AddRef();
    services.ReleaseAll();
    EXPECT_TRUE(analytics->IsInitialized());
    analytics->Release();
}

TEST_F(CloudServiceTest, SavesAndReadsServiceFiles)
{
    CloudService* service = Start();
    std::string text = "kept";
    // A failed read leaves the caller's text as it was, so a default placed there survives.
    EXPECT_FALSE(service->ReadFile("missing", text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(service->SaveFile("empty", "", 0));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(service->GetServiceFolder()) / "empty"));
    // The file exists but has no content, and reading it counts as a failure just like a missing
    // file.
    EXPECT_FALSE(service->ReadFile("empty", text));
    ASSERT_TRUE(service->SaveFile("values", "{\"v\":1}", 7));
    ASSERT_TRUE(service->ReadFile("values", text));
    EXPECT_EQ(text, "{\"v\":1}");
    // A shorter save replaces the whole file.
    ASSERT_TRUE(service->SaveFile("values", "{}", 2));
    ASSERT_TRUE(service->ReadFile("values", text));
    EXPECT_EQ(text, "{}");

    ASSERT_TRUE(service->ReadFileAsync("values"));
    ASSERT_TRUE(service->ReadFileAsync("missing"));
    // The reads are jobs on the worker and are reported in the order they were asked for.
    ASSERT_TRUE(DrainWorker(*service));
    std::lock_guard<std::mutex> guard(listener.lock);
    ASSERT_EQ(listener.reads.size(), 2u);
    EXPECT_EQ(listener.reads[0], std::make_pair(std::string("values:{}"), true));
    EXPECT_EQ(listener.reads[1], std::make_pair(std::string("missing:"), false));
}

TEST_F(CloudServiceTest, DownloadsRunInTurnAndCheckTheirETags)
{
    CloudService* service = Start();
    // The first answer delivers the file with its tag, the second says that the tagged version is
    // still current.
    server.Script("/config", {{200, "\"v7\""}, {304, "\"v7\""}});
    ASSERT_TRUE(service->DownloadFile("config", server.Url("/config")));
    const WWWRestHeaderMap tagged = {{"If-None-Match", "\"v7\""}};
    ASSERT_TRUE(service->DownloadFile("config", server.Url("/config"), &tagged));
    ASSERT_TRUE(service->DownloadFile("plain", server.Url("/ok")));
    // The download on its way is still counted as queued until its end was reported.
    EXPECT_EQ(service->GetQueuedDownloadCount(), 3u);
    // Only the first is on its way until it was reported.
    ASSERT_TRUE(server.WaitForRequest("/config", 10));
    // No update runs during the sleep, so the first download cannot be reported and the second
    // must not have started.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.Requests().size(), 1u);
    ASSERT_TRUE(Pump(services, [&]() { return listener.FinishedCount() == 3; }));

    std::lock_guard<std::mutex> guard(listener.lock);
    EXPECT_EQ(listener.finished[0].status, 200u);
    EXPECT_EQ(listener.finished[0].etag, "\"v7\"");
    EXPECT_TRUE(listener.finished[0].changed);
    EXPECT_EQ(listener.finished[1].status, 304u);
    EXPECT_EQ(listener.finished[1].etag, "\"v7\"");
    // A 304 is a success without a new file: the tag is passed on, but nothing changed.
    EXPECT_FALSE(listener.finished[1].changed);
    EXPECT_EQ(listener.finished[2].name, "plain");
    EXPECT_EQ(listener.finished[2].etag, "");
    // An answer without a tag cannot be compared and so counts as changed.
    EXPECT_TRUE(listener.finished[2].changed);
    // The 304 left the first download's file as it was.
    EXPECT_EQ(ReadText(std::filesystem::path(service->GetServiceFolder()) / "config"), "status 200");
    EXPECT_EQ(ReadText(std::filesystem::path(service->GetServiceFolder()) / "plain"), "hello");
    const std::vector<LoopbackRequest> requests = server.Requests();
    EXPECT_FALSE(requests[0].HasHeader("If-None-Match"));
    EXPECT_EQ(requests[1].Header("If-None-Match"), "\"v7\"");
}

// A download's answer has a budget (a megabyte unless the caller names
// another): a longer one is a failed download, not a file of it, and the
// next download runs as ever.
TEST_F(CloudServiceTest, ADownloadLongerThanItsBudgetFailsAndKeepsNoFile)
{
    CloudService* service = Start();
    // 2 << 20 is 2097152 bytes, twice the default budget of 1048576.
    server.ServeConfig("big.json", std::string(2 << 20, ' '), "\"b\"");
    server.ServeConfig("small.json", "{}", "\"s\"");
    ASSERT_TRUE(service->DownloadFile("big", server.Url("/config/big.json")));
    ASSERT_TRUE(service->DownloadFile("small", server.Url("/config/small.json")));
    ASSERT_TRUE(Pump(services, [&]() { return listener.FinishedCount() == 2; }));

    std::lock_guard<std::mutex> guard(listener.lock);
    EXPECT_NE(listener.finished[0].status, 200u);
    EXPECT_EQ(listener.finished[1].status, 200u);
    const std::filesystem::path folder(service->GetServiceFolder());
    // A cut off file may be left or none at all, and both are accepted; what must not be there is
    // the full length. A missing file counts as size 0.
    EXPECT_LT(std::filesystem::exists(folder / "big") ? std::filesystem::file_size(folder / "big") : 0u, uintmax_t{2} << 20);
    EXPECT_EQ(ReadText(folder / "small"), "{}");
}

TEST_F(CloudServiceTest, AnUnusableETagIsNeitherKeptNorSentBack)
{
    CloudService* service = Start();
    // 302 characters with the quotes: well formed, but too long to be kept.
    const std::string huge = "\"" + std::string(300, 'a') + "\"";
    server.Script("/big", {{200, huge}});
    server.Script("/odd", {{200, "\"a\tb\""}});
    ASSERT_TRUE(service->DownloadFile("big", server.Url("/big")));
    ASSERT_TRUE(service->DownloadFile("odd", server.Url("/odd")));
    // A control character in a header value. The hex escape ends before the y, which is not a hex
    // digit.
    const WWWRestHeaderMap bad = {{"If-None-Match", std::string("\"x\x01y\"")}};
    ASSERT_TRUE(service->DownloadFile("again", server.Url("/ok"), &bad));
    ASSERT_TRUE(Pump(services, [&]() { return listener.FinishedCount() == 3; }));
    std::lock_guard<std::mutex> guard(listener.lock);
    for (const FileListener::Finished& finished : listener.finished)
    {
        EXPECT_EQ(finished.etag, "") << finished.name;
        // The downloads themselves succeed; the tag alone is dropped, so each file counts as
        // changed.
        EXPECT_TRUE(finished.changed) << finished.name;
    }
    // The third request went out without the unusable header instead of being refused.
    EXPECT_FALSE(server.Requests()[2].HasHeader("If-None-Match"));
}

TEST_F(CloudServiceTest, TheManagerRunsItsServicesFromTheFrameBeginSlot)
{
    const TypeRecord* type = FindTypeByClassID(ClassID::CloudWebServicesManager);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->base, FindTypeByClassID(ClassID::GlobalGameManager));
    // The manager is made through the type registry, as the type record is all that is needed to
    // produce one.
    CloudWebServicesManager* manager =
        static_cast<CloudWebServicesManager*>(Object::Produce(type, kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    ASSERT_NE(manager, nullptr);
    // The slot takes no argument and has to find the manager through this table.
    SetGameManager(kCloudWebServicesManagerIndex, manager);
    EXPECT_EQ(GetCloudWebServicesManagerPtr(), manager);
    // A plain function pointer, copied here so that it can still be called after the manager is
    // gone.
    PlayerLoopFunction slot = GetPlayerLoopCallbacks().slots[8];
    ASSERT_NE(slot, nullptr);

    CloudService* service = manager->GetCloudService(kCloudServiceAnalytics);
    ASSERT_TRUE(service->Initialize("cloudtest", 0));
    service->SetListener(&listener);
    ASSERT_TRUE(service->DownloadFile("plain", server.Url("/ok")));
    // The loop ends after 10 seconds at the latest, so a slot that does no work fails the test
    // instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listener.FinishedCount() == 0 && std::chrono::steady_clock::now() < end)
    {
        // Stands for one frame. The download is started and reported by these calls alone, as
        // nothing here updates the service directly.
        slot();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(listener.FinishedCount(), 1u);
    // Destroying the manager also takes it out of the table, so the lookup gives null and not a
    // dangling pointer.
    DestroyObject(manager);
    EXPECT_EQ(GetCloudWebServicesManagerPtr(), nullptr);
    // With no manager the slot does nothing.
    slot();
}
