/*
 * Classifies how two segments meet from the signs of four orientation values, one for each end
 * against the other segment. Proper crossings are tested first, then shared ends, then an end
 * resting on the other segment.
 */
#include "Runtime/core/math/SegmentMeeting.h"

#include <algorithm>

namespace
{
// Twice the signed area of triangle abc, zero when c is on the line: (0,0), (2,0), (1,1) gives 2.
double SegmentOrientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether (x, y), already on the line through the edge, lies within its ends.
bool OnSegmentOfItsLine(double ax, double ay, double bx, double by, double x, double y)
{
    return x >= std::min(ax, bx) && x <= std::max(ax, bx) && y >= std::min(ay, by) && y <= std::max(ay, by);
}
} // namespace

SegmentMeeting MeetingOfSegments(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const double d1 = SegmentOrientation(ax, ay, bx, by, cx, cy), d2 = SegmentOrientation(ax, ay, bx, by, dx, dy);
    const double d3 = SegmentOrientation(cx, cy, dx, dy, ax, ay), d4 = SegmentOrientation(cx, cy, dx, dy, bx, by);
    if (((d1 > 0) != (d2 > 0) && d1 != 0 && d2 != 0) && ((d3 > 0) != (d4 > 0) && d3 != 0 && d4 != 0))
        return SegmentMeeting::kCross;
    const auto same = [](double x0, double y0, double x1, double y1) { return x0 == x1 && y0 == y1; };
    // Must come before the touch test, where a shared end would count as lying on the other edge.
    if (same(ax, ay, cx, cy) || same(ax, ay, dx, dy) || same(bx, by, cx, cy) || same(bx, by, dx, dy))
        return SegmentMeeting::kApart;
    if ((d1 == 0 && OnSegmentOfItsLine(ax, ay, bx, by, cx, cy)) || (d2 == 0 && OnSegmentOfItsLine(ax, ay, bx, by, dx, dy)) ||
        (d3 == 0 && OnSegmentOfItsLine(cx, cy, dx, dy, ax, ay)) || (d4 == 0 && OnSegmentOfItsLine(cx, cy, dx, dy, bx, by)))
        return SegmentMeeting::kTouch;
    return SegmentMeeting::kApart;
}
