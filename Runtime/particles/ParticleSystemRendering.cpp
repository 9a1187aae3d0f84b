// Particles on screen: a camera's visible particle renderers get one job list
// of billboard geometry into one dynamic chunk, and their render nodes draw
// from it in ranges that 16-bit indices reach.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/meshes/renderers/TrailGeometry.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemGeometry.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/modules/TrailModule.h"
#include "Runtime/core/transform/TransformHierarchy.h"

namespace ParticleRendering
{
// What a particle render node draws, copied when the node is filled.
struct ParticleDrawData
{
    // A copy, because the renderer's own fields are overwritten when it is prepared for another
    // camera, while this node still has to draw what the earlier preparation left.
    DynamicVBOChunkHandle chunk;
    uint32_t vertexByteOffset;
    int32_t particleCount;
    VertexFormat* format;
    uint32_t stride;
    int32_t renderMode;
    uint32_t indexByteOffset;
    Matrix4x4f meshLocalToWorld;
    int32_t meshChunkCount;
    int32_t meshChunkVertexEnd[kMaxParticleMeshChunks];
    int32_t meshChunkIndexEnd[kMaxParticleMeshChunks];
    bool mirrored;
    DynamicVBOChunkHandle trailChunk;
    int32_t trailVertexCount;
    uint32_t trailByteOffset;
};

// Trail vertices: position, colour and one texture coordinate, 24 bytes.
StaticVertexFormat s_TrailVertexFormat(kShaderChannelMaskPosition | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0);

ParticleSystemRenderer* AsParticleRenderer(BaseRenderer* renderer)
{
    if (renderer == nullptr || renderer->GetRendererType() != kRendererTypeParticle)
        return nullptr;
    return static_cast<ParticleSystemRenderer*>(renderer);
}

// The stream's channel (texture coordinates take the next free one, the
// fifth and later share the last) and its format.
void AddStreamChannel(VertexChannelsInfo& layout, int channel, uint8_t format, uint8_t dimension, uint32_t& offset, uint32_t bytes)
{
    // Moves the caller's running offset past the stream. The stored offset has eight bits: with
    // all streams on, the last one, the tangent, starts at byte 160 of 176, so a longer layout has
    // to keep its last start at 255 or below.
    ChannelInfo& info = layout.channels[channel];
    info.stream = 0;
    info.offset = uint8_t(offset);
    info.format = format;
    info.dimension = dimension;
    offset += bytes;
}

// The single-stream layout of a stream bit set, in the order the writers
// store the streams.
uint32_t BuildParticleVertexLayout(uint32_t streams, VertexChannelsInfo& layout)
{
    // Starts from an empty layout and returns the stride. The default set of position, normal,
    // colour and first texture coordinates comes to 12 + 12 + 4 + 8 = 36 bytes. The offsets here
    // and the order of the writers must change together.
    layout = VertexChannelsInfo();
    uint32_t offset = 0;
    AddStreamChannel(layout, kVertexChannelPosition, kChannelFormatFloat, 3, offset, 12);
    if (streams & kParticleStreamNormal)
        AddStreamChannel(layout, kVertexChannelNormal, kChannelFormatFloat, 3, offset, 12);
    if (streams & kParticleStreamColor)
        AddStreamChannel(layout, kVertexChannelColor, kChannelFormatColor, 4, offset, 4);
    struct TexCoordStream
    {
        uint32_t bit;
        uint8_t dimension;
        uint32_t bytes;
    };
    static const TexCoordStream kTexCoordStreams[] = {{kParticleStreamUV, 2, 8},        {kParticleStreamUV2Blend, 4, 16}, {kParticleStreamCenter, 4, 16},
                                                      {kParticleStreamSize, 3, 12},     {kParticleStreamRotation, 3, 12}, {kParticleStreamVelocity, 3, 12},
                                                      {kParticleStreamLifetime, 2, 8},  {kParticleStreamCustom1, 4, 16},  {kParticleStreamCustom2, 4, 16},
                                                      {kParticleStreamRandom, 4, 16}};
    int texCoord = 0;
    for (const TexCoordStream& t : kTexCoordStreams)
        if (streams & t.bit)
        {
            // With five of these streams the channels go 0, 1, 2, 3, 3: the fifth replaces the
            // fourth's entry, yet the fourth's bytes stay in the vertex and count towards the
            // stride.
            AddStreamChannel(layout, kVertexChannelTexCoord0 + std::min(texCoord, 3), kChannelFormatFloat, t.dimension, offset, t.bytes);
            ++texCoord;
        }
    if (streams & kParticleStreamTangent)
        AddStreamChannel(layout, kVertexChannelTangent, kChannelFormatFloat, 4, offset, 16);
    return offset;
}

// The mesh default: position and colour, the first mesh's normals and
// tangents, and one texture coordinate per UV channel up to its highest
// (the second with room for the sheet blend and frame).
uint32_t BuildMeshParticleVertexLayout(uint32_t streams, int uvChannels, VertexChannelsInfo& layout)
{
    // Colour is laid out without a look at its bit. A mesh with normals, tangents and one UV
    // channel gives 12 + 12 + 4 + 8 + 16 = 52 bytes. UpdateVertexFormat passes one to four UV
    // channels.
    layout = VertexChannelsInfo();
    uint32_t offset = 0;
    AddStreamChannel(layout, kVertexChannelPosition, kChannelFormatFloat, 3, offset, 12);
    if (streams & kParticleStreamNormal)
        AddStreamChannel(layout, kVertexChannelNormal, kChannelFormatFloat, 3, offset, 12);
    AddStreamChannel(layout, kVertexChannelColor, kChannelFormatColor, 4, offset, 4);
    for (int k = 0; k < uvChannels; ++k)
        AddStreamChannel(layout, kVertexChannelTexCoord0 + k, kChannelFormatFloat, k == 1 ? 4 : 2, offset, k == 1 ? 16 : 8);
    if (streams & kParticleStreamTangent)
        AddStreamChannel(layout, kVertexChannelTangent, kChannelFormatFloat, 4, offset, 16);
    return offset;
}

// Compares bits, not values: 0 and -0 count as different, which at worst prepares the geometry
// again, and a NaN equals itself when the bits agree.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// A size limit that overflowed: no minimum, no maximum.
float RenderingFiniteOr(float value, float replacement)
{
    return std::isfinite(value) ? value : replacement;
}

// Cuts a system's quads into ranges whose four vertices per quad stay within 16-bit reach. With
// 16384 quads to a range, 40000 particles become 16384, 16384 and 7232. The vertex offset moves on
// by 4 * n * stride while the index offset stays 0, since the ranges share the same index list.
void AppendRanges(dynamic_array<DynamicVBODrawParams>& ranges, const ParticleDrawData& data)
{
    uint32_t offset = data.vertexByteOffset;
    for (int32_t left = data.particleCount; left > 0;)
    {
        const uint32_t n = uint32_t(std::min<int32_t>(left, int32_t(kMaxParticleQuadsPerRange)));
        DynamicVBODrawParams range;
        range.stride = data.stride;
        range.vertexOffset = offset;
        range.vertexCount = 4 * n;
        range.indexOffset = 0;
        range.indexCount = 6 * n;
        ranges.push_back(range);
        offset += 4 * n * data.stride;
        left -= int32_t(n);
    }
}

void DrawRanges(GfxDevice& device, const ParticleDrawData& first, uint32_t shaderChannels, const dynamic_array<DynamicVBODrawParams>& ranges)
{
    // The chunk, channel mask and declaration come from the first node, so ranges may be gathered
    // into one call only from nodes with the same chunk and format.
    if (ranges.empty() || first.format == nullptr)
        return;
    VertexDeclaration* declaration = first.format->GetVertexDeclaration(shaderChannels, nullptr);
    device.GetDynamicVBO().DrawChunk(first.chunk, shaderChannels, first.format->GetChannelMask(), declaration, ranges.data(), int(ranges.size()));
}
} // namespace ParticleRendering

