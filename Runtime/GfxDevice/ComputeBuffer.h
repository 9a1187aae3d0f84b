#pragma once
// Native side of the script API's compute buffer.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum ComputeBufferKindFlags : uint32_t
{
    kComputeBufferAppend = 1 << 1,
    kComputeBufferCounter = 1 << 2
};

struct ComputeBuffer
{
    uint32_t count = 0;
    uint32_t stride = 0;
    uint32_t kindFlags = 0;
    ComputeBufferID id;
    ComputeBuffer* prev = nullptr; // live-list link
    ComputeBuffer* next = nullptr;

    bool HasCounter() const { return (kindFlags & (kComputeBufferAppend | kComputeBufferCounter)) != 0; }
};

void ComputeBufferCreate(ComputeBuffer& buffer, uint32_t count, uint32_t stride, uint32_t kindFlags);
void ComputeBufferRelease(ComputeBuffer& buffer);
// Uploads only whole elements that fit both the buffer and the data.
void ComputeBufferSetData(ComputeBuffer& buffer, const void* data, size_t byteSize);
void ComputeBufferSetCounterValue(ComputeBuffer& buffer, uint32_t value);
void ComputeBufferCopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t byteOffset);
size_t GetLiveComputeBufferCount();
