/*
 * Renders the shadow maps of directional, spot, area and point lights and resolves a shadow map
 * into a screen-space mask. The three map functions share one path: casters are gathered into
 * records and passes, a map is taken from the temporary pool, matrices are computed, and the draws
 * are split into jobs that the device executes. A caster's cascade mask links these steps, since
 * culling clears its bits and drawing reads them. Global light vectors and the map's matrices must
 * be set before the draws that depend on them. On success the map passes to the caller in the
 * result, and the mask step later gives it back to the pool unless the camera is stereo.
 */
#include "Runtime/camera/shadows/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/DynamicPropertySheet.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/renderloop/CommandBufferEvents.h"
#include "Runtime/camera/renderloop/DeviceMatrices.h"
#include "Runtime/camera/renderloop/DrawBatcher.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/camera/renderloop/IntroSort.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/core/math/Intersection.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

namespace
{
// Holds the light position in xyz and the reciprocal of its range in w. Only the point light path
// sets it.
constinit const BuiltinVectorName kLightPositionRange("_LightPositionRange");
// The layout depends on the light. Directional lights store the depth bias in x, 1 in y and the
// normal bias in z, written again for each cascade. The other lights store only a depth bias in x
// and leave y at 0.
constinit const BuiltinVectorName kNorvaLightShadowBias("norva_LightShadowBias");
// A w of 0 marks xyz as a direction (directional lights), a w of 1 marks it as a position (the
// other lights).
constinit const BuiltinVectorName kWorldSpaceLightPos0("_WorldSpaceLightPos0");

// One draw to be sorted. It holds indices instead of pointers: record points into the records
// handed to DrawShadowCasters, pass into the pass list shared by the whole light.
struct ShadowSortRecord
{
    uint64_t key;
    uint32_t record;
    uint32_t pass;
};

void Extend(Vector3f& lo, Vector3f& hi, const AABB& box)
{
    const Vector3f a = box.GetMin();
    const Vector3f b = box.GetMax();
    lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
    hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
}

// Bounds that start at +infinity and -infinity and were never extended count as empty, while a
// single point does not. The negated comparison also makes NaN bounds empty.
bool IsEmpty(const Vector3f& lo, const Vector3f& hi)
{
    return !(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z);
}

// Two bits, so 0 to 3. Here 0 means the node casts nothing and 2 means it is drawn two-sided; the
// remaining values draw with the normal culling.
int32_t CastShadowsMode(const RenderNode& node)
{
    return int32_t((node.data.rendererFlags >> kRendererCastShadowsShift) & 3);
}
} // namespace

// Packs the state that is costliest to change into the highest bits: two-sided in bit 63, material
// in 40 to 62, mesh in 24 to 39, submesh in 16 to 23, depth in 0 to 15. Depth 0.5, submesh 2, mesh
// 1 and material 5 give 0x050001021FFF. Larger inputs are cut to their field, so mesh key 0x10001
// sorts as 1. DrawShadowCasters shifts the key right by 40 to detect a state change, so the two
// layouts must change together.
uint64_t MakeShadowCasterSortKey(float clipDepth, uint32_t subMesh, uint32_t meshKey, uint32_t materialKey, bool twoSided)
{
    // Written so that NaN fails the comparison and becomes 0, because converting NaN to an integer
    // is undefined. Depths outside 0 to 1 are clamped to the ends.
    const float d = clipDepth > 0.0f ? std::min(clipDepth, 1.0f) : 0.0f;
    const uint64_t depth = uint64_t(d * 16383.0f) & 0xFFFF;
    return depth | (uint64_t(subMesh & 0xFF) << 16) | (uint64_t(meshKey & 0xFFFF) << 24) | (uint64_t(materialKey & 0x7FFFFF) << 40) |
           (uint64_t(twoSided ? 1 : 0) << 63);
}

// Fills the set with one record per casting node and one pass entry per material that has a shadow
// caster pass. Records keep pointers to the nodes' bounds and entries keep pointers to materials,
// so the queue must stay alive and unchanged while the set is in use.
void GatherShadowCasters(const RenderNodeQueue& queue, const ShadowCullData& cull, Shader* replacement, int32_t replacementTag,
                         ShadowCasterSet& out)
{
    out.records.clear();
    out.passes.clear();
    const float inf = std::numeric_limits<float>::infinity();
    out.visibleMin = Vector3f(inf, inf, inf);
    out.visibleMax = Vector3f(-inf, -inf, -inf);
    // Despite the name, this box collects only the casters outside the camera's cull planes. It is
    // read only when no caster is inside them, and then it does cover all of them.
    Vector3f allMin = out.visibleMin, allMax = out.visibleMax;
    const RenderNode* nodes = queue.GetNodes();
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = nodes[i];
        if (CastShadowsMode(node) == 0)
            continue;
        const uint64_t first = out.passes.size();
        const StaticBatchInfo& batch = node.data.staticBatchInfo;
        for (int32_t j = 0; j < node.materialCount; ++j)
        {
            const SharedMaterialData* material = static_cast<const SharedMaterialData*>(node.materials[j].sharedMaterialData);
            if (material == nullptr || material->shader == nullptr)
                continue;
            // The material's own shader selects the subshader, also when a replacement is set. A
            // negative index means nothing matches, and the material is left out.
            const int32_t subShader = GetReplacementSubShaderIndex(material->shader, replacement, replacementTag, material);
            Shader* shader = replacement != nullptr ? replacement : material->shader;
            uint32_t passIndex = 0;
            if (subShader < 0 || shader == nullptr || shader->GetShadowCasterPassForSubShader(subShader, passIndex) == nullptr)
                continue;
            ShadowCasterPassEntry entry;
            entry.subMesh = int32_t(GetSubMeshIndexForMaterial(batch, j));
            entry.subShader = subShader;
            entry.shader = shader;
            entry.material = material;
            out.passes.push_back(entry);
        }
        // A node whose materials yielded no pass gets no record, so each record owns a non-empty
        // range of entries.
        if (out.passes.size() == first)
            continue;
        ShadowCasterRecord record;
        record.nodeIndex = int32_t(i);
        record.bounds = &node.worldAABB;
        // Bit 0 alone, so the caster belongs to the first cascade. Spot lights, and single
        // cascades without stable fit, draw with this value unchanged.
        record.mask = 1;
        record.firstPass = first;
        // The range is half-open: a first pass of 4 and an end of 6 cover entries 4 and 5.
        record.endPass = out.passes.size();
        out.records.push_back(record);
        if (IntersectAABBFrustum(node.worldAABB, cull.cameraCullPlanes))
            Extend(out.visibleMin, out.visibleMax, node.worldAABB);
        else
            Extend(allMin, allMax, node.worldAABB);
    }
    // With no caster in view, the box falls back to the casters outside it, which can still throw
    // shadows into the view. Without any casters it stays empty.
    if (IsEmpty(out.visibleMin, out.visibleMax))
    {
        out.visibleMin = allMin;
        out.visibleMax = allMax;
    }
}

