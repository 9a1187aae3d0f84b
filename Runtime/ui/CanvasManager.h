#pragma once
// The CanvasManager: the canvases sorted and drawn as surfaces of their
// own (roots and nested canvases with override sorting), in draw order,
// and the renderers that changed since their canvas was last updated. The
// canvas class's start-up makes it and fills the player-loop hooks that
// update and draw every canvas once a frame. Main thread only.
#include <cstdint>
#include <unordered_map>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    CanvasManager();
    ~CanvasManager();
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;

    const dynamic_array<Canvas*>& GetRootCanvases() const { return m_RootCanvases; }
    void InsertRootCanvas(Canvas& canvas);
    void RemoveRootCanvas(Canvas& canvas);
    bool ContainsRootCanvas(const Canvas& canvas) const;
    void SortRootCanvases();

    void MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer);
    void UnmarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer);
    // Out of whichever set holds it.
    void UnmarkRendererDirty(CanvasRenderer& renderer);
    void DropDirtyRenderers(Canvas& canvas);
    // SyncToRecords for each renderer of the canvas's set, in set order,
    // then empties the set.
    void TakeDirtyRenderers(Canvas& canvas);
    bool IsRendererDirty(const Canvas& canvas, const CanvasRenderer& renderer) const;

    // The frame's work of hooks 22/64, 99, 100 and 103.
    void UpdateRectTransforms();
    void UpdateCameraPlacements();
    void UpdateCanvases();

private:
    struct DirtySet
    {
        InstanceID canvas;
        // Renderers in the order they changed. A renderer knows its slot, so
        // one that leaves (or is destroyed) empties it without a walk.
        dynamic_array<CanvasRenderer*> renderers{kMemRenderer};
    };
    DirtySet* FindDirtySet(InstanceID canvas);
    const DirtySet* FindDirtySet(InstanceID canvas) const;

    dynamic_array<Canvas*> m_RootCanvases{kMemRenderer};
    // By canvas: a renderer's change finds its canvas's set at once, however
    // many canvases the scene holds.
    std::unordered_map<InstanceID, DirtySet*> m_DirtySets;
    // The set found last: a frame's changes mostly come canvas by canvas.
    DirtySet* m_LastDirtySet = nullptr;
};

// Null outside the canvas class's start-up and shutdown.
CanvasManager* GetCanvasManagerPtr();
void CreateCanvasManager();
void DestroyCanvasManager();

// Whether p goes before q in the root list.
bool RootCanvasGoesBefore(const Canvas& p, const Canvas& q);
} // namespace UI

namespace UI
{
// Fills (and empties) the player-loop slots and hooks the canvases run in,
// and installs the draw of canvases by cameras.
void InstallCanvasFrameHooks();
void RemoveCanvasFrameHooks();
} // namespace UI
