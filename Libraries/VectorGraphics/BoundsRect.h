#pragma once
// BoundsRect: the package's axis-aligned float rectangle, which the game
// uses too (its spatial tree files items under it). Its tests are
// inclusive: a point or a rectangle on the edge is inside, touching edges
// overlap.
#include <cmath>

namespace VectorGraphics
{
struct BoundsRect
{
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    float centerX = 0, centerY = 0;
    float width = 0, height = 0;
    float halfWidth = 0, halfHeight = 0;

    BoundsRect() = default;
    BoundsRect(float minX, float minY, float maxX, float maxY) { SetCorners(minX, minY, maxX, maxY); }

    void SetCorners(float minX, float minY, float maxX, float maxY)
    {
        xMin = minX;
        yMin = minY;
        xMax = maxX;
        yMax = maxY;
        width = std::fabs(maxX - minX);
        height = std::fabs(maxY - minY);
        halfWidth = width / 2;
        halfHeight = height / 2;
        centerX = minX + halfWidth;
        centerY = minY + halfHeight;
    }
    bool Contains(float x, float y) const { return xMin <= x && x <= xMax && yMin <= y && y <= yMax; }
    bool Contains(const BoundsRect& other) const
    {
        return Contains(other.xMin, other.yMin) && Contains(other.xMax, other.yMax);
    }
    bool Overlaps(const BoundsRect& other) const
    {
        return !(other.xMax < xMin || other.xMin > xMax || other.yMax < yMin || other.yMin > yMax);
    }
    bool operator==(const BoundsRect& other) const
    {
        return xMin == other.xMin && yMin == other.yMin && xMax == other.xMax && yMax == other.yMax;
    }
};
} // namespace VectorGraphics