// Clears bit k of a caster's mask when the caster can't affect cascade k. Tests only remove bits,
// so a caster has to pass both the sphere test and the plane test to be drawn in a cascade.
void CullShadowCastersByCascade(const ShadowCullData& cull, const ShadowCascadeInfo* cascades, int32_t cascadeCount, bool stableFit,
                                const Vector3f& right, const Vector3f& up, const Vector3f& forward, ShadowCasterRecord* records, size_t recordCount)
{
    // A single cascade without stable fit keeps the mask of 1 from gathering, so every record is
    // drawn into it.
    if (cascadeCount <= 1 && !stableFit)
        return;
    const int32_t count = std::clamp(cascadeCount, 1, int32_t(kMaxShadowCascades));
    for (size_t r = 0; r < recordCount; ++r)
        records[r].mask = (1 << count) - 1;
    for (int32_t k = 0; k < count; ++k)
    {
        const ShadowCascadeInfo& cascade = cascades[k];
        // Bits of an invalid cascade stay set. That draws nothing, because the render job skips
        // such cascades itself.
        if (!cascade.valid)
            continue;
        if (stableFit)
        {
            // Centres are compared in the plane across the light's direction, so distance along
            // the light doesn't count and a caster far up-light of the cascade is kept.
            const Vector2f centre(Dot(cascade.sphereCenter, right), Dot(cascade.sphereCenter, up));
            for (size_t r = 0; r < recordCount; ++r)
            {
                const AABB& bounds = *records[r].bounds;
                const Vector2f at(Dot(bounds.m_Center, right), Dot(bounds.m_Center, up));
                const Vector2f d(at.x - centre.x, at.y - centre.y);
                // Compares two bounding spheres seen along the light. A box with extents (1, 2, 2)
                // has radius 3, so with a cascade radius of 10 it is dropped once the centres are
                // more than 13 apart.
                if (std::sqrt(d.x * d.x + d.y * d.y) > Magnitude(bounds.m_Extent) + cascade.sphereRadius)
                    records[r].mask &= ~(1 << k);
            }
        }
        if (count <= 1)
            continue;
        // The cascade's part of the view: the near and far planes moved to
        // its split distances, the side planes left to the light's culling.
        Plane planes[6];
        std::copy(cull.shadowCullPlanes, cull.shadowCullPlanes + 6, planes);
        // A lower d pushes the near plane forward and a higher d pushes the far plane back. With a
        // camera near of 0.3 and a near split of 10, d drops by 9.7; with a shadow distance of 40
        // and a far split of 20, the far d changes by -20.
        planes[kFrustumNear].d -= cascade.nearSplit - cull.cameraNear;
        planes[kFrustumFar].d += cascade.farSplit - cull.shadowDistance;
        // The first cascade has no earlier split in front of it and the last has none behind it,
        // so these outer planes are skipped too. Only planes between cascades take part.
        const bool skip[6] = {true, true, true, true, k == 0, k == count - 1};
        Plane casterPlanes[10];
        // The last two arguments are the splits as fractions of the projection's own distances: a
        // far split of 20 against a projection far of 100 gives 0.2. A distance that isn't
        // positive gives 1, which avoids dividing by zero.
        const int planeCount = CalculateShadowCasterCullingPlanes(
            cull.orthographic, planes, cull.clipToWorld, cull.cameraPosition, kShadowLightDirectional, forward, casterPlanes, skip,
            cull.projectionNear > 0.0f ? cascade.nearSplit / cull.projectionNear : 1.0f, cull.projectionFar > 0.0f ? cascade.farSplit / cull.projectionFar : 1.0f);
        // No planes means nothing to test against, so the casters keep their bits for this
        // cascade.
        if (planeCount == 0)
            continue;
        for (size_t r = 0; r < recordCount; ++r)
            if (!IntersectAABBPlanes(*records[r].bounds, casterPlanes, planeCount))
                records[r].mask &= ~(1 << k);
    }
}

