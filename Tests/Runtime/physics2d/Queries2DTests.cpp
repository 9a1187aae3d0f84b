// Rays, 3D rays through the depths, circle casts and point overlaps over
// colliders of the 2D world.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/physics2d/BoxCollider2D.h"
#include "Runtime/physics2d/CircleCollider2D.h"
#include "Runtime/physics2d/Physics2DQueries.h"
#include "Tests/Runtime/physics2d/Physics2DTestSupport.h"

namespace
{
// All bits of the mask are set, so no layer is filtered out.
constexpr int32_t kAllLayers = -1;

class Queries2DTest : public Physics2DEngineTest
{
protected:
    // The size is the full side, so the default box reaches 0.5 from its centre. The z of the
    // position is the depth that queries filter and sort by.
    BoxCollider2D* MakeBox(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(*MakeObject(name, position), "BoxCollider2D", nullptr));
        box->SetSize(size);
        return box;
    }
    // A ray without filters: all layers, no collider to ignore and an unlimited depth range. The
    // return value is the number of hits, at most the given count.
    int Ray(const Vector2f& origin, const Vector2f& direction, RaycastHit2D* hits, int count, float distance = INFINITY)
    {
        return Manager().Raycast(origin, direction, kAllLayers, nullptr, false, hits, count, distance, -INFINITY, INFINITY);
    }
};

TEST_F(Queries2DTest, ARayStartingInsideReportsThatColliderFirstOnlyWhenQueriesStartInColliders)
{
    Physics2DSettings& settings = InstallSettings();
    BoxCollider2D* inside = MakeBox("Inside", Vector3f(0, 0, 0), Vector2f(2, 2));
    BoxCollider2D* ahead = MakeBox("Ahead", Vector3f(5, 0, 0));
    RaycastHit2D hits[2] = {};
    // The direction has a length of 2, yet distances come out in world units: the second box
    // begins at 5 - 0.5 = 4.5, and 4.5 / 10 gives the fraction 0.45.
    ASSERT_EQ(2, Ray(Vector2f(0, 0), Vector2f(2, 0), hits, 2, 10.0f));
    EXPECT_EQ(inside, hits[0].collider);
    EXPECT_EQ(0.0f, hits[0].fraction);
    EXPECT_EQ(0.0f, hits[0].distance);
    EXPECT_EQ(Vector2f(0, 0), hits[0].point);
    // Inside a collider there is no surface to take a normal from, so the hit gets the reverse of
    // the ray's direction.
    EXPECT_EQ(Vector2f(-1, 0), hits[0].normal);
    EXPECT_EQ(ahead, hits[1].collider);
    EXPECT_NEAR(4.5f, hits[1].distance, 1e-4f);
    EXPECT_NEAR(0.45f, hits[1].fraction, 1e-5f);

    // The box around the origin now drops out, and the one ahead moves up to the first place.
    settings.SetQueriesStartInColliders(false);
    ASSERT_EQ(1, Ray(Vector2f(0, 0), Vector2f(1, 0), hits, 2, 10.0f));
    EXPECT_EQ(ahead, hits[0].collider);
}

TEST_F(Queries2DTest, TriggersCountOnlyWhenQueriesHitTriggersAndTheNearestOfSeveralComesFirst)
{
    Physics2DSettings& settings = InstallSettings();
    BoxCollider2D* trigger = MakeBox("Trigger", Vector3f(3, 0, 0));
    trigger->SetIsTrigger(true);
    BoxCollider2D* far = MakeBox("Far", Vector3f(7, 0, 0));
    RaycastHit2D hit = {};
    // There is room for one hit while two boxes lie on the ray, so the nearer one at 3 must win
    // over the one at 7.
    ASSERT_EQ(1, Ray(Vector2f(0, 0), Vector2f(1, 0), &hit, 1, 10.0f));
    EXPECT_EQ(trigger, hit.collider);
    settings.SetQueriesHitTriggers(false);
    ASSERT_EQ(1, Ray(Vector2f(0, 0), Vector2f(1, 0), &hit, 1, 10.0f));
    EXPECT_EQ(far, hit.collider);
}

TEST_F(Queries2DTest, AnInfiniteRayReportsItsFractionAsADistance)
{
    MakeBox("Target", Vector3f(25.5f, 0, 0));
    RaycastHit2D hit = {};
    // With no finite length to divide by, the fraction carries the distance itself: 25.5 - 0.5 =
    // 25.
    ASSERT_EQ(1, Ray(Vector2f(0, 0), Vector2f(1, 0), &hit, 1));
    EXPECT_NEAR(25.0f, hit.fraction, 1e-2f);
    EXPECT_NEAR(25.0f, hit.distance, 1e-3f);
}

