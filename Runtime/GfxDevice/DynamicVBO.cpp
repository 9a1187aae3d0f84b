/*
 * Keeps the bookkeeping behind chunks: ids that carry a frame number, record tables indexed by
 * those ids, and a pool of device buffers that chunks are cut from. GetChunk resets a record and
 * has the derived class allocate its memory, ReleaseChunk trims the record to the counts really
 * written and ends the buffer writes, and DrawChunk turns the record into ranges that
 * DrawChunkBuffers shifts to the chunk's place in its buffers. One instance has at most one chunk
 * open at a time. Counters, frame numbers and tables are process-wide, one set for the main side
 * and one for the other.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// AdvanceDynamicVBOFrame moves the main pair and DynamicVBO::NewFrame the other pair. A chunk
// counter restarts at 0 with its frame, so chunk indices stay dense and can index the record
// tables directly.
std::atomic<uint32_t> gMainChunkCounter{0};
std::atomic<uint32_t> gMainFrame{0};
std::atomic<uint32_t> gOtherChunkCounter{0};
std::atomic<uint32_t> gOtherFrame{0};

dynamic_array<DynamicVBOChunkRecord>& MainTable(int parity)
{
    // Built on first use and never deleted, so the tables, which all instances share, still exist
    // during static destruction. Two parities keep neighbouring frames apart: clearing the table
    // of frame 6 leaves the records of frame 7 alone.
    static dynamic_array<DynamicVBOChunkRecord>* tables = []() {
        auto* t = new dynamic_array<DynamicVBOChunkRecord>[2]{dynamic_array<DynamicVBOChunkRecord>(kMemRenderer),
                                                               dynamic_array<DynamicVBOChunkRecord>(kMemRenderer)};
        t[0].reserve(64);
        t[1].reserve(64);
        return t;
    }();
    return tables[parity & 1];
}

dynamic_array<DynamicVBOChunkRecord>& OtherTable()
{
    static dynamic_array<DynamicVBOChunkRecord>* table = []() {
        auto* t = new dynamic_array<DynamicVBOChunkRecord>(kMemRenderer);
        t->reserve(64);
        return t;
    }();
    return *table;
}

enum { kDynamicChannelNormal = 1, kDynamicChannelTangent = 7 };
const uint32_t kNormalTangentMask = (1u << kDynamicChannelNormal) | (1u << kDynamicChannelTangent);

// Copies the highest set bit of v - 1 into all lower bits and adds one: 5000 becomes 4999, then
// 8191, then 8192. Decrementing first leaves exact powers unchanged, so 4096 stays 4096. Values
// above 0x80000000 wrap to 0.
uint32_t NextPowerOfTwo(uint32_t v)
{
    if (v <= 1)
        return 1;
    --v;
    v |= v >> 1; v |= v >> 2; v |= v >> 4; v |= v >> 8; v |= v >> 16;
    return v + 1;
}
} // namespace

uint32_t AdvanceDynamicVBOFrame()
{
    // The new frame number makes IsHandleValid refuse main-side handles of the frame before, which
    // is what allows their chunk indices to be given out again from 0.
    gMainChunkCounter.store(0);
    return gMainFrame.fetch_add(1);
}

uint32_t GetDynamicVBOMainFrame() { return gMainFrame.load(); }

// The side is fixed by the thread that constructs the object, not by the thread that later calls
// it.
DynamicVBO::DynamicVBO() : m_OtherThread(!Thread::CurrentThreadIsMainThread()) {}
DynamicVBO::~DynamicVBO() = default;

uint64_t DynamicVBO::AllocateChunkId() const
{
    uint32_t index, word;
    if (m_OtherThread)
    {
        index = gOtherChunkCounter.fetch_add(1);
        // The top bit marks the other side, so the frame word reads as negative when signed and
        // RecordTable can pick the table from the handle alone. Frame 5 gives 0x80000005 here and
        // 0x00000005 on the main side.
        word = (gOtherFrame.load() & 0x7FFFFFFFu) | 0x80000000u;
    }
    else
    {
        index = gMainChunkCounter.fetch_add(1);
        word = gMainFrame.load() & 0x7FFFFFFFu;
    }
    return (uint64_t(word) << 32) | index;
}

bool DynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.GetIndex() == -1)
        return false;
    // A handle lives only as long as its frame number is current. The side bit is masked off both
    // values, so just the 31-bit frame numbers are compared.
    const uint32_t frame = (m_OtherThread ? gOtherFrame.load() : gMainFrame.load()) & 0x7FFFFFFFu;
    return (static_cast<uint32_t>(handle.GetFrameWord()) & 0x7FFFFFFFu) == frame;
}

dynamic_array<DynamicVBOChunkRecord>& DynamicVBO::RecordTable(int32_t frameWord)
{
    return frameWord < 0 ? OtherTable() : MainTable(frameWord & 1);
}

// With create set, the table grows to reach the index; without it, an index past the end gives
// null. The returned pointer is into the array, so it must not be kept across a call that can grow
// or clear that table.
DynamicVBOChunkRecord* DynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    const int32_t index = handle.GetIndex();
    if (index < 0)
        return nullptr;
    dynamic_array<DynamicVBOChunkRecord>& table = RecordTable(handle.GetFrameWord());
    if (static_cast<size_t>(index) >= table.size())
    {
        if (!create || !table.resize_filled(size_t(index) + 1, DynamicVBOChunkRecord()))
            return nullptr;
    }
    return &table[index];
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology, DynamicVBOChunkHandle& handle)
{
    // Memory is handed out from the end of the last released chunk, so a
    // second open chunk would share the first one's memory.
    if (m_ChunkOpen)
    {
        ErrorString("DynamicVBO: a chunk is still open; release it before asking for another");
        m_LastChunkSucceeded = false;
        return false;
    }
    // A handle still valid in this frame keeps its id, so asking again with it overwrites the same
    // record. Any other handle, a default one included, gets a fresh id.
    if (!IsHandleValid(handle))
    {
        handle.id = AllocateChunkId();
        handle.vbPtr = nullptr;
        handle.ibPtr = nullptr;
    }
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, true);
    if (record == nullptr)
    {
        m_LastChunkSucceeded = false;
        return false;
    }
    *record = DynamicVBOChunkRecord();
    // These are the sizes asked for. ReleaseChunk later uses the two counts as upper limits and
    // replaces them with the written ones.
    record->hasIndices = maxIndices != 0;
    record->stride = stride;
    record->vertexCount = maxVertices;
    record->indexCount = maxIndices;
    record->topology = topology;

    bool ok = true;
    uint64_t indexBytes = uint64_t(maxIndices) * 2;
    // Without native quads the caller writes its quad indices to CPU scratch. Real index memory is
    // only requested at release, when the number of quads is known, so indexBytes becomes 0 to
    // skip the allocation below.
    if (topology == kPrimitiveQuads && !GetGraphicsCaps().supportsNativeQuads)
    {
        ok = m_QuadScratch.resize_filled(maxIndices, 0);
        handle.ibPtr = maxIndices > 0 ? m_QuadScratch.data() : nullptr;
        if (maxIndices > 0 && m_QuadScratch.data() == nullptr)
            ok = false;
        indexBytes = 0;
    }
    // Multiplied in 64 bits because the product can pass 32: a stride of 65536 times 65536
    // vertices is 2^32, which would wrap to 0 and look like a chunk without vertices.
    const uint64_t vertexBytes = uint64_t(stride) * maxVertices;
    if (vertexBytes > 0xFFFFFFFFull || indexBytes > 0xFFFFFFFFull)
        ok = false; // larger than any device buffer this layer addresses
    if (ok && vertexBytes != 0)
    {
        handle.vbPtr = AllocateVertexMemory(*record, static_cast<uint32_t>(vertexBytes));
        ok = handle.vbPtr != nullptr;
    }
    if (ok && indexBytes != 0)
    {
        handle.ibPtr = static_cast<uint16_t*>(AllocateIndexMemory(*record, static_cast<uint32_t>(indexBytes)));
        ok = handle.ibPtr != nullptr;
    }
    if (!ok)
    {
        // Vertex memory may already be open when the index allocation fails. Finishing with zero
        // counts ends that write and moves the offsets on by nothing.
        FinishChunk(*record, 0, 0);
        handle.vbPtr = nullptr;
        handle.ibPtr = nullptr;
    }
    m_LastChunkSucceeded = ok;
    m_ChunkOpen = ok;
    return ok;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    m_ChunkOpen = false;
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    // Never more than was asked for: the memory behind the chunk is only that big.
    record->vertexCount = std::min(vertices, record->vertexCount);
    record->indexCount = std::min(indices, record->indexCount);
    // Conversion has to come before FinishChunk: it begins the index buffer write that FinishChunk
    // ends, and it sets the index count by which the index offset advances.
    if (record->topology == kPrimitiveQuads && !GetGraphicsCaps().supportsNativeQuads)
    {
        QuadsToTriangles(handle, *record);
        m_QuadScratch.clear_and_free();
    }
    FinishChunk(*record, record->vertexCount, record->indexCount);
}

void DynamicVBO::QuadsToTriangles(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord& record)
{
    // Indexed chunks convert the scratch indices, the others count their vertices in order, so
    // quad 1 becomes 4, 5, 6, 4, 6, 7. With n at 0 the record has no vertices or no indices to
    // draw, and DrawChunk skips it either way.
    const uint32_t n = record.hasIndices ? record.indexCount : record.vertexCount;
    if (n == 0)
        return;
    // Leftover indices that do not fill a quad are dropped: 10 indices make 2 quads, which take 24
    // bytes for 12 triangle indices. Fewer than 4 allocate nothing and leave an index count of 0.
    const uint32_t quads = n / 4;
    uint16_t* out = nullptr;
    if (n >= 4)
        out = static_cast<uint16_t*>(AllocateIndexMemory(record, quads * 12));
    handle.ibPtr = out;
    if (out != nullptr)
    {
        for (uint32_t q = 0; q < quads; ++q)
        {
            uint32_t v[4];
            for (uint32_t k = 0; k < 4; ++k)
                v[k] = record.hasIndices ? m_QuadScratch[q * 4 + k] : q * 4 + k;
            out[q * 6 + 0] = static_cast<uint16_t>(v[0]);
            out[q * 6 + 1] = static_cast<uint16_t>(v[1]);
            out[q * 6 + 2] = static_cast<uint16_t>(v[2]);
            out[q * 6 + 3] = static_cast<uint16_t>(v[0]);
            out[q * 6 + 4] = static_cast<uint16_t>(v[2]);
            out[q * 6 + 5] = static_cast<uint16_t>(v[3]);
        }
    }
    // Without index memory nothing of the chunk can be drawn.
    record.indexCount = out != nullptr ? quads * 6 : 0;
    record.topology = kPrimitiveTriangles;
    record.hasIndices = true;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t neededChannels, uint32_t providedMask,
                           VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr || !IsHandleValid(handle))
        return;
    if ((record->hasIndices && record->indexCount == 0) || record->vertexCount == 0)
        return;
    // Without params the whole chunk is drawn as one range, using the counts stored at release.
    DynamicVBODrawParams single;
    if (params == nullptr || paramCount <= 0)
    {
        single.stride = record->stride;
        single.vertexCount = record->vertexCount;
        single.indexCount = record->indexCount;
        params = &single;
        paramCount = 1;
    }
    const int kStackRanges = 62;
    DrawBuffersRange stackRanges[kStackRanges];
    std::vector<DrawBuffersRange> heapRanges;
    DrawBuffersRange* ranges = stackRanges;
    if (paramCount > kStackRanges)
    {
        heapRanges.resize(paramCount);
        ranges = heapRanges.data();
    }
    for (int i = 0; i < paramCount; ++i)
    {
        const DynamicVBODrawParams& p = params[i];
        DrawBuffersRange& r = ranges[i];
        r = DrawBuffersRange();
        r.topology = record->topology;
        // Offsets in the params are bytes from the start of the chunk, and are still bytes when
        // stored in baseVertex or firstVertex here. The implementation behind DrawChunkBuffers
        // turns them into vertex numbers, using the stride of the first param for all ranges.
        r.firstIndexByte = record->hasIndices ? p.indexOffset : 0;
        r.indexCount = record->hasIndices ? p.indexCount : 0;
        r.baseVertex = record->hasIndices ? p.vertexOffset : 0;
        r.firstVertex = record->hasIndices ? 0 : p.vertexOffset;
        r.vertexCount = p.vertexCount;
    }
    DrawChunkBuffers(handle, neededChannels, providedMask, declaration, ranges, paramCount, params[0].stride);
}

void DynamicVBO::NewFrame(uint32_t frameNumber)
{
    // A chunk left open at the end of a frame is forgotten here, otherwise GetChunk would go on
    // refusing.
    m_ChunkOpen = false;
    gOtherChunkCounter.store(0);
    gOtherFrame.store(frameNumber + 1);
}

// ---- GenericDynamicVBO ----------------------------------------------------

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int bufferMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize)
    : m_Device(device), m_BufferMode(bufferMode), m_MinVertexBufferSize(minVertexBufferSize), m_MinIndexBufferSize(minIndexBufferSize)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (VertexBuffer* b : m_VertexBuffers)
        m_Device.DeleteBuffer(b);
    for (IndexBuffer* b : m_IndexBuffers)
        m_Device.DeleteBuffer(b);
}

// Returns the new size, or 0 to keep the buffer. Modes 1 and 4 follow the need exactly, shrinking
// as well as growing; other modes only grow, to a power of two. In mode 2, a 4096-byte buffer
// asked for 5000 goes to 8192, while one of 16384 stays.
uint32_t GenericDynamicVBO::ComputeBufferResize(int bufferMode, uint32_t currentSize, uint32_t neededSize)
{
    if (bufferMode == 1 || bufferMode == 4)
        return neededSize != currentSize ? neededSize : 0;
    if (currentSize >= neededSize)
        return 0;
    return NextPowerOfTwo(neededSize);
}

template<class BufferType>
void* GenericDynamicVBO::AllocateMemory(DynamicVBOChunkRecord& record, uint32_t bytes, dynamic_array<BufferType*>& buffers,
                                        uint32_t& offset, int64_t& current, bool& freshFrame, uint32_t minSize, BufferType*& recordBuffer)
{
    // Mode 2 packs many chunks into one buffer and moves to the next when the request does not
    // fit. In other modes each request advances to another buffer and starts at its front.
    if (m_BufferMode != 2)
    {
        ++current;
        offset = 0;
    }
    else if (current < 0 || freshFrame)
    {
        current = 0;
        offset = 0;
    }
    else
    {
        // Rounds up to a multiple of the stride, because DrawChunkBuffers expresses the chunk's
        // place as a whole number of vertices. With stride 24, offset 100 becomes 120.
        if (record.stride != 0)
            offset = (offset + record.stride - 1) / record.stride * record.stride;
        const size_t size = static_cast<size_t>(current) < buffers.size() ? buffers[current]->GetBufferSize() : 0;
        if (uint64_t(offset) + bytes >= size)
        {
            ++current;
            offset = 0;
        }
    }
    while (static_cast<size_t>(current) >= buffers.size())
    {
        BufferType* created = nullptr;
        if constexpr (std::is_same<BufferType, VertexBuffer>::value)
            created = m_Device.CreateVertexBuffer();
        else
            created = m_Device.CreateIndexBuffer();
        if (created == nullptr || !buffers.push_back(created))
        {
            if (created != nullptr)
                m_Device.DeleteBuffer(created);
            --current;
            return nullptr;
        }
    }
    freshFrame = false;
    BufferType* buffer = buffers[current];
    // In mode 2 a buffer already in use this frame is not resized here: it was brought to at least
    // minSize on first use, and the request was just found to fit behind the offset.
    const uint32_t needed = std::max(bytes, minSize);
    const uint32_t resize = ComputeBufferResize(m_BufferMode, static_cast<uint32_t>(buffer->GetBufferSize()), needed);
    if (resize != 0)
    {
        m_Device.UpdateBuffer(buffer, m_BufferMode, 1, resize, nullptr, 0);
        buffer->SetBufferSize(resize);
    }
    if (buffer->GetBufferSize() < needed || uint64_t(offset) + bytes > buffer->GetBufferSize())
        return nullptr;
    recordBuffer = buffer;
    return m_Device.BeginBufferWrite(buffer, offset, bytes);
}

void* GenericDynamicVBO::AllocateVertexMemory(DynamicVBOChunkRecord& record, uint32_t bytes)
{
    return AllocateMemory(record, bytes, m_VertexBuffers, m_VertexOffset, m_CurrentVertexBuffer, m_FreshVertexFrame, m_MinVertexBufferSize, record.vertexBuffer);
}

void* GenericDynamicVBO::AllocateIndexMemory(DynamicVBOChunkRecord& record, uint32_t bytes)
{
    return AllocateMemory(record, bytes, m_IndexBuffers, m_IndexOffset, m_CurrentIndexBuffer, m_FreshIndexFrame, m_MinIndexBufferSize, record.indexBuffer);
}

void GenericDynamicVBO::FinishChunk(DynamicVBOChunkRecord& record, uint32_t vertices, uint32_t indices)
{
    // The start is recorded before the offset moves. It moves by the written counts only, so a
    // chunk that asked for 100 vertices of 24 bytes at offset 0 but wrote 10 lets the next one
    // start at 240.
    record.vertexByteOffset = m_VertexOffset;
    if (record.vertexBuffer != nullptr)
        m_VertexOffset += record.stride * vertices;
    record.indexByteOffset = m_IndexOffset;
    if (record.indexBuffer != nullptr)
        m_IndexOffset += 2 * indices;
    if (record.vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record.vertexBuffer, size_t(record.stride) * vertices);
    if (record.indexBuffer != nullptr)
        m_Device.EndBufferWrite(record.indexBuffer, size_t(2) * indices);
}

void GenericDynamicVBO::DrawChunkBuffers(const DynamicVBOChunkHandle& handle, uint32_t neededChannels, uint32_t providedMask,
                                         VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount, uint32_t stride)
{
    const DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    VertexStreamSource streams[3];
    int streamCount = 0;
    streams[streamCount].buffer = record->vertexBuffer;
    streams[streamCount].stride = stride;
    ++streamCount;

    // Every immediate draw passes here: the copy is scratch memory.
    dynamic_array<DrawBuffersRange> adjusted(kMemTempAlloc);
    adjusted.assign(ranges, ranges + rangeCount);
    uint32_t highestVertex = 0;
    for (DrawBuffersRange& r : adjusted)
    {
        // Adds the chunk's byte offset to the range's and divides by the stride. With stride 24, a
        // chunk at byte 48 and a range at byte 24 give vertex (23 + 72) / 24 = 3. Indices stay
        // relative to the chunk, since baseVertex carries the shift.
        if (record->indexBuffer != nullptr)
        {
            r.firstIndexByte += record->indexByteOffset;
            r.baseVertex = stride != 0 ? (stride - 1 + record->vertexByteOffset + r.baseVertex) / stride : 0;
        }
        else
        {
            r.firstVertex = stride != 0 ? (stride - 1 + record->vertexByteOffset + r.firstVertex) / stride : 0;
        }
        // One of baseVertex and firstVertex is 0, depending on whether the draw is indexed, so the
        // sum is the end of the range. The default streams must reach that far.
        highestVertex = std::max(highestVertex, r.baseVertex + r.firstVertex + r.vertexCount);
    }

    // Channels the shader reads but the chunk lacks come from default streams.
    const uint32_t missing = neededChannels & ~providedMask & GetGraphicsCaps().defaultChannels;
    // Normal and tangent share one default buffer and the remaining channels another, so at most
    // two streams join the chunk's own and the array of three suffices.
    if (missing & kNormalTangentMask)
    {
        if (VertexBuffer* b = m_Device.GetDefaultVertexBuffer(1, static_cast<int>(highestVertex)))
            streams[streamCount++] = VertexStreamSource{b, 8};
    }
    if (missing & ~kNormalTangentMask)
    {
        if (VertexBuffer* b = m_Device.GetDefaultVertexBuffer(0, static_cast<int>(highestVertex)))
            streams[streamCount++] = VertexStreamSource{b, 8};
    }
    m_Device.DrawBuffers(record->indexBuffer, streams, streamCount, adjusted.data(), rangeCount, declaration, neededChannels);
}

void GenericDynamicVBO::NewFrame(uint32_t frameNumber)
{
    // The base call comes with the clearing of the records it outdates. Only the main table of
    // this number's parity is emptied; the other parity keeps its records.
    DynamicVBO::NewFrame(frameNumber);
    MainTable(frameNumber & 1).clear();
    OtherTable().clear();
    // With a buffer per chunk every chunk first advances, so the rewind goes
    // to just before buffer 0: the first chunk of the frame takes buffer 0
    // again instead of leaving it unused for the rest of the run.
    const int64_t rewound = m_BufferMode != 2 ? -1 : 0;
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = rewound;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = rewound;
    m_VertexOffset = 0;
    m_IndexOffset = 0;
    m_FreshVertexFrame = true;
    m_FreshIndexFrame = true;
}
