/*
 * Builds a sorted light list for each render node in parallel. Scheduling marks the nodes drawn
 * forward and splits all nodes into blocks; each block job tests its nodes against the lights and
 * writes only its own entry array and its own nodes' offsets, so the jobs need no locks. A final
 * step joins the arrays in block order and rebases the offsets. One heap-allocated job object
 * carries the state between these steps and is deleted by the last one. Results are read through
 * GetList once the fence is done.
 */
#include "Runtime/camera/lighting/ForwardLightLists.h"

#include <algorithm>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/LightAttenuation.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/core/math/Intersection.h"
#include "Runtime/core/math/Plane.h"
#include "Runtime/core/math/Sphere.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/BlockRange.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"

namespace
{
enum
{
    // Size of the job's per-block arrays; the block count has to stay within it.
    kMaxLightBlocks = 16,
    kPairsPerBlock = 500,
    kEntriesPerNode = 5,
    // Shader sub-shader paths of the deferred renderers.
    kShaderPathLegacyDeferred = 3,
    kShaderPathDeferred = 4,
};

struct ForwardLightListJob
{
    ForwardLightListSettings settings;
    const RenderNode* nodes = nullptr;
    const ActiveLightList* lights = nullptr;
    uint32_t nodeCount = 0;
    ForwardLightLists* output = nullptr;
    // One bit per node, bit i % 8 of byte i / 8: node 13 is bit 5 of byte 1.
    dynamic_array<uint8_t> forward{kMemTempJobAlloc};
    // Per node, the list's start within its own block's entries, with the off-screen flag in bit
    // 31. The combine step turns it into a start in the joined array.
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};
    dynamic_array<ForwardLightEntry> entries[kMaxLightBlocks];
    BlockRange blocks[kMaxLightBlocks];
    int blockCount = 0;
};

// Paths 2 and 3 draw a node forward when one of its slots is transparent or
// its shader has no sub-shader for the path.
bool DrawnForward(const RenderNode& node, int32_t renderingPath)
{
    if (renderingPath <= 1)
        return true;
    const int shaderPath = renderingPath == 2 ? kShaderPathLegacyDeferred : kShaderPathDeferred;
    for (int32_t m = 0; m < node.materialCount; ++m)
    {
        const SharedMaterialData* material = static_cast<const SharedMaterialData*>(node.materials[m].sharedMaterialData);
        // Empty slots decide nothing; a node with no material data at all counts as not drawn
        // forward.
        if (material == nullptr)
            continue;
        const Lumicode::Shader* runtime = material->shader != nullptr ? material->shader->GetRuntimeShader() : nullptr;
        // A custom queue of 0 or more replaces the shader's own. With a usable sub-shader, queue
        // 2500 still stays deferred and 2501 makes the whole node forward.
        const int32_t queue = node.materials[m].customRenderQueue >= 0 ? node.materials[m].customRenderQueue : (runtime != nullptr ? runtime->m_Queue : 2000);
        if (queue > 2500 || runtime == nullptr || runtime->m_PathSubShader[shaderPath] == -1)
            return true;
    }
    return false;
}

// Rejects by world boxes first, then builds the light's frustum in the node's local space for a
// tighter test.
bool SpotReaches(const ActiveLight& light, const RenderNode& node)
{
    if (!IntersectAABBAABB(light.bounds, node.worldAABB))
        return false;
    const SharedLightData& data = *light.light;
    const float range = data.GetReach();
    Matrix4x4f m;
    // The near plane scales with the range but keeps a floor above zero: range 100 gives 0.001,
    // range 5 gives 0.0001.
    m.SetPerspectiveCotan(data.cotanHalfSpotAngle, std::max(1e-5f * range, 1e-4f), range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    m *= flip;
    m *= data.worldToLocal;
    // With the node's world matrix appended, the extracted planes are in the node's local space,
    // so its local box can be tested directly instead of the looser world box.
    m *= node.worldMatrix;
    Plane planes[6];
    ExtractFrustumPlanes(m, planes);
    return IntersectAABBPlanes(node.localAABB, planes, 6);
}

// The world box test is the cheap rejection; the second test uses the node's transformed local
// box, because the world box of a rotated node also covers empty corners.
bool PointReaches(const ActiveLight& light, const RenderNode& node)
{
    const Sphere sphere(light.position, light.light->range);
    return IntersectAABBSphere(node.worldAABB, sphere) && IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, node.transformType & 3, sphere);
}