using namespace ParticleRendering;

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (GameObject* gameObject = GetGameObjectPtr())
        if (ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>())
            system->RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (GameObject* gameObject = GetGameObjectPtr())
        if (ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>())
            system->RendererBecameInvisible();
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    // The system's bounds are in world space, so the local box is derived backwards, through the
    // inverse of the transform. Without a transform the two spaces are taken as one.
    Transform* transform = GetTransformForRendering();
    if (transform == nullptr)
    {
        m_RendererData.localAABB = m_WorldBounds;
        return;
    }
    TransformAABBCorners(m_WorldBounds, transform->GetWorldToLocalMatrix(), m_RendererData.localAABB);
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    // The local box is the world bounds seen from the transform, so it moves
    // with the transform as well.
    if (m_RendererData.transformDirty != 0)
        m_RendererData.boundsDirty = 1;
    Super::UpdateTransformInfo();
    // Written after the base call so that the exact bounds stand: a box taken into a rotated space
    // by its corners and back again comes out larger than it was.
    m_RendererData.worldAABB = m_WorldBounds;
}

// Picks the vertex layout in one of two ways. Mesh mode without custom streams follows the
// channels of the first mesh and is worked out anew at each call; the rest depends on the mask and
// is kept while flags and switch stay the same. FillGeometryJob and the draw data take the results
// from the members, so this runs before them.
void ParticleSystemRenderer::UpdateVertexFormat()
{
    const bool meshDefault = m_RenderMode == kParticleRenderMesh && !m_UseCustomVertexStreams;
    if (meshDefault)
    {
        // The first mesh decides, and it may have changed since the last time.
        Mesh* first = m_UsedMeshes[0];
        uint32_t flags = kParticleStreamPosition | kParticleStreamColor;
        int uvChannels = 1;
        if (first != nullptr)
        {
            const VertexData& data = first->GetVertexData();
            if (data.HasChannel(kVertexChannelNormal))
                flags |= kParticleStreamNormal;
            if (data.HasChannel(kVertexChannelTangent))
                flags |= kParticleStreamTangent;
            // Searched from the top, so the highest channel decides and gaps are filled: a mesh
            // with channels 0 and 2 gets three. Without a mesh one channel stays.
            for (int k = 3; k > 0; --k)
                if (data.HasChannel(kVertexChannelTexCoord0 + k))
                {
                    uvChannels = k + 1;
                    break;
                }
        }
        VertexChannelsInfo layout;
        // These flags leave out the UV bit, even though UV channels are laid out, so they cannot
        // match the default mask, which has it; a renderer that leaves mesh mode gets a new
        // layout.
        m_StreamFlags = flags;
        m_LayoutCustomStreams = false;
        m_VertexStride = uint16_t(BuildMeshParticleVertexLayout(flags, uvChannels, layout));
        m_UVChannelCount = uint16_t(uvChannels);
        m_VertexFormat = GetVertexFormatCache().GetVertexFormat(layout);
        return;
    }
    uint32_t flags = uint32_t(m_UseCustomVertexStreams ? m_VertexStreamMask : kDefaultVertexStreams) & kParticleStreamAll;
    // Every writer stores a position: a mask without it still lays one out.
    flags |= kParticleStreamPosition;
    // The mesh writers store the second UV channel after the first.
    if (m_RenderMode == kParticleRenderMesh && (flags & kParticleStreamUV2Blend) != 0)
        flags |= kParticleStreamUV;
    // The comparison comes after the bits added above, because m_StreamFlags was stored with them;
    // comparing the raw mask would rebuild each time for a mask without position.
    if (flags == m_StreamFlags && m_UseCustomVertexStreams == m_LayoutCustomStreams && m_VertexFormat != nullptr)
        return;
    m_StreamFlags = flags;
    m_LayoutCustomStreams = m_UseCustomVertexStreams;
    VertexChannelsInfo layout;
    m_VertexStride = uint16_t(BuildParticleVertexLayout(flags, layout));
    m_UVChannelCount = uint16_t(((flags & kParticleStreamUV) ? 1 : 0) + ((flags & kParticleStreamUV2Blend) ? 1 : 0));
    m_VertexFormat = GetVertexFormatCache().GetVertexFormat(layout);
}

