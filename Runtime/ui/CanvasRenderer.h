#pragma once
// UI::CanvasRenderer: one UI element's mesh, materials, textures, colour,
// clip rectangle and cull flag. Changes only raise dirty bits; the owning
// canvas's update copies them into the renderer's records in its render
// list, which is all the batch jobs read. Main thread.
#include <cstdint>

#include "Runtime/core/object/Component.h"
#include "Runtime/serialize/transfer/TransferMacros.h"
#include "Runtime/ui/CanvasTypes.h"

class Material;
class Mesh;
class Texture;

namespace UI
{
class Canvas;

enum CanvasRendererDirty : uint16_t
{
    kDirtyBounds = 0x001,
    kDirtyTransform = 0x002,
    kDirtyMeshBounds = 0x004,
    kDirtyMaterials = 0x008,
    kDirtyClipping = 0x010,
    kDirtyMesh = 0x020,
    kDirtyColor = 0x040,
    kDirtyInheritedAlpha = 0x080,
    kDirtyOrder = 0x100,
    kDirtyCull = 0x200,
    kDirtySyncWhenInactive = 0x400,
    kDirtyRebuildBatches = 0x800,
    // The steps that change a record in something besides its colour.
    kRecordLayoutBits = kDirtyBounds | kDirtyTransform | kDirtyMeshBounds | kDirtyMaterials | kDirtyClipping | kDirtyMesh | kDirtyOrder | kDirtyCull,
};

class CanvasRenderer : public Norva::Component
{
    NORVA_DECLARE_OBJECT(CanvasRenderer, Norva::Component)
    NORVA_DECLARE_TRANSFER(CanvasRenderer)
public:
    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void WillDestroyGameObject() override;

    // --- element state ---
    void SetColor(const ColorRGBAf& color);
    ColorRGBAf GetColor() const { return m_Color; }
    void EnableRectClipping(const Vector4f& rect);
    void DisableRectClipping();
    void SetHasPopInstruction(bool value);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    void SetMaterialCount(int32_t count);
    int32_t GetMaterialCount() const { return int32_t(m_Materials.size()); }
    void SetMaterial(Material* material, int32_t index);
    void SetPopMaterialCount(int32_t count);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void Clear();
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull; }
    int32_t GetAbsoluteDepth() const { return m_MainHandle.IsAttached() ? m_MainHandle.absoluteDepth : -1; }
    bool HasMoved() const { return (m_DirtyFlags & (kDirtyBounds | kDirtyTransform | kDirtyMeshBounds | kDirtySyncWhenInactive)) != 0; }
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    // Held by instance ID: a canvas destroyed before its renderers reads as none.
    Canvas* GetCanvas() const;
    uint32_t GetTextureID() const { return m_TextureID; }
    Vector4f GetTexelSize() const { return m_TexelSize; }

    // --- the canvas's side ---
    enum Which { kMain, kPop };
    void Register(Canvas& canvas, Which which);
    static void UnregisterHandle(CanvasRendererHandle& handle);
    void SyncToRecords();
    void MarkDirty(uint16_t bits);
    void SetCanvasMoved() { m_CanvasMoved = true; }
    // The nearest canvas component on the game object or an ancestor.
    Canvas* FindNearestCanvas() const;
    void ForgetCanvas(Canvas& canvas);

    // Messages.
    void OnTransformChanged(int flags);
    void OnCanvasGroupChanged() { MarkDirty(kDirtyRebuildBatches | kDirtyInheritedAlpha); }
    void OnCanvasHierarchyChanged();

private:
    friend class CanvasManager;
    // Cache hints ahead of SyncToRecords: the renderer's own fields, then
    // its game object and main record (read from the fetched fields).
    void PrefetchSyncState() const
    {
        __builtin_prefetch(static_cast<const Norva::Component*>(this));
        __builtin_prefetch(&m_Color);
        __builtin_prefetch(&m_PopHandle);
    }
    void PrefetchSyncTargets() const;
    // The colour into the records at once, where nothing stands in the way;
    // answers whether it was written.
    bool WriteColorToRecords();
    void Recount();
    void ReleaseMesh();
    void FindCanvasAndMarkOrder();
    bool IsPixelPerfect() const;

    // What a change and its sync read every frame, side by side: a renderer
    // recoloured each frame then touches few cache lines.
    ColorRGBAf m_Color;
    uint16_t m_DirtyFlags;
    InstanceID m_CanvasID;
    // The canvas as last resolved, trusted while no canvas was destroyed since.
    mutable Canvas* m_CanvasCache;
    mutable uint32_t m_CanvasCacheGeneration;
    // Where the manager's dirty set of that canvas holds this renderer.
    InstanceID m_DirtySlotCanvas;
    uint32_t m_DirtySlot;
    CanvasRendererHandle m_MainHandle;
    CanvasRendererHandle m_PopHandle;
    SharedMeshData* m_MeshData;
    MinMaxAABB m_MeshBounds;
    dynamic_array<UISubMesh> m_SubMeshes;
    dynamic_array<InstanceID> m_Materials;
    dynamic_array<InstanceID> m_PopMaterials;
    uint32_t m_TextureID;
    uint32_t m_AlphaTextureID;
    Vector4f m_TexelSize;
    bool m_IsAlpha8Texture;
    bool m_Cull;
    bool m_HasRectClipping;
    Vector4f m_ClipRect;
    bool m_HasPopInstruction;
    uint32_t m_VertexCountInCanvas;
    uint32_t m_IndexCountInCanvas;
    bool m_CanvasMoved;
};
} // namespace UI
