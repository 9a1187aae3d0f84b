/*
 * Runs boolean operations on float contours by turning them into integer paths, handing those to
 * Clipper and scaling the outlines back. The operations on contours first pass Takes, which bounds
 * points and crossings and charges the conversion budget, and then run Clipper inside RunClipper,
 * so a thrown error becomes a logged refusal. UnionContours and IntersectContourSets build their
 * result from many two-operand runs through Execute, while simplifying and subtracting hand over
 * all paths in one run. No state is kept here between calls; the budget and the refusal log are
 * shared with the rest of the conversion.
 */
#include "Libraries/VectorGraphics/SVGClipperBridge.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGConversionBudget.h"

#include <cmath>
#include <exception>
#include <string>

#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

namespace
{
// One unit becomes 1000 integer steps, so detail finer than 0.001 is lost. Both constants must
// change together, or contours come back at another size.
constexpr float kScale = 1000.0f;
constexpr float kInverseScale = 0.001f;
// Points handed to Clipper over all pairs of one intersection.
constexpr size_t kMaxPairWork = 10000000;

bool SamePoint(NorvaEngine::Vector2 a, NorvaEngine::Vector2 b)
{
    return a == b;
}

// The ends are compared as floats, before conversion. Ends that compare unequal but truncate to
// the same integer point, such as 0.0101 and 0.0109 (both 10), therefore both stay. At most one
// point is dropped, and a single-point contour keeps its point.
Path ToPath(const SVGPoints& contour, bool dropClosingPoint)
{
    size_t count = contour.size();
    if (dropClosingPoint && count > 1 && SamePoint(contour.front(), contour.back()))
        --count;
    Path path;
    path.reserve(count);
    for (size_t i = 0; i < count; ++i)
        path.emplace_back(SVGClipperBridge::ToFixed(contour[i].x), SVGClipperBridge::ToFixed(contour[i].y));
    return path;
}

SVGPoints FromPath(const Path& path, bool dropClosingPoint)
{
    size_t count = path.size();
    if (dropClosingPoint && count > 1 && path.front() == path.back())
        --count;
    SVGPoints contour;
    contour.reserve(count);
    for (size_t i = 0; i < count; ++i)
        contour.push_back({float(path[i].X) * kInverseScale, float(path[i].Y) * kInverseScale});
    return contour;
}

// A true result has also charged the points to the budget, so call this once per operation. A
// count over the limit is logged and charges nothing; within the limit, the budget has the last
// word.
bool WithinLimit(size_t points, const char* operation)
{
    if (points <= kMaxKernelPoints)
        return SVGConversionBudget::Charge(points);
    SVGConversionLog::Refused("SVG clipping: " + std::string(operation) + " of " + std::to_string(points) + " points refused; at most " +
                std::to_string(kMaxKernelPoints) + " are clipped.");
    return false;
}

// What every clipping operation checks before Clipper takes the contours:
// their points and their crossings.
bool Takes(const SVGContourList& contours, const char* operation)
{
    // The point count goes first so that the crossings test runs only on sets of bounded size. A
    // set refused for its crossings has already been charged for its points.
    return WithinLimit(CountPoints(contours), operation) && CrossingsWithinLimits(contours, operation);
}

// Any value other than kNonZero is read as even-odd.
ClipperLib::PolyFillType FillTypeOf(int32_t fillType)
{
    return fillType == SVGClipperBridge::kNonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
}

// The region the paths cover by the fill rule, its outlines apart from each
// other's. Clipper's own simplification also cuts outlines apart where
// they only touch at a point, testing each piece against every other: on an
// outline that turns up and down a few thousand times that took seconds
// (38,000 points of fine waves 16 s, optimised) where this takes well under
// one. What it leaves touching, the tessellator takes as it is.
void Unite(const Paths& paths, int32_t fillType, Paths& solution)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, solution, FillTypeOf(fillType), FillTypeOf(fillType));
}