// Fills the record's matrices, size limits and settings for one camera. The stream flags and
// stride are copied as UpdateVertexFormat left them. The modules, the mesh references and the
// world-simulation bit are the caller's part.
void ParticleSystemRenderer::FillGeometryJob(ParticleSystem& system, const Camera* camera, const Matrix4x4f& worldToCamera, ParticleSystemGeometryJob& job,
                                             float viewWidth) const
{
    Transform* transform = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().GetTransform() : nullptr;
    ParticleSpaceMatrices space;
    Matrix4x4f simulation = Matrix4x4f::identity;
    Matrix4x4f rotation = Matrix4x4f::identity;
    if (transform != nullptr)
    {
        system.UpdateSpaceMatrices(*transform, space);
        // World-simulated particles are already in world space; the identity then makes
        // localToCamera equal worldToCamera below.
        if (system.GetSettings().moveWithTransform != kParticleSpaceWorld)
            simulation = space.localToWorld;
        rotation.SetTR(Vector3f(0, 0, 0), transform->GetRotation());
    }
    job.worldToCamera = worldToCamera;
    job.localToWorld = simulation;
    job.systemRotation = rotation;
    Matrix4x4f::InvertAffine(worldToCamera, job.cameraToWorld);
    MultiplyMatrices3x4(worldToCamera, simulation, job.localToCamera);
    // Row 2 applied to a position (x, y, z, 1) gives its camera-space z without the other two
    // rows.
    for (int c = 0; c < 4; ++c)
        job.viewDepthRow[c] = job.localToCamera.Get(2, c);

    // Zeroed first because each camera kind fills just one pair: constant limits for orthographic
    // views, limits per unit of depth for perspective. A maximum of -1 stands for no maximum.
    job.minSizePerDepth = job.maxSizePerDepth = job.minSizeConstant = job.maxSizeConstant = 0.0f;
    if (camera != nullptr && camera->GetOrthographic())
    {
        job.minSizeConstant = RenderingFiniteOr(m_MinParticleSize * viewWidth, 0.0f);
        job.maxSizeConstant = RenderingFiniteOr(m_MaxParticleSize * viewWidth, -1.0f);
    }
    else if (camera != nullptr)
    {
        const float far = camera->GetFar();
        // The view's width shrinks in proportion to depth. For a far plane 200 wide at 100 a limit
        // of 0.5 gives -1 per unit, and at camera-space z = -50 that is 50, half of the 100
        // visible there; the minus sign cancels that of z. A far distance of 0 yields no finite
        // number and takes the replacement.
        job.minSizePerDepth = RenderingFiniteOr(m_MinParticleSize * -viewWidth / far, 0.0f);
        job.maxSizePerDepth = RenderingFiniteOr(m_MaxParticleSize * -viewWidth / far, -1.0f);
    }
    else
        job.maxSizeConstant = -1.0f;
    job.cameraVelocity = camera != nullptr ? camera->GetVelocity() : Vector3f(0, 0, 0);
    job.systemScale = system.GetState().systemScale;

    const UVModule& uv = system.GetUVModule();
    // Each count is held to twelve bits, 1 to 4095, since the pair has the low 24 bits of the
    // word; the top eight keep what the record held. A disabled module gives one tile by one.
    const uint32_t tilesX = uv.enabled ? uint32_t(std::clamp(uv.tilesX, 1, 0xFFF)) : 1u;
    const uint32_t tilesY = uv.enabled ? uint32_t(std::clamp(uv.tilesY, 1, 0xFFF)) : 1u;
    job.packedFlags = (job.packedFlags & 0xFF000000u) | tilesX | (tilesY << kParticleGeometryTilesYShift);

    ParticleRendererSettings& s = job.settings;
    // Render modes past the known ones draw as billboards.
    s.renderMode = m_RenderMode <= kParticleRenderNone ? m_RenderMode : uint16_t(kParticleRenderBillboard);
    // The fields are public and may change after CheckConsistency, so the copy is bounded here as
    // well: a sort mode of 7 goes out as 0.
    s.sortMode = m_SortMode <= 3 ? m_SortMode : uint16_t(0);
    s.minParticleSize = m_MinParticleSize;
    s.maxParticleSize = m_MaxParticleSize;
    s.cameraVelocityScale = m_CameraVelocityScale;
    s.velocityScale = m_VelocityScale;
    s.lengthScale = m_LengthScale;
    s.sortingFudge = m_SortingFudge;
    s.normalDirection = m_NormalDirection;
    s.renderAlignment = system.GetShapeModule().alignToDirection ? 2 : m_RenderAlignment;
    s.pivot = m_Pivot;
    s.useCustomVertexStreams = m_UseCustomVertexStreams;
    s.vertexStreamMask = m_VertexStreamMask;
    s.streamFlags = m_StreamFlags;
    s.vertexStride = m_VertexStride;
    s.uvChannelCount = m_UVChannelCount;
}

