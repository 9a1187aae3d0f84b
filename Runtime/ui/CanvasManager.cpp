/*
 * Keeps the list of root canvases and, per canvas, a queue of renderers whose changes wait to be
 * copied into their records. Hooks in the player loop drive the roots through rect updates, camera
 * placement, batch building and drawing, and do nothing to them while no manager exists. The frame
 * functions walk a copy of the root list and check each entry against the real one before using
 * it. A renderer remembers which canvas's queue it is in and at which slot, and both sides must be
 * changed together.
 */
#include "Runtime/ui/CanvasManager.h"

#include <algorithm>

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/IntermediateRenderers.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasDrawing.h"
#include "Runtime/ui/CanvasRenderer.h"

namespace UI
{
namespace
{
CanvasManager* s_Manager = nullptr;

constexpr int kFrameBeginSlot = 22;
constexpr int kLateUpdateSlot = 64;
constexpr int kCameraPlacementHook = 99;
constexpr int kCanvasUpdateHook = 100;
constexpr int kOnScreenCamerasHook = 101;
constexpr int kRenderTextureCamerasHook = 102;
constexpr int kOverlayHook = 103;

// Installed in two loop slots, so the root rects are brought up to date at two points of the loop.
void RectTransformsSlot()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateRectTransforms();
}

void CameraPlacementHook()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateCameraPlacements();
}

// The UI library rebuilds its layouts and meshes first; the host reports a
// managed exception itself, and the canvases update in any case. An engine
// image without the canvas class has nothing to call.
ScriptingMethodPtr s_SendWillRenderCanvases = nullptr;

void FillCanvasClassCache()
{
    s_SendWillRenderCanvases = FindManagedMethodInAssembly(kEngineAssembly, "NorvaEngine", "Canvas", "SendWillRenderCanvases");
}

// With the pointer null, CanvasUpdateHook leaves out the managed call and still updates the
// canvases.
void ClearCanvasClassCache()
{
    s_SendWillRenderCanvases = nullptr;
}

void CanvasUpdateHook()
{
    if (IsScriptingInitialized())
        if (ScriptingMethodPtr method = s_SendWillRenderCanvases)
        {
            ManagedInvocation invocation(method);
            invocation.Invoke();
        }
    if (s_Manager != nullptr)
        s_Manager->UpdateCanvases();
}

// What a camera that did not render was given last frame goes first; the
// render-texture cameras' hand-off comes before the on-screen ones'.
void RenderTextureCamerasHook()
{
    ClearAllCameraIntermediateRenderers();
    AddCanvasesToCameras(kRenderTextureCameras);
}

void OnScreenCamerasHook()
{
    AddCanvasesToCameras(kOnScreenCameras);
}

void OverlayHook()
{
    DrawOverlayCanvases(GetPresentationHookArguments().displayIndex);
}

void BeforeCameraRendersOnRequest(Camera& camera)
{
    AddCanvasesToCamera(camera);
}

// The graphics layer's resource-release list: every canvas lets go of its
// buffers and rebuilds them at its next update.
constexpr int kResourceReleaseList = 2;

void ReleaseAllCanvasBatchResources()
{
    // Searches the canvas objects themselves, since the manager's list holds root canvases only
    // and nested ones have buffers of their own.
    dynamic_array<Object*> canvases(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Canvas>(), canvases);
    // The batch renderers hold the buffers the canvases let go of.
    ClearAllIntermediateRenderers();
    for (Object* object : canvases)
        static_cast<Canvas*>(object)->ReleaseBatchResources();
}
} // namespace

CanvasManager::CanvasManager() = default;

// The map holds plain pointers and owns the sets behind them, so they have to be deleted by hand.
CanvasManager::~CanvasManager()
{
    for (auto& entry : m_DirtySets)
        NORVA_DELETE(entry.second, kMemRenderer);
}

CanvasManager* GetCanvasManagerPtr()
{
    return s_Manager;
}

