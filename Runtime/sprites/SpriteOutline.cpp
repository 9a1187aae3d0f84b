/*
 * Turns the alpha channel of an RGBA image into simplified closed outlines and a triangle list.
 * Generate marks pixel corners in two equal bit grids, then walks one loop at a time in the
 * working grid and flips that loop's inside there, so that holes surface as later loops and the
 * second grid tells the two kinds apart. A loop becomes a path that drops staircase points, moves
 * along its normals by the offset and keeps that result as the starting point of simplification.
 * Simplification waits until tracing has ended, because an automatic detail depends on the total
 * area and point count. GetBounds and Triangulate read the finished paths, so Generate has to run
 * before them.
 */
#include "Runtime/sprites/SpriteOutline.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <vector>

namespace
{
// Neighbour order of tracing; a vector's direction code is the position
// after its sign pair here.
const int kNeighbours[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

int Sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

// -1 for the zero vector.
int DirectionCode(float dx, float dy)
{
    // Only the signs count, so (3, 1) and (1, 1) share a code. (-1, 0) sits at position 0 and
    // gives 1, while (-1, 1) sits at position 7 and wraps to 0.
    const int sx = Sign(dx), sy = Sign(dy);
    if (sx == 0 && sy == 0)
        return -1;
    for (int i = 0; i < 8; ++i)
        if (kNeighbours[i][0] == sx && kNeighbours[i][1] == sy)
            return (i + 1) % 8;
    return -1;
}

// Copies the bytes through memcpy, since reading a float through an integer pointer would break
// the aliasing rules.
int32_t FloatBits(float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

// Compares bit patterns, so the tolerance is ten representable floats and scales with the target.
// Around 1 that is roughly a millionth, but around 0 it admits just the tiniest denormals, in
// effect zero itself. The difference is taken in 64 bits because patterns of opposite sign could
// overflow 32.
bool NearlyBits(float v, float target)
{
    const int64_t d = int64_t(FloatBits(v)) - int64_t(FloatBits(target));
    return d >= -10 && d <= 10;
}

Vector2f Pos(const OutlinePoint& p)
{
    return Vector2f(p.x, p.y);
}

// Projects p onto the segment and clamps the parameter to its ends, so a point past an end is
// measured to that end and not to the endless line. A segment of zero length gives the distance to
// a.
float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}
} // namespace

// ---- Bit grid -----------------------------------------------------------------------------------

bool OutlineBitGrid::Resize(int width, int height)
{
    // The size stays 0 x 0 until the words are allocated, so a failed call leaves an empty grid
    // and not a size without storage behind it. An empty size counts as success.
    m_Width = m_Height = 0;
    m_Words.clear();
    if (width <= 0 || height <= 0)
        return true;
    // The product is formed in 64 bits, as two large ints could overflow, and rounded up to whole
    // words: 33 bits take 2 words.
    const uint64_t bits = uint64_t(width) * uint64_t(height);
    if (!m_Words.resize_filled(size_t((bits + 31) / 32), 0u))
        return false;
    m_Width = width;
    m_Height = height;
    return true;
}

// Positions outside read as clear. Tracing relies on this when it probes neighbours of corners on
// the border, such as x = -1.
bool OutlineBitGrid::Get(int x, int y) const
{
    if (!Inside(x, y))
        return false;
    const uint64_t i = uint64_t(x) + uint64_t(y) * uint64_t(m_Width);
    return (m_Words[size_t(i / 32)] >> (i % 32)) & 1u;
}

void OutlineBitGrid::Set(int x, int y, bool value)
{
    if (!Inside(x, y))
        return;
    const uint64_t i = uint64_t(x) + uint64_t(y) * uint64_t(m_Width);
    uint32_t& word = m_Words[size_t(i / 32)];
    word = value ? (word | (1u << (i % 32))) : (word & ~(1u << (i % 32)));
}

void OutlineBitGrid::Toggle(int x, int y)
{
    if (!Inside(x, y))
        return;
    const uint64_t i = uint64_t(x) + uint64_t(y) * uint64_t(m_Width);
    m_Words[size_t(i / 32)] ^= 1u << (i % 32);
}

// Returns the row-major index x + y * width of the first set bit at or after from, or -1. The
// caller's counter goes up by one for each word read, which makes it a measure of work and not of
// bits.
int64_t OutlineBitGrid::FindFirstSet(int64_t from, int64_t& visited) const
{
    if (from < 0)
        from = 0;
    for (size_t w = size_t(from / 32); w < m_Words.size(); ++w)
    {
        // Starting at 35, word 1 is masked with ~0u << 3, which hides bits 32 to 34. The test
        // against zero below is required, because __builtin_ctz is undefined for 0.
        ++visited;
        // Bits before from in the first word are not looked at.
        const uint32_t bits = w == size_t(from / 32) ? m_Words[w] & (~0u << (from % 32)) : m_Words[w];
        if (bits != 0)
            return int64_t(w * 32 + size_t(__builtin_ctz(bits)));
    }
    return -1;
}

// ---- Paths ------------------------------------------------------------------------------------------

OutlinePath::OutlinePath(const dynamic_array<Vector2f>& traced, int w, int h, int32_t t, float a, float offset) : width(w), height(h), type(t), area(a)
{
    const int n = int(traced.size());
    if (n == 0)
        return;
    // Staircase reduction: runs of edges in one direction or its two
    // neighbours (at most two of them) collapse to their end corners.
    // Without room for the marks the path stays empty.
    dynamic_array<uint8_t> corner(kMemTempAlloc);
    if (!corner.resize_filled(size_t(n), 0))
        return;
    // Point 0 is a corner whatever its direction, so the list of corners is never empty and the
    // last span has one to close on.
    corner[0] = 1;
    int first = -1;
    uint32_t seen = 0;
    for (int i = 0; i < n; ++i)
    {
        const Vector2f& p = traced[size_t(i)];
        const Vector2f& q = traced[size_t((i + 1) % n)];
        const int code = DirectionCode(p.x - q.x, p.y - q.y);
        if (code < 0)
            continue;
        if (first < 0)
        {
            first = code;
            seen = 1u << code;
            continue;
        }
        // A run goes on while its edges use the first code and one code next to it. With first 1,
        // the codes 1, 2, 1, 2 stay one run; a following 0 is also next to 1 but is the third code
        // seen, so it starts a new run at that point.
        seen |= 1u << code;
        const bool near = code == first || code == (first + 1) % 8 || code == (first + 7) % 8;
        if (near && __builtin_popcount(seen) < 3)
            continue;
        corner[size_t(i)] = 1;
        first = code;
        seen = 1u << code;
    }
    dynamic_array<int> corners(kMemTempAlloc);
    for (int i = 0; i < n; ++i)
        if (corner[size_t(i)])
            corners.push_back(i);

    // Between corners the points farther than half a step from the chord
    // are kept, found by subdivision (an explicit stack, no recursion).
    dynamic_array<uint8_t> keep(kMemTempAlloc);
    if (!keep.resize_filled(size_t(n), 0))
        return;
    // A stretch of the loop still to be checked against the straight line between its two ends.
    struct Span
    {
        int s, t; // t may pass n: indices are taken modulo n
    };
    dynamic_array<Span> stack(kMemTempAlloc);
    for (size_t c = 0; c < corners.size(); ++c)
    {
        const int s = corners[c];
        // The last span runs on to the first corner one lap later. With corners 0 and 6 of 10
        // points, the spans are 0 to 6 and 6 to 10, and index 10 reads point 0.
        const int t = c + 1 < corners.size() ? corners[c + 1] : corners[0] + n;
        keep[size_t(t % n)] = 1;
        stack.push_back(Span{s, t});
        while (!stack.empty())
        {
            const Span span = stack.back();
            stack.pop_back();
            const Vector2f& ps = traced[size_t(span.s % n)];
            const Vector2f& pt = traced[size_t(span.t % n)];
            // Line through both ends, left unnormalised: la * x + lb * y + lc is the distance
            // times the chord length.
            const float la = ps.y - pt.y, lb = pt.x - ps.x, lc = -(la * ps.x + lb * ps.y);
            float best = -1.0f;
            int bestIndex = -1;
            for (int k = span.s + 1; k < span.t; ++k)
            {
                const Vector2f& p = traced[size_t(k % n)];
                const float d = std::fabs(la * p.x + lb * p.y + lc);
                if (d > best)
                {
                    best = d;
                    bestIndex = k;
                }
            }
            // Dividing both sides by the larger of |la| and |lb| shows that the deviation is
            // measured along one axis. For the chord (0, 0) to (4, 0) the limit is 2; the point
            // (2, 1) yields 4 and is kept, being a whole step off.
            if (bestIndex >= 0 && best > 0.5f * std::max(std::fabs(la), std::fabs(lb)))
            {
                keep[size_t(bestIndex % n)] = 1;
                stack.push_back(Span{bestIndex, span.t});
                stack.push_back(Span{span.s, bestIndex});
            }
        }
    }
    for (int i = 0; i < n; ++i)
        if (keep[size_t(i)])
        {
            OutlinePoint point;
            point.x = traced[size_t(i)].x;
            point.y = traced[size_t(i)].y;
            points.push_back(point);
        }
    // The normals are finished for the whole loop before a point moves, because each one is
    // computed from the positions of both neighbours.
    for (int i = 0; i < int(points.size()); ++i)
        UpdateNormal(i);
    for (OutlinePoint& p : points)
    {
        p.x += offset * p.nx;
        p.y += offset * p.ny;
    }
    // The box is taken after the offset and clamped to the image, while the points themselves may
    // lie outside it. ClipToBounds later cuts to this box. The saved copy holds the offset points,
    // so Simplify can start over with another detail without applying the offset twice.
    UpdateBounds();
    saved = points;
}

// The second modulo handles negative input: with 4 points, -1 becomes 3. The path must not be
// empty, or this divides by zero.
int OutlinePath::Wrap(int i) const
{
    const int n = int(points.size());
    return ((i % n) + n) % n;
}

// The box is clamped to the size and so has to be recomputed with it. The points are left as they
// are.
void OutlinePath::SetSize(int w, int h)
{
    width = w;
    height = h;
    UpdateBounds();
}

void OutlinePath::UpdateBounds()
{
    if (points.empty())
    {
        minX = minY = maxX = maxY = 0.0f;
        return;
    }
    minX = maxX = points[0].x;
    minY = maxY = points[0].y;
    for (const OutlinePoint& p : points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    minX = std::clamp(minX, 0.0f, float(width));
    maxX = std::clamp(maxX, 0.0f, float(width));
    minY = std::clamp(minY, 0.0f, float(height));
    maxY = std::clamp(maxY, 0.0f, float(height));
}

// Adds the unit vectors to the right of the incoming and outgoing edge and normalises the sum.
// Outer loops run with positive area and holes with negative area, so the normal points away from
// the solid in both: a positive offset grows an outer loop and narrows a hole. At corner (1, 0) of
// the unit square the result is (0.71, -0.71).
void OutlinePath::UpdateNormal(int i)
{
    OutlinePoint& q = points[size_t(i)];
    const OutlinePoint& p = points[size_t(Wrap(i - 1))];
    const OutlinePoint& nx = points[size_t(Wrap(i + 1))];
    float sx = 0.0f, sy = 0.0f;
    const float edges[2][2] = {{q.x - p.x, q.y - p.y}, {nx.x - q.x, nx.y - q.y}};
    for (const auto& e : edges)
    {
        const float len = std::sqrt(e[0] * e[0] + e[1] * e[1]);
        // Edges of almost no length add nothing, which avoids a division by zero. If both are that
        // short, or their normals cancel, the normal becomes (0, 0) and the offset leaves the
        // point in place.
        if (len > 0.00001f)
        {
            sx += e[1] / len;
            sy += -e[0] / len;
        }
    }
    const float len = std::sqrt(sx * sx + sy * sy);
    q.nx = len > 0.00001f ? sx / len : 0.0f;
    q.ny = len > 0.00001f ? sy / len : 0.0f;
}

// Tells on which side of the chord from P to N the point lies. The value is 1 on the solid side,
// where cutting the corner adds area, and -1 where the point sticks out of the solid. The corner
// (1, 0) of the unit square, between (0, 0) and (1, 1), gives k = -1 and therefore -1.
void OutlinePath::UpdateConvexity(int i)
{
    const OutlinePoint& P = points[size_t(Wrap(i - 1))];
    OutlinePoint& Q = points[size_t(i)];
    const OutlinePoint& N = points[size_t(Wrap(i + 1))];
    const float k = (P.y - N.y) * (Q.x - P.x) + (N.x - P.x) * (Q.y - P.y);
    // For a point exactly on the chord the direction of the chord decides: 1 if it runs towards
    // larger y, or towards smaller x at equal y, otherwise -1.
    const bool convex = k > 0.0f || (k == 0.0f && ((P.y - N.y) == 0.0f ? (N.x - P.x) < 0.0f : (P.y - N.y) < 0.0f));
    Q.convexity = convex ? 1 : -1;
}

// Cost of dropping the point and joining its neighbours directly: twice the area of the triangle
// P, Q, N. For (0, 0), (2, 1), (4, 0) that is 4. A negative cost marks a point that
// CollapseCheapest must pass over.
void OutlinePath::ConvexCost(int i)
{
    const OutlinePoint& P = points[size_t(Wrap(i - 1))];
    OutlinePoint& Q = points[size_t(i)];
    const OutlinePoint& N = points[size_t(Wrap(i + 1))];
    const float k2 = (N.x - P.x) * (Q.y - P.y) - (P.y - N.y) * (P.x - Q.x);
    if (k2 >= 0.0f)
    {
        Q.cost = k2;
        Q.offsetParameter = 0.0f;
    }
    else
        Q.cost = -1.0f;
}

// Cost of dropping a point that sticks out. Joining its neighbours would cut into the solid, so
// both neighbours move out along their normals by a common distance until the new edge passes
// through the dropped point. The cost stays -1 where no such distance is found.
void OutlinePath::ConcaveCost(int i)
{
    OutlinePoint& Q = points[size_t(i)];
    Q.cost = -1.0f;
    // Two neighbours on either side take part, so five different points are needed.
    if (points.size() <= 4)
        return;
    const OutlinePoint& P = points[size_t(Wrap(i - 1))];
    const OutlinePoint& N = points[size_t(Wrap(i + 1))];
    // Neighbour normals that are perpendicular, further apart than that, or equal to within
    // rounding are not collapsed.
    const float dot = P.nx * N.nx + P.ny * N.ny;
    if (dot < 0.0f || NearlyBits(dot, 0.0f) || NearlyBits(dot, 1.0f))
        return;
    // The distance J solves F * J * J - G * J + H = 0. For P (0, 0), Q (2, -1), N (4, 0) with
    // normals (-0.6, -0.8) and (0.6, -0.8), F is -0.96, G is 2 and H is 4. The roots are -3.33 and
    // 1.25, and 1.25 moves the neighbours to (-0.75, -1) and (4.75, -1), level with Q.
    const float F = P.ny * N.nx - N.ny * P.nx;
    const float G = P.ny * (P.x - N.x) - (P.y - N.y) * P.nx + ((N.nx - P.nx) * (Q.y - P.y) - (N.ny - P.ny) * (Q.x - P.x));
    const float H = (P.x - N.x) * (Q.y - P.y) - (P.y - N.y) * (Q.x - P.x);
    float J;
    // With F near zero the equation is linear and J is H / G. Dividing by F would blow up here.
    if (std::fabs(F) < 0.00001f)
    {
        if (std::fabs(G) <= 0.00001f)
            return;
        J = H / G > -1.0f ? H / G : -1.0f;
    }
    else
    {
        const float disc = G * G - 4.0f * F * H;
        if (disc < 0.0f)
            return;
        const float root = std::sqrt(disc);
        const float r1 = (G + root) * 0.5f / F, r2 = (G - root) * 0.5f / F;
        // Of two positive roots the smaller moves the neighbours least. Otherwise the larger is
        // taken, and the test below rejects it if it is negative.
        J = (r1 > 0.0f && r2 > 0.0f) ? std::min(r1, r2) : std::max(r1, r2);
    }
    const bool zero = J >= 0.0f && FloatBits(J) <= 10;
    if (!(J > 0.0f) && !zero)
        return;
    const OutlinePoint& PP = points[size_t(Wrap(i - 2))];
    const OutlinePoint& NN = points[size_t(Wrap(i + 2))];
    const float px = P.x + J * P.nx, py = P.y + J * P.ny;
    const float nx = N.x + J * N.nx, ny = N.y + J * N.ny;
    // Sums twice the signed areas of four triangles, those that each moved neighbour forms with
    // its old position and Q, and with its old position and the next point outwards. This is the
    // area the collapse adds.
    Q.cost = (N.y - Q.y) * (nx - Q.x) - (Q.x - N.x) * (Q.y - ny) + (Q.x - px) * (P.y - py) - (px - P.x) * (py - Q.y) +
             (px - PP.x) * (P.y - PP.y) - (PP.x - P.x) * (PP.y - py) + (N.y - ny) * (NN.x - nx) - (nx - N.x) * (ny - NN.y);
    Q.offsetParameter = J;
}

// Tests a proposed edge against the current outline. Edges that share an exact end position with
// it are skipped, since they would otherwise count as crossing at the common corner. Nearly
// parallel edges are skipped as well, because the division by their cross product would be
// meaningless.
bool OutlinePath::SegmentCrossesOutline(const Vector2f& a, const Vector2f& b) const
{
    const int n = int(points.size());
    for (int i = 0; i < n; ++i)
    {
        const OutlinePoint& c = points[size_t(Wrap(i - 1))];
        const OutlinePoint& d = points[size_t(i)];
        const bool shares = (c.x == a.x && c.y == a.y) || (c.x == b.x && c.y == b.y) || (d.x == a.x && d.y == a.y) || (d.x == b.x && d.y == b.y);
        if (shares)
            continue;
        const double rx = double(b.x) - a.x, ry = double(b.y) - a.y;
        const double sx = double(d.x) - c.x, sy = double(d.y) - c.y;
        const double cross = rx * sy - ry * sx;
        if (std::fabs(cross) < 0.00001)
            continue;
        const double qx = double(c.x) - a.x, qy = double(c.y) - a.y;
        // t is the position of the meeting point along a to b and u the one along the outline
        // edge. Both must lie in 0 to 1, ends included.
        const double t = (qx * sy - qy * sx) / cross;
        const double u = (qx * ry - qy * rx) / cross;
        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0)
            return true;
    }
    return false;
}

// Removes the one point with the lowest total cost whose removal makes no new edge cross the
// outline. Returns false if there are fewer than five points or no candidate is left. On success,
// work holds the points whose costs have to be computed again before the next call.
bool OutlinePath::CollapseCheapest()
{
    const int n = int(points.size());
    if (n < 5)
        return false;
    // A candidate that would cross the outline gets cost -1 and the search starts over, so a point
    // is tried at most once per call. The mark lasts until a collapse nearby has its cost
    // recomputed.
    for (int attempt = 0; attempt < n; ++attempt)
    {
        int best = -1;
        float bestCost = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const OutlinePoint& p = points[size_t(i)];
            if (p.cost < 0.0f)
                continue;
            const float c = p.cost + p.accumulatedCost;
            if (best < 0 || c < bestCost)
            {
                best = i;
                bestCost = c;
            }
        }
        if (best < 0)
            return false;
        OutlinePoint& q = points[size_t(best)];
        const int ip = Wrap(best - 1), in = Wrap(best + 1);
        OutlinePoint& P = points[size_t(ip)];
        OutlinePoint& N = points[size_t(in)];
        work.clear();
        if (q.convexity < 0)
        {
            // Three new edges arise here, from the second point before to the second point after.
            // All are checked before a neighbour is moved, so a rejected collapse changes no
            // position.
            const int ipp = Wrap(best - 2), inn = Wrap(best + 2);
            const Vector2f p2(P.x + q.offsetParameter * P.nx, P.y + q.offsetParameter * P.ny);
            const Vector2f n2(N.x + q.offsetParameter * N.nx, N.y + q.offsetParameter * N.ny);
            if (SegmentCrossesOutline(Pos(points[size_t(ipp)]), p2) || SegmentCrossesOutline(p2, n2) ||
                SegmentCrossesOutline(n2, Pos(points[size_t(inn)])))
            {
                q.cost = -1.0f;
                continue;
            }
            P.x = p2.x;
            P.y = p2.y;
            N.x = n2.x;
            N.y = n2.y;
            work.push_back(ipp);
            work.push_back(ip);
            work.push_back(in);
            work.push_back(inn);
        }
        else
        {
            if (SegmentCrossesOutline(Pos(P), Pos(N)))
            {
                q.cost = -1.0f;
                continue;
            }
            work.push_back(ip);
            work.push_back(in);
        }
        // The neighbours inherit the cost, which makes further removals at the same place dearer
        // and spreads them along the outline. This has to come before the erase, which invalidates
        // the references P, N and q.
        P.accumulatedCost += q.cost;
        N.accumulatedCost += q.cost;
        points.erase(points.begin() + best);
        // Indices behind the erased point have moved down by one. With point 3 erased, an entry 4
        // becomes 3 and an entry 2 stays.
        for (int32_t& index : work)
            if (index > best)
                --index;
        return true;
    }
    return false;
}

