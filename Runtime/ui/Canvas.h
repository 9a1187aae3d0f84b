#pragma once
// UI::Canvas: the component that turns a subtree into one UI drawing
// surface. It keeps the tree of canvases (root and nested), the render list
// of the renderers that draw through it, its batches and geometry buffers,
// and sizes the rect transform of a screen-space root to its display. The
// CanvasManager updates and draws every canvas once a frame. Main thread.
#include <atomic>
#include <cstdint>

#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/meshes/IntrusiveList.h"
#include "Runtime/serialize/transfer/TransferMacros.h"
#include "Runtime/ui/CanvasTypes.h"

class Camera;
class CanvasBatchIntermediateRenderer;
class Transform;

namespace UI
{
class RectTransform;

class Canvas : public Behaviour
{
    NORVA_DECLARE_OBJECT(Canvas, Behaviour)
    NORVA_DECLARE_TRANSFER(Canvas)
public:
    Canvas(MemoryLabel label, ObjectCreationMode mode);
    ~Canvas() override;

    static void InitializeClass();
    static void CleanupClass();
    // Grows whenever a canvas is destroyed, so pointers kept to canvases
    // are known to need a fresh lookup. Atomic: the batch-delete thread runs
    // the destructors.
    static uint32_t GetDestructionGeneration() { return s_DestructionGeneration.load(std::memory_order_relaxed); }

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Frees the batches and buffers; the next update rebuilds them.
    virtual void ReleaseBatchResources();

    // --- resolved settings ---
    RenderMode GetRenderMode() const;
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    // The first canvas up the chain with override sorting or no parent.
    Canvas& GetSortingRoot();
    const Canvas& GetSortingRoot() const;
    Camera* GetWorldCamera() const;
    int32_t GetRenderOrder() const;
    float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    bool GetPixelPerfect() const;
    int32_t GetSortingOrder() const { return GetSortingRoot().m_SortingOrder; }
    int32_t GetSortingLayerID() const { return GetSortingRoot().m_SortingLayerID; }
    int32_t GetSortingLayerValue() const { return GetSortingRoot().m_SortingLayerValue; }
    int32_t GetTargetDisplay() const { return GetRootCanvas().m_TargetDisplay; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }

    // --- setters ---
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void SetOverrideSorting(bool value);
    void SetSortingOrder(int32_t value);
    void SetSortingLayerID(int32_t id);
    // Stored settings, for code that builds canvases (content, tests).
    void SetRenderMode(RenderMode mode);
    void SetWorldCamera(Camera* camera);
    void SetPlaneDistance(float distance);
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = int8_t(display); }
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; m_CachedPixelPerfect = value; }
    void SetSortingBucketNormalizedSize(float value);
    RenderMode GetStoredRenderMode() const { return RenderMode(m_RenderMode); }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    int32_t GetOwnSortingOrder() const { return m_SortingOrder; }

    // --- tree ---
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    dynamic_array<Canvas*>& GetNestedCanvases() { return m_NestedCanvases; }
    float GetNestedOrder() const { return m_NestedOrder; }
    void SetNestedOrder(float order) { m_NestedOrder = order; }
    void UpdateParentCanvas();
    void ApplyOverrideSorting();
    void RemoveNestedCanvas(Canvas& nested);

    Matrix4x4f GetRootCanvasWorldToLocal();
    Matrix4x4f GetRootCanvasLocalToWorld();
    void UpdateRootMatrix();
    MinMaxAABB GetBoundsIncludingNested();
    void MarkBoundsDirty() { m_BoundsDirty = true; }
    static Vector2f GetCanvasDisplaySize(int32_t displayIndex);
    static void UpdateCanvasRectTransform(Canvas& canvas, bool placeInFrontOfCamera);
    // The change bits the placement noted (0 when nothing moved).
    uint32_t UpdateCameraPlacement();

    CanvasRenderList& GetRenderList() { return m_RenderList; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    // The batch renderers handed to cameras for this canvas's batches; a
    // renderer leaves the list when it is destroyed.
    List<CanvasBatchIntermediateRenderer>& GetBatchRenderers() { return m_BatchRenderers; }
    void MarkDirty() { m_RenderList.dirtyFlags |= kListAllDirty; }
    void MarkOrderDirty() { m_RenderList.dirtyFlags |= kListOrderDirty; }
    // Waits for this canvas's batch and vertex jobs.
    void SyncBatchJobs();

    // Messages.
    void OnTransformChanged(int flags);
    void OnCanvasHierarchyChanged();

    // The transform of this canvas's game object (null while it has none).
    Transform* GetTransformPtr() const;
    RectTransform* GetRectTransformPtr() const;

private:
    void LeaveTree();
    void BroadcastDimensionsChanged();

    // Stored.
    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    bool m_PixelPerfect;
    bool m_ReceivesEvents;
    bool m_OverrideSorting;
    bool m_OverridePixelPerfect;
    float m_SortingBucketNormalizedSize;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;

    // Runtime.
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    Canvas* m_ParentCanvas;
    dynamic_array<Canvas*> m_NestedCanvases;
    float m_NestedOrder;
    int32_t m_SortingLayerValue;
    CanvasRenderList m_RenderList;
    CanvasBatchData m_BatchData;
    List<CanvasBatchIntermediateRenderer> m_BatchRenderers;
    MinMaxAABB m_Bounds;
    bool m_BoundsDirty;
    float m_CachedPlaneDistance;
    bool m_CachedPixelPerfect;
    bool m_CachedOverrideSorting;
    float m_CachedBucketSize;
    bool m_BeingDestroyed;
    static inline std::atomic<uint32_t> s_DestructionGeneration{1};
};
} // namespace UI
