#pragma once
// The UI defers its rebuilding to one moment a frame, just before canvases
// render: elements that need a new layout or mesh queue themselves here, and
// at the canvases' will-render event the registry runs the layout phases
// over its layout queue (outermost elements first), then the graphic phases
// over its graphic queue. GraphicRegistry indexes the enabled graphics of
// every canvas for the graphic raycaster.
#include <cstdint>

#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/UI/Containers.h"
#include "Libraries/UI/UILibrary.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaUI
{
class Graphic;

enum CanvasUpdatePhase : int32_t
{
    kPreLayout = 0,
    kLayout = 1,
    kPostLayout = 2,
    kPreRender = 3,
    kLatePreRender = 4,
    kMaxUpdateValue = 5,
};

class ICanvasElement : public trx::InterfaceBase
{
public:
    virtual void Rebuild(int32_t executing) = 0;
    virtual NorvaEngine::Transform* get_transform() = 0;
    virtual void LayoutComplete() = 0;
    virtual void GraphicUpdateComplete() = 0;
    virtual bool IsDestroyed() = 0;
    // What the rebuild queues tell elements apart by: the element itself,
    // unless it stands for something else (a layout rebuilder for its root).
    virtual int64_t IndexedSetKey() { return int64_t(reinterpret_cast<intptr_t>(dynamic_cast<trx::Object*>(this))); }

    TRX_DECLARE_CLASS_WITH(ICanvasElement, void)
    TRX_METHODS(Rebuild, get_transform, LayoutComplete, GraphicUpdateComplete, IsDestroyed)
};

class CanvasUpdateRegistry : public trx::Object
{
public:
    bool m_PerformingLayoutUpdate = false;
    bool m_PerformingGraphicUpdate = false;
    IndexedSet<ICanvasElement*>* m_LayoutRebuildQueue = nullptr;
    IndexedSet<ICanvasElement*>* m_GraphicRebuildQueue = nullptr;

    static CanvasUpdateRegistry* s_Instance;
    // Made on first use; from then on its pass runs at every will-render
    // event.
    static CanvasUpdateRegistry* get_instance();

    static void RegisterCanvasElementForLayoutRebuild(ICanvasElement* element) { TryRegisterCanvasElementForLayoutRebuild(element); }
    static bool TryRegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    static void RegisterCanvasElementForGraphicRebuild(ICanvasElement* element) { TryRegisterCanvasElementForGraphicRebuild(element); }
    static bool TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
    static bool IsRebuildingLayout() { return get_instance()->m_PerformingLayoutUpdate; }
    static bool IsRebuildingGraphics() { return get_instance()->m_PerformingGraphicUpdate; }
    void PerformUpdate();

    static int32_t ParentCount(NorvaEngine::Transform* child);

private:
    bool InternalRegisterLayout(ICanvasElement* element);
    bool InternalRegisterGraphic(ICanvasElement* element);
    void InternalUnRegisterLayout(ICanvasElement* element);
    void InternalUnRegisterGraphic(ICanvasElement* element);
    void CleanInvalidItems();
    static bool ObjectValidForUpdate(ICanvasElement* element);
    void RunPhases(IndexedSet<ICanvasElement*>* queue, int32_t first, int32_t last);

public:
    TRX_DECLARE_CLASS(CanvasUpdateRegistry, trx::Object)
    TRX_PRIVATE_FIELDS(m_PerformingLayoutUpdate, m_PerformingGraphicUpdate, m_LayoutRebuildQueue, m_GraphicRebuildQueue)
    TRX_METHODS(get_instance, RegisterCanvasElementForLayoutRebuild, TryRegisterCanvasElementForLayoutRebuild,
                RegisterCanvasElementForGraphicRebuild, TryRegisterCanvasElementForGraphicRebuild, UnRegisterCanvasElementForRebuild,
                IsRebuildingLayout, IsRebuildingGraphics, PerformUpdate)
};

class GraphicRegistry : public trx::Object
{
public:
    trx::Dictionary<NorvaEngine::Canvas*, IndexedSet<Graphic*>*>* m_Graphics = nullptr;

    static GraphicRegistry* s_Instance;
    static GraphicRegistry* get_instance();
    static void RegisterGraphicForCanvas(NorvaEngine::Canvas* canvas, Graphic* graphic);
    static void UnregisterGraphicForCanvas(NorvaEngine::Canvas* canvas, Graphic* graphic);
    // The canvas's graphics in set order; an empty list for a canvas that
    // never had one. Not to be changed by the caller.
    static trx::List<Graphic*>* GetGraphicsForCanvas(NorvaEngine::Canvas* canvas);

    TRX_DECLARE_CLASS(GraphicRegistry, trx::Object)
    UI_LATE_PRIVATE_FIELDS()
    UI_LATE_METHODS()
};
} // namespace NorvaUI
