#pragma once
// Draw requests that live for one frame and are no scene component: each
// carries its own matrix, bounds, material and layer, is culled and sorted
// with a camera's other renderers, and goes away when its list is cleared.
// A request is queued either for one camera (seen only by it) or scene-wide
// (seen by every camera). The canvas system makes one canvas batch renderer
// per batch of canvas geometry and camera each frame.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/meshes/IntrusiveList.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"

class Camera;
class SharedGfxBuffer;
class ShaderPropertySheet;
class VertexDeclaration;

// The renderer type code of canvas batches (above the component types).
constexpr uint32_t kRendererTypeCanvasBatch = 9;

class IntermediateRenderer : public BaseRenderer
{
public:
    explicit IntermediateRenderer(uint32_t rendererType);
    ~IntermediateRenderer() override;

    // Fixes matrix, bounds, material and layer (a layer above 31 becomes 0)
    // and marks the renderer visible.
    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, InstanceID material, int32_t layer, int32_t castShadows,
                    bool receiveShadows);

    uint32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(m_Material); }
    // Matrix and bounds were fixed when the request was made.
    void UpdateTransformInfo() override {}

protected:
    InstanceID m_Material = kInstanceIDNone;
    uint32_t m_Layer = 0;
};

class CanvasBatchIntermediateRenderer;
// The batch renderers a canvas made this frame, linked through each
// renderer's owner link.
using CanvasBatchRendererList = List<CanvasBatchIntermediateRenderer>;

// One batch of a canvas: the canvas's buffers (a reference held on each)
// and the batch's draw calls (a reference held on each sheet). The node it
// makes holds references of its own, so it stays drawable after the
// renderer and the canvas are gone. The renderer sits in the list of the
// canvas that made it; whichever of the two goes first unlinks it.
class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    struct Draw
    {
        DrawBuffersRange range;
        ShaderPropertySheet* properties = nullptr;
    };

    CanvasBatchIntermediateRenderer(SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration, uint32_t vertexStride,
                                    SharedGfxBuffer* indexBuffer, uint16_t sortTieBreak);
    ~CanvasBatchIntermediateRenderer() override;

    void AddDraw(const DrawBuffersRange& range, ShaderPropertySheet* properties);
    // Sorting layer value and order in the key form of every renderer.
    void SetSortKey(uint32_t key) { m_RendererData.copied.sortKey = key; }
    // No node without draws.
    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    // Lets go of the buffers and sheets; the renderer then draws nothing.
    void ReleaseResources();

    uint32_t GetDrawCount() const { return uint32_t(m_Draws.size()); }
    uint16_t GetSortTieBreak() const { return m_SortTieBreak; }

    // Moves the renderer into the owner's list, out of any earlier one.
    void LinkToOwner(CanvasBatchRendererList& owner) { owner.push_back(m_OwnerLink); }
    bool IsLinkedToOwner() const { return m_OwnerLink.IsInList(); }

private:
    ListNode<CanvasBatchIntermediateRenderer> m_OwnerLink{this};
    SharedGfxBuffer* m_VertexBuffer;
    SharedGfxBuffer* m_IndexBuffer;
    VertexDeclaration* m_Declaration;
    uint32_t m_VertexStride;
    uint16_t m_SortTieBreak;
    dynamic_array<Draw> m_Draws;
};

// The requests of one camera or of the scene, as the culling list the
// camera's culling walks: scene nodes and world bounds, index-aligned.
class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Takes ownership.
    void Add(IntermediateRenderer* renderer);
    // Destroys the renderers from index first on.
    void Clear(size_t first);
    size_t GetCount() const { return m_Nodes.size(); }
    IntermediateRenderer* GetRenderer(size_t index) const { return static_cast<IntermediateRenderer*>(m_Nodes[index].renderer); }
    SceneCullingList GetCullingList() const { return SceneCullingList{m_Nodes.data(), m_Bounds.data(), int32_t(m_Nodes.size())}; }

private:
    dynamic_array<SceneNode> m_Nodes{kMemRenderer};
    dynamic_array<AABB> m_Bounds{kMemRenderer};
};

// Makes a canvas batch renderer, links it into the owner's list (when one
// is given) and queues it for the camera, or scene-wide without one. The
// caller then sets its sort key and adds its draws.
CanvasBatchIntermediateRenderer* CreateCanvasBatchIntermediateRenderer(CanvasBatchRendererList* owner, SharedGfxBuffer* vertexBuffer,
                                                                       VertexDeclaration* declaration, uint32_t vertexStride,
                                                                       SharedGfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix,
                                                                       uint16_t sortTieBreak, const AABB& localBounds, InstanceID material,
                                                                       int32_t layer, Camera* camera);

IntermediateRenderers& GetSceneIntermediateRenderers();
// The camera's own list; null when nothing was ever queued for it.
IntermediateRenderers* FindCameraIntermediateRenderers(const Camera& camera);
// After a camera rendered, or when it stops rendering.
void ClearCameraIntermediateRenderers(const Camera& camera);
// The lists of every camera, of cameras gone too: what a camera that did
// not render was given is dropped before the next frame's hand-off.
void ClearAllCameraIntermediateRenderers();
// Those and the scene's (graphics resources released, shutdown).
void ClearAllIntermediateRenderers();
