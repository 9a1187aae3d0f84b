/*
 * Runs jobs that fill vertex and index memory on worker threads, and ends the buffer writes once
 * they are done. Both schedule calls obtain the memory on the calling thread, note it in the
 * record belonging to the job's handle and start the jobs on that record's fence; EndGeometryJob
 * or EndAllGeometryJobs later waits on the fence and gives the memory back through EndRecord.
 * Plain geometry jobs write into buffers named by the caller, dynamic ones share a single chunk of
 * the DynamicVBO. The rest waits for asynchronous work, runs async tasks in place and tears the
 * helper state down.
 */
#include "Runtime/GfxDevice/GeometryJobs.h"

#include <algorithm>
#include <numeric>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobBatchDispatcher.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/ImmediateGeometry.h"
#include "Runtime/player/settings/PlayerSettings.h"

namespace
{
const size_t kReservedRecords = 128;
const int kJobsPerKick = 64;
// A worker's wake-up and hand-off cost about as much as transforming a few
// thousand vertices, so consecutive dynamic jobs of a small draw go to the
// job system together: each hand-off carries at least this many vertices.
const uint32_t kMinVerticesPerHandOff = 8192;

// Runs of consecutive dynamic jobs, each handed to the job system as one job.
struct DynamicJobRuns
{
    DynamicGeometryJobFunc function = nullptr;
    GeometryJobFunc completion = nullptr;
    void* data = nullptr;
    uint32_t jobCount = 0;
    uint32_t jobsPerRun = 1;
};

void RunDynamicJobs(void* userData, unsigned run)
{
    const DynamicJobRuns& runs = *static_cast<const DynamicJobRuns*>(userData);
    // The last run can be short, hence the clamp: 7 jobs at 3 per run give runs of 0-2, 3-5 and 6
    // alone.
    const uint32_t first = run * runs.jobsPerRun;
    const uint32_t end = std::min(first + runs.jobsPerRun, runs.jobCount);
    for (uint32_t job = first; job < end; ++job)
        runs.function(runs.data, job);
}

void CompleteDynamicJobRuns(void* userData)
{
    DynamicJobRuns* runs = static_cast<DynamicJobRuns*>(userData);
    // The caller's completion runs before the delete because its function and data pointers are
    // read from this object.
    if (runs->completion != nullptr)
        runs->completion(runs->data);
    NORVA_DELETE(runs, kMemTempJobAlloc);
}

GeometryJobRecord& RecordFor(GeometryJobState& state, uint32_t handle)
{
    // Records are found by the index part of the handle, so a later handle with the same index
    // gets the same record. Growing the array can move the records; a returned reference holds
    // only until then.
    const uint32_t index = GenerationalIndexPool::GetIndex(handle);
    if (state.records.size() <= index)
        state.records.resize_filled(size_t(index) + 1, GeometryJobRecord());
    return state.records[index];
}
} // namespace

// Packs entries of different strides into one chunk. Its stride is the least common multiple, so a
// chunk start aligned to it suits each entry, and each entry begins at a multiple of its own
// stride. Strides 24 and 36 with 10 and 5 vertices give stride 72, offsets 0 and 252 (240 rounded
// up), 432 bytes in all and so 6 chunk vertices.
DynamicGeometryLayout ComputeDynamicGeometryLayout(const DynamicGeometryJobEntry* entries, uint32_t count, uint32_t* byteOffsets)
{
    DynamicGeometryLayout layout;
    uint64_t stride = 1;
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].stride != 0)
            stride = std::lcm(stride, uint64_t(entries[i].stride));
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t s = entries[i].stride;
        if (s != 0)
            bytes = (bytes + s - 1) / s * s;
        if (byteOffsets != nullptr)
            byteOffsets[i] = static_cast<uint32_t>(bytes);
        bytes += uint64_t(entries[i].vertexCount) * s;
        layout.chunkIndexCount += entries[i].indexCount;
    }
    layout.chunkStride = static_cast<uint32_t>(stride);
    layout.chunkVertexCount = static_cast<uint32_t>((bytes + stride - 1) / stride);
    return layout;
}

