// NorvaEngine.RectTransform's stored values, the camera's screen ray and the
// managed helpers of NorvaEngine.RectTransformUtility.
#include "Libraries/NorvaEngine/RectTransform.h"

#include "Libraries/NorvaEngine/CameraCalls.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/RectTransformCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
// Defines one getter and setter pair. The name is pasted into four identifiers, so anchorMin
// yields get_anchorMin, set_anchorMin and the two INTERNAL_ calls. The engine fills the getter's
// local through a reference, and the setter passes its own by-value copy.
#define NORVA_RECT_TRANSFORM_VALUE(Name)                                                                                          \
    Vector2 RectTransform::get_##Name()                                                                                           \
    {                                                                                                                             \
        Vector2 value;                                                                                                            \
        NORVA_CHECKED_CALL(RectTransform, INTERNAL_get_##Name)(this, value); \
        return value;                                                                                                             \
    }                                                                                                                             \
    void RectTransform::set_##Name(Vector2 value)                                                                                 \
    {                                                                                                                             \
        NORVA_CHECKED_CALL(RectTransform, INTERNAL_set_##Name)(this, value); \
    }

// The values are stored in the engine, not in this object, so each read below is a fresh engine
// call and sees earlier writes.
NORVA_RECT_TRANSFORM_VALUE(anchorMin)
NORVA_RECT_TRANSFORM_VALUE(anchorMax)
NORVA_RECT_TRANSFORM_VALUE(anchoredPosition)
NORVA_RECT_TRANSFORM_VALUE(sizeDelta)
NORVA_RECT_TRANSFORM_VALUE(pivot)
#undef NORVA_RECT_TRANSFORM_VALUE

Rect RectTransform::get_rect()
{
    Rect rect;
    NORVA_CHECKED_CALL(RectTransform, INTERNAL_get_rect)(this, rect);
    return rect;
}

Vector2 RectTransform::get_offsetMin()
{
    const Vector2 position = get_anchoredPosition();
    const Vector2 sizeDelta = get_sizeDelta();
    // The lower corner relative to the anchors. With position 10, sizeDelta 100 and pivot 0.5 on
    // an axis, this gives 10 - 50 = -40.
    return position - Vector2::Scale(sizeDelta, get_pivot());
}

// Moves the lower edges and leaves the upper ones in place. From position 10, sizeDelta 100 and
// pivot 0.5, setting -20 gives an offset of 20, sizeDelta 80 and position 20; offsetMax stays at
// 60.
void RectTransform::set_offsetMin(Vector2 value)
{
    // Must be measured before sizeDelta is written, because get_offsetMin is computed from the
    // current sizeDelta.
    const Vector2 offset = value - get_offsetMin();
    set_sizeDelta(get_sizeDelta() - offset);
    const Vector2 position = get_anchoredPosition();
    // Shrinking alone would pull both edges towards the pivot. Shifting by the share of the size
    // beyond the pivot puts the upper edge back.
    set_anchoredPosition(position + Vector2::Scale(offset, Vector2::one() - get_pivot()));
}

Vector2 RectTransform::get_offsetMax()
{
    const Vector2 position = get_anchoredPosition();
    const Vector2 sizeDelta = get_sizeDelta();
    // The counterpart of offsetMin, using the share beyond the pivot: position 10, sizeDelta 100
    // and pivot 0.5 give 10 + 50 = 60.
    return position + Vector2::Scale(sizeDelta, Vector2::one() - get_pivot());
}

// Moves the upper edges and leaves the lower ones in place. From the same start, setting 80 gives
// an offset of 20, sizeDelta 120 and position 20; offsetMin stays at -40.
void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 offset = value - get_offsetMax();
    set_sizeDelta(get_sizeDelta() + offset);
    const Vector2 position = get_anchoredPosition();
    set_anchoredPosition(position + Vector2::Scale(offset, get_pivot()));
}

// Writes the corners in local space at z 0, starting at the rect's (x, y) and going up, across and
// back down. Elements past the fourth are left alone.
void RectTransform::GetLocalCorners(trx::Array<Vector3>* corners)
{
    // A bad array is logged, not raised, and nothing is written to it.
    if (corners == nullptr || corners->Length() < 4)
    {
        Debug::LogError(trx::String::FromUtf8("Calling GetLocalCorners with an array that is null or has less than 4 elements."));
        return;
    }
    const Rect r = get_rect();
    (*corners)[0] = {r.x, r.y, 0.0f};
    (*corners)[1] = {r.x, r.y + r.height, 0.0f};
    (*corners)[2] = {r.x + r.width, r.y + r.height, 0.0f};
    (*corners)[3] = {r.x + r.width, r.y, 0.0f};
}

void RectTransform::GetWorldCorners(trx::Array<Vector3>* corners)
{
    // Repeats the check GetLocalCorners makes. That method would only log and return, and the loop
    // below would then index the unusable array; checking here also puts this method's name in the
    // message.
    if (corners == nullptr || corners->Length() < 4)
    {
        Debug::LogError(trx::String::FromUtf8("Calling GetWorldCorners with an array that is null or has less than 4 elements."));
        return;
    }
    // The caller's array doubles as working space: it holds local corners first, and the loop then
    // converts each one in place.
    GetLocalCorners(corners);
    Transform* transform = get_transform();
    if (transform == nullptr)
        trx::RaiseNullReferenceException();
    for (int32_t i = 0; i < 4; ++i)
        (*corners)[i] = transform->TransformPoint((*corners)[i]);
}

// Edges 2 and 3 work on the vertical axis and the others on the horizontal; edges 1 and 2 are the
// far ends, at anchor 1. An edge outside 0 to 3 is treated like 0. The other axis keeps its values
// throughout.
void RectTransform::PlaceAtParentEdge(int32_t edge, float inset, float size)
{
    const int32_t axis = edge == 2 || edge == 3 ? 1 : 0;
    const bool end = edge == 1 || edge == 2;
    const float anchor = end ? 1.0f : 0.0f;
    Vector2 anchorMin = get_anchorMin();
    // Both anchors get the same value on this axis, so the parent's size no longer contributes and
    // sizeDelta is the size itself.
    anchorMin.set_Item(axis, anchor);
    set_anchorMin(anchorMin);
    Vector2 anchorMax = get_anchorMax();
    anchorMax.set_Item(axis, anchor);
    set_anchorMax(anchorMax);
    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.set_Item(axis, size);
    set_sizeDelta(sizeDelta);
    Vector2 anchoredPosition = get_anchoredPosition();
    const float pivot = get_pivot().get_Item(axis);
    // The position locates the pivot, so the part of the size between pivot and edge is added to
    // the inset. With inset 10, size 100 and pivot 0.5, edge 0 gives 10 + 50 = 60 and edge 1 gives
    // -10 - 50 = -60.
    anchoredPosition.set_Item(axis, end ? -inset - (1.0f - pivot) * size : inset + pivot * size);
    set_anchoredPosition(anchoredPosition);
}

void RectTransform::SetSizeKeepingAnchors(int32_t axis, float size)
{
    Vector2 sizeDelta = get_sizeDelta();
    const Vector2 parentSize = GetParentSize();
    const Vector2 anchorMax = get_anchorMax();
    const Vector2 anchorMin = get_anchorMin();
    // The anchors already span part of the parent, and sizeDelta is only what is added to that.
    // For size 300 in a parent of 400 with anchors 0.25 and 0.75, the span is 200 and sizeDelta
    // becomes 100. Position and pivot are not touched.
    sizeDelta.set_Item(axis, size - parentSize.get_Item(axis) * (anchorMax.get_Item(axis) - anchorMin.get_Item(axis)));
    set_sizeDelta(sizeDelta);
}

// Answers zero when there is no usable rectangle parent, in which case SetSizeKeepingAnchors
// stores the requested size unchanged as sizeDelta.
Vector2 RectTransform::GetParentSize()
{
    Transform* parent = get_parent();
    // The class must be RectTransform itself, which makes the static_cast below valid. The null
    // test comes first because GetClass is called on the parent.
    if (parent == nullptr || parent->GetClass() != trx::ClassOf<RectTransform>() || !NorvaEngine::Object::op_Implicit(parent))
        return Vector2::zero();
    const Rect rect = static_cast<RectTransform*>(parent)->get_rect();
    return {rect.width, rect.height};
}

namespace
{
// Managed member calls on a null reference raise as the runtime would.
template<class T>
T& NotNull(T* object)
{
    if (object == nullptr)
        trx::RaiseNullReferenceException();
    return *object;
}

// Mirror and swap visit the rectangle children first, in full.
template<class Visit>
void ForEachRectChild(RectTransform& rect, Visit&& visit)
{
    // Covers direct children only; deeper levels are reached when the visitor calls the flip again
    // with recursive set. The count is read afresh on each pass.
    for (int32_t i = 0; i < rect.get_childCount(); ++i)
    {
        Transform* child = rect.GetChild(i);
        // A child that is not a rectangle is skipped with everything under it, even if rectangles
        // lie further down.
        if (child != nullptr && trx::IsSubclassOf(child->GetClass(), trx::ClassOf<RectTransform>()))
            visit(static_cast<RectTransform&>(*child));
    }
}
} // namespace

Ray RectTransformUtility::ScreenPointToRay(Behaviour* camera, Vector2 screenPoint)
{
    // Without a usable camera, screen coordinates are taken directly as world x and y.
    if (NorvaEngine::Object::op_Implicit(camera))
    {
        // The camera's own ScreenPointToRay of (x, y, 0).
        Vector3 position{screenPoint.x, screenPoint.y, 0.0f};
        Ray ray;
        NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_ScreenPointToRay)(camera, position, ray);
        return ray;
    }
    // Starts at z -100 and looks forward, so the point (320, 240) gives a ray from (320, 240,
    // -100).
    return {{screenPoint.x, screenPoint.y, -100.0f}, Vector3::forward()};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Behaviour* camera, Vector3& worldPoint)
{
    // Set before anything can fail, so a false return leaves the caller with zero and not a stale
    // point.
    worldPoint = Vector3::zero();
    const Ray ray = ScreenPointToRay(camera, screenPoint);
    RectTransform& target = NotNull(rect);
    // The plane passes through the rectangle's position and faces along its rotated back vector.
    // It has no bounds, so a point outside the rectangle's edges still succeeds;
    // RectangleContainsScreenPoint is the test for being inside.
    const Plane plane = Plane::Make(target.get_rotation() * Vector3::back(), target.get_position());
    float distance = 0.0f;
    if (!plane.IntersectRay(ray, distance))
        return false;
    worldPoint = ray.PointAt(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Behaviour* camera, Vector2& localPoint)
{
    localPoint = Vector2::zero();
    Vector3 worldPoint;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, worldPoint))
        return false;
    // rect needs no null check here, because the call above has already raised for a null one. The
    // world point is brought into the rectangle's own space and reduced to two components.
    localPoint = ToVector2(rect->InverseTransformPoint(worldPoint));
    return true;
}