// Sorts the casters of one cascade by key and feeds them to a batcher, changing shader state only
// between groups. The caller must have set the target, viewport, projection and view. World and
// view matrices, depth bias and cull mode are put back at the end, and the keywords of the given
// state are modified on the way.
void DrawShadowCasters(int32_t cascade, const ShadowCullData& cull, const RenderNodeQueue& queue, const ShadowCasterRecord* records,
                       size_t recordCount, const dynamic_array<ShadowCasterPassEntry>& passes, bool dynamicBatching, GlobalShaderState& state)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    dynamic_array<ShadowSortRecord> sorted(kMemTempAlloc);
    const RenderNode* nodes = queue.GetNodes();
    const Matrix4x4f& clip = cull.worldToClip;
    for (uint32_t r = 0; r < uint32_t(recordCount); ++r)
    {
        const ShadowCasterRecord& record = records[r];
        // Spot lights and point light faces come through here as cascade 0, so bit 0 decides for
        // them.
        if ((record.mask & (1 << cascade)) == 0)
            continue;
        const RenderNode& node = nodes[record.nodeIndex];
        const bool staticBatched = node.data.staticBatchInfo.subMeshCount != 0;
        const Vector3f c = node.worldAABB.m_Center;
        // Rows 2 and 3 of the column-major world-to-clip matrix applied to the box centre, which
        // yields clip z and w without transforming x and y.
        const float z = clip[2] * c.x + clip[6] * c.y + clip[10] * c.z + clip[14];
        const float w = clip[3] * c.x + clip[7] * c.y + clip[11] * c.z + clip[15];
        // Static batches sort by their first submesh instead of depth, so neighbouring submeshes
        // of a combined mesh end up next to each other. The division cancels the scaling in the
        // key: submesh 100 is stored as about 100, and values from 16383 up all saturate. For the
        // others a w of 0 gives depth 0 instead of a division by zero.
        const float depth = staticBatched ? float(node.data.staticBatchInfo.firstSubMesh) / 16383.0f : (w != 0.0f ? z / w : 0.0f);
        for (uint64_t p = record.firstPass; p < record.endPass; ++p)
        {
            const ShadowCasterPassEntry& pass = passes[size_t(p)];
            ShadowSortRecord s;
            // Static batches pass submesh 0, because that field sits above depth in the key and
            // would otherwise override the first-submesh order.
            s.key = MakeShadowCasterSortKey(depth, staticBatched ? 0u : uint32_t(pass.subMesh), node.batchKey, pass.material->renderStateKey,
                                            CastShadowsMode(node) == 2);
            s.record = r;
            s.pass = uint32_t(p);
            sorted.push_back(s);
        }
    }
    // Returning here is fine for the restore at the end, as no device state has been changed yet.
    if (sorted.empty())
        return;
    // Ascending order puts all one-sided casters before the two-sided ones, so the forced cull
    // mode switches at most once per call. Equal keys have no guaranteed order.
    IntroSort(sorted.begin(), sorted.end(), [](const ShadowSortRecord& a, const ShadowSortRecord& b) { return a.key < b.key; });

    device.SetGlobalDepthBias(1.0f, 1.0f);
    DrawBatcher batcher;
    batcher.Init(queue, dynamicBatching, true);
    PerDrawValues values;
    values.Init();
    ShaderKeywordSet& keywords = state.GetKeywords();
    // Neither start value can occur: a key shifted by 40 has 24 bits and a fade sign is -1, 0 or
    // 1. The first draw therefore always sets up its pass.
    uint64_t currentKey = ~uint64_t(0);
    int32_t currentSign = 2;
    bool twoSided = false;
    for (const ShadowSortRecord& s : sorted)
    {
        const ShadowCasterRecord& record = records[s.record];
        const ShadowCasterPassEntry& pass = passes[s.pass];
        const RenderNode& node = nodes[record.nodeIndex];
        values.SetLODFade(batcher, node.lodFade);
        const int32_t sign = node.lodFade > 0.0f ? 1 : node.lodFade < 0.0f ? -1 : 0;
        const uint64_t k = s.key >> 40;
        // A new group starts when the fade direction changes, when the material or two-sided part
        // of the key changes, or when the batcher refuses the node. Mesh, submesh and depth
        // changes alone don't force one.
        if (sign != currentSign || k != currentKey || !batcher.CanJoinBatch(node))
        {
            // Pending draws belong to the previous pass and must go out before keywords, cull mode
            // or shader change beneath them.
            batcher.Flush();
            // Bit 0 turns fading on and bit 1 marks the negative direction: a fade of 0.5 gives 1,
            // -0.5 gives 3 and 0 gives 0.
            const uint32_t fadeBits = sign == 0 ? 0u : (sign < 0 ? 3u : 1u);
            SetLODFadeKeywords(keywords, fadeBits);
            const bool nodeTwoSided = CastShadowsMode(node) == 2;
            if (nodeTwoSided != twoSided)
            {
                // -1 ends the override and lets the shader's own cull mode apply again, as at the
                // end of the function.
                device.SetForceCullMode(nodeTwoSided ? 0 : -1);
                twoSided = nodeTwoSided;
            }
            uint32_t passIndex = 0;
            Lumicode::Pass* casterPass = pass.shader->GetShadowCasterPassForSubShader(pass.subShader, passIndex);
            // A mirrored transform flips triangle winding, so the sign has to be known before the
            // pass is set for this group.
            SetWorldTransformSign((node.transformType & kMirrorScaleBit) != 0);
            batcher.SetPass(*pass.material, state, pass.shader, casterPass, int32_t(passIndex), false, node.batchingFlags);
            currentSign = sign;
            currentKey = k;
        }
        batcher.Add(uint32_t(record.nodeIndex), pass.subMesh);
    }
    // The last group has no successor to flush it, and it must be drawn before the matrices and
    // biases below are reset.
    batcher.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
    keywords.Disable(DrawKeywords::kInstancingOn);
}

