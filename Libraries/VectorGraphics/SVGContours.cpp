/*
 * Measures contours and decides whether they are cheap enough for the polygon kernels.
 * CoversNoArea and AreFinite judge single outlines, while CrossingsWithinLimits turns all contours
 * into one list of edges and sweeps over it, counting where edges meet. Every stage of that sweep
 * has its own limit, and the costly stages are charged to the conversion budget before they run,
 * so a hopeless input is refused early.
 */
#include "Libraries/VectorGraphics/SVGContours.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGConversionBudget.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/SegmentMeeting.h"

namespace VectorGraphics
{
size_t CountPoints(const SVGContourList& contours)
{
    size_t total = 0;
    for (const SVGPoints& contour : contours)
        total += contour.size();
    return total;
}

bool CoversNoArea(const SVGPoints& outline)
{
    if (outline.size() < 3)
        return true;
    double area = 0.0, length = 0.0, largest = 0.0;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const NorvaEngine::Vector2 a = outline[i], b = outline[(i + 1) % outline.size()];
        // The shoelace sum, which comes to twice the signed area; its sign depends on the winding,
        // hence the fabs and the half at the end.
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
        length += std::hypot(double(b.x) - double(a.x), double(b.y) - double(a.y));
        largest = std::max({largest, std::fabs(double(a.x)), std::fabs(double(a.y))});
    }
    // NaN or infinite coordinates are the caller's to drop.
    if (!std::isfinite(area) || !std::isfinite(length))
        return false;
    // Roughly the gap between neighbouring floats at the outline's largest coordinate; at 1000 it
    // is about 0.00012.
    const double spacing = largest * double(FLT_EPSILON);
    // A strip 1000 long and 0.00005 high has area 0.05 against a bound of about 2000 * 0.00012 =
    // 0.24, so it counts as empty; at height 1 the area is 1000 and it does not. Equality counts
    // as empty, which catches outlines whose points all coincide at the origin.
    return std::fabs(area) * 0.5 <= length * spacing;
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
// An edge with its bounding box worked out once, since the sorting, counting and sweeping all
// compare those bounds.
struct Edge
{
    double ax, ay, bx, by;
    double minX, maxX, minY, maxY;
};
} // namespace

bool CrossingsWithinLimits(const SVGContourList& contours, const char* operation, size_t maxCrossings, size_t maxWork, size_t* meetingsOut)
{
    std::vector<Edge> edges;
    edges.reserve(CountPoints(contours));
    for (const SVGPoints& contour : contours)
        for (size_t i = 0; contour.size() > 1 && i < contour.size(); ++i)
        {
            // The modulo adds the edge that closes the contour. Edges with NaN or infinite ends
            // are left out, as NaN would break the ordering std::sort relies on.
            const NorvaEngine::Vector2 a = contour[i], b = contour[(i + 1) % contour.size()];
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
                continue;
            edges.push_back({a.x, a.y, b.x, b.y, std::min<double>(a.x, b.x), std::max<double>(a.x, b.x), std::min<double>(a.y, b.y),
                             std::max<double>(a.y, b.y)});
        }
    // Sorting the edges twice is the document's work too.
    if (!SVGConversionBudget::Charge(2 * edges.size()))
        return false;
    // A sweep along one axis tests the pairs of edges whose ranges overlap
    // along it. Those pairs are counted first (sorted starts, one binary
    // search an edge), so the sweep runs along the axis with fewer, and
    // edges that overlap too much along both are refused without a test.
    const auto sortAlong = [&edges](bool alongX) {
        std::sort(edges.begin(), edges.end(), [alongX](const Edge& e, const Edge& f) { return alongX ? e.minX < f.minX : e.minY < f.minY; });
    };
    const auto pairsAlong = [&edges](bool alongX) {
        size_t pairs = 0;
        for (size_t i = 0; i < edges.size(); ++i)
        {
            const double end = alongX ? edges[i].maxX : edges[i].maxY;
            // Needs the edges sorted along the same axis. Searching only after edge i counts each
            // pair once: ranges 0-2, 1-3 and 2-5 give 2 + 1 + 0 = 3 pairs. Ranges that merely
            // touch are included, matching the <= in the sweep.
            const auto past = std::upper_bound(edges.begin() + std::ptrdiff_t(i) + 1, edges.end(), end,
                                               [alongX](double value, const Edge& e) { return value < (alongX ? e.minX : e.minY); });
            pairs += size_t(past - edges.begin()) - i - 1;
        }
        return pairs;
    };
    // X is sorted last, so the list is already in order when the sweep runs along X, and is sorted
    // again only when Y has fewer pairs.
    sortAlong(false);
    const size_t pairsY = pairsAlong(false);
    sortAlong(true);
    const size_t pairsX = pairsAlong(true);
    if (std::min(pairsX, pairsY) > kMaxCrossingPairTests)
    {
        SVGConversionLog::Refused("SVG geometry: " + std::string(operation) + " refused; its " + std::to_string(edges.size()) +
                    " edges overlap too much to be checked.");
        return false;
    }
    if (!SVGConversionBudget::Charge(std::min(pairsX, pairsY) / SVGConversionBudget::kPairTestsPerUnit))
        return false;
    const bool alongX = pairsX <= pairsY;
    if (!alongX)
        sortAlong(false);
    size_t crossings = 0, meetings = 0;
    // Turns the limit on edges times meetings into a limit on meetings alone: 50,000,000 over
    // 10,000 edges allows 5,000. The max avoids dividing by zero when there are no edges.
    const size_t maxMeetings = maxWork / std::max<size_t>(1, edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
    {
        const Edge& e = edges[i];
        for (size_t j = i + 1; j < edges.size(); ++j)
        {
            const Edge& f = edges[j];
            const bool overlap = alongX ? f.minX <= e.maxX : f.minY <= e.maxY;
            // Later edges start no earlier than this one, so none of them can reach e either.
            if (!overlap)
                break;
            // Boxes that are apart on the other axis cannot meet, which spares the exact segment
            // test.
            const bool across = alongX ? f.minY <= e.maxY && e.minY <= f.maxY : f.minX <= e.maxX && e.minX <= f.maxX;
            if (!across)
                continue;
            const SegmentMeeting meeting = MeetingOfSegments(e.ax, e.ay, e.bx, e.by, f.ax, f.ay, f.bx, f.by);
            // A crossing counts here and again as a meeting below; a touch counts only as a
            // meeting.
            if (meeting == SegmentMeeting::kCross && ++crossings > maxCrossings)
            {
                SVGConversionLog::Refused("SVG geometry: " + std::string(operation) + " refused; its edges cross more than " + std::to_string(maxCrossings) +
                            " times.");
                return false;
            }
            if (meeting != SegmentMeeting::kApart && ++meetings > maxMeetings)
            {
                SVGConversionLog::Refused("SVG geometry: " + std::string(operation) + " refused; its " + std::to_string(edges.size()) +
                                        " edges cross or touch each other more than " + std::to_string(maxMeetings) + " times (at most " +
                                        std::to_string(maxWork) + " edges times meetings are taken).");
                return false;
            }
        }
    }
    // Written only on success; after a refusal the caller's value is unchanged.
    if (meetingsOut != nullptr)
        *meetingsOut = meetings;
    return true;
}
} // namespace VectorGraphics
