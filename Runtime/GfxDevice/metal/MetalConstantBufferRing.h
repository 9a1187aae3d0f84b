#pragma once
// The Metal device's constants: a ring of 512 KiB shared buffers carved into
// one block per draw. A block holds every constant buffer of the current
// programs at 64-byte offsets; after each draw it is copied forward, so the
// next draw starts from the same values while the GPU reads the old copy.
// A buffer is reused once the GPU has finished the frame that last used it;
// the ring grows to at most 64 buffers and gives idle ones back.
#include <cstdint>
#include <memory>

#include "Platform/Metal/MetalKit.h"

class MetalConstantBufferRing
{
public:
    enum { kBufferSize = 0x80000, kMaxBuffers = 64, kStages = 6, kSlots = 31, kAlignment = 64, kShrinkPeriod = 60 };

    // The device and the frame numbers the ring reads.
    void Attach(mtl::Device* device, const std::atomic<uint32_t>* frameCounter, const std::atomic<uint32_t>* lastCompleted);
    void Reset();
    void BeginFrame();
    void EndFrame();
    void BeginBlock();
    void AddBuffer(int stage, int size, int slot);
    void FinishLayout();
    void CopyForward();

    // Where the constant buffer of (stage, slot) lives in the current block.
    uint8_t* Data(int stage, int slot);
    size_t Offset(int stage, int slot) const { return size_t(m_BlockOffset + m_Offsets[stage][slot]); }
    const std::shared_ptr<mtl::Buffer>& CurrentBuffer() const { return m_Buffers[m_Current]; }
    int32_t BlockOffset() const { return m_BlockOffset; }
    int32_t BlockSize() const { return m_BlockSize; }
    int32_t SlotCount() const { return m_Count; }
    int32_t BufferCount() const;
    int32_t TableOffset(int stage, int slot) const { return m_Offsets[stage][slot]; }

private:
    void Advance();
    void RemoveAfterCurrent();

    mtl::Device* m_Device = nullptr;
    const std::atomic<uint32_t>* m_Frame = nullptr;
    const std::atomic<uint32_t>* m_LastCompleted = nullptr;
    int32_t m_BlockOffset = 0;
    int32_t m_Offsets[kStages][kSlots] = {};
    int32_t m_BlockSize = 0;
    std::shared_ptr<mtl::Buffer> m_Buffers[kMaxBuffers];
    uint8_t* m_Contents = nullptr;
    int32_t m_Current = 0;
    int32_t m_Count = 4;
    int32_t m_LastUse[kMaxBuffers] = {};
    int32_t m_FramesCounted = 0;
    int32_t m_SmallestFree = kMaxBuffers;
};