namespace
{
// What every render job of one light's map reads, shared read-only.
struct ShadowMapJobData
{
    // Stores addresses only. The cull data, queue, casters and any arrays assigned later live in
    // the calling function, which is sound because the jobs finish before RunShadowMapJobs
    // returns.
    ShadowMapJobData(int32_t type, const ShadowCullData& c, const RenderNodeQueue& q, const ShadowCasterSet& set, RenderTexture* target)
        : lightType(type), cull(&c), queue(&q), casters(&set), map(target)
    {
    }
    int32_t lightType;
    const ShadowCullData* cull;
    const RenderNodeQueue* queue;
    const ShadowCasterSet* casters;
    RenderTexture* map;
    // Directional lights: the cascade tiles and the bias values per cascade.
    const ShadowCascadeInfo* cascades = nullptr;
    int32_t cascadeCount = 1;
    int32_t columns = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    float bias = 0.0f;
    float normalBias = 0.0f;
    bool soft = false;
    // Spot and area lights; point lights' faces.
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    // Arrays of six, indexed by cube face. They are set only for point lights, where the job reads
    // them instead of the single view and projection.
    const Matrix4x4f* faceViews = nullptr;
    const Matrix4x4f* faceProjections = nullptr;
};

// One render job of a light's caster draws, run by the device: its own copy
// of its share of the records (point lights take all of them and split by
// faces, rewriting the masks of their copy) and of the render state.
struct ShadowMapJobScratch : public GfxDeviceAsyncCommand::ArgScratch
{
    // Copies the caller's state, because drawing toggles keywords and the jobs must not see each
    // other's changes.
    explicit ShadowMapJobScratch(const GlobalShaderState& caller) : state(caller) {}
    GlobalShaderState state;
    dynamic_array<ShadowCasterRecord> records{kMemTempJobAlloc};
    bool dynamicBatching = false;
    // Inclusive range of cube faces, used only for point lights. The defaults cover the whole
    // cube.
    int32_t firstFace = 0;
    int32_t lastFace = 5;
};

// Draws one job's share into the light's map. A directional job goes through all cascades with its
// slice of the records, so one tile can be filled by several jobs and must not be cleared here. A
// point light job clears and fills its own faces, and spot and area lights make a single draw call
// with one view.
void ShadowMapRenderJob(GfxDeviceAsyncCommandArg* arg, void* userData)
{
    ShadowMapJobScratch& job = *static_cast<ShadowMapJobScratch*>(arg);
    const ShadowMapJobData& data = *static_cast<const ShadowMapJobData*>(userData);
    GfxDevice& device = job.device != nullptr ? *job.device : GetGfxDevice();
    // No caster is drawn as wireframe; point lights' faces are mirrored.
    WireframeScope wireframe(device);
    const bool point = data.lightType == kLightPoint;
    const bool savedBackface = device.GetUserBackfaceMode();
    device.SetUserBackfaceMode(point);
    const ShadowCullData& cull = *data.cull;
    const auto draw = [&](int32_t cascade) {
        DrawShadowCasters(cascade, cull, *data.queue, job.records.data(), job.records.size(), data.casters->passes, job.dynamicBatching, job.state);
    };
    if (point)
    {
        for (int32_t face = job.firstFace; face <= job.lastFace; ++face)
        {
            RenderTexture::SetActive(data.map, 0, face, 0, 12);
            // Clearing erases anything already in the face, so a face must belong to exactly one
            // job.
            GraphicsHelper::Clear(device, kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0, nullptr);
            device.SetProjectionMatrix(data.faceProjections[face]);
            device.SetViewMatrix(data.faceViews[face]);
            Matrix4x4f viewProjection = data.faceProjections[face];
            viewProjection *= data.faceViews[face];
            Plane planes[6];
            // The planes come from this face's projection times its view, so they are in world
            // space like the casters' boxes.
            ExtractFrustumPlanes(viewProjection, planes);
            // Each face draws the casters within its four side planes.
            for (ShadowCasterRecord& record : job.records)
                record.mask = IntersectAABBPlanes(*record.bounds, planes, 4) ? 1 : 0;
            draw(0);
        }
    }
    else if (data.lightType == kLightDirectional)
    {
        for (int32_t k = 0; k < data.cascadeCount; ++k)
        {
            const ShadowCascadeInfo& c = data.cascades[k];
            if (!c.valid)
                continue;
            device.SetProjectionMatrix(c.projection);
            device.SetViewMatrix(c.view);
            // Read back from the device after the projection is set, so the bias uses the matrix
            // the device actually holds.
            const float m22 = device.GetProjectionMatrix()(2, 2);
            // Multiplying by the projection's depth scale turns the bias from a world distance
            // into clip depth: a bias of 0.05 and a scale of -0.02 give 0.001. The normal bias
            // grows with the texel size, so 0.4 with texels of 0.1 gives 0.04, or 0.1 with the
            // wider soft filter.
            SetBuiltinVectorValue(kNorvaLightShadowBias, Vector4f(-data.bias * m22, 1.0f,
                                                                    data.normalBias * std::max(c.texelSize.x, c.texelSize.y) * (data.soft ? 2.5f : 1.0f),
                                                                    0.0f));
            // Must match the column and row that RenderDirectionalShadowMap gives to
            // ApplyCascadeAtlas, or receivers would sample another cascade's tile. With two
            // columns, cascade 3 lies in column 1, row 1; tiles of 1024 put its corner at (1024,
            // 1024).
            const int32_t column = k % data.columns, row = k / data.columns;
            device.SetViewport(RectInt(column * data.tileWidth, row * data.tileHeight, data.tileWidth, data.tileHeight));
            // A single map keeps a one-texel border at the clear value, so
            // lookups past its edge read as lit.
            if (data.cascadeCount == 1)
                device.SetScissorRect(RectInt(1, 1, data.tileWidth - 2, data.tileHeight - 2));
            draw(k);
            if (data.cascadeCount == 1)
                device.DisableScissor();
        }
    }
    else
    {
        device.SetProjectionMatrix(data.projection);
        device.SetViewMatrix(data.view);
        draw(0);
    }
    device.SetUserBackfaceMode(savedBackface);
}

// Splits the casters' draws into render jobs (by records, or by faces for
// point lights) and has the device run them. Jobs run on workers only when
// the render state says rendering is jobified; the device runs each job's
// task, in order, before this returns.
void RunShadowMapJobs(const ShadowMapJobData& data, GlobalShaderState& state)
{
    const BuildSettings* build = GetBuildSettings();
    const bool jobified = state.IsJobifiedRendering();
    // Dynamic batching is limited to rendering that isn't jobified.
    const bool dynamicBatching = build != nullptr && build->enableDynamicBatching && !jobified;
    const ShadowCasterSet& casters = *data.casters;
    const int32_t recordCount = int32_t(casters.records.size());
    const int32_t workers = jobified ? int32_t(std::max(GetJobWorkerCount(), 1u)) : 1;
    // Based on the light type, the workers and the records. Without jobified rendering the worker
    // count passed in is 1.
    const int32_t jobs = GetShadowMapJobCount(data.lightType, workers, recordCount);
    dynamic_array<GfxDeviceAsyncCommandArg*> args(kMemTempAlloc);
    for (int32_t k = 0; k < jobs; ++k)
    {
        ShadowMapJobScratch* job = NORVA_NEW(ShadowMapJobScratch, kMemTempJobAlloc)(state);
        job->state.GetKeywords().Disable(kShaderKeywordStereoInstancingOn);
        job->dynamicBatching = dynamicBatching;
        if (data.lightType == kLightPoint)
        {
            // Each point light job takes all casters, since one caster can touch several faces;
            // the work is divided by face range instead.
            job->records.assign(casters.records.begin(), casters.records.end());
            GetShadowMapJobFaces(jobs, k, job->firstFace, job->lastFace);
        }
        else
        {
            int32_t first = 0, count = 0;
            GetShadowMapJobRecords(recordCount, jobs, k, first, count);
            job->records.assign(casters.records.begin() + first, casters.records.begin() + first + count);
        }
        args.push_back(job);
    }
    // The device lets go of each job once it ran.
    GetGfxDevice().ExecuteAsync(int(args.size()), &ShadowMapRenderJob, args.data(), const_cast<ShadowMapJobData*>(&data), nullptr);
}
} // namespace