// Mirrors the layout along one axis. Pivot 0.2 becomes 0.8, position 30 becomes -30, and anchors
// 0.1 and 0.4 become 0.6 and 0.9. With keepPositioning only the pivot changes on this rectangle.
void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (NorvaEngine::Object::op_Equality(rect, nullptr))
        return;
    // Children are always flipped in full: keepPositioning is passed as false, so the caller's
    // choice applies to the top rectangle alone.
    if (recursive)
        ForEachRectChild(*rect, [axis](RectTransform& child) { FlipLayoutOnAxis(&child, axis, false, true); });

    Vector2 pivot = rect->get_pivot();
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;

    Vector2 anchoredPosition = rect->get_anchoredPosition();
    anchoredPosition.set_Item(axis, -anchoredPosition.get_Item(axis));
    rect->set_anchoredPosition(anchoredPosition);

    // Both anchors are read before either is written, since each new one comes from the opposite
    // old one. That crossing keeps the minimum below the maximum after mirroring.
    const Vector2 anchorMin = rect->get_anchorMin();
    const Vector2 anchorMax = rect->get_anchorMax();
    Vector2 newMin = anchorMin;
    newMin.set_Item(axis, 1.0f - anchorMax.get_Item(axis));
    Vector2 newMax = anchorMax;
    newMax.set_Item(axis, 1.0f - anchorMin.get_Item(axis));
    rect->set_anchorMin(newMin);
    rect->set_anchorMax(newMax);
}

