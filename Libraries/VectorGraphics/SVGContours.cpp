#include "Libraries/VectorGraphics/SVGContours.h"

#include <cmath>

namespace VectorGraphics
{
size_t CountPoints(const SVGContourList& contours)
{
    size_t total = 0;
    for (const SVGPoints& contour : contours)
        total += contour.size();
    return total;
}

bool AreFinite(const SVGPoints& points)
{
    for (const NorvaEngine::Vector2& point : points)
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return false;
    return true;
}
} // namespace VectorGraphics