void CreateCanvasManager()
{
    if (s_Manager == nullptr)
        s_Manager = NORVA_NEW(CanvasManager, kMemRenderer)();
}

void DestroyCanvasManager()
{
    if (s_Manager != nullptr)
        NORVA_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
    ReleaseDefaultCanvasMaterials();
}

// Orders by render mode first. Camera-space canvases then go from far to near, so a plane distance
// of 100 comes before 10; overlay canvases go from low to high sorting order. The instance ID
// settles what is left, so two different canvases never compare equal and the order does not
// depend on how they were added.
bool RootCanvasGoesBefore(const Canvas& p, const Canvas& q)
{
    const RenderMode a = p.GetRenderMode(), b = q.GetRenderMode();
    if (a != b)
        return a < b;
    if (a == kScreenSpaceCamera && p.GetRootCanvas().GetPlaneDistance() != q.GetRootCanvas().GetPlaneDistance())
        return p.GetRootCanvas().GetPlaneDistance() > q.GetRootCanvas().GetPlaneDistance();
    if (a == kScreenSpaceOverlay && p.GetSortingOrder() != q.GetSortingOrder())
        return p.GetSortingOrder() < q.GetSortingOrder();
    return p.GetInstanceID() < q.GetInstanceID();
}

// Compares addresses and reads nothing of the canvas, which is what lets the frame loops test an
// entry of their copy before they use it.
bool CanvasManager::ContainsRootCanvas(const Canvas& canvas) const
{
    return std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas) != m_RootCanvases.end();
}

// An overlay canvas goes in front of the first entry with a higher order, so equal orders keep the
// order of insertion: 5 added to 0, 5, 9 lands between 5 and 9. Other modes are appended, and the
// full ordering is left to SortRootCanvases.
void CanvasManager::InsertRootCanvas(Canvas& canvas)
{
    if (ContainsRootCanvas(canvas))
        return;
    if (canvas.GetRenderMode() == kScreenSpaceOverlay)
    {
        const int32_t order = canvas.GetSortingOrder();
        for (size_t i = 0; i < m_RootCanvases.size(); ++i)
            if (m_RootCanvases[i]->GetSortingOrder() > order)
            {
                m_RootCanvases.push_back(&canvas);
                // Moves the new last entry to place i and shifts the rest back by one: 0, 9, 5
                // with i = 1 becomes 0, 5, 9. The place is kept as an index because push_back may
                // move the storage and spoil iterators.
                std::rotate(m_RootCanvases.begin() + i, m_RootCanvases.end() - 1, m_RootCanvases.end());
                return;
            }
    }
    m_RootCanvases.push_back(&canvas);
}

void CanvasManager::RemoveRootCanvas(Canvas& canvas)
{
    auto it = std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas);
    if (it != m_RootCanvases.end())
        m_RootCanvases.erase(it);
    // Done even if the canvas was not in the list, so that no queue is left behind under its ID.
    DropDirtyRenderers(canvas);
}

void CanvasManager::SortRootCanvases()
{
    std::stable_sort(m_RootCanvases.begin(), m_RootCanvases.end(), [](Canvas* p, Canvas* q) { return RootCanvasGoesBefore(*p, *q); });
}

// Remembers the last set found, which spares the map lookup when many renderers of one canvas are
// marked in a row. The sets are allocated one by one, so the remembered pointer survives changes
// to the map; whoever deletes a set must clear it.
CanvasManager::DirtySet* CanvasManager::FindDirtySet(InstanceID canvas)
{
    if (m_LastDirtySet != nullptr && m_LastDirtySet->canvas == canvas)
        return m_LastDirtySet;
    auto it = m_DirtySets.find(canvas);
    if (it == m_DirtySets.end())
        return nullptr;
    m_LastDirtySet = it->second;
    return m_LastDirtySet;
}

// Leaves the remembered set alone, so a const call changes nothing.
const CanvasManager::DirtySet* CanvasManager::FindDirtySet(InstanceID canvas) const
{
    auto it = m_DirtySets.find(canvas);
    return it != m_DirtySets.end() ? it->second : nullptr;
}