// Cuts the closed loop against the four sides of its box in turn, each pass working on the result
// of the one before. Points exactly on a side count as inside.
void OutlinePath::ClipToBounds()
{
    struct Side
    {
        int axis;      // 0 x, 1 y
        float limit;
        bool keepAbove;
    };
    const Side sides[4] = {{0, minX, true}, {0, maxX, false}, {1, minY, true}, {1, maxY, false}};
    for (const Side& side : sides)
    {
        if (points.empty())
            return;
        auto inside = [&](const OutlinePoint& p) {
            const float v = side.axis == 0 ? p.x : p.y;
            return side.keepAbove ? v >= side.limit : v <= side.limit;
        };
        dynamic_array<OutlinePoint> out(kMemTempAlloc);
        const size_t n = points.size();
        for (size_t i = 0; i < n; ++i)
        {
            const OutlinePoint& cur = points[i];
            const OutlinePoint& prev = points[(i + n - 1) % n];
            const bool curIn = inside(cur), prevIn = inside(prev);
            if (curIn != prevIn)
            {
                // The crossing takes its other fields from the current point and is put out before
                // it, which keeps the loop in order. Its coordinate on the clipped axis is set to
                // the limit itself, so rounding cannot leave it slightly outside.
                OutlinePoint crossing = cur;
                if (side.axis == 0)
                {
                    crossing.x = side.limit;
                    crossing.y = prev.x == cur.x ? cur.y
                                                 : float(double(prev.y) + (double(cur.y) - prev.y) * (double(side.limit) - prev.x) / (double(cur.x) - prev.x));
                }
                else
                {
                    crossing.y = side.limit;
                    crossing.x = prev.x == cur.x ? cur.x
                                                 : float(double(prev.x) + (double(cur.x) - prev.x) * (double(side.limit) - prev.y) / (double(cur.y) - prev.y));
                }
                out.push_back(crossing);
            }
            if (curIn)
                out.push_back(cur);
        }
        points = std::move(out);
    }
}

