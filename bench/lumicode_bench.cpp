// Shader variant choice: a keyword set seen before is one hash and one table
// probe, against the peer of scoring every variant of the program again
// (what the first choice for a keyword set costs), for 64 variants.
#include <benchmark/benchmark.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"

namespace
{
// Equals 2^6, so the six keyword bits below give each variant a different set.
constexpr int kVariants = 64;

// Reads the number as a bit mask over six keywords: 37 is 100101 in binary and enables keywords 0,
// 2 and 5, while 0 gives the empty set. Numbers from 64 up would repeat earlier sets, as higher
// bits are ignored.
ShaderKeywordSet VariantKeywords(int i)
{
    ShaderKeywordSet set;
    for (int bit = 0; bit < 6; ++bit)
        if ((i >> bit) & 1)
            set.Enable(ShaderKeywordRegistry::GetOrCreate(("BENCH_KEYWORD_" + std::to_string(bit)).c_str()));
    return set;
}

// Adds the variants in numeric order, so exactly one of them matches any active set made from a
// number below 64. The caller must release the program with the same memory label used here.
Lumicode::Program* MakeProgram()
{
    Lumicode::Program* program = NORVA_NEW(Lumicode::Program, kMemShader)(kVariants, 1);
    for (int i = 0; i < kVariants; ++i)
        program->AddSubProgram(NORVA_NEW(Lumicode::SubProgram, kMemShader)("Bench", 4, nullptr, 0, nullptr, VariantKeywords(i)));
    return program;
}

void BM_CachedVariantChoice(benchmark::State& state)
{
    Lumicode::Program* program = MakeProgram();
    const ShaderKeywordSet active = VariantKeywords(37);
    Lumicode::Program::GetResult result;
    // This first call pays for scoring the variants before timing starts, so the loop measures
    // repeat choices alone.
    program->GetSubProgram(active, nullptr, result);
    for (auto _ : state)
        benchmark::DoNotOptimize(program->GetSubProgram(active, nullptr, result));
    program->Release(kMemShader);
}
BENCHMARK(BM_CachedVariantChoice);

void BM_ScoreEveryVariantPeer(benchmark::State& state)
{
    std::vector<ShaderKeywordSet> variants;
    // The sets are built ahead of the loop, which keeps string building and registry lookups out
    // of the timing.
    for (int i = 0; i < kVariants; ++i)
        variants.push_back(VariantKeywords(i));
    const ShaderKeywordSet active = VariantKeywords(37);
    for (auto _ : state)
    {
        int best = -1;
        // Starts at the lowest value so that any higher score replaces it. The comparison is
        // strict, so on a tie the earlier variant stays.
        int32_t bestScore = INT32_MIN;
        for (int i = 0; i < kVariants; ++i)
        {
            const int32_t score = Lumicode::ScoreVariant(variants[i], active);
            if (score > bestScore)
            {
                best = i;
                bestScore = score;
            }
        }
        // The index is otherwise unused; without this the compiler could remove the whole search.
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_ScoreEveryVariantPeer);
} // namespace

int main(int argc, char** argv)
{
    // The init entries run before any benchmark builds keywords or programs, and the cleanup
    // entries after the last one has released its program.
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunCleanupEntries();
    return 0;
}
