/*
 * Finds what lies under the pointer and appends it to a result list shared by the caller.
 * Raycasters enter a static registry on enable and leave it on disable. The physics side builds a
 * ray from a camera and turns 2D collider hits into results. The graphic side first checks that
 * the event falls on its canvas's display and inside the view, then gathers the canvas's graphics
 * sorted by depth and drops those that face away, lie behind the camera or sit behind a blocking
 * collider. Both sides look up their camera or canvas lazily and repeat the lookup once the cached
 * object is no longer alive.
 */
#include "Libraries/UI/Raycasters.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/Display.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
using NorvaEngine::Camera;
using NorvaEngine::Canvas;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
constexpr int32_t kRenderModeOverlay = 0;
constexpr int32_t kRenderModeCamera = 1;

// Created on first use, so registration does not depend on the order in which static objects are
// initialised. Callers can use the result without a null check.
trx::List<BaseRaycaster*>*& Raycasters()
{
    static trx::List<BaseRaycaster*>* s_Raycasters = nullptr;
    if (s_Raycasters == nullptr)
        s_Raycasters = trx::List<BaseRaycaster*>::New();
    return s_Raycasters;
}

// Scratch space of every graphic raycaster, empty between calls.
trx::List<Graphic*>* SortedGraphics()
{
    static trx::List<Graphic*>* s_Sorted = nullptr;
    if (s_Sorted == nullptr)
        s_Sorted = trx::List<Graphic*>::New();
    return s_Sorted;
}
} // namespace

void BaseRaycaster::OnEnable()
{
    RaycasterRegistry::AddRaycaster(this);
}

void BaseRaycaster::OnDisable()
{
    RaycasterRegistry::RemoveRaycasters(this);
}

// The camera and both priorities come from virtual getters, so the text reflects the derived
// raycaster. A missing camera prints as "null".
trx::String* BaseRaycaster::ToString()
{
    Camera* camera = get_eventCamera();
    std::string text = "Name: " + trx::ToUtf8(get_gameObject()->get_name()) + "\n";
    text += "eventCamera: " + (Alive(camera) ? trx::ToUtf8(camera->get_name()) : std::string("null")) + "\n";
    text += "sortOrderPriority: " + std::to_string(get_sortOrderPriority()) + "\n";
    text += "renderOrderPriority: " + std::to_string(get_renderOrderPriority());
    return trx::String::FromUtf8(text);
}

// Enabling a raycaster that is already listed changes nothing; a second entry would make it report
// its hits twice.
void RaycasterRegistry::AddRaycaster(BaseRaycaster* raycaster)
{
    if (!Raycasters()->Contains(raycaster))
        Raycasters()->Add(raycaster);
}

void RaycasterRegistry::RemoveRaycasters(BaseRaycaster* raycaster)
{
    Raycasters()->Remove(raycaster);
}

trx::List<BaseRaycaster*>* RaycasterRegistry::GetRaycasters()
{
    return Raycasters();
}

NorvaEngine::RaycastHit2D PhysicsQueryCache::Raycast2D(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return NorvaEngine::Physics2D::RaycastMasked(origin, direction, distance, layerMask);
}

trx::Array<NorvaEngine::RaycastHit2D>* PhysicsQueryCache::GetRayIntersectionAll(NorvaEngine::Ray ray, float distance, int32_t layerMask)
{
    return NorvaEngine::Physics2D::GetRayIntersectionAllMasked(ray, distance, layerMask);
}

void PhysicsRaycaster::TrxMore(trx::ClassBuilder<PhysicsRaycaster> builder)
{
    // The entry is a static array because it is passed as a template argument, which a string
    // literal cannot be.
    static constexpr char kMenuEntry[] = "Event/Physics Raycaster";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_EventMask", &PhysicsRaycaster::m_EventMask, trx::kFieldPrivate, {Stored()})
        .Field("m_EventCamera", &PhysicsRaycaster::m_EventCamera, trx::kFieldPrivate);
}

// Uses the camera on the same object, looked up again while there is no live one. The main camera
// is returned but not stored, so a later change of main camera is picked up. The result can still
// be null, which is why callers test it with Alive.
Camera* PhysicsRaycaster::get_eventCamera()
{
    if (!Alive(m_EventCamera))
        m_EventCamera = GetComponentOf<Camera>(this);
    return m_EventCamera != nullptr ? m_EventCamera : Camera::get_main();
}