GenerationalIndexPool& GfxDevice::GetGeometryJobHandlePool()
{
    if (m_GeometryJobs == nullptr)
        m_GeometryJobs = NORVA_NEW(GeometryJobState, kMemGfxDevice)();
    return m_GeometryJobs->handles;
}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* jobs, uint32_t jobCount)
{
    if (jobFunc == nullptr || jobs == nullptr || jobCount == 0)
        return;
    GetGeometryJobHandlePool();
    GeometryJobState& state = *m_GeometryJobs;
    state.records.reserve(kReservedRecords);
    JobBatchDispatcher batch(0, kJobsPerKick);
    for (uint32_t i = 0; i < jobCount; ++i)
    {
        const GeometryJobInstruction& job = jobs[i];
        GeometryJobRecord& record = RecordFor(state, job.handle);
        // Takes the results when a job has no output record, so its buffers are still opened and
        // noted for EndRecord although no job is scheduled.
        GeometryJobOutput empty;
        GeometryJobOutput& out = job.output != nullptr ? *job.output : empty;
        out = GeometryJobOutput();
        if (job.vertexBuffer != nullptr)
        {
            out.vertexData = BeginBufferWrite(job.vertexBuffer, job.vertexOffset, job.vertexBytes);
            out.vertexBytes = job.vertexBytes;
            // Only a write that really began is recorded, because EndRecord ends whatever the
            // record names. The job still runs after a failure and must cope with a null data
            // pointer.
            if (out.vertexData != nullptr)
            {
                record.vertexBuffer = job.vertexBuffer;
                record.vertexBytes = job.vertexBytes;
            }
        }
        if (job.indexBuffer != nullptr)
        {
            out.indexData = BeginBufferWrite(job.indexBuffer, job.indexOffset, job.indexBytes);
            out.indexBytes = job.indexBytes;
            if (out.indexData != nullptr)
            {
                record.indexBuffer = job.indexBuffer;
                record.indexBytes = job.indexBytes;
            }
        }
        // A job without an output record has nothing to write through.
        if (job.output == nullptr)
            continue;
        // The record may carry the fence of an earlier job; that job is waited for before the
        // fence is used again.
        if (record.fence.HasGroup())
            SyncJobFence(record.fence);
        batch.ScheduleJob(record.fence, jobFunc, job.output);
    }
    batch.KickJobs();
}

void GfxDevice::ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunc, GeometryJobFunc completionFunc, void* jobData, uint32_t jobCount, GfxPrimitiveType topology, DynamicVBOChunkHandle* chunkOut)
{
    DynamicGeometryJobData* data = static_cast<DynamicGeometryJobData*>(jobData);
    if (data == nullptr || (jobCount > 0 && data->entries == nullptr))
    {
        ErrorString("ScheduleDynamicGeometryJobs called without job data");
        return;
    }
    GetGeometryJobHandlePool();
    GeometryJobState& state = *m_GeometryJobs;
    state.records.reserve(kReservedRecords);

    // Without room for the offsets the jobs still run (and release their
    // data) but get no memory to write into.
    dynamic_array<uint32_t> offsets(kMemTempAlloc);
    const bool haveOffsets = offsets.resize_filled(jobCount, 0);
    const DynamicGeometryLayout layout = ComputeDynamicGeometryLayout(data->entries, jobCount, haveOffsets ? offsets.data() : nullptr);

    DynamicVBOChunkHandle localChunk;
    DynamicVBOChunkHandle& chunk = chunkOut != nullptr ? *chunkOut : localChunk;
    bool haveChunk = false;
    // With nothing to write no chunk is requested. The jobs are scheduled all the same, with null
    // pointers in their entries.
    if (haveOffsets && (layout.chunkVertexCount > 0 || layout.chunkIndexCount > 0))
    {
        haveChunk = GetDynamicVBO().GetChunk(layout.chunkStride, layout.chunkVertexCount, layout.chunkIndexCount, topology, chunk);
        state.lastChunk = chunk;
    }
    GeometryJobRecord& record = RecordFor(state, data->handle);
    // The counts are noted only for a chunk that was obtained. Nonzero counts are what later tells
    // EndRecord to release lastChunk.
    if (haveChunk)
    {
        record.chunkVertexCount = layout.chunkVertexCount;
        record.chunkIndexCount = layout.chunkIndexCount;
    }
    uint32_t indicesBefore = 0;
    uint64_t vertices = 0;
    for (uint32_t i = 0; i < jobCount; ++i)
    {
        DynamicGeometryJobEntry& e = data->entries[i];
        // Vertices start at the byte offsets computed above, indices follow each other without
        // gaps: entries with 10 and 6 indices start at 0 and 10. A null pointer tells the job that
        // it has no room for that part.
        e.vertexData = haveChunk && e.vertexCount > 0 && chunk.vbPtr != nullptr ? static_cast<uint8_t*>(chunk.vbPtr) + offsets[i] : nullptr;
        e.indexData = haveChunk && e.indexCount > 0 && chunk.ibPtr != nullptr ? chunk.ibPtr + indicesBefore : nullptr;
        indicesBefore += e.indexCount;
        vertices += e.vertexCount;
    }
    // Every job still runs once on a job thread; small ones share a hand-off.
    const uint32_t handOffs = uint32_t(std::clamp<uint64_t>(vertices / kMinVerticesPerHandOff, 1, std::max(jobCount, 1u)));
    if (handOffs >= jobCount)
    {
        ScheduleJobForEach(record.fence, jobFunc, data, jobCount, completionFunc);
        return;
    }
    // On the heap because the runs read it after this function has returned;
    // CompleteDynamicJobRuns deletes it.
    DynamicJobRuns* runs = NORVA_NEW(DynamicJobRuns, kMemTempJobAlloc)();
    runs->function = jobFunc;
    runs->completion = completionFunc;
    runs->data = data;
    runs->jobCount = jobCount;
    runs->jobsPerRun = (jobCount + handOffs - 1) / handOffs;
    ScheduleJobForEach(record.fence, RunDynamicJobs, runs, (jobCount + runs->jobsPerRun - 1) / runs->jobsPerRun, CompleteDynamicJobRuns);
}

