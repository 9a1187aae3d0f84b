// Shader name registry and property sheet hot paths against standard-library
// peers: looking up a known property name (the spin lock's shared path)
// against a std::shared_mutex-guarded std::map, from 1 and 4 threads; setting
// and finding the values of a 30-entry sheet against std::unordered_map; and
// flattening a sheet against one memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kNameCount = 30;

// Built on the first call and never changed after. The language makes that first initialisation
// thread-safe, so the four-thread runs can share the list, and the c_str pointers taken from it
// stay valid.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 0; i < kNameCount; ++i)
            list.push_back("_BenchProperty" + std::to_string(i));
        return list;
    }();
    return names;
}

void BM_FastPropertyNameKnown(benchmark::State& state)
{
    // Registers every name before timing starts, so the loop measures finding a known name and not
    // adding one.
    for (const std::string& name : Names())
        MakeFastPropertyName(name.c_str());
    // Each thread starts at its own name and steps through the list: thread 3 begins at name 3,
    // and an index of 31 wraps to name 1.
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state)
    {
        FastPropertyName id;
        id.Init(Names()[i % kNameCount].c_str());
        benchmark::DoNotOptimize(id.index);
        ++i;
    }
}
BENCHMARK(BM_FastPropertyNameKnown)->Threads(1)->Threads(4);

std::shared_mutex gPeerLock;
std::map<std::string, int> gPeerNames;

void BM_SharedMutexMapPeer(benchmark::State& state)
{
    // Only thread 0 fills the map. The others wait at the start of the timed loop until every
    // thread has reached it, so no lookup runs before the map is full. A later run writes the same
    // values again.
    if (state.thread_index() == 0)
    {
        std::unique_lock<std::shared_mutex> lock(gPeerLock);
        for (int i = 0; i < kNameCount; ++i)
            gPeerNames[Names()[i]] = i;
    }
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state)
    {
        // Taken and released in every iteration, so the cost of the shared lock is part of the
        // figure.
        std::shared_lock<std::shared_mutex> lock(gPeerLock);
        // The map's key is std::string, so each lookup builds a temporary one from the C string.
        // Both sides thus start from the same kind of input.
        auto it = gPeerNames.find(Names()[i % kNameCount].c_str());
        benchmark::DoNotOptimize(it == gPeerNames.end() ? -1 : it->second);
        ++i;
    }
}
BENCHMARK(BM_SharedMutexMapPeer)->Threads(1)->Threads(4);

std::vector<FastPropertyName> SheetNames()
{
    std::vector<FastPropertyName> ids;
    for (const std::string& name : Names())
        ids.push_back(MakeFastPropertyName(name.c_str()));
    return ids;
}

// The first iteration creates the 30 entries and later ones overwrite them, so the result is
// almost wholly the cost of updating existing values. The x component grows by one each pass, so
// the stored data keeps changing.
void BM_SheetSetAndFind(benchmark::State& state)
{
    const std::vector<FastPropertyName> ids = SheetNames();
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    float value = 0.0f;
    for (auto _ : state)
    {
        for (const FastPropertyName& id : ids)
            sheet->SetVector(id, Vector4f(value, 1, 2, 3));
        for (const FastPropertyName& id : ids)
            benchmark::DoNotOptimize(sheet->FindVector(id));
        value += 1.0f;
    }
    // One item is a set plus a find of one name, here and in the peer.
    state.SetItemsProcessed(state.iterations() * kNameCount);
    sheet->Release(kMemShader);
}
BENCHMARK(BM_SheetSetAndFind);

void BM_UnorderedMapSheetPeer(benchmark::State& state)
{
    const std::vector<FastPropertyName> ids = SheetNames();
    std::unordered_map<int32_t, Vector4f> peer;
    float value = 0.0f;
    for (auto _ : state)
    {
        for (const FastPropertyName& id : ids)
            peer[id.index] = Vector4f(value, 1, 2, 3);
        // The loop above has just written every key, so find can't return end and the result is
        // read without a check.
        for (const FastPropertyName& id : ids)
            benchmark::DoNotOptimize(peer.find(id.index)->second.x);
        value += 1.0f;
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_UnorderedMapSheetPeer);

void BM_SheetFlatten(benchmark::State& state)
{
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    for (const FastPropertyName& id : SheetNames())
        sheet->SetVector(id, Vector4f(1, 2, 3, 4));
    // Sized once all values are set. The loop adds no entry, so the size holds for every Flatten
    // call.
    std::vector<uint8_t> block(sheet->GetFlattenedSize());
    for (auto _ : state)
    {
        sheet->Flatten(block.data());
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
    sheet->Release(kMemShader);
}
BENCHMARK(BM_SheetFlatten);

void BM_MemcpyFlattenPeer(benchmark::State& state)
{
    // 30 * 24 + 32 = 752 bytes. The number is worked out here and not read from a sheet, so a
    // change to the flattened layout must be carried over by hand.
    const size_t size = kNameCount * (16 + 8) + 32;
    std::vector<uint8_t> source(size, 1), block(size);
    for (auto _ : state)
    {
        std::memcpy(block.data(), source.data(), size);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_MemcpyFlattenPeer);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    // Runs before any benchmark touches the name registry; the matching cleanup comes last, after
    // the benchmarks have released their sheets.
    RunInitEntries();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunCleanupEntries();
    return 0;
}