// Clipper reports what it cannot take by throwing; the conversion goes on
// without the result.
template<class Operation>
bool RunClipper(const char* operation, Operation run)
{
    // On failure, whatever run had written to its output may be incomplete, so callers must
    // discard it when this returns false. Only exceptions derived from std::exception are caught.
    try
    {
        run();
        return true;
    }
    catch (const std::exception& failure)
    {
        SVGConversionLog::Refused("SVG clipping: " + std::string(operation) + " failed: " + failure.what());
        return false;
    }
}

SVGContourList ContoursOfPaths(const Paths& paths)
{
    SVGContourList result;
    result.reserve(paths.size());
    for (const Path& path : paths)
        result.push_back(SVGClipperBridge::FromClipperPath(path));
    return result;
}

// Checks no limits itself: UnionContours and IntersectContourSets do so before they get here. An
// empty result can mean either an empty region or a failed run.
Paths Execute(ClipperLib::ClipType type, const Paths& subject, const Path& clip, const char* operation)
{
    Paths solution;
    const bool done = RunClipper(operation, [&] {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        clipper.AddPath(clip, ClipperLib::ptClip, true);
        clipper.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    });
    if (!done)
        solution.clear();
    return solution;
}
} // namespace

int64_t SVGClipperBridge::ToFixed(float value)
{
    const float scaled = value * kScale;
    // The float-to-integer cast is defined only inside the target's range.
    if (std::isnan(scaled))
        return 0;
    // As a float, 2147483647 rounds up to 2147483648. The test still suffices, because the next
    // smaller float, 2147483520, fits the cast below.
    if (scaled >= 2147483647.0f)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int literal.
    if (scaled <= -2147483648.0f)
        return -2147483647 - 1;
    // For example, 1.2345 gives 1234 and -1.2345 gives -1234.
    return int64_t(int32_t(scaled));
}

Path SVGClipperBridge::ToClipperPath(const SVGPoints& contour)
{
    return ToPath(contour, true);
}

SVGPoints SVGClipperBridge::FromClipperPath(const Path& path)
{
    return FromPath(path, true);
}

std::optional<SVGContourList> SVGClipperBridge::SimplifyContour(const SVGPoints& contour, int32_t fillType)
{
    // A refusal or a Clipper failure also gives nullopt, so the caller cannot tell either from a
    // contour that covers nothing.
    if (contour.empty() || !Takes({contour}, "simplifying a contour"))
        return std::nullopt;
    Paths solution;
    const Path path = ToClipperPath(contour);
    if (!RunClipper("simplifying a contour", [&] { Unite({path}, fillType, solution); }) || solution.empty())
        return std::nullopt;
    return ContoursOfPaths(solution);
}

std::optional<SVGContourList> SVGClipperBridge::SimplifyContours(const SVGContourList& contours, int32_t fillType)
{
    if (contours.empty() || !Takes(contours, "simplifying contours"))
        return std::nullopt;
    Paths paths, solution;
    paths.reserve(contours.size());
    for (const SVGPoints& contour : contours)
        paths.push_back(ToClipperPath(contour));
    if (!RunClipper("simplifying contours", [&] { Unite(paths, fillType, solution); }) || solution.empty())
        return std::nullopt;
    return ContoursOfPaths(solution);
}

std::optional<SVGContourList> SVGClipperBridge::UnionContours(const SVGContourList& contours)
{
    if (contours.empty() || !Takes(contours, "uniting contours"))
        return std::nullopt;
    // Contours are added one at a time because Execute fills by even-odd. Two overlapping squares
    // in a single subject would cancel where they overlap; as subject and clip, their union keeps
    // that area. A lone contour never reaches Clipper and is only rounded to the fixed grid.
    Paths running{ToClipperPath(contours.front())};
    for (size_t i = 1; i < contours.size(); ++i)
        running = UnionWithPath(running, ToClipperPath(contours[i]));
    SVGContourList result;
    result.reserve(running.size());
    for (const Path& path : running)
        result.push_back(FromClipperPath(path));
    return result;
}

Paths SVGClipperBridge::UnionWithPath(const Paths& set, const Path& path)
{
    return Execute(ClipperLib::ctUnion, set, path, "uniting contours");
}

