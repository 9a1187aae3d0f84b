// Path resolution, which every thread that names a file goes through, under
// the file system's reader-writer lock against the same walk under
// std::shared_mutex; and memory-file writes in 8 KiB blocks against one
// growing std::vector.
#include <benchmark/benchmark.h>

#include <shared_mutex>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/MemoryFileData.h"
#include "Runtime/files/MemoryFileSystem.h"

namespace
{
MemoryFileSystem* g_Mounted[3];

// Before any benchmark thread starts.
void MountHandlers()
{
    CreateFileSystem();
    const char* prefixes[] = {"one:", "two:", "three:"};
    for (int i = 0; i < 3; ++i)
    {
        g_Mounted[i] = NORVA_NEW(MemoryFileSystem, kMemFile)(prefixes[i]);
        GetFileSystem()->Mount(g_Mounted[i]);
    }
}

void BM_HandlerFor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileSystem()->HandlerFor("/data/level0"));
}
BENCHMARK(BM_HandlerFor)->ThreadRange(1, 8)->UseRealTime();

std::shared_mutex g_PeerLock;

void BM_SharedMutexPeer(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::shared_lock<std::shared_mutex> lock(g_PeerLock);
        FileSystemHandler* found = nullptr;
        for (int i = 2; i >= 0 && found == nullptr; --i)
            if (g_Mounted[i]->OwnsPath("/data/level0"))
                found = g_Mounted[i];
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SharedMutexPeer)->ThreadRange(1, 8)->UseRealTime();

// One 4 KiB write's bytes, the same for both sides.
std::vector<char> Chunk()
{
    std::vector<char> chunk(4096);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = char('a' + i % 26);
    return chunk;
}

// Untimed: the file holds what was written, as the peer's vector does.
bool HoldsTheChunks(MultiBlocksMemoryFileData& data, const std::vector<char>& chunk)
{
    std::vector<char> back(chunk.size());
    for (uint64_t position = 0; position < (4u << 20); position += chunk.size())
        if (data.Read(position, back.size(), back.data()) != back.size() || back != chunk)
            return false;
    return data.Size() == (4u << 20);
}

void BM_MemoryFileWrite(benchmark::State& state)
{
    const std::vector<char> chunk = Chunk();
    bool checked = false;
    bool holds = true;
    for (auto _ : state)
    {
        MultiBlocksMemoryFileData data(kMemFile);
        for (uint64_t position = 0; position < (4u << 20); position += chunk.size())
            data.Write(position, chunk.size(), chunk.data());
        benchmark::DoNotOptimize(data.Size());
        if (!checked)
        {
            state.PauseTiming();
            holds = HoldsTheChunks(data, chunk);
            checked = true;
            state.ResumeTiming();
        }
    }
    if (!holds)
        state.SkipWithError("the memory file does not hold the bytes written");
    state.SetBytesProcessed(state.iterations() * (int64_t(4) << 20));
}
BENCHMARK(BM_MemoryFileWrite);

void BM_VectorWritePeer(benchmark::State& state)
{
    const std::vector<char> chunk = Chunk();
    for (auto _ : state)
    {
        std::vector<char> data;
        for (uint64_t position = 0; position < (4u << 20); position += chunk.size())
            data.insert(data.end(), chunk.begin(), chunk.end());
        benchmark::DoNotOptimize(data.size());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t(4) << 20));
}
BENCHMARK(BM_VectorWritePeer);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    MountHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