TEST_F(Queries2DTest, AZeroDirectionRayFindsTheCollidersHoldingItsOrigin)
{
    BoxCollider2D* holder = MakeBox("Holder", Vector3f(0, 0, 0));
    MakeBox("Elsewhere", Vector3f(3, 0, 0));
    RaycastHit2D hit = {};
    // Without a direction the ray becomes a point test at its origin. The distance of 5 does not
    // matter: the box at 3 is not found, and the normal stays zero.
    ASSERT_EQ(1, Ray(Vector2f(0.2f, 0.1f), Vector2f(0, 0), &hit, 1, 5.0f));
    EXPECT_EQ(holder, hit.collider);
    EXPECT_EQ(Vector2f(0, 0), hit.normal);
    EXPECT_EQ(0, Ray(Vector2f(10, 10), Vector2f(0, 0), &hit, 1, 5.0f));
}

TEST_F(Queries2DTest, DepthAndLayerMaskFilterRays)
{
    BoxCollider2D* deep = MakeBox("Deep", Vector3f(3, 0, 5));
    RaycastHit2D hit = {};
    // The box lies at depth 5, outside the range 0 to 1, although the ray passes through it in x
    // and y.
    EXPECT_EQ(0, Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), kAllLayers, nullptr, false, &hit, 1, 10.0f, 0.0f, 1.0f));
    // The range is swapped when given the wrong way round.
    EXPECT_EQ(1, Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), kAllLayers, nullptr, false, &hit, 1, 10.0f, 6.0f, 4.0f));
    EXPECT_EQ(deep, hit.collider);
    deep->GetGameObject().SetLayer(2);
    // -5 has every bit set except bit 2, so moving the box to layer 2 takes it out of the mask.
    EXPECT_EQ(0, Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), -5, nullptr, false, &hit, 1, 10.0f, -INFINITY, INFINITY));
}

TEST_F(Queries2DTest, A3DRayMeetsTheLayersInTheOrderOfItsDepth)
{
    BoxCollider2D* near = MakeBox("Near", Vector3f(0, 0, 1));
    BoxCollider2D* far = MakeBox("Far", Vector3f(0, 0, 5));
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // Here the distance is measured along z: the ray starts at depth 0 and crosses the boxes'
    // depths after 1 and 5.
    ASSERT_EQ(2, Manager().GetRayIntersectionAll(Vector3f(0, 0, 0), Vector3f(0, 0, 1), kAllLayers, nullptr, hits, INFINITY));
    EXPECT_EQ(near, hits[0].collider);
    EXPECT_EQ(far, hits[1].collider);
    EXPECT_NEAR(1.0f, hits[0].distance, 1e-5f);
    EXPECT_NEAR(5.0f, hits[1].distance, 1e-5f);

    // Looking from depth 10 the other way, the deeper box comes first. It is 5 away on a ray of
    // 20, which makes the fraction 0.25.
    ASSERT_EQ(2, Manager().GetRayIntersectionAll(Vector3f(0, 0, 10), Vector3f(0, 0, -1), kAllLayers, nullptr, hits, 20.0f));
    EXPECT_EQ(far, hits[0].collider);
    EXPECT_NEAR(0.25f, hits[0].fraction, 1e-5f);
    // A ray in the plane of the layers meets none.
    EXPECT_EQ(0, Manager().GetRayIntersectionAll(Vector3f(-5, 0, 1), Vector3f(1, 0, 0), kAllLayers, nullptr, hits, INFINITY));
}

TEST_F(Queries2DTest, ManyHoldersAreListedByDepthWhateverOrderTheyWereMadeIn)
{
    // An odd count past a few merge passes, made in a scrambled order.
    constexpr int kCount = 21;
    std::vector<BoxCollider2D*> byDepth(kCount, nullptr);
    for (int i = 0; i < kCount; ++i)
    {
        // 8 and 21 share no factor, so every depth is used exactly once, in the order 0, 8, 16, 3
        // and so on.
        const int depth = (i * 8) % kCount;
        // One is added to the depth so that the first box lies ahead of the 3D ray, which starts
        // at 0, and not on its origin.
        byDepth[depth] = MakeBox(("Holder" + std::to_string(i)).c_str(), Vector3f(0, 0, float(depth + 1)));
    }
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    ASSERT_EQ(kCount, Manager().OverlapPoint(Vector2f(0.1f, 0.1f), kAllLayers, nullptr, found, -INFINITY, INFINITY));
    for (int depth = 0; depth < kCount; ++depth)
        EXPECT_EQ(byDepth[depth], found[depth]) << depth;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The ray has to give the same order as the overlap, since it travels towards greater depth.
    ASSERT_EQ(kCount, Manager().GetRayIntersectionAll(Vector3f(0, 0, 0), Vector3f(0, 0, 1), kAllLayers, nullptr, hits, INFINITY));
    for (int depth = 0; depth < kCount; ++depth)
        EXPECT_EQ(byDepth[depth], hits[depth].collider) << depth;
}

