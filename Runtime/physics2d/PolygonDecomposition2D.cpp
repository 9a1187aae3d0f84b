/*
 * Splits closed contours into convex pieces of at most eight vertices. DecomposeContours first
 * sorts the contours into groups whose bounds lie apart, so that limits and failures affect one
 * group at a time. Each group is checked against the limits, cut into triangles by the GLU
 * tessellator under the odd winding rule, and merged back into larger convex loops. The pieces
 * index into a vertex list, and those indices are shifted when the groups' results are joined.
 */
#include "Runtime/physics2d/PolygonDecomposition2D.h"

#include <GL/glu.h>

#include <algorithm>
#include <cfloat>
#include <deque>
#include <unordered_map>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/SegmentMeeting.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// One record serves GLU twice: its coordinates are the input position, and its address is the
// vertex data handed back to the callbacks. The index is the record's position in the state's
// vertex list.
struct TessVertex
{
    GLdouble coordinates[3];
    int index;
};

// The working data of one tessellation, given to GLU as polygon data and passed back to the
// callbacks as their last argument.
struct TessState
{
    // Stable addresses: the tessellator keeps pointers to the vertex records.
    std::deque<TessVertex> vertices;
    // A flat list of vertex indices, three to a triangle.
    dynamic_array<int> triangles{kMemTempAlloc};
    int pending[3] = {-1, -1, -1};
    int pendingCount = 0;
    bool failed = false;
};

void GLAPIENTRY OnBegin(GLenum, void*)
{
}

void GLAPIENTRY OnDecompositionVertex(void* vertexData, void* stateData)
{
    // With an edge flag callback set, GLU sends separate triangles and no strips or fans, so every
    // third vertex completes one: 0, 1, 2, 2, 1, 3 becomes the triangles (0, 1, 2) and (2, 1, 3).
    TessState& state = *static_cast<TessState*>(stateData);
    state.pending[state.pendingCount++] = static_cast<TessVertex*>(vertexData)->index;
    if (state.pendingCount == 3)
    {
        state.triangles.push_back(state.pending[0]);
        state.triangles.push_back(state.pending[1]);
        state.triangles.push_back(state.pending[2]);
        state.pendingCount = 0;
    }
}

void GLAPIENTRY OnEnd(void* stateData)
{
    // Drops an unfinished triangle, so its vertices cannot run into the next batch.
    static_cast<TessState*>(stateData)->pendingCount = 0;
}

// Only there so that the tessellator hands out plain triangles.
void GLAPIENTRY OnDecompositionEdgeFlag(GLboolean, void*)
{
}

void GLAPIENTRY OnDecompositionCombine(GLdouble coordinates[3], void*[4], GLfloat[4], void** outData, void* stateData)
{
    // GLU asks for a new vertex where edges cross or points coincide, and without this callback it
    // would report an error for such input. The vertex is appended after the input points: with 10
    // points the first new one gets index 10. GLU's blend weights are not needed, since a vertex
    // carries nothing but its position.
    TessState& state = *static_cast<TessState*>(stateData);
    TessVertex vertex;
    vertex.coordinates[0] = coordinates[0];
    vertex.coordinates[1] = coordinates[1];
    vertex.coordinates[2] = 0.0;
    vertex.index = int(state.vertices.size());
    state.vertices.push_back(vertex);
    *outData = &state.vertices.back();
}

void GLAPIENTRY OnError(GLenum, void* stateData)
{
    static_cast<TessState*>(stateData)->failed = true;
}

size_t TotalPoints(const size_t* contourCounts, size_t contourCount)
{
    size_t total = 0;
    for (size_t c = 0; c < contourCount; ++c)
        total += contourCounts[c];
    return total;
}

// The counts may be partial: counting stops as soon as one of them passes its limit, so they serve
// for comparison with the limits and not as exact totals.
struct Meetings
{
    size_t crossings = 0;
    // Crossings and touches together.
    size_t all = 0;
};