// Rebuilds the loop from a few of its points, starting with two far apart and adding one per
// round. The kept points are not moved and stay in loop order.
void OutlinePath::InsertFarthestPoints(int target)
{
    const int n = int(points.size());
    auto dist2 = [&](int a, int b) {
        const float dx = points[size_t(a)].x - points[size_t(b)].x, dy = points[size_t(a)].y - points[size_t(b)].y;
        return dx * dx + dy * dy;
    };
    // d is the point farthest from point 0 and e the one farthest from d; on equal distance the
    // later index wins. They divide the loop into two arcs.
    int d = 0;
    for (int i = 0; i < n; ++i)
        if (dist2(i, 0) >= dist2(d, 0))
            d = i;
    int e = d;
    for (int i = 0; i < n; ++i)
        if (dist2(i, d) >= dist2(e, d))
            e = i;
    // Without room for the marks the path keeps the points it has.
    dynamic_array<uint8_t> keep(kMemTempAlloc);
    if (!keep.resize_filled(size_t(n), 0))
        return;
    keep[size_t(d)] = keep[size_t(e)] = 1;
    // An arc from start to end in loop order, with its point farthest from the chord. The heap
    // takes the arc with the most points first, not the one with the largest deviation.
    struct Split
    {
        int start, end, split, span;
        bool operator<(const Split& other) const { return span < other.span; }
    };
    auto findSplit = [&](int start, int end) {
        // The span is counted around the loop: from 8 to 2 among 10 points it is 4. Equal ends
        // give span 0, for which split stays -1 and the arc is not queued.
        Split s{start, end, -1, ((end - start) % n + n) % n};
        float best = -1.0f;
        const Vector2f a = Pos(points[size_t(start)]), b = Pos(points[size_t(end)]);
        for (int k = 0; k < s.span; ++k)
        {
            const int i = (start + k) % n;
            const float dd = DistanceToSegment(Pos(points[size_t(i)]), a, b);
            if (dd >= best)
            {
                best = dd;
                s.split = i;
            }
        }
        return s;
    };
    std::priority_queue<Split> heap;
    for (const Split& s : {findSplit(d, e), findSplit(e, d)})
        if (s.split >= 0)
            heap.push(s);
    // Together with the two starting points this keeps target points, as 8 rounds for a target of
    // 10. Any target below 5 gets two rounds and thus four points.
    const int rounds = target < 5 ? 2 : target - 2;
    for (int r = 0; r < rounds && !heap.empty(); ++r)
    {
        const Split s = heap.top();
        heap.pop();
        keep[size_t(s.split)] = 1;
        for (const Split& half : {findSplit(s.start, s.split), findSplit(s.split, s.end)})
            if (half.split >= 0)
                heap.push(half);
    }
    dynamic_array<OutlinePoint> kept(kMemTempAlloc);
    for (int i = 0; i < n; ++i)
        if (keep[size_t(i)])
            kept.push_back(points[size_t(i)]);
    points = std::move(kept);
}

