#include "Runtime/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasDrawing.h"
#include "Runtime/ui/CanvasManager.h"
#include "Runtime/ui/CanvasRenderer.h"

NORVA_IMPLEMENT_OBJECT(UI::Canvas)
NORVA_IMPLEMENT_OBJECT_FACTORY(UI::Canvas)

namespace UI
{
namespace
{
constexpr float kMinimumScale = 0.0001f;

void HandleTransformChanged(Canvas& canvas, MessageData& data)
{
    canvas.OnTransformChanged(data.GetInt());
}

void HandleHierarchyChanged(Canvas& canvas, MessageData&)
{
    canvas.OnCanvasHierarchyChanged();
}

// The nearest canvas component at or above t, enabled or not.
Canvas* FindCanvasFrom(Transform* t)
{
    for (int depth = 0; t != nullptr && depth < 100000; ++depth, t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (Canvas* canvas = go->QueryComponent<Canvas>())
            return canvas;
    }
    return nullptr;
}

void MarkChainBoundsDirty(Canvas* canvas)
{
    for (int depth = 0; canvas != nullptr && depth < 100000; ++depth, canvas = canvas->GetParentCanvas())
        canvas->MarkBoundsDirty();
}

bool NotEqual(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

bool NotEqual(const Quaternionf& a, const Quaternionf& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

void ForEachCanvasInTree(Canvas& canvas, void (*visit)(Canvas&))
{
    visit(canvas);
    for (Canvas* nested : canvas.GetNestedCanvases())
        ForEachCanvasInTree(*nested, visit);
}
} // namespace

Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_RenderMode(kWorldSpace), m_PlaneDistance(100.0f), m_PixelPerfect(false), m_ReceivesEvents(true),
      m_OverrideSorting(false), m_OverridePixelPerfect(false), m_SortingBucketNormalizedSize(0.0f), m_SortingLayerID(0), m_SortingOrder(0),
      m_TargetDisplay(0), m_ScaleFactor(1.0f), m_ReferencePixelsPerUnit(100.0f), m_ParentCanvas(nullptr), m_NestedCanvases(kMemRenderer),
      m_NestedOrder(0.0f), m_SortingLayerValue(0), m_BoundsDirty(true), m_CachedPlaneDistance(100.0f), m_CachedPixelPerfect(false),
      m_CachedOverrideSorting(false), m_CachedBucketSize(0.0f), m_BeingDestroyed(false)
{
}

Canvas::~Canvas()
{
    s_DestructionGeneration.fetch_add(1, std::memory_order_relaxed);
}

void Canvas::InitializeClass()
{
    RegisterMessageHandler<Canvas, &HandleTransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    RegisterMessageHandler<Canvas, &HandleHierarchyChanged>(Messages::kOnCanvasHierarchyChanged, nullptr);
    CreateCanvasManager();
    InstallCanvasFrameHooks();
}

void Canvas::CleanupClass()
{
    RemoveCanvasFrameHooks();
    DestroyCanvasManager();
}

Transform* Canvas::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

RectTransform* Canvas::GetRectTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<RectTransform>() : nullptr;
}

// --- resolved settings ---

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

const Canvas& Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

Canvas& Canvas::GetSortingRoot()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return *c;
}

const Canvas& Canvas::GetSortingRoot() const
{
    return const_cast<Canvas*>(this)->GetSortingRoot();
}

Camera* Canvas::GetWorldCamera() const
{
    Camera* camera = GetRootCanvas().m_Camera;
    return camera;
}

RenderMode Canvas::GetRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kScreenSpaceCamera && root.GetWorldCamera() == nullptr)
        return kScreenSpaceOverlay;
    if (root.m_RenderMode < kScreenSpaceOverlay || root.m_RenderMode > kWorldSpace)
        return kWorldSpace;
    return RenderMode(root.m_RenderMode);
}

int32_t Canvas::GetRenderOrder() const
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr)
        return 0;
    const dynamic_array<Canvas*>& roots = manager->GetRootCanvases();
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == this)
            return int32_t(i);
    return int32_t(roots.size());
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

// --- setters ---