void ParticleSystemRenderer::PrepareRenderers(BaseRenderer* const* renderers, size_t count, void* camera)
{
    // Update jobs may still be writing the particles whose counts and modules are read below, so
    // the sync comes first.
    ParticleSystem::SyncJobs(false);
    const Camera* cam = static_cast<const Camera*>(camera);
    BuildGeometryJobs(renderers, count, cam, cam != nullptr ? cam->GetWorldToCameraMatrix() : Matrix4x4f::identity);
}

namespace ParticleRendering
{
// The three lists of one preparation and the renderers of each.
struct PreparationLists
{
    // The lists are owned here until ScheduleList passes them on or frees them. The member arrays
    // remember which renderers wait for a chunk handle, since that handle exists only once a whole
    // list is scheduled.
    ParticleGeometryJobList* mesh = nullptr;
    ParticleGeometryJobList* billboard = nullptr;
    ParticleTrailJobList* trail = nullptr;
    dynamic_array<ParticleSystemRenderer*> meshMembers{kMemTempAlloc};
    dynamic_array<ParticleSystemRenderer*> billboardMembers{kMemTempAlloc};
    dynamic_array<ParticleSystemRenderer*> trailMembers{kMemTempAlloc};
};

// A system whose geometry the preparation cannot hold is not drawn; it says
// so once, under a warning of its own (the arrays' growth has another).
void WarnGeometryRefused(ParticleSystem& system, const char* what, int32_t particles)
{
    system.WarnOnce(ParticleSystem::kWarnGeometryRoomMissing,
                    Format("room for the %s %d particles cannot be had; they are not drawn", what, int(particles)).c_str());
}

// Schedules a list with records and ends its jobs; frees one without.
template<class List>
bool ScheduleList(GfxDevice& device, List*& list, DynamicGeometryJobFunc job, GeometryJobFunc release, GfxPrimitiveType topology, DynamicVBOChunkHandle& chunk)
{
    GenerationalIndexPool& pool = device.GetGeometryJobHandlePool();
    if (list == nullptr)
        return false;
    // An empty list has nothing to schedule, so the handle it was created with goes back to the
    // pool by hand.
    if (list->count == 0)
    {
        pool.Free(list->header.handle);
        List::Destroy(list);
        list = nullptr;
        return false;
    }
    // Read before the call: scheduling hands the list to the release function, and it may be gone
    // by the time the fence needs the handle.
    const uint32_t handle = list->header.handle;
    device.ScheduleDynamicGeometryJobs(job, release, &list->header, list->count, topology, &chunk);
    list = nullptr;
    GeometryJobFence fence{handle};
    device.EndGeometryJob(fence);
    return true;
}
} // namespace ParticleRendering

