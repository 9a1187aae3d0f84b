/*
 * Hit testing and pixel snapping for UI rectangles. The hit test takes the rectangle's four
 * transformed corners and either casts a camera ray at two triangles or, without a camera, tests
 * the point against the quad in x and y. The two adjust functions find the canvas whose grid
 * applies, round in that canvas's local space and map back; where no grid applies, the geometry
 * comes back unsnapped.
 */
#include "Runtime/ui/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/math/Intersection.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/ui/Canvas.h"

namespace UI
{
namespace
{
// The projection of p is clamped to the segment's ends. length holds the squared length: for a
// (0,0), b (4,0) and p (6,0), t is 24/16, clamped to 1, and the distance is 2. A segment of no
// length measures to a.
float SegmentDistance(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab(b.x - a.x, b.y - a.y), ap(p.x - a.x, p.y - a.y);
    const float length = ab.x * ab.x + ab.y * ab.y;
    const float t = length > 0.0f ? std::clamp((ap.x * ab.x + ap.y * ab.y) / length, 0.0f, 1.0f) : 0.0f;
    const float dx = a.x + ab.x * t - p.x, dy = a.y + ab.y * t - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

Vector3f Project(const Matrix4x4f& m, const Vector3f& p, bool& ok)
{
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // A w this close to zero cannot be divided by; the caller then gets the origin and ok false.
    ok = std::fabs(w) > 1e-7f;
    return ok ? Vector3f(x / w, y / w, z / w) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The canvas whose grid snaps, or null when no snapping applies.
Canvas* SnappingCanvas(Canvas* canvas)
{
    // A scale of zero has to end here, because Snap divides by it.
    if (canvas == nullptr || canvas->GetRenderMode() == kWorldSpace || canvas->GetScaleFactor() == 0.0f || !canvas->GetPixelPerfect())
        return nullptr;
    Canvas* s = canvas;
    // Only an unbroken run of pixel-perfect parents is climbed: one that is not pixel perfect ends
    // the search, whatever lies above it.
    while (s->GetParentCanvas() != nullptr && s->GetParentCanvas()->GetPixelPerfect())
        s = s->GetParentCanvas();
    return s->GetRectTransformPtr() != nullptr ? s : nullptr;
}

Vector2f Snap(const Vector2f& point, Transform& element, Canvas& snapping, float scale)
{
    RectTransform& grid = *snapping.GetRectTransformPtr();
    Matrix4x4f a = grid.GetWorldToLocalMatrix();
    a *= element.GetLocalToWorldMatrix();
    Matrix4x4f b;
    if (!Matrix4x4f::Invert_Full(a, b))
        return point;
    bool ok = false;
    Vector3f q = Project(a, Vector3f(point.x, point.y, 0.0f), ok);
    const Rectf rect = grid.GetRect();
    // Steps of 1/scale are counted from the grid rectangle's corner. With scale 2, rect.x -100 and
    // q.x -49.8, 2 * 50.2 + 0.5 floors to 100, which gives -50.
    q.x = rect.x + std::floor(scale * (q.x - rect.x) + 0.5f) / scale;
    q.y = rect.y + std::floor(scale * (q.y - rect.y) + 0.5f) / scale;
    const Vector3f back = Project(b, q, ok);
    return ok ? Vector2f(back.x, back.y) : Vector2f(0.0f, 0.0f);
}
} // namespace

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& point, Camera* camera)
{
    if (rect == nullptr)
        return false;
    const Rectf r = rect->GetRect();
    const Vector3f c0 = rect->TransformPoint(Vector3f(r.x, r.y, 0.0f));
    const Vector3f c1 = rect->TransformPoint(Vector3f(r.x, r.y + r.height, 0.0f));
    const Vector3f c2 = rect->TransformPoint(Vector3f(r.x + r.width, r.y + r.height, 0.0f));
    const Vector3f c3 = rect->TransformPoint(Vector3f(r.x + r.width, r.y, 0.0f));
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(point);
        return IntersectRayTriangle(ray, c0, c1, c2) || IntersectRayTriangle(ray, c0, c2, c3);
    }
    const Vector2f corners[4] = {Vector2f(c0.x, c0.y), Vector2f(c1.x, c1.y), Vector2f(c2.x, c2.y), Vector2f(c3.x, c3.y)};
    bool inside = false;
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& a = corners[i];
        const Vector2f& b = corners[(i + 1) % 4];
        // Even-odd rule: every edge crossed on the way towards +x flips inside. Horizontal edges
        // fail the first test, so the division never meets b.y equal to a.y.
        if ((point.y < a.y) != (point.y < b.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return true;
    // The crossing count can leave out points lying exactly on an edge; a distance of exactly zero
    // lets them count as inside.
    float distance = SegmentDistance(point, corners[0], corners[1]);
    for (int i = 1; i < 4; ++i)
        distance = std::min(distance, SegmentDistance(point, corners[i], corners[(i + 1) % 4]));
    return distance == 0.0f;
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    Canvas* snapping = SnappingCanvas(canvas);
    if (element == nullptr || snapping == nullptr)
        return point;
    return Snap(point, *element, *snapping, canvas->GetScaleFactor());
}

Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf r = rect->GetRect();
    Canvas* snapping = SnappingCanvas(canvas);
    if (snapping == nullptr)
        return r;
    const float s = canvas->GetScaleFactor();
    // Edge midpoints are snapped, each giving only the coordinate its edge fixes. The size is the
    // difference of snapped edges, so it may change.
    const Vector2f left = Snap(Vector2f(r.x, r.y + r.height * 0.5f), *rect, *snapping, s);
    const Vector2f bottom = Snap(Vector2f(r.x + r.width * 0.5f, r.y), *rect, *snapping, s);
    const Vector2f right = Snap(Vector2f(r.x + r.width, r.y + r.height * 0.5f), *rect, *snapping, s);
    const Vector2f top = Snap(Vector2f(r.x + r.width * 0.5f, r.y + r.height), *rect, *snapping, s);
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI
