// The client's compute and null-geometry operations. Programs and constant
// buffers are handed out as cells at once; the render thread fills them when
// it makes the real objects, and whichever side destroys a real object frees
// its cell. Direct calls (no render thread, or the main thread owns the API
// context) fill and free the cells themselves.
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/ThreadedCommandStream.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/ComputeBindings.h"
#include "Runtime/GfxDevice/GfxCommandIds.h"
#include "Runtime/GfxDevice/GfxDeviceClientInternal.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ThreadedResources.h"

namespace
{
// Largest piece, in bytes, that WriteStreamedBlock asks the stream to cut a block into. A
// 10000-byte block, for example, needs three pieces.
const uint32_t kComputeChunk = 4096;

// Copies out the real handles behind an array of client cells, in the same order, for calls that
// go straight to the real device. The result is independent of the cells, so it stays usable after
// they are deleted. Each cell must already be filled, which holds on the direct path because
// creation there fills it before returning.
std::vector<ConstantBufferHandle> RealConstantBuffers(unsigned count, const ConstantBufferHandle* buffers)
{
    std::vector<ConstantBufferHandle> real(count);
    for (unsigned i = 0; i < count; ++i)
        real[i] = RealConstantBuffer(buffers[i]);
    return real;
}
} // namespace

// The stream takes block lengths as 32 bits, so a size of 4294967295 passes and 4294967296 is
// refused. Callers must ask before writing the command id: a command left without its data would
// put the reader out of step with everything after it.
bool GfxDeviceClient::CanStream(size_t size) const
{
    if (size <= std::numeric_limits<uint32_t>::max())
        return true;
    ErrorString(Format("GfxDevice: a compute block of %llu bytes is too large for the render thread", static_cast<unsigned long long>(size)));
    return false;
}

// Appends to whichever stream is current, the main ring or an open list. The cast drops high bits,
// so the size must have passed CanStream first. Callers write the size as a 64-bit value ahead of
// the block and call Submit after it.
void GfxDeviceClient::WriteStreamedBlock(const void* data, size_t size)
{
    m_CurrentStream->WriteStreamingData(data, static_cast<uint32_t>(size), 4, kComputeChunk);
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    if (!m_Recording)
        return m_RealDevice->SetComputeBufferData(buffer, data, size);
    // With no source the size becomes zero before it is checked or written, so the recorded length
    // matches the empty block that follows.
    if (data == nullptr)
        size = 0;
    if (!CanStream(size))
        return;
    // The upload makes an open display list run once and then be discarded instead of being kept
    // for replay.
    MarkNotReusable();
    WriteCommand(kGfxCmdSetComputeBufferData);
    Write<uint32_t>(buffer.m_ID);
    Write<uint64_t>(size);
    WriteStreamedBlock(data, size);
    Submit();
}

// A readback has to be complete when the call returns, so it goes to the main ring and blocks,
// even while a display list is open. Commands already recorded into that open list have not run
// yet, so their effects are not in the data returned.
void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    if (!WaitsForRenderThread())
        return m_RealDevice->GetComputeBufferData(buffer, destination, size);
    m_Stream->WriteValue<uint32_t>(kGfxCmdGetComputeBufferData);
    m_Stream->WriteValue<uint32_t>(buffer.m_ID);
    m_Stream->WriteValue<uint64_t>(size);
    // Only the address travels and the render thread fills the caller's memory. The wait below
    // keeps that memory valid for as long as it is being written.
    m_Stream->WriteValue<void*>(destination);
    m_Stream->WriteSubmitData();
    WaitForReply();
}

