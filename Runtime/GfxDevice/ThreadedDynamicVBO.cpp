/*
 * Records dynamic geometry for the render thread, or passes each call straight to the real device
 * when the client is not threaded. GetChunk lends out staging memory, ReleaseChunk writes the
 * filled part into the command stream, and DrawChunk refers to it by chunk id. There is one
 * staging area, so a chunk must be released before the next GetChunk, which resizes and reuses it.
 * Release also comes before drawing, because the draw command carries no geometry.
 */
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/ThreadedVertexDeclaration.h"

#include <cstring>

#include "Runtime/core/threads/ThreadedCommandStream.h"
#include "Runtime/GfxDevice/GfxCommandIds.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"

namespace
{
const uint32_t kThreadedVBOStreamChunk = 4096;
}

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology, DynamicVBOChunkHandle& handle)
{
    if (!m_Client.IsThreaded())
        return m_Client.GetRealDevice()->GetDynamicVBO().GetChunk(stride, maxVertices, maxIndices, topology, handle);
    m_Stride = stride;
    m_MaxVertices = maxVertices;
    m_MaxIndices = maxIndices;
    m_Topology = topology;
    m_Vertices.resize(static_cast<size_t>(stride) * maxVertices);
    m_Indices.resize(maxIndices);
    // A part asked for with size zero gets a null pointer. The pointers hold only until the next
    // GetChunk, whose resize can move the memory.
    handle.vbPtr = maxVertices != 0 ? m_Vertices.data() : nullptr;
    handle.ibPtr = maxIndices != 0 ? m_Indices.data() : nullptr;
    // The frame rides in the id, as in every chunk handle, so geometry jobs
    // recognise this frame's chunk and release it.
    handle.id = AllocateChunkId();
    m_LastChunkSucceeded = true;
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    if (!m_Client.IsThreaded())
        return m_Client.GetRealDevice()->GetDynamicVBO().ReleaseChunk(handle, vertices, indices);
    // Counts above what GetChunk granted are cut to it: 120 vertices released from a 100-vertex
    // chunk send 100, which keeps the copy inside the staging memory.
    if (vertices > m_MaxVertices)
        vertices = m_MaxVertices;
    if (indices > m_MaxIndices)
        indices = m_MaxIndices;
    // Nothing to draw: an empty chunk, or indices asked for and none written.
    if (vertices == 0 || (m_MaxIndices != 0 && indices == 0))
    {
        m_EmptyChunkId = handle.id;
        m_HasEmptyChunk = true;
        return;
    }
    ThreadedCommandStream& stream = *m_Client.GetCommandStream();
    stream.WriteValue<uint32_t>(kGfxCmdDynamicVBOChunk);
    stream.WriteValue<uint32_t>(m_Stride);
    stream.WriteValue<uint32_t>(vertices);
    stream.WriteValue<uint32_t>(indices);
    stream.WriteValue<int32_t>(m_Topology);
    stream.WriteValue<uint64_t>(handle.id);
    // Only the filled part is sent: 10 vertices of stride 24 make 240 bytes, whatever maximum was
    // asked for. Indices take two bytes each.
    stream.WriteStreamingData(m_Vertices.data(), m_Stride * vertices, 4, kThreadedVBOStreamChunk);
    if (indices != 0)
        stream.WriteStreamingData(m_Indices.data(), indices * 2, 4, kThreadedVBOStreamChunk);
    stream.WriteSubmitData();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t neededChannels, uint32_t providedMask, VertexDeclaration* declaration,
                                   const DynamicVBODrawParams* params, int paramCount)
{
    if (!m_Client.IsThreaded())
    {
        GfxDevice& real = *m_Client.GetRealDevice();
        return real.GetDynamicVBO().DrawChunk(handle, neededChannels, providedMask, RealDeclaration(declaration, real), params, paramCount);
    }
    // An empty chunk was never written to the stream, so its draw is dropped too.
    if ((m_HasEmptyChunk && handle.id == m_EmptyChunkId) || paramCount < 0 || (paramCount > 0 && params == nullptr))
        return;
    ThreadedCommandStream& stream = *m_Client.GetCommandStream();
    stream.WriteValue<uint32_t>(kGfxCmdDynamicVBODraw);
    stream.WriteValue<uint32_t>(neededChannels);
    stream.WriteValue<uint32_t>(providedMask);
    stream.WriteValue<VertexDeclaration*>(declaration);
    stream.WriteValue<uint64_t>(handle.id);
    stream.WriteValue<int32_t>(paramCount);
    // Negative counts were turned away above, so the cast cannot wrap; zero is allowed and records
    // a draw without parameters.
    const uint32_t bytes = static_cast<uint32_t>(paramCount) * sizeof(DynamicVBODrawParams);
    void* target = stream.GetWritePointer(bytes, 4);
    if (target != nullptr && bytes != 0)
        std::memcpy(target, params, bytes);
    stream.WriteSubmitData();
}

void ThreadedDynamicVBO::NewFrame(uint32_t frameNumber)
{
    if (!m_Client.IsThreaded())
        return m_Client.GetRealDevice()->GetDynamicVBO().NewFrame(frameNumber);
    // The frame change travels in the same stream as chunks and draws, so it keeps its place after
    // those already recorded.
    ThreadedCommandStream& stream = *m_Client.GetCommandStream();
    stream.WriteValue<uint32_t>(kGfxCmdDynamicVBONewFrame);
    stream.WriteValue<uint32_t>(frameNumber);
    stream.WriteSubmitData();
}
