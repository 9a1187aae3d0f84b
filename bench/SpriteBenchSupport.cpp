/*
 * Builds and places the sprites, times a hand-written drawing loop over them, and hosts the
 * benchmarks on a device that draws nothing. RunOnNullDevice brings the engine up before the
 * benchmarks and down after them. Inside, a benchmark makes the quad, places its nodes and passes
 * both to HandLoopSeconds, which writes one chunk of the device's dynamic vertex buffer.
 */
#include "bench/SpriteBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"

namespace SpriteBench
{
SharedSpriteRenderData* MakeQuad()
{
    SharedSpriteRenderData* quad = NORVA_NEW(SharedSpriteRenderData, kMemSprites)();
    // Bit 0 of v picks the x side and bit 1 the y side: vertex 2 is (-0.5, 0.5) with uv (0, 1).
    for (int v = 0; v < 4; ++v)
        quad->vertices.push_back(SpriteVertex{{float(v & 1) - 0.5f, float(v >> 1) - 0.5f, 0}, {float(v & 1), float(v >> 1)}});
    // Two triangles of the same winding that share the diagonal from 0 to 3.
    const uint16_t indices[6] = {0, 1, 3, 3, 2, 0};
    quad->indices.assign(indices, indices + 6);
    return quad;
}

void PlaceSprite(RenderNode& node, uint32_t i)
{
    node.worldMatrix = Matrix4x4f::identity;
    // Sprite 250 lands at column 50, row 2.
    node.worldMatrix.Get(0, 3) = float(i % 100);
    node.worldMatrix.Get(1, 3) = float(i / 100);
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void NextFrame(GfxDevice& device)
{
    device.DynamicVBONewFrame(AdvanceDynamicVBOFrame());
}

double HandLoopSeconds(GfxDevice& device, const SharedSpriteRenderData& quad, const RenderNode* nodes, const SpriteNodeRecord* records)
{
    const auto start = std::chrono::steady_clock::now();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Without a chunk nothing is drawn, and the time returned is just that of the failed request.
    if (!vbo.GetChunk(24, kSprites * 4, kSprites * 6, kPrimitiveTriangles, chunk))
        return Seconds(start);
    uint8_t* out = static_cast<uint8_t*>(chunk.vbPtr);
    uint16_t* indexOut = chunk.ibPtr;
    for (uint32_t i = 0; i < kSprites; ++i)
    {
        const Matrix4x4f& m = nodes[i].worldMatrix;
        const ColorRGBA32 color = ColorRGBA32::FromColorRGBAf(records[i].color);
        for (const SpriteVertex& v : quad.vertices)
        {
            const Vector3f p = m.MultiplyPoint3(Vector3f(v.position[0], v.position[1], v.position[2]));
            // The 24-byte stride is 12 of position, 4 of colour and 8 of uv, in that order.
            std::memcpy(out, &p, 12);
            std::memcpy(out + 12, &color, 4);
            std::memcpy(out + 16, v.uv, 8);
            out += 24;
        }
        for (uint16_t index : quad.indices)
            *indexOut++ = uint16_t(index + i * 4);
    }
    // The chunk is released with the counts written before it is drawn.
    vbo.ReleaseChunk(chunk, kSprites * 4, kSprites * 6);
    DynamicVBODrawParams params;
    params.stride = 24;
    params.vertexCount = kSprites * 4;
    params.indexCount = kSprites * 6;
    vbo.DrawChunk(chunk, kChannels, kChannels, nullptr, &params, 1);
    return Seconds(start);
}

int RunOnNullDevice(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    RunInitEntries();
    InitializeEngineTypesForTests();
    CreateJobSystem();
    // Provider and factory have to be in place before InitializeGfxDevice asks for a device.
    SetSelectedGraphicsAPIProvider([]() { return 0; });
    SetGfxDeviceFactory(kGfxRendererNull, CreateNullGfxDevice);
    InitializeGfxDevice(kGfxCreateDirect);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Taken down in the reverse order of start-up, the device before the job system.
    DestroyGfxDevice();
    DestroyJobSystem();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
} // namespace SpriteBench