void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    if (std::isnan(value))
        return;
    value = std::max(value, kMinimumScale);
    if (value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    UpdateCanvasRectTransform(root, true);
    root.BroadcastDimensionsChanged();
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    // A NaN would flow into every sprite size and layout below the canvas.
    if (std::isnan(value))
        return;
    Canvas& root = GetRootCanvas();
    value = std::max(value, kMinimumScale);
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    root.BroadcastDimensionsChanged();
}

void Canvas::SetOverrideSorting(bool value)
{
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    ApplyOverrideSorting();
}

void Canvas::SetSortingOrder(int32_t value)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    m_SortingOrder = int16_t(uint16_t(uint32_t(value)));
    if (GetRenderMode() == kScreenSpaceOverlay)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortRootCanvases();
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetRenderMode() == kScreenSpaceOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    TagManager* tags = GetTagManager();
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(uint32_t(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    m_SortingLayerValue = tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(id)) : 0;
}

void Canvas::SetRenderMode(RenderMode mode)
{
    m_RenderMode = mode;
    MarkDirty();
}

void Canvas::SetWorldCamera(Camera* camera)
{
    m_Camera = camera;
    MarkDirty();
}

void Canvas::SetPlaneDistance(float distance)
{
    m_PlaneDistance = distance;
    m_CachedPlaneDistance = distance;
}

void Canvas::SetSortingBucketNormalizedSize(float value)
{
    m_SortingBucketNormalizedSize = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    m_CachedBucketSize = m_SortingBucketNormalizedSize;
    MarkDirty();
}

void Canvas::BroadcastDimensionsChanged()
{
    if (Transform* t = GetTransformPtr())
        t->SendMessageToHierarchy(Messages::kOnRectTransformDimensionsChange);
}

// --- tree ---

void Canvas::RemoveNestedCanvas(Canvas& nested)
{
    for (auto it = m_NestedCanvases.begin(); it != m_NestedCanvases.end(); ++it)
        if (*it == &nested)
        {
            m_NestedCanvases.erase(it);
            MarkOrderDirty();
            return;
        }
}

void Canvas::UpdateParentCanvas()
{
    Canvas* found = nullptr;
    Transform* self = GetTransformPtr();
    Transform* start = self != nullptr ? self->GetParent() : nullptr;
    for (int guard = 0; start != nullptr && guard < 100000; ++guard)
    {
        Canvas* candidate = FindCanvasFrom(start);
        if (candidate == nullptr)
            break;
        GameObject* go = candidate->GetGameObjectPtr();
        const bool usable = !candidate->m_BeingDestroyed && ((go != nullptr && go->IsActiveInHierarchy()) || candidate->IsAddedToManager());
        if (usable)
        {
            found = candidate;
            break;
        }
        Transform* candidateTransform = candidate->GetTransformPtr();
        start = candidateTransform != nullptr ? candidateTransform->GetParent() : nullptr;
    }
    if (found == m_ParentCanvas && (found != nullptr || m_OverrideSorting || GetCanvasManagerPtr() == nullptr ||
                                    GetCanvasManagerPtr()->ContainsRootCanvas(*this) || !IsAddedToManager()))
        return;
    m_BoundsDirty = true;
    MarkChainBoundsDirty(m_ParentCanvas);
    MarkChainBoundsDirty(found);
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
        if (manager != nullptr)
            manager->DropDirtyRenderers(*this);
    }
    else if (manager != nullptr)
        manager->RemoveRootCanvas(*this);
    m_ParentCanvas = found;
    if (found != nullptr && !m_OverrideSorting)
    {
        if (std::find(found->m_NestedCanvases.begin(), found->m_NestedCanvases.end(), this) == found->m_NestedCanvases.end())
            found->m_NestedCanvases.push_back(this);
        found->MarkOrderDirty();
    }
    else if (manager != nullptr && IsAddedToManager())
        manager->InsertRootCanvas(*this);
    UpdateRootMatrix();
    MarkDirty();
}

