/*
 * Checks the colliders for capsules and chain children by placing two shapes at known offsets and
 * inspecting the manifold that comes back. A test builds its shapes, runs one collide function
 * through Collide or CollideChild and, where depth or direction matters, passes the result to
 * World for a world-space normal and separations. Which feature touches (flat side, end disc or
 * edge vertex) decides the manifold's type, point count and radii. Where a capsule or chain must
 * act like a simpler shape, both manifolds are compared field by field.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/physics2d/solver/b2ChainShape.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Tests/Runtime/physics2d/solver/SolverTestSupport.h"

namespace
{
// Chain colliders take a child index, so they need their own wrapper; the chain stays at the
// origin. The shape radii go into the manifold before the call because a collider may replace
// them: a capsule touching with its flat side comes back with the polygon skin as radiusB, not its
// own radius.
template<typename ShapeB, typename CollideFunction>
b2Manifold CollideChild(CollideFunction collide, const b2ChainShape& chain, int32_t child, const ShapeB& b, const b2Transform& xfB)
{
    b2Manifold manifold;
    manifold.radiusA = chain.m_radius;
    manifold.radiusB = b.m_radius;
    collide(&manifold, &chain, child, Xf(0, 0), &b, xfB);
    return manifold;
}

// Compares exactly, without a tolerance, so both colliders must reach the same bits. The radii are
// not compared. Type, normal and local point are compared even for two empty manifolds.
void ExpectSameManifold(const b2Manifold& a, const b2Manifold& b)
{
    // A different count leaves this helper at once, so the loop below never compares points that
    // one side lacks. The calling test goes on.
    ASSERT_EQ(a.pointCount, b.pointCount);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.localNormal, b.localNormal);
    EXPECT_EQ(a.localPoint, b.localPoint);
    for (int32_t i = 0; i < a.pointCount; ++i)
    {
        EXPECT_EQ(a.points[i].localPoint, b.points[i].localPoint);
        EXPECT_EQ(a.points[i].id.Key(), b.points[i].id.Key());
    }
}

TEST(CapsuleContacts, LyingFlatOnABoxGivesTwoPointsOnTheBodyWithItsSkin)
{
    const b2PolygonShape ground = MakeBox(2.0f, 0.5f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.25f);
    // The capsule's centre lies at 0.745 and its ends at x = -0.7 and 1.3, both above the box top
    // that spans -2 to 2, so the flat side gives two points.
    const b2Transform xfCapsule = Xf(0.3f, 0.5f + 0.25f - 0.005f);
    const b2Manifold manifold = Collide(b2CollidePolygonAndCapsule, ground, Xf(0, 0), capsule, xfCapsule);
    ASSERT_EQ(manifold.pointCount, 2);
    // The capsule's own radius is 0.25, but a flat contact reports the skin. The depth checked
    // below still matches the full 0.25 surface, so the skin is part of that thickness and does
    // not add to it.
    EXPECT_EQ(manifold.radiusB, GetBox2DTuning().polygonRadius);

    const b2WorldManifold world = World(manifold, Xf(0, 0), xfCapsule);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    // Capsule surface 0.495 against the box's skin at 0.51.
    EXPECT_NEAR(world.separations[0], -0.015f, 1e-5f);
    EXPECT_NEAR(world.separations[1], -0.015f, 1e-5f);
}

TEST(CapsuleContacts, TiltedOnABoxOnlyTheLowerEndDiscTouches)
{
    const b2PolygonShape ground = MakeBox(2.0f, 0.5f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.25f);
    // A positive angle turns counter-clockwise, so the end at (-1, 0) drops by sin(0.2), about
    // 0.199. Adding sin(angle) to the height brings that end's centre back to 0.755, while the
    // other end rises to about 1.152 and stays clear.
    const float angle = 0.2f;
    // The first end is the lower one; its disc sinks 0.005 into the box's skin.
    const b2Transform xfCapsule = Xf(0, 0.51f - 0.005f + 0.25f + std::sin(angle), angle);
    const b2Manifold manifold = Collide(b2CollidePolygonAndCapsule, ground, Xf(0, 0), capsule, xfCapsule);
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, b2Manifold::e_faceA);
    // An end disc keeps the capsule's full radius, and its contact point is the end itself in the
    // capsule's frame.
    EXPECT_EQ(manifold.radiusB, 0.25f);
    EXPECT_EQ(manifold.points[0].localPoint, b2Vec2(-1, 0));
    const b2WorldManifold world = World(manifold, Xf(0, 0), xfCapsule);
    EXPECT_NEAR(world.separations[0], -0.005f, 1e-5f);
}

TEST(CapsuleContacts, CircleAgainstTheSideOrTheEnds)
{
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    const b2CircleShape circle = MakeCircle(0.3f);
    // The radii add up to 0.8. At height 0.79 the circle overlaps the side by 0.01, and at 0.81 it
    // misses. Beyond the second end, (1.6, 0.2) is about 0.632 from (1, 0), so the end disc
    // touches; beyond the first, the distance is about 0.707.
    const struct
    {
        const char* name;
        b2Vec2 center;
        int32_t points;
        b2Manifold::Type type;
        b2Vec2 localNormal;
    } cases[] = {
        {"middle of the side", {0.2f, 0.79f}, 1, b2Manifold::e_faceA, {0, 1}},
        {"side near an end: the end disc's inner half is no contact", {0.9f, 0.79f}, 1, b2Manifold::e_faceA, {0, 1}},
        {"beyond the second end", {1.6f, 0.2f}, 1, b2Manifold::e_circles, {0, 0}},
        {"beyond the first end", {-1.7f, -0.1f}, 1, b2Manifold::e_circles, {0, 0}},
        {"apart", {0.0f, 0.81f}, 0, b2Manifold::e_circles, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const b2Manifold manifold = Collide(b2CollideCapsuleAndCircle, capsule, Xf(0, 0), circle, Xf(c.center.x, c.center.y));
        ASSERT_EQ(manifold.pointCount, c.points);
        // An empty manifold has no feature, so the row's type and normal say nothing.
        if (c.points == 0)
            continue;
        EXPECT_EQ(manifold.type, c.type);
        EXPECT_EQ(manifold.radiusA, 0.5f);
        // With e_circles the direction follows from the two centres, so the local normal is
        // compared for face rows alone.
        if (c.type == b2Manifold::e_faceA)
        {
            EXPECT_EQ(manifold.localNormal, c.localNormal);
        }
    }
}

TEST(CapsuleContacts, WithoutABodyTheCapsuleIsTheCircleAtItsFirstEnd)
{
    // The ends are 0.004 apart, too close for a body. The assert guards the premise: with a body,
    // the comparisons with a circle would no longer apply.
    const b2CapsuleShape point = MakeCapsule(b2Vec2(0, 0), b2Vec2(0.004f, 0), 0.5f);
    ASSERT_FALSE(point.HasBody());
    const b2CircleShape asCircle = MakeCircle(0.5f);
    const b2CircleShape other = MakeCircle(0.5f);
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    // Against a circle of the same radius the reach is 1.0, so the first three positions touch, at
    // distances of about 0.9, 0.922 and 0.854, and the last one must give two empty manifolds.
    const b2Vec2 positions[] = {{0.9f, 0.0f}, {-0.9f, 0.2f}, {0.3f, 0.8f}, {3.0f, 0.0f}};
    for (const b2Vec2& p : positions)
    {
        SCOPED_TRACE(p.x);
        ExpectSameManifold(Collide(b2CollideCapsuleAndCircle, point, Xf(0, 0), other, Xf(p.x, p.y)),
                           Collide(b2CollideCircles, asCircle, Xf(0, 0), other, Xf(p.x, p.y)));
        // The shift by (1, 1) places the positions around the box's upper right corner. The second
        // becomes (0.1, 1.2), 0.2 above the top face, and touches; the third becomes (1.3, 1.8),
        // about 0.85 from the corner, and misses.
        ExpectSameManifold(Collide(b2CollidePolygonAndCapsule, box, Xf(0, 0), point, Xf(p.x + 1.0f, p.y + 1.0f)),
                           Collide(b2CollidePolygonAndCircle, box, Xf(0, 0), asCircle, Xf(p.x + 1.0f, p.y + 1.0f)));
        ExpectSameManifold(Collide(b2CollideCapsules, point, Xf(0, 0), point, Xf(p.x, p.y)),
                           Collide(b2CollideCircles, asCircle, Xf(0, 0), other, Xf(p.x, p.y)));
    }
}

TEST(CapsuleContacts, EdgeVertexRegionGivesAZeroNormalThatPassesTheCapTest)
{
    b2EdgeShape edge;
    edge.m_vertex1.Set(0, 0);
    edge.m_vertex2.Set(1, 0);
    // The first end's disc rests on the edge's start from outside it.
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-0.2f, 0.2f), b2Vec2(-1.2f, 1.2f), 0.3f);
    // The disc's centre is about 0.283 from the edge's start, less than its radius of 0.3, so the
    // vertex is the touching feature.
    const b2Manifold manifold = Collide(b2CollideEdgeAndCapsule, edge, Xf(0, 0), capsule, Xf(0, 0));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, b2Manifold::e_circles);
    EXPECT_EQ(manifold.localNormal, b2Vec2(0, 0));
    const b2WorldManifold world = World(manifold, Xf(0, 0), Xf(0, 0));
    // The world normal comes from the two separate centres and not from the zero local normal, so
    // it stays finite.
    EXPECT_TRUE(world.normal.IsValid());
    EXPECT_TRUE(b2IsValid(world.separations[0]));
}

TEST(CapsuleContacts, EdgeAndChainChildAgainstACapsuleSide)
{
    b2EdgeShape edge;
    edge.m_vertex1.Set(2, 0);
    edge.m_vertex2.Set(-2, 0);
    b2ChainShape chain;
    const b2Vec2 points[3] = {{4, 0}, {0, 0}, {-4, 0}};
    ASSERT_TRUE(chain.CreateChain(points, 3));
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.25f);
    // The capsule's lower surface is at 0.006, which is 0.004 inside the edge's skin of 0.01.
    const b2Transform xfCapsule = Xf(0.2f, 0.25f + 0.01f - 0.004f);

    const b2Manifold onEdge = Collide(b2CollideEdgeAndCapsule, edge, Xf(0, 0), capsule, xfCapsule);
    EXPECT_EQ(onEdge.pointCount, 2);
    EXPECT_EQ(onEdge.radiusB, GetBox2DTuning().polygonRadius);
    EXPECT_NEAR(World(onEdge, Xf(0, 0), xfCapsule).normal.y, 1.0f, 1e-6f);

    // The chain child collides as a thick segment with the chain's skin.
    const b2Manifold onChain = CollideChild(b2CollideChainAndCapsule, chain, 0, capsule, xfCapsule);
    // Child 0 covers x from 4 to 0, while the capsule's ends are at -0.8 and 1.2. The flat side
    // hangs over the joint at x = 0 and must still give two points.
    EXPECT_EQ(onChain.pointCount, 2);
    EXPECT_EQ(onChain.radiusB, GetBox2DTuning().polygonRadius);
    EXPECT_NEAR(World(onChain, Xf(0, 0), xfCapsule).normal.y, 1.0f, 1e-6f);
}

TEST(ChainContacts, ThinChainsUseTheEdgeColliderAndThickOnesSegmentPolygons)
{
    b2ChainShape chain;
    const b2Vec2 points[4] = {{4, 0}, {0, 0}, {-4, 0}, {-8, 0}};
    ASSERT_TRUE(chain.CreateChain(points, 4));
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    const b2CircleShape circle = MakeCircle(0.5f);
    // The box covers x from -0.98 to 0.02 and reaches down to -0.03. It overlaps child 0 by 0.02
    // sideways but 0.03 in height, so a segment that knew nothing of its neighbour could be pushed
    // out sideways.
    const b2Transform xfBox = Xf(-0.48f, 0.47f);

    b2EdgeShape child;
    chain.GetChildEdge(&child, 0);
    ExpectSameManifold(CollideChild(b2CollideChainAndPolygon, chain, 0, box, xfBox), Collide(b2CollideEdgeAndPolygon, child, Xf(0, 0), box, xfBox));
    ExpectSameManifold(CollideChild(b2CollideChainAndCircle, chain, 0, circle, Xf(1, 0.45f)),
                       Collide(b2CollideEdgeAndCircle, child, Xf(0, 0), circle, Xf(1, 0.45f)));
    // Across the inner joint the thin chain's ghosts keep the normal up.
    const b2Manifold thin = CollideChild(b2CollideChainAndPolygon, chain, 0, box, xfBox);
    ASSERT_GT(thin.pointCount, 0);
    EXPECT_NEAR(World(thin, Xf(0, 0), xfBox).normal.y, 1.0f, 1e-5f);

    // Raising the radius changes which collider the same chain child goes through, so the expected
    // manifold now comes from a polygon built from the same two points.
    chain.m_radius = 0.1f;
    b2PolygonShape segment;
    segment.SetAsSegment(points[0], points[1]);
    // The radius decides how far apart two shapes may be and still touch, so the segment needs the
    // chain's value for a fair comparison.
    segment.m_radius = 0.1f;
    ExpectSameManifold(CollideChild(b2CollideChainAndPolygon, chain, 0, box, xfBox), Collide(b2CollidePolygons, segment, Xf(0, 0), box, xfBox));
}

struct CapsulePairCase
{
    const char* name;
    // Ends of the second capsule. The vertical pair (0, 0) and (0, 2) is special: it describes the
    // first capsule, and the horizontal one then becomes the second.
    b2Vec2 a1, b1;
    b2Transform xfB;
    int32_t points;
    b2Manifold::Type type;
    // Expected manifold radii: the skin of 0.01 for flat on flat, the full 0.25 as soon as an end
    // disc takes part.
    float radiusA, radiusB;
};

TEST(CapsuleContacts, CapsulePairsPickTheFeatureThatTouches)
{
    const b2Vec2 horizontalA(-1, 0), horizontalB(1, 0);
    const b2Vec2 verticalA(0, 0), verticalB(0, 2);
    // Two radii of 0.25 reach 0.5. The parallel row is 0.495 apart; in the third, A's end is 0.49
    // from B's side; end to end, B starts at x = 1.47, which is 0.47 from A's end at 1.
    const CapsulePairCase cases[] = {
        {"parallel, body on body", horizontalA, horizontalB, Xf(0.1f, 0.495f), 2, b2Manifold::e_faceA, 0.01f, 0.01f},
        {"B's first end on A's side", {0, -1}, {0, 1}, Xf(0.3f, 1.495f), 1, b2Manifold::e_faceA, 0.25f, 0.25f},
        {"A's first end on B's side", verticalA, verticalB, Xf(-0.3f, -0.49f, 0), 1, b2Manifold::e_faceB, 0.25f, 0.25f},
        // On one line: the segments' side normals must not win over the ends.
        {"end to end", horizontalA, horizontalB, Xf(2.47f, 0), 1, b2Manifold::e_circles, 0.25f, 0.25f},
        {"apart", horizontalA, horizontalB, Xf(0, 0.6f), 0, b2Manifold::e_circles, 0, 0},
    };
    for (const CapsulePairCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const b2CapsuleShape a = MakeCapsule(horizontalA, horizontalB, 0.25f);
        const bool aVertical = c.a1 == verticalA && c.b1 == verticalB;
        const b2CapsuleShape first = aVertical ? MakeCapsule(verticalA, verticalB, 0.25f) : a;
        const b2CapsuleShape second = aVertical ? a : MakeCapsule(c.a1, c.b1, 0.25f);
        const b2Manifold manifold = Collide(b2CollideCapsules, first, Xf(0, 0), second, c.xfB);
        ASSERT_EQ(manifold.pointCount, c.points);
        if (c.points == 0)
            continue;
        EXPECT_EQ(manifold.type, c.type);
        EXPECT_EQ(manifold.radiusA, c.radiusA);
        EXPECT_EQ(manifold.radiusB, c.radiusB);

        // Every accepted feature overlaps a little, and the normal points from A to B.
        const b2WorldManifold world = World(manifold, Xf(0, 0), c.xfB);
        for (int32_t i = 0; i < manifold.pointCount; ++i)
        {
            EXPECT_LT(world.separations[i], 0.0f);
            // The deepest row is end to end: 0.47 - 0.5 = -0.03. A value beyond -0.05 would mean
            // that the wrong feature was chosen.
            EXPECT_GT(world.separations[i], -0.05f);
        }
        // Runs between the capsules' centres. The vertical first capsule has its centre at (0, 1),
        // the horizontal one at its origin. In the e_faceB row the reference side belongs to B,
        // yet the normal must still point away from A.
        const b2Vec2 fromAToB = c.xfB.p - b2Vec2(0, 0) - (aVertical ? b2Vec2(0, 1) : b2Vec2(0, 0));
        EXPECT_GT(b2Dot(world.normal, fromAToB), 0.0f);
    }
}
}