// Counts where the contours' edges cross or touch each other, stopping once
// either count passes its limit.
Meetings CountMeetings(const b2Vec2* points, const size_t* contourCounts, size_t contourCount, size_t crossingLimit, size_t meetingLimit)
{
    // Lists the edges of all contours first, so that edges of different contours are compared as
    // well. The modulo closes each contour: with 4 points, edge 3 runs from point 3 back to point
    // 0.
    dynamic_array<b2Vec2> from(kMemTempAlloc);
    dynamic_array<b2Vec2> to(kMemTempAlloc);
    size_t start = 0;
    for (size_t c = 0; c < contourCount; ++c)
    {
        const size_t count = contourCounts[c];
        for (size_t i = 0; i < count; ++i)
        {
            from.push_back(points[start + i]);
            to.push_back(points[start + (i + 1) % count]);
        }
        start += count;
    }
    Meetings meetings;
    for (size_t i = 0; i < from.size(); ++i)
    {
        // Starting at i + 1 visits each pair once: 4 edges make 6 pairs. The work grows with the
        // square of the edge count, which is why callers bound the points first.
        for (size_t j = i + 1; j < from.size(); ++j)
        {
            const SegmentMeeting meeting = MeetingOfSegments(from[i].x, from[i].y, to[i].x, to[i].y, from[j].x, from[j].y, to[j].x, to[j].y);
            if (meeting == SegmentMeeting::kApart)
                continue;
            // A crossing counts in both totals unless it is the one that passes the crossing
            // limit. The early return leaves that count at the limit plus one, which is enough for
            // the caller's comparison.
            if ((meeting == SegmentMeeting::kCross && ++meetings.crossings > crossingLimit) || ++meetings.all > meetingLimit)
                return meetings;
        }
    }
    return meetings;
}

// The key is directed: (2, 5) and (5, 2) differ. Two loops of the same winding run along a shared
// edge in opposite directions, so the reversed key finds the neighbour.
uint64_t EdgeKey(int a, int b)
{
    return (uint64_t(uint32_t(a)) << 32) | uint64_t(uint32_t(b));
}

// Whether the counter-clockwise loop turns left (or goes straight) at every vertex.
bool IsConvex(const dynamic_array<b2Vec2>& vertices, const dynamic_array<int>& loop)
{
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i)
    {
        const b2Vec2& a = vertices[size_t(loop[i])];
        const b2Vec2& b = vertices[size_t(loop[(i + 1) % n])];
        const b2Vec2& c = vertices[size_t(loop[(i + 2) % n])];
        // The small tolerance accepts vertices that are straight except for rounding. For (0, 0),
        // (1, 0), (1, 1) the cross product is 1, a left turn; the mirrored corner gives -1 and
        // fails.
        if (b2Cross(b - a, c - b) < -1e-6f)
            return false;
    }
    return true;
}

