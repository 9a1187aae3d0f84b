#pragma once
// Renderer: the abstract component every drawing component derives from
// (MeshRenderer, SpriteRenderer, ParticleSystemRenderer). It holds the
// enabled flag, the material list, the shadow and probe modes and the
// static-batch range and its own shader property sheet, and answers the
// defaults those classes inherit. The meshes area grows it: transform and
// bounds updates, render nodes and scene membership come with the renderers
// that draw.
#include <cstdint>

#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/meshes/BaseRenderer.h"

class GameObject;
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

    Renderer(MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    // Registers the renderer's animation bindings with the animation module,
    // when there is one; the clean-up frees them.
    static void InitializeClass();
    static void CleanupClass();

    // Keeps the static-batch range within the material list.
    void CheckConsistency() override;

    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override { m_Enabled = enabled ? 1 : 0; }

    // --- operations appended by renderers, in slot order ---
    // Brings the local bounds up to date; the base keeps them as they are.
    virtual void UpdateLocalAABB() {}

    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
    // No range check: callers stay below GetMaterialCount().
    PPtr<Material> GetMaterial(int32_t index) const override { return m_Materials[static_cast<size_t>(index)]; }
    int32_t GetSubMeshIndexForMaterial(int32_t materialIndex) const override
    {
        return ::GetSubMeshIndexForMaterial(m_StaticBatchInfo, materialIndex);
    }

    // The transform the renderer draws with: its own game object's, or for a
    // statically batched renderer its batch root; null when that root is gone
    // (the identity stands in).
    Transform* GetTransformForRendering() const;
    void SetStaticBatchRoot(Transform* root);

    void SetMaterialCount(int32_t count);
    void SetMaterial(PPtr<Material> material, int32_t index);
    void SetStaticBatchInfo(const StaticBatchInfo& info) { m_StaticBatchInfo = info; }
    // Takes a reference to the sheet and drops the one held before.
    void SetCustomProperties(ShaderPropertySheet* sheet);

    bool GetReceiveShadows() const { return (m_Flags & kReceiveShadowsBit) != 0; }
    void SetReceiveShadows(bool receive);
    uint8_t GetCastShadows() const { return GetModeBits(kCastShadowsShift, 3); }
    uint8_t GetMotionVectors() const { return GetModeBits(kMotionVectorsShift, 3); }
    uint8_t GetLightProbeUsage() const { return GetModeBits(kLightProbeUsageShift, 3); }
    uint8_t GetReflectionProbeUsage() const { return GetModeBits(kReflectionProbeUsageShift, 3); }

protected:
    uint8_t m_Enabled;

private:
    static constexpr uint32_t kCastShadowsShift = 6;
    static constexpr uint32_t kReceiveShadowsBit = 1u << 8;
    static constexpr uint32_t kMotionVectorsShift = 10;
    static constexpr uint32_t kReflectionProbeUsageShift = 14;
    static constexpr uint32_t kLightProbeUsageShift = 16;

    uint8_t GetModeBits(uint32_t shift, uint32_t mask) const { return static_cast<uint8_t>((m_Flags >> shift) & mask); }
    void SetModeBits(uint32_t shift, uint32_t mask, uint32_t value) { m_Flags = (m_Flags & ~(mask << shift)) | ((value & mask) << shift); }
    template<class TransferFunction>
    void TransferMode(TransferFunction& transfer, const char* name, uint32_t shift, uint32_t mask, uint32_t metaFlags);

    uint32_t m_Flags;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    dynamic_array<PPtr<Material>> m_Materials;
    PPtr<Transform> m_StaticBatchRoot;
    PPtr<Transform> m_ProbeAnchor;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
};

// The bounds of the game object's first renderer in the space of the
// transform it draws with, brought up to date first. False with a zero box
// when there is no renderer or its bounds have no extent at all.
bool GetRendererLocalAABB(GameObject& gameObject, AABB& out);