TEST_F(Queries2DTest, OverlapPointListsTheHoldersByAscendingDepth)
{
    BoxCollider2D* three = MakeBox("Three", Vector3f(0, 0, 3));
    BoxCollider2D* one = MakeBox("One", Vector3f(0, 0, 1));
    BoxCollider2D* two = MakeBox("Two", Vector3f(0, 0, 2));
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    ASSERT_EQ(3, Manager().OverlapPoint(Vector2f(0.1f, 0.1f), kAllLayers, nullptr, found, -INFINITY, INFINITY));
    EXPECT_EQ(one, found[0]);
    EXPECT_EQ(two, found[1]);
    EXPECT_EQ(three, found[2]);
    // The collider passed in is left out of the result, so two of the three remain.
    EXPECT_EQ(2, Manager().OverlapPoint(Vector2f(0.1f, 0.1f), kAllLayers, one, found, -INFINITY, INFINITY));
}

TEST_F(Queries2DTest, CircleCastsFindTheFirstTouchAndOverlapsAtTheStart)
{
    Physics2DSettings& settings = InstallSettings();
    BoxCollider2D* wall = MakeBox("Wall", Vector3f(5, 0, 0));
    RaycastHit2D hit = {};
    // The box's face is at 5 - 0.5 = 4.5. A circle of radius 0.5 touches it when its centre is at
    // 4, so the distance is 4 and the fraction 4 / 10. The point is the contact on the face, while
    // the centroid is the circle's centre at that moment.
    ASSERT_EQ(1, Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), kAllLayers, nullptr, 0, &hit, 1, 0.5f, 10.0f, -INFINITY, INFINITY));
    EXPECT_EQ(wall, hit.collider);
    // The circle's edge meets the wall's face at x = 4.5.
    EXPECT_NEAR(4.0f, hit.distance, 0.02f);
    EXPECT_NEAR(0.4f, hit.fraction, 0.002f);
    EXPECT_NEAR(4.5f, hit.point.x, 0.02f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 1e-3f);
    EXPECT_NEAR(hit.centroid.x, 4.0f, 0.02f);

    BoxCollider2D* start = MakeBox("Start", Vector3f(0, 0, 0));
    // The new box holds the start of the cast, so it is reported at once with a fraction of 0.
    ASSERT_EQ(1, Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), kAllLayers, nullptr, 0, &hit, 1, 0.25f, 10.0f, -INFINITY, INFINITY));
    EXPECT_EQ(start, hit.collider);
    EXPECT_EQ(0.0f, hit.fraction);
    // The same cast now passes over the box it starts in and finds the wall behind it.
    settings.SetQueriesStartInColliders(false);
    ASSERT_EQ(1, Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), kAllLayers, nullptr, 0, &hit, 1, 0.25f, 10.0f, -INFINITY, INFINITY));
    EXPECT_EQ(wall, hit.collider);
    // A radius this small finds nothing, although the wall still stands in the way.
    EXPECT_EQ(0, Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), kAllLayers, nullptr, 0, &hit, 1, 0.0001f, 10.0f, -INFINITY, INFINITY));
}
}

