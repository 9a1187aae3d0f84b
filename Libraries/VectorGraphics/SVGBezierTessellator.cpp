/*
 * Turns curves into point lists and measures polylines. Arcs are sampled at equal angles, with a
 * count taken from the conversion's tolerance, and quadratics are raised to cubics so that one
 * subdivision serves both. AdaptiveSubdivide works apart from that tolerance: it tests chords with
 * PointLineDistance and keeps its spans in static vectors shared between calls, so two calls must
 * not run at the same time. Edge and vertex normals point to the same side of the direction of
 * travel, which gives OffsetPolyline its sign.
 */
#include "Libraries/VectorGraphics/SVGBezierTessellator.h"

#include <algorithm>
#include <cmath>

#include "Libraries/VectorGraphics/SVGCurveMath.h"
#include "Libraries/VectorGraphics/SVGPaint.h"

namespace VectorGraphics
{
using NorvaEngine::Vector2;
using Points = SVGBezierTessellator::Points;

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kDegrees = 57.29578f;

Vector2 Normalized(Vector2 v)
{
    return v.get_normalized();
}

// Shared work storage of AdaptiveSubdivide, kept between calls.
std::vector<SVGCurveSample>& WorkStack()
{
    static std::vector<SVGCurveSample> stack;
    return stack;
}

std::vector<SVGCurveSample>& Probes()
{
    static std::vector<SVGCurveSample> probes;
    return probes;
}
} // namespace

// Works in a frame centred between the endpoints and turned back by the angle, finds the ellipse's
// centre there, then the start angle and signed sweep in degrees, and samples the points in the
// original frame.
Points SVGBezierTessellator::EllipticalArc(int32_t largeArc, int32_t sweep, float x1, float y1, float rx, float ry, float angle, float x2, float y2)
{
    const float phi = angle * kPi / 180.0f;
    const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const float dx = (x1 - x2) * 0.5f, dy = (y1 - y2) * 0.5f;
    const float xp = cosPhi * dx + sinPhi * dy;
    const float yp = cosPhi * dy - sinPhi * dx;
    const float rx2 = rx * rx, ry2 = ry * ry, xp2 = xp * xp, yp2 = yp * yp;
    const double lambda = double(xp2) / double(rx2) + double(yp2) / double(ry2);
    // Radii too short to span the endpoints are enlarged together until they just reach: ends
    // (0,0) and (10,0) with both radii 3 give lambda 25/9, scale 5/3 and radii 5.
    if (lambda > 1.0)
    {
        const float scale = float(std::sqrt(lambda));
        rx *= scale;
        ry *= scale;
    }
    const float srx2 = rx * rx, sry2 = ry * ry;
    double k2 = (double(srx2) * sry2 - double(srx2) * yp2 - double(sry2) * xp2) / (double(srx2) * yp2 + double(sry2) * xp2);
    // After the enlargement the exact value is zero; rounding can take it below, where the square
    // root would give NaN.
    if (k2 < 0.0)
        k2 = 0.0;
    float k = float(std::sqrt(k2));
    // Two centres fit the same ends and radii; equal flags pick the negative root.
    if (largeArc == sweep)
        k = -k;
    const float cxp = (yp * rx / ry) * k;
    const float cyp = (-(xp * ry) / rx) * k;
    const float ux = (xp - cxp) / rx, uy = (yp - cyp) / ry;
    float theta1 = std::acos(ux / std::sqrt(ux * ux + uy * uy)) * kDegrees;
    // acos covers only 0 to 180 degrees, so the sign of uy selects the other half.
    if (uy < 0.0f)
        theta1 = -theta1;
    theta1 = std::fmod(theta1, 360.0f);
    const float vx = (-xp - cxp) / rx, vy = (-yp - cyp) / ry;
    float c = (ux * vx + uy * vy) / std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
    // Rounding can push the cosine of a half turn slightly beyond -1, where acos gives NaN, so
    // near values snap.
    if (std::fabs(c) >= 0.99999f && std::fabs(c) < 1.000009f)
        c = c > 0.0f ? 1.0f : -1.0f;
    float delta = std::acos(c) * kDegrees;
    if (ux * vy - uy * vx < 0.0f)
        delta = -delta;
    // The angle so far is the shorter way round. Sweep 1 needs a positive turn, other values a
    // negative one: with sweep 0, 90 degrees becomes -270.
    if (delta > 0.0f && sweep != 1)
        delta -= 360.0f;
    else if (delta < 0.0f && sweep == 1)
        delta += 360.0f;
    delta = std::fmod(delta, 360.0f);

    const float tolerance = SVGConversionState::Tolerance();
    // At tolerance 1 a full turn gets 100 segments and a quarter turn 25.
    float quotient = 100.0f / tolerance * std::fabs(delta) / 360.0f;
    quotient = quotient < 2.0f ? 2.0f : quotient > 100.0f ? 100.0f : quotient;
    // NaN passes the clamp; its arc is drawn with the fewest segments (its
    // points are not finite, and the tessellator leaves such contours out).
    const int32_t n = std::isnan(quotient) ? 2 : int32_t(std::nearbyint(quotient));

    const float cx = (x1 + x2) * 0.5f + cosPhi * cxp - sinPhi * cyp;
    const float cy = (y1 + y2) * 0.5f + sinPhi * cxp + cosPhi * cyp;
    Points points;
    points.reserve(size_t(n) + 1);
    for (int32_t i = 0; i <= n; ++i)
    {
        const float theta = (theta1 + delta / float(n) * float(i)) * kPi / 180.0f;
        const float cosTheta = std::cos(theta), sinTheta = std::sin(theta);
        points.push_back({cx + cosPhi * rx * cosTheta - sinPhi * ry * sinTheta, cy + sinPhi * rx * cosTheta + cosPhi * ry * sinTheta});
    }
    return points;
}

