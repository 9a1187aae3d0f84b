/*
 * Describes each engine call behind RectTransform and RectTransformUtility as one table row, then
 * expands the table to declare them. Vector2 and Rect values pass by reference in both directions,
 * so a getter gives its result through its last parameter and not as a return value.
 */
#pragma once
// The internal calls of RectTransform: the one list both the script side and
// the engine's bodies (Runtime/Managed/RectTransformBindings.cpp) are checked
// against.
#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
// Forward declarations are enough, since the list uses Vector2 and Rect only as references.
struct Vector2;
struct Rect;
} // namespace NorvaEngine

// A row holds the class, the call's name, the managed parameter types, the native return type and
// the native parameter types. Instance calls take their object as an extra first native parameter
// that the string leaves out: INTERNAL_get_rect has one managed parameter and two native ones. The
// utility's calls are static, so both lists match one for one. Change the string and the types
// together.
#define NORVA_RECT_TRANSFORM_CALLS(X)                                                                       \
    X(RectTransform, INTERNAL_get_rect, "(NorvaEngine.Rect&)", void, trx::Object*, Rect&)                     \
    X(RectTransform, INTERNAL_get_anchorMin, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)        \
    X(RectTransform, INTERNAL_set_anchorMin, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)        \
    X(RectTransform, INTERNAL_get_anchorMax, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)        \
    X(RectTransform, INTERNAL_set_anchorMax, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)        \
    X(RectTransform, INTERNAL_get_anchoredPosition, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&) \
    X(RectTransform, INTERNAL_set_anchoredPosition, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&) \
    X(RectTransform, INTERNAL_get_sizeDelta, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)        \
    X(RectTransform, INTERNAL_set_sizeDelta, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)        \
    X(RectTransform, INTERNAL_get_pivot, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)            \
    X(RectTransform, INTERNAL_set_pivot, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)            \
    X(RectTransformUtility, INTERNAL_CALL_RectangleContainsScreenPoint,                                      \
      "(NorvaEngine.RectTransform,NorvaEngine.Vector2&,NorvaEngine.Camera)", bool, trx::Object*, Vector2&,    \
      trx::Object*)                                                                                         \
    X(RectTransformUtility, INTERNAL_CALL_PixelAdjustPoint,                                                  \
      "(NorvaEngine.Vector2&,NorvaEngine.Transform,NorvaEngine.Canvas,NorvaEngine.Vector2&)", void, Vector2&, \
      trx::Object*, trx::Object*, Vector2&)                                                                 \
    X(RectTransformUtility, INTERNAL_CALL_PixelAdjustRect, "(NorvaEngine.RectTransform,NorvaEngine.Canvas,NorvaEngine.Rect&)", \
      void, trx::Object*, trx::Object*, Rect&)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_RECT_TRANSFORM_CALLS)