void ForwardLightListBlock(void* userData, unsigned blockIndex)
{
    ForwardLightListJob& job = *static_cast<ForwardLightListJob*>(userData);
    const BlockRange& block = job.blocks[blockIndex];
    dynamic_array<ForwardLightEntry>& entries = job.entries[blockIndex];
    const ActiveLightList& list = *job.lights;
    // Running ends of the list's ranges, which rely on the order the list is kept in. With 1
    // directional, 2 spot and 3 point lights on screen, then 1 spot and 2 point lights off screen,
    // the ends are 1, 3, 6, 7 and 9, so light 6 is the off-screen spot.
    const uint32_t directionalEnd = list.directionalCount;
    const uint64_t spotEnd = directionalEnd + list.spotOnScreen;
    const uint64_t pointEnd = spotEnd + list.pointOnScreen;
    const uint64_t offSpotEnd = pointEnd + list.spotOffScreen;
    const uint64_t total = std::min<uint64_t>(offSpotEnd + list.pointOffScreen, list.lights.size());
    for (int i = block.startIndex; i < block.startIndex + block.rangeSize; ++i)
    {
        const uint32_t start = uint32_t(entries.size());
        uint32_t& offset = job.offsets[size_t(i)];
        // Written before the skip below because the offsets start uninitialised and a list ends
        // where the next node's begins. A skipped node thus gets an empty list.
        offset = start;
        if ((job.forward[size_t(i) / 8] & (1u << (i % 8))) == 0)
            continue;
        const RenderNode& node = job.nodes[i];
        // Nodes lit by a lightmap, or by light probes outside the vertex-lit path, leave out the
        // mixed lights (mode 1).
        const bool bakedLit = node.data.lightmapIndex < 0xFFFE ||
                              (job.settings.renderingPath != 0 && NodeUsesLightProbes(node, job.settings.probesAllowed, job.settings.outsideProbeData));
        // Shifting by 32 or more would be undefined, so such a layer gets no bit and matches no
        // light.
        const uint32_t layerBit = node.layer < 32 ? 1u << node.layer : 0u;
        bool offScreen = false;
        for (uint64_t l = 0; l < total; ++l)
        {
            const ActiveLight& light = list.lights[size_t(l)];
            if (light.light == nullptr || (bakedLit && light.lightmapMode == 1) || (light.cullingMask & layerBit) == 0)
                continue;
            bool reaches;
            if (l < directionalEnd)
                reaches = true;
            else if (l < spotEnd || (l >= pointEnd && l < offSpotEnd))
                reaches = SpotReaches(light, node);
            else
                reaches = PointReaches(light, node);
            if (!reaches)
                continue;
            entries.push_back(ForwardLightEntry{uint32_t(l), ComputeForwardLightImportance(light, node.worldAABB.m_Center)});
            offScreen |= l >= pointEnd;
        }
        // Sorts from this node's start only, leaving earlier nodes of the block alone. Lights of
        // equal importance come out in no fixed order.
        std::sort(entries.begin() + start, entries.end(), [](const ForwardLightEntry& a, const ForwardLightEntry& b) { return a.importance > b.importance; });
        if (offScreen)
            offset |= kForwardLightListOffScreenBit;
    }
}

// Runs after all blocks are done, joins their entries and frees the job.
void CombineForwardLightLists(void* userData)
{
    ForwardLightListJob* job = static_cast<ForwardLightListJob*>(userData);
    ForwardLightLists& output = *job->output;
    size_t total = 0;
    for (int b = 0; b < job->blockCount; ++b)
        total += job->entries[b].size();
    output.lightEntries.clear();
    output.lightEntries.reserve(total);
    // Without room for the offsets no node has a light list (GetList answers none).
    if (!output.lightOffsets.resize_uninitialized(job->nodeCount + 1))
    {
        output.lightOffsets.clear_and_free();
        NORVA_DELETE(job, kMemTempJobAlloc);
        return;
    }
    for (int b = 0; b < job->blockCount; ++b)
    {
        const BlockRange& block = job->blocks[b];
        const uint32_t base = uint32_t(output.lightEntries.size());
        for (int i = block.startIndex; i < block.startIndex + block.rangeSize; ++i)
        {
            const uint32_t offset = job->offsets[size_t(i)];
            // Only the low 31 bits are rebased and the flag is carried over: if earlier blocks
            // hold 7 entries, a start of 2 becomes 9.
            output.lightOffsets[size_t(i)] = (base + (offset & ~kForwardLightListOffScreenBit)) | (offset & kForwardLightListOffScreenBit);
        }
        for (const ForwardLightEntry& entry : job->entries[b])
            output.lightEntries.push_back(entry);
    }
    output.lightOffsets[job->nodeCount] = uint32_t(output.lightEntries.size());
    NORVA_DELETE(job, kMemTempJobAlloc);
}
} // namespace

