// Reading a whole 64 MiB archive through the archive reader against decoding
// the same blocks straight with liblz4 / liblzma. The "vs_raw" counter is the
// reader's time divided by the raw decode time of the same bytes (1.0 means no
// overhead beyond the codec).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/FileSystem.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"

using namespace archive_fixtures;

namespace
{
constexpr size_t kArchiveSize = 64u << 20;
constexpr size_t kChunkSize = 128u << 10;

struct BenchArchive
{
    std::string path;
    std::vector<std::string> stored;
    std::vector<size_t> sizes;
    uint32_t kind;
};

BenchArchive g_Archives[2];

void MakeArchive(BenchArchive& archive, uint32_t kind, const char* path)
{
    const std::string data = CompressibleBytes(kArchiveSize, 42);
    std::vector<Block> blocks;
    for (size_t at = 0; at < data.size(); at += kChunkSize)
    {
        blocks.emplace_back(data.substr(at, kChunkSize), kind);
        blocks.back().stored = StoredBytes(blocks.back());
        archive.stored.push_back(blocks.back().stored);
        archive.sizes.push_back(blocks.back().data.size());
    }
    const std::string bytes = BuildArchive(blocks, {{"all", 0, data.size(), 0}});
    FILE* file = std::fopen(path, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    archive.path = path;
    archive.kind = kind;
}

double RawDecodeSeconds(const BenchArchive& archive, std::vector<char>& out)
{
    IDecompressor* decompressor = CreateDecompressor(archive.kind, kMemFile);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < archive.stored.size(); ++i)
    {
        uint32_t in = uint32_t(archive.stored[i].size());
        uint32_t produced = uint32_t(archive.sizes[i]);
        decompressor->Decompress(archive.stored[i].data(), &in, out.data(), &produced);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DestroyDecompressor(decompressor, kMemFile);
    return seconds;
}

void BM_ArchiveRead(benchmark::State& state)
{
    const BenchArchive& archive = g_Archives[state.range(0)];
    ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
    reader->OpenArchive(archive.path.c_str(), 0);
    std::vector<char> out(kChunkSize);
    double readerSeconds = 0;
    double rawSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        uint64_t got = 0;
        for (uint64_t at = 0; at < kArchiveSize; at += kChunkSize)
            reader->Read(at, kChunkSize, out.data(), &got);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        readerSeconds += seconds;
        rawSeconds += RawDecodeSeconds(archive, out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveSize));
    state.counters["vs_raw"] = rawSeconds > 0 ? readerSeconds / rawSeconds : 0;
    state.SetLabel(archive.kind == kCompressionLz4 ? "lz4" : "lzma");
    reader->CloseFile();
    reader->Release();
}
BENCHMARK(BM_ArchiveRead)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One LZMA chunk of padding with its files at the end, opened and read the
// way a serialized file is: its header, then objects back and forth. The
// "chunk_starts" counter is how often the chunk was decoded from its start.
std::string g_PaddedChunkPath;
constexpr size_t kPaddingSize = 256u << 20;

void MakePaddedChunkArchive(const char* path)
{
    const std::string files = CompressibleBytes(256 << 10, 7) + RandomBytes(64 << 10, 8);
    // Zeros alone compress past the ratio the reader accepts from a block
    // (it refuses such a block as a decompression bomb); a few random bytes
    // every 4 KiB keep the padding's ratio near 200.
    std::string data(kPaddingSize, '\0');
    const std::string sprinkles = RandomBytes(kPaddingSize / 4096 * 16, 9);
    for (size_t page = 0; page < kPaddingSize / 4096; ++page)
        data.replace(page * 4096, 16, sprinkles, page * 16, 16);
    data += files;
    const std::string bytes = BuildArchive({{data, kCompressionLzma}}, {{"all", 0, data.size(), 0}});
    FILE* file = std::fopen(path, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    g_PaddedChunkPath = path;
}

void BM_BackwardReadsInALargeLzmaChunk(benchmark::State& state)
{
    std::vector<char> out(4096);
    uint32_t starts = 0;
    for (auto _ : state)
    {
        ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
        reader->OpenArchive(g_PaddedChunkPath.c_str(), 0);
        uint64_t got = 0;
        for (int pass = 0; pass < 20; ++pass)
            for (const uint64_t offset : {0u, 200000u, 40u, 310000u, 1000u, 70000u})
                reader->Read(kPaddingSize + offset, out.size(), out.data(), &got);
        starts += reader->GetWindowedChunkStartCount();
        reader->CloseFile();
        reader->Release();
    }
    state.counters["chunk_starts"] = benchmark::Counter(double(starts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BackwardReadsInALargeLzmaChunk)->Unit(benchmark::kMillisecond);

// One 64 MiB LZMA chunk of a random 64 KiB block repeated, from an archive of
// well under a megabyte: no window of it packs, so the windows a read passes
// fill any store. Read whole in 64 KiB steps, forward (0) and backward (1):
// a read going back should cost what its window costs, so the two rows stay
// within a small multiple of each other. "chunk_starts": decodes from the
// chunk's start per pass.
constexpr size_t kRepeatedChunkSize = 64u << 20;
constexpr size_t kRepeatedStep = 64u << 10;

const std::string& RepeatedChunkArchive()
{
    static const std::string path = [] {
        const std::string block = RandomBytes(kRepeatedStep, 10);
        std::string data;
        data.reserve(kRepeatedChunkSize);
        while (data.size() < kRepeatedChunkSize)
            data += block;
        const std::string bytes = BuildArchive({{data, kCompressionLzma}}, {{"all", 0, data.size(), 0}});
        const std::string name = "/tmp/norva-archive-bench-repeated.norva";
        FILE* file = std::fopen(name.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return name;
    }();
    return path;
}

void BM_ReadAChunkOfRepeatedRandomBytes(benchmark::State& state)
{
    const bool backward = state.range(0) == 1;
    const std::string& path = RepeatedChunkArchive();
    std::vector<char> out(kRepeatedStep);
    uint32_t starts = 0;
    for (auto _ : state)
    {
        ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
        reader->OpenArchive(path.c_str(), 0);
        uint64_t got = 0;
        for (size_t step = 0; step < kRepeatedChunkSize / kRepeatedStep; ++step)
        {
            const size_t at = backward ? kRepeatedChunkSize - (step + 1) * kRepeatedStep : step * kRepeatedStep;
            reader->Read(at, out.size(), out.data(), &got);
        }
        starts += reader->GetWindowedChunkStartCount();
        reader->CloseFile();
        reader->Release();
    }
    state.counters["chunk_starts"] = benchmark::Counter(double(starts), benchmark::Counter::kAvgIterations);
    state.SetLabel(backward ? "backward" : "forward");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRepeatedChunkSize));
}
BENCHMARK(BM_ReadAChunkOfRepeatedRandomBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    CreateFileSystem();
    MakeArchive(g_Archives[0], kCompressionLz4, "/tmp/norva-archive-bench-lz4.norva");
    MakeArchive(g_Archives[1], kCompressionLzma, "/tmp/norva-archive-bench-lzma.norva");
    MakePaddedChunkArchive("/tmp/norva-archive-bench-padded.norva");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const BenchArchive& archive : g_Archives)
        std::remove(archive.path.c_str());
    std::remove(g_PaddedChunkPath.c_str());
    std::remove("/tmp/norva-archive-bench-repeated.norva");
    DestroyFileSystem();
    return 0;
}