// The cast drops the fraction, so camera depths 1.2 and 1.9 both give 1.
int32_t PhysicsRaycaster::get_depth()
{
    Camera* camera = get_eventCamera();
    return Alive(camera) ? int32_t(camera->get_depth()) : 0xFFFFFF;
}

// A layer must be in both masks: culling mask 0110 and event mask 0011 leave 0010. Without a
// camera, -1 has all bits set.
int32_t PhysicsRaycaster::get_finalEventMask()
{
    Camera* camera = get_eventCamera();
    return Alive(camera) ? (camera->get_cullingMask() & m_EventMask) : -1;
}

// With clip planes at 0.3 and 1000 the distance is 999.7. When it returns false, ray and distance
// are left as the caller set them.
bool PhysicsRaycaster::ComputeRay(PointerEventData* eventData, NorvaEngine::Ray& ray, float& distance)
{
    Camera* camera = get_eventCamera();
    if (!Alive(camera))
        return false;
    ray = NorvaEngine::RectTransformUtility::ScreenPointToRay(camera, eventData->position);
    distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
    return true;
}

void PhysicsRaycaster::Raycast(PointerEventData* eventData, trx::List<RaycastResult>*)
{
    NorvaEngine::Ray ray;
    float distance = 0.0f;
    if (!ComputeRay(eventData, ray, distance) || !PhysicsQueryCache::HasRaycast3DAll())
        return;
}

// Appends one result per live collider, in the order the query returned them; no sorting happens
// here. Existing entries in the list stay.
void Physics2DRaycaster::Raycast(PointerEventData* eventData, trx::List<RaycastResult>* resultAppendList)
{
    NorvaEngine::Ray ray;
    float distance = 0.0f;
    if (!ComputeRay(eventData, ray, distance) || !PhysicsQueryCache::HasRayIntersectionAll())
        return;
    trx::Array<NorvaEngine::RaycastHit2D>* hits = PhysicsQueryCache::GetRayIntersectionAll(ray, distance, get_finalEventMask());
    if (hits == nullptr)
        return;
    // ComputeRay succeeded above, so a camera is there to be dereferenced.
    const Vector3 cameraPosition = get_eventCamera()->get_transform()->get_position();
    for (int64_t i = 0; i < hits->Length(); ++i)
    {
        const NorvaEngine::RaycastHit2D& hit = (*hits)[i];
        if (!Alive(hit.m_Collider))
            continue;
        NorvaEngine::GameObject* go = hit.m_Collider->get_gameObject();
        auto* renderer = static_cast<NorvaEngine::Renderer*>(go->GetComponent(TypeOf<NorvaEngine::Renderer>()));
        RaycastResult result;
        result.m_GameObject = go;
        result.module = this;
        // 2D hits carry no depth, so the point is placed on the plane z = 0 and the distance is
        // measured to there. A camera at (0, 0, -10) and a hit at (3, 4) give the square root of
        // 125, about 11.18.
        result.worldPosition = {hit.m_Point.x, hit.m_Point.y, 0.0f};
        result.worldNormal = {hit.m_Normal.x, hit.m_Normal.y, 0.0f};
        result.distance = Vector3::Distance(cameraPosition, result.worldPosition);
        result.screenPosition = eventData->position;
        // The index is the place in the shared list, so numbering continues after results that
        // were already there.
        result.index = float(resultAppendList->get_Count());
        // Objects without a renderer count as sorting layer 0, order 0.
        result.sortingLayer = Alive(renderer) ? renderer->get_sortingLayerID() : 0;
        result.sortingOrder = Alive(renderer) ? renderer->get_sortingOrder() : 0;
        resultAppendList->Add(result);
    }
}

void GraphicRaycaster::TrxMore(trx::ClassBuilder<GraphicRaycaster> builder)
{
    static constexpr char kMenuEntry[] = "Event/Graphic Raycaster";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    static constexpr char kFormerIgnoreReversed[] = "ignoreReversedGraphics";
    static constexpr char kFormerBlocking[] = "blockingObjects";
    builder.Field("m_IgnoreReversedGraphics", &GraphicRaycaster::m_IgnoreReversedGraphics, trx::kFieldPrivate, {Stored(), FormerName<kFormerIgnoreReversed>()})
        .Field("m_BlockingObjects", &GraphicRaycaster::m_BlockingObjects, trx::kFieldPrivate, {Stored(), FormerName<kFormerBlocking>()})
        .Field("m_BlockingMask", &GraphicRaycaster::m_BlockingMask, trx::kFieldPrivate, {Stored()});
}

