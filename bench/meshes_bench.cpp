// Building and uploading a 60,000-vertex mesh (positions, normals, colours,
// texture coordinates and a triangle grid, set through the mesh's editing
// operations, then uploaded) against filling the same interleaved vertex
// and index bytes by hand and handing them to the same device: the counter
// vs_raw_fill is the mesh's time over the peer's. Both upload to the null
// device, which copies into plain memory; the comparison with raw GL
// buffers waits for the OpenGL ES device.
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
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/meshes/Mesh.h"

namespace
{
constexpr uint32_t kColumns = 300;
constexpr uint32_t kRows = 200;
constexpr uint32_t kVertexCount = kColumns * kRows;

struct Source
{
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uvs;
    std::vector<uint32_t> triangles;
};

const Source& Grid()
{
    static const Source source = [] {
        Source s;
        for (uint32_t y = 0; y < kRows; ++y)
            for (uint32_t x = 0; x < kColumns; ++x)
            {
                s.positions.push_back(Vector3f(float(x), float(y), 0.0f));
                s.normals.push_back(Vector3f(0, 0, 1));
                s.colors.push_back(ColorRGBA32(uint8_t(x), uint8_t(y), 0, 255));
                s.uvs.push_back(float(x) / kColumns);
                s.uvs.push_back(float(y) / kRows);
            }
        for (uint32_t y = 0; y + 1 < kRows; ++y)
            for (uint32_t x = 0; x + 1 < kColumns; ++x)
            {
                const uint32_t i = y * kColumns + x;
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

// The peer: one interleaved stream and the 16-bit indices written by hand.
double RawFillSeconds(GfxDevice& device, VertexBuffer* vertices, IndexBuffer* indices, std::vector<uint8_t>& block,
                      std::vector<uint16_t>& indexBytes)
{
    const Source& s = Grid();
    const auto start = std::chrono::steady_clock::now();
    const size_t stride = 12 + 12 + 4 + 8;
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
    device.UpdateBuffer(vertices, 0, 0, block.size(), block.data(), 0);
    device.UpdateBuffer(indices, 0, 0, indexBytes.size() * 2, indexBytes.data(), 0);
    return Seconds(start);
}

void BM_BuildAndUploadMesh(benchmark::State& state)
{
    const Source& s = Grid();
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* peerVertices = device.CreateVertexBuffer();
    IndexBuffer* peerIndices = device.CreateIndexBuffer();
    std::vector<uint8_t> block;
    std::vector<uint16_t> indexBytes;
    double meshSeconds = 0, rawSeconds = 0;
    for (auto _ : state)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
        const auto start = std::chrono::steady_clock::now();
        mesh->SetVertices(s.positions.data(), kVertexCount);
        mesh->SetNormals(s.normals.data(), kVertexCount);
        mesh->SetColors32(s.colors.data(), kVertexCount);
        mesh->SetUVs(0, s.uvs.data(), 2, kVertexCount);
        mesh->SetTriangles(s.triangles.data(), uint32_t(s.triangles.size()), 0, true);
        mesh->CreateMeshBuffers();
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        meshSeconds += seconds;
        DestroyObject(mesh);
        rawSeconds += RawFillSeconds(device, peerVertices, peerIndices, block, indexBytes);
    }
    state.counters["vs_raw_fill"] = rawSeconds > 0 ? meshSeconds / rawSeconds : 0;
    device.DeleteBuffer(peerVertices);
    device.DeleteBuffer(peerIndices);
}
BENCHMARK(BM_BuildAndUploadMesh)->UseManualTime()->Unit(benchmark::kMillisecond);

// Editing a mesh that already has its buffers: new positions and triangles,
// then the upload of what changed.
void BM_EditAndUploadMesh(benchmark::State& state)
{
    const Source& s = Grid();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    mesh->SetVertices(s.positions.data(), kVertexCount);
    mesh->SetTriangles(s.triangles.data(), uint32_t(s.triangles.size()), 0, true);
    mesh->CreateMeshBuffers();
    for (auto _ : state)
    {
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
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    RunInitEntries();
    InitializeEngineTypesForTests();
    SetSelectedGraphicsAPIProvider([]() { return 0; });
    SetGfxDeviceFactory(kGfxRendererNull, CreateNullGfxDevice);
    InitializeGfxDevice(kGfxCreateDirect);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyGfxDevice();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