// Returns false when there is nothing to render or no map could be made; result.map is then not
// set. Cascades are fitted to both casters and receivers, so gathering comes before fitting, and
// culling per cascade comes after it.
bool RenderDirectionalShadowMap(const DirectionalShadowInput& input, const QualitySetting& quality, GlobalShaderState& state,
                                ShadowMapResult& result)
{
    result = ShadowMapResult();
    if (input.queue == nullptr || input.light == nullptr || input.cull == nullptr || IsEmpty(input.receiverMin, input.receiverMax) ||
        !IsGfxDeviceCreated())
        return false;
    const ShadowCullData& cull = *input.cull;
    const SharedLightData& light = *input.light;
    ShadowCasterSet casters;
    GatherShadowCasters(*input.queue, cull, input.replacement, input.replacementTag, casters);
    if (casters.records.empty())
        return false;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return false;

    ComputeShadowCascadeSplits(true, cull.orthographic, input.tierCascades, quality, cull.cameraNear, cull.shadowDistance, result.splits);
    result.cascadeCount = result.splits.count;
    // Turns a resolution level into a shift: level 3 gives 0 and level 0 gives 3.
    const int32_t shift = 3 - GetLightShadowResolution(light, quality);
    const int32_t size = CalculateShadowMapSize(GetShadowMapLimits(), cull.viewWidth, cull.viewHeight, kLightDirectional, Vector2f(1.0f, 1.0f),
                                                shift, light.shadowCustomResolution);
    GetShadowMapDimensions(size, result.cascadeCount, false, result.width, result.height);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t format = caps.shadowMapTargetsAreDepthTextures ? 3 : 1;
    RenderTexture* map = pool->GetTemporary(result.width, result.height, 1, format, 0, 0, 0, 1);
    if (map == nullptr)
        return false;
    map->SetName("Shadowmap");
    map->SetFilterMode(format == 3 && (input.tierCascades || light.shadowType > 1) ? 1 : 0);
    // A pooled texture may already exist on the device, so only a new one is created. If that
    // fails it goes back to the pool, as the caller never sees it.
    if (!map->IsCreated() && !map->Create())
    {
        pool->ReleaseTemporary(map);
        return false;
    }
    result.map = map;

    int32_t columns = 1, rows = 1;
    GetShadowCascadeLayout(result.cascadeCount, columns, rows);
    const int32_t tileWidth = result.width / columns;
    const int32_t tileHeight = result.height / rows;
    DirectionalCascadeInput fit;
    fit.cull = &cull;
    fit.right = light.localToWorld.GetAxisX();
    fit.up = light.localToWorld.GetAxisY();
    fit.forward = light.GetForward();
    fit.casterMin = casters.visibleMin;
    fit.casterMax = casters.visibleMax;
    fit.receiverMin = input.receiverMin;
    fit.receiverMax = input.receiverMax;
    // The same value, 1, selects split spheres in CollectScreenSpaceShadows, so fitting and
    // cascade selection by receivers have to agree on it.
    fit.stableFit = quality.shadowProjection == 1;
    fit.reversedDepth = caps.usesReversedZBuffer;
    fit.nearPlaneOffset = quality.shadowNearPlaneOffset;
    fit.tileWidth = tileWidth;
    fit.tileHeight = tileHeight;
    fit.cascadeCount = result.cascadeCount;
    ShadowCascadeInfo cascades[kMaxShadowCascades];
    for (int32_t k = 0; k < kMaxShadowCascades; ++k)
    {
        // Unused and invalid cascades keep this matrix, so all slots hold defined values whatever
        // the cascade count.
        result.worldToShadow[k] = InvalidWorldToShadow(caps.usesReversedZBuffer);
        // The w component is a squared radius, so a radius of 5 is stored as 25. Minus infinity
        // can't exceed any squared distance, which keeps unused spheres from ever containing a
        // point.
        result.splitSpheres[k] = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
    }
    for (int32_t k = 0; k < result.cascadeCount; ++k)
    {
        // Cascade k spans the fractions k to k + 1, so each far boundary is the next cascade's
        // near boundary and no gap opens between them.
        ComputeDirectionalCascade(fit, result.splits.fractions[k], result.splits.fractions[k + 1], cascades[k]);
        const ShadowCascadeInfo& c = cascades[k];
        result.splitSpheres[k] = Vector4f(c.sphereCenter.x, c.sphereCenter.y, c.sphereCenter.z, c.sphereRadius * c.sphereRadius);
        if (c.valid)
            result.worldToShadow[k] = ApplyCascadeAtlas(c.shadowMatrix, k % columns, k / columns, columns, rows);
    }
    CullShadowCastersByCascade(cull, cascades, result.cascadeCount, fit.stableFit, fit.right, fit.up, fit.forward, casters.records.data(),
                               casters.records.size());

    GfxDevice& device = GetGfxDevice();
    SetBuiltinVectorValue(kWorldSpaceLightPos0, Vector4f(fit.forward.x, fit.forward.y, fit.forward.z, 0.0f));
    // The whole atlas is cleared once here, before any job runs, because the jobs only set
    // viewports inside it.
    RenderTexture::SetActive(map, 0, -1, 0, 12);
    GraphicsHelper::Clear(device, kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0, nullptr);
    // The light's own commands before its casters, into the cleared map.
    ExecuteCommandBufferEvent(light.FindCommandBuffers(), kLightEventBeforeShadowMap);
    // Taken after the light's own commands, so the matrices restored later are the ones those
    // commands left.
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    ShadowMapJobData jobs(kLightDirectional, cull, *input.queue, casters, map);
    jobs.cascades = cascades;
    jobs.cascadeCount = result.cascadeCount;
    jobs.columns = columns;
    jobs.tileWidth = tileWidth;
    jobs.tileHeight = tileHeight;
    jobs.bias = light.shadowBias;
    jobs.normalBias = light.shadowNormalBias;
    // Only widens the normal bias in the jobs. It needs a light that asks for soft shadows, a
    // shader level of at least 30, cascades on this tier and quality settings that allow soft
    // shadows.
    jobs.soft = light.shadowType == 2 && caps.shaderLevel >= 30 && input.tierCascades && quality.shadowDistance > 0.0f &&
                SoftShadowsAllowed(quality.shadows, quality.shadowDistance);
    RunShadowMapJobs(jobs, state);
    // And after them, the map still the target (their global values reach
    // the receivers' passes).
    ExecuteCommandBufferEvent(light.FindCommandBuffers(), kLightEventAfterShadowMap);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    // Culling worked on this set directly, so a caster with any cascade bit left counts once,
    // however many cascades it falls in.
    for (const ShadowCasterRecord& record : casters.records)
        if (record.mask != 0)
            ++result.drawnCasters;
    return true;
}