// Runs in three steps: create a mesh, a billboard and a trail list; walk the renderers, giving
// them places in the chunks and job records; schedule the lists and hand the chunk handles to
// their members. A record counts once list->count is raised, so leaving the loop body earlier lets
// the next renderer reuse it. The old chunk handles are cleared before a renderer's checks, which
// leaves a skipped one with nothing to draw from.
void ParticleSystemRenderer::BuildGeometryJobs(BaseRenderer* const* renderers, size_t count, const Camera* camera, const Matrix4x4f& worldToCamera)
{
    if (count == 0 || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    GenerationalIndexPool& pool = device.GetGeometryJobHandlePool();
    PreparationLists lists;
    lists.mesh = ParticleGeometryJobList::Create(uint32_t(count), pool.Allocate());
    // One record more than there are renderers, for the shared quad indices added after the loop.
    lists.billboard = ParticleGeometryJobList::Create(uint32_t(count + 1), pool.Allocate());
    lists.trail = ParticleTrailJobList::Create(uint32_t(count), pool.Allocate());
    if (lists.mesh == nullptr || lists.billboard == nullptr || lists.trail == nullptr)
    {
        if (lists.mesh != nullptr)
            pool.Free(lists.mesh->header.handle);
        if (lists.billboard != nullptr)
            pool.Free(lists.billboard->header.handle);
        if (lists.trail != nullptr)
            pool.Free(lists.trail->header.handle);
        ParticleGeometryJobList::Destroy(lists.mesh);
        ParticleGeometryJobList::Destroy(lists.billboard);
        ParticleTrailJobList::Destroy(lists.trail);
        return;
    }
    lists.meshMembers.reserve(count);
    lists.billboardMembers.reserve(count);
    lists.trailMembers.reserve(count);
    const Matrix4x4f worldToClip = camera != nullptr ? camera->GetWorldToClipMatrix() : Matrix4x4f::identity;
    const uint32_t cullingMask = camera != nullptr ? camera->GetCullingMask() : ~0u;
    const float viewWidth = camera != nullptr ? camera->GetFarPlaneWidth() : 0.0f;
    DynamicVBO& vbo = device.GetDynamicVBO();
    uint32_t vertexBytes = 0;
    uint32_t largest = 0;
    uint32_t meshVertexBytes = 0, meshIndexBytes = 0, trailBytes = 0;
    ParticleSystemGeometryJob scratchJob;
    for (size_t r = 0; r < count; ++r)
    {
        ParticleSystemRenderer* renderer = AsParticleRenderer(renderers[r]);
        if (renderer == nullptr)
            continue;
        // Drawn again from this frame's geometry for the same camera.
        const bool haveGeometry = vbo.IsHandleValid(renderer->m_ParticleChunk) || vbo.IsHandleValid(renderer->m_TrailChunk);
        // A valid handle is not enough: the geometry is made for one camera, so the culling mask
        // and both matrices must match as well. Either chunk will do, because a renderer in mode 5
        // may have trails alone.
        if (haveGeometry && renderer->m_CachedCullingMask == cullingMask && SameMatrix(renderer->m_CachedWorldToCamera, worldToCamera) &&
            SameMatrix(renderer->m_CachedWorldToClip, worldToClip))
            continue;
        GameObject* gameObject = renderer->GetGameObjectPtr();
        ParticleSystem* system = gameObject != nullptr ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
        ParticleSystemParticles* particles = system != nullptr ? &system->GetParticles() : nullptr;
        renderer->m_ParticleCount = particles != nullptr ? int32_t(particles->GetParticleCount()) : 0;
        renderer->m_ParticleChunk = DynamicVBOChunkHandle();
        renderer->m_TrailChunk = DynamicVBOChunkHandle();
        renderer->m_TrailVertexCount = 0;
        renderer->m_CachedWorldToCamera = worldToCamera;
        renderer->m_CachedWorldToClip = worldToClip;
        renderer->m_CachedCullingMask = cullingMask;
        renderer->UpdateVertexFormat();
        renderer->m_DrawStride = renderer->m_VertexStride;
        renderer->m_Mirrored = false;
        if (system != nullptr)
        {
            const Vector3f& s = system->GetState().systemScale;
            // An odd number of negative axes turns the shape inside out: (-1, 1, 1) counts as
            // mirrored, while (-1, -1, 1) amounts to a rotation and does not.
            renderer->m_Mirrored = ((s.x < 0.0f) + (s.y < 0.0f) + (s.z < 0.0f)) % 2 == 1;
        }
        const uint16_t mode = renderer->m_RenderMode;
        // The zero count also stops the trails, because DrawTrails skips nodes without particles.
        if (mode == kParticleRenderMesh && !renderer->HasUsableFirstMesh())
        {
            renderer->m_MeshChunkCount = 0;
            renderer->m_ParticleCount = 0;
            continue;
        }
        // A renderer without a system has a count of zero and leaves here at the latest, so from
        // this point system and particles are not null.
        if (renderer->m_ParticleCount == 0)
            continue;
        // Billboard vertices are placed first: quads the list cannot hold
        // leave the system undrawn before anything of it is filled.
        uint32_t billboardOffset = 0;
        if (mode != kParticleRenderMesh && mode != kParticleRenderNone)
        {
            // Rounded up to whole groups of four particles: 5 become 8, and at 36 bytes a vertex
            // that is 4 * 8 * 36 = 1152 bytes. The sum is done in 64 bits so that a large count
            // cannot wrap before the limit is checked.
            const uint64_t padded = (uint64_t(renderer->m_ParticleCount) + 3) / 4 * 4;
            if (!PlaceParticleGeometry(vertexBytes, renderer->m_VertexStride, 4 * padded * renderer->m_VertexStride, billboardOffset))
            {
                WarnGeometryRefused(*system, "vertices of", renderer->m_ParticleCount);
                renderer->m_ParticleCount = 0;
                continue;
            }
        }

        // Mode 5 fills a record only to copy it into the trail record.
        ParticleGeometryJobList* list = mode == kParticleRenderMesh ? lists.mesh : lists.billboard;
        ParticleSystemGeometryJob& job = mode == kParticleRenderNone ? scratchJob : list->jobs[list->count];
        job.modules = system->GetRenderModules();
        renderer->FillGeometryJob(*system, camera, worldToCamera, job, viewWidth);
        // Drops mesh references the record may still hold from earlier use; mesh mode takes its
        // own further down.
        job.meshGeometry.ReleaseMeshes();
        if (mode == kParticleRenderMesh)
            job.packedFlags = (job.packedFlags & ~kParticleGeometryNonWorldSimulation) |
                              (system->GetSettings().moveWithTransform != kParticleSpaceWorld ? kParticleGeometryNonWorldSimulation : 0u);
        // One reference for the job that will read the particles. Mode 5 schedules no such job and
        // takes none; the trail job takes its own below.
        if (mode != kParticleRenderNone)
            particles->AddReference();

        const TrailModule& trail = system->GetTrailModule();
        uint32_t trailOffset = 0;
        // The division tests the estimate before the multiplication, which therefore cannot
        // overflow. A refusal costs the trails alone: the particles are still prepared.
        const bool trailPlaced = trail.enabled && trail.vertexEstimate != 0 && trail.vertexEstimate <= kMaxParticleGeometryBytes / sizeof(TrailVertex) &&
                                 PlaceParticleGeometry(trailBytes, sizeof(TrailVertex), trail.vertexEstimate * sizeof(TrailVertex), trailOffset);
        if (trail.enabled && trail.vertexEstimate != 0 && !trailPlaced)
            WarnGeometryRefused(*system, "trails of", renderer->m_ParticleCount);
        if (trailPlaced)
        {
            ParticleTrailGeometryJob& t = lists.trail->jobs[lists.trail->count];
            t.modules = job.modules;
            particles->AddReference();
            // Trail points kept in world space need the plain camera matrix; others are in the
            // particles' own space. Under world simulation the two matrices are equal, so the flag
            // stays false there.
            t.worldSpacePoints = trail.worldSpace && system->GetSettings().moveWithTransform != kParticleSpaceWorld;
            t.pointsToCamera = t.worldSpacePoints ? worldToCamera : job.localToCamera;
            t.cameraToWorld = job.cameraToWorld;
            t.localToWorld = system->GetState().localToWorld;
            t.systemScale = system->GetState().systemScale;
            t.sizeAffectsWidth = trail.sizeAffectsWidth;
            t.inheritColor = trail.inheritParticleColor;
            t.meshMode = mode == kParticleRenderMesh;
            DynamicGeometryJobEntry& entry = lists.trail->entries[lists.trail->count];
            entry.vertexCount = uint32_t(trail.vertexEstimate);
            entry.indexCount = 0;
            entry.stride = sizeof(TrailVertex);
            renderer->m_TrailVertexCount = int32_t(trail.vertexEstimate);
            renderer->m_TrailByteOffset = trailOffset;
            ++lists.trail->count;
            lists.trailMembers.push_back(renderer);
        }
        if (mode == kParticleRenderNone)
        {
            // The scratch record outlives this pass of the loop, so its copy of the modules is
            // dropped now instead of being held until the next system or the end.
            job.modules = ParticleRenderModules();
            continue;
        }
        DynamicGeometryJobEntry& entry = list->entries[list->count];
        if (mode == kParticleRenderMesh)
        {
            ParticleMeshGeometry& geometry = job.meshGeometry;
            renderer->FillMeshGeometry(geometry, *particles, job.settings.sortMode, job.localToCamera);
            // The ends are running totals, so the last chunk's end is the size of the whole;
            // without chunks entry 0 is read.
            const int last = std::max(geometry.chunkCount - 1, 0);
            entry.vertexCount = uint32_t(geometry.chunkVertexEnd[last]);
            entry.indexCount = uint32_t(geometry.chunkIndexEnd[last]);
            entry.stride = renderer->m_VertexStride;
            // Placed on copies: vertices and indices have to fit together, and a refusal of the
            // indices would otherwise leave the vertex total raised for a mesh that is not drawn.
            uint32_t vertices = meshVertexBytes, indices = meshIndexBytes;
            if (!PlaceParticleGeometry(vertices, entry.stride, uint64_t(entry.vertexCount) * entry.stride, renderer->m_VertexByteOffset) ||
                !PlaceParticleGeometry(indices, 0, 2 * uint64_t(entry.indexCount), renderer->m_IndexByteOffset))
            {
                // The record stays in the list without room, so its job
                // only gives back the references it holds.
                WarnGeometryRefused(*system, "vertices of", renderer->m_ParticleCount);
                entry.vertexCount = entry.indexCount = 0;
                renderer->m_ParticleCount = 0;
                renderer->m_MeshChunkCount = 0;
                ++list->count;
                continue;
            }
            meshVertexBytes = vertices;
            meshIndexBytes = indices;
            renderer->m_MeshLocalToWorld = job.localToWorld;
            renderer->m_MeshChunkCount = geometry.chunkCount;
            for (int c = 0; c < kMaxParticleMeshChunks; ++c)
            {
                renderer->m_MeshChunkVertexEnd[c] = geometry.chunkVertexEnd[c];
                renderer->m_MeshChunkIndexEnd[c] = geometry.chunkIndexEnd[c];
            }
            ++list->count;
            lists.meshMembers.push_back(renderer);
            continue;
        }
        // The same rounding as at the placement, so that the record asks for just the bytes set
        // aside; drawing uses the true count.
        const uint32_t padded = (uint32_t(renderer->m_ParticleCount) + 3) / 4 * 4;
        entry.vertexCount = 4 * padded;
        entry.indexCount = 0;
        entry.stride = renderer->m_VertexStride;
        renderer->m_VertexByteOffset = billboardOffset;
        renderer->m_IndexByteOffset = 0;
        largest = std::max(largest, padded);
        ++list->count;
        lists.billboardMembers.push_back(renderer);
    }
    if (largest != 0 && !GetGraphicsCaps().supportsNativeQuads)
    {
        // The quads' shared index list: the first 6 x 16384 indices at most.
        DynamicGeometryJobEntry& entry = lists.billboard->entries[lists.billboard->count];
        entry.vertexCount = 0;
        // One list serves the ranges of all systems, since they start at index 0 and move their
        // vertex offset. A largest count of 100 gives 600 indices, 40000 stops at 98304.
        entry.indexCount = std::min(largest, kMaxParticleQuadsPerRange) * 6;
        entry.stride = 1;
        ++lists.billboard->count;
    }
    bool scheduled = false;
    DynamicVBOChunkHandle chunk;
    if (ScheduleList(device, lists.mesh, &GenerateParticleGeometry, &ReleaseGeometryJobList, kPrimitiveTriangles, chunk))
    {
        scheduled = true;
        for (ParticleSystemRenderer* renderer : lists.meshMembers)
            renderer->m_ParticleChunk = chunk;
    }
    const GfxPrimitiveType quads = GetGraphicsCaps().supportsNativeQuads ? kPrimitiveQuads : kPrimitiveTriangles;
    chunk = DynamicVBOChunkHandle();
    if (ScheduleList(device, lists.billboard, &GenerateParticleGeometry, &ReleaseGeometryJobList, quads, chunk))
    {
        scheduled = true;
        for (ParticleSystemRenderer* renderer : lists.billboardMembers)
            renderer->m_ParticleChunk = chunk;
    }
    chunk = DynamicVBOChunkHandle();
    if (ScheduleList(device, lists.trail, &GenerateTrailGeometry, &ReleaseTrailJobList, kPrimitiveTriangleStrip, chunk))
    {
        scheduled = true;
        for (ParticleSystemRenderer* renderer : lists.trailMembers)
            renderer->m_TrailChunk = chunk;
    }
    // One fence behind the lists covers whichever were scheduled; with none, the manager keeps the
    // fence it had.
    if (scheduled)
        if (ParticleSystemManager* manager = GetParticleSystemManager())
            manager->deviceFence = device.InsertCPUFence();
}

int32_t ParticleSystemRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    const int32_t index = FillRenderNodeFull(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(size_t(index));
    // The node keeps a plain pointer to memory from the queue's allocator; nothing here frees it.
    ParticleDrawData* data = static_cast<ParticleDrawData*>(queue.GetAllocator().Allocate(sizeof(ParticleDrawData)));
    if (data == nullptr)
        return index;
    data->chunk = m_ParticleChunk;
    data->vertexByteOffset = m_VertexByteOffset;
    data->particleCount = m_ParticleCount;
    data->format = m_VertexFormat;
    data->stride = m_DrawStride;
    data->renderMode = m_RenderMode;
    data->indexByteOffset = m_IndexByteOffset;
    data->meshLocalToWorld = m_MeshLocalToWorld;
    data->meshChunkCount = m_MeshChunkCount;
    // The size is that of the target, so the renderer's eight-entry arrays must hold at least
    // kMaxParticleMeshChunks entries.
    std::memcpy(data->meshChunkVertexEnd, m_MeshChunkVertexEnd, sizeof(data->meshChunkVertexEnd));
    std::memcpy(data->meshChunkIndexEnd, m_MeshChunkIndexEnd, sizeof(data->meshChunkIndexEnd));
    data->mirrored = m_Mirrored;
    data->trailChunk = m_TrailChunk;
    data->trailVertexCount = m_TrailVertexCount;
    data->trailByteOffset = m_TrailByteOffset;
    node.customData = data;
    node.sortingFudge = m_SortingFudge;
    if (m_RenderMode == kParticleRenderMesh)
    {
        node.drawCallback = &DrawMeshParticlesSingle;
        node.batchDrawCallback = &DrawMeshParticlesBatch;
        // Mesh nodes share one value whatever their layout, because the batch function sets
        // matrix, declaration and chunk for each node.
        node.batchingFlags = 1u;
        return index;
    }
    // Billboard nodes carry their stream flags in the upper half of the batching value: flags of
    // 27 give 1 + 27 * 65536 = 1769473, and other streams give another number.
    node.drawCallback = &DrawBillboardParticlesSingle;
    node.batchDrawCallback = &DrawBillboardParticlesBatch;
    // Only nodes whose vertices share one layout draw together.
    node.batchingFlags = 1u + (m_StreamFlags & 0xFFFFu) * 65536u;
    return index;
}

namespace ParticleRendering
{
// The trails of a run: one draw of the first node's trail chunk for all.
void DrawTrails(GfxDevice& device, const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels)
{
    dynamic_array<DynamicVBODrawParams> ranges(kMemTempAlloc);
    const ParticleDrawData* first = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Sub-mesh 1 is the trail material's slot; the particles of the same node come as another
        // item.
        if (items[i].subMesh != 1)
            continue;
        const RenderNode& node = nodes[items[i].nodeIndex];
        const ParticleDrawData* data = static_cast<const ParticleDrawData*>(node.customData);
        if (data == nullptr || data->particleCount <= 0 || data->trailVertexCount <= 0)
            continue;
        if (first == nullptr)
            first = data;
        if (node.data.customProperties != nullptr)
            device.ApplySharedShaderProperties(*node.data.customProperties);
        DynamicVBODrawParams range;
        range.stride = sizeof(TrailVertex);
        range.vertexOffset = data->trailByteOffset;
        range.vertexCount = uint32_t(data->trailVertexCount);
        ranges.push_back(range);
    }
    if (first == nullptr)
        return;
    VertexFormat* format = s_TrailVertexFormat.GetVertexFormat();
    if (format == nullptr)
        return;
    // The trail vertices go out with an identity matrix, so they have to be in world space when
    // the job writes them.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    device.GetDynamicVBO().DrawChunk(first->trailChunk, shaderChannels, format->GetChannelMask(), format->GetVertexDeclaration(shaderChannels, nullptr),
                                     ranges.data(), int(ranges.size()));
}
} // namespace ParticleRendering

