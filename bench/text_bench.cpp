// A 1,000-character paragraph of DejaVu Sans at 16 pixels, laid out once a
// frame with a wrap width of 400 points:
// - uncached: the text generator runs over the paragraph (its glyphs are
//   already in the font texture, as they are from the second frame on);
// - cached mesh: the text-mesh cache answers the same request, as 3D text
//   asks every frame, so only the lookup runs;
// - uncached mesh: the cache is flushed first, so layout and mesh building run;
// against a peer loop that asks FreeType for the advance of every character
// of the paragraph from its glyph cache-free face (FT_Get_Advance), the least
// work that measures a paragraph's lines. The counters vs_freetype_advances
// are each run's time over the peer's (averaged before the run).
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/UTF16String.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextGenerator.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/textures/Texture2D.h"

namespace
{
using namespace TextRendering;

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<char> ReadFont()
{
    std::ifstream in(kFontPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string Paragraph()
{
    const std::u16string words = u"The quick brown fox jumps over the lazy dog while Norva draws its text. ";
    std::u16string text;
    while (text.size() < 1000)
        text += words;
    text.resize(1000);
    return text;
}

struct BenchFont
{
    Texture2D* texture = NewTexture2D(0);
    Font* font = static_cast<Font*>(Object::Produce(TypeOf<Font>(), 0, kMemBaseObject, kCreateOnMainThread));
    std::vector<char> bytes = ReadFont();

    BenchFont()
    {
        font->Reset();
        font->SetName("Bench");
        font->SetFontSize(16);
        font->SetTexture(PPtr<Texture>(texture));
        font->GetImpl().m_ConvertCase = kDynamicFont;
        font->GetImpl().m_FontNames = {"DejaVu Sans"};
        font->GetImpl().m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        font->AwakeAfterLoad(0);
    }
    ~BenchFont()
    {
        TextMeshGenerator::Flush();
        DestroyObject(font);
        DestroyObject(texture);
    }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peer: every character's advance straight from FreeType.
double FreeTypeAdvanceSeconds(FT_Face face, const std::u16string& text)
{
    const auto start = std::chrono::steady_clock::now();
    FT_Fixed total = 0;
    for (char16_t c : text)
    {
        FT_Fixed advance = 0;
        FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING, &advance);
        total += advance;
    }
    benchmark::DoNotOptimize(total);
    return Seconds(start);
}

// The peer's time for one paragraph, averaged over many runs.
double FreeTypeAdvanceAverage(FT_Face face, const std::u16string& text)
{
    constexpr int kRuns = 200;
    double total = 0;
    for (int i = 0; i < kRuns; ++i)
        total += FreeTypeAdvanceSeconds(face, text);
    return total / kRuns;
}

struct Peer
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<char> bytes = ReadFont();
    Peer()
    {
        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face);
        FT_Set_Pixel_Sizes(face, 16, 0);
    }
    ~Peer()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

TextLayoutSettings Settings(Font& font, const std::u16string& text)
{
    TextLayoutSettings settings;
    settings.text = reinterpret_cast<const uint16_t*>(text.data());
    settings.length = int(text.size());
    settings.font = &font;
    settings.maxWidth = 400;
    settings.richText = true;
    return settings;
}

void BM_TextLayoutUncached(benchmark::State& state)
{
    BenchFont bench;
    Peer peer;
    const std::u16string text = Paragraph();
    std::vector<UIVertex> vertices(4 * text.size() + 4);
    const double peerSeconds = FreeTypeAdvanceAverage(peer.face, text);
    double ours = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        TextLayout layout(Settings(*bench.font, text), vertices.data(), vertices.size());
        layout.PrepareLayout();
        layout.GenerateLayout();
        benchmark::DoNotOptimize(layout.ComputeTextBounds());
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        ours += seconds;
    }
    state.counters["vs_freetype_advances"] = ours / double(state.iterations()) / peerSeconds;
}
BENCHMARK(BM_TextLayoutUncached)->UseManualTime()->Unit(benchmark::kMicrosecond);

void RunMeshCache(benchmark::State& state, bool flush)
{
    BenchFont bench;
    Peer peer;
    const std::u16string text = Paragraph();
    const UTF16String units(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()));
    const ColorRGBA32 white(255, 255, 255, 255);
    TextMeshGenerator::Get(units, bench.font, 0, 0, true, false, white, 0, 400, 4, 1, 1, 0);
    const double peerSeconds = FreeTypeAdvanceAverage(peer.face, text);
    double ours = 0;
    for (auto _ : state)
    {
        if (flush)
            TextMeshGenerator::Flush();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(TextMeshGenerator::Get(units, bench.font, 0, 0, true, false, white, 0, 400, 4, 1, 1, 0));
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        ours += seconds;
    }
    state.counters["vs_freetype_advances"] = ours / double(state.iterations()) / peerSeconds;
}

void BM_TextMeshCached(benchmark::State& state)
{
    RunMeshCache(state, false);
}
BENCHMARK(BM_TextMeshCached)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TextMeshUncached(benchmark::State& state)
{
    RunMeshCache(state, true);
}
BENCHMARK(BM_TextMeshUncached)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    RunInitEntries();
    InitializeEngineTypesForTests();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
