/*
 * Turns Bezier curves and point lists into samples, flat pieces, bounds, lengths and thinned
 * outlines. Where a method has a 2D and a 3D overload, both run the same template from the unnamed
 * namespace, so a change there reaches both. CubicExtrema feeds CubicExtremaPoints and through it
 * CubicBounds, and it also cuts the curve for CubicLengthEstimate, while CubicPoints supplies the
 * polyline that ClosestPointOnCubic searches. The one state kept between calls is s_StepCount,
 * which SubdivideCubic resets and SubdivideStep counts up. A spline needs two calls in order:
 * CatmullRomPad, then CatmullRom on its result.
 */
#include "Libraries/VectorGraphics/SVGCurveMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace VectorGraphics
{
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

// Kept outside the recursion so that both halves of every split draw on one shared budget.
int32_t SVGCurveMath::s_StepCount = 0;

namespace
{
template<class V>
std::vector<V> Sample(int32_t count, auto point)
{
    std::vector<V> points;
    // One point would make the divisor count - 1 zero. With count = 5 the parameters are 0, 0.25,
    // 0.5, 0.75 and 1, so both ends are hit exactly.
    if (count < 2)
        return points;
    points.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        points.push_back(point(float(i) / float(count - 1)));
    return points;
}

template<class V>
V Quadratic(float t, V p0, V p1, V p2)
{
    const float s = 1.0f - t;
    return p0 * (s * s) + p1 * (2.0f * t * s) + p2 * (t * t);
}

template<class V>
V Cubic(float t, V p0, V p1, V p2, V p3)
{
    // The four weights sum to 1, and at t = 0 or t = 1 all but one are zero, which gives p0 or p3
    // itself.
    const float s = 1.0f - t;
    return p0 * (s * s * s) + p1 * (3.0f * t * s * s) + p2 * (3.0f * t * t * s) + p3 * (t * t * t);
}

Vector2 Mid(Vector2 a, Vector2 b)
{
    return (a + b) * 0.5f;
}

// Splits the curve at its middle until each piece is flat, adding one point per flat piece. The
// first half is handled by recursion and the second by the loop, so the points come out in order
// of rising t.
void SubdivideStep(std::vector<Vector2>& list, float tau, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    while (true)
    {
        // Once the budget is spent, every pending call returns here without adding a point, and
        // the rest of the curve is left to the closing p3.
        if (SVGCurveMath::s_StepCount++ >= SVGCurveMath::kMaxSubdivisionSteps)
            return;
        const Vector2 p01 = Mid(p0, p1), p12 = Mid(p1, p2), p23 = Mid(p2, p3);
        // De Casteljau's halving: m is the curve's point at t = 0.5, and p0, p01, p012, m and m,
        // p123, p23, p3 are the control points of the two halves.
        const Vector2 p012 = Mid(p01, p12), p123 = Mid(p12, p23), m = Mid(p012, p123);
        const float dx = p3.x - p0.x, dy = p3.y - p0.y;
        // Each term is a control point's distance from the chord p0-p3 times the chord's length.
        // Comparing d squared with the squared length times tau therefore asks, with no root or
        // division, whether the two distances sum to less than the tolerance. When p0 equals p3
        // both sides are 0 and the strict test fails, so a loop is split rather than taken as
        // flat.
        const float d = std::fabs((p1.x - p3.x) * dy - (p1.y - p3.y) * dx) + std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
        if (d * d < (dx * dx + dy * dy) * tau)
        {
            list.push_back(m);
            return;
        }
        // The step budget bounds the depth of this recursion.
        SubdivideStep(list, tau, p0, p01, p012, m);
        p0 = m;
        p1 = p123;
        p2 = p23;
    }
}

// Solves a*t*t + b*t + c = 0, the derivative of one coordinate of the cubic. For 0, 1, 1, 0 it
// gets a = 0, b = -6 and c = 3, so the linear branch gives t = 0.5.
void TakeRoots(std::vector<float>& roots, float p0, float p1, float p2, float p3)
{
    const float a = 3.0f * (-p0 + 3.0f * p1 - 3.0f * p2 + p3);
    const float b = 6.0f * (p0 - 2.0f * p1 + p2);
    const float c = 3.0f * (p1 - p0);
    auto take = [&](float t) {
        if (t > 0.0f && t < 1.0f)
            roots.push_back(t);
    };
    // Without a square term the quadratic formula would divide by about zero. If b vanishes too,
    // the slope is constant and there is no single turning point to take.
    if (std::fabs(a) < 1e-12f)
    {
        if (std::fabs(b) >= 1e-12f)
            take(-c / b);
        return;
    }
    const float discriminant = b * b - 4.0f * a * c;
    // A discriminant of exactly 0 puts the same root in twice: 0, 1, 0, 1 gives a = 12, b = -12, c
    // = 3 and t = 0.5 two times. Callers must accept repeats.
    if (discriminant >= 0.0f)
    {
        const float q = std::sqrt(discriminant);
        take((q - b) / (2.0f * a));
        take((-b - q) / (2.0f * a));
    }
}

template<class V>
float Length(const std::vector<V>& points)
{
    float total = 0.0f;
    for (size_t i = 1; i < points.size(); ++i)
        total += (points[i] - points[i - 1]).get_magnitude();
    return total;
}

template<class V>
std::vector<V> Pad(const std::vector<V>& points)
{
    const size_t n = points.size();
    if (n < 2)
        return {};
    std::vector<V> padded(n + 2);
    std::copy(points.begin(), points.end(), padded.begin() + 1);
    // A closed outline repeats its first point at the end, so the neighbours across the seam are
    // the second to last and the second point. An open one is extended in a straight line: 0, 10
    // becomes -10, 0, 10, 20.
    if (points.front() == points.back())
    {
        padded[0] = points[n - 2];
        padded[n + 1] = points[1];
    }
    else
    {
        padded[0] = points[0] * 2.0f - points[1];
        padded[n + 1] = points[n - 1] * 2.0f - points[n - 2];
    }
    return padded;
}

template<class V>
V Spline(const std::vector<V>& q, float t)
{
    const size_t count = q.size();
    if (count < 4)
        return V{};
    // Four neighbouring points make one segment, so count points hold count - 3 of them. With 5
    // padded points t = 0.75 gives x = 1.5, which is segment 1 at u = 0.5.
    const float x = float(count - 3) * t;
    const float segments = float(count - 4);
    // Held inside the points, also for t outside [0, 1] or NaN.
    const float start = std::isnan(x) ? 0.0f : std::clamp(std::floor(x), 0.0f, segments);
    const size_t i = size_t(start);
    const float u = std::isnan(x) ? 0.0f : x - start;
    const V q0 = q[i], q1 = q[i + 1], q2 = q[i + 2], q3 = q[i + 3];
    return (q1 * 2.0f + (q2 - q0) * u + (q0 * 2.0f - q1 * 5.0f + q2 * 4.0f - q3) * (u * u) + (q1 * 3.0f - q0 - q2 * 3.0f + q3) * (u * u * u)) * 0.5f;
}
} // namespace

std::vector<Vector2> SVGCurveMath::QuadraticPoints(int32_t count, Vector2 p0, Vector2 p1, Vector2 p2)
{
    return Sample<Vector2>(count, [&](float t) { return Quadratic(t, p0, p1, p2); });
}

std::vector<Vector3> SVGCurveMath::QuadraticPoints(int32_t count, Vector3 p0, Vector3 p1, Vector3 p2)
{
    return Sample<Vector3>(count, [&](float t) { return Quadratic(t, p0, p1, p2); });
}

std::vector<Vector2> SVGCurveMath::CubicPoints(int32_t count, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    return Sample<Vector2>(count, [&](float t) { return Cubic(t, p0, p1, p2, p3); });
}

std::vector<Vector3> SVGCurveMath::CubicPoints(int32_t count, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3)
{
    return Sample<Vector3>(count, [&](float t) { return Cubic(t, p0, p1, p2, p3); });
}

std::vector<Vector2> SVGCurveMath::SubdivideCubic(float tolerance, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    s_StepCount = 0;
    std::vector<Vector2> list;
    if (p0 == p1 && p1 == p2 && p2 == p3)
        return list;
    list.push_back(p0);
    // fmax also replaces a NaN, zero or negative tolerance by 0.01. It is squared below because
    // the flatness test compares squares.
    tolerance = std::fmax(tolerance, 0.01f);
    SubdivideStep(list, tolerance * tolerance, p0, p1, p2, p3);
    list.push_back(p3);
    return list;
}

std::vector<float> SVGCurveMath::CubicExtrema(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    std::vector<float> roots;
    TakeRoots(roots, p0.x, p1.x, p2.x, p3.x);
    TakeRoots(roots, p0.y, p1.y, p2.y, p3.y);
    // The roots of x come before those of y until sorted, and CubicLengthEstimate needs them in
    // the order the curve passes them.
    std::sort(roots.begin(), roots.end());
    return roots;
}

std::vector<Vector2> SVGCurveMath::CubicExtremaPoints(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    std::vector<Vector2> points;
    for (float t : CubicExtrema(p0, p1, p2, p3))
        points.push_back(Cubic(t, p0, p1, p2, p3));
    return points;
}

SVGBounds SVGCurveMath::CubicBounds(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    // The ends must seed the box, since the extrema lie strictly between them and a curve that
    // never turns has none.
    float minX = std::fmin(p0.x, p3.x), maxX = std::fmax(p0.x, p3.x);
    float minY = std::fmin(p0.y, p3.y), maxY = std::fmax(p0.y, p3.y);
    for (Vector2 p : CubicExtremaPoints(p0, p1, p2, p3))
    {
        minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y), maxY = std::fmax(maxY, p.y);
    }
    return SVGBounds(minX, minY, maxX, maxY);
}

