/*
 * Checks how geometry jobs are laid out, mapped, run and ended. The device maps the memory and
 * hands it to the jobs when it schedules them, and EndGeometryJob is the point after which the
 * tests read what the jobs wrote. Dynamic jobs share one chunk of the dynamic vertex buffer, each
 * writing its own range before a single completion function runs. Job functions receive only a
 * data pointer and an index, so the counters they report through are globals that a test must
 * reset first. The last test covers ExecuteAsync, which passes its tasks the device and releases
 * their arguments.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"

namespace
{
// Counts buffer maps and unmaps on top of the null device's plain buffers.
class MapCountingDevice : public DrawingTestDevice
{
public:
    int begins = 0;
    // Keeps the byte count of each unmap, so a test can check both how often a buffer was ended
    // and with what size.
    std::vector<size_t> ends;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        ++begins;
        return NullGfxDevice::BeginBufferWrite(buffer, offset, size);
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytes) override
    {
        ends.push_back(bytes);
        NullGfxDevice::EndBufferWrite(buffer, bytes);
    }
};

void FillIndices(void* data)
{
    GeometryJobOutput* out = static_cast<GeometryJobOutput*>(data);
    uint16_t* indices = static_cast<uint16_t*>(out->indexData);
    for (uint32_t i = 0; i < out->indexBytes / 2; ++i)
        indices[i] = static_cast<uint16_t>(i);
}

// Fills the entry's range with its index plus one, so a byte found in the drawn vertices tells
// which job wrote it.
void WriteEntry(void* data, unsigned index)
{
    DynamicGeometryJobData* job = static_cast<DynamicGeometryJobData*>(data);
    DynamicGeometryJobEntry& e = job->entries[index];
    uint8_t* v = static_cast<uint8_t*>(e.vertexData);
    for (uint32_t i = 0; i < e.vertexCount * e.stride; ++i)
        v[i] = static_cast<uint8_t>(index + 1);
}

std::atomic<int> gCompletions{0};

// Runs the jobs on real workers while the test lives.
struct JobSystemScope
{
    // Set before the constructor body runs, so only a scope that found no job system creates one,
    // and only that scope destroys it.
    bool owned = GetJobSystem() == nullptr;
    JobSystemScope() { if (owned) CreateJobSystem(); }
    ~JobSystemScope() { if (owned) DestroyJobSystem(); }
};
void CountCompletion(void*) { ++gCompletions; }
} // namespace

TEST(GeometryJobs, ChunkStrideIsLeastCommonMultipleAndEntriesAlign)
{
    DynamicGeometryJobEntry entries[3];
    entries[0].stride = 12; entries[0].vertexCount = 3; entries[0].indexCount = 6;
    entries[1].stride = 16; entries[1].vertexCount = 2; entries[1].indexCount = 3;
    entries[2].stride = 24; entries[2].vertexCount = 1;
    uint32_t offsets[3];
    const DynamicGeometryLayout layout = ComputeDynamicGeometryLayout(entries, 3, offsets);
    // 48 is the least common multiple of 12, 16 and 24, so a chunk aligned to it suits all three
    // strides.
    EXPECT_EQ(layout.chunkStride, 48u);
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_EQ(offsets[1], 48u); // 36 bytes rounded up to a multiple of 16
    EXPECT_EQ(offsets[2], 96u); // 80 rounded up to a multiple of 24
    // The last entry ends at 96 + 24 = 120 bytes; 120 / 48 is 2.5, rounded up to 3 so that the
    // chunk covers it.
    EXPECT_EQ(layout.chunkVertexCount, 3u); // 120 bytes in 48-byte vertices
    EXPECT_EQ(layout.chunkIndexCount, 9u);
}

TEST(GeometryJobs, BufferJobMapsOnlyIndicesAndEndsOnce)
{
    JobSystemScope jobs;
    MapCountingDevice device;
    IndexBuffer* ib = device.CreateIndexBuffer();
    device.UpdateBuffer(ib, 0, 0, 64, nullptr, 0);
    const uint32_t handle = device.GetGeometryJobHandlePool().Allocate();

    GeometryJobOutput out;
    GeometryJobInstruction job;
    // No vertex buffer is set, so a single map is expected and the job must find a null vertex
    // pointer.
    job.handle = handle;
    job.output = &out;
    job.indexBuffer = ib;
    job.indexOffset = 0;
    job.indexBytes = 16;
    device.ScheduleGeometryJobs(FillIndices, &job, 1);
    EXPECT_EQ(device.begins, 1);
    EXPECT_EQ(out.vertexData, nullptr);
    ASSERT_NE(out.indexData, nullptr);

    GeometryJobFence fence{handle};
    device.EndGeometryJob(fence);
    ASSERT_EQ(device.ends.size(), 1u);
    EXPECT_EQ(device.ends[0], 16u);
    // Puts the ended handle back whatever the first call left in the fence, so the second call
    // really presents a stale handle.
    fence.handle = handle;
    device.EndGeometryJob(fence); // stale: nothing
    EXPECT_EQ(device.ends.size(), 1u);
    device.DeleteBuffer(ib);
}

TEST(GeometryJobs, DynamicJobsWriteTheirOwnRangesOfOneChunk)
{
    JobSystemScope jobs;
    DrawingTestDevice device;
    DynamicGeometryJobEntry entries[2];
    entries[0].stride = 8; entries[0].vertexCount = 2;
    entries[1].stride = 8; entries[1].vertexCount = 1;
    DynamicGeometryJobData data;
    data.entries = entries;
    data.handle = device.GetGeometryJobHandlePool().Allocate();
    DynamicVBOChunkHandle chunk;
    gCompletions = 0;
    device.ScheduleDynamicGeometryJobs(WriteEntry, CountCompletion, &data, 2, kPrimitiveTriangles, &chunk);
    ASSERT_NE(entries[0].vertexData, nullptr);
    // The first entry takes 2 * 8 = 16 bytes, and the second follows directly because 16 is
    // already a multiple of its stride.
    EXPECT_EQ(static_cast<uint8_t*>(entries[1].vertexData) - static_cast<uint8_t*>(entries[0].vertexData), 16);
    EXPECT_EQ(entries[0].indexData, nullptr);

    GeometryJobFence fence{data.handle};
    device.EndGeometryJob(fence);
    // Ending the job waits for the completion function as well as the jobs, so the count can be
    // read without further waiting.
    EXPECT_EQ(gCompletions.load(), 1);
    device.GetDynamicVBO().DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 3u);
    EXPECT_EQ(draws[0].vertices[0], 1);
    EXPECT_EQ(draws[0].vertices[16], 2);
}

namespace
{
// One run counter per job: a job run twice, or not at all, shows up at its own index.
std::atomic<int> gRuns[100];

void WriteEntryAndCount(void* data, unsigned index)
{
    WriteEntry(data, index);
    ++gRuns[index];
}

// Sees every job's bytes written by the time it runs.
void CheckAllWritten(void* data)
{
    const DynamicGeometryJobData* job = static_cast<const DynamicGeometryJobData*>(data);
    // Adds one for each entry that has run exactly once and whose first byte is in place. A total
    // of 100 therefore proves that no job was still pending when the completion ran.
    for (unsigned index = 0; index < 100; ++index)
        if (gRuns[index].load() == 1 && static_cast<const uint8_t*>(job->entries[index].vertexData)[0] == uint8_t(index + 1))
            ++gCompletions;
}
} // namespace

// Many small jobs share hand-offs to the workers: still each runs once,
// writes its own range, and the completion follows all of them.
TEST(GeometryJobs, SmallDynamicJobsRunOnceEachBeforeTheirCompletion)
{
    JobSystemScope jobs;
    DrawingTestDevice device;
    DynamicGeometryJobEntry entries[100];
    for (DynamicGeometryJobEntry& e : entries)
    {
        e.stride = 4;
        e.vertexCount = 200;
    }
    DynamicGeometryJobData data;
    data.entries = entries;
    data.handle = device.GetGeometryJobHandlePool().Allocate();
    for (std::atomic<int>& runs : gRuns)
        runs = 0;
    gCompletions = 0;
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicGeometryJobs(WriteEntryAndCount, CheckAllWritten, &data, 100, kPrimitiveTriangles, &chunk);
    GeometryJobFence fence{data.handle};
    device.EndGeometryJob(fence);
    EXPECT_EQ(gCompletions.load(), 100);
    for (unsigned index = 0; index < 100; ++index)
        EXPECT_EQ(gRuns[index].load(), 1) << index;
    device.GetDynamicVBO().DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertexCount, 20000u);
    EXPECT_EQ(draws[0].vertices[0], 1);
    // Each entry has 200 * 4 = 800 bytes, so this is the last byte of the last entry: byte 79999
    // of 80000.
    EXPECT_EQ(draws[0].vertices[99 * 800 + 799], 100);
}

namespace
{
// Release only counts and frees nothing, because the test keeps its arguments on the stack.
struct CountingArg : public GfxDeviceAsyncCommandArg
{
    int* released;
    explicit CountingArg(int* r) : released(r) {}
    void ReleaseArg() override { ++*released; }
};

void RecordDevice(GfxDeviceAsyncCommandArg* arg, void* userData)
{
    // Reads the device from the argument, so the test sees whether ExecuteAsync had filled it in
    // before calling the task.
    static_cast<std::vector<GfxDevice*>*>(userData)->push_back(arg->device);
}
} // namespace

TEST(GeometryJobs, ExecuteAsyncRunsTasksInOrderAndReleasesThem)
{
    DrawingTestDevice device;
    int released = 0;
    CountingArg a(&released), b(&released);
    GfxDeviceAsyncCommandArg* args[] = {&a, &b};
    std::vector<GfxDevice*> seen;
    device.ExecuteAsync(2, RecordDevice, args, &seen, nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], &device);
    EXPECT_EQ(released, 2);
    // With a count of zero neither argument is touched, although the array still holds two.
    device.ExecuteAsync(0, RecordDevice, args, &seen, nullptr);
    EXPECT_EQ(seen.size(), 2u);
}