Points SVGBezierTessellator::RoundedRectangleOutline(const Vector2 (&p)[8], float rx, float ry, float angle)
{
    Points outline;
    for (int32_t corner = 0; corner < 4; ++corner)
    {
        // For the last corner the index wraps from 8 to 0, closing the outline on p[0]. Each arc
        // includes its own start, so from appears twice in a row.
        const Vector2 from = p[corner * 2 + 1], to = p[(corner * 2 + 2) % 8];
        outline.push_back(p[corner * 2]);
        outline.push_back(from);
        const Points arc = EllipticalArc(0, 1, from.x, from.y, rx, ry, angle, to.x, to.y);
        outline.insert(outline.end(), arc.begin(), arc.end());
    }
    return outline;
}

Vector2 SVGBezierTessellator::CubicPoint(float t, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    const float s = 1.0f - t;
    return p0 * (s * s * s) + p1 * (3.0f * t * s * s) + p2 * (3.0f * t * t * s) + p3 * (t * t * t);
}

Vector2 SVGBezierTessellator::QuadraticPoint(float t, Vector2 p0, Vector2 p1, Vector2 p2)
{
    const float s = 1.0f - t;
    return p0 * (s * s) + p1 * (2.0f * t * s) + p2 * (t * t);
}

Points SVGBezierTessellator::CubicCurve(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    return SVGCurveMath::SubdivideCubic(SVGConversionState::Tolerance(), p0, p1, p2, p3);
}

Points SVGBezierTessellator::QuadraticCurve(Vector2 p0, Vector2 q, Vector2 p2)
{
    // The cubic of the same shape has its controls two thirds of the way from each end to q: ends
    // (0,0) and (6,0) with q (3,3) give (2,2) and (4,2).
    return CubicCurve(p0, p0 + (q - p0) * 0.6666667f, p2 + (q - p2) * 0.6666667f, p2);
}

