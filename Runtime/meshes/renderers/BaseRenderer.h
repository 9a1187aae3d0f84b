#pragma once
// BaseRenderer: what culling and the render loops see of anything drawable,
// component or not. It carries the render data block the nodes copy
// (matrices, bounds, sort key, lightmap and probe data, flags) with its
// dirty bytes, and the handle under which the renderer registry knows it.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/renderers/StaticBatchInfo.h"
#include "Runtime/meshes/renderers/RenderNode.h"

class GameObject;
class Material;
class RenderNodeQueue;
class ShaderPropertySheet;
class Transform;
struct RenderNodeRequest;

// The render data block.
struct RendererData
{
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    Matrix4x4f previousWorldMatrix = Matrix4x4f::identity;
    AABB worldAABB = AABB::zero;
    AABB localAABB = AABB::zero;
    // Transform::GetTransformType flags of the transform drawn with.
    uint32_t transformType = 0;
    RendererCopiedData copied;
    uint8_t transformDirty = 1;
    uint8_t boundsDirty = 1;
    PPtr<GameObject> lightProbeVolumeOverride;
    PPtr<Transform> probeAnchor;
    // -1 while the renderer is not in the renderer registry.
    int32_t sceneHandle = -1;
};

class BaseRenderer
{
public:
    // Cast shadows, receive shadows and motion vectors on; no probes.
    explicit BaseRenderer(uint32_t rendererType);
    virtual ~BaseRenderer();

    // --- operations, in slot order ---
    // Adds this renderer's node to the queue; the index, or -1 for none.
    virtual int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request);
    // The culling callbacks registered for this renderer's type.
    virtual void InvokeCullingCallbacks();
    virtual void RendererBecameVisible();
    virtual void RendererBecameInvisible();
    virtual uint32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int32_t index) const = 0;
    // The sub-mesh drawn with a material slot.
    virtual int32_t GetSubsetIndex(int32_t materialIndex) const { return materialIndex; }
    // The combined mesh a statically batched renderer draws from; none here.
    virtual InstanceID GetStaticBatchIndex() const { return kInstanceIDNone; }
    virtual void StorePreviousMatrix();
    // Refreshes matrices and bounds as the dirty bytes ask; callers clear the bytes.
    virtual void UpdateTransformInfo() = 0;
    // For messages about the renderer: its game object's name, or null.
    virtual const char* GetOwnerName() const { return nullptr; }
    // The renderer component's instance ID; none for intermediate renderers.
    virtual InstanceID GetRendererInstanceID() const { return kInstanceIDNone; }

    // Bounds, brought up to date first when a dirty byte is set.
    const AABB& GetWorldAABB();
    const AABB& GetLocalAABB();
    // The bounds as they are, without any update.
    const AABB& GetLocalAABBNoUpdate() const { return m_RendererData.localAABB; }
    void UpdateTransformInfoIfDirty();

    const RendererData& GetRendererData() const { return m_RendererData; }
    uint32_t GetRendererType() const { return m_RendererData.copied.rendererFlags & kRendererTypeMask; }
    uint32_t GetRendererFlags() const { return m_RendererData.copied.rendererFlags; }
    bool IsVisibleInScene() const { return (m_RendererData.copied.rendererFlags & kRendererVisibleBit) != 0; }
    uint32_t GetSortKey() const { return m_RendererData.copied.sortKey; }
    const StaticBatchInfo& GetStaticBatchInfo() const { return m_RendererData.copied.staticBatchInfo; }
    // The renderer's own shader property values, or null.
    ShaderPropertySheet* GetCustomProperties() const { return m_RendererData.copied.customProperties; }
    int32_t GetSceneHandle() const { return m_RendererData.sceneHandle; }
    // Called by the renderer registry only.
    void SetSceneHandle(int32_t handle) { m_RendererData.sceneHandle = handle; }
    const Matrix4x4f& GetWorldMatrix() const { return m_RendererData.worldMatrix; }
    uint8_t GetTransformDirty() const { return m_RendererData.transformDirty; }
    uint8_t GetBoundsDirty() const { return m_RendererData.boundsDirty; }
    void ClearDirtyBytes() { m_RendererData.transformDirty = m_RendererData.boundsDirty = 0; }
    int32_t GetLightProbeHint() const { return m_RendererData.copied.lightProbeHint; }
    void SetLightProbeHint(int32_t hint) { m_RendererData.copied.lightProbeHint = hint; }
    // The baked lightmap the renderer draws with (0xFFFE and 0xFFFF for none).
    uint16_t GetLightmapIndex() const { return m_RendererData.copied.lightmapIndex; }
    void SetLightmapIndex(uint16_t index) { m_RendererData.copied.lightmapIndex = index; }
    // The realtime lightmap the renderer draws with (0xFFFF for none).
    uint16_t GetRealtimeLightmapIndex() const { return m_RendererData.copied.lightmapIndexDynamic; }
    void SetRealtimeLightmapIndex(uint16_t index) { m_RendererData.copied.lightmapIndexDynamic = index; }

protected:
    uint32_t GetFlagBits(uint32_t shift, uint32_t mask) const { return (m_RendererData.copied.rendererFlags >> shift) & mask; }
    void SetFlagBits(uint32_t shift, uint32_t mask, uint32_t value)
    {
        uint32_t& flags = m_RendererData.copied.rendererFlags;
        flags = (flags & ~(mask << shift)) | ((value & mask) << shift);
    }

    RendererData m_RendererData;
};

// Culling callbacks of one renderer type: called with the renderer and the
// current camera (null until cameras exist).
typedef void (*RendererCullingCallback)(BaseRenderer& renderer, void* camera);
void RegisterRendererCullingCallback(uint32_t rendererType, RendererCullingCallback callback);
void UnregisterRendererCullingCallback(uint32_t rendererType, RendererCullingCallback callback);
bool HasRendererCullingCallbacks(uint32_t rendererType);
void InvokeRendererCullingCallbacks(uint32_t rendererType, BaseRenderer& renderer, void* camera);

// Callbacks that take one camera's visible renderers of a type in one list
// (renderers whose work is shared across all of them, as particle
// geometry is); the single-renderer path calls them with a list of one.
// True from HasRendererCullingCallbacks as well.
typedef void (*RendererListCullingCallback)(BaseRenderer* const* renderers, size_t count, void* camera);
void RegisterRendererListCullingCallback(uint32_t rendererType, RendererListCullingCallback callback);
void UnregisterRendererListCullingCallback(uint32_t rendererType, RendererListCullingCallback callback);
void InvokeRendererListCullingCallbacks(uint32_t rendererType, BaseRenderer* const* renderers, size_t count, void* camera);
