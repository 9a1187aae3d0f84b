#pragma once
// Where two straight edges of a plane meet. Polygon tessellation pays for
// both kinds of meeting: it splits the edges at each crossing, and at each
// end lying on another edge, as where edges run along each other; so the
// callers that hand it outside geometry count both first.

enum class SegmentMeeting
{
    kApart,
    // Each edge passes through the inside of the other.
    kCross,
    // An end of one lies on the other without being one of its ends.
    kTouch,
};

// Edges (ax, ay)-(bx, by) and (cx, cy)-(dx, dy); edges that only share an end
// (a contour's neighbours) are apart.
SegmentMeeting MeetingOfSegments(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);
