#pragma once
// MeshRenderer draws the mesh its filter names: it caches the resolved mesh
// (and an optional mesh of extra vertex streams), listens to their changes
// as one of their users, takes its local bounds from the mesh or its part of
// a static batch, and turns itself into render nodes whose custom data
// keeps the mesh's shared data alive for the draw callbacks.
#include "Runtime/meshes/IntrusiveList.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/Renderer.h"

class SharedGfxBuffer;
struct NodePrepareContext;

class MeshRenderer : public Renderer
{
    NORVA_DECLARE_OBJECT(MeshRenderer, Renderer)
    NORVA_DECLARE_TRANSFER(MeshRenderer)
public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    // The mesh messages and the node functions of renderer type 1 (plain
    // functions: they stay valid, and a later start registers them again).
    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void UpdateLocalAABB() override;
    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    InstanceID GetStaticBatchIndex() const override;

    // Without a filter (text meshes).
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMeshID() const { return m_Mesh; }
    // Set by the filter; UpdateCachedMesh follows it.
    void SetMeshReference(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh);
    PPtr<Mesh> GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    void UpdateCachedMesh();
    // Additional streams with fewer vertices than the mesh are left out of
    // its draws (MeshRenderingData::Init); this says so once, with the
    // renderer as the message's object, when the meshes are set or change.
    void CheckStreamMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedStreamMesh() const { return m_CachedStreamMesh; }

    // Message handlers.
    void OnMeshChanged();
    void OnMeshDeleted();

    // Node preparation for runs of mesh renderers: on the main thread, and
    // on jobs (which hand everything that needs the main thread over).
    static void PrepareNodesMainThread(NodePrepareContext& context);
    static void PrepareNodesJob(NodePrepareContext& context);

private:
    Mesh* m_CachedMesh;
    Mesh* m_CachedStreamMesh;
    ListNode<Norva::Component> m_MeshUser;
    ListNode<Norva::Component> m_StreamMeshUser;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
    bool m_ShortStreamsReported = false;
};

// The custom data of a mesh node: references that keep the mesh's data
// alive for the draw and release callbacks.
struct MeshRenderingData
{
    SharedMeshData* sharedMeshData = nullptr;
    SharedMeshData* streamSharedMeshData = nullptr;
    SharedMeshRenderingData* renderingData = nullptr;
    SharedMeshRenderingData* streamRenderingData = nullptr;
    InstanceID rendererInstanceID = kInstanceIDNone;
    // Filled by command-buffer draws: a buffer replacing stream 0, and one
    // more stream carrying normals.
    SharedGfxBuffer* replacementStream = nullptr;
    SharedGfxBuffer* extraStream = nullptr;

    void Init(const Mesh& mesh, const Mesh* streamMesh, InstanceID rendererID);
    void Release();
    bool GetMeshBuffers(uint32_t shaderChannels, MeshBuffers& out, bool append, bool withExtraStream) const;
    bool GetSubMeshDrawInfo(uint32_t shaderChannels, int32_t subMesh, MeshBuffers& out, SubMeshDrawRange& range, bool append) const;
};

// The callbacks of mesh nodes.
void DrawMeshNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t shaderChannels, int32_t subMesh);
// Runs of one static batch are drawn as combined ranges of at most 0xC000
// indices; other nodes one by one with their own matrices.
void DrawMeshNodeBatch(const RenderNode* nodes, const RenderNodeDrawItem* items, uint32_t count, uint32_t shaderChannels);
void ReleaseMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex);
// A node drawing a mesh with a matrix and no renderer (a command buffer's
// mesh draw), with the vertex streams of a second mesh after its own when
// one is given: uploaded first when their data changed. -1 when the queue
// has no room.
int32_t AddMeshRenderNode(RenderNodeQueue& queue, Mesh& mesh, const Matrix4x4f& matrix, Mesh* streamMesh = nullptr);
