#pragma once
// Path data of the SVG document model: the nineteen segment kinds of the
// SVG path-segment model with their points made absolute, the segment list
// a path's data attribute is read into (implicit repeats, closing lines,
// smooth reflections) and the flattening of a list into contours through a
// matrix at the conversion's tolerance.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGContours.h"
#include "Libraries/VectorGraphics/SVGMatrix.h"

namespace VectorGraphics
{
enum SVGPathSegType : uint16_t
{
    PATHSEG_UNKNOWN = 0,
    PATHSEG_CLOSEPATH = 1,
    PATHSEG_MOVETO_ABS = 2,
    PATHSEG_MOVETO_REL = 3,
    PATHSEG_LINETO_ABS = 4,
    PATHSEG_LINETO_REL = 5,
    PATHSEG_CURVETO_CUBIC_ABS = 6,
    PATHSEG_CURVETO_CUBIC_REL = 7,
    PATHSEG_CURVETO_QUADRATIC_ABS = 8,
    PATHSEG_CURVETO_QUADRATIC_REL = 9,
    PATHSEG_ARC_ABS = 10,
    PATHSEG_ARC_REL = 11,
    PATHSEG_LINETO_HORIZONTAL_ABS = 12,
    PATHSEG_LINETO_HORIZONTAL_REL = 13,
    PATHSEG_LINETO_VERTICAL_ABS = 14,
    PATHSEG_LINETO_VERTICAL_REL = 15,
    PATHSEG_CURVETO_CUBIC_SMOOTH_ABS = 16,
    PATHSEG_CURVETO_CUBIC_SMOOTH_REL = 17,
    PATHSEG_CURVETO_QUADRATIC_SMOOTH_ABS = 18,
    PATHSEG_CURVETO_QUADRATIC_SMOOTH_REL = 19,
};

// One segment; every point is absolute. Control points are used by the
// cubic kinds (both) and the quadratic kinds (the first); the arc fields
// by the arcs.
struct SVGPathSeg
{
    uint16_t type = PATHSEG_UNKNOWN;
    int32_t index = -1;
    NorvaEngine::Vector2 startPoint, endPoint;
    NorvaEngine::Vector2 control1, control2;
    float radiusX = 0.0f, radiusY = 0.0f, angle = 0.0f;
    bool largeArc = false, sweep = false;

    bool IsCubic() const;
    bool IsQuadratic() const;
    bool IsMove() const { return type == PATHSEG_MOVETO_ABS || type == PATHSEG_MOVETO_REL; }
};

class SVGPathSegList
{
public:
    // Segments one path's data makes at most; a longer path is refused.
    static constexpr size_t kMaxSegments = 262144;
    // Points its flattening makes at most before simplification.
    static constexpr size_t kMaxFlattenedPoints = 4 * kMaxKernelPoints;

    SVGPathSegList() = default;
    // The data attribute's commands; an empty list, with a logged error,
    // for data that would make more than kMaxSegments segments.
    explicit SVGPathSegList(std::u16string_view data);

    int32_t get_count() const { return int32_t(segments.size()); }
    void Clear() { segments.clear(); }
    // Null for an index out of range.
    const SVGPathSeg* GetItem(int32_t index) const;
    const SVGPathSeg* LastItem() const { return segments.empty() ? nullptr : &segments.back(); }
    const SVGPathSeg& AppendItem(SVGPathSeg segment);

    // Contours through matrix: moves start contours (a run of moves draws
    // as one), curves and arcs are flattened at the conversion's tolerance,
    // contours of three or more points are simplified. Empty, with a logged
    // error, when the flattening would pass kMaxFlattenedPoints.
    SVGContourList Flatten(const SVGMatrix& matrix) const;

private:
    std::vector<SVGPathSeg> segments;
};
} // namespace VectorGraphics
