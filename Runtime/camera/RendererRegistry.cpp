#include "Runtime/camera/RendererRegistry.h"

#include <algorithm>

#include "Runtime/camera/StaticObjectHolder.h"
#include "Runtime/camera/lighting/LightProbeProxyVolumes.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"
#include "Runtime/meshes/renderers/Renderer.h"

namespace
{
// Made by the start-up pass, so it exists before the first renderer does.
constinit StaticObjectHolder<RendererRegistry> s_Registry(kMemRenderer, 16);

struct RegistryHolderRegistration
{
    RegistryHolderRegistration() { s_Registry.Register("", "", kStaticObjectCreateAtStartup, 0); }
} s_RegistryHolderRegistration;
} // namespace

RendererRegistry& GetRendererRegistry()
{
    return s_Registry.Get();
}

void PrepareRenderersForRendering()
{
    GetRendererRegistry().PrepareRenderersForRendering();
}

RendererRegistry::RendererRegistry()
    : m_Nodes(kMemDynamicArray)
    , m_NodeBounds(kMemDynamicArray)
    , m_Visibility(kMemDynamicArray)
    , m_PendingRemovals(kMemDynamicArray)
    , m_DirtyBounds(kMemDynamicArray)
    , m_RenderDepth(0)
    , m_DeferRemovalDepth(0)
{
}

RendererRegistry::~RendererRegistry() = default;

int32_t RendererRegistry::AddRenderer(BaseRenderer* renderer)
{
    if (m_RenderDepth != 0 || renderer == nullptr)
    {
        const char* name = renderer != nullptr ? renderer->GetOwnerName() : nullptr;
        ErrorStringObject(Format("Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' will not be added.",
                                 name != nullptr ? name : "<null>"),
                          renderer != nullptr ? renderer->GetRendererInstanceID() : kInstanceIDNone);
        return -1;
    }
    const AABB bounds = renderer->GetWorldAABB();
    renderer->StorePreviousMatrix();
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    if (!m_Nodes.push_back(node) || !m_NodeBounds.push_back(bounds) || !m_Visibility.push_back(0))
    {
        m_Nodes.resize_initialized(std::min(m_Nodes.size(), m_Visibility.size()));
        m_NodeBounds.resize_initialized(m_Nodes.size());
        return -1;
    }
    return int32_t(m_Nodes.size() - 1);
}

BaseRenderer* RendererRegistry::RemoveRenderer(int32_t handle)
{
    if (!IsValidHandle(handle))
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_Nodes[size_t(handle)];
    BaseRenderer* renderer = node.renderer;
    if (m_RenderDepth != 0 || m_DeferRemovalDepth != 0)
    {
        // The renderer may be freed before the node goes: a walk that meets
        // the node finds no renderer rather than a dangling one.
        if ((node.flags & kSceneNodeRemovalPending) == 0)
            m_PendingRemovals.push_back(handle);
        node.flags |= kSceneNodeRemovalPending;
        node.renderer = nullptr;
        return renderer;
    }
    RemoveNow(handle);
    return renderer;
}

