#pragma once
// Merging small meshes into one dynamic-buffer chunk on the CPU, and the
// per-mesh tests that decide whether a mesh may be merged at all.
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class ThreadSharedObject;
struct SpriteRunEntry;

enum
{
    kDynamicBatchMaxVertices = 300,
    kDynamicBatchMaxAttributes = 900,
    kDynamicBatchMaxIndices = 32000,
    kStaticBatchMaxIndices = 0xC000,
    kDynamicBatchJobMaxMeshes = 64,
    kDynamicBatchGroupMaxJobs = 88,
    // Transform flags of a batched mesh: channels that get generated values,
    // and normals of a non-uniformly scaled mesh by the inverse transpose.
    kBatchDefaultNormal = 0x1,
    kBatchDefaultColor = 0x2,
    kBatchDefaultTexCoord0 = 0x4,
    kBatchDefaultTangent = 0x8,
    kBatchNormalsInverseTranspose = 0x10
};

// The vertex source of one mesh as batching reads it: layout of one
// interleaved stream, and the mesh's index data when it keeps it in memory.
struct DynamicBatchMeshData
{
    VertexChannelsInfo layout{};
    uint32_t stride = 0;
    const uint8_t* vertexData = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indexData = nullptr;
    uint32_t indexCount = 0;
    // Stored by the vertex-data code whenever it builds a layout.
    bool batchFriendlyLayout = false;
    // The shared vertex data the pointers above live in; a dynamic batch
    // keeps it alive while its jobs read it. Null for data the caller owns.
    ThreadSharedObject* owner = nullptr;
};

struct DynamicBatchDrawRecord
{
    Matrix4x4f worldMatrix;
};

// Device-side state of the single-threaded batch operations.
struct DynamicBatchState
{
    bool begun = false;
    uint64_t startTicks = 0;
    uint32_t requestedChannels = 0;
    uint32_t availableChannels = 0;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t meshCount = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t stride = 0;
    DynamicVBOChunkHandle chunk;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    VertexDeclaration* declaration = nullptr;
};
void DestroyDynamicBatchState(DynamicBatchState* state);

// Bytes of one component of a vertex channel format.
uint32_t GetBatchVertexFormatSize(uint8_t format);
uint32_t GetChannelMask(const VertexChannelsInfo& layout);
bool IsBatchFriendlyVertexLayout(const VertexChannelsInfo& layout);
bool CanDynamicBatch(const DynamicBatchMeshData& mesh, uint32_t channelMask, uint32_t vertexCount);
// Mask with every bit between the lowest and highest of bits 2-6 set, so
// colour and texture coordinates form one block in the batched vertex.
uint32_t FillBatchChannelMask(uint32_t mask);

// Copies n indices rebased from firstVertex to vertexOffset. Strips are
// joined to what dst already holds by two repeated indices, and an odd strip
// repeats its last index so the next one keeps its winding. Returns the
// number written.
// joinFrom is the last index written before these (-1 when none was, so
// nothing is joined).
uint32_t CopyIndicesWithOffset(uint16_t* dst, const uint16_t* src, uint32_t n, uint32_t firstVertex, uint32_t vertexOffset, bool strip,
                               int32_t joinFrom);
// Converts quads (a,b,c,d) to triangles (a,b,c,a,c,d); returns indices written.
uint32_t ConvertQuadIndicesToTriangles(uint16_t* dst, const uint16_t* src, uint32_t quadIndexCount);

// Output layout of a batch, the batching transform's order in one stream:
// float3 position; float3 normal (the mesh's or generated); generated
// colour (4 bytes) and uv0 (float2); the mesh's colour and uv channels in
// channel order, padded to whole words; float4 tangent (the mesh's or
// generated). defaults are the channels generated; only normal, colour, uv0
// and tangent can be.
VertexChannelsInfo BuildBatchOutputLayout(const VertexChannelsInfo& meshLayout, uint32_t available, uint32_t defaults, uint32_t& strideOut);
// Bytes per vertex that TransformVerticesForBatch writes for these arguments.
uint32_t GetBatchOutputStride(const DynamicBatchMeshData& source, uint32_t channels, uint32_t flags);
// Writes n vertices transformed by the matrix (TransformVerticesForBatching)
// in the layout BuildBatchOutputLayout makes for (channels | default flags).
// Returns n, or 0 with nothing written for a layout that cannot be batched.
uint32_t TransformVerticesForBatch(uint8_t* dst, const Matrix4x4f& matrix, const DynamicBatchMeshData& source, uint32_t firstVertex, uint32_t n, uint32_t channels, uint32_t flags);

// Sprite geometry: 24-byte vertices (position, colour, uv), 36 with a normal,
// 52 with normal and tangent.
struct SpriteVertex
{
    float position[3];
    float uv[2];
};
void AppendSpriteGeometry(uint8_t*& vertexOut, uint16_t*& indexOut, uint32_t channels, const Matrix4x4f& matrix,
                          const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint32_t color, uint32_t indexOffset);
// AppendSpriteGeometry for one layout, its kernel chosen once: a sprite is
// only a few vertices, so a run of them should not pay that choice per sprite.
class SpriteGeometryWriter
{
public:
    explicit SpriteGeometryWriter(uint32_t channels);
    void Append(uint8_t*& vertexOut, uint16_t*& indexOut, const Matrix4x4f& matrix, const SpriteVertex* vertices, uint32_t vertexCount,
                const uint16_t* indices, uint32_t indexCount, uint32_t color, uint32_t indexOffset) const
    {
        if (vertexCount > 0)
            m_Transform(vertices, vertices + vertexCount, matrix, vertexOut, color);
        vertexOut += size_t(vertexCount) * m_Stride;
        for (uint32_t i = 0; i < indexCount; ++i)
            indexOut[i] = static_cast<uint16_t>(indices[i] + indexOffset);
        indexOut += indexCount;
    }
    // A run of sprites written back to back, as Append would write them one
    // by one from firstIndex on.
    void AppendRun(void* vertexOut, uint16_t* indexOut, const SpriteRunEntry* sprites, uint32_t count, uint32_t firstIndex) const
    {
        m_Run(sprites, count, vertexOut, indexOut, firstIndex);
    }

private:
    // A TransformSpriteVerticesFunc and a WriteSpriteRunFunc (the kernels'
    // header is not pulled in here).
    void (*m_Transform)(const void* inBegin, const void* inEnd, const Matrix4x4f& matrix, void* out, uint32_t colour);
    void (*m_Run)(const SpriteRunEntry* sprites, uint32_t count, void* vertexOut, uint16_t* indexOut, uint32_t firstIndex);
    uint32_t m_Stride;
};
