#pragma once
// Renderer: the abstract component every drawing component derives from
// (MeshRenderer, SpriteRenderer, the particle renderer). It keeps its render
// data block current from its transform, holds the material list, sorting
// layer and order and the static-batch link, decides when it belongs in the
// renderer registry (enabled, renderable, game object active -- joining is
// deferred to the next processing of the pending list, leaving is
// immediate) and turns culling's results into visibility events.
#include <cstdint>

#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/meshes/IntrusiveList.h"
#include "Runtime/meshes/renderers/BaseRenderer.h"

class GameObject;
class LabelledString;
class Transform;

class Renderer : public Norva::Component, public BaseRenderer
{
    NORVA_DECLARE_ABSTRACT_OBJECT(Renderer, Norva::Component)
    NORVA_DECLARE_TRANSFER(Renderer)
public:
    // Animation binding kind and value type under which receive-shadows is
    // animated as a plain property.
    static constexpr int32_t kReceiveShadowsBindingKind = 26;
    static constexpr int32_t kReceiveShadowsTypeCode = 100001;
    static constexpr uint16_t kNoLightmap = 0xFFFF;

    Renderer(MemoryLabel label, ObjectCreationMode mode, uint32_t rendererType = 0);
    ~Renderer() override;

    // Handlers of the transform and layer messages; once every module is in
    // place, the animation bindings when there is an animation module. The
    // clean-up drops the bindings.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    // Keeps the static-batch range within the material list.
    void CheckConsistency() override;
    // A renderer added by code gets one empty material slot.
    void ResetForNewObject() override;
    void OnSupportedMessagesChanged(uint32_t mask) override;
    void Deactivate(int mode) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // --- BaseRenderer ---
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    uint32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
    // No range check: callers stay below GetMaterialCount().
    PPtr<Material> GetMaterial(int32_t index) const override { return m_Materials[static_cast<size_t>(index)]; }
    int32_t GetSubsetIndex(int32_t materialIndex) const override
    {
        return ::GetSubMeshIndexForMaterial(GetStaticBatchInfo(), materialIndex);
    }
    void UpdateTransformInfo() override;
    const char* GetOwnerName() const override;
    InstanceID GetRendererInstanceID() const override { return GetInstanceID(); }

    // --- operations appended by renderers, in slot order ---
    // Brings the local bounds up to date; the base keeps them as they are.
    virtual void UpdateLocalAABB() {}
    virtual void UpdateRendererRegistration();
    virtual void AddToRendererRegistry();
    virtual void RemoveFromRendererRegistry();

    // Scene membership.
    void SetRenderable(bool renderable);
    bool IsRenderable() const { return m_Renderable != 0; }
    // Links the renderer into the pending list (active) or out of it.
    void UpdatePendingRegistration(bool active);
    bool IsPendingRegistration() const { return m_PendingNode.IsInList(); }
    // The local bounds changed (mesh, sprite, flips): they are made again.
    void BoundsChanged();
    // The transform moved: the world matrix and world bounds follow it, the
    // local bounds are the renderer's own and stay.
    void TransformMoved();
    // Both: what the renderer draws and where it draws it.
    void TransformChanged();
    // Visibility as culling reports it: listeners hear of becoming visible
    // before scripts, scripts of becoming invisible before listeners.
    void BecameVisible() { RendererBecameVisible(); }
    void BecameInvisible() { RendererBecameInvisible(); }

    // The transform the renderer draws with: its own game object's, or for a
    // statically batched renderer its batch root; null when that root is
    // gone (the identity stands in).
    Transform* GetTransformForRendering() const;
    void SetStaticBatchRoot(Transform* root);

    void SetMaterialCount(int32_t count);
    // The caller keeps index below the count.
    void SetMaterial(PPtr<Material> material, int32_t index);
    // The slot's material made this renderer's own ("Name (Instance)"), made
    // on first use and kept in the slot; null for a slot out of range.
    Material* GetMaterialInstance(int32_t index);
    void SetStaticBatchInfo(const StaticBatchInfo& info) { m_RendererData.copied.staticBatchInfo = info; }
    void ClearStaticBatchInfo();

    // The renderer's own property sheet, private to it and ready to change.
    ShaderPropertySheet* GetWritablePropertyBlock();
    void ClearPropertyBlock();
    // Drops the values an animation wrote into the renderer's own sheet, so
    // its materials' values show again; a renderer that keeps values of its
    // own there writes them back.
    virtual void ReleaseAnimatedProperties() { ClearPropertyBlock(); }
    // Takes a reference to the sheet and drops the one held before.
    void SetCustomProperties(ShaderPropertySheet* sheet);

    // Sorting. Unknown layer IDs are refused with an error.
    void SetSortingLayerID(int32_t id);
    void SetSortingLayerName(const LabelledString& name);
    void SetSortingOrder(int16_t order);
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }

    bool GetReceiveShadows() const { return (m_RendererData.copied.rendererFlags & kRendererReceiveShadowsBit) != 0; }
    void SetReceiveShadows(bool receive);
    uint8_t GetCastShadows() const { return uint8_t(GetFlagBits(kRendererCastShadowsShift, 3)); }
    void SetCastShadows(uint8_t mode) { SetFlagBits(kRendererCastShadowsShift, 3, mode); }
    uint8_t GetMotionVectors() const { return uint8_t(GetFlagBits(kRendererMotionVectorsShift, 3)); }
    uint8_t GetLightProbeUsage() const { return uint8_t(GetFlagBits(kRendererLightProbeUsageShift, 3)); }
    uint8_t GetReflectionProbeUsage() const { return uint8_t(GetFlagBits(kRendererReflectionProbeUsageShift, 3)); }

protected:
    void SetLocalAABB(const AABB& bounds) { m_RendererData.localAABB = bounds; }
    void ReloadSortingLayerValue();
    void RecomputeSortKey();

    uint8_t m_Enabled;
    uint8_t m_Renderable;

private:
    template<class TransferFunction>
    void TransferMode(TransferFunction& transfer, const char* name, uint32_t shift, uint32_t mask, uint32_t metaFlags);
    // Refreshes the registry node after the renderer was added.
    void RefreshRegistryNode();

    dynamic_array<PPtr<Material>> m_Materials;
    PPtr<Transform> m_StaticBatchRoot;
    ListNode<Renderer> m_PendingNode;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int16_t m_SortingLayerValue;
};

// Joins the renderers linked since the last call (newest first); camera
// culling calls it with false, the renderer preparation of each frame with
// true, which also takes the renderers deferred before.
void ProcessPendingRendererRegistrations(bool includeDeferred);
// Renderers linked and waiting, for tests and diagnostics.
size_t GetPendingRendererRegistrationCount();

// The bounds of the game object's first renderer in the space of the
// transform it draws with, brought up to date first. False with a zero box
// when there is no renderer or its bounds have no extent at all.
bool GetRendererLocalAABB(GameObject& gameObject, AABB& out);
