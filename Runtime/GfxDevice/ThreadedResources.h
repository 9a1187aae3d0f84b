#pragma once
// Objects the recording client hands out at once for device objects the
// render thread creates later. Each holds the real object once the creation
// command has run (or at once when the client calls the device directly).
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"

// One render-state description with the real state made from it.
template<class Description, class RealState, size_t kPaddedSize>
struct ClientStateRecord
{
    Description description;
    uint8_t padding[kPaddedSize - sizeof(Description)];
    RealState* real;
};
typedef ClientStateRecord<GfxBlendState, DeviceBlendState, 72> ClientBlendState;
typedef ClientStateRecord<GfxDepthState, DeviceDepthState, 8> ClientDepthState;
typedef ClientStateRecord<GfxStencilState, DeviceStencilState, 16> ClientStencilState;
typedef ClientStateRecord<GfxRasterState, DeviceRasterState, 16> ClientRasterState;
static_assert(sizeof(ClientBlendState) == 80, "a blend record is its padded description and the real state");

// The client's side of an index or vertex buffer; the staging fields hold a
// write in progress between BeginBufferWrite and EndBufferWrite.
struct ThreadedBufferState
{
    int mode = 0;
    int usage = 0;
    uint8_t* staging = nullptr;
    size_t writeOffset = 0;
    size_t writeSize = 0;
    GfxBuffer* real = nullptr;
};

class ThreadedVertexBuffer : public VertexBuffer, public ThreadedBufferState
{
};

class ThreadedIndexBuffer : public IndexBuffer, public ThreadedBufferState
{
};

// The client state of one of the client's buffers (its kind tells which).
inline ThreadedBufferState* ProxyOf(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->GetKind() == 0)
        return static_cast<ThreadedVertexBuffer*>(buffer);
    return static_cast<ThreadedIndexBuffer*>(buffer);
}

// The client's side of a skin pose buffer: the bone count the main thread
// last gave it, and the real buffer once made (null on a device that does
// not skin on the GPU).
class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return static_cast<int>(boneCount); }
    uint32_t boneCount = 0;
    GPUSkinPoseBuffer* real = nullptr;
};

inline GPUSkinPoseBuffer* RealPoseBuffer(GPUSkinPoseBuffer* proxy)
{
    return proxy != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(proxy)->real : nullptr;
}

// A render surface record of the client (48 bytes).
struct ClientSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real;
    uint32_t reserved;
    // 0 none, 1 cleared, 2 drawn into, 3 switched away from after use.
    int32_t usageMark;
};
static_assert(sizeof(ClientSurface) == 48, "client surface records are 48 bytes");

enum SurfaceUsageMark
{
    kSurfaceUsageNone = 0,
    kSurfaceUsageCleared = 1,
    kSurfaceUsageDrawn = 2,
    kSurfaceUsageSwitchedAway = 3
};

inline RenderSurfaceBase* RealSurface(RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<ClientSurface*>(surface)->real : nullptr;
}

inline GfxBuffer* RealBuffer(GfxBuffer* buffer)
{
    ThreadedBufferState* proxy = ProxyOf(buffer);
    return proxy != nullptr ? proxy->real : nullptr;
}

// A compute program or constant buffer the client hands out before the
// render thread has made the real one; the handles' objects point at these.
// The side that destroys the real object frees its cell.
struct ClientComputeProgramCell
{
    ComputeProgramHandle real;
};
static_assert(sizeof(ClientComputeProgramCell) == 8, "a program cell is one pointer");

struct ClientConstantBufferCell
{
    ConstantBufferHandle real;
    uint32_t size = 0;
};
static_assert(sizeof(ClientConstantBufferCell) == 16, "a constant-buffer cell is a pointer and a size");

inline ComputeProgramHandle RealComputeProgram(ComputeProgramHandle program)
{
    return program.object != nullptr ? static_cast<ClientComputeProgramCell*>(program.object)->real : ComputeProgramHandle();
}

inline ConstantBufferHandle RealConstantBuffer(ConstantBufferHandle buffer)
{
    return buffer.object != nullptr ? static_cast<ClientConstantBufferCell*>(buffer.object)->real : ConstantBufferHandle();
}