// The curve lies within the hull of its control points, so this box holds it without solving for
// roots, but it can be larger than CubicBounds: y values 0, 1, 1, 0 reach 1 here and 0.75 there.
SVGBounds SVGCurveMath::CubicControlBounds(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    SVGBounds bounds = SVGBounds::empty();
    for (Vector2 p : {p0, p1, p2, p3})
        bounds.Encapsulate(p.x, p.y);
    return bounds;
}

SVGBounds SVGCurveMath::QuadraticControlBounds(Vector2 p0, Vector2 p1, Vector2 p2)
{
    SVGBounds bounds = SVGBounds::empty();
    for (Vector2 p : {p0, p1, p2})
        bounds.Encapsulate(p.x, p.y);
    return bounds;
}

// Adds the straight chords between the start, the extrema and the end, so apart from rounding the
// estimate does not exceed the true length. A repeated root only adds a chord of length 0.
float SVGCurveMath::CubicLengthEstimate(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    std::vector<float> parameters{0.0f};
    for (float t : CubicExtrema(p0, p1, p2, p3))
        parameters.push_back(t);
    parameters.push_back(1.0f);
    float total = 0.0f;
    for (size_t i = 1; i < parameters.size(); ++i)
        total += (Cubic(parameters[i], p0, p1, p2, p3) - Cubic(parameters[i - 1], p0, p1, p2, p3)).get_magnitude();
    return total;
}

