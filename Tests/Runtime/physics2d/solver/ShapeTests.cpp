/*
 * Checks the shapes on their own, without a world: how polygons, capsules and chains are built
 * from raw points, and what ray casts, point tests, mass, bounds and cloning answer for them. Most
 * tests are tables of inputs with hand-computed results. Input that can't be used must leave a
 * defined state: a polygon becomes the unit box, while a capsule or chain refuses and keeps what
 * it had. The polygon skin of 0.01 comes from the shared tuning and enters many of the expected
 * numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2ChainShape.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Tests/Runtime/physics2d/solver/SolverTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The unit box has half extents of 1, so it is 2 by 2. The comparison is exact and includes the
// vertex order, which starts at the lower left.
bool IsUnitBox(const b2PolygonShape& polygon)
{
    const b2Vec2 expected[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    if (polygon.m_count != 4 || polygon.m_centroid != b2Vec2(0, 0))
        return false;
    for (int i = 0; i < 4; ++i)
    {
        if (polygon.m_vertices[i] != expected[i])
            return false;
    }
    return true;
}

// Counter-clockwise, outward unit normals, and the centroid inside.
void ExpectWellFormed(const b2PolygonShape& polygon)
{
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_GE(polygon.m_count, 3);
    ASSERT_LE(polygon.m_count, b2_maxPolygonVertices);
    for (int32_t i = 0; i < polygon.m_count; ++i)
    {
        const b2Vec2 v0 = polygon.m_vertices[i];
        // The modulo wraps round to the first vertex, so the closing edge and its corner are
        // tested as well.
        const b2Vec2 v1 = polygon.m_vertices[(i + 1) % polygon.m_count];
        const b2Vec2 v2 = polygon.m_vertices[(i + 2) % polygon.m_count];
        // Strictly positive, so a collinear vertex fails just like a clockwise turn. For a 2 by 2
        // box the first corner gives (2, 0) x (0, 2) = 4.
        EXPECT_GT(b2Cross(v1 - v0, v2 - v1), 0.0f) << "vertex " << i;
        EXPECT_NEAR(polygon.m_normals[i].Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(b2Dot(polygon.m_normals[i], v1 - v0), 0.0f, 1e-5f);
        // The centroid has to lie behind each face, which also shows that the normals point
        // outwards.
        EXPECT_LE(b2Dot(polygon.m_normals[i], polygon.m_centroid - v0), 0.0f);
    }
}

struct HullCase
{
    const char* name;
    // Passed on as they are, including duplicates, interior points and more points than a polygon
    // can hold.
    std::vector<b2Vec2> points;
    // Empty: the unit box.
    std::vector<b2Vec2> hull;
};

TEST(PolygonHull, BuildsTheHullOrFallsBackToTheUnitBox)
{
    // Points closer than 0.0025 are welded, and fewer than three distinct points, or points all on
    // one line, give the unit box. Expected hulls start at the largest x, at the smaller y on a
    // tie, and run counter-clockwise: (0, 0), (0.0026, 0), (1, 1) comes out as (1, 1), (0, 0),
    // (0.0026, 0). In the last case the two points at 50 would be on the hull if they were read.
    const HullCase cases[] = {
        {"two points", {{0, 0}, {3, 0}}, {}},
        {"two welded pairs", {{0, 0}, {0.002f, 0}, {1, 1}, {1.002f, 1}}, {}},
        {"welded within 0.0025", {{0, 0}, {0.0024f, 0}, {1, 1}}, {}},
        {"kept beyond 0.0025", {{0, 0}, {0.0026f, 0}, {1, 1}}, {{1, 1}, {0, 0}, {0.0026f, 0}}},
        {"collinear points only", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}},
        {"collinear middle point dropped", {{-1, -1}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}}, {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}}},
        {"equal largest x starts at the smaller y", {{-1, 0}, {1, 1}, {1, -1}}, {{1, -1}, {1, 1}, {-1, 0}}},
        {"interior point dropped", {{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}}, {{2, 0}, {2, 2}, {0, 2}, {0, 0}}},
        {"only the first 8 points",
         {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}, {50, 0}, {0, 50}},
         {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}}},
    };
    for (const HullCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2PolygonShape polygon;
        polygon.Set(c.points.data(), static_cast<int32_t>(c.points.size()));
        if (c.hull.empty())
        {
            EXPECT_TRUE(IsUnitBox(polygon));
            continue;
        }
        ASSERT_EQ(polygon.m_count, static_cast<int32_t>(c.hull.size()));
        // Exact equality holds because a hull vertex is a copy of an input point and not a
        // computed value.
        for (size_t i = 0; i < c.hull.size(); ++i)
            EXPECT_EQ(polygon.m_vertices[i], c.hull[i]) << "vertex " << i;
        ExpectWellFormed(polygon);
    }
}

TEST(PolygonHull, CentroidAndNormalsOfAnOffsetBox)
{
    // Half extents 2 and 1 around (3, -1). Off the origin, a centroid wrongly left at zero would
    // show.
    const b2PolygonShape box = MakeBox(2.0f, 1.0f, 3.0f, -1.0f);
    ExpectWellFormed(box);
    EXPECT_NEAR(box.m_centroid.x, 3.0f, 1e-6f);
    EXPECT_NEAR(box.m_centroid.y, -1.0f, 1e-6f);
    EXPECT_EQ(box.m_radius, GetBox2DTuning().polygonRadius);
}

TEST(PolygonHull, NonFinitePointsAreReportedAndGiveTheUnitBox)
{
    const std::vector<b2Vec2> cases[] = {
        {{0, 0}, {1, 0}, {kNaN, 1}},
        {{0, 0}, {kInf, 0}, {0, 1}},
        {{-kInf, 0}, {1, -kInf}, {0, 1}, {1, 1}},
    };
    for (const std::vector<b2Vec2>& points : cases)
    {
        // A fresh capture for each case, so that one case's message can't satisfy the next.
        LogCapture log;
        b2PolygonShape polygon;
        polygon.Set(points.data(), static_cast<int32_t>(points.size()));
        EXPECT_TRUE(IsUnitBox(polygon));
        EXPECT_TRUE(log.Contains("infinite or NaN")) << points.size();
    }
}

TEST(PolygonHull, BadCountsAndPointsBeyondTheEighthNeverMatter)
{
    LogCapture log;
    b2PolygonShape polygon;
    // A null pointer and a negative count both have to lead to the unit box without a point being
    // read.
    polygon.Set(nullptr, 5);
    EXPECT_TRUE(IsUnitBox(polygon));
    const b2Vec2 triangle[3] = {{0, 0}, {1, 0}, {0, 1}};
    polygon.Set(triangle, -3);
    EXPECT_TRUE(IsUnitBox(polygon));

    // A NaN ninth point is never read.
    const b2Vec2 nine[9] = {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}, {kNaN, kNaN}};
    polygon.Set(nine, 9);
    EXPECT_EQ(polygon.m_count, 8);
    // Unlike non-finite points, bad counts and surplus points are handled without a message.
    EXPECT_TRUE(log.Messages().empty());
}

TEST(PolygonShape, SegmentHasTwoVerticesAndOppositeNormals)
{
    b2PolygonShape segment;
    // Set before the segment is built, to show that SetAsSegment leaves the radius alone.
    segment.m_radius = 0.3f;
    segment.SetAsSegment(b2Vec2(0, 0), b2Vec2(0, 2));
    EXPECT_EQ(segment.m_count, 2);
    EXPECT_EQ(segment.m_radius, 0.3f);
    EXPECT_EQ(segment.m_centroid, b2Vec2(0, 1));
    // The normal is to the right of the direction from the first vertex to the second: going up
    // gives (1, 0). The second face is the way back, so its normal is the opposite.
    EXPECT_EQ(segment.m_normals[0], b2Vec2(1, 0));
    EXPECT_EQ(segment.m_normals[1], b2Vec2(-1, 0));

    // No area: no mass, and no division by it.
    b2MassData mass;
    segment.ComputeMass(&mass, 5.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.I, 0.0f);
    // The centre is still defined without any mass: the segment's midpoint.
    EXPECT_EQ(mass.center, b2Vec2(0, 1));
}

struct RayCase
{
    const char* name;
    const b2Shape* shape;
    // Index of the child edge; only the chain case uses one other than 0.
    int32_t child;
    b2Transform xf;
    b2Vec2 p1, p2;
    // A hit farther along the ray than this fraction counts as a miss.
    float maxFraction;
    bool hit;
    // The share of the way from p1 to p2 at which the surface is met. It is not read for a miss,
    // and neither is the normal.
    float fraction;
    b2Vec2 normal;
};

TEST(ShapeRayCast, HitsMissesAndStartsInside)
{
    const b2CircleShape circle = MakeCircle(1.0f);
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2PolygonShape tallBox = MakeBox(1.0f, 0.5f);
    b2PolygonShape thickBox = MakeBox(1.0f, 1.0f);
    // Thicker than the solver's skin of 0.01, which makes the ray cast treat the box as one with
    // rounded corners, grown by the difference of 0.09.
    thickBox.m_radius = 0.1f;
    b2EdgeShape edge;
    edge.m_vertex1.Set(-1, 0);
    edge.m_vertex2.Set(1, 0);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2ChainShape chain;
    // Child 1 is the edge from (1, 0) to (2, 1), at 45 degrees, hence a normal of (-s, s).
    const b2Vec2 chainPoints[3] = {{0, 0}, {1, 0}, {2, 1}};
    ASSERT_TRUE(chain.CreateChain(chainPoints, 3));

    const float s = 0.70710678f;
    // The ray runs along the diagonal into the corner (-1, -1), where the rounding adds 0.09 along
    // the diagonal, or 0.09 * s on each axis. It is met at about -1.064, so the fraction is (3 -
    // 1.064) / 3, about 0.645.
    const float cornerFraction = (3.0f - (1.0f + 0.09f * s)) / 3.0f;
    // Fractions are distance to the surface over ray length. The circle's near side is at x = 1,
    // so 3 / 6 = 0.5. The thick box side is at -1.09, so 1.91 / 6. For the cap at height 0.3,
    // sqrt(0.25 - 0.09) = 0.4 puts the surface at x = -1.4 and the normal at (-0.4, 0.3) / 0.5. A
    // ray that starts inside a shape, or in the skin of the thick box, reports no hit, and neither
    // does a ray of no length.
    const RayCase cases[] = {
        {"circle hit", &circle, 0, Xf(2, 0), {-2, 0}, {4, 0}, 1, true, 0.5f, {-1, 0}},
        {"circle start inside", &circle, 0, Xf(2, 0), {2, 0}, {6, 0}, 1, false, 0, {}},
        {"circle passed by", &circle, 0, Xf(2, 0), {-2, 2}, {4, 2}, 1, false, 0, {}},
        {"circle beyond max fraction", &circle, 0, Xf(2, 0), {-2, 0}, {4, 0}, 0.4f, false, 0, {}},
        {"box face", &box, 0, Xf(0, 0), {-3, 0}, {3, 0}, 1, true, 2.0f / 6.0f, {-1, 0}},
        {"box start inside", &box, 0, Xf(0, 0), {0, 0}, {3, 0}, 1, false, 0, {}},
        {"box parallel outside", &box, 0, Xf(0, 0), {-3, 2}, {3, 2}, 1, false, 0, {}},
        {"rotated box face", &tallBox, 0, Xf(0, 0, 0.5f * b2_pi), {-3, 0}, {3, 0}, 1, true, 2.5f / 6.0f, {-1, 0}},
        {"thick box side", &thickBox, 0, Xf(0, 0), {-3, 0}, {3, 0}, 1, true, 1.91f / 6.0f, {-1, 0}},
        {"thick box rounded corner", &thickBox, 0, Xf(0, 0), {-3, -3}, {0, 0}, 1, true, cornerFraction, {-s, -s}},
        {"thick box start in the skin", &thickBox, 0, Xf(0, 0), {-1.05f, 0}, {3, 0}, 1, false, 0, {}},
        {"thick box start in the core", &thickBox, 0, Xf(0, 0), {0, 0}, {3, 0}, 1, false, 0, {}},
        {"edge from above", &edge, 0, Xf(0, 0), {0, 2}, {0, -2}, 1, true, 0.5f, {0, 1}},
        {"edge from below", &edge, 0, Xf(0, 0), {0, -2}, {0, 2}, 1, true, 0.5f, {0, -1}},
        {"edge beyond its end", &edge, 0, Xf(0, 0), {2, 2}, {2, -2}, 1, false, 0, {}},
        {"edge parallel", &edge, 0, Xf(0, 0), {-3, 0.5f}, {3, 0.5f}, 1, false, 0, {}},
        {"capsule side from above", &capsule, 0, Xf(0, 0), {0, 2}, {0, -2}, 1, true, 0.375f, {0, 1}},
        {"capsule side from below", &capsule, 0, Xf(0, 0), {0.5f, -2}, {0.5f, 2}, 1, true, 0.375f, {0, -1}},
        {"capsule along its axis", &capsule, 0, Xf(0, 0), {-3, 0}, {3, 0}, 1, true, 0.25f, {-1, 0}},
        {"capsule cap off the axis", &capsule, 0, Xf(0, 0), {-3, 0.3f}, {3, 0.3f}, 1, true, 1.6f / 6.0f, {-0.8f, 0.6f}},
        {"capsule start inside", &capsule, 0, Xf(0, 0), {0, 0.2f}, {0, 2}, 1, false, 0, {}},
        {"capsule moved", &capsule, 0, Xf(5, 5), {5, 8}, {5, 4}, 1, true, 2.5f / 4.0f, {0, 1}},
        {"circle, ray of no length", &circle, 0, Xf(2, 0), {0, 0}, {0, 0}, 1, false, 0, {}},
        {"box, ray of no length", &box, 0, Xf(0, 0), {-3, 0}, {-3, 0}, 1, false, 0, {}},
        {"capsule, ray of no length", &capsule, 0, Xf(0, 0), {0, 2}, {0, 2}, 1, false, 0, {}},
        {"edge, ray of no length", &edge, 0, Xf(0, 0), {0, 2}, {0, 2}, 1, false, 0, {}},
        {"chain child", &chain, 1, Xf(0, 0), {1.5f, 2}, {1.5f, -2}, 1, true, 0.375f, {-s, s}},
    };
    for (const RayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2RayCastInput input;
        input.p1 = c.p1;
        input.p2 = c.p2;
        input.maxFraction = c.maxFraction;
        b2RayCastOutput output;
        // The result must match before the output is looked at, since a miss has nothing to
        // compare.
        ASSERT_EQ(c.shape->RayCast(&output, input, c.xf, c.child), c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(output.fraction, c.fraction, 1e-5f);
        EXPECT_NEAR(output.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(output.normal.y, c.normal.y, 1e-5f);
    }
}

TEST(ShapeRayCast, ThickPolygonBranchFollowsTheCurrentPolygonRadius)
{
    // The tuning is shared state and other tests here count on a skin of 0.01, so the values set
    // below must not outlast this test.
    TuningScope tuning;
    b2PolygonShape box = MakeBox(1.0f, 1.0f);
    box.m_radius = 0.1f;
    b2RayCastInput input;
    input.p1.Set(-3, -3);
    input.p2.Set(0, 0);
    b2RayCastOutput output;

    // The skin is no thicker than the solver's: slab clipping, square corner.
    GetBox2DTuning().polygonRadius = 0.1f;
    ASSERT_TRUE(box.RayCast(&output, input, Xf(0, 0), 0));
    // The diagonal ray meets the square corner (-1, -1) after 2 of its 3 units on each axis.
    EXPECT_NEAR(output.fraction, 2.0f / 3.0f, 1e-6f);

    // The radius is now 0.09 more than the skin, so the same shape and ray hit the rounded corner
    // earlier. The choice is made at the time of the cast, not when the shape is built.
    GetBox2DTuning().polygonRadius = 0.01f;
    ASSERT_TRUE(box.RayCast(&output, input, Xf(0, 0), 0));
    EXPECT_NEAR(output.fraction, (3.0f - (1.0f + 0.09f * 0.70710678f)) / 3.0f, 1e-5f);
}

TEST(ShapeTestPoint, InsideOutsideAndOnTheBoundary)
{
    const b2CircleShape circle = MakeCircle(1.0f, 1.0f, 0.0f);
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2EdgeShape edge;
    edge.m_vertex2.Set(1, 0);

    // A quarter turn and a move to x = 10. The circle's local centre (1, 0) ends up at (10, 1),
    // and the capsule's axis runs from (10, -1) to (10, 1).
    const b2Transform moved = Xf(10, 0, 0.5f * b2_pi);
    EXPECT_TRUE(circle.TestPoint(moved, b2Vec2(10, 1.5f)));
    // Exactly one radius from the centre: the boundary belongs to the shape.
    EXPECT_TRUE(circle.TestPoint(moved, b2Vec2(10, 2)));
    EXPECT_FALSE(circle.TestPoint(moved, b2Vec2(11, 0)));
    EXPECT_TRUE(box.TestPoint(Xf(0, 0), b2Vec2(1, 1)));
    // Within the 0.01 skin but still outside, since the point test looks at the bare polygon.
    EXPECT_FALSE(box.TestPoint(Xf(0, 0), b2Vec2(1.001f, 0)));
    // The point is 0.42 from the end at (1, 0), inside the cap of radius 0.5. The next one, at
    // (1.4, 0.4), is 0.57 away and outside, although a box around the capsule would contain it.
    EXPECT_TRUE(capsule.TestPoint(Xf(0, 0), b2Vec2(1.3f, 0.3f)));
    EXPECT_FALSE(capsule.TestPoint(Xf(0, 0), b2Vec2(1.4f, 0.4f)));
    EXPECT_TRUE(capsule.TestPoint(moved, b2Vec2(10, 1.4f)));
    // An edge has no inside, so even a point on it is not contained.
    EXPECT_FALSE(edge.TestPoint(Xf(0, 0), b2Vec2(0.5f, 0)));
}

struct MassCase
{
    const char* name;
    const b2Shape* shape;
    float density;
    // The inertia is about the shape's local origin, not its centre of mass, so an offset shape
    // adds mass times distance squared.
    float mass, area, I;
    b2Vec2 center;
};

TEST(ShapeMass, MassAreaCentreAndInertia)
{
    const b2CircleShape circle = MakeCircle(2.0f, 1.0f, 0.0f);
    const b2PolygonShape box = MakeBox(1.0f, 0.5f, 2.0f, 0.0f);
    const b2CapsuleShape point = MakeCapsule(b2Vec2(1, 0), b2Vec2(1, 0), 0.5f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2EdgeShape edge;
    edge.m_vertex1.Set(0, 0);
    edge.m_vertex2.Set(2, 2);

    const float pi = b2_pi;
    // Circle: 12 pi * (2 * 2 / 2 + 1) = 36 pi. Box: mass 4 and sides 2 and 1 give 4 * (4 + 1) /
    // 12, plus 4 * 2 * 2 = 16 for its offset. Capsule: a 2 by 1 rectangle of mass 4, plus caps
    // that together weigh 0.5 pi and enter the inertia as 0.5 * 0.5 / 2 + 1 = 1.125 times that. An
    // edge has no area, so all but its centre is 0.
    const MassCase cases[] = {
        {"circle", &circle, 3, 12 * pi, 4 * pi, 36 * pi, {1, 0}},
        {"box", &box, 2, 4, 2, 4 * 5.0f / 12.0f + 16, {2, 0}},
        // Coincident end points: a disc of radius r about its centre.
        {"capsule of one point", &point, 2, 0.5f * pi, 0.25f * pi, 0.5f * pi * (0.125f + 1), {1, 0}},
        {"capsule", &capsule, 2, 4 + 0.5f * pi, 2 + 0.25f * pi, 4 * 5.0f / 12.0f + 0.5f * pi * 1.125f, {0, 0}},
        {"edge", &edge, 2, 0, 0, 0, {1, 1}},
    };
    for (const MassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2MassData mass;
        c.shape->ComputeMass(&mass, c.density);
        EXPECT_NEAR(mass.mass, c.mass, 1e-4f);
        EXPECT_NEAR(mass.area, c.area, 1e-4f);
        EXPECT_NEAR(mass.I, c.I, 1e-4f);
        EXPECT_NEAR(mass.center.x, c.center.x, 1e-5f);
        EXPECT_NEAR(mass.center.y, c.center.y, 1e-5f);
    }
}

TEST(ShapeBounds, WidenedByTheRadiusInWorldCoordinates)
{
    const b2PolygonShape box = MakeBox(1.0f, 0.5f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(0, 0), b2Vec2(2, 0), 0.5f);
    b2AABB aabb;

    // The quarter turn swaps the half extents, so the box spans 0.5 to 1.5 in x and 0 to 2 in y
    // before the skin of 0.01 is added.
    box.ComputeAABB(&aabb, Xf(1, 1, 0.5f * b2_pi), 0);
    EXPECT_NEAR(aabb.lowerBound.x, 0.5f - 0.01f, 1e-6f);
    EXPECT_NEAR(aabb.lowerBound.y, 0.0f - 0.01f, 1e-6f);
    EXPECT_NEAR(aabb.upperBound.x, 1.5f + 0.01f, 1e-6f);
    EXPECT_NEAR(aabb.upperBound.y, 2.0f + 0.01f, 1e-6f);

    // The axis now runs from (0, 0) up to (0, 2), and the capsule's full radius of 0.5 is added on
    // all sides.
    capsule.ComputeAABB(&aabb, Xf(0, 0, 0.5f * b2_pi), 0);
    EXPECT_NEAR(aabb.lowerBound.x, -0.5f, 1e-6f);
    EXPECT_NEAR(aabb.lowerBound.y, -0.5f, 1e-6f);
    EXPECT_NEAR(aabb.upperBound.x, 0.5f, 1e-6f);
    EXPECT_NEAR(aabb.upperBound.y, 2.5f, 1e-6f);
}

struct CapsuleSetCase
{
    const char* name;
    b2Vec2 a, b;
    float radius;
    // Differs from the given radius where that is smaller than the skin.
    float expectedRadius;
    // Vertices of the inner polygon: 4 for a rectangle, 2 for a segment, 0 when there is no
    // straight part.
    int32_t bodyCount;
};

TEST(CapsuleShape, BodyPolygonFollowsOneConstructionRule)
{
    // The inner polygon is as wide as the capsule less the skin. A radius of 0.5 leaves 0.49 on
    // each side of the axis; 0.012 leaves 0.002, too thin for a rectangle, so a segment is used.
    // Radii under 0.01 are raised to it and leave no width at all. An axis of 0.005 is no longer
    // than the slop, so the capsule has no body and is just a disc.
    const CapsuleSetCase cases[] = {
        {"rectangle", {-1, 0}, {1, 0}, 0.5f, 0.5f, 4},
        {"axis no longer than the slop", {0, 0}, {0.005f, 0}, 0.5f, 0.5f, 0},
        {"rectangle thinner than the slop", {-1, 0}, {1, 0}, 0.012f, 0.012f, 2},
        {"radius below the skin", {-1, 0}, {1, 0}, 0.001f, 0.01f, 2},
        {"zero radius", {0, 0}, {0, 1}, 0.0f, 0.01f, 2},
    };
    for (const CapsuleSetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const b2CapsuleShape capsule = MakeCapsule(c.a, c.b, c.radius);
        EXPECT_EQ(capsule.m_type, b2Shape::e_capsule);
        EXPECT_EQ(capsule.m_radius, c.expectedRadius);
        EXPECT_EQ(capsule.m_polygon.m_count, c.bodyCount);
        EXPECT_EQ(capsule.m_polygon.m_type, b2Shape::e_polygon);
        EXPECT_EQ(capsule.m_polygon.m_radius, 0.01f);
    }

    // The body polygon plus its skin is exactly the straight part.
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(1, 1), b2Vec2(1, 3), 0.25f);
    ExpectWellFormed(capsule.m_polygon);
    EXPECT_NEAR(capsule.m_polygon.m_centroid.x, 1.0f, 1e-6f);
    EXPECT_NEAR(capsule.m_polygon.m_centroid.y, 2.0f, 1e-6f);
    b2AABB aabb;
    capsule.m_polygon.ComputeAABB(&aabb, Xf(0, 0), 0);
    EXPECT_NEAR(aabb.lowerBound.x, 0.75f, 1e-6f);
    EXPECT_NEAR(aabb.upperBound.x, 1.25f, 1e-6f);
    EXPECT_NEAR(aabb.lowerBound.y, 0.99f, 1e-6f);
    EXPECT_NEAR(aabb.upperBound.y, 3.01f, 1e-6f);
}

TEST(CapsuleShape, NonFiniteOrNegativeInputIsRefusedAndLeavesTheShape)
{
    // The last two fields are not read in this test and stay 0.
    const CapsuleSetCase cases[] = {
        {"NaN end point", {kNaN, 0}, {1, 0}, 0.5f, 0, 0},
        {"infinite end point", {0, 0}, {1, kInf}, 0.5f, 0, 0},
        {"NaN radius", {0, 0}, {1, 0}, kNaN, 0, 0},
        {"infinite radius", {0, 0}, {1, 0}, kInf, 0, 0},
        {"negative radius", {0, 0}, {1, 0}, -0.5f, 0, 0},
    };
    for (const CapsuleSetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Starts from a valid shape so that a partly applied Set would show. All input has to be
        // checked before a member is written.
        b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
        EXPECT_FALSE(capsule.Set(c.a, c.b, c.radius));
        EXPECT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(capsule.m_vertex1, b2Vec2(-1, 0));
        EXPECT_EQ(capsule.m_radius, 0.5f);
        EXPECT_EQ(capsule.m_polygon.m_count, 4);
    }
}

TEST(ChainShape, ChildEdgesTakeNeighboursOrTheChainsGhosts)
{
    b2ChainShape chain;
    const b2Vec2 points[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}};
    ASSERT_TRUE(chain.CreateChain(points, 4));
    chain.m_radius = 0.05f;
    // An open chain of four points has three edges.
    EXPECT_EQ(chain.GetChildCount(), 3);

    b2EdgeShape edge;
    chain.GetChildEdge(&edge, 0);
    EXPECT_EQ(edge.m_type, b2Shape::e_edge);
    // The edge takes over the chain's radius, which was changed after the chain was created.
    EXPECT_EQ(edge.m_radius, 0.05f);
    EXPECT_EQ(edge.m_vertex1, points[0]);
    EXPECT_EQ(edge.m_vertex2, points[1]);
    // The first child has no earlier point and the chain has no ghost yet, so the flag must be
    // off.
    EXPECT_FALSE(edge.m_hasVertex0);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(edge.m_vertex3, points[2]);

    chain.GetChildEdge(&edge, 1);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(edge.m_vertex0, points[0]);
    EXPECT_EQ(edge.m_vertex3, points[3]);

    chain.GetChildEdge(&edge, 2);
    // The same edge object was filled with child 1 just before, where this flag was on.
    // GetChildEdge has to clear it and not merely leave it unset.
    EXPECT_FALSE(edge.m_hasVertex3);

    // The chain's own ghosts stand in at its two ends only; inner children keep using the real
    // neighbouring points.
    chain.SetPrevVertex(b2Vec2(-1, 1));
    chain.SetNextVertex(b2Vec2(4, 1));
    chain.GetChildEdge(&edge, 0);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_EQ(edge.m_vertex0, b2Vec2(-1, 1));
    chain.GetChildEdge(&edge, 2);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(edge.m_vertex3, b2Vec2(4, 1));
}

TEST(ChainShape, TooFewOrNonFiniteVerticesAreRefused)
{
    b2ChainShape chain;
    const b2Vec2 one[1] = {{0, 0}};
    const b2Vec2 bad[3] = {{0, 0}, {kNaN, 0}, {2, 0}};
    LogCapture log;
    // One point makes no edge. Each of the three refusals logs one message, which the count below
    // relies on.
    EXPECT_FALSE(chain.CreateChain(one, 1));
    EXPECT_FALSE(chain.CreateChain(bad, 3));
    EXPECT_FALSE(chain.CreateChain(nullptr, 3));
    EXPECT_EQ(log.Messages().size(), 3u);
    // An empty chain must answer 0 here, and not the -1 that a plain point count less one would
    // give.
    EXPECT_EQ(chain.GetChildCount(), 0);
}

TEST(ShapeClone, ClonesAreEqualAndGoBackToTheirAllocator)
{
    RecordingPhysicsLabel label;
    {
        // Lives in an inner scope so that it is gone before the live count is read at the end. The
        // label outlives it.
        b2BlockAllocator allocator;
        const b2CircleShape circle = MakeCircle(0.5f, 1, 2);
        const b2PolygonShape box = MakeBox(1, 2);
        const b2CapsuleShape capsule = MakeCapsule(b2Vec2(0, 0), b2Vec2(0, 2), 0.3f);
        b2EdgeShape edge;
        edge.m_vertex1.Set(1, 1);
        edge.m_hasVertex3 = true;
        b2ChainShape chain;
        const b2Vec2 points[3] = {{0, 0}, {1, 0}, {2, 1}};
        ASSERT_TRUE(chain.CreateChain(points, 3));
        chain.SetNextVertex(b2Vec2(3, 3));

        const b2Shape* shapes[5] = {&circle, &box, &capsule, &edge, &chain};
        for (const b2Shape* shape : shapes)
        {
            b2Shape* clone = shape->Clone(&allocator);
            ASSERT_EQ(clone->GetType(), shape->GetType());
            EXPECT_EQ(clone->m_radius, shape->m_radius);
            b2AABB original, copied;
            // A turned and shifted transform brings vertices and radius into the bounds, so equal
            // boxes show that the geometry was copied without looking into each type.
            shape->ComputeAABB(&original, Xf(1, 2, 0.3f), 0);
            clone->ComputeAABB(&copied, Xf(1, 2, 0.3f), 0);
            EXPECT_EQ(original.lowerBound, copied.lowerBound);
            EXPECT_EQ(original.upperBound, copied.upperBound);
            // A clone has to go back to the allocator it came from, and through this function,
            // which handles the shape types used here.
            b2DestroyShape(clone, &allocator);
        }

        b2ChainShape* chainClone = static_cast<b2ChainShape*>(chain.Clone(&allocator));
        // The chain's points sit in an array of their own. A clone sharing that array would be
        // left with a dangling pointer once either chain freed it.
        EXPECT_NE(chainClone->m_vertices, chain.m_vertices);
        EXPECT_EQ(chainClone->m_count, 3);
        // The bounds don't show the ghost vertices, so they are checked separately.
        EXPECT_TRUE(chainClone->m_hasNextVertex);
        EXPECT_EQ(chainClone->m_nextVertex, b2Vec2(3, 3));
        b2DestroyShape(chainClone, &allocator);
    }
    // Read after the allocator and the shapes are destroyed, so anything still counted was never
    // given back.
    EXPECT_EQ(label.LiveCount(), 0u);
}
}
