/*
 * Turns a run of render nodes into draw calls by growing batches greedily over neighbouring items,
 * without reordering them. DrawRenderNodesBatched is the main entry: instanced requests leave at
 * once, static runs go to DrawStaticBatch, compatible small meshes go to DrawDynamicBatched, and
 * what remains is drawn through the node's callback. Dynamic batches are planned on the calling
 * thread, filled by DynamicBatchJob and cleaned up by FreeDynamicBatchJobs. The batching loop and
 * the immediate mesh draws near the end share one installed preparation function, so it has to be
 * set before meshes can be drawn. BuildStaticBatchRanges also supplies the range for single
 * sub-mesh draws.
 */
#include "Runtime/GfxDevice/RenderNodeBatching.h"

#include <algorithm>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancedDrawing.h"

// The caller must provide room for count ranges, because in the worst case no sub-mesh continues
// the one before it. An empty list returns 0 and leaves out untouched.
uint32_t BuildStaticBatchRanges(const BatchSubMeshInfo* const* subMeshes, uint32_t count, bool tessellation, DrawBuffersRange* out)
{
    uint32_t ranges = 0;
    const BatchSubMeshInfo* previous = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BatchSubMeshInfo& s = *subMeshes[i];
        const bool listTopology = s.topology == kPrimitiveTriangles || s.topology == kPrimitiveQuads;
        // Indices are 16 bits wide, so a range ends at its first byte plus twice its index count.
        // A triangle list at byte 0 with 36 indices ends at byte 72, and a triangle list starting
        // at 72 extends it. Strips start a new range, since appending one would form triangles
        // between the two. The null test comes first because out[ranges - 1] does not exist before
        // the first range.
        const bool continues = previous != nullptr && listTopology && s.topology == previous->topology
                               && s.firstIndexByte == out[ranges - 1].firstIndexByte + 2 * out[ranges - 1].indexCount;
        if (!continues)
        {
            DrawBuffersRange& r = out[ranges++];
            r = DrawBuffersRange();
            r.topology = s.topology;
            r.firstIndexByte = s.firstIndexByte;
            r.indexCount = s.indexCount;
            r.firstVertex = s.firstVertex;
            r.vertexCount = s.vertexCount;
            // Quads are swapped for their triangle list when no tessellation stage is active, and
            // strips are swapped when one is. The vertex range stays the same, as both index lists
            // address the same vertices.
            const bool useTriangles = (!tessellation && s.topology == kPrimitiveQuads) || (tessellation && s.topology == kPrimitiveTriangleStrip);
            if (useTriangles)
            {
                r.topology = kPrimitiveTriangles;
                r.firstIndexByte = s.triangleFirstIndexByte;
                r.indexCount = s.triangleIndexCount;
            }
        }
        else
        {
            DrawBuffersRange& r = out[ranges - 1];
            // The end has to be taken before firstVertex is lowered. Vertices 24 to 47 merged with
            // 0 to 23 give end 48, first 0 and count 48.
            const uint32_t end = std::max(r.firstVertex + r.vertexCount, s.firstVertex + s.vertexCount);
            r.indexCount += s.indexCount;
            r.firstVertex = std::min(r.firstVertex, s.firstVertex);
            r.vertexCount = end - r.firstVertex;
        }
        previous = &s;
    }
    return ranges;
}

void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& worldMatrix, const BatchSubMeshInfo* const* subMeshes, uint32_t count,
                     const BatchPreparedBuffers& buffers, uint32_t channelMask)
{
    if (count == 0)
        return;
    device.SetBatchDrawingMode(1);
    device.SetWorldMatrixAndType(worldMatrix, 0);
    // Either tessellation stage being active changes which index list a range uses, so this is
    // read before the ranges are built.
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const uint32_t kStackRanges = 62;
    DrawBuffersRange stackRanges[kStackRanges];
    std::vector<DrawBuffersRange> heapRanges;
    DrawBuffersRange* ranges = stackRanges;
    // A run yields at most one range per sub-mesh, so count is a sufficient size. Runs of up to 62
    // sub-meshes avoid the heap.
    if (count > kStackRanges)
    {
        heapRanges.resize(count);
        ranges = heapRanges.data();
    }
    const uint32_t n = BuildStaticBatchRanges(subMeshes, count, tessellation, ranges);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges, static_cast<int>(n), buffers.declaration, channelMask);
    device.SetBatchDrawingMode(0);
}