float SVGBezierTessellator::PointLineDistance(Vector2 a, Vector2 b, Vector2 p, float& lineLength)
{
    const Vector2 d = b - a;
    const float l2 = d.x * d.x + d.y * d.y;
    lineLength = std::sqrt(l2);
    // For a (0,0), b (4,0) and p (2,3) this is 12/16 times 4, or 3. Equal a and b give 0/0, which
    // is NaN.
    return std::fabs((d.x * (a.y - p.y) - d.y * (a.x - p.x)) / l2) * lineLength;
}

// Signed distance off the line as a fraction of the length from a to b, not a position along it: a
// (0,0), b (4,0) and p (2,3) give -0.75.
float SVGBezierTessellator::PointLineParameter(Vector2 a, Vector2 b, Vector2 p)
{
    const Vector2 d = b - a;
    return (d.x * (a.y - p.y) - d.y * (a.x - p.x)) / (d.x * d.x + d.y * d.y);
}

bool SVGBezierTessellator::PointsOnOppositeSides(Vector2 a, Vector2 b, Vector2 c, Vector2 q)
{
    const Vector2 e = q - a;
    const float e2 = e.x * e.x + e.y * e.y;
    const float sb = ((a.y - b.y) * e.x - (a.x - b.x) * e.y) / e2;
    const float sc = ((a.y - c.y) * e.x - (a.x - c.x) * e.y) / e2;
    // A point on the line from a to q makes the product zero and counts as opposite; a equal to q
    // gives NaN and so false.
    return sb * sc <= 0.0f;
}