// Starts again from the saved points, so calls do not build on each other. Method 1 collapses
// points by cost, other values pick farthest points. Paths of four points or fewer are not
// reduced. The box is not updated and keeps describing the path before simplification.
void OutlinePath::Simplify(int method, float detail)
{
    points = saved;
    if (points.size() > 4)
    {
        // A higher detail leaves fewer points: with 20 points, 0.25 aims for 15 and 0.75 for 5.
        int target = int((detail < 0.0f ? 1.0f : 1.0f - std::min(detail, 1.0f)) * float(points.size()));
        if (method == 1)
        {
            target = std::max(target, 5);
            for (OutlinePoint& p : points)
            {
                p.accumulatedCost = 0.0f;
                p.cost = 0.0f;
            }
            work.clear();
            for (int i = 0; i < int(points.size()); ++i)
                work.push_back(i);
            for (;;)
            {
                // The first round covers the whole loop, later ones just the points next to the
                // last collapse. The normal comes first because the costs are computed from
                // normals, and convexity comes next because it selects the cost.
                for (int32_t i : work)
                {
                    UpdateNormal(i);
                    UpdateConvexity(i);
                    if (points[size_t(i)].convexity < 0)
                        ConcaveCost(i);
                    else
                        ConvexCost(i);
                }
                work.clear();
                // The count is taken before the collapse, so the round that starts at the target
                // still removes a point. At the lowest target of 5 this can end in four points.
                const int before = int(points.size());
                if (!CollapseCheapest() || before <= target)
                    break;
            }
        }
        else
            InsertFarthestPoints(target);
    }
    // Collapsing can push points of an outer loop beyond the box, so they are cut back to it here.
    if (method == 1 && type == kOuter)
        ClipToBounds();
}