// Swaps the horizontal and vertical values, so sizeDelta (100, 40) becomes (40, 100). A null rect
// is ignored without an error.
void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (NorvaEngine::Object::op_Equality(rect, nullptr))
        return;
    // As in FlipLayoutOnAxis, keepPositioning is not handed down to the children.
    if (recursive)
        ForEachRectChild(*rect, [](RectTransform& child) { FlipLayoutAxes(&child, false, true); });

    rect->set_pivot(GetTransposed(rect->get_pivot()));
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    // Pivot and sizeDelta have been swapped by now in either case; keepPositioning holds back only
    // the position and the anchors.
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Behaviour* camera)
{
    // Neither rect nor camera is checked here; both go to the engine as given.
    return NORVA_CHECKED_CALL(RectTransformUtility, INTERNAL_CALL_RectangleContainsScreenPoint)(rect, screenPoint, camera);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* element, Canvas* canvas)
{
    Vector2 result;
    NORVA_CHECKED_CALL(RectTransformUtility, INTERNAL_CALL_PixelAdjustPoint)(point, element, canvas, result);
    return result;
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    Rect result;
    NORVA_CHECKED_CALL(RectTransformUtility, INTERNAL_CALL_PixelAdjustRect)(rect, canvas, result);
    return result;
}

// Shared by all rectangles and null while nobody is subscribed. It is also registered below as a
// private static field.
trx::Delegate* RectTransform::reapplyDrivenProperties = nullptr;