Canvas* GraphicRaycaster::get_canvas()
{
    if (!Alive(m_Canvas))
        m_Canvas = GetComponentOf<Canvas>(this);
    return m_Canvas;
}

// Null means that positions are plain screen pixels. That holds for overlay canvases and for
// camera canvases whose camera is missing; only the remaining mode falls back to the main camera.
Camera* GraphicRaycaster::get_eventCamera()
{
    Canvas* canvas = get_canvas();
    if (!Alive(canvas))
        return nullptr;
    const int32_t mode = canvas->get_renderMode();
    if (mode == kRenderModeOverlay)
        return nullptr;
    Camera* camera = canvas->get_worldCamera();
    if (mode == kRenderModeCamera && !Alive(camera))
        return nullptr;
    return Alive(camera) ? camera : Camera::get_main();
}

// Only overlay canvases have a real priority here. The others return INT32_MIN, the same value as
// the base class, and so rank below any overlay canvas with a greater order.
int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Canvas* canvas = get_canvas();
    return Alive(canvas) && canvas->get_renderMode() == kRenderModeOverlay ? canvas->get_sortingOrder() : INT32_MIN;
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Canvas* canvas = get_canvas();
    return Alive(canvas) && canvas->get_renderMode() == kRenderModeOverlay ? canvas->get_renderOrder() : INT32_MIN;
}

// Works in stages, cheapest first: display, viewport, blocking colliders, then the graphics
// themselves. An event that fails an early stage leaves resultAppendList untouched.
void GraphicRaycaster::Raycast(PointerEventData* eventData, trx::List<RaycastResult>* resultAppendList)
{
    Canvas* canvas = get_canvas();
    if (!Alive(canvas))
        return;
    if (m_RaycastResults == nullptr)
        m_RaycastResults = trx::List<Graphic*>::New();

    // The event belongs to the display it falls on.
    Vector2 eventPosition = eventData->position;
    int32_t relativeX = 0, relativeY = 0;
    const int32_t display = NorvaEngine::Display::RelativeMouseAtImpl(int32_t(eventPosition.x), int32_t(eventPosition.y), relativeX, relativeY);
    if (display != canvas->get_targetDisplay())
        return;
    // On display 0 the original position is kept, fraction included; the relative coordinates are
    // whole numbers.
    if (display != 0)
        eventPosition = {float(relativeX), float(relativeY)};

    Camera* camera = get_eventCamera();
    Vector2 viewport;
    if (!Alive(camera))
    {
        float w = float(NorvaEngine::Screen::get_width());
        float h = float(NorvaEngine::Screen::get_height());
        // A canvas on another display measures against that display.
        const int32_t target = canvas->get_targetDisplay();
        trx::Array<NorvaEngine::Display*>* displays = NorvaEngine::Display::get_displays();
        if (target > 0 && displays != nullptr && target < displays->Length())
        {
            int32_t systemWidth = 0, systemHeight = 0;
            NorvaEngine::Display::GetSystemExtImpl(displays->Data()[target]->nativeDisplay, systemWidth, systemHeight);
            w = float(systemWidth);
            h = float(systemHeight);
        }
        // Brings pixels to the 0 to 1 range: x = 960 on a width of 1920 gives 0.5. A size of zero
        // gives -1, which the range test below rejects, instead of a division by zero.
        viewport = {w > 0.0f ? eventPosition.x / w : -1.0f, h > 0.0f ? eventPosition.y / h : -1.0f};
    }
    else
    {
        const Vector3 point = camera->ScreenToViewportPoint({eventPosition.x, eventPosition.y, 0.0f});
        viewport = {point.x, point.y};
    }
    if (viewport.x < 0.0f || viewport.x > 1.0f || viewport.y < 0.0f || viewport.y > 1.0f)
        return;

    // FLT_MAX stands for "nothing blocks", so the distance test in the loop lets through any
    // ordinary distance.
    float hitDistance = FLT_MAX;
    NorvaEngine::Ray ray;
    if (Alive(camera))
        ray = NorvaEngine::RectTransformUtility::ScreenPointToRay(camera, eventPosition);
    // Colliders in front of camera and world canvases hide what lies behind
    // them, where the physics queries answer.
    if (canvas->get_renderMode() != kRenderModeOverlay && m_BlockingObjects != kBlockingNone)
    {
        const float range = Alive(camera) ? camera->get_farClipPlane() - camera->get_nearClipPlane() : 100.0f;
        if ((m_BlockingObjects == kBlockingTwoD || m_BlockingObjects == kBlockingAll) && PhysicsQueryCache::HasRaycast2D())
        {
            const NorvaEngine::RaycastHit2D hit =
                PhysicsQueryCache::Raycast2D({ray.origin.x, ray.origin.y}, {ray.direction.x, ray.direction.y}, range, m_BlockingMask);
            // The fraction is relative to the range queried: 0.25 of a range of 100 puts the
            // blocker at 25, and graphics at 25 or farther are then skipped.
            if (hit.m_Collider != nullptr)
                hitDistance = hit.m_Fraction * range;
        }
    }

    // RaycastGraphics only appends, so hits of the previous call must go first.
    m_RaycastResults->Clear();
    RaycastGraphics(canvas, camera, eventPosition, m_RaycastResults);
    const bool overlay = canvas->get_renderMode() == kRenderModeOverlay;
    for (int32_t i = 0; i < m_RaycastResults->get_Count(); ++i)
    {
        Graphic* graphic = m_RaycastResults->get_Item(i);
        NorvaEngine::GameObject* go = graphic->get_gameObject();
        NorvaEngine::Transform* t = go->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            // Keeps graphics whose forward axis points the same way as the camera's, or as the
            // world's forward without a camera. One turned by 180 degrees gives -1 and one seen
            // edge-on gives 0; both are skipped. The negated comparison also rejects a result that
            // is not a number.
            const Vector3 facing = t->get_rotation() * Vector3::forward();
            const Vector3 reference = Alive(camera) ? camera->get_transform()->get_rotation() * Vector3::forward() : Vector3::forward();
            if (!(Vector3::Dot(reference, facing) > 0.0f))
                continue;
        }
        float distance = 0.0f;
        if (Alive(camera) && !overlay)
        {
            const Vector3 forward = t->get_forward();
            // Distance along the ray to the plane through the graphic's position with its forward
            // axis as normal. A ray from the origin along z meets an unrotated graphic at z = 5 at
            // distance 5; a negative value lies behind the ray's origin.
            distance = Vector3::Dot(forward, t->get_position() - ray.origin) / Vector3::Dot(forward, ray.direction);
            if (distance < 0.0f)
                continue;
        }
        if (distance >= hitDistance)
            continue;
        RaycastResult result;
        result.m_GameObject = go;
        result.module = this;
        result.distance = distance;
        result.screenPosition = eventPosition;
        result.index = float(resultAppendList->get_Count());
        result.depth = graphic->get_depth();
        result.sortingLayer = canvas->get_sortingLayerID();
        result.sortingOrder = canvas->get_sortingOrder();
        resultAppendList->Add(result);
    }
}

