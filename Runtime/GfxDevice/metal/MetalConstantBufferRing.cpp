/*
 * Hands out constant memory in blocks, moving through buffers the GPU may still be reading.
 * BeginFrame takes a buffer; a layout is then built with BeginBlock, AddBuffer for each constant
 * buffer and FinishLayout, after which Data gives the places to write. CopyForward moves to a
 * fresh block with the same layout and values. EndFrame measures how many buffers lie idle and
 * periodically drops some.
 */
#include "Runtime/GfxDevice/metal/MetalConstantBufferRing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/core/logging/LogAssert.h"

namespace
{
// 100 becomes 163 & ~63 = 128, while 0 and 64 stay as they are.
int32_t RoundUp64(int32_t value)
{
    return (value + 63) & ~63;
}
} // namespace

// Keeps the pointers, not the values, so the device and both counters must outlive their use here.
void MetalConstantBufferRing::Attach(mtl::Device* device, const std::atomic<uint32_t>* frameCounter, const std::atomic<uint32_t>* lastCompleted)
{
    m_Device = device;
    m_Frame = frameCounter;
    m_LastCompleted = lastCompleted;
}

void MetalConstantBufferRing::Reset()
{
    for (int i = 0; i < kMaxBuffers; ++i)
    {
        m_Buffers[i].reset();
        m_LastUse[i] = 0;
    }
    m_Current = 0;
    m_Contents = nullptr;
    m_Count = 4;
    std::memset(m_Offsets, 0, sizeof m_Offsets);
    m_BlockSize = 0;
    m_BlockOffset = 0;
    m_FramesCounted = 0;
    m_SmallestFree = kMaxBuffers;
}

int32_t MetalConstantBufferRing::BufferCount() const
{
    int32_t n = 0;
    for (int i = 0; i < m_Count; ++i)
        n += m_Buffers[i] ? 1 : 0;
    return n;
}

void MetalConstantBufferRing::Advance()
{
    const uint32_t frame = m_Frame != nullptr ? m_Frame->load() : 0;
    const uint32_t completed = m_LastCompleted != nullptr ? m_LastCompleted->load() : 0;
    int32_t next = (m_Current + 1) % m_Count;
    // A buffer stamped 5 is still in use while 4 is complete and free once 5 is. The unsigned cast
    // keeps large frame numbers in order.
    if (!m_Buffers[next] || uint32_t(m_LastUse[next]) > completed)
    {
        if (m_Count < kMaxBuffers)
        {
            // Runs from the top down so that no slot is overwritten before it has moved.
            for (int i = m_Count; i > next; --i)
            {
                m_Buffers[i] = std::move(m_Buffers[i - 1]);
                m_LastUse[i] = m_LastUse[i - 1];
            }
            ++m_Count;
        }
        // With every slot in use the oldest is replaced: command buffers that
        // still read it keep their own reference.
        m_Buffers[next] = m_Device != nullptr ? m_Device->newBufferWithLength(kBufferSize, 0) : nullptr;
        if (m_Buffers[next])
            m_Buffers[next]->label = "ConstBuffer_" + std::to_string(frame);
        else
            ErrorString("Metal: a constant buffer could not be created");
    }
    m_Current = next;
    m_LastUse[next] = int32_t(frame);
    m_Contents = m_Buffers[next] ? static_cast<uint8_t*>(m_Buffers[next]->contents()) : nullptr;
    // The layout is left alone: FinishLayout and CopyForward rely on it surviving the change of
    // buffer.
    m_BlockOffset = 0;
}

void MetalConstantBufferRing::BeginFrame()
{
    // Stamps are written only in Advance, so each frame needs its own buffer, taken after the
    // frame counter has moved on.
    Advance();
    std::memset(m_Offsets, 0, sizeof m_Offsets);
    m_BlockSize = 0;
}

void MetalConstantBufferRing::RemoveAfterCurrent()
{
    // With slot 3 of 4 current, slot 0 goes and the current index becomes 2. At least two slots
    // are required.
    const int32_t removed = (m_Current + 1) % m_Count;
    m_Buffers[removed].reset();
    for (int i = removed; i + 1 < m_Count; ++i)
    {
        m_Buffers[i] = std::move(m_Buffers[i + 1]);
        m_LastUse[i] = m_LastUse[i + 1];
    }
    --m_Count;
    m_Buffers[m_Count].reset();
    m_LastUse[m_Count] = 0;
    if (removed < m_Current)
        --m_Current;
}

void MetalConstantBufferRing::EndFrame()
{
    const uint32_t completed = m_LastCompleted != nullptr ? m_LastCompleted->load() : 0;
    int32_t free = 0;
    for (int i = 0; i < m_Count; ++i)
        if (m_Buffers[i] && uint32_t(m_LastUse[i]) <= completed)
            ++free;
    m_SmallestFree = std::min(m_SmallestFree, free);
    if (++m_FramesCounted < kShrinkPeriod)
        return;
    if (m_SmallestFree > 1)
    {
        // Ten idle buffers give (10 - 1) / 3 = 3 removals; two give 0, raised to 1.
        const int32_t n = std::max(1, (m_SmallestFree - 1) / 3);
        for (int i = 0; i < n && m_Count > 1; ++i)
            RemoveAfterCurrent();
    }
    m_FramesCounted = 0;
    m_SmallestFree = kMaxBuffers;
}

void MetalConstantBufferRing::BeginBlock()
{
    m_BlockOffset += m_BlockSize;
    std::memset(m_Offsets, 0, sizeof m_Offsets);
    m_BlockSize = 0;
}

void MetalConstantBufferRing::AddBuffer(int stage, int size, int slot)
{
    if (stage < 0 || stage >= kStages || slot < 0 || slot >= kSlots || size < 0)
        return;
    // Sizes 100 and 20 get offsets 0 and 128, and the block grows to 192.
    m_Offsets[stage][slot] = m_BlockSize;
    m_BlockSize += RoundUp64(size);
}

void MetalConstantBufferRing::FinishLayout()
{
    m_BlockSize = RoundUp64(m_BlockSize);
    // A block at 524160 of 192 bytes would end past 524288, so it moves to the next buffer. Fetch
    // Data pointers only after this.
    if (m_BlockOffset + m_BlockSize > kBufferSize)
        Advance();
}

uint8_t* MetalConstantBufferRing::Data(int stage, int slot)
{
    if (m_Contents == nullptr || stage < 0 || stage >= kStages || slot < 0 || slot >= kSlots)
        return nullptr;
    return m_Contents + m_BlockOffset + m_Offsets[stage][slot];
}

void MetalConstantBufferRing::CopyForward()
{
    const uint8_t* from = m_Contents != nullptr ? m_Contents + m_BlockOffset : nullptr;
    // Keeps the source memory alive whatever Advance does to the slots.
    std::shared_ptr<mtl::Buffer> keep = m_Buffers[m_Current];
    m_BlockOffset += m_BlockSize;
    if (m_BlockOffset + m_BlockSize > kBufferSize)
        Advance();
    if (from != nullptr && m_Contents != nullptr && m_BlockSize > 0)
        std::memmove(m_Contents + m_BlockOffset, from, size_t(m_BlockSize));
}
