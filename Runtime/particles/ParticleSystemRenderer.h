#pragma once
// The renderer of the particle system on the same game object: render mode,
// sorting, screen-size limits, stretching, alignment, pivot, custom vertex
// streams and up to four meshes, plus the world bounds the system computes.
// Two material slots: the particles', then the trails'.
#include <cstdint>
#include <string>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/meshes/IntrusiveList.h"
#include "Runtime/meshes/renderers/Renderer.h"

class Camera;
class Mesh;
class SharedMeshData;
class ParticleSystem;
class VertexFormat;
struct ParticleSystemGeometryJob;
struct ParticleMeshGeometry;
class ParticleSystemParticles;

enum ParticleRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};

class ParticleSystemRenderer : public Renderer
{
    NORVA_DECLARE_OBJECT(ParticleSystemRenderer, Renderer)
    NORVA_DECLARE_TRANSFER(ParticleSystemRenderer)
public:
    static constexpr int kMaxMeshes = 4;
    // Position, normal, colour and the first texture coordinates.
    static constexpr int32_t kDefaultVertexStreams = 27;

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    // Every stored float of the renderer's own the after-read check walks.
    void VisitStoredFloats(bool (*visitor)(void* context, const std::string& path, float& value), void* context);
    // The renderer's own stored fields (not its base renderer's), in order.
    template<class TransferFunction>
    void TransferOwnFields(TransferFunction& transfer);
    void Reset() override;
    void UpdateRendererRegistration() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    // The world bounds are the system's, as it handed them over.
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    // --- render preparation, for one camera ---
    // The prepare callback of renderer type 7: every visible particle
    // renderer of one camera at once.
    static void PrepareRenderers(BaseRenderer* const* renderers, size_t count, void* camera);
    // The same with an explicit camera (null: none) and its matrix.
    static void BuildGeometryJobs(BaseRenderer* const* renderers, size_t count, const Camera* camera, const Matrix4x4f& worldToCamera);
    void UpdateVertexFormat();
    void FillGeometryJob(ParticleSystem& system, const Camera* camera, const Matrix4x4f& worldToCamera, ParticleSystemGeometryJob& job,
                         float viewWidth) const;
    // Mesh mode: the meshes (one reference each) and the chunk ends of the
    // particles in the order the job writes them (sortMode's order for the
    // camera of localToCamera); warns when eight chunks do not hold them all.
    void FillMeshGeometry(ParticleMeshGeometry& geometry, const ParticleSystemParticles& particles, int sortMode = 0,
                          const Matrix4x4f& localToCamera = Matrix4x4f::identity) const;
    // The first used mesh exists and has vertices with float positions.
    bool HasUsableFirstMesh() const;

    // What the last preparation left for drawing.
    uint32_t GetStreamFlags() const { return m_StreamFlags; }
    uint16_t GetVertexStride() const { return m_VertexStride; }
    uint16_t GetUVChannelCount() const { return m_UVChannelCount; }
    VertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    const DynamicVBOChunkHandle& GetParticleChunk() const { return m_ParticleChunk; }
    uint32_t GetVertexByteOffset() const { return m_VertexByteOffset; }
    int32_t GetPreparedParticleCount() const { return m_ParticleCount; }
    bool IsMirrored() const { return m_Mirrored; }
    // Mesh mode: the chunks of the last preparation, as vertex and index
    // totals at each chunk's end.
    int GetMeshChunkCount() const { return m_MeshChunkCount; }
    int32_t GetMeshChunkVertexEnd(int chunk) const { return m_MeshChunkVertexEnd[chunk]; }
    int32_t GetMeshChunkIndexEnd(int chunk) const { return m_MeshChunkIndexEnd[chunk]; }
    const DynamicVBOChunkHandle& GetTrailChunk() const { return m_TrailChunk; }
    int32_t GetTrailVertexCount() const { return m_TrailVertexCount; }
    uint32_t GetTrailByteOffset() const { return m_TrailByteOffset; }

    // The meshes of the mesh render mode that exist and have one sub-mesh,
    // compacted to the front in slot order; a strip mesh's triangles are
    // kept beside it as a list. Rebuilt after loading and when a used mesh
    // changes; a used mesh that is deleted leaves its slot empty.
    void RebuildMeshList();
    // The handlers of a used mesh's change and deletion.
    void OnUsedMeshModified();
    void OnUsedMeshDeleted(const Mesh* mesh);
    void CleanupBeforeDestroy() override;
    int GetUsedMeshCount() const;
    Mesh* GetUsedMesh(int index) const { return m_UsedMeshes[index]; }
    const dynamic_array<uint16_t>& GetMeshTriangleList(int index) const { return m_MeshTriangleLists[index]; }
    float GetLargestMeshExtent() const { return m_LargestMeshExtent; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    void SetWorldBounds(const AABB& bounds) { m_WorldBounds = bounds; }

    uint16_t m_RenderMode;
    uint16_t m_SortMode;
    float m_MinParticleSize;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
    int32_t m_RenderAlignment;
    Vector3f m_Pivot;
    bool m_UseCustomVertexStreams;
    int32_t m_VertexStreamMask;
    PPtr<Mesh> m_Mesh[kMaxMeshes];

private:
    void SetStoredDefaults();
    static void ConvertStripMesh(const SharedMeshData& data, dynamic_array<uint16_t>& triangles);

    bool m_LayoutCustomStreams;
    uint32_t m_StreamFlags;
    uint16_t m_VertexStride;
    uint16_t m_UVChannelCount = 0;
    float m_LargestMeshExtent;
    Mesh* m_UsedMeshes[kMaxMeshes];
    // Triangle lists of the used strip meshes (empty for any other topology).
    dynamic_array<uint16_t> m_MeshTriangleLists[kMaxMeshes];
    // This renderer in each used mesh's list of users (one link per mesh).
    ListNode<Norva::Component> m_MeshLinks[kMaxMeshes];
    AABB m_WorldBounds;

    // Per-camera render state.
    DynamicVBOChunkHandle m_ParticleChunk;
    uint32_t m_VertexByteOffset = 0;
    uint32_t m_IndexByteOffset = 0;
    int32_t m_ParticleCount = 0;
    Matrix4x4f m_CachedWorldToCamera = Matrix4x4f::identity;
    Matrix4x4f m_CachedWorldToClip = Matrix4x4f::identity;
    uint32_t m_CachedCullingMask = 0;
    VertexFormat* m_VertexFormat = nullptr;
    uint32_t m_DrawStride = 0;
    bool m_Mirrored = false;
    // The mesh vertex limit was said (once per renderer); the preparation,
    // on the main thread, says it from its const geometry walk.
    mutable bool m_SaidTooManyVertices = false;
    // Mesh mode and trails of the last preparation.
    Matrix4x4f m_MeshLocalToWorld = Matrix4x4f::identity;
    int m_MeshChunkCount = 0;
    int32_t m_MeshChunkVertexEnd[8] = {};
    int32_t m_MeshChunkIndexEnd[8] = {};
    DynamicVBOChunkHandle m_TrailChunk;
    int32_t m_TrailVertexCount = 0;
    uint32_t m_TrailByteOffset = 0;
};

// Tests: the batch draw function of billboard render nodes and the stream
// bit set a custom mask becomes.
void DrawBillboardParticlesBatch(const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels);
void DrawBillboardParticlesSingle(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t subMesh);
void DrawMeshParticlesBatch(const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels);
void DrawMeshParticlesSingle(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t subMesh);