void DrawMeshParticlesSingle(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t subMesh)
{
    const RenderNodeDrawItem item = {nodeIndex, subMesh};
    DrawMeshParticlesBatch(nodes, &item, 1, shaderChannels);
}

void DrawMeshParticlesBatch(const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels)
{
    GfxDevice& device = GetGfxDevice();
    DrawTrails(device, nodes, items, count, shaderChannels);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (items[i].subMesh == 1)
            continue;
        const RenderNode& node = nodes[items[i].nodeIndex];
        const ParticleDrawData* data = static_cast<const ParticleDrawData*>(node.customData);
        if (data == nullptr || data->particleCount <= 0 || data->format == nullptr)
            continue;
        // An odd mirroring reverses the winding of the triangles, so the device is told through
        // the mirror bit.
        device.SetWorldMatrixAndType(data->meshLocalToWorld, data->mirrored ? int(kMirrorScaleBit) : 0);
        if (node.data.customProperties != nullptr)
            device.ApplySharedShaderProperties(*node.data.customProperties);
        VertexDeclaration* declaration = data->format->GetVertexDeclaration(shaderChannels, nullptr);
        int32_t previousVertices = 0, previousIndices = 0;
        for (int c = 0; c < std::min(data->meshChunkCount, kMaxParticleMeshChunks); ++c)
        {
            DynamicVBODrawParams range;
            range.stride = data->stride;
            // The ends turn into starts: with vertex ends of 100 and 180 and a stride of 52 the
            // second chunk starts 5200 bytes in and has 80 vertices. Indices take two bytes, so a
            // first index end of 300 puts the second chunk's indices 600 bytes in.
            range.vertexOffset = data->vertexByteOffset + data->stride * uint32_t(previousVertices);
            range.vertexCount = uint32_t(data->meshChunkVertexEnd[c] - previousVertices);
            range.indexOffset = data->indexByteOffset + 2 * uint32_t(previousIndices);
            range.indexCount = uint32_t(data->meshChunkIndexEnd[c] - previousIndices);
            // Moved on before the empty check, so a skipped chunk does not shift the start of the
            // next.
            previousVertices = data->meshChunkVertexEnd[c];
            previousIndices = data->meshChunkIndexEnd[c];
            if (range.vertexCount == 0 || range.indexCount == 0)
                continue;
            device.GetDynamicVBO().DrawChunk(data->chunk, shaderChannels, data->format->GetChannelMask(), declaration, &range, 1);
        }
    }
    // Puts the identity back, as the matrix of the last mesh would otherwise stay set for later
    // draws.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
}