// Small fixed-size commands like this one are appended without a Submit of their own; in these
// compute operations only those carrying a streamed block call it. The order and width of the
// fields must match what the worker reads.
void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value)
{
    if (!m_Recording)
        return m_RealDevice->SetComputeBufferCounterValue(buffer, value);
    WriteCommand(kGfxCmdSetComputeBufferCounterValue);
    Write<uint32_t>(buffer.m_ID);
    Write<uint32_t>(value);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset)
{
    if (!m_Recording)
        return m_RealDevice->CopyComputeBufferCount(source, destination, byteOffset);
    WriteCommand(kGfxCmdCopyComputeBufferCount);
    Write<uint32_t>(source.m_ID);
    Write<uint32_t>(destination.m_ID);
    Write<uint32_t>(byteOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // Set before the path is chosen, so HasRandomWriteTargets can answer from the client without
    // waiting for the render thread. It is one flag for all indices and both kinds of target, and
    // only ClearRandomWriteTargets resets it.
    m_RandomWriteTargets = true;
    if (!m_Recording)
        return m_RealDevice->SetRandomWriteTargetTexture(index, texture);
    WriteCommand(kGfxCmdSetRandomWriteTargetTexture);
    Write<int32_t>(index);
    Write<uint32_t>(texture.m_ID);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_RandomWriteTargets = true;
    if (!m_Recording)
        return m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
    WriteCommand(kGfxCmdSetRandomWriteTargetBuffer);
    Write<int32_t>(index);
    Write<uint32_t>(buffer.m_ID);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargets = false;
    if (!m_Recording)
        return m_RealDevice->ClearRandomWriteTargets();
    WriteCommand(kGfxCmdClearRandomWriteTargets);
}

bool GfxDeviceClient::HasRandomWriteTargets() const
{
    // The capability check comes first, so the answer is false on a device without compute shaders
    // even after a target was set.
    return GetGraphicsCaps().supportsComputeShaders && m_RandomWriteTargets;
}

// Directly, the real program is made first and a cell is allocated only if it is valid. Recorded,
// the cell is returned empty and the render thread fills it later, so a valid handle then means
// the request was queued, not that the device accepted the code.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t length)
{
    if (!m_Recording)
    {
        // A program the device refused stays refused: callers test the handle.
        const ComputeProgramHandle real = m_RealDevice->CreateComputeProgram(code, length);
        if (!real.IsValid())
            return ComputeProgramHandle();
        return ComputeProgramHandle{new ClientComputeProgramCell{real}};
    }
    if (code == nullptr)
        length = 0;
    // Checked before the cell is allocated, so a refused block leaves nothing to free and the
    // caller gets an invalid handle.
    if (!CanStream(length))
        return ComputeProgramHandle();
    ClientComputeProgramCell* cell = new ClientComputeProgramCell();
    // Each run of this command would create another program for the same cell, so a list holding
    // it cannot be replayed.
    MarkNotReusable();
    WriteCommand(kGfxCmdCreateComputeProgram);
    Write<ClientComputeProgramCell*>(cell);
    Write<uint64_t>(length);
    WriteStreamedBlock(code, length);
    Submit();
    return ComputeProgramHandle{cell};
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ClientComputeProgramCell* cell = static_cast<ClientComputeProgramCell*>(program.object);
    if (cell == nullptr)
        return;
    // The caller's handle is cleared on both paths, so destroying it again does nothing. Other
    // copies of the handle still point at the cell and must not be used afterwards.
    program = ComputeProgramHandle();
    if (!m_Recording)
    {
        m_RealDevice->DestroyComputeProgram(cell->real);
        delete cell;
        return;
    }
    // A second replay would free the cell twice.
    MarkNotReusable();
    WriteCommand(kGfxCmdDestroyComputeProgram);
    // The cell is not deleted here, because commands recorded earlier may still refer to it. The
    // render thread frees it when it reaches this command.
    Write<ClientComputeProgramCell*>(cell);
}

// Reflection returns its results through the caller's objects, so like GetComputeBufferData it
// uses the main ring and waits. The raw pointers to the kernel and lists stay valid only because
// this call does not return before the reply.
void GfxDeviceClient::ReflectComputeProgram(ComputeProgramHandle program, ComputeShaderKernel& kernel, ComputeShaderParameterList* firstList,
                                            ComputeShaderParameterList* secondList, uint32_t flags)
{
    if (!WaitsForRenderThread())
        return m_RealDevice->ReflectComputeProgram(RealComputeProgram(program), kernel, firstList, secondList, flags);
    m_Stream->WriteValue<uint32_t>(kGfxCmdReflectComputeProgram);
    // The cell travels, not the real program, which may still be waiting to be created by an
    // earlier command in the ring. By the time this one is read, that creation has run.
    m_Stream->WriteValue<void*>(program.object);
    m_Stream->WriteValue<ComputeShaderKernel*>(&kernel);
    m_Stream->WriteValue<ComputeShaderParameterList*>(firstList);
    m_Stream->WriteValue<ComputeShaderParameterList*>(secondList);
    // The flags travel as one byte followed by padding.
    m_Stream->WriteValue<uint64_t>(flags & 0xFFu);
    m_Stream->WriteSubmitData();
    WaitForReply();
}

void GfxDeviceClient::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    if (count == 0 || outBuffers == nullptr)
        return;
    std::vector<ClientConstantBufferCell*> cells(count);
    for (unsigned i = 0; i < count; ++i)
    {
        cells[i] = new ClientConstantBufferCell();
        // The recorded command carries only the count and the cell pointers, so the size has to be
        // stored in the cell. A missing size array gives zero.
        cells[i]->size = sizes != nullptr ? sizes[i] : 0;
        // Handles are usable at once, so later commands can name these buffers before the real
        // ones exist.
        outBuffers[i].object = cells[i];
    }
    if (!m_Recording)
    {
        std::vector<ConstantBufferHandle> real(count);
        m_RealDevice->CreateComputeConstantBuffers(count, sizes, real.data());
        for (unsigned i = 0; i < count; ++i)
            cells[i]->real = real[i];
        return;
    }
    // Replayed twice, the second run would overwrite the cells' buffers.
    MarkNotReusable();
    WriteCommand(kGfxCmdCreateComputeConstantBuffers);
    Write<uint32_t>(count);
    for (ClientConstantBufferCell* cell : cells)
        Write<ClientConstantBufferCell*>(cell);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    if (count == 0 || buffers == nullptr)
        return;
    if (!m_Recording)
    {
        // The real handles must be copied out before the loop deletes the cells that hold them.
        std::vector<ConstantBufferHandle> real = RealConstantBuffers(count, buffers);
        for (unsigned i = 0; i < count; ++i)
        {
            delete static_cast<ClientConstantBufferCell*>(buffers[i].object);
            buffers[i] = ConstantBufferHandle();
        }
        m_RealDevice->DestroyComputeConstantBuffers(count, real.data());
        return;
    }
    // A second replay would free the cells twice.
    MarkNotReusable();
    WriteCommand(kGfxCmdDestroyComputeConstantBuffers);
    Write<uint32_t>(count);
    for (unsigned i = 0; i < count; ++i)
    {
        // Ownership of the cell passes to the command, and the caller's handle is cleared so it
        // cannot be used or destroyed again.
        Write<void*>(buffers[i].object);
        buffers[i] = ConstantBufferHandle();
    }
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags)
{
    if (!m_Recording)
        return m_RealDevice->CreateComputeBuffer(buffer, count, stride, flags);
    WriteCommand(kGfxCmdCreateComputeBuffer);
    Write<uint32_t>(buffer.m_ID);
    Write<uint64_t>(count);
    Write<uint64_t>(stride);
    Write<uint32_t>(flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    // An ID of zero means no buffer, so nothing is called or recorded for it.
    if (buffer.m_ID == 0)
        return;
    if (!m_Recording)
        return m_RealDevice->DestroyComputeBuffer(buffer);
    WriteCommand(kGfxCmdDestroyComputeBuffer);
    Write<uint32_t>(buffer.m_ID);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                                   const uint32_t* offsets, const int* bindPoints)
{
    if (count == 0 || buffers == nullptr)
        return;
    if (!m_Recording)
    {
        std::vector<ConstantBufferHandle> real = RealConstantBuffers(count, buffers);
        return m_RealDevice->UpdateComputeConstantBuffers(count, real.data(), dirtyMask, data, sizes, offsets, bindPoints);
    }
    // Only the dirty buffers' bytes are read, so only they travel.
    size_t dataSize = 0;
    if (data != nullptr && sizes != nullptr && offsets != nullptr)
    {
        // The mask has 32 bits, and shifting by 32 or more is undefined, so buffers past the first
        // 32 never count as dirty here.
        for (unsigned i = 0; i < count && i < 32; ++i)
        {
            if ((dirtyMask & (1u << i)) != 0)
                dataSize = std::max<size_t>(dataSize, size_t(offsets[i]) + sizes[i]);
        }
    }
    if (!CanStream(dataSize))
        return;
    WriteCommand(kGfxCmdUpdateComputeConstantBuffers);
    Write<uint32_t>(count);
    Write<uint32_t>(dirtyMask);
    // Every buffer gets an entry, dirty or not, so entry positions keep matching the mask bits.
    // Missing arrays are replaced by size 0, offset 0 and bind point -1.
    for (unsigned i = 0; i < count; ++i)
    {
        Write<void*>(buffers[i].object);
        Write<uint32_t>(sizes != nullptr ? sizes[i] : 0);
        Write<uint32_t>(offsets != nullptr ? offsets[i] : 0);
        Write<int32_t>(bindPoints != nullptr ? bindPoints[i] : -1);
    }
    Write<uint64_t>(dataSize);
    WriteStreamedBlock(data, dataSize);
    Submit();
}

// Texture and image entries carry words our bindings do not have (sampler
// flags, image details); they travel as zero.
void GfxDeviceClient::UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount, const uint32_t* samplers,
                                             unsigned bufferCount, const ComputeBufferBinding* buffers, unsigned imageCount, const ComputeTextureBinding* images)
{
    if (!m_Recording)
        return m_RealDevice->UpdateComputeResources(textureCount, textures, samplerCount, samplers, bufferCount, buffers, imageCount, images);
    // A null array counts as empty whatever count came with it, so the loops never read through it
    // and the written counts match the entries that follow.
    if (textures == nullptr)
        textureCount = 0;
    if (samplers == nullptr)
        samplerCount = 0;
    if (buffers == nullptr)
        bufferCount = 0;
    if (images == nullptr)
        imageCount = 0;
    WriteCommand(kGfxCmdUpdateComputeResources);
    Write<uint32_t>(textureCount);
    for (unsigned i = 0; i < textureCount; ++i)
    {
        Write<uint32_t>(textures[i].texture.m_ID);
        Write<int32_t>(textures[i].bindPoint);
        Write<uint32_t>(0);
    }
    Write<uint32_t>(samplerCount);
    for (unsigned i = 0; i < samplerCount; ++i)
        Write<uint32_t>(samplers[i]);
    Write<uint32_t>(bufferCount);
    for (unsigned i = 0; i < bufferCount; ++i)
    {
        Write<uint32_t>(buffers[i].buffer.m_ID);
        Write<int32_t>(buffers[i].bindPoint);
        Write<int32_t>(buffers[i].counterBindPoint);
        Write<int32_t>(buffers[i].counterOffset);
    }
    Write<uint32_t>(imageCount);
    for (unsigned i = 0; i < imageCount; ++i)
    {
        Write<uint32_t>(images[i].texture.m_ID);
        Write<int32_t>(images[i].bindPoint);
        // An image entry is six 32-bit words: the ID, the bind point and four zeros. A texture
        // entry has just one zero, so the two layouts cannot be swapped.
        for (int word = 0; word < 4; ++word)
            Write<uint32_t>(0);
    }
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    // Setting no program is ignored, so it does not unbind the one set before.
    if (program.object == nullptr)
        return;
    if (!m_Recording)
        return m_RealDevice->SetComputeProgram(RealComputeProgram(program));
    WriteCommand(kGfxCmdSetComputeProgram);
    Write<void*>(program.object);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ)
{
    // Tested on the client's handle, so a program whose cell is still empty is recorded normally.
    // The command names its own program and does not rely on an earlier SetComputeProgram.
    if (program.object == nullptr)
        return;
    if (!m_Recording)
        return m_RealDevice->DispatchComputeProgram(RealComputeProgram(program), threadGroupsX, threadGroupsY, threadGroupsZ);
    WriteCommand(kGfxCmdDispatchComputeProgram);
    Write<void*>(program.object);
    Write<uint32_t>(threadGroupsX);
    Write<uint32_t>(threadGroupsY);
    Write<uint32_t>(threadGroupsZ);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    if (program.object == nullptr)
        return;
    if (!m_Recording)
        return m_RealDevice->DispatchComputeProgramIndirect(RealComputeProgram(program), argsBuffer, argsOffset);
    WriteCommand(kGfxCmdDispatchComputeProgramIndirect);
    Write<void*>(program.object);
    // The group counts are not known here; the command carries only the buffer's ID and the byte
    // offset where the device finds them.
    Write<uint32_t>(argsBuffer.m_ID);
    Write<uint32_t>(argsOffset);
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // Runs ahead of both paths, so anything it records or calls comes before the draw itself. The
    // other null-geometry draws keep the same order.
    BeforeDrawCall();
    if (!m_Recording)
        return m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
    WriteCommand(kGfxCmdDrawNullGeometry);
    Write<uint32_t>(static_cast<uint32_t>(topology));
    Write<int32_t>(vertexCount);
    Write<int32_t>(instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    BeforeDrawCall();
    if (!m_Recording)
        return m_RealDevice->DrawNullGeometryIndirect(topology, argsBuffer, argsOffset);
    WriteCommand(kGfxCmdDrawNullGeometryIndirect);
    Write<uint32_t>(static_cast<uint32_t>(topology));
    Write<uint32_t>(argsBuffer.m_ID);
    Write<uint32_t>(argsOffset);
}

void GfxDeviceClient::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int baseVertex)
{
    BeforeDrawCall();
    if (!m_Recording)
        return m_RealDevice->DrawIndexedNullGeometry(topology, RealBuffer(indexBuffer), indexCount, instanceCount, baseVertex);
    WriteCommand(kGfxCmdDrawIndexedNullGeometry);
    Write<uint32_t>(static_cast<uint32_t>(topology));
    // The client's own buffer object is recorded, while the direct path above translates it with
    // RealBuffer before calling the device.
    Write<GfxBuffer*>(indexBuffer);
    Write<int32_t>(indexCount);
    Write<int32_t>(instanceCount);
    Write<int32_t>(baseVertex);
}

void GfxDeviceClient::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    BeforeDrawCall();
    if (!m_Recording)
        return m_RealDevice->DrawIndexedNullGeometryIndirect(topology, RealBuffer(indexBuffer), argsBuffer, argsOffset);
    WriteCommand(kGfxCmdDrawIndexedNullGeometryIndirect);
    Write<uint32_t>(static_cast<uint32_t>(topology));
    // As in DrawIndexedNullGeometry, the recorded pointer is the client's buffer; the arguments
    // buffer travels by ID, which needs no translation on either path.
    Write<GfxBuffer*>(indexBuffer);
    Write<uint32_t>(argsBuffer.m_ID);
    Write<uint32_t>(argsOffset);
}