void OutlinePath::RemoveCollinearPoints()
{
    auto collinear = [](const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b) {
        return DistanceToSegment(Pos(p), Pos(a), Pos(b)) < 0.0001f;
    };
    // After an erase the index stays, so the next point is tested against the same predecessor.
    // Duplicates go too, being at distance 0, while the tip of a spike stays because the distance
    // is to the segment.
    for (size_t i = 1; i + 1 < points.size();)
    {
        if (collinear(points[i], points[i - 1], points[i + 1]))
            points.erase(points.begin() + i);
        else
            ++i;
    }
    // The loop above leaves out both ends, whose neighbours lie across the seam. They are removed
    // only from three points up.
    if (points.size() >= 3 && collinear(points[0], points[points.size() - 1], points[1]))
        points.erase(points.begin());
    if (points.size() >= 3 && collinear(points[points.size() - 1], points[points.size() - 2], points[0]))
        points.pop_back();
}

// Works on a copy, so the stored path keeps its points. An index out of range yields a path
// without points.
OutlinePath CopyOutlinePathWithoutCollinearPoints(const dynamic_array<OutlinePath>& paths, int index)
{
    OutlinePath copy;
    if (index < 0 || size_t(index) >= paths.size())
        return copy;
    const OutlinePath& source = paths[size_t(index)];
    copy.points = source.points;
    copy.width = source.width;
    copy.height = source.height;
    copy.type = source.type;
    copy.area = source.area;
    copy.minX = source.minX;
    copy.minY = source.minY;
    copy.maxX = source.maxX;
    copy.maxY = source.maxY;
    copy.saved = source.saved;
    copy.RemoveCollinearPoints();
    return copy;
}

