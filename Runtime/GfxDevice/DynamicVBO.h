#pragma once
// Per-frame geometry written straight into GPU-visible memory. A producer
// asks for a chunk sized for its worst case, writes through the returned
// pointers, releases it with the counts it really wrote and draws it, any
// number of times until the frame ends.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

struct DynamicVBOChunkHandle
{
    void* vbPtr = nullptr;
    uint16_t* ibPtr = nullptr;
    // Low 32 bits chunk index (-1 none), high 32 bits the frame word.
    uint64_t id = 0x00000000FFFFFFFFull;

    int32_t GetIndex() const { return static_cast<int32_t>(static_cast<uint32_t>(id)); }
    int32_t GetFrameWord() const { return static_cast<int32_t>(static_cast<uint32_t>(id >> 32)); }
};

struct DynamicVBOChunkRecord
{
    bool hasIndices = false;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t topology = -1;
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
};

struct DynamicVBODrawParams
{
    uint32_t stride = 0;
    uint32_t vertexOffset = 0;
    uint32_t vertexCount = 0;
    uint32_t indexOffset = 0;
    uint32_t indexCount = 0;
};

class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO();

    virtual bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology, DynamicVBOChunkHandle& handle);
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices);
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t neededChannels, uint32_t providedMask,
                           VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount);
    virtual void NewFrame(uint32_t frameNumber);
    virtual DynamicVBOChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create);

    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const;
    bool LastChunkSucceeded() const { return m_LastChunkSucceeded; }

protected:
    virtual void* AllocateVertexMemory(DynamicVBOChunkRecord& record, uint32_t bytes) = 0;
    virtual void* AllocateIndexMemory(DynamicVBOChunkRecord& record, uint32_t bytes) = 0;
    virtual void DrawChunkBuffers(const DynamicVBOChunkHandle& handle, uint32_t neededChannels, uint32_t providedMask,
                                  VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount, uint32_t stride) = 0;
    virtual void FinishChunk(DynamicVBOChunkRecord& record, uint32_t vertices, uint32_t indices) = 0;

    uint64_t AllocateChunkId() const;
    // The chunk-record table of a frame word: the other-side table for
    // negative words, else the main table of the word's parity.
    static dynamic_array<DynamicVBOChunkRecord>& RecordTable(int32_t frameWord);
    void QuadsToTriangles(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord& record);

    dynamic_array<uint16_t> m_QuadScratch{kMemTempAlloc};
    bool m_LastChunkSucceeded = false;
    bool m_ChunkOpen = false; // between a successful GetChunk and its ReleaseChunk
    bool m_OtherThread = false;
};

// Process-wide: starts a new main-side frame, returns the number before it.
uint32_t AdvanceDynamicVBOFrame();
uint32_t GetDynamicVBOMainFrame();

// The implementation over ordinary device buffers.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int bufferMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    void NewFrame(uint32_t frameNumber) override;
    static uint32_t ComputeBufferResize(int bufferMode, uint32_t currentSize, uint32_t neededSize);

    int GetBufferMode() const { return m_BufferMode; }
    size_t GetVertexBufferCount() const { return m_VertexBuffers.size(); }
    size_t GetIndexBufferCount() const { return m_IndexBuffers.size(); }

protected:
    void* AllocateVertexMemory(DynamicVBOChunkRecord& record, uint32_t bytes) override;
    void* AllocateIndexMemory(DynamicVBOChunkRecord& record, uint32_t bytes) override;
    void DrawChunkBuffers(const DynamicVBOChunkHandle& handle, uint32_t neededChannels, uint32_t providedMask,
                          VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount, uint32_t stride) override;
    void FinishChunk(DynamicVBOChunkRecord& record, uint32_t vertices, uint32_t indices) override;

private:
    template<class BufferType>
    void* AllocateMemory(DynamicVBOChunkRecord& record, uint32_t bytes, dynamic_array<BufferType*>& buffers,
                         uint32_t& offset, int64_t& current, bool& freshFrame, uint32_t minSize, BufferType*& recordBuffer);

    GfxDevice& m_Device;
    int m_BufferMode;
    dynamic_array<VertexBuffer*> m_VertexBuffers{kMemRenderer};
    dynamic_array<IndexBuffer*> m_IndexBuffers{kMemRenderer};
    uint32_t m_VertexOffset = 0;
    uint32_t m_IndexOffset = 0;
    int64_t m_CurrentVertexBuffer = -1;
    int64_t m_CurrentIndexBuffer = -1;
    // The first chunk of a frame starts at the front of buffer 0.
    bool m_FreshVertexFrame = true;
    bool m_FreshIndexFrame = true;
    uint32_t m_MinVertexBufferSize;
    uint32_t m_MinIndexBufferSize;
};
