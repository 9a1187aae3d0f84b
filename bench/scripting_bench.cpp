// The scripting host's per-frame path: a script's Update called through a
// ManagedInvocation record (made on the caller's stack, the method resolved
// once per class), 10,000 script objects per frame, against a C++ virtual
// call of the same work on the same objects. The runtime's own call without
// the record, and the boxed path (a method whose int result comes back
// boxed), are reported on their own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Runtime/Managed/ManagedImages.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"

// Outside an anonymous namespace, so the compiler can't see every override
// and the peer stays a virtual call.
namespace scripting_bench
{
class Spinner : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t frames = 0;
    __attribute__((noinline)) void Update() { ++frames; }
    __attribute__((noinline)) int32_t Frames() { return frames; }
    // The same work as a C++ virtual, the peer.
    __attribute__((noinline)) virtual void VirtualUpdate() { ++frames; }
};
} // namespace scripting_bench

namespace
{
using scripting_bench::Spinner;

void RegisterBenchImage()
{
    trx::RegisterClass<Spinner>("ScriptingBench.dll", "", "Spinner")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("frames", &Spinner::frames)
        .Method("Update", &Spinner::Update)
        .Method("Frames", &Spinner::Frames);
}

constexpr int kScriptsPerFrame = 10000;
constexpr int kFrames = 100;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<Spinner*>& Scripts()
{
    // Rooted by the array the collector scans.
    static trx::Array<Spinner*>* objects = nullptr;
    static std::vector<Spinner*> list;
    if (objects == nullptr)
    {
        objects = trx::Array<Spinner*>::New(kScriptsPerFrame);
        trx::NewStrongHandle(objects);
        for (int i = 0; i < kScriptsPerFrame; ++i)
        {
            (*objects)[i] = trx::New<Spinner>();
            list.push_back((*objects)[i]);
        }
    }
    return list;
}

// Seconds of kFrames frames, each calling callOne on every script.
template<class CallOne>
double TimeFrames(const std::vector<Spinner*>& scripts, CallOne&& callOne)
{
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame)
    {
        for (Spinner* script : scripts)
            callOne(script);
        benchmark::ClobberMemory();
    }
    return Seconds(start);
}

// Times callOne against the virtual peer and reports ns per call and the
// ratio under ratioName (no ratio for a null name).
template<class CallOne>
void RunPerFrame(benchmark::State& state, const char* ratioName, CallOne&& callOne)
{
    std::vector<Spinner*>& scripts = Scripts();
    double managed = 0;
    double virtualCalls = 0;
    for (auto _ : state)
    {
        const double round = TimeFrames(scripts, callOne);
        managed += round;
        if (ratioName != nullptr)
        {
            virtualCalls += TimeFrames(scripts, [](Spinner* script) {
                benchmark::DoNotOptimize(script);
                script->VirtualUpdate();
            });
        }
        state.SetIterationTime(round);
    }
    const double calls = double(kScriptsPerFrame) * kFrames * double(state.iterations());
    state.counters["ns_per_call"] = managed / calls * 1e9;
    state.counters["frame_us"] = managed / (kFrames * double(state.iterations())) * 1e6;
    if (ratioName != nullptr)
        state.counters[ratioName] = managed / virtualCalls;
}

// One frame of Update through the invocation record, against the virtual call.
void PerFrameUpdate(benchmark::State& state)
{
    ScriptingMethodPtr update = FindManagedMethod(trx::ClassOf<Spinner>(), "Update", 0);
    RunPerFrame(state, "invocation_vs_virtual", [update](Spinner* script) {
        ManagedInvocation call(script, update);
        benchmark::DoNotOptimize(call.Invoke());
    });
}
BENCHMARK(PerFrameUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The runtime's own call of the same method, without the record: how much of
// the per-frame cost the record and the host add.
void PerFrameRuntimeCall(benchmark::State& state)
{
    ScriptingMethodPtr update = FindManagedMethod(trx::ClassOf<Spinner>(), "Update", 0);
    RunPerFrame(state, "runtime_call_vs_virtual", [update](Spinner* script) {
        trx::Exception* exception = nullptr;
        benchmark::DoNotOptimize(trx::InvokeInto(update, script, nullptr, nullptr, &exception));
    });
}
BENCHMARK(PerFrameRuntimeCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A method with an int result: the result comes back boxed.
void PerFrameBoxedResult(benchmark::State& state)
{
    ScriptingMethodPtr frames = FindManagedMethod(trx::ClassOf<Spinner>(), "Frames", 0);
    RunPerFrame(state, "boxed_vs_virtual", [frames](Spinner* script) {
        ManagedInvocation call(script, frames);
        benchmark::DoNotOptimize(call.InvokeInt());
    });
}
BENCHMARK(PerFrameBoxedResult)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    trx::AddImageRegistration(&RegisterBenchImage);
    char pattern[] = "/tmp/norva-scripting-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    std::string error;
    static const char* const kArguments[] = {""};
    if (!WriteManagedMetadataFile(folder, error) || !InitializeScripting(folder.c_str(), folder.c_str(), 1, kArguments))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownScripting();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    RunCleanupEntries();
    return 0;
}