// ---- Generator ------------------------------------------------------------------------------------

bool OutlineGenerator::BuildGrid(const uint8_t* rgba, int width, int height, int alphaTolerance, int extrude, OutlineBitGrid& grid)
{
    const size_t count = size_t(width) * size_t(height);
    dynamic_array<uint8_t> mask(kMemTempAlloc);
    if (!mask.resize_filled(count, 0))
        return false;
    for (size_t i = 0; i < count; ++i)
        mask[i] = rgba[i * 4 + 3] > alphaTolerance ? 1 : 0;
    if (extrude != 0)
    {
        // City-block distance to the nearest set pixel in two passes.
        dynamic_array<int32_t> distance(kMemTempAlloc);
        if (!distance.resize_filled(count, 0))
            return false;
        // Larger than the greatest possible distance of width - 1 + height - 1, so it stands for
        // not reached yet. The first pass carries distances from above and the left, the second
        // from below and the right, and both are needed to cover the four directions.
        const int32_t far = width + height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t i = size_t(y) * width + x;
                int32_t d = mask[i] ? 0 : far;
                if (!mask[i])
                {
                    if (y > 0)
                        d = std::min(d, distance[i - size_t(width)] + 1);
                    if (x > 0)
                        d = std::min(d, distance[i - 1] + 1);
                }
                distance[i] = d;
            }
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
            {
                const size_t i = size_t(y) * width + x;
                int32_t d = distance[i];
                if (y + 1 < height)
                    d = std::min(d, distance[i + size_t(width)] + 1);
                if (x + 1 < width)
                    d = std::min(d, distance[i + 1] + 1);
                distance[i] = d;
            }
        // An extrude of 1 adds the four direct neighbours of a pixel but not the diagonal ones.
        // Growth ends at the image border, and a negative value clears the mask.
        for (size_t i = 0; i < count; ++i)
            mask[i] = distance[i] <= extrude ? 1 : 0;
    }
    if (!grid.Resize(width + 1, height + 1))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (mask[size_t(y) * width + x])
            {
                // Pixel (2, 3) sets (2, 3), (3, 3), (2, 4) and (3, 4). A corner stays clear only
                // if no pixel around it is set, so gaps one pixel wide close up.
                grid.Set(x, y, true);
                grid.Set(x + 1, y + 1, true);
                grid.Set(x, y + 1, true);
                grid.Set(x + 1, y, true);
            }
    return true;
}

