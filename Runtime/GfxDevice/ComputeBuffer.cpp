/*
 * Creates, fills and releases compute buffers through the graphics device and keeps the created
 * ones on a list. The buffer struct is itself the list node, so it must stay at its address from
 * create to release. A lock guards the list, not the buffer's own fields. Apart from the live
 * count, the calls need a device; without one, release still unlinks the buffer.
 */
#include "Runtime/GfxDevice/ComputeBuffer.h"

#include <algorithm>
#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
std::mutex gLiveLock;
ComputeBuffer* gLiveHead = nullptr;

void Link(ComputeBuffer& b)
{
    std::lock_guard<std::mutex> guard(gLiveLock);
    b.prev = nullptr;
    b.next = gLiveHead;
    if (gLiveHead != nullptr)
        gLiveHead->prev = &b;
    gLiveHead = &b;
}

void Unlink(ComputeBuffer& b)
{
    std::lock_guard<std::mutex> guard(gLiveLock);
    // With no predecessor, the head moves only if it is this buffer, so releasing one that was
    // never linked, or releasing it twice, leaves the list intact.
    if (b.prev != nullptr)
        b.prev->next = b.next;
    else if (gLiveHead == &b)
        gLiveHead = b.next;
    if (b.next != nullptr)
        b.next->prev = b.prev;
    b.prev = b.next = nullptr;
}
} // namespace

void ComputeBufferCreate(ComputeBuffer& buffer, uint32_t count, uint32_t stride, uint32_t kindFlags)
{
    if (!IsGfxDeviceCreated())
        return;
    buffer.count = count;
    buffer.stride = stride;
    buffer.kindFlags = kindFlags;
    Link(buffer);
    buffer.id = GetRealGfxDeviceForResources().CreateComputeBufferID();
    GetGfxDevice().CreateComputeBuffer(buffer.id, count, stride, kindFlags);
}

void ComputeBufferRelease(ComputeBuffer& buffer)
{
    if (buffer.id.IsValid() && IsGfxDeviceCreated())
    {
        GetGfxDevice().DestroyComputeBuffer(buffer.id);
        GetGfxDevice().FreeComputeBufferID(buffer.id);
    }
    buffer.id = ComputeBufferID();
    Unlink(buffer);
}

void ComputeBufferSetData(ComputeBuffer& buffer, const void* data, size_t byteSize)
{
    if (data == nullptr || byteSize == 0 || !buffer.id.IsValid() || !IsGfxDeviceCreated())
        return;
    size_t bytes = 0;
    // The limit is cut down to a multiple of the stride: 10 elements of 16 bytes given 100 bytes
    // upload 96. A zero stride skips the division and uploads 0 bytes.
    if (buffer.stride != 0)
    {
        const size_t limit = std::min(size_t(buffer.count) * buffer.stride, byteSize);
        bytes = limit / buffer.stride * buffer.stride;
    }
    GetGfxDevice().SetComputeBufferData(buffer.id, data, bytes);
}

void ComputeBufferSetCounterValue(ComputeBuffer& buffer, uint32_t value)
{
    if (!buffer.id.IsValid() || !buffer.HasCounter() || !IsGfxDeviceCreated())
        return;
    GetGfxDevice().SetComputeBufferCounterValue(buffer.id, value);
}

void ComputeBufferCopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t byteOffset)
{
    if (source == nullptr || destination == nullptr || !source->id.IsValid() || !destination->id.IsValid())
        return;
    if (!source->HasCounter() || !IsGfxDeviceCreated())
        return;
    GetGfxDevice().CopyComputeBufferCount(source->id, destination->id, byteOffset);
}

size_t GetLiveComputeBufferCount()
{
    std::lock_guard<std::mutex> guard(gLiveLock);
    size_t n = 0;
    for (ComputeBuffer* b = gLiveHead; b != nullptr; b = b->next)
        ++n;
    return n;
}
