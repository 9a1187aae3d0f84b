#pragma once
// CPU-generated geometry written by job workers straight into device memory,
// and the asynchronous tasks render loops hand the device. A caller takes a
// handle from the device's pool, schedules its jobs, and ends the handle
// before it draws; the handle's generation rejects a second end.
#include <cstdint>

#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/GenerationalIndexPool.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;
class GfxBuffer;

// What a buffer job writes through; also the job's data.
struct GeometryJobOutput
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
};

// One buffer job of ScheduleGeometryJobs.
struct GeometryJobInstruction
{
    uint32_t handle = 0;
    GeometryJobOutput* output = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexBytes = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexBytes = 0;
};

// The handle a caller ends before drawing.
struct GeometryJobFence
{
    uint32_t handle = 0;
};

// One job of ScheduleDynamicGeometryJobs; the device fills the two pointers.
struct DynamicGeometryJobEntry
{
    void* vertexData = nullptr;
    uint16_t* indexData = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t stride = 0;
};

struct DynamicGeometryJobData
{
    DynamicGeometryJobEntry* entries = nullptr;
    void* payload = nullptr;
    uint32_t handle = 0;
};

struct GeometryJobRecord
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    JobFence fence;
    uint32_t chunkVertexCount = 0;
    uint32_t chunkIndexCount = 0;
};

struct GeometryJobState
{
    dynamic_array<GeometryJobRecord> records{kMemGfxDevice};
    GenerationalIndexPool handles{kMemDynamicArray};
    DynamicVBOChunkHandle lastChunk;
    dynamic_array<JobFence> asyncFences{kMemDynamicArray};
};

// Argument block of an async task; render loops derive their arguments from it.
struct GfxDeviceAsyncCommandArg : public ThreadSharedObject
{
    GfxDevice* device = nullptr;
    // The block lets go of itself once its task ran.
    virtual void ReleaseArg() { Release(kMemTempJobAlloc); }
};

namespace GfxDeviceAsyncCommand
{
typedef GfxDeviceAsyncCommandArg Arg;
struct ArgScratch : public GfxDeviceAsyncCommandArg
{
};
} // namespace GfxDeviceAsyncCommand

// Chunk layout of dynamic jobs: the stride is the least common multiple of
// the entries' strides and each entry starts on a multiple of its own stride.
struct DynamicGeometryLayout
{
    uint32_t chunkStride = 0;
    uint32_t chunkVertexCount = 0;
    uint32_t chunkIndexCount = 0;
};
DynamicGeometryLayout ComputeDynamicGeometryLayout(const DynamicGeometryJobEntry* entries, uint32_t count, uint32_t* byteOffsets);
