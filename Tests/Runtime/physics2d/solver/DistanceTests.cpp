/*
 * Tests the distance query between convex shapes, the overlap test built on it and the proxies
 * that reduce a shape to points plus a radius. The Distance helper packs two shapes and their
 * transforms into an input and runs b2Distance, which also updates a simplex cache that can speed
 * up the next query. Expected distances come from simple geometry, while the cache tests read the
 * iteration count to tell a warm start from a cold one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/physics2d/solver/b2ChainShape.h"
#include "Runtime/physics2d/solver/b2Distance.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Tests/Runtime/physics2d/solver/SolverTestSupport.h"

namespace
{
// Looks at child 0 of each shape. A caller's cache is both read and written, so passing the same
// one twice links the two queries; without one a local cache keeps the call independent.
b2DistanceOutput Distance(const b2Shape& a, const b2Transform& xfA, const b2Shape& b, const b2Transform& xfB, bool useRadii,
                          b2SimplexCache* cache = nullptr)
{
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = useRadii;
    b2SimplexCache local;
    b2DistanceOutput output;
    b2Distance(&output, cache != nullptr ? cache : &local, &input);
    return output;
}

TEST(Distance, CirclesApartAndOverlapping)
{
    const b2CircleShape unit = MakeCircle(1.0f);
    // Centres 3 apart minus two radii of 1 leave 1, and the points move from the centres out to
    // the surfaces at x = 1 and x = 2.
    const b2DistanceOutput apart = Distance(unit, Xf(0, 0), unit, Xf(3, 0), true);
    EXPECT_FLOAT_EQ(apart.distance, 1.0f);
    EXPECT_EQ(apart.pointA, b2Vec2(1, 0));
    EXPECT_EQ(apart.pointB, b2Vec2(2, 0));

    const b2DistanceOutput overlapping = Distance(unit, Xf(0, 0), unit, Xf(1.9f, 0), true);
    // Once the radii cover the gap, the distance is held at 0 instead of going negative, and both
    // points meet halfway between the centres at 1.9 / 2 = 0.95.
    EXPECT_EQ(overlapping.distance, 0.0f);
    EXPECT_FLOAT_EQ(overlapping.pointA.x, 0.95f);
    EXPECT_EQ(overlapping.pointA, overlapping.pointB);

    const b2DistanceOutput cores = Distance(unit, Xf(0, 0), unit, Xf(1.9f, 0), false);
    EXPECT_FLOAT_EQ(cores.distance, 1.9f);
}

TEST(Distance, APointInsideABoxMakesATriangleAtDistanceZero)
{
    const b2CircleShape point = MakeCircle(0.0f);
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    b2SimplexCache cache;
    const b2DistanceOutput output = Distance(box, Xf(0, 0), point, Xf(0.2f, 0.3f), false, &cache);
    EXPECT_EQ(output.distance, 0.0f);
    // No single vertex or edge of the simplex reaches the enclosed point, so the search ends with
    // a triangle, and its three vertex pairs are stored in the cache.
    EXPECT_EQ(cache.count, 3);
}

TEST(Distance, ShapePairsAgreeWithTheirGeometry)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.25f);
    b2EdgeShape edge;
    edge.m_vertex1.Set(-1, 0);
    edge.m_vertex2.Set(1, 0);
    // Each skin takes 0.01 off. Boxes 3.5 apart leave 3.5 - 1 - 1 = 1.5, or 1.48 with both skins.
    // Turned by 45 degrees, a box reaches out sqrt(2) with its corner instead of 1. For the
    // capsule the row subtracts the box's half height, one skin and the radius: 2 - 1 - 0.01 -
    // 0.25 = 0.74.
    const struct
    {
        const char* name;
        const b2Shape* a;
        const b2Shape* b;
        b2Transform xfB;
        bool useRadii;
        float distance;
    } cases[] = {
        {"boxes, cores", &box, &box, Xf(3.5f, 0.2f), false, 1.5f},
        {"boxes, with skins", &box, &box, Xf(3.5f, 0.2f), true, 1.48f},
        {"rotated box corner", &box, &box, Xf(3.5f, 0, 0.25f * b2_pi), false, 2.5f - 1.41421356f},
        {"capsule over a box, as a thick edge", &box, &capsule, Xf(0.5f, 2), true, 2 - 1 - 0.01f - 0.25f},
        {"edge under a box", &edge, &box, Xf(0.3f, 1.75f), true, 0.75f - 0.02f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const b2DistanceOutput output = Distance(*c.a, Xf(0, 0), *c.b, c.xfB, c.useRadii);
        EXPECT_NEAR(output.distance, c.distance, 1e-5f);
        // This overload measures between two points, so it confirms that the reported points
        // really lie as far apart as the reported distance.
        EXPECT_NEAR(b2Distance(output.pointA, output.pointB), c.distance, 1e-5f);
        EXPECT_LE(output.iterations, 20);
    }
}

TEST(Distance, OverlapTestCountsExactTouchingAsOverlap)
{
    b2PolygonShape a = MakeBox(1.0f, 1.0f);
    // The skin is removed before b is copied, so both boxes end exactly at 1 and meet at an offset
    // of 2 without rounding.
    a.m_radius = 0.0f;
    const b2PolygonShape b = a;
    EXPECT_TRUE(b2TestOverlap(&a, 0, &b, 0, Xf(0, 0), Xf(2, 0.5f)));
    EXPECT_FALSE(b2TestOverlap(&a, 0, &b, 0, Xf(0, 0), Xf(2.001f, 0.5f)));
    // With their skins the boxes reach 0.02 farther.
    const b2PolygonShape skinned = MakeBox(1.0f, 1.0f);
    EXPECT_TRUE(b2TestOverlap(&skinned, 0, &skinned, 0, Xf(0, 0), Xf(2.019f, 0.5f)));
}

TEST(Distance, ACacheWhoseMetricChangedByMoreThanTwiceIsDiscarded)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2Transform xfB = Xf(3.0f, 0.0f, 0.1f);
    b2SimplexCache warm;
    const b2DistanceOutput first = Distance(box, Xf(0, 0), box, xfB, false, &warm);
    ASSERT_EQ(warm.count, 2);
    // The rows below tell a kept cache from a discarded one by the iteration count, which works
    // only if a cold start needs more than one.
    ASSERT_GT(first.iterations, 1);

    const struct
    {
        // Scales the stored metric as if the shapes had changed since. It is kept while stored and
        // fresh values differ by at most a factor of two: 1.9 and 0.55 pass, 2.1 and 0.45 do not.
        float metricFactor;
        bool discarded;
    } cases[] = {{1.0f, false}, {1.9f, false}, {0.55f, false}, {2.1f, true}, {0.45f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.metricFactor);
        // Each row needs its own copy, because the query overwrites the cache it is given.
        b2SimplexCache cache = warm;
        cache.metric *= c.metricFactor;
        const b2DistanceOutput output = Distance(box, Xf(0, 0), box, xfB, false, &cache);
        EXPECT_FLOAT_EQ(output.distance, first.distance);
        // A kept cache finds its own support pair again at once; a discarded
        // one starts over from the first vertices.
        EXPECT_EQ(output.iterations, c.discarded ? first.iterations : 1);
    }
}

TEST(Distance, ACacheThatDoesNotFitTheProxiesIsDiscardedUnread)
{
    const b2CircleShape a = MakeCircle(0.5f);
    const b2CircleShape b = MakeCircle(0.5f);
    b2SimplexCache cache;
    // A circle's proxy has a single vertex, so three pairs with indices 200 and 9 cannot belong to
    // it. Using them would read past that vertex; the query starts over and leaves one pair
    // behind.
    cache.count = 3;
    cache.indexA[0] = 200;
    cache.indexB[1] = 9;
    cache.metric = 1.0f;
    const b2DistanceOutput output = Distance(a, Xf(0, 0), b, Xf(2, 0), true, &cache);
    EXPECT_FLOAT_EQ(output.distance, 1.0f);
    EXPECT_EQ(cache.count, 1);

    b2SimplexCache tooMany;
    // The count alone is far beyond what a simplex can hold, so it has to be rejected before any
    // index is looked at.
    tooMany.count = 40000;
    EXPECT_FLOAT_EQ(Distance(a, Xf(0, 0), b, Xf(2, 0), true, &tooMany).distance, 1.0f);
}

TEST(Distance, NonFiniteTransformsEndWithinTheIterationCap)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const b2Transform transforms[] = {Xf(nan, 0), Xf(inf, -inf), Xf(1, 1, nan)};
    for (const b2Transform& xf : transforms)
    {
        const b2DistanceOutput output = Distance(box, Xf(0, 0), box, xf, true);
        // Comparisons with NaN are false, so the usual exit tests may never succeed, and the cap
        // has to end the loop. The distance itself has no meaning here and is not checked.
        EXPECT_LE(output.iterations, 20);
    }
}

TEST(DistanceProxy, EachShapeTypeBecomesPointsAndARadius)
{
    const b2CircleShape circle = MakeCircle(0.5f, 1, 2);
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vec2(0, 0), b2Vec2(0, 3), 0.4f);
    b2EdgeShape edge;
    edge.m_vertex1.Set(1, 1);
    edge.m_vertex2.Set(2, 2);
    b2ChainShape chain;
    const b2Vec2 points[3] = {{0, 0}, {1, 0}, {1, 1}};
    ASSERT_TRUE(chain.CreateChain(points, 3));

    // One proxy is reused for all shapes, so each Set must replace count, points and radius
    // completely; going from the box to the edge, the count has to drop from 4 to 2.
    b2DistanceProxy proxy;
    proxy.Set(&circle, 0);
    EXPECT_EQ(proxy.GetVertexCount(), 1);
    EXPECT_EQ(proxy.GetVertex(0), b2Vec2(1, 2));
    EXPECT_EQ(proxy.m_radius, 0.5f);
    proxy.Set(&box, 0);
    EXPECT_EQ(proxy.GetVertexCount(), 4);
    // The support vertex is the bare corner; the skin is kept apart in the radius.
    EXPECT_EQ(proxy.GetSupportVertex(b2Vec2(1, 1)), b2Vec2(1, 1));
    proxy.Set(&edge, 0);
    EXPECT_EQ(proxy.GetVertexCount(), 2);
    EXPECT_EQ(proxy.GetVertex(1), b2Vec2(2, 2));
    proxy.Set(&capsule, 0);
    EXPECT_EQ(proxy.GetVertexCount(), 2);
    EXPECT_EQ(proxy.GetVertex(1), b2Vec2(0, 3));
    EXPECT_EQ(proxy.m_radius, 0.4f);
    // Child i of a chain runs from vertex i to the next one, so child 1 covers points[1] to
    // points[2].
    proxy.Set(&chain, 1);
    EXPECT_EQ(proxy.GetVertex(0), b2Vec2(1, 0));
    EXPECT_EQ(proxy.GetVertex(1), b2Vec2(1, 1));
    // The last vertex closes back to the first.
    proxy.Set(&chain, 2);
    EXPECT_EQ(proxy.GetVertex(0), b2Vec2(1, 1));
    EXPECT_EQ(proxy.GetVertex(1), b2Vec2(0, 0));

    // A copy reads its own buffer.
    b2DistanceProxy copy = proxy;
    // Refilling the original exposes a copy that still points into it.
    proxy.Set(&edge, 0);
    EXPECT_EQ(copy.GetVertex(0), b2Vec2(1, 1));
    // This is the telling check: the edge and the chain segment share (1, 1) as their first
    // vertex, but the second would read (2, 2) if the copy followed the original.
    EXPECT_EQ(copy.GetVertex(1), b2Vec2(0, 0));
}
}
