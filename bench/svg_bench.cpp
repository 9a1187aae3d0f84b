// The SVG document reader on a hostile document: one group of 60,000
// rectangles used 60,000 times (1.7 MB of text), read and walked with every
// use expanded, as the conversion walks it, against the same walk of the
// group alone (the document without its uses) in the same run, each pass
// taking both in turn. The refusal must cost about what reading the text
// costs, not a copy of the group per use: vs_group_per_char is the refused
// document's time per character over the group's (goal: at most 1.5),
// vs_group the ratio of the two walks' times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Libraries/VectorGraphics/SVGDocumentReader.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"

namespace
{
using namespace VectorGraphics;

constexpr int kCount = 60000;

std::u16string Document(bool withUses)
{
    std::u16string text = u"<svg xmlns:xlink='http://www.w3.org/1999/xlink'><g id='a'>";
    for (int i = 0; i < kCount; ++i)
        text += u"<rect width='1' height='1'/>";
    text += u"</g>";
    if (withUses)
        for (int i = 0; i < kCount; ++i)
            text += u"<use xlink:href='#a'/>";
    text += u"</svg>";
    return text;
}

// Nodes walked, so the walk is not optimised away.
size_t Walk(const std::u16string& text)
{
    SVGDocumentReader::ResetIds();
    size_t walked = 0;
    {
        SVGDocumentReader reader;
        if (reader.Read(text))
            for (reader.set_index(0); !reader.IsAtEnd(); reader.MoveNext())
            {
                SVGNode* node = reader.Current();
                if (node->kind == SVG_ELEMENT_USE && node->type == SVGNodeType::kLeaf)
                    reader.ExpandUse();
                ++walked;
            }
    }
    SVGDocumentReader::ClearIds();
    return walked;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SVGRefusedUses(benchmark::State& state)
{
    const std::u16string refused = Document(true);
    const std::u16string group = Document(false);
    double refusedSeconds = 0.0;
    double groupSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Walk(refused));
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        refusedSeconds += seconds;
        const auto groupStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Walk(group));
        groupSeconds += Seconds(groupStart);
    }
    const double iterations = double(state.iterations());
    state.counters["Mchars"] = double(refused.size()) / 1e6;
    state.counters["group_ms"] = groupSeconds * 1e3 / iterations;
    state.counters["vs_group"] = groupSeconds > 0.0 ? refusedSeconds / groupSeconds : 0.0;
    state.counters["vs_group_per_char"] =
        groupSeconds > 0.0 ? (refusedSeconds / double(refused.size())) / (groupSeconds / double(group.size())) : 0.0;
}
BENCHMARK(BM_SVGRefusedUses)->UseManualTime()->Unit(benchmark::kMillisecond);

bool DropConsoleText(int, const char*, va_list)
{
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    RunInitEntries();
    InitializeEngineTypesForTests();
    // The refusal's one error line per walk would bury the report.
    SetConsolePrintHook(&DropConsoleText);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