void CanvasManager::MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    GameObject* go = canvas->GetGameObjectPtr();
    // Nothing is queued for an inactive canvas.
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    DirtySet* set = FindDirtySet(canvas->GetInstanceID());
    if (set == nullptr)
    {
        set = NORVA_NEW(DirtySet, kMemRenderer)();
        set->canvas = canvas->GetInstanceID();
        m_DirtySets.emplace(set->canvas, set);
        m_LastDirtySet = set;
    }
    // A renderer is queued once; its bits gather until the sync.
    if (renderer.m_DirtySlotCanvas == set->canvas)
        return;
    // A renderer is in one queue at most, so its slot under the former canvas is emptied before
    // the new one is recorded. The set found above stays valid even though this call may change
    // which set is remembered.
    if (renderer.m_DirtySlotCanvas != kInstanceIDNone)
        UnmarkRendererDirty(renderer);
    renderer.m_DirtySlotCanvas = set->canvas;
    renderer.m_DirtySlot = uint32_t(set->renderers.size());
    set->renderers.push_back(&renderer);
}

void CanvasManager::UnmarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr || renderer.m_DirtySlotCanvas != canvas->GetInstanceID())
        return;
    UnmarkRendererDirty(renderer);
}

void CanvasManager::UnmarkRendererDirty(CanvasRenderer& renderer)
{
    if (renderer.m_DirtySlotCanvas == kInstanceIDNone)
        return;
    // The slot is nulled and not erased, because erasing would shift the later renderers away from
    // the slots they remember. TakeDirtyRenderers skips the holes. The slot must still hold this
    // very renderer, or another one's entry would be lost.
    if (DirtySet* set = FindDirtySet(renderer.m_DirtySlotCanvas))
        if (renderer.m_DirtySlot < set->renderers.size() && set->renderers[renderer.m_DirtySlot] == &renderer)
            set->renderers[renderer.m_DirtySlot] = nullptr;
    renderer.m_DirtySlotCanvas = kInstanceIDNone;
}

bool CanvasManager::IsRendererDirty(const Canvas& canvas, const CanvasRenderer& renderer) const
{
    const DirtySet* set = FindDirtySet(canvas.GetInstanceID());
    return set != nullptr && renderer.m_DirtySlotCanvas == set->canvas;
}

void CanvasManager::DropDirtyRenderers(Canvas& canvas)
{
    auto it = m_DirtySets.find(canvas.GetInstanceID());
    if (it == m_DirtySets.end())
        return;
    // The marks have to go before the set does: a renderer still carrying this canvas's ID would
    // count as queued, and MarkRendererDirty would not add it to a new set.
    for (CanvasRenderer* renderer : it->second->renderers)
        if (renderer != nullptr)
            renderer->m_DirtySlotCanvas = kInstanceIDNone;
    // Otherwise FindDirtySet would compare against freed memory.
    if (m_LastDirtySet == it->second)
        m_LastDirtySet = nullptr;
    NORVA_DELETE(it->second, kMemRenderer);
    m_DirtySets.erase(it);
}

void CanvasManager::TakeDirtyRenderers(Canvas& canvas)
{
    DirtySet* set = FindDirtySet(canvas.GetInstanceID());
    if (set == nullptr)
        return;
    // A sync sends no messages and calls no scripts, so nothing in the set
    // goes away while it runs.
    const size_t count = set->renderers.size();
    for (size_t i = 0; i < count; ++i)
    {
        // The renderers lie apart in memory, each sync waiting on its own
        // renderer, game object and record: the ones a few syncs ahead are
        // fetched meanwhile, the renderer first and what it points to once
        // it has arrived.
        if (i + 32 < count && set->renderers[i + 32] != nullptr)
            set->renderers[i + 32]->PrefetchSyncState();
        if (i + 16 < count && set->renderers[i + 16] != nullptr)
            set->renderers[i + 16]->PrefetchSyncTargets();
        CanvasRenderer* renderer = set->renderers[i];
        if (renderer == nullptr)
            continue;
        // The queue is emptied after the loop, so each mark is taken off here; a renderer that
        // kept it could not be queued for this canvas again.
        renderer->m_DirtySlotCanvas = kInstanceIDNone;
        renderer->SyncToRecords();
    }
    // The set itself stays in the map for the next marks; DropDirtyRenderers is what removes it.
    set->renderers.clear();
}