Points SVGBezierTessellator::AdaptiveSubdivide(int32_t probeCount, bool cubic, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    // Curves with a non-finite control point have no chords to measure.
    auto finite = [](Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    if (!finite(p0) || !finite(p1) || !finite(p2) || (cubic && !finite(p3)))
        return {p0, cubic ? p3 : p2};
    auto curve = [&](float t) { return cubic ? CubicPoint(t, p0, p1, p2, p3) : QuadraticPoint(t, p0, p1, p2); };
    auto farFrom = [](Vector2 a, Vector2 b, Vector2 p) {
        float length = 0.0f;
        const float distance = PointLineDistance(a, b, p, length);
        // Negated so that the NaN of a chord without length counts as far.
        return !(distance < 1.0f);
    };
    const int32_t m = std::max(probeCount, 0);
    std::vector<SVGCurveSample>& stack = WorkStack();
    std::vector<SVGCurveSample>& probes = Probes();
    stack.clear();
    probes.clear();
    probes.reserve(size_t(m) + 1);
    SVGCurveSample start(curve(0.0f), 0.0f);
    // The stack holds the ends of spans still to do, the nearest on top and t 1 at the bottom, so
    // points come out in order of t.
    stack.emplace_back(curve(1.0f), 1.0f);
    float tStart = 0.0f, tEnd = 1.0f;
    Points result;
    // Spans are accepted without further splits once the stack is this deep
    // or this many passes ran: a degenerate curve (whose chords have no
    // length, so every distance reads as far) would split for ever.
    constexpr size_t kMaxDepth = 64;
    constexpr int32_t kMaxPasses = 8192;
    for (int32_t pass = 0;; ++pass)
    {
        const float tMid = (tEnd + tStart) * 0.5f;
        const SVGCurveSample mid(curve(tMid), tMid);
        const SVGCurveSample& top = stack.back();
        // The midpoint equals an end once no float lies between them; splitting would then make no
        // progress.
        const bool canSplit = pass < kMaxPasses && stack.size() < kMaxDepth && tMid != tStart && tMid != tEnd;
        if (canSplit && farFrom(start.point, top.point, mid.point))
        {
            stack.push_back(mid);
            tEnd = tMid;
            continue;
        }
        int32_t stoppedAt = -1;
        float u = tMid;
        for (int32_t i = 0; canSplit && i < m; ++i)
        {
            // Probes halve towards the start, at 0.25, 0.125 and so on for the span 0 to 1. They
            // catch bends the midpoint misses, such as an S curve crossing its chord there.
            u = (tStart + u) * 0.5f;
            const SVGCurveSample probe(curve(u), u);
            if (size_t(i) < probes.size())
                probes[size_t(i)] = probe;
            else
                probes.push_back(probe);
            if (farFrom(start.point, mid.point, probe.point))
            {
                stoppedAt = i;
                break;
            }
        }
        if (stoppedAt >= 0)
        {
            // Mid goes in first and the probes follow with falling t, which keeps the nearest end
            // on top.
            stack.push_back(mid);
            for (int32_t i = 0; i <= stoppedAt; ++i)
                stack.push_back(probes[size_t(i)]);
            tEnd = probes[size_t(stoppedAt)].t;
            continue;
        }
        // The span's end is left out, being the next span's start or the last point. A straight
        // curve yields three points.
        result.push_back(start.point);
        result.push_back(mid.point);
        start = stack.back();
        stack.pop_back();
        if (stack.empty())
        {
            result.push_back(start.point);
            return result;
        }
        tStart = start.t;
        tEnd = stack.back().t;
    }
}

bool SVGBezierTessellator::IsClockwise(const Points& points)
{
    if (points.size() < 2)
        return false;
    float sum = 0.0f;
    // Positive for clockwise where y grows upwards. The closing edge counts only when the list
    // repeats its first point, and a zero sum reads as clockwise.
    for (size_t i = 1; i < points.size(); ++i)
        sum += (points[i].x - points[i - 1].x) * (points[i - 1].y + points[i].y);
    return sum >= 0.0f;
}

Points SVGBezierTessellator::EdgeNormals(const Points& points)
{
    const size_t n = points.size();
    if (n < 2)
        return {};
    Points normals(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Entry i belongs to the edge ending at point i, entry 0 to the edge from the last point
        // to the first. An edge towards +x gets (0,-1).
        const Vector2 e = Normalized(i == 0 ? points[0] - points[n - 1] : points[i] - points[i - 1]);
        normals[i] = {e.y, -e.x};
    }
    return normals;
}

// Averages the normals of the two edges meeting at the point. With closed set, the list must
// repeat its first point at the end, which is why index 0 looks back to n - 2 and the last index
// ahead to 1.
Vector2 SVGBezierTessellator::VertexNormal(const Points& points, int32_t index, bool closed)
{
    const int32_t n = int32_t(points.size());
    if (n < 2 || index < 0 || index >= n)
        return {0.0f, 1.0f};
    const Vector2 c = closed && index == n - 1 ? points[0] : points[size_t(index)];
    Vector2 previous, next;
    const bool hasPrevious = index > 0 || closed;
    const bool hasNext = index < n - 1 || closed;
    if (index > 0)
        previous = points[size_t(index - 1)];
    else if (closed)
        previous = points[size_t(n - 2)];
    if (index < n - 1)
        next = points[size_t(index + 1)];
    else if (closed)
        next = points[1];
    // An open end has one neighbour; mirroring it through the point makes the normal square to
    // that single edge.
    if (!hasPrevious)
        previous = c - (next - c);
    if (!hasNext)
        next = c - (previous - c);
    const Vector2 a0 = Normalized(previous - c), b0 = Normalized(next - c);
    const Vector2 a{-a0.y, a0.x}, b{b0.y, -b0.x};
    return Normalized((a + b) / 2.0f);
}

Points SVGBezierTessellator::OffsetPolyline(const Points& points, float distance)
{
    Points moved(points);
    // Normals come from the unmoved points, so the order of moving has no effect. Distance 2
    // shifts a line running towards +x by 2 towards -y.
    for (size_t i = moved.size(); i-- > 0;)
        moved[i] = moved[i] + VertexNormal(points, int32_t(i), false) * distance;
    return moved;
}
} // namespace VectorGraphics
