// Decoding a 2048x2048 RGBA PNG into a texture through the engine's image
// code against decoding the same file with libpng alone into one buffer
// ("vs_libpng", the engine's time divided by libpng's); and the same decode
// followed by the texture's upload through the OpenGL ES device against
// libpng's decode plus one glTexImage2D of its pixels ("vs_libpng_upload";
// goal: at most 1.2). Both upload paths end with glFinish, so the driver's
// copy of the pixels is in both times.
#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageFiles.h"
#include "bench/HeadlessGLES.h"

namespace
{
constexpr int kSize = 2048;
// Filled once by MakePicture before the benchmarks run, then read by both decoders.
std::vector<uint8_t> g_Png;

// A picture with smooth gradients and some noise, written with the engine's encoder.
void MakePicture()
{
    Image image(kSize, kSize, kTexFormatRGBA32);
    // A fixed seed makes the picture, and so the work of decoding it, the same in every run.
    uint32_t seed = 12345;
    for (int y = 0; y < kSize; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < kSize; ++x)
        {
            // A linear congruential step that relies on unsigned wrap-around modulo 2^32.
            seed = seed * 1664525u + 1013904223u;
            row[x * 4] = uint8_t(x / 8);
            row[x * 4 + 1] = uint8_t(y / 8);
            // The shift keeps the top three bits, a noise of 0 to 7, since the low bits of such a
            // generator repeat quickly. The gradient reaches 4094 / 16 = 255, so a sum such as 262
            // wraps to 6 in the cast.
            row[x * 4 + 2] = uint8_t((x + y) / 16 + (seed >> 29));
            row[x * 4 + 3] = 255;
        }
    }
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ConvertImageToPNGBuffer(image, png);
    // The encoder's buffer uses a temporary allocator and dies with this function, so the bytes
    // are copied out.
    g_Png.assign(png.begin(), png.end());
}

// A read cursor over bytes it does not own. ReadFromMemory moves data and left together, so their
// sum stays at the end of the file.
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
    // The clock covers libpng's setup and teardown as well as the decode.
    const auto start = std::chrono::steady_clock::now();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader{g_Png.data(), g_Png.size()};
    png_set_read_fn(png, &reader, &ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    png_read_update_info(png, info);
    // No conversion is asked of libpng, so four bytes per pixel presumes an 8-bit RGBA file. The
    // caller passes the same vector each time, so only the first call has to grow it.
    pixels.resize(size_t(width) * height * 4);
    // The rows point into one block without padding, which lets the upload benchmark pass it to
    // glTexImage2D as it is.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both decoders run in each iteration, so a change in machine load touches both sums. Only the
// engine's time is reported as the iteration time.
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

// Set in main before the benchmarks run; null makes the upload benchmark skip itself with an
// error.
GfxDeviceGLES* s_Device = nullptr;

void BM_DecodeAndUploadPng(benchmark::State& state)
{
    if (s_Device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device could be made through EGL on Mesa");
        return;
    }
    const GLFunctionsGLES& gl = s_Device->Api().Api();
    Texture2D* texture = NewTexture2D(4);
    GLuint peer = 0;
    gl.glGenTextures(1, &peer);
    std::vector<uint8_t> pixels;
    double engine = 0, raw = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        LoadImageAndUpload(*texture, g_Png.data(), g_Png.size(), false, false);
        // GL may defer work after a call returns, so the commands are finished before the clock is
        // read.
        s_Device->FinishCommands();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        engine += seconds;

        start = std::chrono::steady_clock::now();
        // The returned time is dropped because the surrounding clock covers both decode and
        // upload.
        LibpngSeconds(pixels);
        gl.glBindTexture(GL_TEXTURE_2D, peer);
        // The size is the constant, not the decoded one, so it holds only for the picture from
        // MakePicture. Storage is specified anew in every iteration.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.glFinish();
        raw += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["vs_libpng_upload"] = raw > 0 ? engine / raw : 0;
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDeleteTextures(1, &peer);
    // The peer's GL calls went straight through the function table, behind the device's back, so
    // its idea of the current state is discarded before it is used again.
    s_Device->InvalidateState();
    DestroyObject(texture);
}
BENCHMARK(BM_DecodeAndUploadPng)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    RunInitEntries();
    InitializeEngineTypesForTests();
    // Needs the memory manager and engine types set up above, as it allocates an Image and encodes
    // it.
    MakePicture();
    s_Device = StartHeadlessGLESMainDevice();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The device stops before the engine types and memory it was started on are cleaned up.
    StopHeadlessGLESMainDevice();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
