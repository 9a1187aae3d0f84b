#pragma once
// SVGPolygonTessellator: triangles of filled contours through the GLU
// polygon tessellator. Contours go in as (x, y, 0) rings; what comes back is
// the vertices the triangles use (input points and the points the
// tessellator makes where edges cross) with three indices per triangle.
#include <cstdint>
#include <vector>

#include "Libraries/VectorGraphics/SVGContours.h"

namespace VectorGraphics
{
enum class SVGWindingRule
{
    kOdd,      // inside where the winding number is odd
    kPositive, // inside where it is above zero
};

struct SVGTriangles
{
    std::vector<NorvaEngine::Vector2> vertices;
    std::vector<int32_t> indices;
};

class SVGPolygonTessellator
{
public:
    SVGPolygonTessellator() = delete;

    // Contours of fewer than two points add nothing; a contour with a
    // non-finite point is dropped with a warning. False, with an error
    // logged and the result empty, when the contours hold more points than
    // a mesh could take, the crossings would make more vertices than that,
    // or the tessellator fails. An empty result on true means nothing to draw.
    static bool Tessellate(const SVGContourList& contours, SVGWindingRule rule, SVGTriangles& result);
};
} // namespace VectorGraphics
