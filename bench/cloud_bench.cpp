// The cloud services' two busy paths against plain code doing the same work:
// - the format-1 body of 30 entries of 200 bytes, against a string-append
//   loop over the same texts (goal: at most 1.5 times its time);
// - 300 events appended to a block on the service's worker and the block
//   saved, against a plain loop writing the same 300 lines to a temporary
//   file and renaming it (goal: at most 2 times its time), with the save
//   alone beside them (the block's folder and its two files);
// - a custom event of 10 parameters queued through the connect client on the
//   main thread (stamped, written, made an entry and handed on), against a
//   plain RapidJSON writer producing the same text, which the engine's text
//   is checked against first (goal: at most 2 times its time, under 20
//   microseconds).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/services/CloudJobScheduler.h"
#include "Runtime/services/CloudServiceEvent.h"
#include "Runtime/services/EventBlock.h"
#include "Runtime/services/NorvaAnalytics.h"
#include "Runtime/services/NorvaConnect.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

using namespace NorvaEngine::CloudWebService;

namespace
{
std::string EntryText(int i)
{
    std::string text = "{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":" + std::to_string(1700000000000 + i) + ",\"name\":\"";
    text.append(200 - text.size() - 4, 'a' + i % 26);
    text += "\"}}";
    return text;
}

struct Entries
{
    explicit Entries(int count)
    {
        for (int i = 0; i < count; ++i)
            list.push_back(EventEntry::Create(EntryText(i)));
    }
    ~Entries()
    {
        for (EventEntry* entry : list)
            entry->Release();
    }
    EventEntryList list;
};

const std::string kHeader = "{\"sessionid\":\"123456789\",\"platform\":\"IPhonePlayer\",\"userid\":\"0123456789abcdef0123456789abcdef\"}";

void BM_Format1Body(benchmark::State& state)
{
    Entries entries(30);
    std::string body;
    for (auto _ : state)
    {
        WriteJsonBody(body, kHeader, entries.list, 30, "header", "events");
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_Format1Body);

void BM_Format1BodyPeer(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 30; ++i)
        texts.push_back(EntryText(i));
    std::string body;
    for (auto _ : state)
    {
        body.clear();
        body += "{\"header\":";
        body += kHeader;
        body += ",\"events\":[";
        for (size_t i = 0; i < texts.size(); ++i)
        {
            if (i != 0)
                body += ',';
            body += texts[i];
        }
        body += "]}";
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_Format1BodyPeer);

std::filesystem::path ScratchFolder()
{
    char pattern[] = "/tmp/norva-cloud-bench-XXXXXX";
    return mkdtemp(pattern);
}

struct ReadyFlag : IDataProducerListener
{
    std::atomic<int> ready{0};
    void OnBlockWriting(EventBlock&) override {}
    void OnBlockReady(EventBlock&) override { ready.fetch_add(1); }
};

// The size of the "e" files under the archive: 300 lines of 201 bytes when
// the block was written whole.
uintmax_t EventFileBytes(const std::filesystem::path& archive)
{
    uintmax_t bytes = 0;
    for (const auto& folder : std::filesystem::directory_iterator(archive))
        if (std::filesystem::exists(folder.path() / "e"))
            bytes += std::filesystem::file_size(folder.path() / "e");
    return bytes;
}

// Untimed: the block's folder goes, as the dispatcher deletes it once sent;
// answers the bytes its "e" held.
uintmax_t EmptyArchive(benchmark::State& state, const std::filesystem::path& archive)
{
    state.PauseTiming();
    const uintmax_t bytes = EventFileBytes(archive);
    std::filesystem::remove_all(archive);
    std::filesystem::create_directories(archive);
    state.ResumeTiming();
    return bytes;
}

void BM_AppendAndSaveOnWorker(benchmark::State& state)
{
    const std::filesystem::path archive = ScratchFolder();
    CloudJobScheduler scheduler;
    scheduler.Initialize();
    DataProducer producer;
    producer.Init(archive.string(), &scheduler);
    ReadyFlag listener;
    producer.SetListener(&listener);
    producer.Start(kHeader, 300, 300);
    std::vector<EventEntry*> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back(EventEntry::Create(EntryText(i)));
    uintmax_t eBytes = 0;
    for (auto _ : state)
    {
        const int before = listener.ready.load();
        for (EventEntry* entry : entries)
            producer.QueueEvent(entry);
        while (listener.ready.load() == before)
            std::this_thread::yield();
        eBytes = EmptyArchive(state, archive);
    }
    state.counters["e_bytes"] = double(eBytes);
    producer.Stop();
    scheduler.Shutdown();
    producer.Shutdown();
    for (EventEntry* entry : entries)
        entry->Release();
    std::filesystem::remove_all(archive);
}
BENCHMARK(BM_AppendAndSaveOnWorker)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The block's save alone on the calling thread, its events in place: the
// block's own folder, "e" and "s", each file marked as kept out of backups.
// What the file system costs of the block's time.
void BM_SaveBlock(benchmark::State& state)
{
    const std::filesystem::path archive = ScratchFolder();
    EventBlock block;
    block.baseFolder = archive.string();
    block.header = kHeader;
    for (int i = 0; i < 300; ++i)
    {
        EventEntry* entry = EventEntry::Create(EntryText(i));
        block.AddEvent(entry);
        entry->Release();
    }
    uintmax_t eBytes = 0;
    for (auto _ : state)
    {
        block.folderName.clear();
        block.Save();
        eBytes = EmptyArchive(state, archive);
    }
    state.counters["e_bytes"] = double(eBytes);
    block.Clear();
    std::filesystem::remove_all(archive);
}
BENCHMARK(BM_SaveBlock)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AppendAndSavePeer(benchmark::State& state)
{
    const std::filesystem::path folder = ScratchFolder();
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(EntryText(i));
    const std::string temporary = (folder / "e.tmp").string();
    const std::string target = (folder / "e").string();
    for (auto _ : state)
    {
        std::string lines;
        for (const std::string& text : texts)
        {
            lines += text;
            lines += '\n';
        }
        FILE* file = std::fopen(temporary.c_str(), "wb");
        std::fwrite(lines.data(), 1, lines.size(), file);
        std::fclose(file);
        std::rename(temporary.c_str(), target.c_str());
        // Each block is a new folder: the peer's file is new each time too
        // (a rename over an old file makes the file system flush it first).
        state.PauseTiming();
        std::remove(target.c_str());
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AppendAndSavePeer)->Unit(benchmark::kMicrosecond)->UseRealTime();
void AddTenParameters(NorvaEngine::Analytics::UserCustomEvent& event)
{
    event.AddString("world", "Meadow");
    event.AddInt32("level", 4);
    event.AddInt32("build", 160717);
    event.AddDouble("time", 47.25);
    event.AddInt32("score", 1981);
    event.AddString("grade", "ThreeStars");
    event.AddBool("roundFinished", true);
    event.AddInt32("experience", 120);
    event.AddString("playerType", "Scout");
    event.AddInt64("seed", 1234567890123);
}

// The text the engine must write for this time stamp: the peer's.
std::string ExpectedEventText(int64_t ts)
{
    return "{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":" + std::to_string(ts) +
           ",\"name\":\"roundEnd\",\"custom_params\":{\"world\":\"Meadow\",\"level\":4,\"build\":160717,\"time\":47.25,"
           "\"score\":1981,\"grade\":\"ThreeStars\",\"roundFinished\":true,\"experience\":120,\"playerType\":\"Scout\","
           "\"seed\":1234567890123}}}";
}

// The client's held list is emptied as it fills, so every iteration makes and
// keeps one entry. Before timing, the engine's text is checked against the
// peer's for the time stamp it carries.
void BM_QueueCustomEvent(benchmark::State& state)
{
    NorvaEngine::Connect::NorvaConnectClient client;
    NorvaEngine::Analytics::UserCustomEvent event("roundEnd");
    AddTenParameters(event);
    client.QueueEvent(event, "analytics", 1, 0);
    const std::string text = client.CopyHeldEventTexts().at(0);
    client.ReleaseHeldEvents();
    if (text != ExpectedEventText(event.GetTimestamp()))
    {
        state.SkipWithError(("the event's text differs from the plain writer's: " + text).c_str());
        return;
    }
    state.counters["text_bytes"] = double(text.size());
    size_t queued = 0;
    for (auto _ : state)
    {
        client.QueueEvent(event, "analytics", 1, 0);
        if (++queued == 256)
        {
            state.PauseTiming();
            client.ReleaseHeldEvents();
            queued = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_QueueCustomEvent);

void BM_QueueCustomEventPeer(benchmark::State& state)
{
    int64_t ts = 1700000000000;
    std::vector<std::string> kept;
    kept.reserve(256);
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("type");
        writer.String("analytics.custom.v1");
        writer.Key("msg");
        writer.StartObject();
        writer.Key("ts");
        writer.Int64(++ts);
        writer.Key("name");
        writer.String("roundEnd");
        writer.Key("custom_params");
        writer.StartObject();
        writer.Key("world");
        writer.String("Meadow");
        writer.Key("level");
        writer.Int(4);
        writer.Key("build");
        writer.Int(160717);
        writer.Key("time");
        writer.Double(47.25);
        writer.Key("score");
        writer.Int(1981);
        writer.Key("grade");
        writer.String("ThreeStars");
        writer.Key("roundFinished");
        writer.Bool(true);
        writer.Key("experience");
        writer.Int(120);
        writer.Key("playerType");
        writer.String("Scout");
        writer.Key("seed");
        writer.Int64(1234567890123);
        writer.EndObject();
        writer.EndObject();
        writer.EndObject();
        kept.emplace_back(buffer.GetString(), buffer.GetSize());
        if (kept.size() == 256)
        {
            state.PauseTiming();
            kept.clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_QueueCustomEventPeer);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    CreateFileSystem();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyFileSystem();
    return 0;
}
