#pragma once
// SVGBounds: the conversion's axis-aligned 2-D box. It caches centre, size
// and extents next to its corners; corner setters recalculate them, while
// the size, extents and centre setters keep the others and move the corners.
// The empty marker has min at the largest float and max at its negation, so
// the first Encapsulate makes the box that point.
#include <cstdint>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"

namespace VectorGraphics
{
struct SVGBounds
{
    NorvaEngine::Vector2 min, max, center, size, extents;

    SVGBounds() = default;
    SVGBounds(float xMin, float yMin, float xMax, float yMax);
    SVGBounds(NorvaEngine::Vector2 centre, NorvaEngine::Vector2 size);
    explicit SVGBounds(const NorvaEngine::Bounds& box);

    static SVGBounds empty();

    void Recalculate();
    void RecalculateMinMax();

    float get_xMin() const { return min.x; }
    float get_yMin() const { return min.y; }
    float get_xMax() const { return max.x; }
    float get_yMax() const { return max.y; }
    void set_xMin(float value);
    void set_yMin(float value);
    void set_xMax(float value);
    void set_yMax(float value);
    void set_min(NorvaEngine::Vector2 value);
    void set_max(NorvaEngine::Vector2 value);
    void set_size(NorvaEngine::Vector2 value);
    void set_extents(NorvaEngine::Vector2 value);
    void set_center(NorvaEngine::Vector2 value);
    NorvaEngine::Rect get_rect() const { return {min.x, min.y, size.x, size.y}; }

    bool Contains(float x, float y) const;
    bool Contains(const SVGBounds& b) const;
    bool Intersects(const SVGBounds& b) const;
    SVGBounds Encapsulate(float x, float y);
    SVGBounds Encapsulate(float xMin, float yMin, float xMax, float yMax);
    SVGBounds Encapsulate(const SVGBounds& b) { return Encapsulate(b.min.x, b.min.y, b.max.x, b.max.y); }
    SVGBounds Encapsulate(const NorvaEngine::Bounds& box);
    SVGBounds Scale(float factor);
    SVGBounds Scale(float fx, float fy);
    SVGBounds SetMinMax(float xMin, float yMin, float xMax, float yMax);
    SVGBounds SetZero();
    SVGBounds SetEmpty();
    bool isEmpty() const;
    // Corners only.
    bool Equals(const SVGBounds& b) const;
    NorvaEngine::Bounds ToBounds() const;
    std::string ToString() const;
};

// The outline record of a filled contour: its points and their rectangle
// (x the left edge, y the top edge, that is the largest y).
struct SVGContour
{
    std::vector<NorvaEngine::Vector2> points;
    NorvaEngine::Rect bounds{};

    SVGContour() = default;
    explicit SVGContour(std::vector<NorvaEngine::Vector2> points);
    SVGContour(std::vector<NorvaEngine::Vector2> points, NorvaEngine::Rect bounds) : points(std::move(points)), bounds(bounds) {}
    int32_t get_pointCount() const { return int32_t(points.size()); }
};
} // namespace VectorGraphics