namespace
{
TEST_F(Queries2DTest, NonFiniteQueriesFindNothingAndNeverFail)
{
    MakeBox("Box", Vector3f(0, 0, 0), Vector2f(4, 4));
    // 1e38 is finite, but its square is too large for a float, so it reaches places the infinite
    // values do not.
    const float values[] = {NAN, INFINITY, -INFINITY, 1e38f};
    RaycastHit2D hit = {};
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    // The loop feeds each value into origins, directions, distances, radii and depth ranges. It
    // expects no particular result; the calls only have to return. The counts are checked after
    // it.
    for (float v : values)
    {
        Ray(Vector2f(v, 0), Vector2f(1, 0), &hit, 1, 10.0f);
        Ray(Vector2f(0, 0), Vector2f(v, v), &hit, 1, 10.0f);
        Ray(Vector2f(-5, 0), Vector2f(1, 0), &hit, 1, v);
        Manager().CircleCast(Vector2f(v, 0), Vector2f(1, 0), kAllLayers, nullptr, 0, &hit, 1, 0.5f, 10.0f, -INFINITY, INFINITY);
        Manager().CircleCast(Vector2f(-5, 0), Vector2f(1, 0), kAllLayers, nullptr, 0, &hit, 1, v, 10.0f, -INFINITY, INFINITY);
        Manager().OverlapPoint(Vector2f(v, v), kAllLayers, nullptr, found, v, -v);
        Manager().GetRayIntersectionAll(Vector3f(v, 0, -5), Vector3f(0, 0, 1), kAllLayers, nullptr, hits, 10.0f);
        Manager().GetRayIntersectionAll(Vector3f(0, 0, -5), Vector3f(v, 0, 1), kAllLayers, nullptr, hits, v);
    }
    // A point that is not a number would pass the shapes' point tests.
    EXPECT_EQ(0, Manager().OverlapPoint(Vector2f(NAN, 0), kAllLayers, nullptr, found, -INFINITY, INFINITY));
    // With no direction this is a point test again, so the origin that is not a number has to be
    // turned away on this path as well.
    EXPECT_EQ(0, Ray(Vector2f(NAN, 0), Vector2f(0, 0), &hit, 1, 5.0f));
    EXPECT_EQ(0, Manager().Linecast(Vector2f(0, 0), Vector2f(NAN, 0), kAllLayers, nullptr, true, hits, -INFINITY, INFINITY));
}
}

namespace
{
TEST_F(Queries2DTest, ParticleTriggersTestTheParticlesCircleSweptAlongItsStep)
{
    BoxCollider2D* zone = MakeBox("Zone", Vector3f(0, 0, 0));
    zone->SetIsTrigger(true);
    // One particle's step from first to second with its radius, and the answer expected. A circle
    // at 0.55 with radius 0.1 reaches in to 0.45 and overlaps the side at 0.5. A pass at height
    // 0.58 reaches down to 0.48 with radius 0.1, but only to 0.53 with 0.05.
    struct Lane
    {
        Vector2f first, second;
        float radius;
        int32_t inside;
    };
    // The box reaches 0.5 from its centre on each axis.
    const Lane lanes[] = {
        {Vector2f(0.55f, 0), Vector2f(0.55f, 0), 0.1f, 1},   // resting, its circle overlaps the side
        {Vector2f(0.55f, 0), Vector2f(0.55f, 0), 0.0f, 0},   // the same point alone is outside
        {Vector2f(-2, 0.58f), Vector2f(2, 0.58f), 0.1f, 1},  // passes over the top within its radius
        {Vector2f(-2, 0.58f), Vector2f(2, 0.58f), 0.05f, 0}, // passes over it clear
        {Vector2f(-2, 0), Vector2f(2, 0), 0.0f, 1},          // a point crossing the box
        {Vector2f(0, 0), Vector2f(0, 0), 0.0f, 1},           // a point inside
        {Vector2f(NAN, 0), Vector2f(0, 0), 0.1f, 0},         // not a number is never inside
        {Vector2f(3, 3), Vector2f(3, 3), 0.1f, 0},
    };
    // Particles are tested in blocks of four, so the number of lanes must stay a multiple of four.
    // Eight lanes fill two blocks.
    constexpr size_t kLanes = sizeof(lanes) / sizeof(lanes[0]);
    ParticleTriggerBlock2D blocks[kLanes / 4] = {};
    for (size_t i = 0; i < kLanes; ++i)
    {
        // Lane i goes to block i / 4 at place i % 4, so lane 5 is the second place of the second
        // block. The results are read back the same way.
        ParticleTriggerBlock2D& block = blocks[i / 4];
        block.firstX[i % 4] = lanes[i].first.x;
        block.firstY[i % 4] = lanes[i].first.y;
        block.secondX[i % 4] = lanes[i].second.x;
        block.secondY[i % 4] = lanes[i].second.y;
        block.radius[i % 4] = lanes[i].radius;
    }
    // The empty entry in front must be passed over without hiding the collider after it.
    Collider2D* colliders[] = {nullptr, zone};
    // The answers are written into the blocks themselves, in the inside field of each place.
    Manager().QueryParticleTriggers(blocks, int32_t(kLanes / 4), colliders, 2);
    for (size_t i = 0; i < kLanes; ++i)
        EXPECT_EQ(lanes[i].inside, blocks[i / 4].inside[i % 4]) << "lane " << i;
}
} // namespace
