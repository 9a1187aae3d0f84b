// The outline half of SVGMeshUtility: dashes, joins and caps as plain
// geometry (the mesh builders are in SVGMeshUtility.cpp).
#include <algorithm>
#include <cmath>
#include <string>

#include "Libraries/VectorGraphics/SVGMeshUtility.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGConversionBudget.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
using NorvaEngine::Vector2;

namespace
{
constexpr float kStrokePi = 3.1415927f;

float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

Vector2 OnCircle(Vector2 centre, float radius, float angle)
{
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

// Tells the caller to give up, and logs the refusal, once the two sides together pass the cap.
// BuildStrokeOutline asks after each joint as well as at the end, so a long path stops early
// instead of growing to its full size first.
bool TooManyPoints(const SVGPoints& left, const SVGPoints& right)
{
    if (left.size() + right.size() <= kMaxKernelPoints)
        return false;
    SVGConversionLog::Refused("SVG stroke: an outline holds more than " + std::to_string(kMaxKernelPoints) + " points.");
    return true;
}
} // namespace

SVGLineSegment::SVGLineSegment(Vector2 from, Vector2 to) : start(from), end(to), delta(to - from)
{
    // A segment of no length skips the division and leaves direction and normal at their initial
    // values. The normal is the direction turned a quarter turn: (1, 0) gives (0, 1). "Left" in
    // the stroke code is the side the normal points to.
    length = delta.get_magnitude();
    if (length != 0.0f)
    {
        direction = delta / length;
        normal = {-direction.y, direction.x};
    }
}

// Works in place on the caller's array and leaves an even number of entries whenever dashing stays
// true. SplitIntoDashes relies on that: it tells a dash from a gap by whether the index is even or
// odd, which an odd count would swap on each repeat.
void SVGMeshUtility::NormalizeDashArray(std::vector<float>& dashes, bool& dashing)
{
    dashing = !dashes.empty();
    if (!dashing)
        return;
    // An odd list is repeated once: {5, 3, 2} becomes {5, 3, 2, 5, 3, 2}, so 5 is a dash the first
    // time round and a gap the second. The iterators are taken after the resize because it may
    // move the storage.
    if (dashes.size() % 2 == 1)
    {
        const size_t count = dashes.size();
        dashes.resize(count * 2);
        std::copy(dashes.begin(), dashes.begin() + std::ptrdiff_t(count), dashes.begin() + std::ptrdiff_t(count));
    }
    float sum = 0.0f;
    for (float& dash : dashes)
    {
        // NaN counts as no length too.
        if (!(dash >= 0.0f))
            dash = 0.0f;
        sum += dash;
    }
    // A pattern with no length at all, or with an infinite sum, counts as no pattern, and the
    // stroke is drawn solid.
    if (sum == 0.0f || !std::isfinite(sum))
        dashing = false;
}

// Walks the path and the pattern together and returns one list of segments per dash. A dash that
// runs over a corner stays one piece: on segments of length 4 and 6 with dashes {6, 2}, the first
// piece holds all of the first segment and 2 units of the second, so the corner still gets its
// join. The path is taken by value because a closing segment may be added to it.
std::optional<std::vector<SVGSegments>> SVGMeshUtility::SplitIntoDashes(SVGSegments path, const std::vector<float>& dashes, int32_t& closeMode,
                                                                        float dashOffset, float dotLength)
{
    if (path.empty() || dashes.empty())
        return std::nullopt;
    // The closing side becomes a real segment so that the pattern runs along it too. The mode then
    // turns to open, since the pieces are separate strokes with caps of their own.
    if (closeMode == kClosed || closeMode == kClosedWhenEndsMeet)
    {
        path.emplace_back(path.back().end, path.front().start);
        closeMode = kOpen;
    }
    std::vector<SVGSegments> result;
    SVGSegments piece;
    size_t segmentCount = 0;
    // Dashes too short to move the position along (or too many of them)
    // would never end the walk.
    const size_t maxSteps = kMaxDashSegments * 4 + path.size() * 2;
    size_t steps = 0;
    size_t i = 0, k = 0;
    // x is where the current pattern entry starts, measured from the start of the current segment.
    // It goes negative when the entry began on an earlier segment or the offset is negative.
    float x = dashOffset;
    while (i < path.size())
    {
        if (++steps > maxSteps || segmentCount > kMaxDashSegments)
        {
            SVGConversionLog::Refused("SVG stroke: the dash pattern cuts the path into more than " + std::to_string(kMaxDashSegments) + " pieces.");
            return std::nullopt;
        }
        const SVGLineSegment& segment = path[i];
        const float length = segment.length;
        if (k % 2 == 1)
        {
            // A gap ends the piece in hand, even a gap of length 0. When the gap spans several
            // segments, the later rounds find the piece empty and add nothing.
            if (!piece.empty())
            {
                result.push_back(std::move(piece));
                piece.clear();
            }
        }
        else
        {
            // Only the part of the dash on this segment is kept. With x = -4, a dash of 6 and a
            // segment of length 6, a is 0 and b is 2.
            const float a = std::clamp(x, 0.0f, length), b = std::clamp(x + dashes[k], 0.0f, length);
            if (b - a > 0.0f)
            {
                piece.emplace_back(segment.start + segment.direction * a, segment.start + segment.direction * b);
                ++segmentCount;
            }
            // A dash of no length is a dot where it falls on the path (the
            // end of the last segment included, a joint only once).
            else if (dotLength > 0.0f && dashes[k] == 0.0f && length > 0.0f && x >= 0.0f && (x < length || (x == length && i + 1 == path.size())))
            {
                if (!piece.empty())
                {
                    result.push_back(std::move(piece));
                    piece.clear();
                }
                // The dot is a tiny segment centred on the position. It needs some length because
                // its direction is what turns the caps.
                const NorvaEngine::Vector2 at = segment.start + segment.direction * x;
                piece.emplace_back(at - segment.direction * (dotLength * 0.5f), at + segment.direction * (dotLength * 0.5f));
                result.push_back(std::move(piece));
                piece.clear();
                ++segmentCount;
            }
        }
        // A gap that ends where the path ends still leads to the next dash,
        // which a dot there may start.
        const bool gapToTheEnd = dotLength > 0.0f && k % 2 == 1 && i + 1 == path.size() && x + dashes[k] == length;
        // Either the entry ends within this segment and the pattern moves on, or the segment is
        // used up and the same entry carries on into the next one. On one segment of length 10
        // with dashes {3, 2} and no offset, x goes 0, 3, 5, 8 and the pieces are 0 to 3 and 5 to
        // 8.
        if (x + dashes[k] < length || gapToTheEnd)
        {
            x += dashes[k];
            k = (k + 1) % dashes.size();
        }
        else
        {
            x -= length;
            ++i;
        }
    }
    // A path that ends inside a dash has met no gap to store its last piece.
    if (!piece.empty())
        result.push_back(std::move(piece));
    return result;
}

// Builds one closed loop around the path: the start cap, the left side forwards, the end cap, then
// the right side backwards. A single segment from (0, 0) to (10, 0) with width 2 and butt caps
// gives (0, -1), (0, 1), (10, 1), (10, -1). Empty when no segment is left to stroke or there are
// too many points.
std::optional<SVGPoints> SVGMeshUtility::BuildStrokeOutline(SVGSegments s, int32_t join, int32_t cap, int32_t mode, float width, float miterLimit,
                                                            float roundDensity)
{
    if (s.empty())
        return std::nullopt;
    if (s.size() == 1)
        mode = kOpen;
    else if (mode == kClosedWhenEndsMeet)
        mode = s.front().start == s.back().end ? kClosed : kOpen;
    // In closed mode the side that returns to the start is built again below, so dropping it here
    // keeps it from being there twice. A lone segment of no length is dropped too, which leaves
    // the list empty.
    if (s.front().start == s.back().end)
        s.pop_back();
    if (s.empty())
        return std::nullopt;
    // The first segment is repeated after the closing one so that the joint loop also reaches the
    // start corner. For a triangle the list becomes AB, BC, CA, AB, with joints at B, C and A.
    if (mode == kClosed)
    {
        const SVGLineSegment closing(s.back().end, s.front().start);
        const SVGLineSegment first = s.front();
        s.push_back(closing);
        s.push_back(first);
    }

    const float w = width * 0.5f;
    // The limit is compared with the full miter length below and is at least 1. Width 2 and miter
    // limit 4 give 2 * 3 * 2 = 12.
    const float limit = std::fmax(2.0f * (miterLimit - 1.0f) * width, 1.0f);
    const float halfLimit = limit * 0.5f;
    // Arc points per round join or cap, held so a huge width cannot make
    // an outline without end.
    const float arcBase = std::fmin(width * roundDensity, kMaxArcPoints);
    SVGPoints left, right;

    // The reference is taken only after the list has its final size, since a later push could move
    // the segments.
    const SVGLineSegment& s0 = s.front();
    const Vector2 p0 = s0.start, n0 = s0.normal, d0 = s0.direction;
    // A closed stroke has no cap, so it starts with the same flat edge as a butt cap.
    if (mode == kClosed || cap == kCapButt)
    {
        left.push_back(p0 - n0 * w);
        left.push_back(p0 + n0 * w);
    }
    else if (cap == kCapSquare)
    {
        left.push_back(p0 - d0 * w - n0 * w);
        left.push_back(p0 - d0 * w + n0 * w);
    }
    else if (cap == kCapRound)
    {
        // The arc goes from the right side round behind the start to the left side. The test keeps
        // the divisor above zero; with too few arc points the cap is left flat.
        if (arcBase - 1.0f > 0.0f)
            for (float k = 0.0f; k <= arcBase; k += 1.0f)
                left.push_back(OnCircle(p0, w, std::atan2(n0.y, n0.x) + (1.0f - Clamp01(k / (arcBase - 1.0f))) * kStrokePi));
        left.push_back(p0 + n0 * w);
        right.push_back(p0 - n0 * w);
    }

    for (size_t i = 1; i < s.size(); ++i)
    {
        const SVGLineSegment& p = s[i - 1];
        const SVGLineSegment& q = s[i];
        const float c = Vector2::Dot(q.direction, p.direction);
        // Rounding can put the cosine just past ±1.
        const float theta = std::acos(std::clamp(c, -1.0f, 1.0f));
        // Negative when the path turns away from the normal, which makes the left side the outer
        // one. The join is built on the outer side, while the inner side just takes both offset
        // points.
        const float turn = Vector2::Dot(q.direction, p.normal);
        // The full miter length, twice the distance from the joint to the tip. For a right angle
        // theta is half of pi, so width 2 gives 2 / sin(45°), about 2.83, and m reaches about 1.41
        // from the joint.
        const float miter = width / std::sin((kStrokePi - theta) * 0.5f);
        const Vector2 b = ((p.normal + q.normal) * 0.5f).get_normalized();
        const Vector2 m = b * (miter * 0.5f);
        const Vector2 across{-b.y, b.x};
        const Vector2 joint = p.end;
        const Vector2 PL = p.end + p.normal * w, PR = p.end - p.normal * w;
        const Vector2 SL = q.start + q.normal * w, SR = q.start - q.normal * w;
        int32_t j = join;
        // A miter beyond its limit, or with no finite length at all, is bevelled here.
        if ((j == kJoinMiter && limit < miter) || ((j == kJoinMiter || j == kJoinClippedMiter) && !std::isfinite(miter)))
            j = kJoinBevel;
        const bool straight = c == 1.0f || c == -1.0f;
        if (j == kJoinMiter || j == kJoinClippedMiter)
        {
            if (straight)
            {
                left.insert(left.end(), {PL, SL});
                right.insert(right.end(), {PR, SR});
            }
            else if (turn < 0.0f && limit <= miter)
            {
                // The miter is cut by a line through A, square to the bisector and halfLimit from
                // the joint. Its crossings with the two outer edges replace the tip. If the plain
                // bevel already lies that far out, its corners are used instead.
                const Vector2 A = joint + b * halfLimit, T = joint + m, B = A + across;
                Vector2 x1, x2;
                IntersectLines(x1, T, PL, A, B);
                IntersectLines(x2, T, SL, A, B);
                if (((PL + SL) * 0.5f - joint).get_sqrMagnitude() >= halfLimit * halfLimit)
                    x1 = PL, x2 = SL;
                left.insert(left.end(), {x1, x2});
                right.insert(right.end(), {PR, SR});
            }
            else if (turn < 0.0f)
            {
                left.push_back(joint + m);
                right.insert(right.end(), {PR, SR});
            }
            else if (limit <= miter)
            {
                const Vector2 A = joint - b * halfLimit, T = joint - m, B = A + across;
                Vector2 x1, x2;
                IntersectLines(x1, T, SR, A, B);
                IntersectLines(x2, T, PR, A, B);
                if (((SR + PR) * 0.5f - joint).get_sqrMagnitude() >= halfLimit * halfLimit)
                    x1 = SR, x2 = PR;
                // The right side is also stored in path order, so the point on the incoming edge,
                // x2, goes first.
                right.insert(right.end(), {x2, x1});
                left.insert(left.end(), {PL, SL});
            }
            else
            {
                right.push_back(joint - m);
                left.insert(left.end(), {PL, SL});
            }
        }
        else if (j == kJoinRound)
        {
            if (c == 1.0f)
            {
                left.insert(left.end(), {PL, SL});
                right.insert(right.end(), {PR, SR});
            }
            else
            {
                // The arc gets its share of a half circle's points: with arcBase 12 a right angle
                // gets 6. At least one keeps the divisions below from dividing by zero.
                const float arcs = std::fmax(arcBase * theta / kStrokePi, 1.0f);
                const Vector2 centre = q.start;
                if (turn < 0.0f)
                {
                    left.push_back(PL);
                    right.insert(right.end(), {PR, SR});
                    const float alpha = std::atan2(p.normal.y, p.normal.x);
                    for (float k = 0.0f; k < arcs; k += 1.0f)
                        left.push_back(OnCircle(centre, w, alpha - theta * Clamp01(k / arcs)));
                    left.push_back(SL);
                }
                else
                {
                    left.insert(left.end(), {PL, SL});
                    right.push_back(PR);
                    // The angle is measured back from the outgoing segment's right side, so the
                    // arc starts at PR and ends towards SR, in path order like the rest of this
                    // side.
                    const float alpha = std::atan2(-q.normal.y, -q.normal.x);
                    for (float k = 0.0f; k < arcs; k += 1.0f)
                        right.push_back(OnCircle(centre, w, alpha - theta * Clamp01(1.0f - k / arcs)));
                    right.push_back(SR);
                }
            }
        }
        else if (j == kJoinBevel)
        {
            left.insert(left.end(), {PL, SL});
            right.insert(right.end(), {PR, SR});
        }
        if (TooManyPoints(left, right))
            return std::nullopt;
    }

    const SVGLineSegment& e = s.back();
    const Vector2 EL = e.end + e.normal * w, ER = e.end - e.normal * w;
    if (mode != kClosed)
    {
        if (cap == kCapButt)
            left.insert(left.end(), {EL, ER});
        else if (cap == kCapSquare)
            left.insert(left.end(), {EL + e.direction * w, ER + e.direction * w});
        else if (cap == kCapRound)
        {
            // ER goes to the right list, which is added in reverse, so it follows directly after
            // the arc that ends there.
            left.push_back(EL);
            right.push_back(ER);
            const Vector2 middle = (ER + EL) * 0.5f;
            if (arcBase - 1.0f > 0.0f)
                for (float k = 0.0f; k <= arcBase; k += 1.0f)
                    left.push_back(OnCircle(middle, w, std::atan2(-e.normal.y, -e.normal.x) + (1.0f - Clamp01(k / (arcBase - 1.0f))) * kStrokePi));
        }
    }
    if (join == kJoinClippedMiter || (mode == kClosed && join == kJoinMiter))
        left.insert(left.end(), {EL, ER});
    if (TooManyPoints(left, right))
        return std::nullopt;
    // Reversing the right side brings the outline back to its start and makes one loop of the two
    // sides.
    left.insert(left.end(), right.rbegin(), right.rend());
    return left;
}

// Strokes all the paths: splits them into dashes if asked, outlines each piece and collects the
// loops. A null dashes pointer means a solid stroke; otherwise the caller's array is normalized in
// place. Empty means nothing to stroke or a refusal, but the list itself can also come back with
// no outlines when each piece was skipped.
std::optional<SVGContourList> SVGMeshUtility::BuildStrokeOutlines(const std::vector<SVGSegments>& paths, int32_t join, int32_t cap,
                                                                  std::vector<float>* dashes, int32_t closeMode, float width, float miterLimit,
                                                                  float dashOffset, float roundDensity)
{
    if (paths.empty())
        return std::nullopt;
    float total = 0.0f;
    for (const SVGSegments& path : paths)
        for (const SVGLineSegment& segment : path)
            total += segment.length;
    if (total == 0.0f)
        return std::nullopt;
    bool dashing = false;
    if (dashes != nullptr)
        NormalizeDashArray(*dashes, dashing);
    std::vector<SVGSegments> pieces;
    for (const SVGSegments& path : paths)
    {
        if (path.empty())
            continue;
        if (!dashing)
        {
            pieces.push_back(path);
            continue;
        }
        // Round and square caps draw a dash of no length as a dot (butt caps
        // draw nothing there); a hundredth of the width adds no visible length.
        const float dotLength = cap == kCapButt ? 0.0f : width * 0.01f;
        std::optional<std::vector<SVGSegments>> dashed = SplitIntoDashes(path, *dashes, closeMode, dashOffset, dotLength);
        // Empty paths were skipped above, so an empty result here is a refusal, and the whole
        // stroke is given up rather than drawn in part.
        if (!dashed)
            return std::nullopt;
        for (SVGSegments& piece : *dashed)
            pieces.push_back(std::move(piece));
    }
    // The budget is charged for the pieces before any outline is built, and for the points once
    // their number is known.
    if (pieces.empty() || !SVGConversionBudget::Charge(pieces.size()))
        return std::nullopt;
    SVGContourList outlines;
    size_t points = 0;
    for (SVGSegments& piece : pieces)
    {
        std::optional<SVGPoints> outline = BuildStrokeOutline(std::move(piece), join, cap, closeMode, width, miterLimit, roundDensity);
        // A stroke narrower than its coordinates' float spacing (a width
        // of 1e-20, say) has no area to draw.
        if (!outline || outline->size() <= 1 || CoversNoArea(*outline))
            continue;
        // The cap holds for all outlines of the stroke together, on top of the check each one
        // passes by itself.
        points += outline->size();
        if (points > kMaxKernelPoints)
        {
            SVGConversionLog::Refused("SVG stroke: its outlines hold more than " + std::to_string(kMaxKernelPoints) + " points.");
            return std::nullopt;
        }
        outlines.push_back(std::move(*outline));
    }
    if (!SVGConversionBudget::Charge(points))
        return std::nullopt;
    return outlines;
}

// The point is where the two endless lines cross, even when that lies outside the given segments;
// the result tells whether it lies on both. The miter code uses only the point. For (0, 0) to (4,
// 0) and (1, -1) to (1, 1), u is 0.25, v is 0.5 and the point is (1, 0). Parallel lines give a1
// and false.
bool SVGMeshUtility::IntersectLines(Vector2& point, Vector2 a1, Vector2 a2, Vector2 b1, Vector2 b2)
{
    const Vector2 d = a2 - a1, q = b2 - b1;
    const float den = d.x * q.y - d.y * q.x;
    if (den == 0.0f)
    {
        point = a1;
        return false;
    }
    const float u = ((a1.y - b1.y) * q.x - (a1.x - b1.x) * q.y) / den;
    const float v = (d.x * (a1.y - b1.y) - d.y * (a1.x - b1.x)) / den;
    point = a1 + d * u;
    return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
}

// The signed turn from a to b by the shorter way round, in radians. The difference is first
// brought into one turn from 0 up, then anything above pi becomes negative: from 3 to -3 the
// difference of -6 becomes about 0.28, and from 0 to 4 the result is about -2.28.
float SVGMeshUtility::DeltaAngle(float a, float b)
{
    constexpr float kTurn = 6.2831855f;
    const float difference = b - a;
    const float r = difference - std::floor(difference / kTurn) * kTurn;
    return r > 3.1415927f ? r - kTurn : r;
}
} // namespace VectorGraphics