// Finds the next loop in the working grid, erases it and returns it with its kind and area. Loops
// that are too small are erased and skipped. Returns false once the grid is empty or the allowance
// of traces is used up.
bool OutlineGenerator::TraceNextContour(dynamic_array<Vector2f>& points, int32_t& type, float& area)
{
    while (m_TracesLeft-- > 0)
    {
        points.clear();
        const int64_t first = m_Working.FindFirstSet(m_SearchFrom, m_GridWork);
        if (first < 0)
            return false;
        // The next search may resume here: this is the lowest set corner, and erasing the loop
        // changes no corner before it.
        m_SearchFrom = first;
        const int gw = m_Working.GetWidth();
        const int sx = int(first % gw), sy = int(first / gw);
        // Erasing an outer loop flips its inside, which clears the solid and sets the holes. A
        // corner set in the working grid but clear in the untouched one therefore begins a hole.
        type = m_Untouched.Get(sx, sy) ? OutlinePath::kOuter : OutlinePath::kHole;
        int cx = sx, cy = sy, px = sx - 1, py = sy;
        points.push_back(Vector2f(float(sx), float(sy)));
        double signedArea = 0.0;
        bool closed = false;
        // A contour visits each corner a bounded number of times.
        const int64_t maxSteps = int64_t(gw) * m_Working.GetHeight() * 4 + 8;
        for (int64_t step = 0; step < maxSteps; ++step)
        {
            ++m_GridWork;
            // The scan begins one place after the corner the walk came from and reaches that
            // corner last, so the walk turns back only at a dead end. The start pretends to come
            // from the left, where nothing is set.
            const int code = DirectionCode(float(px - cx), float(py - cy));
            int nx = 0, ny = 0;
            bool found = false;
            for (int k = 0; k < 8; ++k)
            {
                const int* d = kNeighbours[(code + k) % 8];
                if (m_Working.Get(cx + d[0], cy + d[1]))
                {
                    nx = cx + d[0];
                    ny = cy + d[1];
                    found = true;
                    break;
                }
            }
            if (!found)
                break;
            // Shoelace sum, added before the closing test so that the edge back to the start is
            // included.
            signedArea += 0.5 * (double(cx) * ny - double(cy) * nx);
            px = cx;
            py = cy;
            cx = nx;
            cy = ny;
            if (cx == sx && cy == sy)
            {
                closed = true;
                break;
            }
            points.push_back(Vector2f(float(cx), float(cy)));
        }
        (void)closed;
        // Has to happen before small loops are dropped, or the next search would find the same
        // corner again.
        EraseContour(points);
        // A 2 x 2 pixel square has area 4 and passes; a single pixel or a row of three does not.
        if (std::fabs(signedArea) < 4.0)
            continue;
        // Outer loops are given positive area and holes negative. The normals and the winding rule
        // in Triangulate both depend on this.
        if ((type == OutlinePath::kOuter && signedArea < 0.0) || (type == OutlinePath::kHole && signedArea > 0.0))
            std::reverse(points.begin(), points.end());
        area = float(std::fabs(signedArea));
        return true;
    }
    return false;
}

// Flips the area inside the loop, then clears the loop itself. In each row the corners between the
// loop and the column of its first point are toggled; spans from both sides of the loop overlap
// outside it and cancel there. A row of four set corners with x0 = 0 has 0 to 2 toggled by the
// right side, and clearing the loop points 0 and 3 leaves it empty.
void OutlineGenerator::EraseContour(const dynamic_array<Vector2f>& points)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    const int x0 = int(points[0].x);
    auto toggleSpan = [&](int y, int x) {
        m_GridWork += std::abs(x - x0);
        for (int v = std::min(x, x0); v < std::max(x, x0); ++v)
            m_Working.Toggle(v, y);
    };
    int prevY = int(points[n - 1].y);
    size_t i = 0;
    while (i < n)
    {
        int x = int(points[i].x);
        const int y = int(points[i].y);
        size_t j = i + 1;
        // Neighbouring points in one row form a single crossing. Its outer end is used: the
        // largest x when the walk came from a smaller y, the smallest when it came from a larger
        // one.
        for (; j < n && int(points[j].y) == y; ++j)
        {
            const int fx = int(points[j].x);
            if ((fx > x && prevY < y) || (fx < x && prevY > y))
                x = fx;
        }
        toggleSpan(y, x);
        const int nextY = int(points[j < n ? j : 0].y);
        // The loop turns back in this row and does not cross it, so a second toggle undoes the
        // first.
        if (nextY == prevY)
            toggleSpan(y, x);
        prevY = y;
        i = j;
    }
    for (const Vector2f& p : points)
        m_Working.Set(int(p.x), int(p.y), false);
}

