#pragma once
// SVGClipperBridge: the conversion's one door to the Clipper polygon
// library. Contours become Clipper paths of integer points at a fixed scale
// of 1000 (coordinates truncated toward zero and held to the 32-bit range
// first), and the three operations the document needs run on them:
// simplifying a filled contour under its fill rule, uniting clip-path
// contours and intersecting contours with inherited clip contours.
#include <cstdint>
#include <optional>

#include <polyclipping/clipper.hpp>

#include "Libraries/VectorGraphics/SVGContours.h"

namespace VectorGraphics
{
class SVGClipperBridge
{
public:
    SVGClipperBridge() = delete;

    // Clipper's fill types, as the element code passes them.
    static constexpr int32_t kEvenOdd = 0;
    static constexpr int32_t kNonZero = 1;

    // x × 1000 truncated toward zero, held to the 32-bit range; NaN gives 0.
    static int64_t ToFixed(float value);
    // A repeated closing point is left out.
    static ClipperLib::Path ToClipperPath(const SVGPoints& contour);
    static SVGPoints FromClipperPath(const ClipperLib::Path& path);

    // Empty for an empty contour or an empty result.
    static std::optional<SVGContourList> SimplifyContour(const SVGPoints& contour, int32_t fillType);
    // The region all contours together cover by the fill rule, as outlines
    // wound one way and holes the other; empty for an empty list or result.
    static std::optional<SVGContourList> SimplifyContours(const SVGContourList& contours, int32_t fillType);
    // Empty for an empty list.
    static std::optional<SVGContourList> UnionContours(const SVGContourList& contours);
    static ClipperLib::Paths UnionWithPath(const ClipperLib::Paths& set, const ClipperLib::Path& path);
    // Null for a null or empty a; a itself for a null or empty b.
    static SVGContourListPtr IntersectContourSets(const SVGContourListPtr& a, const SVGContourListPtr& b);
    static ClipperLib::Paths IntersectPaths(const ClipperLib::Path& p, const ClipperLib::Path& q);
    // What of a lies outside b, both read by the non-zero rule, as outlines
    // wound one way and holes the other: a itself for an empty b, empty when
    // nothing is left or the sets are too large to subtract.
    static SVGContourList SubtractContourSets(const SVGContourList& a, const SVGContourList& b);
    // The first contour of the even-odd simplification, a repeated closing
    // point kept; empty for an empty contour or result.
    static std::optional<SVGPoints> SimplifyToSingleContour(const SVGPoints& contour);
};
} // namespace VectorGraphics