void Canvas::ApplyOverrideSorting()
{
    m_CachedOverrideSorting = m_OverrideSorting;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr && manager != nullptr)
    {
        if (m_OverrideSorting)
        {
            m_ParentCanvas->RemoveNestedCanvas(*this);
            manager->InsertRootCanvas(*this);
        }
        else
        {
            manager->RemoveRootCanvas(*this);
            if (std::find(m_ParentCanvas->m_NestedCanvases.begin(), m_ParentCanvas->m_NestedCanvases.end(), this) ==
                m_ParentCanvas->m_NestedCanvases.end())
                m_ParentCanvas->m_NestedCanvases.push_back(this);
            m_ParentCanvas->MarkOrderDirty();
        }
    }
    if (Transform* t = GetTransformPtr())
        t->SendMessageToHierarchy(Messages::kOnCanvasHierarchyChanged);
    UpdateRootMatrix();
    MarkDirty();
}

Matrix4x4f Canvas::GetRootCanvasWorldToLocal()
{
    Transform* t = GetRootCanvas().GetTransformPtr();
    return t != nullptr ? t->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

Matrix4x4f Canvas::GetRootCanvasLocalToWorld()
{
    Transform* t = GetRootCanvas().GetTransformPtr();
    return t != nullptr ? t->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

void Canvas::UpdateRootMatrix()
{
    m_RenderList.rootWorldToLocal = GetRootCanvasWorldToLocal();
}

MinMaxAABB Canvas::GetBoundsIncludingNested()
{
    if (m_BoundsDirty)
    {
        SyncBatchJobs();
        m_Bounds = m_BatchData.bounds;
        for (Canvas* nested : m_NestedCanvases)
        {
            const MinMaxAABB inner = nested->GetBoundsIncludingNested();
            m_Bounds.Encapsulate(inner.m_Min);
            m_Bounds.Encapsulate(inner.m_Max);
        }
        m_BoundsDirty = false;
    }
    return m_Bounds;
}

Vector2f Canvas::GetCanvasDisplaySize(int32_t displayIndex)
{
    if (displayIndex >= 1)
        if (const NorvaDisplayRecord* record = NorvaDisplayRenderingSize(displayIndex))
            return Vector2f(float(record->width), float(record->height));
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? Vector2f(float(screen->GetWidth()), float(screen->GetHeight())) : Vector2f(0.0f, 0.0f);
}

void Canvas::UpdateCanvasRectTransform(Canvas& canvas, bool placeInFrontOfCamera)
{
    RectTransform* rect = canvas.GetRectTransformPtr();
    if (canvas.m_RenderMode != kWorldSpace && canvas.m_ParentCanvas == nullptr && rect != nullptr)
    {
        uint32_t changed = 0;
        if (canvas.m_RenderMode == kScreenSpaceOverlay)
        {
            Vector3f local = rect->GetLocalPosition();
            if (std::fabs(local.z) > 1e-6f)
            {
                local.z = 0.0f;
                rect->SetLocalPositionWithoutNotification(local);
                changed |= kPositionChanged;
            }
        }
        rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rect->SetPivot(Vector2f(0.5f, 0.5f));
        const RenderMode effective = canvas.GetRenderMode();
        float w = 0.0f, h = 0.0f, f = canvas.m_ScaleFactor;
        if (effective == kScreenSpaceCamera)
        {
            Camera* camera = canvas.GetWorldCamera();
            const Rectf pixels = camera->GetPixelRect();
            w = pixels.width;
            h = pixels.height;
            double unitsPerPixel = 1.0;
            if (h != 0.0f && !std::isnan(h))
            {
                const double extent = camera->GetOrthographic()
                                          ? 2.0 * double(camera->GetOrthographicSize())
                                          : 2.0 * double(canvas.m_PlaneDistance) * std::tan(double(camera->GetFieldOfView()) * 0.5 / 360.0 * 2.0 * M_PI);
                unitsPerPixel = extent / double(h);
            }
            f = float(unitsPerPixel) * canvas.m_ScaleFactor;
        }
        else
        {
            const Vector2f size = GetCanvasDisplaySize(canvas.m_TargetDisplay);
            w = size.x;
            h = size.y;
        }
        rect->SetSizeDelta(Vector2f(w / canvas.m_ScaleFactor, h / canvas.m_ScaleFactor));
        if (effective == kScreenSpaceCamera)
        {
            if (NotEqual(rect->GetLocalScale(), Vector3f(f, f, f)))
            {
                rect->SetLocalScaleWithoutNotification(Vector3f(f, f, f));
                changed |= kScaleChanged;
            }
            if (placeInFrontOfCamera)
                changed |= canvas.UpdateCameraPlacement();
        }
        else
        {
            const Vector3f centre(w * 0.5f, h * 0.5f, 0.0f);
            rect->SetAnchoredPosition(Vector2f(centre.x, centre.y));
            if (NotEqual(rect->GetLocalScale(), Vector3f(f, f, f)))
                changed |= kScaleChanged;
            if (NotEqual(rect->GetLocalRotation(), Quaternionf::Identity()))
                changed |= kRotationChanged;
            if (NotEqual(rect->GetPosition(), centre))
                changed |= kPositionChanged;
            rect->SetPositionAndRotationWithoutNotification(centre, Quaternionf::Identity());
            rect->SetLocalScaleWithoutNotification(Vector3f(f, f, f));
        }
        if (changed != 0)
            rect->MarkHierarchyChanged(changed);
    }
    for (size_t i = 0; i < canvas.m_NestedCanvases.size(); ++i)
        UpdateCanvasRectTransform(*canvas.m_NestedCanvases[i], true);
}

uint32_t Canvas::UpdateCameraPlacement()
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kScreenSpaceCamera)
        return 0;
    Camera* camera = GetWorldCamera();
    Transform* self = GetTransformPtr();
    GameObject* cameraObject = camera != nullptr ? camera->GetGameObjectPtr() : nullptr;
    Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryComponent<Transform>() : nullptr;
    if (self == nullptr || cameraTransform == nullptr || cameraTransform == self || cameraTransform->IsChildOf(*self))
        return 0;
    Vector3f position;
    Quaternionf rotation;
    cameraTransform->GetPositionAndRotation(position, rotation);
    const Vector3f target = position + RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, m_PlaneDistance));
    uint32_t changed = 0;
    if (NotEqual(self->GetPosition(), target))
    {
        self->SetPositionWithoutNotification(target);
        changed |= kPositionChanged;
    }
    if (NotEqual(self->GetRotation(), rotation))
    {
        self->SetRotationWithoutNotification(rotation);
        changed |= kRotationChanged;
    }
    return changed;
}

