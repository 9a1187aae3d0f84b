// Building and uploading a 60,000-vertex mesh (positions, normals, colours,
// texture coordinates and a triangle grid, set through the mesh's editing
// operations, then uploaded through the OpenGL ES device) against filling
// the same interleaved vertex and 16-bit index bytes by hand and uploading
// them with raw GL calls (glBufferData into two buffers): the counter
// vs_raw_gl is the mesh's time over the peer's (goal: at most 1.3). Both
// end with glFinish. upload_vs_raw_gl compares the uploads alone: the
// mesh's CreateMeshBuffers against the peer's glBufferData calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/application/NativeClasses.h"
#include "bench/HeadlessGLES.h"

namespace
{
constexpr uint32_t kColumns = 300;
constexpr uint32_t kRows = 200;
// 300 * 200 = 60,000, which keeps the highest index, 59,999, within 16 bits. A grid of more than
// 65,536 vertices would break the narrowing in the raw GL peer.
constexpr uint32_t kVertexCount = kColumns * kRows;

struct Source
{
    // Arrays run parallel by vertex, with one element each, except uvs, which holds two floats per
    // vertex.
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uvs;
    std::vector<uint32_t> triangles;
};

const Source& Grid()
{
    // Built once on the first call and shared from then on, so the mesh and the raw peer read the
    // same data.
    static const Source source = [] {
        Source s;
        for (uint32_t y = 0; y < kRows; ++y)
            for (uint32_t x = 0; x < kColumns; ++x)
            {
                s.positions.push_back(Vector3f(float(x), float(y), 0.0f));
                s.normals.push_back(Vector3f(0, 0, 1));
                // The casts keep the low eight bits, so red starts again along a row: column 299
                // gives 43. Rows stay below 200 and fit.
                s.colors.push_back(ColorRGBA32(uint8_t(x), uint8_t(y), 0, 255));
                s.uvs.push_back(float(x) / kColumns);
                s.uvs.push_back(float(y) / kRows);
            }
        // Stops one short in both directions because a cell needs a neighbour to the right and one
        // in the next row: 199 * 299 cells of 6 indices make 357,006.
        for (uint32_t y = 0; y + 1 < kRows; ++y)
            for (uint32_t x = 0; x + 1 < kColumns; ++x)
            {
                const uint32_t i = y * kColumns + x;
                // Two triangles share the cell's diagonal. The first cell gives 0, 300, 1 and 1,
                // 300, 301, both wound the same way.
                for (uint32_t index : {i, i + kColumns, i + 1, i + 1, i + kColumns, i + kColumns + 1})
                    s.triangles.push_back(index);
            }
        return s;
    }();
    return source;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Stays null when no headless device can be made; each benchmark tests it first and skips with an
// error.
GfxDeviceGLES* s_Device = nullptr;

// The peer: one interleaved stream and the 16-bit indices written by hand
// and handed to GL directly.
double RawGLSeconds(const GLFunctionsGLES& gl, const GLuint buffers[2], std::vector<uint8_t>& block, std::vector<uint16_t>& indexBytes,
                    double& uploadSeconds)
{
    // Fetched before the clock starts, so building the grid could never count as the peer's work.
    const Source& s = Grid();
    const auto start = std::chrono::steady_clock::now();
    // Position, normal, colour and uv take 12, 12, 4 and 8 bytes, 36 in all, at offsets 0, 12, 24
    // and 28. The copies below rely on these sizes.
    const size_t stride = 12 + 12 + 4 + 8;
    // The caller keeps the vector between rounds, so just the first round allocates; later ones
    // overwrite it.
    block.resize(size_t(kVertexCount) * stride);
    uint8_t* out = block.data();
    for (uint32_t v = 0; v < kVertexCount; ++v, out += stride)
    {
        std::memcpy(out, &s.positions[v], 12);
        std::memcpy(out + 12, &s.normals[v], 12);
        std::memcpy(out + 24, &s.colors[v], 4);
        std::memcpy(out + 28, &s.uvs[size_t(v) * 2], 8);
    }
    indexBytes.resize(s.triangles.size());
    for (size_t i = 0; i < s.triangles.size(); ++i)
        indexBytes[i] = uint16_t(s.triangles[i]);
    // A second clock inside the first: the upload part is added to the caller's total, while the
    // return value covers filling and upload together.
    const auto upload = std::chrono::steady_clock::now();
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(block.size()), block.data(), GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexBytes.size() * 2), indexBytes.data(), GL_STATIC_DRAW);
    // Buffer calls may return before the driver has done the work; waiting here brings it into the
    // measured time.
    gl.glFinish();
    uploadSeconds += Seconds(upload);
    return Seconds(start);
}