void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    // The field's address is passed because delegates are immutable: adding a handler produces a
    // new delegate that has to replace the old one.
    trx::EventAdd(&reapplyDrivenProperties, handler);
}

void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    trx::EventRemove(&reapplyDrivenProperties, handler);
}

// Does nothing without subscribers. The pointer tested is the one invoked, so removing the last
// handler in between cannot turn the call into one on null.
void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // One read: a subscription made meanwhile is heard from the next call on.
    if (trx::Delegate* handlers = __atomic_load_n(&reapplyDrivenProperties, __ATOMIC_ACQUIRE))
        static_cast<ReapplyDrivenProperties*>(handlers)->Invoke(driven);
}

void RegisterRectTransformApi()
{
    using trx::RegisterClass;
    constexpr const char* kImage = kNorvaEngineImageName;
    RegisterClass<RectTransform>(kImage, "NorvaEngine", "RectTransform")
        .Parent<Transform>()
        .Method("get_anchorMin", &RectTransform::get_anchorMin)
        .Method("set_anchorMin", &RectTransform::set_anchorMin)
        .Method("get_anchorMax", &RectTransform::get_anchorMax)
        .Method("set_anchorMax", &RectTransform::set_anchorMax)
        .Method("get_anchoredPosition", &RectTransform::get_anchoredPosition)
        .Method("set_anchoredPosition", &RectTransform::set_anchoredPosition)
        .Method("get_sizeDelta", &RectTransform::get_sizeDelta)
        .Method("set_sizeDelta", &RectTransform::set_sizeDelta)
        .Method("get_pivot", &RectTransform::get_pivot)
        .Method("set_pivot", &RectTransform::set_pivot)
        .Method("get_rect", &RectTransform::get_rect)
        .Method("get_offsetMin", &RectTransform::get_offsetMin)
        .Method("set_offsetMin", &RectTransform::set_offsetMin)
        .Method("get_offsetMax", &RectTransform::get_offsetMax)
        .Method("set_offsetMax", &RectTransform::set_offsetMax)
        .Method("GetLocalCorners", &RectTransform::GetLocalCorners)
        .Method("GetWorldCorners", &RectTransform::GetWorldCorners)
        .Method("PlaceAtParentEdge", &RectTransform::PlaceAtParentEdge)
        .Method("SetSizeKeepingAnchors", &RectTransform::SetSizeKeepingAnchors)
        .Method("GetParentSize", &RectTransform::GetParentSize, trx::kMethodPrivate)
        .StaticField("reapplyDrivenProperties", &RectTransform::reapplyDrivenProperties, trx::kFieldPrivate)
        .Method("add_reapplyDrivenProperties", &RectTransform::add_reapplyDrivenProperties, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("remove_reapplyDrivenProperties", &RectTransform::remove_reapplyDrivenProperties,
                trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("SendReapplyDrivenProperties", &RectTransform::SendReapplyDrivenProperties, trx::kMethodPrivate);
    // The namespace is empty because managed metadata gives a nested type none of its own; the
    // enclosing RectTransform supplies it.
    RegisterClass<ReapplyDrivenProperties>(kImage, "", "ReapplyDrivenProperties")
        .NestedIn<RectTransform>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &ReapplyDrivenProperties::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<DrivenPropertiesTracker>(kImage, "NorvaEngine", "DrivenPropertiesTracker")
        .Method("Add", &DrivenPropertiesTracker::Add)
        .Method("Clear", &DrivenPropertiesTracker::Clear);
    RegisterClass<RectTransformUtility>(kImage, "NorvaEngine", "RectTransformUtility")
        .Method("ScreenPointToRay", &RectTransformUtility::ScreenPointToRay)
        .Method("ScreenPointToWorldPointInRectangle", &RectTransformUtility::ScreenPointToWorldPointInRectangle)
        .Method("ScreenPointToLocalPointInRectangle", &RectTransformUtility::ScreenPointToLocalPointInRectangle)
        .Method("FlipLayoutOnAxis", &RectTransformUtility::FlipLayoutOnAxis)
        .Method("FlipLayoutAxes", &RectTransformUtility::FlipLayoutAxes)
        .Method("GetTransposed", &RectTransformUtility::GetTransposed)
        .Method("RectangleContainsScreenPoint", &RectTransformUtility::RectangleContainsScreenPoint)
        .Method("PixelAdjustPoint", &RectTransformUtility::PixelAdjustPoint)
        .Method("PixelAdjustRect", &RectTransformUtility::PixelAdjustRect);
}
} // namespace NorvaEngine