void Canvas::SyncBatchJobs()
{
    SyncCanvasBatchJobs(m_BatchData);
}

// --- lifecycle ---

void Canvas::LeaveTree()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
        if (manager != nullptr)
            manager->DropDirtyRenderers(*this);
    }
    else if (manager != nullptr)
        manager->RemoveRootCanvas(*this);
    MarkChainBoundsDirty(m_ParentCanvas);
    m_ParentCanvas = nullptr;
}

void Canvas::AddToManager()
{
    if (CanvasManager* manager = GetCanvasManagerPtr(); manager != nullptr && m_ParentCanvas == nullptr)
        manager->InsertRootCanvas(*this);
    if (Transform* t = GetTransformPtr())
        t->SendMessageToHierarchy(Messages::kOnCanvasHierarchyChanged);
    UpdateRootMatrix();
    MarkDirty();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkDirty();
}

void Canvas::RemoveFromManager()
{
    LeaveTree();
    if (Transform* t = GetTransformPtr())
        t->SendMessageToHierarchy(Messages::kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    // The batch jobs may still read the records being released.
    SyncBatchJobs();
    m_RenderList.Release();
    m_RenderList.dirtyFlags |= kListAllDirty;
}

void Canvas::CleanupBeforeDestroy()
{
    m_BeingDestroyed = true;
    s_DestructionGeneration.fetch_add(1, std::memory_order_relaxed);
    LeaveTree();
    // Canvases below that took this one as their parent (a disabled canvas
    // stays a parent) look for another before it goes.
    if (CanvasManager* manager = GetCanvasManagerPtr())
    {
        dynamic_array<Canvas*> orphans(kMemTempAlloc);
        for (Canvas* nested : m_NestedCanvases)
            orphans.push_back(nested);
        for (Canvas* root : manager->GetRootCanvases())
            if (root->m_ParentCanvas == this)
                orphans.push_back(root);
        m_NestedCanvases.clear();
        for (Canvas* orphan : orphans)
        {
            orphan->m_ParentCanvas = nullptr;
            manager->RemoveRootCanvas(*orphan);
            if (orphan->IsAddedToManager())
            {
                manager->InsertRootCanvas(*orphan);
                orphan->UpdateParentCanvas();
            }
            orphan->MarkDirty();
        }
        manager->DropDirtyRenderers(*this);
    }
    SyncBatchJobs();
    m_RenderList.Release();
    ReleaseCanvasBatchData(m_BatchData);
    // This frame's renderers outlive the canvas (they hold their own buffer
    // references); they must not unlink themselves from a freed list later.
    m_BatchRenderers.clear();
    Super::CleanupBeforeDestroy();
}

void Canvas::ReleaseBatchResources()
{
    ReleaseCanvasBatchData(m_BatchData);
    MarkDirty();
}

void Canvas::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    MarkDirty();
    if ((mode & (0x1 | 0x4)) != 0 && IsAddedToManager())
    {
        UpdateCanvasRectTransform(*this, true);
        BroadcastDimensionsChanged();
    }
    if ((mode & (0x1 | 0x4 | 0x8)) != 0)
    {
        TagManager* tags = GetTagManager();
        m_SortingLayerValue = tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID)) : 0;
    }
    // Stored data may hold any bucket size; a tiny one would make the depth
    // grid insert every element into millions of cells.
    if (std::isnan(m_SortingBucketNormalizedSize) || m_SortingBucketNormalizedSize < 0.0f || m_SortingBucketNormalizedSize > 1.0f)
        m_SortingBucketNormalizedSize = std::isnan(m_SortingBucketNormalizedSize) ? 0.0f : std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
    if ((mode & 0x10) != 0)
    {
        if (m_PlaneDistance != m_CachedPlaneDistance)
        {
            m_CachedPlaneDistance = m_PlaneDistance;
            if (m_ParentCanvas == nullptr)
                if (CanvasManager* manager = GetCanvasManagerPtr())
                    manager->SortRootCanvases();
            MarkDirty();
        }
        if (m_PixelPerfect != m_CachedPixelPerfect)
        {
            m_CachedPixelPerfect = m_PixelPerfect;
            BroadcastDimensionsChanged();
        }
        if (m_OverrideSorting != m_CachedOverrideSorting)
            ApplyOverrideSorting();
        if (m_SortingBucketNormalizedSize != m_CachedBucketSize)
        {
            m_CachedBucketSize = m_SortingBucketNormalizedSize;
            MarkDirty();
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr && manager != nullptr)
    {
        const bool nested = std::find(m_ParentCanvas->m_NestedCanvases.begin(), m_ParentCanvas->m_NestedCanvases.end(), this) !=
                            m_ParentCanvas->m_NestedCanvases.end();
        if (m_OverrideSorting && nested)
        {
            m_ParentCanvas->RemoveNestedCanvas(*this);
            manager->InsertRootCanvas(*this);
        }
        else if (!m_OverrideSorting && !nested)
        {
            manager->RemoveRootCanvas(*this);
            m_ParentCanvas->m_NestedCanvases.push_back(this);
            m_ParentCanvas->MarkOrderDirty();
        }
    }
    if (GetRenderMode() == kScreenSpaceOverlay && manager != nullptr)
        manager->SortRootCanvases();
    if (GameObject* go = GetGameObjectPtr(); go != nullptr && go->QueryComponent<RectTransform>() == nullptr)
    {
        std::string error;
        if (AddComponent(*go, ClassID::RectTransform, &error) != nullptr)
            go->MergeTransforms(false, true);
    }
    MarkDirty();
}

void Canvas::OnTransformChanged(int flags)
{
    if (!IsAddedToManager())
        return;
    if ((flags & kParentChanged) != 0)
        UpdateParentCanvas();
    if ((flags & kChildOrderChanged) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkOrderDirty();
    MarkCanvasRenderersMoved(*this);
    UpdateRootMatrix();
    MarkDirty();
}

void Canvas::OnCanvasHierarchyChanged()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        for (Canvas* root : manager->GetRootCanvases())
            ForEachCanvasInTree(*root, [](Canvas& c) { c.MarkOrderDirty(); });
    if (IsAddedToManager())
        UpdateParentCanvas();
}

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 1);
}

NORVA_IMPLEMENT_TRANSFER(UI::Canvas)
} // namespace UI
