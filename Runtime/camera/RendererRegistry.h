#pragma once
// The table of every renderer that can be drawn: one node per enabled
// renderer of an active game object, with its world bounds, layer and
// visibility, kept as flat parallel arrays for culling. New renderers are
// refused while a camera renders; removals made then wait until it is done.
// Main thread only.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/utility/DynamicArray.h"

class BaseRenderer;

struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    uint32_t layer = 0;
    int32_t staticIndex = -1;
    uint16_t lodDataSet = 0;
    uint16_t lodGroupIndex = 0;
    uint32_t lodMask = 0;
    uint8_t flags = 0;
};

enum SceneNodeFlags : uint8_t
{
    // A script on the renderer's game object handles "OnWillRenderObject".
    kSceneNodeWillRenderObject = 1,
    kSceneNodeBoundsQueued = 2,
    kSceneNodeRemovalPending = 4,
};

enum SceneNodeVisibility : uint8_t
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4,
};

class RendererRegistry
{
public:
    RendererRegistry();
    ~RendererRegistry();
    RendererRegistry(const RendererRegistry&) = delete;
    RendererRegistry& operator=(const RendererRegistry&) = delete;

    // The new handle, or -1 (with an error) while a camera renders.
    int32_t AddRenderer(BaseRenderer* renderer);
    // The node's renderer, or null (with "Invalid SceneHandle"). While a
    // camera renders the node stays until ProcessPendingRemovals, flagged
    // and without its renderer.
    BaseRenderer* RemoveRenderer(int32_t handle);
    // Does nothing while a camera renders.
    void ProcessPendingRemovals();
    bool HasPendingRemovals() const { return !m_PendingRemovals.empty(); }
    // The renderer's bounds changed: its node is refreshed before culling.
    void QueueBoundsUpdate(int32_t handle);
    void RefreshDirtyBounds();
    void BeginRender() { ++m_RenderDepth; }
    void EndRender() { --m_RenderDepth; }
    bool IsRendering() const { return m_RenderDepth != 0; }

    // Culling's results: became-visible notifications for what was not seen before.
    void MarkVisible(const int32_t* staticHandles, size_t staticCount, const int32_t* dynamicIndices, size_t dynamicCount);
    // Frame begin: became-invisible notifications, then this frame becomes the last.
    void AdvanceVisibilityFrame();
    void UpdatePreviousFrameMatrices();
    // Renderers whose state changed since the last call refresh their registration.
    void PrepareRenderersForRendering();

    uint32_t GetNodeCount() const { return uint32_t(m_Nodes.size()); }
    // Without occlusion data the static section is empty.
    uint32_t StaticNodeCount() const { return 0; }
    uint32_t DynamicNodeCount() const { return GetNodeCount() - StaticNodeCount(); }
    SceneNode& GetNode(int32_t handle) { return m_Nodes[size_t(handle)]; }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetNodeBounds() const { return m_NodeBounds.data(); }
    void SetNodeBounds(int32_t handle, const AABB& bounds) { m_NodeBounds[size_t(handle)] = bounds; }
    const uint8_t* GetVisibility() const { return m_Visibility.data(); }
    bool IsValidHandle(int32_t handle) const { return handle >= 0 && size_t(handle) < m_Nodes.size(); }

private:
    void RemoveNow(int32_t handle);

    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_NodeBounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<int32_t> m_DirtyBounds;
    int32_t m_RenderDepth;
    // Above 0 while the registry itself walks its nodes and tells renderers.
    int32_t m_DeferRemovalDepth;
};

RendererRegistry& GetRendererRegistry();
// Player-loop service: the same as GetRendererRegistry().PrepareRenderersForRendering().
void PrepareRenderersForRendering();
