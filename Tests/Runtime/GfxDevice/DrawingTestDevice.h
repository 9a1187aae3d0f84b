/*
 * Lets tests inspect dynamic geometry after the draw by copying it out of the chunks. The device
 * creates a RecordingDynamicVBO as its dynamic buffer; allocation gives each request a block of
 * its own and notes the block's number in the chunk record, and drawing follows that number back
 * to the bytes. Each drawn range becomes one entry with its own copies. Draws from ordinary
 * buffers, world matrices and clears are logged on the device instead.
 */
#pragma once
// A null device whose dynamic buffer keeps chunks in plain memory and records
// every chunk it draws, so tests can read back what the drawing helpers wrote.
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

struct RecordedChunkDraw
{
    int32_t topology = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t firstIndexByte = 0;
    uint32_t stride = 0;
    uint32_t neededChannels = 0;
    // Holds vertexCount * stride bytes copied at draw time, so it does not depend on the chunk
    // afterwards.
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

class RecordingDynamicVBO : public DynamicVBO
{
public:
    std::vector<RecordedChunkDraw> draws;
    // When set, both allocators return null, which lets a test run the path of a failed chunk
    // allocation.
    bool refuseChunks = false;

protected:
    void* AllocateVertexMemory(DynamicVBOChunkRecord& record, uint32_t bytes) override
    {
        if (refuseChunks)
            return nullptr;
        // Blocks stay until the buffer object is destroyed. When the outer vector grows, the inner
        // ones are moved and keep their storage, so pointers handed out earlier stay valid.
        m_Blocks.emplace_back(bytes + 16);
        // This field holds the block's position in m_Blocks, not a byte offset; DrawChunkBuffers
        // reads it the same way.
        record.vertexByteOffset = static_cast<uint32_t>(m_Blocks.size() - 1);
        return m_Blocks.back().data();
    }
    void* AllocateIndexMemory(DynamicVBOChunkRecord& record, uint32_t bytes) override
    {
        if (refuseChunks)
            return nullptr;
        m_Blocks.emplace_back(bytes + 16);
        record.indexByteOffset = static_cast<uint32_t>(m_Blocks.size() - 1);
        return m_Blocks.back().data();
    }
    void DrawChunkBuffers(const DynamicVBOChunkHandle& handle, uint32_t neededChannels, uint32_t,
                          VertexDeclaration*, const DrawBuffersRange* ranges, int rangeCount, uint32_t stride) override
    {
        DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
        for (int i = 0; i < rangeCount; ++i)
        {
            RecordedChunkDraw d;
            d.topology = ranges[i].topology;
            d.vertexCount = ranges[i].vertexCount;
            d.indexCount = ranges[i].indexCount;
            d.firstIndexByte = ranges[i].firstIndexByte;
            d.stride = stride;
            d.neededChannels = neededChannels;
            const std::vector<uint8_t>& vb = m_Blocks[record->vertexByteOffset];
            // The copy is cut at the block's size, so a vertex count larger than the allocation
            // cannot read past it.
            d.vertices.assign(vb.begin(), vb.begin() + std::min<size_t>(vb.size(), size_t(d.vertexCount) * stride));
            if (d.indexCount > 0)
            {
                // A chunk drawn through its handle copy (geometry jobs) finds
                // its indices by its record.
                const uint16_t* ib = handle.ibPtr != nullptr ? handle.ibPtr
                                     : record->hasIndices ? reinterpret_cast<const uint16_t*>(m_Blocks[record->indexByteOffset].data())
                                                          : nullptr;
                // firstIndexByte counts bytes while ib counts 16-bit indices: byte 12 is index 6.
                // With no index memory found, the list stays empty although indexCount is set.
                if (ib != nullptr)
                    d.indices.assign(ib + d.firstIndexByte / sizeof(uint16_t), ib + d.firstIndexByte / sizeof(uint16_t) + d.indexCount);
            }
            draws.push_back(std::move(d));
        }
    }
    // The vertices and indices were written straight into the blocks, so there is nothing to unmap
    // or upload.
    void FinishChunk(DynamicVBOChunkRecord&, uint32_t, uint32_t) override {}

private:
    std::vector<std::vector<uint8_t>> m_Blocks;
};

class DrawingTestDevice : public NullGfxDevice
{
public:
    DrawingTestDevice() { AdvanceDynamicVBOFrame(); }
    // The cast holds because CreateDynamicVBO below makes no other type.
    RecordingDynamicVBO& Vbo() { return static_cast<RecordingDynamicVBO&>(GetDynamicVBO()); }
    DynamicVBO* CreateDynamicVBO() override { return new RecordingDynamicVBO(); }

    struct BufferDraw
    {
        std::vector<DrawBuffersRange> ranges;
        uint32_t channels;
    };
    std::vector<BufferDraw> bufferDraws;
    std::vector<Matrix4x4f> worldMatrices;
    int clears = 0;

    // Keeps the ranges by value, since the caller's array need not outlive the call. Unlike the
    // two overrides below, it does not go on to the base class.
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*, uint32_t channelMask) override
    {
        bufferDraws.push_back({std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), channelMask});
    }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType) override
    {
        worldMatrices.push_back(matrix);
        NullGfxDevice::SetWorldMatrixAndType(matrix, transformType);
    }
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        ++clears;
        NullGfxDevice::Clear(flags, color, depth, stencil);
    }
};