namespace
{
// The common start of a spot or point light's map: its casters, a pooled
// square map of the light's size (a cube of colours for point lights, a
// depth map otherwise) and a result of one cascade. False (nothing held)
// without casters, a pool or a texture.
bool BeginLocalLightShadowMap(const SpotShadowInput& input, const QualitySetting& quality, ShadowCasterSet& casters, ShadowMapResult& result)
{
    result = ShadowMapResult();
    if (input.queue == nullptr || input.light == nullptr || input.cull == nullptr || !IsGfxDeviceCreated())
        return false;
    const ShadowCullData& cull = *input.cull;
    const SharedLightData& light = *input.light;
    const bool point = light.type == kLightPoint;
    GatherShadowCasters(*input.queue, cull, input.replacement, input.replacementTag, casters);
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (casters.records.empty() || pool == nullptr)
        return false;
    // Sizing follows the directional path, but also uses the light's extent on screen. Area lights
    // are sized as spot lights.
    const int32_t shift = 3 - GetLightShadowResolution(light, quality);
    const int32_t size = CalculateShadowMapSize(GetShadowMapLimits(), cull.viewWidth, cull.viewHeight, point ? kLightPoint : kLightSpot,
                                                input.screenExtent, shift, light.shadowCustomResolution);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t format = point ? 0 : caps.shadowMapTargetsAreDepthTextures ? 3 : 1;
    RenderTexture* map = pool->GetTemporary(size, size, 1, format, point ? uint32_t(TemporaryRenderTexturePool::kOptionCube) : 0u, point ? 1 : 0, 0, 1);
    if (map == nullptr)
        return false;
    map->SetName("Shadowmap");
    map->SetFilterMode(format == 3 && light.shadowType > 1 ? 1 : 0);
    if (!map->IsCreated() && !map->Create())
    {
        pool->ReleaseTemporary(map);
        return false;
    }
    result.map = map;
    result.width = result.height = size;
    result.cascadeCount = 1;
    for (int32_t k = 0; k < kMaxShadowCascades; ++k)
    {
        result.worldToShadow[k] = InvalidWorldToShadow(caps.usesReversedZBuffer);
        result.splitSpheres[k] = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
    }
    // With a single cascade the split list is just the camera's near distance and the shadow
    // distance.
    result.splits.distances[0] = cull.cameraNear;
    result.splits.distances[1] = cull.shadowDistance;
    return true;
}
} // namespace

