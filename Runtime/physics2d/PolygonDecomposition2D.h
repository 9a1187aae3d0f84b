#pragma once
// Splits closed 2D contours into convex pieces of at most 8 vertices for the
// solver's polygons. Contours combine by the odd winding rule: a contour
// inside another cuts a hole, overlaps covered an even number of times
// cancel, and the direction of a contour plays no part. The polygon
// tessellator triangulates; adjacent triangles are then merged while the
// piece stays convex.
#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/physics2d/solver/b2Math.h"

struct ConvexPieces2D
{
    ConvexPieces2D() : vertices(kMemTempAlloc), pieces(kMemTempAlloc) {}

    dynamic_array<b2Vec2> vertices;
    // Eight vertex indices per piece, -1 in the empty slots.
    dynamic_array<int> pieces;

    size_t GetPieceCount() const { return pieces.size() / 8; }
};

// The most contour points and edge crossings one decomposition takes on; the
// tessellator's work grows with both.
constexpr size_t kMaxDecompositionPoints = 4096;
constexpr size_t kMaxDecompositionCrossings = 4096;
// It grows with the edges times the places where they cross or touch (an end
// lying on another edge, as where edges run along each other: 1,024 squares
// stacked along one line took it 24 s under the sanitizers); the most taken.
constexpr size_t kMaxDecompositionWork = 50000000;

// The most points one collider's paths hold in all. Contours whose bounds
// lie apart from each other's are decomposed as separate groups (the odd
// rule cannot join them), so the limits above hold per group: an asset of
// thousands of small outlines is decomposed group by group.
constexpr size_t kMaxColliderPoints = 262144;
// The most paths one collider holds: a path that gives a fixture holds at
// least three points, so more would pass the points above.
constexpr size_t kMaxColliderPaths = kMaxColliderPoints / 3;

// What a collider hands over: a path with a point farther than a million
// units (or not finite) is left out, and a point closer than the weld
// distance to the one before it is merged into it.
constexpr float kFarthestSquared = 1e12f;
constexpr float kPolygonWeldSquared = 6.25e-6f;

// The groups DecomposeContours decomposes one at a time: contours whose
// bounds lie apart from every other group's, each group the indices of its
// contours in their own order.
std::vector<std::vector<size_t>> GroupContoursApart(const b2Vec2* points, const size_t* contourCounts, size_t contourCount);
// True when one group's contours lie within what one decomposition takes
// (points, crossings and the work they make); otherwise false with the
// reason in refusal.
bool GroupWithinDecompositionLimits(const b2Vec2* points, const size_t* contourCounts, size_t contourCount, std::string& refusal);

// contours: each a run of points given by its start in points and its count.
// False, with the reason in refusal for the caller to report against its
// collider, when the input is beyond the limits or the tessellator fails; an
// empty result is not a failure.
// Groups beyond the limits are left out (the first one's reason in refusal)
// and the others kept: false only when nothing could be decomposed for that.
bool DecomposeContours(const b2Vec2* points, const size_t* contourCounts, size_t contourCount, ConvexPieces2D& out, std::string& refusal);
