#include "Libraries/VectorGraphics/SVGContours.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/core/logging/LogAssert.h"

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
namespace
{
struct Edge
{
    double ax, ay, bx, by;
    double minX, maxX, minY, maxY;
};

double Orientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool Cross(const Edge& e, const Edge& f)
{
    const double d1 = Orientation(e.ax, e.ay, e.bx, e.by, f.ax, f.ay), d2 = Orientation(e.ax, e.ay, e.bx, e.by, f.bx, f.by);
    const double d3 = Orientation(f.ax, f.ay, f.bx, f.by, e.ax, e.ay), d4 = Orientation(f.ax, f.ay, f.bx, f.by, e.bx, e.by);
    return ((d1 > 0) != (d2 > 0) && d1 != 0 && d2 != 0) && ((d3 > 0) != (d4 > 0) && d3 != 0 && d4 != 0);
}
} // namespace

bool CrossingsWithinLimits(const SVGContourList& contours, const char* operation)
{
    std::vector<Edge> edges;
    edges.reserve(CountPoints(contours));
    for (const SVGPoints& contour : contours)
        for (size_t i = 0; contour.size() > 1 && i < contour.size(); ++i)
        {
            const NorvaEngine::Vector2 a = contour[i], b = contour[(i + 1) % contour.size()];
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
                continue;
            edges.push_back({a.x, a.y, b.x, b.y, std::min<double>(a.x, b.x), std::max<double>(a.x, b.x), std::min<double>(a.y, b.y),
                             std::max<double>(a.y, b.y)});
        }
    // A sweep along x tests only edges whose x ranges overlap.
    std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.minX < f.minX; });
    size_t crossings = 0, tests = 0;
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size() && edges[j].minX <= edges[i].maxX; ++j)
        {
            if (++tests > kMaxCrossingPairTests)
            {
                SVGConversionLog::Error("SVG geometry: " + std::string(operation) + " refused; its " + std::to_string(edges.size()) +
                            " edges overlap too much to be checked.");
                return false;
            }
            if (edges[j].minY <= edges[i].maxY && edges[i].minY <= edges[j].maxY && Cross(edges[i], edges[j]) && ++crossings > kMaxKernelCrossings)
            {
                SVGConversionLog::Error("SVG geometry: " + std::string(operation) + " refused; its edges cross more than " + std::to_string(kMaxKernelCrossings) +
                            " times.");
                return false;
            }
        }
    return true;
}
} // namespace VectorGraphics