float SVGCurveMath::ClosestPointOnSegment(Vector3 a, Vector3 b, Vector3 p, Vector3& closest)
{
    const Vector3 d = b - a;
    const float dd = Vector3::Dot(d, d);
    float s = Vector3::Dot(p - a, d);
    // When a equals b, s is already 0 and closest becomes a. Otherwise s is the projection as a
    // fraction of the segment: from (0,0,0) to (10,0,0), the point (4,3,0) gives 40 / 100 = 0.4
    // and a distance of 3.
    if (dd != 0.0f)
        s /= dd;
    s = std::clamp(s, 0.0f, 1.0f);
    closest = a + d * s;
    return (closest - p).get_magnitude();
}

// Measures against the sampled polyline, so precision grows with count. A count below 2 leaves no
// segment, and the result is FLT_MAX with closest at zero.
float SVGCurveMath::ClosestPointOnCubic(int32_t count, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p, Vector3& closest)
{
    closest = Vector3{};
    float best = FLT_MAX;
    const std::vector<Vector3> samples = CubicPoints(count, p0, p1, p2, p3);
    for (size_t i = 1; i < samples.size(); ++i)
    {
        Vector3 point;
        const float distance = ClosestPointOnSegment(samples[i - 1], samples[i], p, point);
        if (distance < best)
        {
            best = distance;
            closest = point;
        }
    }
    return best;
}

float SVGCurveMath::PolylineLength(const std::vector<Vector2>& points)
{
    return Length(points);
}