namespace
{
// Waits for the record's jobs, then ends its buffer writes and releases its chunk. What has been
// ended is cleared, so a second call on the same record does nothing.
void EndRecord(GfxDevice& device, DynamicVBO* vbo, GeometryJobState& state, GeometryJobRecord& record)
{
    if (record.vertexBuffer != nullptr || record.indexBuffer != nullptr)
    {
        // Never unmap while a worker may still write.
        SyncJobFence(record.fence);
        if (record.vertexBuffer != nullptr)
            device.EndBufferWrite(record.vertexBuffer, record.vertexBytes);
        if (record.indexBuffer != nullptr)
            device.EndBufferWrite(record.indexBuffer, record.indexBytes);
        record.vertexBuffer = nullptr;
        record.indexBuffer = nullptr;
        record.vertexBytes = record.indexBytes = 0;
    }
    if (record.chunkVertexCount != 0 || record.chunkIndexCount != 0)
    {
        SyncJobFence(record.fence);
        // A chunk of an earlier frame, or of a buffer deleted since, is no
        // longer the VBO's to release.
        if (vbo != nullptr && vbo->IsHandleValid(state.lastChunk))
        {
            // Released with the full counts of the layout, not with what the jobs wrote, so jobs
            // have to fill all the space they asked for.
            vbo->ReleaseChunk(state.lastChunk, record.chunkVertexCount, record.chunkIndexCount);
            state.lastChunk = DynamicVBOChunkHandle();
        }
        record.chunkVertexCount = record.chunkIndexCount = 0;
    }
}
} // namespace

void GfxDevice::EndGeometryJob(GeometryJobFence& fence)
{
    const uint32_t handle = fence.handle;
    // Cleared first, so ending the same fence twice returns early. A handle already freed by
    // EndAllGeometryJobs fails the validity test instead.
    fence.handle = 0;
    if (m_GeometryJobs == nullptr || handle == 0 || !m_GeometryJobs->handles.IsValid(handle))
        return;
    m_GeometryJobs->handles.Free(handle);
    const uint32_t index = GenerationalIndexPool::GetIndex(handle);
    if (index < m_GeometryJobs->records.size())
        EndRecord(*this, m_DynamicVBO.load(std::memory_order_acquire), *m_GeometryJobs, m_GeometryJobs->records[index]);
}

void GfxDevice::EndAllGeometryJobRecords()
{
    if (m_GeometryJobs == nullptr)
        return;
    for (GeometryJobRecord& record : m_GeometryJobs->records)
        EndRecord(*this, m_DynamicVBO.load(std::memory_order_acquire), *m_GeometryJobs, record);
}

void GfxDevice::EndAllGeometryJobs()
{
    if (m_GeometryJobs == nullptr)
        return;
    // The records are ended while their handles are still allocated; only then are all handles
    // freed together.
    EndAllGeometryJobRecords();
    m_GeometryJobs->handles.FreeAll();
}

void GfxDevice::SyncAsyncTasks()
{
    if (m_GeometryJobs != nullptr)
    {
        for (JobFence& fence : m_GeometryJobs->asyncFences)
            SyncJobFence(fence);
        m_GeometryJobs->asyncFences.clear();
    }
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings != nullptr && settings->graphicsJobs)
        FinishAsyncWork();
}

void GfxDevice::ExecuteAsync(int count, GfxAsyncFunc func, GfxDeviceAsyncCommandArg** args, void* userData, const JobFence* depends)
{
    if (depends != nullptr && depends->HasGroup())
    {
        // Waits on a copy, since the caller's fence is const. The wait takes place even when there
        // turns out to be nothing to run.
        JobFence wait = *depends;
        SyncJobFence(wait);
    }
    if (func == nullptr || args == nullptr)
        return;
    // The base device has no queue of its own: the tasks run here, in order.
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommandArg* arg = args[i];
        if (arg == nullptr)
            continue;
        arg->device = this;
        func(arg, userData);
        // Each argument is released right after its task, so neither the task nor the caller may
        // use it later.
        arg->ReleaseArg();
    }
}

void GfxDevice::DestroyDrawingHelperState()
{
    DestroyImmediateModeData(m_ImmediateData);
    m_ImmediateData = nullptr;
    if (m_GeometryJobs != nullptr)
    {
        // The fences live inside the state deleted next, so they are waited for first. Clearing
        // the pointer lets GetGeometryJobHandlePool build a new state if it is called again.
        for (JobFence& fence : m_GeometryJobs->asyncFences)
            SyncJobFence(fence);
        NORVA_DELETE(m_GeometryJobs, kMemGfxDevice);
        m_GeometryJobs = nullptr;
    }
    DestroyDynamicBatchState(m_DynamicBatch);
    m_DynamicBatch = nullptr;
}
