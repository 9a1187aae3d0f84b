#pragma once
// Geometric services for UI: whether a screen point lies inside a UI
// rectangle, and snapping a point or rectangle to the pixel grid of a
// pixel-perfect canvas.
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas);
} // namespace UI
