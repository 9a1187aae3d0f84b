/*
 * Feeds pairs of shapes at chosen transforms to the collision functions and checks the manifolds
 * they return: point count, type, local normal and point, and the feature keys. Several tests turn
 * the manifold into world coordinates to check normals and separations, where the skins of both
 * shapes count. Others nudge a shape slightly and require the same keys, since the solver uses
 * them to recognise a contact point from one step to the next. The edge tests concentrate on ghost
 * vertices, which tell an edge about its neighbours.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Tests/Runtime/physics2d/solver/SolverTestSupport.h"

namespace
{
// Sorted, so that two manifolds compare equal when they hold the same features in a different
// order.
std::vector<uint32_t> Keys(const b2Manifold& manifold)
{
    std::vector<uint32_t> keys;
    for (int32_t i = 0; i < manifold.pointCount; ++i)
        keys.push_back(manifold.points[i].id.Key());
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST(CircleManifold, TouchingExactlyIsContactAndAnyGapIsNot)
{
    const b2CircleShape a = MakeCircle(1.0f);
    const b2CircleShape b = MakeCircle(1.0f);
    // The radii add up to 2, and a distance of exactly 2 still counts as touching.
    const struct
    {
        float distance;
        int32_t points;
    } cases[] = {{1.5f, 1}, {2.0f, 1}, {2.0001f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        const b2Manifold manifold = Collide(b2CollideCircles, a, Xf(0, 0), b, Xf(c.distance, 0));
        ASSERT_EQ(manifold.pointCount, c.points);
        if (c.points == 0)
            continue;
        EXPECT_EQ(manifold.type, b2Manifold::e_circles);
        // Two circles can meet in just one point, so there is no feature to tell apart and the key
        // is 0.
        EXPECT_EQ(manifold.points[0].id.Key(), 0u);
        const b2WorldManifold world = World(manifold, Xf(0, 0), Xf(c.distance, 0));
        EXPECT_EQ(world.normal, b2Vec2(1, 0));
        EXPECT_NEAR(world.separations[0], c.distance - 2.0f, 1e-6f);
        // The world point lies halfway between the two surfaces. At distance 1.5 they are at x = 1
        // and x = 0.5, which gives 0.75.
        EXPECT_NEAR(world.points[0].x, 0.5f * c.distance, 1e-6f);
    }
}

TEST(PolygonCircleManifold, FaceVertexAndInsideCases)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const float s = 0.70710678f;
    // The circle has radius 0.5. From (1.3, 1.3) to the corner (1, 1) is 0.42, so it touches; from
    // (1.4, 1.4) it is 0.57, beyond even the added skin. A centre inside at (0.9, 0.2) is 0.1
    // behind the right face and 0.8 behind the top, so the right face wins.
    const struct
    {
        const char* name;
        b2Vec2 center;
        int32_t points;
        b2Vec2 localNormal;
        b2Vec2 localPoint;
    } cases[] = {
        {"centre inside, least penetrated face", {0.9f, 0.2f}, 1, {1, 0}, {1, 0}},
        {"beyond the corner", {1.3f, 1.3f}, 1, {s, s}, {1, 1}},
        {"above the face", {0.2f, 1.3f}, 1, {0, 1}, {0, 1}},
        {"apart", {0.2f, 1.6f}, 0, {}, {}},
        {"apart beyond the corner", {1.4f, 1.4f}, 0, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const b2CircleShape circle = MakeCircle(0.5f);
        const b2Manifold manifold = Collide(b2CollidePolygonAndCircle, box, Xf(0, 0), circle, Xf(c.center.x, c.center.y));
        ASSERT_EQ(manifold.pointCount, c.points);
        if (c.points == 0)
            continue;
        EXPECT_EQ(manifold.type, b2Manifold::e_faceA);
        EXPECT_NEAR(manifold.localNormal.x, c.localNormal.x, 1e-6f);
        EXPECT_NEAR(manifold.localNormal.y, c.localNormal.y, 1e-6f);
        // For a face contact this is the middle of the face, for a corner contact the corner
        // itself.
        EXPECT_EQ(manifold.localPoint, c.localPoint);
        // The circle's centre, given in the circle's own coordinates.
        EXPECT_EQ(manifold.points[0].localPoint, b2Vec2(0, 0));
    }
}

TEST(PolygonCircleManifold, ACentreOnASegmentsLineBeyondItsEndIsAVertexContact)
{
    b2PolygonShape segment;
    segment.SetAsSegment(b2Vec2(-1, 0), b2Vec2(1, 0));
    // With the circle's 0.25 this makes a reach of 0.5, so a centre 0.4 past the end at x = 1
    // still touches.
    segment.m_radius = 0.25f;
    const b2CircleShape circle = MakeCircle(0.25f);

    // The centre lies on the segment's line, so its distance to both faces is 0 and they can't
    // tell that it is past the end. The vertex test has to decide, with a normal along the line.
    const b2Manifold beyond = Collide(b2CollidePolygonAndCircle, segment, Xf(0, 0), circle, Xf(1.4f, 0));
    ASSERT_EQ(beyond.pointCount, 1);
    EXPECT_EQ(beyond.localNormal, b2Vec2(1, 0));
    EXPECT_EQ(beyond.localPoint, b2Vec2(1, 0));

    const b2Manifold between = Collide(b2CollidePolygonAndCircle, segment, Xf(0, 0), circle, Xf(0.4f, 0));
    ASSERT_EQ(between.pointCount, 1);
    EXPECT_EQ(between.localPoint, b2Vec2(0, 0));
    // The centre is on both faces at once and either may win the tie, so only the size of the
    // normal's y is fixed.
    EXPECT_EQ(b2Abs(between.localNormal.y), 1.0f);
}

TEST(PolygonManifold, StackedBoxesGiveTwoPointsWhoseKeysSurviveATinyMove)
{
    const b2PolygonShape a = MakeBox(1.0f, 1.0f);
    const b2PolygonShape b = MakeBox(1.0f, 1.0f);
    const b2Manifold manifold = Collide(b2CollidePolygons, a, Xf(0, 0), b, Xf(0, 1.99f));
    ASSERT_EQ(manifold.pointCount, 2);
    EXPECT_EQ(manifold.type, b2Manifold::e_faceA);
    EXPECT_EQ(manifold.localNormal, b2Vec2(0, 1));

    // Reference face: A's top; incident vertices: the two of B's bottom.
    int32_t topFace = 0;
    // Looks the face up by its normal instead of relying on the vertex order. The loop ends only
    // because one normal is exactly (0, 1).
    while (a.m_normals[topFace] != b2Vec2(0, 1))
        ++topFace;
    for (int32_t i = 0; i < 2; ++i)
    {
        const b2ContactFeature& id = manifold.points[i].id;
        EXPECT_EQ(id.indexA, topFace);
        EXPECT_EQ(id.typeA, b2ContactFeature::e_face);
        EXPECT_EQ(id.typeB, b2ContactFeature::e_vertex);
    }
    // Both points share A's top face, so the vertex of B is what tells them apart.
    EXPECT_NE(manifold.points[0].id.indexB, manifold.points[1].id.indexB);

    const b2WorldManifold world = World(manifold, Xf(0, 0), Xf(0, 1.99f));
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    // The boxes overlap by 0.01, and each adds a skin of 0.01, which gives -0.03.
    EXPECT_NEAR(world.separations[0], -0.01f - 0.02f, 1e-5f);
    EXPECT_NEAR(world.separations[1], -0.01f - 0.02f, 1e-5f);

    // A shift of 0.001, a slightly different height and a turn of 0.0005 rad, too little to change
    // which features meet.
    const b2Manifold moved = Collide(b2CollidePolygons, a, Xf(0, 0), b, Xf(0.001f, 1.9905f, 0.0005f));
    ASSERT_EQ(moved.pointCount, 2);
    EXPECT_EQ(moved.type, manifold.type);
    EXPECT_EQ(Keys(moved), Keys(manifold));
}

// The largest over poly1's faces of the smallest distance of poly2's vertices
// in front of it, in world coordinates.
float MaxSeparation(const b2PolygonShape& poly1, const b2Transform& xf1, const b2PolygonShape& poly2, const b2Transform& xf2)
{
    // Brute force over every face and vertex, as a check independent of the collision code. A
    // positive result means that some face of poly1 separates the two; for an overlap of 0.01
    // between aligned boxes it is -0.01. Skins are left out.
    float best = -b2_maxFloat;
    for (int32_t i = 0; i < poly1.m_count; ++i)
    {
        // A normal is a direction and is only rotated, while the vertex is rotated and moved.
        const b2Vec2 n = b2Mul(xf1.q, poly1.m_normals[i]);
        const b2Vec2 v = b2Mul(xf1, poly1.m_vertices[i]);
        float smallest = b2_maxFloat;
        for (int32_t j = 0; j < poly2.m_count; ++j)
            smallest = std::min(smallest, b2Dot(n, b2Mul(xf2, poly2.m_vertices[j]) - v));
        best = std::max(best, smallest);
    }
    return best;
}

TEST(PolygonManifold, AKeepsTheReferenceUnlessBSeparatesMoreThanATenthOfTheSlop)
{
    const b2PolygonShape a = MakeBox(1.0f, 1.0f);
    const b2PolygonShape b = MakeBox(1.0f, 1.0f);
    // A tilted by angle: B's bottom face separates better than A's top face
    // by about angle², while both overlap a little.
    const struct
    {
        float angle;
        b2Manifold::Type type;
    } cases[] = {{0.01f, b2Manifold::e_faceA}, {0.02f, b2Manifold::e_faceA}, {0.03f, b2Manifold::e_faceB}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angle);
        const b2Transform xfA = Xf(0, 0, c.angle);
        // sin + cos is the height of A's highest corner and 1 is B's half height, so B's bottom
        // face sits 0.005 below that corner.
        const b2Transform xfB = Xf(0, 1.0f + std::sin(c.angle) + std::cos(c.angle) - 0.005f);
        const float difference = MaxSeparation(b, xfB, a, xfA) - MaxSeparation(a, xfA, b, xfB);
        // Checks the table itself against the rule first, so that a wrong expected type shows up
        // apart from a wrong manifold.
        EXPECT_EQ(difference > 0.1f * b2_linearSlop, c.type == b2Manifold::e_faceB) << difference;

        const b2Manifold manifold = Collide(b2CollidePolygons, a, xfA, b, xfB);
        EXPECT_GT(manifold.pointCount, 0);
        EXPECT_EQ(manifold.type, c.type);
        // Whichever face leads, the world normal points from A to B.
        EXPECT_GT(World(manifold, xfA, xfB).normal.y, 0.99f);
    }
}

TEST(EdgeCircleManifold, GhostNeighboursOwnTheCirclesBeyondTheEnds)
{
    // The edge runs from (0, 0) to (1, 0) and the circle's radius is 0.5. A centre at (1.2, 0.3)
    // is 0.36 from the end and touches it, but with a ghost at (2, 0) it lies over the next edge,
    // which reports it instead. Otherwise both edges would push on the same circle.
    const struct
    {
        const char* name;
        bool ghosts;
        b2Vec2 center;
        int32_t points;
        b2Manifold::Type type;
        b2Vec2 localPoint;
    } cases[] = {
        {"face", true, {0.5f, 0.3f}, 1, b2Manifold::e_faceA, {0, 0}},
        {"beyond the end, no ghost", false, {1.2f, 0.3f}, 1, b2Manifold::e_circles, {1, 0}},
        {"beyond the end, next edge owns it", true, {1.2f, 0.3f}, 0, b2Manifold::e_circles, {}},
        {"before the start, no ghost", false, {-0.2f, 0.3f}, 1, b2Manifold::e_circles, {0, 0}},
        {"before the start, previous edge owns it", true, {-0.2f, 0.3f}, 0, b2Manifold::e_circles, {}},
        {"apart", false, {0.5f, 0.6f}, 0, b2Manifold::e_circles, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2EdgeShape edge;
        edge.m_vertex1.Set(0, 0);
        edge.m_vertex2.Set(1, 0);
        edge.m_vertex0.Set(-1, 0);
        edge.m_vertex3.Set(2, 0);
        // The ghost positions are set in all cases; these flags alone decide whether they count.
        edge.m_hasVertex0 = c.ghosts;
        edge.m_hasVertex3 = c.ghosts;
        const b2CircleShape circle = MakeCircle(0.5f);
        const b2Manifold manifold = Collide(b2CollideEdgeAndCircle, edge, Xf(0, 0), circle, Xf(c.center.x, c.center.y));
        ASSERT_EQ(manifold.pointCount, c.points);
        if (c.points == 0)
            continue;
        EXPECT_EQ(manifold.type, c.type);
        EXPECT_EQ(manifold.localPoint, c.localPoint);
        // In a circles manifold the normal comes from the two points when it is turned into world
        // coordinates, so the local one is zero.
        EXPECT_EQ(manifold.localNormal, c.type == b2Manifold::e_faceA ? b2Vec2(0, 1) : b2Vec2(0, 0));
    }
}

// Two collinear ground edges meeting at the origin, drawn right to left so
// that their front faces up, with or without their neighbours as ghosts.
std::vector<b2EdgeShape> Ground(bool ghosts)
{
    // Edge 0 runs from x = 4 to 0 and edge 1 from 0 to -4. The fourth point serves just as the
    // ghost after edge 1.
    const b2Vec2 points[4] = {{4, 0}, {0, 0}, {-4, 0}, {-8, 0}};
    std::vector<b2EdgeShape> edges(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        b2EdgeShape& edge = edges[i];
        edge.m_vertex1 = points[i];
        edge.m_vertex2 = points[i + 1];
        // Edge 0 has no earlier point in the array, so its ghost at (8, 0) is given by hand.
        edge.m_vertex0 = i > 0 ? points[i - 1] : b2Vec2(8, 0);
        edge.m_vertex3 = points[i + 2];
        edge.m_hasVertex0 = ghosts;
        edge.m_hasVertex3 = ghosts;
    }
    return edges;
}

// Slides a box sunk 0.05 into the ground across the joint and answers the
// smallest upward component of any contact normal.
float LowestNormalAcrossTheJoint(const std::vector<b2EdgeShape>& ground)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    // The largest y a unit normal can have, so positions without a contact don't change the
    // answer.
    float lowest = 1.0f;
    // The centre moves from x = -0.6 to 0.6. With a half width of 0.5 the box starts wholly on one
    // edge and ends wholly on the other.
    for (int32_t step = -60; step <= 60; ++step)
    {
        // A centre at 0.47 with a half height of 0.5 puts the bottom at -0.03.
        const b2Transform xfBox = Xf(0.01f * step, 0.5f - 0.03f);
        for (const b2EdgeShape& edge : ground)
        {
            const b2Manifold manifold = Collide(b2CollideEdgeAndPolygon, edge, Xf(0, 0), box, xfBox);
            if (manifold.pointCount > 0)
                lowest = std::min(lowest, World(manifold, Xf(0, 0), xfBox).normal.y);
        }
    }
    return lowest;
}

TEST(EdgePolygonManifold, ABoxSlidingOverTheJointOfCollinearEdgesDoesNotSnag)
{
    // Take the box at x = -0.48: its right side reaches 0.02 past the joint into edge 0, less than
    // its depth of 0.03. Seen alone, the edge would choose the sideways push as the shorter way
    // out; the ghost behind the joint rules that normal out.
    EXPECT_NEAR(LowestNormalAcrossTheJoint(Ground(true)), 1.0f, 1e-5f);
    // The same slide without ghosts meets the box's side face at the joint.
    EXPECT_LT(LowestNormalAcrossTheJoint(Ground(false)), 0.5f);
}

TEST(EdgePolygonManifold, ThickPolygonSeparatesAtTheSumOfTheSkins)
{
    b2EdgeShape edge;
    edge.m_vertex1.Set(2, 0);
    edge.m_vertex2.Set(-2, 0);
    b2PolygonShape box = MakeBox(0.5f, 0.5f);
    // The edge's own skin of 0.01 comes on top, so contact ends at a gap of 0.06, between the two
    // cases.
    box.m_radius = 0.05f;
    const struct
    {
        float gap;
        int32_t points;
    } cases[] = {{0.059f, 2}, {0.061f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gap);
        const b2Manifold manifold = Collide(b2CollideEdgeAndPolygon, edge, Xf(0, 0), box, Xf(0, 0.5f + c.gap));
        EXPECT_EQ(manifold.pointCount, c.points);
    }
}

TEST(EdgePolygonManifold, KeysSurviveATinyMove)
{
    const std::vector<b2EdgeShape> ground = Ground(true);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    // The box stands at the middle of edge 1, far from both ends, with its bottom exactly on the
    // line. The skins alone make it touch.
    const b2Manifold before = Collide(b2CollideEdgeAndPolygon, ground[1], Xf(0, 0), box, Xf(-2, 0.5f));
    const b2Manifold after = Collide(b2CollideEdgeAndPolygon, ground[1], Xf(0, 0), box, Xf(-2.001f, 0.4995f, 0.0003f));
    ASSERT_EQ(before.pointCount, 2);
    EXPECT_EQ(after.type, before.type);
    EXPECT_EQ(Keys(after), Keys(before));
}

TEST(ClipSegment, KeepsThePointsBehindTheLineAndAddsTheCrossing)
{
    // The two points carry different indices, so the test can tell which one the new point takes
    // its index from.
    b2ClipVertex in[2];
    in[0].v.Set(-1, 0);
    in[0].id.indexB = 3;
    in[1].v.Set(1, 0);
    in[1].id.indexB = 4;
    b2ClipVertex out[2];

    // Points with dot(normal, v) no greater than the offset are kept. The distances are -1.5 and
    // 0.5, so the crossing lies at 1.5 / 2 = 0.75 of the way, x = -1 + 0.75 * 2 = 0.5. It takes
    // the given vertex 7 for A and the first point's index 3 for B.
    ASSERT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 0.5f, 7), 2);
    EXPECT_EQ(out[0].v, b2Vec2(-1, 0));
    EXPECT_EQ(out[1].v, b2Vec2(0.5f, 0));
    EXPECT_EQ(out[1].id.indexA, 7);
    EXPECT_EQ(out[1].id.indexB, 3);
    EXPECT_EQ(out[1].id.typeA, b2ContactFeature::e_vertex);
    EXPECT_EQ(out[1].id.typeB, b2ContactFeature::e_face);

    // Both points are in front of the line, by 1 and 3, and nothing is left. With the offset of 2
    // below both are behind it and no crossing is added.
    EXPECT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(1, 0), -2.0f, 0), 0);
    EXPECT_EQ(b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 2.0f, 0), 2);
}
}