const ForwardLightEntry* ForwardLightLists::GetList(uint32_t node, uint32_t& count, bool& offScreen) const
{
    count = 0;
    offScreen = false;
    // The last offset only marks an end, so a node needs one more offset after its own. With 3
    // nodes there are 4 offsets, and node 3 gets null.
    if (size_t(node) + 1 >= lightOffsets.size())
        return nullptr;
    const uint32_t start = lightOffsets[node] & ~kForwardLightListOffScreenBit;
    const uint32_t end = lightOffsets[node + 1] & ~kForwardLightListOffScreenBit;
    offScreen = (lightOffsets[node] & kForwardLightListOffScreenBit) != 0;
    if (end < start || end > lightEntries.size())
        return nullptr;
    count = end - start;
    return lightEntries.data() + start;
}

// Scales the light's base importance for this node: shadowed directional lights count 16 times,
// local lights fall off with the distance to the node's centre. light.light must not be null.
float ComputeForwardLightImportance(const ActiveLight& light, const Vector3f& nodeCenter)
{
    float importance = light.importance;
    if (light.type == kLightDirectional)
    {
        if (light.light->shadowType != 0)
            importance *= 16.0f;
    }
    else
    {
        const float range = light.light->range;
        const float d2 = SqrMagnitude(nodeCenter - light.position);
        importance *= LightAttenuation4(Vector4f(range * range, 0, 0, 0), Vector4f(d2, 0, 0, 0)).x;
    }
    // Added after the scaling, so distance does not weaken the render mode's bias.
    return importance + GetLightImportanceBias(light.renderMode);
}

JobFence ScheduleForwardLightLists(const ForwardLightListSettings& settings, const RenderNodeQueue& nodes, const ActiveLightList& lights,
                                   ForwardLightLists& output)
{
    // Cleared before any early return, so that GetList finds no lists from an earlier build.
    output.lightEntries.clear();
    output.lightOffsets.clear();
    const uint32_t nodeCount = nodes.GetNodeCount();
    const size_t lightCount = lights.lights.size();
    if (nodeCount == 0 || lightCount == 0)
        return JobFence();
    ForwardLightListJob* job = NORVA_NEW(ForwardLightListJob, kMemTempJobAlloc)();
    if (job == nullptr)
        return JobFence();
    job->settings = settings;
    job->nodes = nodes.GetNodes();
    job->lights = &lights;
    job->nodeCount = nodeCount;
    job->output = &output;
    // Aims at about 500 node-light pairs per block: 100 nodes and 20 lights make 2000 pairs, so 4
    // blocks of 25 nodes. With more blocks than nodes the division gives 0, which is raised to 1.
    const uint64_t pairs = uint64_t(nodeCount) * lightCount;
    const uint64_t c = std::max<uint64_t>(1, (pairs + kPairsPerBlock - 1) / kPairsPerBlock);
    const int perBlock = int(std::max<uint64_t>(1, nodeCount / c));
    JobSystem* system = settings.jobSystem != nullptr ? settings.jobSystem : GetJobSystem();
    const uint32_t workers = system != nullptr ? system->GetWorkerCount() : 0;
    job->blockCount = SplitRangeIntoBlocks(job->blocks, int(nodeCount), ComputeJobCountForWorkers(workers, int(nodeCount), perBlock));
    if (!job->forward.resize_filled((nodeCount + 7) / 8, 0) || !job->offsets.resize_uninitialized(nodeCount))
    {
        NORVA_DELETE(job, kMemTempJobAlloc);
        return JobFence();
    }
    // Decided before any job starts: blocks can share a byte of these bits, so the jobs may only
    // read them.
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (DrawnForward(job->nodes[i], settings.renderingPath))
            job->forward[i / 8] |= uint8_t(1u << (i % 8));
    // Just a starting capacity; a block whose nodes have more lights grows its array.
    for (int b = 0; b < job->blockCount; ++b)
        job->entries[b].reserve(size_t(job->blocks[b].rangeSize) * kEntriesPerNode);
    JobFence fence;
    if (system != nullptr)
        fence = system->ScheduleJobForEachDepends(&ForwardLightListBlock, job, unsigned(job->blockCount), &CombineForwardLightLists, JobFence(),
                                                  kScheduleImmediate);
    else
    {
        // Without a job system the same steps run here in the same order, and the fence stays a
        // default one.
        for (int b = 0; b < job->blockCount; ++b)
            ForwardLightListBlock(job, unsigned(b));
        CombineForwardLightLists(job);
    }
    // The combine step may already have deleted the job, so it must not be touched from here on.
    output.fence = fence;
    return fence;
}