// Replaces the stored paths. Null pixels, an empty size or a failed grid leave none. A negative
// detail asks for one to be derived from the traced outlines.
void OutlineGenerator::Generate(const uint8_t* rgbaPixels, int width, int height, int alphaTolerance, int holeDetection, int extrude, int method,
                                float detail, float offset)
{
    m_Paths.clear();
    m_GridWork = 0;
    if (rgbaPixels == nullptr || width <= 0 || height <= 0)
        return;
    if (!BuildGrid(rgbaPixels, width, height, alphaTolerance, extrude, m_Untouched) ||
        !BuildGrid(rgbaPixels, width, height, alphaTolerance, extrude, m_Working))
        return;
    dynamic_array<Vector2f> traced(kMemTempAlloc);
    int32_t type = OutlinePath::kOuter;
    float area = 0.0f;
    double total = 0.0;
    // Every trace clears its own corners; the count of corners bounds the
    // traces even should erasing ever set corners again.
    m_TracesLeft = int64_t(width + 1) * int64_t(height + 1);
    m_SearchFrom = 0;
    while (TraceNextContour(traced, type, area))
    {
        // With automatic detail, holes below a quarter of the image are left filled: under 1024
        // for a 64 x 64 image.
        if (type == OutlinePath::kHole && (holeDetection == 0 || (detail < 0.0f && area < float(width) * float(height) * 0.25f)))
            continue;
        m_Paths.push_back(OutlinePath(traced, width, height, type, area, offset));
        total += type == OutlinePath::kOuter ? area : -area;
    }
    if (detail < 0.0f)
    {
        // An outer loop of n points counts n - 2, a hole a flat 2. A total area of 24576 with s =
        // 20 gives a detail of 0.5; more area per counted unit lowers it, which keeps more points.
        double s = 0.0;
        for (const OutlinePath& path : m_Paths)
            s += path.type == OutlinePath::kHole ? 2.0 : double(path.saved.size()) - 2.0;
        detail = s > 0.0 ? float(std::clamp(1.0 - 0.00040690103 * total / s, 0.0, 1.0)) : 1.0f;
    }
    for (OutlinePath& path : m_Paths)
    {
        path.Simplify(method, detail);
        for (OutlinePoint& p : path.points)
        {
            // Rounds to whole pixels with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

// Joins the boxes of the paths, which date from before simplification and rounding. Without paths
// it returns false and leaves out unchanged.
bool OutlineGenerator::GetBounds(Rectf& out) const
{
    if (m_Paths.empty())
        return false;
    float minX = m_Paths[0].minX, minY = m_Paths[0].minY, maxX = m_Paths[0].maxX, maxY = m_Paths[0].maxY;
    for (const OutlinePath& path : m_Paths)
    {
        minX = std::min(minX, path.minX);
        minY = std::min(minY, path.minY);
        maxX = std::max(maxX, path.maxX);
        maxY = std::max(maxY, path.maxY);
    }
    out = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

namespace
{
// Collects the tessellator's output. The corners come in threes, one triangle each, and extra owns
// the vertices made by OnCombine until Triangulate deletes them.
struct Tessellation
{
    std::vector<Vector2f> corners;
    std::vector<GLdouble*> extra;
};

void APIENTRY OnVertex(void* vertex, void* user)
{
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    static_cast<Tessellation*>(user)->corners.push_back(Vector2f(float(v[0]), float(v[1])));
}

void APIENTRY OnEdgeFlag(GLboolean, void*)
{
    // Present so that the tessellator hands out separate triangles only.
}

// Called where contours cross or touch and a new vertex is needed. The tessellator keeps the
// pointer until the polygon ends, so the memory cannot be a local array.
void APIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user)
{
    GLdouble* v = new GLdouble[3]{coords[0], coords[1], coords[2]};
    static_cast<Tessellation*>(user)->extra.push_back(v);
    *out = v;
}
} // namespace

void OutlineGenerator::Triangulate(dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices, int roundVertices) const
{
    vertices.clear();
    indices.clear();
    if (m_Paths.empty())
        return;
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return;
    Tessellation result;
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(APIENTRY*)()>(&OnVertex));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<void(APIENTRY*)()>(&OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(APIENTRY*)()>(&OnCombine));
    // Outer loops wind once forwards and holes once backwards, so inside a hole the count is 0 and
    // stays empty, while overlapping outer loops are still filled.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    // Holds the coordinates of all contours until the polygon has ended, since GLU keeps pointers
    // to them and does not copy its vertex data.
    std::vector<std::vector<GLdouble>> coords;
    for (int p = 0; p < int(m_Paths.size()); ++p)
    {
        const OutlinePath copy = CopyOutlinePathWithoutCollinearPoints(m_Paths, p);
        std::vector<GLdouble> c;
        for (const OutlinePoint& point : copy.points)
        {
            c.push_back(point.x);
            c.push_back(point.y);
            c.push_back(0.0);
        }
        coords.push_back(std::move(c));
    }
    gluTessBeginPolygon(tess, &result);
    for (std::vector<GLdouble>& c : coords)
    {
        gluTessBeginContour(tess);
        for (size_t i = 0; i + 2 < c.size(); i += 3)
            gluTessVertex(tess, &c[i], &c[i]);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    for (GLdouble* v : result.extra)
        delete[] v;
    // Drops a trailing incomplete triangle, so the index count is a multiple of three.
    const size_t corners = result.corners.size() / 3 * 3;
    for (size_t i = 0; i < corners; ++i)
    {
        const Vector2f& v = result.corners[i];
        size_t found = vertices.size();
        // Corners within 0.00001 on both axes share one vertex. The search is linear, so the cost
        // grows with corners times distinct vertices.
        for (size_t k = 0; k < vertices.size(); ++k)
            if (std::fabs(vertices[k].x - v.x) <= 0.00001f && std::fabs(vertices[k].y - v.y) <= 0.00001f)
            {
                found = k;
                break;
            }
        if (found == vertices.size())
        {
            // The last index that fits in 16 bits is 65535. A mesh that needs more vertices is
            // given up whole, with both outputs empty, as a wrapped index would point at a wrong
            // vertex.
            if (vertices.size() >= 0x10000)
            {
                vertices.clear();
                indices.clear();
                return;
            }
            vertices.push_back(v);
        }
        indices.push_back(uint16_t(found));
    }
    // Comes after merging, so two vertices that round to the same position remain separate entries
    // and the indices stay valid.
    if (roundVertices)
        for (Vector2f& v : vertices)
        {
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
}