namespace
{
// One mesh's share of a job. The matrix is a copy, but source and indices point into the caller's
// mesh data and must stay valid until the job has run.
struct BatchMesh
{
    uint32_t transformFlags;
    Matrix4x4f matrix;
    const DynamicBatchMeshData* source;
    const uint16_t* indices;
    uint32_t indexCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

// The work of one geometry job: consecutive meshes of a chunk, written back to back into the job's
// own vertex and index output. vertexOffset counts the chunk's vertices that belong to earlier
// jobs, so that the indices written here address the whole chunk.
struct BatchJob
{
    BatchMesh meshes[kDynamicBatchJobMaxMeshes];
    GfxPrimitiveType topology;
    uint32_t vertexOffset;
    uint32_t channels;
    uint32_t meshCount;
    uint32_t stride;
    // The index a strip's first mesh joins from: the last one the chunk's
    // earlier meshes write (-1 none). Known when the jobs are planned, so no
    // job reads another job's output.
    int32_t joinIndex;
};

// One allocation: the job data header, then the entries, then the jobs.
struct BatchJobGroup
{
    DynamicGeometryJobData header;
    // entries and jobs run in parallel: slot i of both describes job i, one holding the output
    // memory and counts, the other the input.
    DynamicGeometryJobEntry entries[kDynamicBatchGroupMaxJobs];
    BatchJob jobs[kDynamicBatchGroupMaxJobs];
};

// Maps channel bits 1, 2, 3 and 7 to the flags that ask for a default normal, color, first texture
// coordinate and tangent. For example, 0x06 gives the normal and color flags; other bits are
// dropped.
uint32_t DefaultChannelsToFlags(uint32_t defaults)
{
    return ((defaults >> 1) & 1u) * kBatchDefaultNormal | ((defaults >> 2) & 1u) * kBatchDefaultColor
           | ((defaults >> 3) & 1u) * kBatchDefaultTexCoord0 | ((defaults >> 7) & 1u) * kBatchDefaultTangent;
}

// Indices a mesh adds to a chunk: quads become triangles, strips are joined
// by two indices and padded to an even length.
uint32_t BatchedIndexCount(GfxPrimitiveType topology, uint32_t indexCount, bool joined)
{
    // Ten quad indices hold two whole quads and give 12 triangle indices; the two left over are
    // dropped.
    if (topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    // The even length makes the next strip start at an even position, which preserves its winding.
    // A joined strip of 5 indices takes 5 + 2 + 1 = 8, while an empty one takes none, not even the
    // join.
    if (topology == kPrimitiveTriangleStrip)
        return indexCount + (joined && indexCount != 0 ? 2 : 0) + (indexCount & 1);
    return indexCount;
}
} // namespace

// Runs on a worker thread and handles the one job selected by jobIndex. It reads its group and
// writes through its entry's pointers, so the jobs of a chunk need no order among themselves.
void DynamicBatchJob(void* data, unsigned jobIndex)
{
    BatchJobGroup* group = static_cast<BatchJobGroup*>(static_cast<DynamicGeometryJobData*>(data)->payload);
    const DynamicGeometryJobEntry& entry = group->entries[jobIndex];
    const BatchJob& job = group->jobs[jobIndex];
    if (entry.vertexData == nullptr || entry.indexData == nullptr || job.meshCount == 0)
        return;
    uint8_t* vertexOut = static_cast<uint8_t*>(entry.vertexData);
    uint16_t* indexOut = entry.indexData;
    // Counts the vertices this job has written so far. Added to the job's vertexOffset, it gives
    // the chunk position of the next mesh's first vertex.
    uint32_t verticesWritten = 0;
    const bool strip = job.topology == kPrimitiveTriangleStrip;
    int32_t joinFrom = job.joinIndex;
    dynamic_array<uint16_t> quadIndices(kMemTempAlloc);
    for (uint32_t m = 0; m < job.meshCount; ++m)
    {
        const BatchMesh& mesh = job.meshes[m];
        const uint16_t* indices = mesh.indices;
        uint32_t indexCount = mesh.indexCount;
        if (indices == nullptr)
            continue;
        if (job.topology == kPrimitiveQuads)
        {
            // Without room for the triangles the mesh is left out of the batch.
            if (!quadIndices.resize_filled(indexCount / 4 * 6, 0))
                continue;
            indexCount = ConvertQuadIndicesToTriangles(quadIndices.data(), indices, indexCount);
            indices = quadIndices.data();
        }
        // The mesh's indices are relative to its source vertex buffer. They are moved from
        // firstVertex to the place where this mesh's vertices land in the chunk, so the offset
        // must be taken before verticesWritten grows.
        const uint32_t written = CopyIndicesWithOffset(indexOut, indices, indexCount, mesh.firstVertex, job.vertexOffset + verticesWritten, strip, joinFrom);
        // The next strip joins from the last index in the output, which has to be read before
        // indexOut moves past it.
        if (written != 0)
            joinFrom = indexOut[written - 1];
        indexOut += written;
        TransformVerticesForBatch(vertexOut, mesh.matrix, *mesh.source, mesh.firstVertex, mesh.vertexCount, job.channels, mesh.transformFlags);
        // The widening to size_t keeps the byte distance from wrapping in 32 bits.
        vertexOut += size_t(mesh.vertexCount) * job.stride;
        verticesWritten += mesh.vertexCount;
    }
}

// The header, entries and jobs are members of the group that payload points to, so this single
// delete ends them all, including the object data points to.
void FreeDynamicBatchJobs(void* data)
{
    BatchJobGroup* group = static_cast<BatchJobGroup*>(static_cast<DynamicGeometryJobData*>(data)->payload);
    NORVA_DELETE(group, kMemTempJobAlloc);
}

void DrawDynamicBatched(GfxDevice& device, const DynamicBatchItem* items, uint32_t count, uint32_t channelMask,
                        uint32_t available, const VertexChannelsInfo& formats, GfxPrimitiveType topology)
{
    device.SetBatchDrawingMode(2);
    // Selects channels that are requested, missing from the meshes and listed as having a device
    // default. With a request of 0x0B, meshes that have 0x03 and device defaults of 0x0E, the
    // result is 0x08.
    const uint32_t defaults = GetGraphicsCaps().defaultChannels & channelMask & ~available;
    uint32_t stride = 0;
    const VertexChannelsInfo layout = BuildBatchOutputLayout(formats, available, defaults, stride);
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // At least one worker is assumed so that the division below is defined. The 4000 floor keeps
    // jobs from becoming tiny: a share of 2500 indices per worker is raised to 4000.
    const uint32_t workers = std::max<uint32_t>(GetJobWorkerCount(), 1);
    const bool strip = topology == kPrimitiveTriangleStrip;
    // A strip joins each mesh to the index the previous one wrote last, so
    // a strip batch stays in one job instead of reading another job's output.
    const uint32_t jobBudget = strip ? ~0u : std::max<uint32_t>(kDynamicBatchMaxIndices / workers, 4000);
    const uint32_t baseFlags = DefaultChannelsToFlags(defaults);
    // The jobs keep the original topology, which tells them to convert quads, while the finished
    // chunk is drawn with the topology it holds after that conversion.
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;

    // The jobs read mesh data on worker threads: keep every mesh's vertex
    // data alive until the batch is drawn.
    dynamic_array<ThreadSharedObject*> retained(kMemTempAlloc);
    retained.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        if (items[i].mesh != nullptr && items[i].mesh->owner != nullptr)
        {
            // One reference is taken per item, even if several items share an owner. The release
            // loop at the end walks the same list, so the counts balance.
            items[i].mesh->owner->Retain();
            retained.push_back(items[i].mesh->owner);
        }

    // Each pass plans one group and draws it as one chunk. next carries over between passes, so an
    // item that did not fit becomes the first candidate of the following chunk.
    uint32_t next = 0;
    while (next < count)
    {
        BatchJobGroup* group = NORVA_NEW(BatchJobGroup, kMemTempJobAlloc)();
        group->header.entries = group->entries;
        group->header.payload = group;
        group->header.handle = device.GetGeometryJobHandlePool().Allocate();
        uint32_t jobCount = 0;
        uint32_t chunkVertices = 0, chunkIndices = 0;
        // A chunk is a single draw and gets one property block, that of the item it starts from.
        const ShaderPropertySheet* firstSheet = items[next].customProperties;
        BatchJob* job = nullptr;
        uint32_t jobIndices = 0;
        // Last strip index planned for this chunk, already in chunk numbering. It restarts at -1
        // because a strip is not joined across chunks.
        int32_t lastIndex = -1;
        for (; next < count; ++next)
        {
            const DynamicBatchItem& item = items[next];
            if (item.mesh == nullptr || item.subMesh == nullptr || item.worldMatrix == nullptr)
                continue;
            // A sub-mesh outside the mesh's index data is not drawn.
            const uint64_t firstIndex = item.subMesh->firstIndexByte / 2;
            // The sum is made in 64 bits and cannot wrap. A sub-mesh at byte 600 starts at index
            // 300; with 36 indices it needs 336, so a mesh with 330 indices is passed over.
            if (item.mesh->indexData == nullptr || firstIndex + item.subMesh->indexCount > item.mesh->indexCount)
                continue;
            const uint32_t indices = BatchedIndexCount(topology, item.subMesh->indexCount, lastIndex >= 0);
            // Chunk indices are 16 bits wide, which caps the vertices at 65535: 65000 + 535 still
            // fits, 65000 + 536 does not. Breaking leaves next on this item, so it is tried again
            // in a fresh chunk.
            if (chunkIndices + indices >= kDynamicBatchMaxIndices || chunkVertices + item.subMesh->vertexCount >= 0x10000)
                break;
            // The budget is tested before a mesh is added, so a job can go past it by its last
            // mesh: at 3990 of 4000 a mesh of 300 still joins, and the one after it opens a new
            // job.
            if (job == nullptr || jobIndices >= jobBudget || job->meshCount == kDynamicBatchJobMaxMeshes)
            {
                // With the job slots used up, the chunk is closed and this item moves on to the
                // next group.
                if (jobCount == kDynamicBatchGroupMaxJobs)
                    break;
                job = &group->jobs[jobCount];
                job->topology = topology;
                job->vertexOffset = chunkVertices;
                job->channels = available;
                job->meshCount = 0;
                job->stride = stride;
                // A strip chunk can still need a second job when the mesh array of the first is
                // full. That job gets its join index from the plan.
                job->joinIndex = strip ? lastIndex : -1;
                DynamicGeometryJobEntry& e = group->entries[jobCount];
                e.stride = stride;
                ++jobCount;
                jobIndices = 0;
            }
            BatchMesh& mesh = job->meshes[job->meshCount++];
            mesh.transformFlags = baseFlags;
            // The inverse transpose matters only if normals are requested, hence the test of
            // channel bit 1 next to the item's own scale bit.
            if ((channelMask & 2u) && (item.transformFlags & 2u))
                mesh.transformFlags |= kBatchNormalsInverseTranspose;
            mesh.matrix = *item.worldMatrix;
            mesh.source = item.mesh;
            mesh.indices = item.mesh->indexData + firstIndex;
            mesh.indexCount = item.subMesh->indexCount;
            mesh.firstVertex = item.subMesh->firstVertex;
            mesh.vertexCount = item.subMesh->vertexCount;
            // Computes the index the job will write last for this mesh, before chunkVertices
            // grows. With last index 109, firstVertex 100 and 40 vertices in the chunk the result
            // is 49. The subtraction may wrap as unsigned, but the cut to 16 bits brings the sum
            // back. An empty strip leaves the earlier join index in place.
            if (strip && mesh.indexCount != 0)
                lastIndex = static_cast<uint16_t>(mesh.indices[mesh.indexCount - 1] + (chunkVertices - mesh.firstVertex));
            DynamicGeometryJobEntry& e = group->entries[jobCount - 1];
            e.vertexCount += mesh.vertexCount;
            // The entry and chunk totals use the converted, joined and padded count, not the
            // sub-mesh's own, since they describe what the job writes.
            e.indexCount += indices;
            jobIndices += indices;
            chunkVertices += mesh.vertexCount;
            chunkIndices += indices;
        }
        // Reached when the remaining items were all passed over or when the current one is too
        // large even for an empty chunk. The handle goes back to the pool because no job was
        // scheduled with it. Without the step forward, the outer loop would try the oversized item
        // forever.
        if (jobCount == 0)
        {
            device.GetGeometryJobHandlePool().Free(group->header.handle);
            NORVA_DELETE(group, kMemTempJobAlloc);
            if (next < count)
                ++next; // an item that fits no chunk at all is skipped
            continue;
        }
        // Copied out first: after scheduling, the group belongs to the jobs and their clean-up
        // deletes it, so nothing below may read it.
        const uint32_t handle = group->header.handle;
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicGeometryJobs(DynamicBatchJob, FreeDynamicBatchJobs, &group->header, jobCount, chunkTopology, &chunk);
        GeometryJobFence fence{handle};
        device.EndGeometryJob(fence);
        if (firstSheet != nullptr)
            device.ApplySharedShaderProperties(*firstSheet);
        // The jobs have already applied each item's world matrix to its vertices, so drawing with
        // another matrix would transform them twice.
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrixAndType(identity, 0);
        DynamicVBODrawParams params;
        params.stride = stride;
        params.vertexCount = chunkVertices;
        params.indexCount = chunkIndices;
        device.GetDynamicVBO().DrawChunk(chunk, channelMask, available | defaults, declaration, &params, 1);
    }
    // Through the device, so a recording client releases them after the
    // draws that read them, in stream order.
    for (ThreadSharedObject* data : retained)
        device.ReleaseVertexData(data);
    device.SetBatchDrawingMode(0);
}

namespace
{
// Shared by the drawing paths here and set through SetPrepareBatchDraw. While it is null, Prepare
// fails and meshes are not drawn.
PrepareBatchDrawFunc gPrepareBatchDraw = nullptr;

const BatchNodeMeshData* NodeMesh(const BatchRenderNode& node)
{
    // The bits above the low six are ignored, so 0x41 counts as kind 1. Kinds 0 and 2 to 8 give
    // null, which makes the batching loop pass over the node.
    const uint32_t kind = node.rendererKind & 0x3F;
    return kind == 1 || kind >= 9 ? node.meshData : nullptr;
}

const BatchSubMeshInfo* NodeSubMesh(const BatchNodeMeshData& mesh, uint32_t index)
{
    if (mesh.subMeshes == nullptr || mesh.subMeshCount == 0)
        return nullptr;
    // An index past the end picks the last sub-mesh: 5 of 3 gives 2. The zero count is rejected
    // above because count - 1 would wrap.
    return &mesh.subMeshes[std::min(index, mesh.subMeshCount - 1)];
}

bool Prepare(const BatchNodeMeshData& mesh, uint32_t mask, uint32_t subMesh, BatchPreparedBuffers& buffers)
{
    if (gPrepareBatchDraw == nullptr)
    {
        // No mesh code has installed its preparation: nothing of this kind
        // can be drawn, and a silent skip would look like an empty picture.
        LogMessageOnce("Render-node batching: no mesh draw preparation is installed; the mesh is not drawn", kLogModeError, 0);
        return false;
    }
    return gPrepareBatchDraw(mesh, mask, subMesh, buffers);
}

// Compares the stream array by address, not by content, so equal streams held in two arrays count
// as different.
bool SameBuffers(const BatchPreparedBuffers& a, const BatchPreparedBuffers& b)
{
    return a.indexBuffer == b.indexBuffer && a.streams == b.streams && a.streamCount == b.streamCount && a.declaration == b.declaration;
}

// Dynamic batches are written in the first mesh's layout, so channels 2 to 6 must agree in format
// and dimension where the mask requests them.
bool SameBlockFormats(const VertexChannelsInfo& a, const VertexChannelsInfo& b, uint32_t mask)
{
    for (int c = 2; c <= 6; ++c)
        if ((mask & (1u << c)) && (a.channels[c].format != b.channels[c].format || a.channels[c].dimension != b.channels[c].dimension))
            return false;
    return true;
}

// The matrix is set here because the callback receives no device or matrix; DrawMeshRenderNode,
// for one, relies on the current one. A node without a callback draws nothing.
void DrawAlone(GfxDevice& device, const BatchRenderNode* nodes, const BatchRequestItem& item, uint32_t mask)
{
    const BatchRenderNode& node = nodes[item.nodeIndex];
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformFlags);
    if (node.drawCallback != nullptr)
        node.drawCallback(nodes, item.nodeIndex, mask, item.subMesh);
}
} // namespace

void SetPrepareBatchDraw(PrepareBatchDrawFunc prepare) { gPrepareBatchDraw = prepare; }

// Walks the items once. Each step draws a static run, a dynamic batch or a single item starting at
// i, then continues after what was consumed. The item that ends a run is looked at again as the
// start of the next, so the installed preparation can be called more than once for the same item.
void DrawRenderNodesBatched(GfxDevice& device, const BatchRenderNode* nodes, const BatchRequestItem* items, uint32_t count,
                            bool allowDynamicBatching, uint32_t channelMask, const InstancedPropertyLayout* instancing)
{
    if (count == 0 || nodes == nullptr || items == nullptr)
        return;
    if (instancing != nullptr)
    {
        DrawInstancedRenderNodes(device, *instancing, nodes, items, count, channelMask);
        return;
    }
    // DrawStaticBatch applies no property block itself, whereas dynamic chunks and
    // DrawMeshRenderNode apply their own.
    if (nodes[items[0].nodeIndex].customProperties != nullptr)
        device.ApplySharedShaderProperties(*nodes[items[0].nodeIndex].customProperties);
    const uint32_t filled = FillBatchChannelMask(channelMask);

    uint32_t i = 0;
    while (i < count)
    {
        const BatchRenderNode& node = nodes[items[i].nodeIndex];
        const BatchNodeMeshData* mesh = NodeMesh(node);
        const BatchSubMeshInfo* sub = mesh != nullptr ? NodeSubMesh(*mesh, items[i].subMesh) : nullptr;
        BatchPreparedBuffers buffers;
        // A non-null sub implies a non-null mesh, so the order of this test guards the
        // dereference.
        if (sub == nullptr || !Prepare(*mesh, channelMask, items[i].subMesh, buffers))
        {
            ++i; // nothing to draw
            continue;
        }
        const bool strip = sub->topology == kPrimitiveTriangleStrip;
        const uint32_t meshChannels = GetChannelMask(mesh->vertices.layout);

        if (node.staticBatch != 0)
        {
            std::vector<const BatchSubMeshInfo*> run(1, sub);
            // Strips are charged one index for padding, and later ones two more for the join.
            // Strips of 10 and 8 indices count as 11 + 11 = 22.
            uint32_t indexTotal = sub->indexCount + (strip ? 1 : 0);
            uint32_t j = i + 1;
            for (; j < count; ++j)
            {
                const BatchRenderNode& other = nodes[items[j].nodeIndex];
                const BatchNodeMeshData* otherMesh = NodeMesh(other);
                const BatchSubMeshInfo* otherSub = otherMesh != nullptr ? NodeSubMesh(*otherMesh, items[j].subMesh) : nullptr;
                BatchPreparedBuffers otherBuffers;
                // The whole run is drawn with one set of buffers and one matrix, so mesh, batch
                // root, topology and prepared buffers must match. The null test on otherSub stands
                // before its first use.
                if (other.staticBatch == 0 || other.staticBatchRoot != node.staticBatchRoot || otherMesh != mesh || otherSub == nullptr
                    || otherSub->topology != sub->topology || !Prepare(*otherMesh, channelMask, items[j].subMesh, otherBuffers)
                    || !SameBuffers(otherBuffers, buffers)
                    || ((GetChannelMask(otherMesh->vertices.layout) ^ meshChannels) & channelMask) != 0)
                    break;
                const uint32_t added = otherSub->indexCount + (strip ? 3 : 0);
                // A run may reach the limit exactly. The first sub-mesh is not tested, so a large
                // one is still drawn by itself.
                if (indexTotal + added > kStaticBatchMaxIndices)
                    break;
                indexTotal += added;
                run.push_back(otherSub);
            }
            // The first node's matrix serves the whole run, which relies on nodes of the same
            // batch root sharing it.
            DrawStaticBatch(device, node.worldMatrix, run.data(), static_cast<uint32_t>(run.size()), buffers, channelMask);
            i = j;
            continue;
        }

        // Line strips are excluded because merged ones would be connected by a stray line. An odd
        // negative scale mirrors the mesh, and applying it to the vertices would flip the winding
        // against the rest of the batch.
        const bool canStart = allowDynamicBatching && !mesh->hasSkin && sub->topology != kPrimitiveLineStrip
                              && sub->indexCount + (strip ? 1 : 0) < kDynamicBatchMaxIndices && (node.transformFlags & 4) == 0
                              && CanDynamicBatch(mesh->vertices, filled, sub->vertexCount);
        uint32_t j = i + 1;
        std::vector<DynamicBatchItem> batch;
        if (canStart)
        {
            // The batch holds pointers into the node and mesh data, so these must stay in place
            // until DrawDynamicBatched returns.
            batch.push_back({&node.worldMatrix, node.transformFlags, &mesh->vertices, sub, node.customProperties});
            uint32_t vertices = sub->vertexCount;
            uint32_t indices = sub->indexCount + (strip ? 1 : 0);
            for (; j < count; ++j)
            {
                const BatchRenderNode& other = nodes[items[j].nodeIndex];
                const BatchNodeMeshData* otherMesh = NodeMesh(other);
                const BatchSubMeshInfo* otherSub = otherMesh != nullptr ? NodeSubMesh(*otherMesh, items[j].subMesh) : nullptr;
                if (other.staticBatch != 0 || (other.transformFlags & 4) != 0 || otherSub == nullptr || otherMesh->hasSkin
                    || otherSub->topology != sub->topology || !CanDynamicBatch(otherMesh->vertices, filled, otherSub->vertexCount))
                    break;
                // Three is the upper bound for a join plus padding: a strip of 8 is charged 11
                // though it needs 10. Quads are counted unconverted here; DrawDynamicBatched uses
                // the converted size and splits into more chunks if needed.
                const uint32_t addedIndices = otherSub->indexCount + (strip ? 3 : 0);
                if (vertices + otherSub->vertexCount >= 0x10000 || indices + addedIndices > kDynamicBatchMaxIndices)
                    break;
                BatchPreparedBuffers otherBuffers;
                // The prepared buffers are not used for drawing here; the call only rules out
                // meshes that cannot be drawn. Channel sets must agree within the filled mask,
                // because the first mesh's set is passed on for the whole batch.
                if (!Prepare(*otherMesh, channelMask, items[j].subMesh, otherBuffers)
                    || !SameBlockFormats(otherMesh->vertices.layout, mesh->vertices.layout, channelMask)
                    || ((GetChannelMask(otherMesh->vertices.layout) ^ meshChannels) & filled) != 0)
                    break;
                vertices += otherSub->vertexCount;
                indices += addedIndices;
                batch.push_back({&other.worldMatrix, other.transformFlags, &otherMesh->vertices, otherSub, other.customProperties});
            }
            // Merging pays from two meshes on. Otherwise the item at i is drawn alone and i
            // advances by one, so items gathered after it are considered again.
            if (batch.size() >= 2 && vertices != 0 && indices != 0)
            {
                DrawDynamicBatched(device, batch.data(), static_cast<uint32_t>(batch.size()), channelMask, meshChannels & filled,
                                   mesh->vertices.layout, sub->topology);
                i = j;
                continue;
            }
        }
        DrawAlone(device, nodes, items[i], channelMask);
        ++i;
    }
}

namespace
{
// Uses the static range builder with a single sub-mesh to get the same choice between original and
// triangle indices. The index is clamped at both ends: with 3 sub-meshes, -1 gives 0 and 7 gives
// 2. A range without vertices reports false.
bool SubMeshRange(GfxDevice& device, const BatchNodeMeshData& mesh, int subMesh, DrawBuffersRange& range)
{
    if (mesh.subMeshes == nullptr || mesh.subMeshCount == 0)
        return false;
    const uint32_t index = static_cast<uint32_t>(std::clamp(subMesh, 0, static_cast<int>(mesh.subMeshCount) - 1));
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const BatchSubMeshInfo* sub = &mesh.subMeshes[index];
    return BuildStaticBatchRanges(&sub, 1, tessellation, &range) != 0 && range.vertexCount != 0;
}
} // namespace

void DrawMeshSubMesh(GfxDevice& device, const BatchPreparedBuffers& buffers, const BatchNodeMeshData& mesh, uint32_t channelMask, int subMesh)
{
    DrawBuffersRange range;
    if (!SubMeshRange(device, mesh, subMesh, range))
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration, channelMask);
}