float SVGCurveMath::PolylineLength(const std::vector<Vector3>& points)
{
    return Length(points);
}

float SVGCurveMath::DistanceToLine(Vector2 p, Vector2 a, Vector2 b)
{
    // A vertical line has no finite slope. Otherwise the line is taken as endless in both
    // directions: for (0,5) and the line through (0,0) and (4,3), m = 0.75 and the distance is 5 /
    // 1.25 = 4.
    if (a.x == b.x)
        return std::fabs(p.x - a.x);
    const float m = (a.y - b.y) / (a.x - b.x);
    return std::fabs(p.x * m - p.y + (a.y - a.x * m)) / std::sqrt(m * m + 1.0f);
}

float SVGCurveMath::Distance(Vector2 a, Vector2 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

float SVGCurveMath::Slope(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x;
    // A vertical line gets a steep finite slope in place of a division by zero: a rise of 3 gives
    // about 30000.
    return (a.y - b.y) / (dx == 0.0f ? 0.0001f : dx);
}

std::vector<int32_t> SVGCurveMath::SimplifyIndices(const std::vector<Vector2>& points, int32_t first, int32_t last, float epsilon)
{
    const int32_t count = int32_t(std::min<size_t>(points.size(), INT32_MAX));
    if (count == 0)
        return {};
    if (last < 0 || last >= count)
        last = count - 1;
    first = std::clamp(first, 0, count - 1);
    // Two indices come back even when there is a single point, as {0, 0}.
    if (first >= last)
        return {first, last};
    // Ranges on an explicit stack: a long outline cannot run the stack out,
    // and the kept indices come out ascending as the recursive form gives them.
    std::vector<char> kept(size_t(count), 0);
    kept[size_t(first)] = kept[size_t(last)] = 1;
    std::vector<std::pair<int32_t, int32_t>> ranges{{first, last}};
    // Splitting one point off at a time (a zig-zag) would make the walk
    // quadratic; past a budget of distance tests the ranges left keep all
    // their points, so the time stays near n log n.
    size_t budget = size_t(last - first + 1) * 64;
    while (!ranges.empty())
    {
        const auto [from, to] = ranges.back();
        ranges.pop_back();
        // Tested before the subtraction below, because the unsigned budget would otherwise wrap
        // round to a huge value.
        if (size_t(to - from) > budget)
        {
            std::fill(kept.begin() + from, kept.begin() + to + 1, char(1));
            continue;
        }
        budget -= size_t(to - from);
        float dmax = 0.0f;
        int32_t k = from;
        for (int32_t i = from; i < to; ++i)
        {
            const float distance = DistanceToLine(points[size_t(i)], points[size_t(from)], points[size_t(to)]);
            if (distance > dmax)
            {
                dmax = distance;
                k = i;
            }
        }
        // A split point must lie strictly inside, or an epsilon of 0 on a
        // straight run would split at its own start for ever.
        if (dmax >= epsilon && k > from && k < to)
        {
            kept[size_t(k)] = 1;
            // The left range is pushed last and so taken first. The order does not affect how the
            // indices are sorted, as they are read from the flags at the end.
            ranges.push_back({k, to});
            ranges.push_back({from, k});
        }
    }
    std::vector<int32_t> indices;
    for (int32_t i = first; i <= last; ++i)
        if (kept[size_t(i)] != 0)
            indices.push_back(i);
    return indices;
}

std::vector<Vector2> SVGCurveMath::Simplify(const std::vector<Vector2>& points, int32_t first, int32_t last, float tolerance)
{
    std::vector<Vector2> result;
    for (int32_t index : SimplifyIndices(points, first, last, tolerance * 0.1f))
        result.push_back(points[size_t(index)]);
    return result;
}

std::vector<Vector2> SVGCurveMath::CatmullRomPad(const std::vector<Vector2>& points)
{
    return Pad(points);
}

std::vector<Vector3> SVGCurveMath::CatmullRomPad(const std::vector<Vector3>& points)
{
    return Pad(points);
}

Vector2 SVGCurveMath::CatmullRom(const std::vector<Vector2>& padded, float t)
{
    return Spline(padded, t);
}

Vector3 SVGCurveMath::CatmullRom(const std::vector<Vector3>& padded, float t)
{
    return Spline(padded, t);
}
} // namespace VectorGraphics
