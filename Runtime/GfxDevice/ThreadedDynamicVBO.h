#pragma once
// Dynamic geometry of the recording client: chunks are staged in memory of
// the main thread and streamed to the render thread when released, where
// they are written into the real device's dynamic vertex buffer and drawn.
// Without a render thread every call goes to the real device's buffer.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology, DynamicVBOChunkHandle& handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t neededChannels, uint32_t providedMask, VertexDeclaration* declaration, const DynamicVBODrawParams* params,
                   int paramCount) override;
    void NewFrame(uint32_t frameNumber) override;

protected:
    void* AllocateVertexMemory(DynamicVBOChunkRecord&, uint32_t) override { return nullptr; }
    void* AllocateIndexMemory(DynamicVBOChunkRecord&, uint32_t) override { return nullptr; }
    void DrawChunkBuffers(const DynamicVBOChunkHandle&, uint32_t, uint32_t, VertexDeclaration*, const DrawBuffersRange*, int, uint32_t) override {}
    void FinishChunk(DynamicVBOChunkRecord&, uint32_t, uint32_t) override {}

private:
    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint32_t m_Stride = 0;
    uint32_t m_MaxVertices = 0;
    uint32_t m_MaxIndices = 0;
    GfxPrimitiveType m_Topology = kPrimitiveTriangles;
    // The last released chunk that carried no vertices: its draws record
    // nothing. Ids start at 0, so the flag tells whether there is one.
    uint64_t m_EmptyChunkId = 0;
    bool m_HasEmptyChunk = false;
};
