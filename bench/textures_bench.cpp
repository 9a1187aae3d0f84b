// Decoding a 2048x2048 RGBA PNG into a texture through the engine's image
// code against decoding the same file with libpng alone into one buffer. The
// "vs_libpng" counter is the engine's time divided by libpng's (goal: at most
// 1.2). The upload half of the comparison (one glTexImage2D of the same
// pixels) joins once the OpenGL ES device exists.
#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageFiles.h"

namespace
{
constexpr int kSize = 2048;
std::vector<uint8_t> g_Png;

// A picture with smooth gradients and some noise, written with the engine's encoder.
void MakePicture()
{
    Image image(kSize, kSize, kTexFormatRGBA32);
    uint32_t seed = 12345;
    for (int y = 0; y < kSize; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < kSize; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            row[x * 4] = uint8_t(x / 8);
            row[x * 4 + 1] = uint8_t(y / 8);
            row[x * 4 + 2] = uint8_t((x + y) / 16 + (seed >> 29));
            row[x * 4 + 3] = 255;
        }
    }
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ConvertImageToPNGBuffer(image, png);
    g_Png.assign(png.begin(), png.end());
}

struct Reader
{
    const uint8_t* data;
    size_t left;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    Reader& reader = *static_cast<Reader*>(png_get_io_ptr(png));
    const size_t n = count < reader.left ? count : reader.left;
    std::memcpy(out, reader.data, n);
    reader.data += n;
    reader.left -= n;
}

// libpng alone: the same file into one RGBA buffer, rows in file order.
double LibpngSeconds(std::vector<uint8_t>& pixels)
{
    const auto start = std::chrono::steady_clock::now();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader{g_Png.data(), g_Png.size()};
    png_set_read_fn(png, &reader, &ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    png_read_update_info(png, info);
    pixels.resize(size_t(width) * height * 4);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodePng(benchmark::State& state)
{
    Texture2D* texture = NewTexture2D(4);
    std::vector<uint8_t> pixels;
    double engine = 0, raw = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        LoadImageIntoTexture(*texture, g_Png.data(), g_Png.size(), false, false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        engine += seconds;
        raw += LibpngSeconds(pixels);
    }
    state.counters["vs_libpng"] = raw > 0 ? engine / raw : 0;
    DestroyObject(texture);
}
BENCHMARK(BM_DecodePng)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    RunInitEntries();
    InitializeEngineTypesForTests();
    MakePicture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
