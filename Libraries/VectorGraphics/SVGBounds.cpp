/*
 * Keeps a 2D box in two forms at once, as edges (min and max) and as center with size and extents,
 * and derives one from the other after a change. Edge setters, SetMinMax and Encapsulate write the
 * edges and call Recalculate; the setters of size, extents and center, and Scale, write the other
 * form and call RecalculateMinMax. SVGContour measures its points by itself, without an SVGBounds.
 */
#include "Libraries/VectorGraphics/SVGBounds.h"

#include <cmath>
#include <cstdio>

namespace VectorGraphics
{
using NorvaEngine::Vector2;

namespace
{
constexpr float kLargest = 3.4028235e38f;
} // namespace

SVGBounds::SVGBounds(float xMin, float yMin, float xMax, float yMax) : min{xMin, yMin}, max{xMax, yMax}
{
    Recalculate();
}

SVGBounds::SVGBounds(Vector2 centre, Vector2 boxSize) : center(centre), size(boxSize), extents(boxSize * 0.5f)
{
    RecalculateMinMax();
}

SVGBounds::SVGBounds(const NorvaEngine::Bounds& box)
    : SVGBounds(Vector2{box.center.x, box.center.y}, Vector2{box.get_size().x, box.get_size().y})
{
}

// Min lies above max so that the first finite point encapsulated replaces all four edges. The size
// overflows to infinity, so size, extents and center carry no meaning until then.
SVGBounds SVGBounds::empty()
{
    return SVGBounds(kLargest, kLargest, -kLargest, -kLargest);
}

void SVGBounds::Recalculate()
{
    size = {std::fabs(max.x - min.x), std::fabs(max.y - min.y)};
    extents = size * 0.5f;
    // This is the middle only while min does not exceed max, since size is taken without sign.
    center = min + extents;
}

void SVGBounds::RecalculateMinMax()
{
    min = center - extents;
    max = center + extents;
}

// The opposite edge stays put: raising xMin from 0 to 4 with xMax 10 gives width 6 and a center at
// 7.
void SVGBounds::set_xMin(float value)
{
    if (value != min.x)
    {
        min.x = value;
        Recalculate();
    }
}

void SVGBounds::set_yMin(float value)
{
    if (value != min.y)
    {
        min.y = value;
        Recalculate();
    }
}

void SVGBounds::set_xMax(float value)
{
    if (value != max.x)
    {
        max.x = value;
        Recalculate();
    }
}

void SVGBounds::set_yMax(float value)
{
    if (value != max.y)
    {
        max.y = value;
        Recalculate();
    }
}

void SVGBounds::set_min(Vector2 value)
{
    if (value.x != min.x || value.y != min.y)
    {
        min = value;
        Recalculate();
    }
}

void SVGBounds::set_max(Vector2 value)
{
    if (value.x != max.x || value.y != max.y)
    {
        max = value;
        Recalculate();
    }
}

// Resizes about the center: a width of 10 around 5, set to 20, moves the edges from 0 and 10 to -5
// and 15.
void SVGBounds::set_size(Vector2 value)
{
    if (value == size)
        return;
    size = value;
    extents = value * 0.5f;
    RecalculateMinMax();
}

void SVGBounds::set_extents(Vector2 value)
{
    if (value == extents)
        return;
    size = value * 2.0f;
    extents = value;
    RecalculateMinMax();
}

void SVGBounds::set_center(Vector2 value)
{
    if (value == center)
        return;
    center = value;
    RecalculateMinMax();
}

bool SVGBounds::Contains(float x, float y) const
{
    // Points on an edge count as inside.
    return min.x <= x && x <= max.x && min.y <= y && y <= max.y;
}

bool SVGBounds::Contains(const SVGBounds& b) const
{
    return b.min.x >= min.x && b.min.y >= min.y && b.max.x <= max.x && b.max.y <= max.y;
}

bool SVGBounds::Intersects(const SVGBounds& b) const
{
    // Looks for a gap on either axis, so boxes that only share an edge intersect.
    return !(min.x > b.max.x || max.x < b.min.x || min.y > b.max.y || max.y < b.min.y);
}

// Returns a copy of the updated box, so a second call chained to it changes the copy and not this
// box.
SVGBounds SVGBounds::Encapsulate(float x, float y)
{
    bool changed = false;
    if (x < min.x)
        min.x = x, changed = true;
    // Tested without an else, because the first point put into an empty box must set both min and
    // max.
    if (x > max.x)
        max.x = x, changed = true;
    if (y < min.y)
        min.y = y, changed = true;
    if (y > max.y)
        max.y = y, changed = true;
    if (changed)
        Recalculate();
    return *this;
}

// Passing the edges of an empty box leaves a finite box unchanged, as its reversed edges fail all
// four tests.
SVGBounds SVGBounds::Encapsulate(float xMin, float yMin, float xMax, float yMax)
{
    bool changed = false;
    if (xMin < min.x)
        min.x = xMin, changed = true;
    if (xMax > max.x)
        max.x = xMax, changed = true;
    if (yMin < min.y)
        min.y = yMin, changed = true;
    if (yMax > max.y)
        max.y = yMax, changed = true;
    if (changed)
        Recalculate();
    return *this;
}

SVGBounds SVGBounds::Encapsulate(const NorvaEngine::Bounds& box)
{
    const NorvaEngine::Vector3 low = box.get_min(), high = box.get_max();
    return Encapsulate(low.x, low.y, high.x, high.y);
}

SVGBounds SVGBounds::Scale(float factor)
{
    return Scale(factor, factor);
}

// The center stays where it is, so the edges move about it and not about the origin.
SVGBounds SVGBounds::Scale(float fx, float fy)
{
    if (fx == 1.0f && fy == 1.0f)
        return *this;
    size = {size.x * fx, size.y * fy};
    extents = size * 0.5f;
    RecalculateMinMax();
    return *this;
}

SVGBounds SVGBounds::SetMinMax(float xMin, float yMin, float xMax, float yMax)
{
    min = {xMin, yMin};
    max = {xMax, yMax};
    Recalculate();
    return *this;
}

SVGBounds SVGBounds::SetZero()
{
    *this = SVGBounds();
    return *this;
}

SVGBounds SVGBounds::SetEmpty()
{
    return SetMinMax(kLargest, kLargest, -kLargest, -kLargest);
}

bool SVGBounds::isEmpty() const
{
    // Exact comparison works because empty and SetEmpty store these same constants unrounded.
    return min.x == kLargest && min.y == kLargest && max.x == -kLargest && max.y == -kLargest;
}

bool SVGBounds::Equals(const SVGBounds& b) const
{
    // Edges are compared exactly, without a tolerance.
    return min.x == b.min.x && min.y == b.min.y && max.x == b.max.x && max.y == b.max.y;
}

NorvaEngine::Bounds SVGBounds::ToBounds() const
{
    // The result is flat at z 0; the constructor from Bounds drops z, so a round trip loses depth.
    return NorvaEngine::Bounds::Make({center.x, center.y, 0.0f}, {size.x, size.y, 0.0f});
}

std::string SVGBounds::ToString() const
{
    char text[320];
    std::snprintf(text, sizeof text, "xMin %g xMax %g yMin %g yMax %g size (%g, %g) extents (%g, %g) center (%g, %g) rect (%g, %g, %g, %g)", min.x, max.x,
                  min.y, max.y, size.x, size.y, extents.x, extents.y, center.x, center.y, min.x, min.y, size.x, size.y);
    return text;
}

SVGContour::SVGContour(std::vector<Vector2> contourPoints) : points(std::move(contourPoints))
{
    // Without points, bounds keeps its initial value.
    if (points.empty())
        return;
    float minX = kLargest, maxX = -kLargest, minY = kLargest, maxY = -kLargest;
    for (const Vector2& p : points)
    {
        if (p.x < minX)
            minX = p.x;
        if (p.x > maxX)
            maxX = p.x;
        if (p.y < minY)
            minY = p.y;
        if (p.y > maxY)
            maxY = p.y;
    }
    // The second value is the largest y, not the smallest: points (0,0) and (4,3) give 0, 3, 4, 3.
    bounds = {minX, maxY, maxX - minX, maxY - minY};
}
} // namespace VectorGraphics