void CanvasManager::UpdateRectTransforms()
{
    // A root added or removed during the updates changes the real list but not this copy. Removed
    // ones are skipped by the check, added ones wait for the next call.
    dynamic_array<Canvas*> roots(kMemTempAlloc);
    roots.assign(m_RootCanvases.begin(), m_RootCanvases.end());
    for (Canvas* canvas : roots)
        if (ContainsRootCanvas(*canvas))
            Canvas::UpdateCanvasRectTransform(*canvas, false);
}

void CanvasManager::UpdateCameraPlacements()
{
    dynamic_array<Canvas*> roots(kMemTempAlloc);
    roots.assign(m_RootCanvases.begin(), m_RootCanvases.end());
    for (Canvas* canvas : roots)
    {
        if (!ContainsRootCanvas(*canvas) || canvas->GetRenderMode() != kScreenSpaceCamera)
            continue;
        const uint32_t changed = canvas->UpdateCameraPlacement();
        // Zero means the placement did not change, and the hierarchy is then not marked, which
        // spares the canvas's subtree needless work.
        if (changed != 0)
            if (Transform* t = canvas->GetTransformPtr())
                t->MarkHierarchyChanged(changed);
    }
}

void CanvasManager::UpdateCanvases()
{
    dynamic_array<Canvas*> roots(kMemTempAlloc);
    roots.assign(m_RootCanvases.begin(), m_RootCanvases.end());
    for (Canvas* canvas : roots)
        if (ContainsRootCanvas(*canvas))
            UpdateCanvasBatches(*canvas, false);
}

void InstallCanvasFrameHooks()
{
    SetPlayerLoopSlot(kFrameBeginSlot, &RectTransformsSlot);
    SetPlayerLoopSlot(kLateUpdateSlot, &RectTransformsSlot);
    SetPlayerLoopSlot(kCameraPlacementHook, &CameraPlacementHook);
    SetPlayerLoopSlot(kCanvasUpdateHook, &CanvasUpdateHook);
    SetPlayerLoopSlot(kOnScreenCamerasHook, &OnScreenCamerasHook);
    SetPlayerLoopSlot(kRenderTextureCamerasHook, &RenderTextureCamerasHook);
    SetPlayerLoopSlot(kOverlayHook, &OverlayHook);
    GetGlobalCallbacks().cameraRenderingSetup.Register(&BeforeCameraRendersOnRequest);
    RegisterScriptingClassCache(&FillCanvasClassCache, &ClearCanvasClassCache);
    // The list may be absent, in which case nothing is registered; RemoveCanvasFrameHooks makes
    // the same test.
    if (CallbackArray* release = GetGfxDeviceEventCallbacks(kResourceReleaseList))
        release->Register(&ReleaseAllCanvasBatchResources);
}

void RemoveCanvasFrameHooks()
{
    if (CallbackArray* release = GetGfxDeviceEventCallbacks(kResourceReleaseList))
        release->Unregister(&ReleaseAllCanvasBatchResources);
    GetGlobalCallbacks().cameraRenderingSetup.Unregister(&BeforeCameraRendersOnRequest);
    ClearAllIntermediateRenderers();
    // Has to name each slot that InstallCanvasFrameHooks fills, or the loop would go on calling
    // the one left out.
    for (int slot : {kFrameBeginSlot, kLateUpdateSlot, kCameraPlacementHook, kCanvasUpdateHook, kOnScreenCamerasHook, kRenderTextureCamerasHook, kOverlayHook})
        SetPlayerLoopSlot(slot, nullptr);
}
} // namespace UI