void DrawBillboardParticlesSingle(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t subMesh)
{
    const RenderNodeDrawItem item = {nodeIndex, subMesh};
    DrawBillboardParticlesBatch(nodes, &item, 1, shaderChannels);
}

void DrawBillboardParticlesBatch(const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels)
{
    GfxDevice& device = GetGfxDevice();
    DrawTrails(device, nodes, items, count, shaderChannels);
    // Billboard vertices are drawn without a transform of their own. Set here because DrawTrails
    // may return before it sets a matrix.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    dynamic_array<DynamicVBODrawParams> ranges(kMemTempAlloc);
    // Room for two ranges a node, enough without growth while no system has more than 32768
    // particles.
    ranges.reserve(size_t(count) * 2);
    const ParticleDrawData* first = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The second material slot draws the trails, above.
        if (items[i].subMesh == 1)
            continue;
        const RenderNode& node = nodes[items[i].nodeIndex];
        const ParticleDrawData* data = static_cast<const ParticleDrawData*>(node.customData);
        // Mode 5 keeps its particle count for the trails' sake, so the mode itself has to be
        // checked here.
        if (data == nullptr || data->renderMode == kParticleRenderNone || data->particleCount <= 0)
            continue;
        // A node prepared into another chunk (another preparation) starts a draw of its own.
        if (first != nullptr && (first->chunk.id != data->chunk.id || first->format != data->format))
        {
            // The gathered ranges belong to the old chunk and must be drawn before first moves to
            // the new one.
            DrawRanges(device, *first, shaderChannels, ranges);
            ranges.clear();
            first = nullptr;
        }
        if (first == nullptr)
            first = data;
        if (node.data.customProperties != nullptr)
            device.ApplySharedShaderProperties(*node.data.customProperties);
        AppendRanges(ranges, *data);
    }
    if (first != nullptr)
        DrawRanges(device, *first, shaderChannels, ranges);
}
