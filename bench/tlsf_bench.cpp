// Allocation churn on the two-level segregated-fit heap against the C library
// heap, both replaying the same pseudo-random sequence of sizes and frees.

#include "Platform/TLSF/Tlsf.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr size_t kSlots = 1024;
// Room for the worst case: 1,024 live blocks of at most 1024 + 16383 = 17,407 bytes come to about
// 17.8 million bytes, against 33.5 million here.
constexpr size_t kPoolBytes = 32u << 20;

struct Step
{
    size_t slot;
    size_t size;
};

// Built on the first call from a fixed seed, then shared, so both heaps replay identical steps.
const std::vector<Step>& Sequence()
{
    static const std::vector<Step> steps = [] {
        std::mt19937 random(7u);
        std::vector<Step> out(1u << 16);
        for (Step& step : out)
        {
            step.slot = random() % kSlots;
            // Mostly small blocks with a tail of larger ones, as engine heaps see.
            step.size = (random() % 8 == 0) ? 1024 + random() % 16384 : 16 + random() % 240;
        }
        return out;
    }();
    return steps;
}

// Each slot owns at most one block, and blocks stay live from one iteration to the next.
template <typename AllocateFn, typename FreeFn>
void Churn(benchmark::State& state, AllocateFn allocate, FreeFn release)
{
    const std::vector<Step>& steps = Sequence();
    std::vector<void*> slots(kSlots, nullptr);
    for (auto _ : state)
    {
        for (const Step& step : steps)
        {
            // A slot not yet used holds null, so release must accept null.
            release(slots[step.slot]);
            slots[step.slot] = allocate(step.size);
            benchmark::DoNotOptimize(slots[step.slot]);
        }
    }
    // Blocks still live are returned before the caller destroys its heap.
    for (void*& p : slots)
    {
        release(p);
        p = nullptr;
    }
    // One item is one step, a free and an allocation; an iteration has 65,536.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * steps.size()));
}

void BM_TlsfChurn(benchmark::State& state)
{
    // Backs the heap, so it must outlive it.
    std::vector<unsigned char> memory(kPoolBytes);
    Tlsf* heap = Tlsf::Create(memory.data(), memory.size());
    Churn(
        state, [heap](size_t size) { return heap->Allocate(size); },
        [heap](void* p) {
            if (p != nullptr)
                heap->Free(p);
        });
    heap->Destroy();
}

void BM_MallocChurn(benchmark::State& state)
{
    Churn(
        state, [](size_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

BENCHMARK(BM_TlsfChurn);
BENCHMARK(BM_MallocChurn);
} // namespace

BENCHMARK_MAIN();
