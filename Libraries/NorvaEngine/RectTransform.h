#pragma once
// NorvaEngine.RectTransform (the stored layout values of a UI element's
// transform) and NorvaEngine.RectTransformUtility: screen points into a
// rectangle's plane and the layout mirror and swap helpers, written in
// managed code over it. The camera arguments are cameras' wrappers, typed
// as their Behaviour base here so this file does not need the camera's
// script class.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
class Canvas;
class RectTransform;

// RectTransform.ReapplyDrivenProperties: the rectangle transform whose
// driven values are to be applied again; no result.
class ReapplyDrivenProperties : public trx::TypedDelegate<void(RectTransform*)>
{
};

class RectTransform : public Transform
{
public:
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
    // The rectangle in the element's own space.
    Rect get_rect();

    // The corners relative to the lower-left and the upper-right anchor.
    Vector2 get_offsetMin();
    void set_offsetMin(Vector2 value);
    Vector2 get_offsetMax();
    void set_offsetMax(Vector2 value);
    // Lower left, upper left, upper right, lower right into the first four
    // elements; a null or shorter array is logged and left as it is.
    void GetLocalCorners(trx::Array<Vector3>* corners);
    void GetWorldCorners(trx::Array<Vector3>* corners);
    // Edges: 0 left, 1 right, 2 top, 3 bottom; any other value acts as left.
    void PlaceAtParentEdge(int32_t edge, float inset, float size);
    // Axis 0 horizontal, 1 vertical; another axis raises IndexOutOfRange
    // before anything is written.
    void SetSizeKeepingAnchors(int32_t axis, float size);
    // Zero without a rectangle transform as the parent (private to scripts).
    Vector2 GetParentSize();

    // Raised by the engine when a rectangle transform is awakened or
    // deactivated, so the layout components that drive its values apply
    // them again; add and remove are safe against other writers.
    static trx::Delegate* reapplyDrivenProperties;
    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    // Called by the engine by name; a subscriber's exception ends the call.
    static void SendReapplyDrivenProperties(RectTransform* driven);
};

// What the UI library's layout components declare they drive. Nothing keeps
// the record here: both operations do nothing, whatever they are given.
struct DrivenPropertiesTracker
{
    void Add(Object* driver, RectTransform* target, int32_t drivenProperties)
    {
        (void)driver;
        (void)target;
        (void)drivenProperties;
    }
    void Clear() {}
};

class RectTransformUtility : public trx::Object
{
public:
    // Without a live camera: from (x, y, -100) straight into the screen.
    static Ray ScreenPointToRay(Behaviour* camera, Vector2 screenPoint);
    // Where the screen ray meets the rectangle's plane; false (and zero) when
    // it runs parallel to it or the plane lies behind the ray's origin.
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Behaviour* camera, Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Behaviour* camera, Vector2& localPoint);
    // Mirrors the layout on one axis (0 x, 1 y): the pivot always, the
    // anchored position and anchors unless keepPositioning; children below
    // are mirrored in full when recursive.
    static void FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    // Exchanges x and y of the layout values in the same manner.
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    static Vector2 GetTransposed(Vector2 input) { return {input.y, input.x}; }
    // Missing or destroyed objects raise nothing: false, the point or the
    // rectangle unchanged (the zero rectangle without a rectangle transform).
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Behaviour* camera);
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* element, Canvas* canvas);
    static Rect PixelAdjustRect(RectTransform* rect, Canvas* canvas);
};

void RegisterRectTransformApi();
} // namespace NorvaEngine