// Also serves area lights, as the light's own type is handed to the jobs and anything not point or
// directional takes the single-view branch.
bool RenderSpotShadowMap(const SpotShadowInput& input, const QualitySetting& quality, GlobalShaderState& state, ShadowMapResult& result)
{
    ShadowCasterSet casters;
    if (!BeginLocalLightShadowMap(input, quality, casters, result))
        return false;
    const ShadowCullData& cull = *input.cull;
    const SharedLightData& light = *input.light;
    RenderTexture* map = result.map;
    const GraphicsCaps& caps = GetGraphicsCaps();
    Matrix4x4f view, projection;
    // Fills the receivers' matrix too, replacing the invalid one that the shared setup stored in
    // slot 0.
    ComputeSpotLightShadowMatrices(light, caps.usesReversedZBuffer, view, projection, result.worldToShadow[0]);

    GfxDevice& device = GetGfxDevice();
    const Vector3f position = light.GetPosition();
    SetBuiltinVectorValue(kWorldSpaceLightPos0, Vector4f(position.x, position.y, position.z, 1.0f));
    RenderTexture::SetActive(map, 0, -1, 0, 12);
    GraphicsHelper::Clear(device, kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0, nullptr);
    ExecuteCommandBufferEvent(light.FindCommandBuffers(), kLightEventBeforeShadowMap);
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    // The OpenGL ES devices' clip depth runs from -1 to 1: twice the span.
    SetBuiltinVectorValue(kNorvaLightShadowBias, Vector4f(light.shadowBias * 2.0f * (caps.usesReversedZBuffer ? -1.0f : 1.0f), 0.0f, 0.0f, 0.0f));
    ShadowMapJobData jobs(light.type, cull, *input.queue, casters, map);
    jobs.view = view;
    jobs.projection = projection;
    RunShadowMapJobs(jobs, state);
    ExecuteCommandBufferEvent(light.FindCommandBuffers(), kLightEventAfterShadowMap);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    result.drawnCasters = int32_t(casters.records.size());
    return true;
}

// Renders distances into six cube faces. Unlike the spot path it binds and clears no target
// itself, because each job does that per face.
bool RenderPointShadowMap(const SpotShadowInput& input, const QualitySetting& quality, GlobalShaderState& state, ShadowMapResult& result)
{
    // Reset here as well as in the shared setup, because the capability check below can return
    // before that setup runs.
    result = ShadowMapResult();
    // OpenGL ES devices keep the distances in a colour cube of 8-bit channels.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasCubeRenderTargets || !caps.supportsRenderTextureFormat[0])
        return false;
    ShadowCasterSet casters;
    if (!BeginLocalLightShadowMap(input, quality, casters, result))
        return false;
    const ShadowCullData& cull = *input.cull;
    const SharedLightData& light = *input.light;
    RenderTexture* map = result.map;
    // Receivers look the cube up by direction rather than through a projection, so the invalid
    // matrix from the shared setup gives way to identity.
    result.worldToShadow[0] = Matrix4x4f::identity;

    GfxDevice& device = GetGfxDevice();
    const Vector3f position = light.GetPosition();
    // A range of 10 stores 0.1, which scales distances to 0 to 1 within the light's reach. A range
    // of 0 or less stores 0 instead of dividing by zero.
    SetBuiltinVectorValue(kLightPositionRange, Vector4f(position.x, position.y, position.z, light.range > 0.0f ? 1.0f / light.range : 0.0f));
    SetBuiltinVectorValue(kWorldSpaceLightPos0, Vector4f(position.x, position.y, position.z, 1.0f));
    SetBuiltinVectorValue(kNorvaLightShadowBias, Vector4f(light.shadowBias * 2.0f, 0.0f, 0.0f, 0.0f));
    ExecuteCommandBufferEvent(light.FindCommandBuffers(), kLightEventBeforeShadowMap);
    Matrix4x4f views[6], projections[6];
    Vector3f forwards[6];
    ComputePointLightShadowFaces(position, light.range, light.shadowNearPlane, views, projections, forwards);
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    ShadowMapJobData jobs(kLightPoint, cull, *input.queue, casters, map);
    jobs.faceViews = views;
    jobs.faceProjections = projections;
    RunShadowMapJobs(jobs, state);
    ExecuteCommandBufferEvent(light.FindCommandBuffers(), kLightEventAfterShadowMap);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    // Counts all gathered casters. The per-face masks exist only in the jobs' copies, so they have
    // no effect here.
    result.drawnCasters = int32_t(casters.records.size());
    return true;
}

// Chooses a pass by its ShadowmapFilter tag. Pass 0 is the fallback for a missing subshader, for
// an unmatched tag and for hard shadows without perspective.
int32_t FindScreenSpaceShadowsPass(const Shader& shader, bool soft, bool perspective)
{
    const Lumicode::Shader* runtime = shader.GetRuntimeShader();
    const Lumicode::SubShader* sub = runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetActiveSubShader() : nullptr;
    if (sub == nullptr)
        return 0;
    const int32_t filterTag = Lumicode::GetShaderTagID("ShadowmapFilter");
    const auto find = [&](const char* value) {
        const int32_t id = Lumicode::GetShaderTagID(value);
        for (int32_t i = 0; i < sub->GetPassCount(); ++i)
            if (sub->GetPass(i)->m_Tags.Find(filterTag) == id)
                return i;
        // Distinguishes no match from pass 0, though the callers below treat both the same way.
        return -1;
    };
    int32_t pass = -1;
    if (soft)
    {
        if (perspective)
            pass = find("PCF_5x5_FORCE_INV_PROJECTION_IN_PS");
        // Reached both when the camera isn't perspective and when the perspective variant is
        // missing, so soft shadows still get the plain 5x5 filter before falling back to pass 0.
        if (pass <= 0)
            pass = find("PCF_5x5");
    }
    else if (perspective)
        pass = find("HardShadow_FORCE_INV_PROJECTION_IN_PS");
    return pass > 0 ? pass : 0;
}