bool PrepareMeshDraw(GfxDevice& device, const BatchNodeMeshData& mesh, uint32_t channelMask, int subMesh,
                     BatchPreparedBuffers& buffers, DrawBuffersRange& range)
{
    // A negative index is raised to 0 before the conversion, since -1 would become a huge unsigned
    // number. The buffers may already be filled when the range turns out empty, so callers must go
    // by the result.
    return Prepare(mesh, channelMask, static_cast<uint32_t>(std::max(subMesh, 0)), buffers) && SubMeshRange(device, mesh, subMesh, range);
}

// Fetches the global device because the callback signature carries none. The caller must have set
// the world matrix; the property block is applied after preparation succeeds, so a mesh that
// cannot be drawn leaves the device's properties alone.
void DrawMeshRenderNode(const BatchRenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, uint32_t subMesh)
{
    const BatchRenderNode& node = nodes[nodeIndex];
    if (node.meshData == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    BatchPreparedBuffers buffers;
    DrawBuffersRange range;
    if (!PrepareMeshDraw(device, *node.meshData, channelMask, static_cast<int>(subMesh), buffers, range))
        return;
    if (node.customProperties != nullptr)
        device.ApplySharedShaderProperties(*node.customProperties);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration, channelMask);
}

void ReleaseMeshRenderNode(BatchRenderNode* nodes, uint32_t nodeIndex)
{
    BatchRenderNode& node = nodes[nodeIndex];
    // The loop variable refers to the node's slot itself, so clearing it there means a second call
    // finds null and drops no reference twice. The two arrays are released under different memory
    // labels.
    for (ThreadSharedObject*& data : node.sharedVertexData)
        if (data != nullptr)
        {
            data->Release(kMemVertexData);
            data = nullptr;
        }
    for (ThreadSharedObject*& data : node.sharedGeometry)
        if (data != nullptr)
        {
            data->Release(kMemGeometry);
            data = nullptr;
        }
}