// Joins neighbouring pieces across shared edges while the join stays convex
// and within eight vertices.
void MergeTriangles(const dynamic_array<b2Vec2>& vertices, const dynamic_array<int>& triangles, ConvexPieces2D& out)
{
    const size_t triangleCount = triangles.size() / 3;
    std::deque<dynamic_array<int>> loops;
    dynamic_array<int> alive(kMemTempAlloc);
    std::unordered_map<uint64_t, size_t> edgeOwner;
    for (size_t t = 0; t < triangleCount; ++t)
    {
        dynamic_array<int> loop(kMemTempAlloc);
        int a = triangles[t * 3], b = triangles[t * 3 + 1], c = triangles[t * 3 + 2];
        // Counter-clockwise, whatever order the tessellator gave.
        if (b2Cross(vertices[size_t(b)] - vertices[size_t(a)], vertices[size_t(c)] - vertices[size_t(a)]) < 0.0f)
            std::swap(b, c);
        loop.push_back(a);
        loop.push_back(b);
        loop.push_back(c);
        for (int i = 0; i < 3; ++i)
            edgeOwner[EdgeKey(loop[size_t(i)], loop[size_t((i + 1) % 3)])] = t;
        loops.push_back(std::move(loop));
        alive.push_back(1);
    }

    // Greedy: each loop absorbs neighbours until none fits, and the scan of its edges starts over
    // after each join because the loop has changed.
    for (size_t p = 0; p < loops.size(); ++p)
    {
        bool merged = true;
        while (merged && alive[p] != 0)
        {
            merged = false;
            dynamic_array<int>& loop = loops[p];
            for (size_t i = 0; i < loop.size() && !merged; ++i)
            {
                const int a = loop[i];
                const int b = loop[(i + 1) % loop.size()];
                const auto other = edgeOwner.find(EdgeKey(b, a));
                // No owner means an outer edge. An edge owned by this loop itself, or by one
                // already absorbed, offers nothing to join.
                if (other == edgeOwner.end() || other->second == p || alive[other->second] == 0)
                    continue;
                const dynamic_array<int>& neighbour = loops[other->second];
                // The two ends of the shared edge are counted in both loops, hence the minus 2.
                // Two triangles give 4 vertices; 6 and 4 give 8 and still fit; 7 and 4 give 9 and
                // do not.
                if (loop.size() + neighbour.size() - 2 > 8)
                    continue;
                // This loop from b round to a, then the neighbour's vertices between a and b.
                dynamic_array<int> joined(kMemTempAlloc);
                // For the loop 0, 1, 2 and the neighbour 2, 1, 3 the shared edge is 1 to 2. This
                // loop contributes 2, 0, 1, the neighbour adds 3, and the join is 2, 0, 1, 3,
                // still counter-clockwise.
                for (size_t k = 0; k < loop.size(); ++k)
                    joined.push_back(loop[(i + 1 + k) % loop.size()]);
                const size_t at = size_t(std::find(neighbour.begin(), neighbour.end(), a) - neighbour.begin());
                for (size_t k = 1; k + 1 < neighbour.size(); ++k)
                    joined.push_back(neighbour[(at + k) % neighbour.size()]);
                if (!IsConvex(vertices, joined))
                    continue;
                const size_t q = other->second;
                // The absorbed loop keeps its place and is only marked, since the edge map refers
                // to loops by position.
                alive[q] = 0;
                // The neighbour's outer edges now belong to this loop. Left as they were, they
                // would point to a dead loop and later joins across them would be missed.
                for (size_t k = 0; k < joined.size(); ++k)
                    edgeOwner[EdgeKey(joined[k], joined[(k + 1) % joined.size()])] = p;
                // The shared edge has become interior, so neither direction may be found again.
                edgeOwner.erase(EdgeKey(a, b));
                edgeOwner.erase(EdgeKey(b, a));
                loop = std::move(joined);
                merged = true;
            }
        }
    }

    // The whole vertex list is copied, including vertices no piece uses, so the indices in the
    // loops stay valid without renumbering.
    out.vertices = vertices;
    for (size_t p = 0; p < loops.size(); ++p)
    {
        if (alive[p] == 0)
            continue;
        // Every piece fills eight slots: a loop 4, 7, 9, 2 is stored as 4, 7, 9, 2, -1, -1, -1,
        // -1. Readers can therefore step through the list in eights.
        for (size_t k = 0; k < 8; ++k)
            out.pieces.push_back(k < loops[p].size() ? loops[p][k] : -1);
    }
}

} // namespace

// Returns true and leaves the refusal text untouched when the group may be tessellated. The point
// limit is tested first because the count of meetings compares each edge with every other.
bool GroupWithinDecompositionLimits(const b2Vec2* points, const size_t* contourCounts, size_t contourCount, std::string& refusal)
{
    const size_t total = TotalPoints(contourCounts, contourCount);
    // Nothing of a refused group is kept, which the line says.
    if (total > kMaxDecompositionPoints)
    {
        refusal = Format("paths of %zu points lie together, more than the %zu one decomposition takes; they get no fixtures", total,
                         kMaxDecompositionPoints);
        return false;
    }
    // The allowance shrinks as the points grow: a budget of 1,000,000 would allow 2,000 meetings
    // for 500 points. The lower bound of 1 avoids a division by zero for an empty group.
    const size_t maxMeetings = kMaxDecompositionWork / std::max<size_t>(1, total);
    const Meetings meetings = CountMeetings(points, contourCounts, contourCount, kMaxDecompositionCrossings, maxMeetings);
    if (meetings.crossings > kMaxDecompositionCrossings)
    {
        refusal = Format("paths cross themselves more than %zu times; they get no fixtures", kMaxDecompositionCrossings);
        return false;
    }
    if (meetings.all > maxMeetings)
    {
        refusal = Format("paths cross or touch themselves more than %zu times; they get no fixtures", maxMeetings);
        return false;
    }
    return true;
}

