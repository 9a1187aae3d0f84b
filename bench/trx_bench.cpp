// Managed runtime costs against their plain C++ peers, as ratios:
// allocating small managed objects through the collector against new/delete,
// and a method call through an invoke thunk against a direct C++ call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Runtime.h"

namespace
{
class BenchNode : public trx::Object
{
public:
    int32_t value = 0;
    BenchNode* next = nullptr;
    __attribute__((noinline)) int32_t Add(int32_t amount) { return value += amount; }
};

struct PlainNode
{
    virtual ~PlainNode() = default;
    const void* klass = nullptr;
    int32_t value = 0;
    PlainNode* next = nullptr;
};

const auto kBenchNode = trx::RegisterClass<BenchNode>("TrevixBench.dll", "Bench", "Node")
    .Field("value", &BenchNode::value)
    .Field("next", &BenchNode::next)
    .Method("Add", &BenchNode::Add);

constexpr int kObjects = 1000000;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
            node->next = head;
            head = node;
        }
        benchmark::DoNotOptimize(head);
        const double managedRound = Seconds(start);
        managed += managedRound;

        // The peer keeps its objects alive too, then frees them all.
        start = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<PlainNode>> nodes;
        nodes.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i)
            nodes.emplace_back(new PlainNode());
        benchmark::DoNotOptimize(nodes.data());
        nodes.clear();
        plain += Seconds(start);
        state.SetIterationTime(managedRound);
    }
    state.counters["managed_vs_new_delete"] = managed / plain;
}
BENCHMARK(AllocateSmallObjects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void InvokeThroughThunk(benchmark::State& state)
{
    BenchNode* node = trx::New<BenchNode>();
    const trx::Method* method = trx::FindMethod(trx::ClassOf<BenchNode>(), "Add", 1);
    constexpr int kCalls = 1000000;
    double thunk = 0;
    double direct = 0;
    for (auto _ : state)
    {
        int32_t amount = 1;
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
    state.counters["invoke_vs_direct"] = thunk / direct;
}
BENCHMARK(InvokeThroughThunk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    // The collector starts on the main thread before anything else.
    trx::Initialize("Trevix Bench Domain");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    trx::Shutdown();
    return 0;
}