// Draws a full-screen quad that turns the shadow map into a mask of the camera's size, then
// switches the keywords so receivers read the mask. The returned mask comes from the pool and is
// the caller's to release; null means no mask was made.
RenderTexture* CollectScreenSpaceShadows(const ScreenSpaceShadowCamera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                         int32_t shadowType, int32_t shadowProjection, GlobalShaderState& state)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Called once on every way out, so the map is never released twice. For a stereo camera the
    // map stays with the caller.
    const auto releaseMap = [&]() {
        if (!camera.stereo && shadowMap != nullptr && pool != nullptr)
            pool->ReleaseTemporary(shadowMap);
    };
    Material* material = GetScreenSpaceShadowsMaterial();
    if (material == nullptr || pool == nullptr || !IsGfxDeviceCreated() || camera.width <= 0 || camera.height <= 0)
    {
        releaseMap();
        return nullptr;
    }
    ShaderKeywordSet& keywords = state.GetKeywords();
    const bool splitSpheres = shadowType != 0 && shadowProjection == 1;
    // Relies on the shadow keyword ids between these two being consecutive. Clearing the range
    // first removes what an earlier light left on, which would select the wrong variant in
    // SetPass.
    for (int k = kKeywordShadowsDepth; k <= kKeywordShadowsSplitSpheres; ++k)
        keywords.Disable(k);
    keywords.Enable(kKeywordShadowsDepth);
    if (splitSpheres)
        keywords.Enable(kKeywordShadowsSplitSpheres);

    RenderTexture* mask = pool->GetTemporary(camera.width, camera.height, 0, 0, 0, 0, 0, 1);
    if (mask == nullptr || (!mask->IsCreated() && !mask->Create()))
    {
        if (mask != nullptr)
            pool->ReleaseTemporary(mask);
        releaseMap();
        // Unlike the exit above, keywords have been changed by now and must not leak into later
        // passes.
        ClearShadowKeywords(keywords);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    DeviceMatricesScope matrices(device);
    RenderTexture::SetActive(mask);
    GraphicsHelper::Clear(device, kGfxClearColor, ColorRGBAf(1, 0, 1, 0), 1.0f, 0, nullptr);
    LoadOrthoProjection(device, -1.0f, 100.0f);
    static FastPropertyName shadowMapName;
    if (!shadowMapName.IsValid())
        shadowMapName.Init("_ShadowMapTexture");
    material->SetTexture(shadowMapName, shadowMap);

    RenderEventCommandBuffers* buffers = light.FindCommandBuffers();
    ExecuteCommandBufferEvent(buffers, kLightEventBeforeScreenspaceMask);

    const QualitySettings* quality = GetQualitySettings();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool soft = shadowType == 2 && quality != nullptr && SoftShadowsAllowed(quality->GetCurrent().shadows, quality->GetCurrent().shadowDistance) &&
                      caps.shaderLevel > 29;
    const Matrix4x4f& p = camera.projection;
    // A last row of (0, 0, 0, 1) makes the matrix affine, so w stays 1 and there is no
    // perspective, even if the camera isn't flagged orthographic.
    const bool perspective = !camera.orthographic && !(p(3, 0) == 0.0f && p(3, 1) == 0.0f && p(3, 2) == 0.0f && p(3, 3) == 1.0f);
    Shader* shader = material->GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const uint32_t* channels =
        runtime != nullptr ? material->SetPass(FindScreenSpaceShadowsPass(*shader, soft, perspective), state, runtime->m_ActiveSubShader) : nullptr;
    // Without a shader or a usable pass the quad is skipped, but the mask is still returned and
    // the keywords below still change.
    if (channels != nullptr)
    {
        // Each corner carries its far-plane point in camera space (z
        // forward): the shader scales it by the pixel's linear depth.
        Matrix4x4f inverse;
        Matrix4x4f::Invert_Full(camera.projection, inverse);
        static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads, channels);
        for (const auto& corner : kCorners)
        {
            const float* m = inverse.m_Data;
            // Maps corners from 0..1 to clip space -1..1, so corner (0, 1) becomes (-1, 1).
            const float x = 2.0f * corner[0] - 1.0f, y = 2.0f * corner[1] - 1.0f;
            // Multiplies the inverse projection by (x, y, 1, 1). With z and w both 1, the third
            // and fourth columns are simply added.
            const float px = m[0] * x + m[4] * y + m[8] + m[12];
            const float py = m[1] * x + m[5] * y + m[9] + m[13];
            const float pz = m[2] * x + m[6] * y + m[10] + m[14];
            float pw = m[3] * x + m[7] * y + m[11] + m[15];
            // Guards the divisions below against a projection whose inverse yields w = 0.
            pw = pw != 0.0f ? pw : 1.0f;
            device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
            // The normal slot carries the far-plane point. The camera looks down -z, so z is
            // negated: a far plane at 100 unprojects to -100 and is sent as 100.
            device.ImmediateNormal(px / pw, py / pw, -pz / pw);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // The quad was the last use of the shadow map here, so it can return to the pool before the
    // receivers draw.
    releaseMap();

    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsCube);
    // Follows the light's shadow type alone, while the filter pass above also depended on the
    // quality settings and shader level.
    if (shadowType == 2)
        keywords.Enable(kKeywordShadowsSoft);
    else
        keywords.Disable(kKeywordShadowsSoft);
    if (splitSpheres)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    keywords.Enable(kKeywordShadowsScreen);
    ExecuteCommandBufferEvent(buffers, kLightEventAfterScreenspaceMask);
    return mask;
}