SVGContourListPtr SVGClipperBridge::IntersectContourSets(const SVGContourListPtr& a, const SVGContourListPtr& b)
{
    // Null means there was nothing to clip, while an empty list means nothing is left or the work
    // was refused. With no clip contours the caller gets the same shared list back, not a copy.
    if (a == nullptr || a->empty())
        return nullptr;
    if (b == nullptr || b->empty())
        return a;
    // Every pair is intersected: each contour of a meets all of b, and the
    // other way round.
    const size_t pointsA = CountPoints(*a), pointsB = CountPoints(*b);
    SVGContourList both(*a);
    both.insert(both.end(), b->begin(), b->end());
    if (!Takes(both, "intersecting contours"))
        return std::make_shared<SVGContourList>();
    // Each contour of a is processed once per contour of b, and the reverse. With 1000 points in
    // 10 contours against 200 points in 5, that is 1000 × 5 + 200 × 10 = 7000 points.
    if (pointsA * b->size() + pointsB * a->size() > kMaxPairWork)
    {
        SVGConversionLog::Refused("SVG clipping: intersecting " + std::to_string(a->size()) + " contours with " + std::to_string(b->size()) +
                    " clip contours refused; the pairs hold too many points.");
        return std::make_shared<SVGContourList>();
    }
    // This charge for the pairs comes on top of the one Takes made for the plain point count.
    if (!SVGConversionBudget::Charge(pointsA * b->size() + pointsB * a->size()))
        return std::make_shared<SVGContourList>();
    // Converted once here, since every contour of a reuses them.
    std::vector<Path> clips;
    clips.reserve(b->size());
    for (const SVGPoints& contour : *b)
        clips.push_back(ToClipperPath(contour));
    auto result = std::make_shared<SVGContourList>();
    // Pairs are independent and their results are not merged: an area inside two clip contours
    // appears twice, and a pair may add no path or several.
    for (const SVGPoints& contour : *a)
    {
        const Path subject = ToClipperPath(contour);
        for (const Path& clip : clips)
            for (const Path& path : IntersectPaths(subject, clip))
                result->push_back(FromClipperPath(path));
    }
    return result;
}

SVGContourList SVGClipperBridge::SubtractContourSets(const SVGContourList& a, const SVGContourList& b)
{
    if (a.empty() || b.empty())
        return a;
    SVGContourList both(a);
    both.insert(both.end(), b.begin(), b.end());
    if (!Takes(both, "subtracting contours"))
        return {};
    Paths subject, clip, solution;
    subject.reserve(a.size());
    clip.reserve(b.size());
    for (const SVGPoints& contour : a)
        subject.push_back(ToClipperPath(contour));
    for (const SVGPoints& contour : b)
        clip.push_back(ToClipperPath(contour));
    // All contours go into one run, so under the non-zero rule winding matters: a hole wound
    // against its outline stays open, while overlaps wound the same way stay filled.
    if (!RunClipper("subtracting contours", [&] {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(subject, ClipperLib::ptSubject, true);
            clipper.AddPaths(clip, ClipperLib::ptClip, true);
            clipper.Execute(ClipperLib::ctDifference, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        }))
        return {};
    return ContoursOfPaths(solution);
}

Paths SVGClipperBridge::IntersectPaths(const Path& p, const Path& q)
{
    return Execute(ClipperLib::ctIntersection, Paths{p}, q, "intersecting contours");
}

std::optional<SVGPoints> SVGClipperBridge::SimplifyToSingleContour(const SVGPoints& contour)
{
    if (contour.empty() || !Takes({contour}, "simplifying a contour"))
        return std::nullopt;
    Paths solution;
    const Path path = ToPath(contour, false);
    // Unlike Unite, this uses Clipper's own simplification, which also splits outlines that touch
    // themselves at a point. A figure of eight can thus yield two contours, and the one kept is
    // first in Clipper's order, not necessarily the largest.
    if (!RunClipper("simplifying a contour", [&] { ClipperLib::SimplifyPolygon(path, solution, ClipperLib::pftEvenOdd); }) || solution.empty())
        return std::nullopt;
    if (solution.size() > 1)
        LogStringMsg("SVG clipping: a contour simplified into " + std::to_string(solution.size()) + " contours; the first is kept.");
    return FromPath(solution.front(), false);
}
} // namespace VectorGraphics