void BM_BuildAndUploadMesh(benchmark::State& state)
{
    if (s_Device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device could be made through EGL on Mesa");
        return;
    }
    const Source& s = Grid();
    const GLFunctionsGLES& gl = s_Device->Api().Api();
    GLuint peer[2] = {};
    // The two names are reused for all rounds, and each glBufferData call replaces the storage
    // behind them.
    gl.glGenBuffers(2, peer);
    std::vector<uint8_t> block;
    std::vector<uint16_t> indexBytes;
    double meshSeconds = 0, rawSeconds = 0, meshUpload = 0, rawUpload = 0;
    for (auto _ : state)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
        // Started after the object is made, and read before it is destroyed, so object creation
        // and destruction stay outside the measured time.
        const auto start = std::chrono::steady_clock::now();
        mesh->SetVertices(s.positions.data(), kVertexCount);
        mesh->SetNormals(s.normals.data(), kVertexCount);
        mesh->SetColors32(s.colors.data(), kVertexCount);
        mesh->SetUVs(0, s.uvs.data(), 2, kVertexCount);
        mesh->SetTriangles(s.triangles.data(), uint32_t(s.triangles.size()), 0, true);
        const auto upload = std::chrono::steady_clock::now();
        mesh->CreateMeshBuffers();
        // The mesh's counterpart to the peer's glFinish; without it the two sides would stop their
        // clocks at different stages.
        s_Device->FinishCommands();
        meshUpload += Seconds(upload);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        meshSeconds += seconds;
        DestroyObject(mesh);
        rawSeconds += RawGLSeconds(gl, peer, block, indexBytes, rawUpload);
        // The raw calls moved bindings behind the device's state cache.
        s_Device->InvalidateState();
    }
    // A ratio of totals over all rounds, so 1.3 means 30 percent more time than raw GL. The test
    // avoids a division by zero when nothing was timed.
    state.counters["vs_raw_gl"] = rawSeconds > 0 ? meshSeconds / rawSeconds : 0;
    state.counters["upload_vs_raw_gl"] = rawUpload > 0 ? meshUpload / rawUpload : 0;
    gl.glDeleteBuffers(2, peer);
    // Deleting a bound buffer resets its binding in GL, so the device's cached state has to be
    // dropped once more before the next benchmark uses it.
    s_Device->InvalidateState();
}
BENCHMARK(BM_BuildAndUploadMesh)->UseManualTime()->Unit(benchmark::kMillisecond);

// A mesh given positions and triangles alone, built and uploaded.
void BM_BuildAndUploadPositionsOnly(benchmark::State& state)
{
    if (s_Device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device could be made through EGL on Mesa");
        return;
    }
    const Source& s = Grid();
    // Uses the library's own clock, so making and destroying the mesh count here, unlike in the
    // comparison with raw GL.
    for (auto _ : state)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
        mesh->SetVertices(s.positions.data(), kVertexCount);
        mesh->SetTriangles(s.triangles.data(), uint32_t(s.triangles.size()), 0, true);
        mesh->CreateMeshBuffers();
        s_Device->FinishCommands();
        DestroyObject(mesh);
    }
}
BENCHMARK(BM_BuildAndUploadPositionsOnly)->Unit(benchmark::kMillisecond);

// Editing a mesh that already has its buffers: new positions and triangles,
// then the upload of what changed.
void BM_EditAndUploadMesh(benchmark::State& state)
{
    if (s_Device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device could be made through EGL on Mesa");
        return;
    }
    const Source& s = Grid();
    // Made and uploaded once before the loop, so the first creation of its buffers isn't timed.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    mesh->SetVertices(s.positions.data(), kVertexCount);
    mesh->SetTriangles(s.triangles.data(), uint32_t(s.triangles.size()), 0, true);
    mesh->CreateMeshBuffers();
    for (auto _ : state)
    {
        // Sends the same positions and the same number of vertices each time, so the mesh keeps
        // its size throughout.
        mesh->SetVertices(s.positions.data(), kVertexCount);
        mesh->SetTriangles(s.triangles.data(), uint32_t(s.triangles.size()), 0, false);
        mesh->CreateMeshBuffers();
    }
    DestroyObject(mesh);
}
BENCHMARK(BM_EditAndUploadMesh)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Start-up goes from thread and memory to the init entries, the engine types and then the
    // device, since the benchmarks need both types and device. Shutdown undoes the last three in
    // reverse, after the benchmarks have destroyed their meshes.
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    RunInitEntries();
    InitializeEngineTypesForTests();
    s_Device = StartHeadlessGLESMainDevice();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopHeadlessGLESMainDevice();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
