#pragma once
// Raycasters answer, for a pointer position, which objects of their kind
// lie under it. Every enabled raycaster is in the registry, through which
// the event system raycasts. GraphicRaycaster, placed on a canvas, finds the
// canvas's graphics under the pointer, the one drawn on top first.
#include <climits>
#include <cstdint>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/UI/EventData.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaUI
{
class Graphic;

class BaseRaycaster : public BaseUIBehaviour
{
public:
    virtual void Raycast(PointerEventData* eventData, trx::List<RaycastResult>* resultAppendList) = 0;
    virtual NorvaEngine::Camera* get_eventCamera() = 0;
    virtual int32_t get_priority() { return 0; }
    virtual int32_t get_sortOrderPriority() { return INT32_MIN; }
    virtual int32_t get_renderOrderPriority() { return INT32_MIN; }
    void OnEnable() override;
    void OnDisable() override;
    trx::String* ToString();

    TRX_DECLARE_CLASS(BaseRaycaster, BaseUIBehaviour)
    TRX_METHODS(Raycast, get_eventCamera, get_priority, get_sortOrderPriority, get_renderOrderPriority, ToString)
    static void TrxMore(trx::ClassBuilder<BaseRaycaster> builder)
    {
        static constexpr char kPriority[] = "Please use sortOrderPriority and renderOrderPriority";
        MarkMembers(builder.GetClass(), "get_priority", Obsolete<kPriority>());
    }
};

class RaycasterRegistry
{
public:
    static void AddRaycaster(BaseRaycaster* raycaster);
    static void RemoveRaycasters(BaseRaycaster* raycaster);
    // The list itself, in registration order.
    static trx::List<BaseRaycaster*>* GetRaycasters();
};

// The physics queries the raycasters use, resolved once a run. The 2D
// queries are the engine's; the script API has no 3D physics queries, so
// those stay absent and what needs them finds nothing.
class PhysicsQueryCache
{
public:
    static bool HasRaycast3D() { return false; }
    static bool HasRaycast3DAll() { return false; }
    static bool HasRaycast2D() { return true; }
    static bool HasRayIntersectionAll() { return true; }
    static NorvaEngine::RaycastHit2D Raycast2D(NorvaEngine::Vector2 origin, NorvaEngine::Vector2 direction, float distance, int32_t layerMask);
    static trx::Array<NorvaEngine::RaycastHit2D>* GetRayIntersectionAll(NorvaEngine::Ray ray, float distance, int32_t layerMask);
};

// Colliders seen by a camera (the camera of its object, else the main one).
class PhysicsRaycaster : public BaseRaycaster
{
public:
    NorvaEngine::Camera* m_EventCamera = nullptr;
    int32_t m_EventMask = -1;

    NorvaEngine::Camera* get_eventCamera() override;
    // The camera's depth; 0xFFFFFF without one.
    virtual int32_t get_depth();
    // The camera's culling mask and the event mask; every layer without a
    // camera.
    int32_t get_finalEventMask();
    int32_t get_eventMask() { return m_EventMask; }
    void set_eventMask(int32_t value) { m_EventMask = value; }
    void Raycast(PointerEventData* eventData, trx::List<RaycastResult>* resultAppendList) override;

protected:
    // The ray through the pointer and the camera's clip range; false
    // without a camera.
    bool ComputeRay(PointerEventData* eventData, NorvaEngine::Ray& ray, float& distance);

public:
    TRX_DECLARE_CLASS(PhysicsRaycaster, BaseRaycaster)
    TRX_METHODS(get_eventCamera, get_depth, get_finalEventMask, get_eventMask, set_eventMask, Raycast)
    static void TrxMore(trx::ClassBuilder<PhysicsRaycaster> builder);
};

// 2D colliders, ordered by their renderers' sorting layer and order first.
class Physics2DRaycaster : public PhysicsRaycaster
{
public:
    void Raycast(PointerEventData* eventData, trx::List<RaycastResult>* resultAppendList) override;

    TRX_DECLARE_CLASS(Physics2DRaycaster, PhysicsRaycaster)
    static void TrxMore(trx::ClassBuilder<Physics2DRaycaster> builder);
    TRX_METHODS(Raycast)
};

enum BlockingObjects : int32_t
{
    kBlockingNone = 0,
    kBlockingTwoD = 1,
    kBlockingThreeD = 2,
    kBlockingAll = 3,
};

class GraphicRaycaster : public BaseRaycaster
{
public:
    bool m_IgnoreReversedGraphics = true;
    int32_t m_BlockingObjects = kBlockingNone;
    int32_t m_BlockingMask = -1;
    NorvaEngine::Canvas* m_Canvas = nullptr;
    trx::List<Graphic*>* m_RaycastResults = nullptr;

    NorvaEngine::Canvas* get_canvas();
    NorvaEngine::Camera* get_eventCamera() override;
    int32_t get_sortOrderPriority() override;
    int32_t get_renderOrderPriority() override;
    bool get_ignoreReversedGraphics() { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    int32_t get_blockingObjects() { return m_BlockingObjects; }
    void set_blockingObjects(int32_t value) { m_BlockingObjects = value; }
    void Raycast(PointerEventData* eventData, trx::List<RaycastResult>* resultAppendList) override;
    // The canvas's graphics under the point, greatest depth first.
    static void RaycastGraphics(NorvaEngine::Canvas* canvas, NorvaEngine::Camera* eventCamera, NorvaEngine::Vector2 pointerPosition,
                                trx::List<Graphic*>* results);

    TRX_DECLARE_CLASS(GraphicRaycaster, BaseRaycaster)
    UI_LATE_PRIVATE_FIELDS()
    TRX_METHODS(get_canvas, get_eventCamera, get_sortOrderPriority, get_renderOrderPriority, get_ignoreReversedGraphics,
                set_ignoreReversedGraphics, get_blockingObjects, set_blockingObjects, Raycast)
    static void TrxMore(trx::ClassBuilder<GraphicRaycaster> builder);
};
} // namespace NorvaUI
