// Managed runtime costs against their plain C++ peers, as ratios: allocating
// small managed objects against new/delete; the per-frame call path (a void
// method through its invoke thunk, nothing boxed) and the boxed path (an int
// result boxed) against a direct C++ call of the same method; a strong-handle
// read against a plain array read; a literal string against making it each
// time. A full collection's pause is reported for the live size it walks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Runtime.h"
#include "Platform/Trevix/String.h"

namespace
{
// Both methods are noinline so that the direct loops pay for a real call. Inlined, Tick would
// shrink to a bare increment and the ratios would rise without the thunk having changed.
class BenchNode : public trx::Object
{
public:
    int32_t value = 0;
    BenchNode* next = nullptr;
    __attribute__((noinline)) int32_t Add(int32_t amount) { return value += amount; }
    __attribute__((noinline)) void Tick() { ++value; }
};

// Laid out to match a managed node in size. On a 64-bit target the virtual destructor brings an
// 8-byte table pointer, then come klass (8), value (4), padding (4) and next (8), which makes 32
// bytes, the size FullCollectionPause counts per BenchNode.
struct PlainNode
{
    virtual ~PlainNode() = default;
    const void* klass = nullptr;
    int32_t value = 0;
    PlainNode* next = nullptr;
};

// Runs during static initialization, before main starts the runtime. The method names are the
// strings the benchmarks pass to FindMethod, so rename them in both places.
const auto kBenchNode = trx::RegisterClass<BenchNode>("TrevixBench.dll", "Bench", "Node")
    .Field("value", &BenchNode::value)
    .Field("next", &BenchNode::next)
    .Method("Add", &BenchNode::Add)
    .Method("Tick", &BenchNode::Tick);

constexpr int kObjects = 1000000;
constexpr int kCalls = 1000000;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each round times the managed side and then the plain side, so both sums cover the same number of
// rounds and their quotient needs no scaling. Only the managed time is reported as the iteration's
// time.
void AllocateSmallObjects(benchmark::State& state)
{
    double managed = 0;
    double plain = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        BenchNode* head = nullptr;
        for (int i = 0; i < kObjects; ++i)
        {
            BenchNode* node = trx::New<BenchNode>();
            // Linking each node to the one before lets the single local head reach the whole
            // round's objects, as the vector does for the peer.
            node->next = head;
            head = node;
        }
        benchmark::DoNotOptimize(head);
        const double managedRound = Seconds(start);
        managed += managedRound;

        // The peer keeps its objects alive too, then frees them all.
        start = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<PlainNode>> nodes;
        // Reserving up front keeps vector growth out of the comparison; the one large allocation
        // is still timed.
        nodes.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i)
            nodes.emplace_back(new PlainNode());
        benchmark::DoNotOptimize(nodes.data());
        // The million deletes must happen before the clock is read. Left to the vector's
        // destructor they would fall outside the window and make the peer look cheaper.
        nodes.clear();
        plain += Seconds(start);
        state.SetIterationTime(managedRound);
    }
    state.counters["managed_vs_new_delete"] = managed / plain;
}
// Manual time makes the library report what SetIterationTime was given; its own clock would count
// both sides of the loop.
BENCHMARK(AllocateSmallObjects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// What a behaviour's Update costs: a void method through its thunk.
void PerFrameCallUnboxed(benchmark::State& state)
{
    BenchNode* node = trx::New<BenchNode>();
    // Looked up once, outside the timed loops, so only the call itself is measured. The last
    // argument agrees with the parameter count: 0 for Tick, 1 for Add.
    const trx::Method* method = trx::FindMethod(trx::ClassOf<BenchNode>(), "Tick", 0);
    double thunk = 0;
    double direct = 0;
    for (auto _ : state)
    {
        trx::Exception* exception = nullptr;
        auto start = std::chrono::steady_clock::now();
        // Tick takes no arguments and returns nothing, so both middle pointers are null.
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(trx::InvokeInto(method, node, nullptr, nullptr, &exception));
        const double thunkRound = Seconds(start);
        thunk += thunkRound;

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
        {
            node->Tick();
            // Tick returns no value that DoNotOptimize could hold on to, so the clobber makes the
            // compiler treat each increment as observed.
            benchmark::ClobberMemory();
        }
        direct += Seconds(start);
        state.SetIterationTime(thunkRound);
    }
    // Total seconds over total calls, in nanoseconds: 0.01 s over 5 rounds of 1,000,000 calls
    // gives 2 ns.
    state.counters["ns_per_call"] = thunk / (double(kCalls) * double(state.iterations())) * 1e9;
    state.counters["unboxed_vs_direct"] = thunk / direct;
}
BENCHMARK(PerFrameCallUnboxed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A method with an int result through Invoke, which boxes it.
void CallBoxed(benchmark::State& state)
{
    BenchNode* node = trx::New<BenchNode>();
    const trx::Method* method = trx::FindMethod(trx::ClassOf<BenchNode>(), "Add", 1);
    double thunk = 0;
    double direct = 0;
    for (auto _ : state)
    {
        int32_t amount = 1;
        // Arguments go in as an array of pointers to their values, so amount must outlive the
        // loop. Each round adds 1 two million times across both loops, so five rounds reach
        // 10,000,000, well inside int32_t.
        void* args[] = {&amount};
        trx::Exception* exception = nullptr;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(trx::Invoke(method, node, args, &exception));
        const double thunkRound = Seconds(start);
        thunk += thunkRound;

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(node->Add(amount));
        direct += Seconds(start);
        state.SetIterationTime(thunkRound);
    }
    state.counters["ns_per_call"] = thunk / (double(kCalls) * double(state.iterations())) * 1e9;
    state.counters["boxed_vs_direct"] = thunk / direct;
}
BENCHMARK(CallBoxed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The wrapper of an engine object is read through its handle on every call.
void HandleRead(benchmark::State& state)
{
    std::vector<int32_t> handles;
    std::vector<trx::Object*> plain;
    for (int i = 0; i < 1000; ++i)
    {
        trx::Object* object = trx::New<BenchNode>();
        handles.push_back(trx::NewStrongHandle(object));
        plain.push_back(object);
    }
    double managed = 0;
    double peer = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        // Both loops use the same index arithmetic, so its cost falls on each side alike. A round
        // reads each of the 1000 entries 1000 times.
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(trx::GetHandleTarget(handles[size_t(i % 1000)]));
        const double managedRound = Seconds(start);
        managed += managedRound;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(plain[size_t(i % 1000)]);
        peer += Seconds(start);
        state.SetIterationTime(managedRound);
    }
    // The strong handles keep the objects alive while plain holds only bare addresses, so they are
    // freed after the last timed read.
    for (int32_t handle : handles)
        trx::FreeHandle(handle);
    state.counters["ns_per_read"] = managed / (double(kCalls) * double(state.iterations())) * 1e9;
    state.counters["handle_vs_array"] = managed / peer;
}
BENCHMARK(HandleRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void LiteralString(benchmark::State& state)
{
    double literal = 0;
    double made = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(TRX_LITERAL("Player"));
        const double literalRound = Seconds(start);
        literal += literalRound;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(trx::String::FromUtf8("Player"));
        made += Seconds(start);
        state.SetIterationTime(literalRound);
    }
    // Below 1 means that the literal costs less than building the string on each pass.
    state.counters["literal_vs_made"] = literal / made;
}
BENCHMARK(LiteralString)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The pause of one full collection with about 64 MB of small objects live.
void FullCollectionPause(benchmark::State& state)
{
    BenchNode* head = nullptr;
    const int live = 2000000; // 32 bytes each
    for (int i = 0; i < live; ++i)
    {
        BenchNode* node = trx::New<BenchNode>();
        node->next = head;
        head = node;
    }
    // One handle on the head holds all the nodes, since each points to the one made before it. It
    // stays until the rounds are over, so every collection walks the same live set.
    const int32_t root = trx::NewStrongHandle(head);
    head = nullptr;
    double pause = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        trx::CollectGarbage();
        const double round = Seconds(start);
        pause += round;
        state.SetIterationTime(round);
    }
    trx::FreeHandle(root);
    state.counters["pause_ms"] = pause / double(state.iterations()) * 1e3;
    // Counted in units of 1,048,576 bytes, so 2,000,000 nodes of 32 bytes show as about 61.
    state.counters["live_mb"] = double(live) * double(sizeof(BenchNode)) / 1048576.0;
}
BENCHMARK(FullCollectionPause)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    // The collector starts on the main thread before anything else.
    trx::Initialize("Trevix Bench Domain");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The benchmarks allocate and call through the runtime, so it goes down only after the last of
    // them has run.
    trx::Shutdown();
    return 0;
}