// Filters from cheap to costly: flags first, then the rectangle, then the graphic's own Raycast.
// Hits are appended to results, which is not cleared here.
void GraphicRaycaster::RaycastGraphics(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, trx::List<Graphic*>* results)
{
    trx::List<Graphic*>* graphics = GraphicRegistry::GetGraphicsForCanvas(canvas);
    // This list is shared by all canvases, so a graphic's Raycast must not lead back into this
    // method while it is being filled.
    trx::List<Graphic*>* sorted = SortedGraphics();
    for (int32_t i = 0; i < graphics->get_Count(); ++i)
    {
        Graphic* graphic = graphics->get_Item(i);
        if (!Alive(graphic) || graphic->get_depth() == -1 || !graphic->get_raycastTarget())
            continue;
        if (!NorvaEngine::RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), pointerPosition, eventCamera))
            continue;
        if (!graphic->Raycast(pointerPosition, eventCamera))
            continue;
        sorted->Add(graphic);
    }
    // Descending order: for depths 3 and 7 the comparison gives 4, which puts 7 first.
    sorted->Sort([](Graphic* a, Graphic* b) { return b->get_depth() - a->get_depth(); });
    for (int32_t i = 0; i < sorted->get_Count(); ++i)
        results->Add(sorted->get_Item(i));
    // Leftover entries would show up as hits of the next canvas queried.
    sorted->Clear();
}
UI_PRIVATE_FIELDS_OF(GraphicRaycaster, m_Canvas, m_RaycastResults)

void Physics2DRaycaster::TrxMore(trx::ClassBuilder<Physics2DRaycaster> builder)
{
    static constexpr char kMenuEntry[] = "Event/Physics 2D Raycaster";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::BaseRaycaster)
TRX_DEFINE_CLASS(NorvaUI::PhysicsRaycaster)
TRX_DEFINE_CLASS(NorvaUI::Physics2DRaycaster)
TRX_DEFINE_CLASS(NorvaUI::GraphicRaycaster)