// A negative sub-mesh means the first one here, unlike in the overload with a matrix, where it
// means the whole mesh.
void DrawMeshNow(GfxDevice& device, uint32_t channelMask, const BatchNodeMeshData& mesh, int subMesh)
{
    BatchPreparedBuffers buffers;
    if (Prepare(mesh, channelMask, static_cast<uint32_t>(std::max(subMesh, 0)), buffers))
        DrawMeshSubMesh(device, buffers, mesh, channelMask, subMesh);
}

void DrawMeshNow(GfxDevice& device, uint32_t channelMask, const BatchNodeMeshData& mesh, int subMesh, const Matrix4x4f& matrix, int transformFlags)
{
    // Kept by value so that setting the new matrix cannot alter it before it is restored.
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, transformFlags);
    if (subMesh < 0)
    {
        // Each sub-mesh goes through its own preparation, so one that fails does not stop the
        // others.
        for (uint32_t s = 0; s < mesh.subMeshCount; ++s)
            DrawMeshNow(device, channelMask, mesh, static_cast<int>(s));
    }
    else
    {
        DrawMeshNow(device, channelMask, mesh, subMesh);
    }
    device.SetWorldMatrix(saved);
}

void DrawMeshNowFirstSubMesh(GfxDevice& device, uint32_t channelMask, const BatchNodeMeshData& mesh)
{
    DrawMeshNow(device, channelMask, mesh, 0);
}