void RendererRegistry::RemoveNow(int32_t handle)
{
    const size_t index = size_t(handle);
    const size_t last = m_Nodes.size() - 1;
    // A node removed for good no longer waits for its deferred removal.
    if ((m_Nodes[index].flags & kSceneNodeRemovalPending) != 0)
        m_PendingRemovals.resize_uninitialized(size_t(std::remove(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) - m_PendingRemovals.begin()));
    // The last node moves even while it waits for its own removal (its
    // renderer is already gone): popping it instead would leave the removed
    // node in place, and its pending handle would later remove whatever
    // node is added at the old last index.
    if (index != last)
    {
        m_Nodes[index] = m_Nodes[last];
        m_NodeBounds[index] = m_NodeBounds[last];
        m_Visibility[index] = m_Visibility[last];
        if ((m_Nodes[index].flags & kSceneNodeBoundsQueued) != 0)
            m_DirtyBounds.push_back(handle);
        if ((m_Nodes[index].flags & kSceneNodeRemovalPending) != 0)
            std::replace(m_PendingRemovals.begin(), m_PendingRemovals.end(), int32_t(last), handle);
        if (m_Nodes[index].renderer != nullptr)
            m_Nodes[index].renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_NodeBounds.pop_back();
    m_Visibility.pop_back();
}

void RendererRegistry::ProcessPendingRemovals()
{
    // Moving nodes while a walk or a render reads them is what deferring avoids.
    if (m_PendingRemovals.empty() || m_RenderDepth != 0 || m_DeferRemovalDepth != 0)
        return;
    // Taken out first: the removals below edit the list they came from.
    dynamic_array<int32_t> pending(std::move(m_PendingRemovals));
    std::sort(pending.begin(), pending.end());
    // Highest first, so moving the last node never disturbs a handle still to go.
    for (size_t i = pending.size(); i-- > 0;)
    {
        const int32_t handle = pending[i];
        if (IsValidHandle(handle) && (i + 1 == pending.size() || pending[i + 1] != handle))
            RemoveNow(handle);
    }
}

void RendererRegistry::QueueBoundsUpdate(int32_t handle)
{
    if (!IsValidHandle(handle))
        return;
    SceneNode& node = m_Nodes[size_t(handle)];
    if ((node.flags & kSceneNodeBoundsQueued) != 0)
        return;
    node.flags |= kSceneNodeBoundsQueued;
    m_DirtyBounds.push_back(handle);
}

void RendererRegistry::RefreshDirtyBounds()
{
    for (int32_t handle : m_DirtyBounds)
    {
        if (!IsValidHandle(handle))
            continue;
        SceneNode& node = m_Nodes[size_t(handle)];
        if ((node.flags & kSceneNodeBoundsQueued) == 0 || node.renderer == nullptr)
            continue;
        m_NodeBounds[size_t(handle)] = node.renderer->GetWorldAABB();
        node.flags &= uint8_t(~kSceneNodeBoundsQueued);
    }
    m_DirtyBounds.clear();
}

void RendererRegistry::MarkVisible(const int32_t* staticHandles, size_t staticCount, const int32_t* dynamicIndices, size_t dynamicCount)
{
    for (size_t i = 0; i < staticCount; ++i)
        if (IsValidHandle(staticHandles[i]))
            m_Visibility[size_t(staticHandles[i])] |= kVisibleThisFrame;
    for (size_t i = 0; i < dynamicCount; ++i)
    {
        const int32_t handle = dynamicIndices[i] + int32_t(StaticNodeCount());
        if (IsValidHandle(handle))
            m_Visibility[size_t(handle)] |= kVisibleThisFrame;
    }
    // Scripts told of visibility may not add renderers meanwhile.
    ++m_RenderDepth;
    for (size_t i = 0; i < m_Visibility.size(); ++i)
    {
        if (m_Visibility[i] != kVisibleThisFrame)
            continue;
        m_Visibility[i] |= kBecameVisibleSent;
        if (BaseRenderer* renderer = m_Nodes[i].renderer)
            renderer->RendererBecameVisible();
    }
    --m_RenderDepth;
}

void RendererRegistry::AdvanceVisibilityFrame()
{
    // A handler that disables a renderer would move the last node into a
    // slot already walked, which would then miss its own message: removals
    // wait until the walk is over (renderers may still be enabled meanwhile).
    ++m_DeferRemovalDepth;
    for (size_t i = 0; i < m_Visibility.size(); ++i)
    {
        if (m_Visibility[i] == kVisibleLastFrame && m_Nodes[i].renderer != nullptr)
            m_Nodes[i].renderer->RendererBecameInvisible();
        m_Visibility[i] = uint8_t((m_Visibility[i] & kVisibleThisFrame) << 1);
    }
    --m_DeferRemovalDepth;
}

void RendererRegistry::UpdatePreviousFrameMatrices()
{
    for (SceneNode& node : m_Nodes)
        if (node.renderer != nullptr)
            node.renderer->StorePreviousMatrix();
}

void RendererRegistry::PrepareRenderersForRendering()
{
    UpdateLightProbeProxyVolumes();
    ProcessPendingRendererRegistrations(true);
}