namespace
{
bool DecomposeGroup(const b2Vec2* points, const size_t* contourCounts, size_t contourCount, ConvexPieces2D& out, std::string& refusal)
{
    // Cleared at the start because the caller reuses one result object for its groups, and a
    // refused group must not leave the pieces of the one before.
    out.vertices.clear();
    out.pieces.clear();
    const size_t total = TotalPoints(contourCounts, contourCount);
    if (!GroupWithinDecompositionLimits(points, contourCounts, contourCount, refusal))
        return false;

    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
    {
        refusal = "paths found no polygon tessellator";
        return false;
    }
    TessState state;
    // A region is filled if an odd number of contours surround it, whatever direction they run in.
    // A contour inside another cuts a hole, and a third inside that is solid again.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // The points lie in the xy plane. Giving the normal spares GLU from working one out from the
    // input.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&OnDecompositionVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&OnEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&OnDecompositionEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&OnDecompositionCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&OnError));

    // The input records are in place before tessellation begins, so indices below the total match
    // the input points and those created by the combine callback follow.
    for (size_t i = 0; i < total; ++i)
    {
        TessVertex vertex;
        vertex.coordinates[0] = points[i].x;
        vertex.coordinates[1] = points[i].y;
        vertex.coordinates[2] = 0.0;
        vertex.index = int(i);
        state.vertices.push_back(vertex);
    }
    gluTessBeginPolygon(tess, &state);
    size_t start = 0;
    for (size_t c = 0; c < contourCount; ++c)
    {
        gluTessBeginContour(tess);
        // GLU keeps the record's address until the polygon is ended, so the records must neither
        // move nor be freed before then.
        for (size_t i = 0; i < contourCounts[c]; ++i)
            gluTessVertex(tess, state.vertices[start + i].coordinates, &state.vertices[start + i]);
        gluTessEndContour(tess);
        start += contourCounts[c];
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // Errors arrive through a callback during the calls above, so the flag is read once they are
    // done. The tessellator is already deleted by then on both outcomes.
    if (state.failed)
    {
        refusal = "paths were refused by the polygon tessellator";
        return false;
    }

    dynamic_array<b2Vec2> vertices(kMemTempAlloc);
    for (const TessVertex& vertex : state.vertices)
        vertices.push_back(b2Vec2(float(vertex.coordinates[0]), float(vertex.coordinates[1])));
    MergeTriangles(vertices, state.triangles, out);
    return true;
}

// The box of one contour and the run of points it covers in the shared point array.
struct ContourBounds
{
    float low[2];
    float high[2];
    size_t start;
    size_t count;
};

// Splits the contours into groups whose bounds lie apart, cutting along one
// axis and then the other until no group splits further (each round sorts:
// the whole costs n log n a round, a few rounds).
std::vector<std::vector<size_t>> GroupApartContours(const std::vector<ContourBounds>& bounds)
{
    std::vector<std::vector<size_t>> groups(1);
    for (size_t c = 0; c < bounds.size(); ++c)
        groups[0].push_back(c);
    // Stopping at this bound does not harm the result: groups that could still be split merely
    // stay together.
    constexpr int kMostRounds = 8;
    int unsplit = 0;
    for (int round = 0; round < kMostRounds && unsplit < 2; ++round)
    {
        const int axis = round % 2;
        std::vector<std::vector<size_t>> next;
        for (std::vector<size_t>& group : groups)
        {
            // Sorted by lower edge, a contour starts a new group when it begins beyond everything
            // seen so far. For the spans 0 to 2, 1 to 5 and 6 to 7 the reach goes from 2 to 5, and
            // 6 opens a second group. Bounds that just touch stay together.
            std::stable_sort(group.begin(), group.end(), [&](size_t a, size_t b) { return bounds[a].low[axis] < bounds[b].low[axis]; });
            float reach = -FLT_MAX;
            bool first = true;
            for (size_t c : group)
            {
                if (first || bounds[c].low[axis] > reach)
                {
                    next.emplace_back();
                    reach = bounds[c].high[axis];
                    first = false;
                }
                next.back().push_back(c);
                reach = std::max(reach, bounds[c].high[axis]);
            }
        }
        // Each group yields at least one, so an equal number means nothing was split. Two such
        // rounds in a row cover both axes, and the loop ends.
        unsplit = next.size() == groups.size() ? unsplit + 1 : 0;
        groups = std::move(next);
    }
    return groups;
}

std::vector<ContourBounds> BoundsOfContours(const b2Vec2* points, const size_t* contourCounts, size_t contourCount)
{
    std::vector<ContourBounds> bounds(contourCount);
    size_t start = 0;
    for (size_t c = 0; c < contourCount; ++c)
    {
        ContourBounds& box = bounds[c];
        // The box starts inverted, so the first point sets all four sides. A contour without
        // points keeps the inverted box.
        box.low[0] = box.low[1] = FLT_MAX;
        box.high[0] = box.high[1] = -FLT_MAX;
        box.start = start;
        box.count = contourCounts[c];
        for (size_t i = start; i < start + contourCounts[c]; ++i)
        {
            box.low[0] = std::min(box.low[0], points[i].x);
            box.low[1] = std::min(box.low[1], points[i].y);
            box.high[0] = std::max(box.high[0], points[i].x);
            box.high[1] = std::max(box.high[1], points[i].y);
        }
        start += contourCounts[c];
    }
    return bounds;
}

// The groups, each in the contours' own order, so a group decomposes as it
// would alone.
std::vector<std::vector<size_t>> OrderedGroups(const std::vector<ContourBounds>& bounds)
{
    // A lone contour needs no sweep and forms the group 0. The list must not be empty here, which
    // both callers ensure by returning early.
    std::vector<std::vector<size_t>> groups = bounds.size() > 1 ? GroupApartContours(bounds) : std::vector<std::vector<size_t>>(1, {0});
    // The sweep leaves each group ordered by lower edge; sorting by index restores the input
    // order.
    for (std::vector<size_t>& group : groups)
        std::sort(group.begin(), group.end());
    return groups;
}
} // namespace

std::vector<std::vector<size_t>> GroupContoursApart(const b2Vec2* points, const size_t* contourCounts, size_t contourCount)
{
    if (contourCount == 0)
        return {};
    return OrderedGroups(BoundsOfContours(points, contourCounts, contourCount));
}

// Returns true if nothing was refused or if some pieces were kept. The refusal text can therefore
// be set alongside a true result and has to be checked separately; it names the first group
// refused.
bool DecomposeContours(const b2Vec2* points, const size_t* contourCounts, size_t contourCount, ConvexPieces2D& out, std::string& refusal)
{
    out.vertices.clear();
    out.pieces.clear();
    const size_t total = TotalPoints(contourCounts, contourCount);
    if (total > kMaxColliderPoints)
    {
        refusal = Format("paths hold %zu points; at most %zu are taken", total, kMaxColliderPoints);
        return false;
    }
    if (contourCount == 0)
        return true;
    const std::vector<ContourBounds> bounds = BoundsOfContours(points, contourCounts, contourCount);
    const std::vector<std::vector<size_t>> groups = OrderedGroups(bounds);
    bool refused = false;
    dynamic_array<b2Vec2> gathered(kMemTempAlloc);
    dynamic_array<size_t> counts(kMemTempAlloc);
    ConvexPieces2D pieces;
    for (const std::vector<size_t>& group : groups)
    {
        // Copies the group's contours into one unbroken run, since DecomposeGroup expects points
        // and counts without gaps while the members may lie scattered over the input.
        gathered.clear();
        counts.clear();
        for (size_t c : group)
        {
            for (size_t i = bounds[c].start; i < bounds[c].start + bounds[c].count; ++i)
                gathered.push_back(points[i]);
            counts.push_back(bounds[c].count);
        }
        std::string groupRefusal;
        if (!DecomposeGroup(gathered.data(), counts.data(), counts.size(), pieces, groupRefusal))
        {
            if (!refused)
                refusal = groupRefusal;
            refused = true;
            continue;
        }
        // Taken before this group's vertices are appended. If earlier groups left 7 vertices,
        // index 2 of this group becomes 9, while the filler -1 stays as it is.
        const int base = int(out.vertices.size());
        for (const b2Vec2& vertex : pieces.vertices)
            out.vertices.push_back(vertex);
        for (int index : pieces.pieces)
            out.pieces.push_back(index < 0 ? -1 : index + base);
    }
    return !refused || !out.pieces.empty();
}
