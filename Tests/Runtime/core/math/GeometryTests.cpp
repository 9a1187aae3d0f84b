/*
 * Checks boxes, planes, rays, frustums and 2D polygons against answers that can be worked out by
 * hand. Much of it pins down boundary rules, such as whether touching counts as a hit and whether
 * an output is written when a test fails, since callers may depend on them. Fast routines are
 * compared with a slower or more direct route to the same result, including on infinities and NaN.
 * The polygon tests end with a round trip through serialization and with stored counts far larger
 * than the data behind them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/FrustumGeometry.h"
#include "Runtime/core/math/Intersection.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Polygon2D.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Tests/Runtime/core/math/MathTestUtility.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

TEST(AABB, TouchingBoxesAndContainment)
{
    // Boxes are given as centre and half extent, so a covers x from -1 to 1 and b from 1 to 3,
    // sharing only the face x = 1. The plain test is strict, while the inclusive and min/max tests
    // count that contact.
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB b(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABB(a, b));
    EXPECT_TRUE(IntersectAABBAABBInclusive(a, b));
    EXPECT_TRUE(IntersectMinMaxAABB(MinMaxAABB(a), MinMaxAABB(b)));

    MinMaxAABB overlap;
    ASSERT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(a), MinMaxAABB(b), overlap));
    // The overlap is a face with no thickness in x, and it still counts as an intersection.
    EXPECT_EQ(overlap.m_Min, Vector3f(1, -1, -1));
    EXPECT_EQ(overlap.m_Max, Vector3f(1, 1, 1));
    MinMaxAABB untouched(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    EXPECT_FALSE(IntersectionMinMaxAABB(MinMaxAABB(a), MinMaxAABB(AABB(Vector3f(9, 0, 0), Vector3f(1, 1, 1))), untouched));
    // A failed intersection leaves the caller's box as it was.
    EXPECT_EQ(untouched.m_Min, Vector3f(5, 5, 5));

    // Asks whether the first box lies within the second; shared faces are allowed.
    EXPECT_TRUE(AABBContainsAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), a));
    EXPECT_FALSE(AABBContainsAABB(b, a));
    // The point is 2 beyond the box in x and 1 in y, so the squared distance is 4 + 1 = 5. A point
    // inside gives 0.
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(3, 2, 0), a), 5.0f);
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(0.5f, 0, 0), a), 0.0f);
}

TEST(AABB, TransformsAndCorners)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    Vector3f corners[8];
    box.GetCorners(corners);
    EXPECT_EQ(corners[0], Vector3f(0, 0, 0));
    // In the corners checked, bit 0 of the index selects the far side in x, bit 1 in y and bit 2
    // in z, so index 6 is low x with high y and z.
    EXPECT_EQ(corners[1], Vector3f(2, 0, 0));
    EXPECT_EQ(corners[6], Vector3f(0, 4, 6));
    EXPECT_EQ(corners[7], Vector3f(2, 4, 6));

    Matrix4x4f m;
    // Rotation, uneven scale and an offset together make the three transform routines do real work
    // before their bounds are compared.
    m.SetTRS(Vector3f(5, 0, 0), EulerToQuaternion(Vector3f(0, 0, 0.5f), kOrderZXY), Vector3f(2, 1, 1));
    AABB fast, exact;
    TransformAABB(box, m, fast);
    TransformAABBCorners(box, m, exact);
    ExpectVectorNear(exact.m_Center, fast.m_Center, 1e-5f);
    ExpectVectorNear(exact.m_Extent, fast.m_Extent, 1e-5f);

    MinMaxAABB minMax;
    TransformMinMaxAABB(MinMaxAABB(box), m, minMax);
    ExpectVectorNear(exact.GetMin(), minMax.m_Min, 1e-5f);
    ExpectVectorNear(exact.GetMax(), minMax.m_Max, 1e-5f);
}

// The bounds of a transformed box are those of its eight corners, each
// transformed and taken in: the same numbers to the bit for any box and
// matrix, overflowing and NaN ones included.
TEST(AABB, CornerBoundsAreThoseOfEveryCornerTransformed)
{
    // The slow, obvious answer: the bounds start empty and take in the corners one by one. Centre
    // and extent are formed from min and max afterwards, so the comparison covers that last step
    // too.
    auto reference = [](const AABB& box, const Matrix4x4f& m) {
        Vector3f corners[8];
        box.GetCorners(corners);
        MinMaxAABB bounds;
        for (const Vector3f& corner : corners)
            bounds.Encapsulate(m.MultiplyPoint3(corner));
        return AABB((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    };
    // NaN compares unequal to itself, so two NaN results need their own case. Zeros of opposite
    // sign count as the same.
    auto same = [](float a, float b) { return a == b || (a != a && b != b); };
    // A fixed seed repeats the same sequence on each run, so a reported trial number can be looked
    // at again.
    std::mt19937 random(163);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    const float specials[] = {0.0f, -0.0f, 1e30f, -1e38f, INFINITY, -INFINITY, std::nanf("")};
    for (int trial = 0; trial < 2000; ++trial)
    {
        Matrix4x4f m;
        for (float& f : m.m_Data)
            f = value(random);
        AABB box(Vector3f(value(random), value(random), value(random)), Vector3f(value(random), value(random), 0.0f));
        // Only z is forced to be non-negative. The x and y half extents may be negative, and the
        // two routes must still agree on such inverted boxes.
        box.m_Extent.z = std::fabs(value(random));
        // One trial in four gets a special value, alternating between matrix and box centre. Trial
        // 8 puts 1e30 into matrix element 1, and trial 12 puts -1e38 into the centre's y.
        if (trial % 4 == 0)
        {
            // Zeros, overflow, infinities and NaN in the matrix or the box.
            const float special = specials[(trial / 4) % 7];
            if (trial % 8 == 0)
                m.m_Data[(trial / 8) % 16] = special;
            else
                box.m_Center[(trial / 8) % 3] = special;
        }
        AABB fast;
        TransformAABBCorners(box, m, fast);
        const AABB exact = reference(box, m);
        for (int i = 0; i < 3; ++i)
        {
            // ASSERT ends the test at the first mismatch, so one broken rule does not print
            // thousands of failures.
            ASSERT_TRUE(same(fast.m_Center[i], exact.m_Center[i])) << "trial " << trial << " axis " << i;
            ASSERT_TRUE(same(fast.m_Extent[i], exact.m_Extent[i])) << "trial " << trial << " axis " << i;
        }
    }
}

// Extending a box keeps std::fmin/fmax's rule: a NaN on an axis loses to
// the number beside it, whichever side it is on.
TEST(MinMaxAABBTest, EncapsulateLetsNumbersWinOverNaN)
{
    const float nan = std::nanf("");
    MinMaxAABB box;
    box.Encapsulate(Vector3f(1, nan, -2));
    EXPECT_EQ(box.m_Min.x, 1.0f);
    EXPECT_EQ(box.m_Max.x, 1.0f);
    // The NaN left y at the empty state, minimum above maximum, so the next real number sets both
    // ends to 4.
    EXPECT_EQ(box.m_Min.y, INFINITY);
    EXPECT_EQ(box.m_Max.y, -INFINITY);
    box.Encapsulate(Vector3f(-3, 4, 5));
    ExpectVectorNear(box.m_Min, Vector3f(-3, 4, -2), 0.0f);
    ExpectVectorNear(box.m_Max, Vector3f(1, 4, 5), 0.0f);

    // The reverse case: here the box holds the NaN and the incoming number has to replace it.
    MinMaxAABB unset(Vector3f(nan, 0, 0), Vector3f(nan, 0, 0));
    unset.Encapsulate(Vector3f(7, 0, 0));
    EXPECT_EQ(unset.m_Min.x, 7.0f);
    EXPECT_EQ(unset.m_Max.x, 7.0f);
}

TEST(Intersection, PlaneTestsPassTouchingVolumes)
{
    // Box touching the plane x >= 2 from behind, and a sphere exactly radius behind it.
    const Plane planes[3] = {Plane(Vector3f(1, 0, 0), 10), Plane(Vector3f(0, 1, 0), 10), Plane(Vector3f(1, 0, 0), -2)};
    // A point is in front of a plane when dot(normal, point) + distance is at least 0. This box
    // reaches x = 2, giving 2 - 2 = 0 for the last plane, which passes; the next one reaches only
    // 1 and gives -1.
    const AABB touching(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    const AABB behind(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBPlanes(touching, planes, 3));
    EXPECT_FALSE(IntersectAABBPlanes(behind, planes, 3));
    // With no planes there is nothing to be outside of, so the test passes.
    EXPECT_TRUE(IntersectAABBPlanes(behind, planes, 0));

    // The mask selects plane 2 only; mask 0 tests nothing.
    EXPECT_FALSE(IntersectAABBPlanesMask(behind, planes, 0b100));
    // The mask leaves out plane 2, the only one that rejects this box.
    EXPECT_TRUE(IntersectAABBPlanesMask(behind, planes, 0b011));
    EXPECT_TRUE(IntersectAABBPlanesMask(behind, planes, 0));

    SIMDPlaneBlock blocks[2];
    // The deciding plane comes fifth, so it lands in the second block and the answers below depend
    // on that block being read.
    const Plane five[5] = {planes[0], planes[1], planes[0], planes[1], planes[2]};
    // Five planes are rounded up to two blocks of four. The spare lanes repeat the last plane, so
    // they cannot change an answer, and the returned count of 8 includes them.
    ASSERT_EQ(PrepareSIMDPlanes(five, 5, blocks), 8);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(blocks[1].x[k], 1.0f);
        EXPECT_EQ(blocks[1].d[k], -2.0f);
    }
    EXPECT_EQ(blocks[0].y[1], 1.0f);
    EXPECT_TRUE(IntersectAABBPlanesSIMD(touching, blocks, 8));
    EXPECT_FALSE(IntersectAABBPlanesSIMD(behind, blocks, 8));
    EXPECT_TRUE(IntersectAABBPlanesSIMD(behind, blocks, 0));
    // The centre is 1 behind the plane x = 2 and the radius is 1, so the sphere just touches and
    // passes. Moved back to 0.99 it is 1.01 behind and fails.
    EXPECT_TRUE(IntersectSpherePlanesSIMD(Sphere(Vector3f(1, 0, 0), 1), blocks, 8));
    EXPECT_FALSE(IntersectSpherePlanesSIMD(Sphere(Vector3f(0.99f, 0, 0), 1), blocks, 8));
    EXPECT_EQ(PrepareSIMDPlanes(five, 0, blocks), 0);
}

TEST(Intersection, SpheresAgainstBoxes)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The nearest face is at x = 1, a gap of 1.5 from the centre, so a radius of 1.6 reaches it
    // and 1.5 only touches.
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(2.5f, 0, 0), 1.6f)));
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere(Vector3f(2.5f, 0, 0), 1.5f)));  // touching: strict

    // The same local box under no, uniform and non-uniform scale.
    Matrix4x4f uniform;
    // In the world the box has half extents of 2 around (10, 0, 0). A sphere at x = 13 with radius
    // 1.2 reaches it, while one at x = 14 with radius 1 falls short.
    uniform.SetTRS(Vector3f(10, 0, 0), EulerToQuaternion(Vector3f(0, 0.3f, 0), kOrderZXY), Vector3f(2, 2, 2));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, uniform, kMatrixUniformScale, Sphere(Vector3f(13, 0, 0), 1.2f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, uniform, kMatrixUniformScale, Sphere(Vector3f(14, 0, 0), 1.0f)));

    Matrix4x4f stretched;
    // Stretched in x alone, the box ends at x = 4 but still at y = 1. The first sphere has a gap
    // of 0.5 against a radius of 0.6, the second a gap of 1.5 against 1.
    stretched.SetScale(Vector3f(4, 1, 1));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, stretched, kMatrixNonUniformScale, Sphere(Vector3f(4.5f, 0, 0), 0.6f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, stretched, kMatrixNonUniformScale, Sphere(Vector3f(0, 2.5f, 0), 1.0f)));

    // A sheared box (x += y): separated along its face normals, 1.414 from (3, 0, 0).
    Matrix4x4f sheared = Matrix4x4f::identity;
    // The face x = 1 becomes the plane x - y = 1, which lies 2 / sqrt(2) = 1.414 from (3, 0, 0).
    // An axis-aligned box around the sheared shape would end at x = 2, only 1 away, and would
    // wrongly accept the radius 1.3.
    sheared.Get(0, 1) = 1.0f;
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, sheared, kMatrixNonUniformScale, Sphere(Vector3f(3, 0, 0), 1.5f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, sheared, kMatrixNonUniformScale, Sphere(Vector3f(3, 0, 0), 1.3f)));

    Matrix4x4f translated;
    translated.SetTranslate(Vector3f(0, 5, 0));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, translated, kMatrixNoScale, Sphere(Vector3f(0, 3.5f, 0), 0.6f)));
}

TEST(Intersection, RaysSegmentsAndTriangles)
{
    const Plane plane(Vector3f(0, 0, 1), -5);  // z = 5
    // The odd starting value makes it visible that the first call really writes t.
    float t = 123.0f;
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), plane, t));
    EXPECT_EQ(t, 5.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), plane, t));
    EXPECT_EQ(t, -5.0f);  // written even when behind
    // A ray that starts on the plane is reported as a miss with t = 0, so a hit needs t above 0.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 5), Vector3f(0, 0, 1)), plane, t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), plane, t));

    Vector3f hit;
    // The segment crosses z = 5 halfway along; the shorter one below stops at z = 4 and misses.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 1, 0), Vector3f(1, 1, 10), plane, hit));
    EXPECT_EQ(hit, Vector3f(1, 1, 5));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 1, 0), Vector3f(1, 1, 4), plane, hit));

    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, -1)), a, b, c, t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, -1), Vector3f(0, 0, 1)), a, b, c));  // back side
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0, 0.5f, 1), Vector3f(0, 0, -1)), a, b, c));     // on the edge u = 0
    // Inside means both weights are at least 0 and their sum is at most 1; here the sum is 1.6.
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.8f, 0.8f, 1), Vector3f(0, 0, -1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, 1)), a, b, c));  // pointing away
    EXPECT_EQ(TriangleArea(a, b * 2.0f, c * 3.0f), 3.0f);

    const Plane outside[2] = {Plane(Vector3f(1, 0, 0), -5), Plane(Vector3f(0, 1, 0), -1)};
    // The origin is 5 behind the first plane and 1 behind the second, and the smaller gap is the
    // answer. The next point is in front of both and gives 0.
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(0, 0, 0), outside, 2), 1.0f);
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(6, 2, 0), outside, 2), 0.0f);
}

TEST(FrustumGeometry, ClippingATriangleWithOneVertexBehind)
{
    // Only the vertex (2, 0, 0) is cut off. Its two edges each give a new point, so three vertices
    // become four.
    const Vector3f triangle[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};
    const Plane plane(Vector3f(-1, 0, 0), 1);  // keeps x <= 1
    Vector3f out[6];
    Vector3f cuts[3];
    uint8_t outCount = 0, cutCount = 0;
    ASSERT_TRUE(ClipPolygonByPlane(3, triangle, plane, outCount, out, cutCount, cuts));
    ASSERT_EQ(outCount, 4);
    ASSERT_EQ(cutCount, 2);
    // The walk follows the edges in order: the first gives the cut (1, 0, 0), the second the cut
    // (1, 1, 0) and then its end (0, 2, 0), and the third its end (0, 0, 0). The winding is kept,
    // and the cut points are also returned by themselves.
    EXPECT_EQ(out[0], Vector3f(1, 0, 0));
    EXPECT_EQ(out[1], Vector3f(1, 1, 0));
    EXPECT_EQ(out[2], Vector3f(0, 2, 0));
    EXPECT_EQ(out[3], Vector3f(0, 0, 0));
    EXPECT_EQ(cuts[0], out[0]);
    EXPECT_EQ(cuts[1], out[1]);

    // Fewer than three vertices are no polygon. The call fails and sets the count to 0, so the
    // leftover points in out are not taken for a result.
    EXPECT_FALSE(ClipPolygonByPlane(2, triangle, plane, outCount, out, cutCount, cuts));
    EXPECT_EQ(outCount, 0);
    EXPECT_FALSE(ClipPolygonByPlane(3, triangle, Plane(Vector3f(1, 0, 0), -5), outCount, out, cutCount, cuts));
}

TEST(FrustumGeometry, CornersOfAnOrthographicFrustum)
{
    Matrix4x4f ortho, inverse;
    // The view looks along negative z, so near 1 and far 10 appear as z = -1 and z = -10 in the
    // expected corners.
    ortho.SetOrtho(-2, 2, -1, 1, 1, 10);
    ASSERT_TRUE(Matrix4x4f::Invert_Full(ortho, inverse));
    Vector3f corners[8];
    CalculateFrustumCorners(inverse, corners);
    // The order is the near rectangle around its edge from the bottom left, then the far one in
    // the same order, so corner i + 4 lies behind corner i.
    const Vector3f expected[8] = {Vector3f(-2, -1, -1), Vector3f(2, -1, -1), Vector3f(2, 1, -1), Vector3f(-2, 1, -1),
                                  Vector3f(-2, -1, -10), Vector3f(2, -1, -10), Vector3f(2, 1, -10), Vector3f(-2, 1, -10)};
    for (int i = 0; i < 8; ++i)
        ExpectVectorNear(expected[i], corners[i], 1e-5f);

    Vector3f slice[8];
    // The fractions run from near to far: 0.5 puts the front of the slice at -1 - 0.5 x 9 = -5.5,
    // and 1 leaves the back on the far corners.
    InterpolateFrustumCorners(corners, slice, 0.5f, 1.0f);
    ExpectVectorNear(Vector3f(-2, -1, -5.5f), slice[0], 1e-5f);
    ExpectVectorNear(corners[4], slice[4], 1e-5f);

    Vector3f center;
    float radius;
    BoundingSphereOfFrustumCorners(corners, center, radius);
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(Magnitude(corners[i] - center), radius + 1e-4f);

    // A zero matrix has w = 0 everywhere: every corner is the origin.
    Matrix4x4f zero;
    zero.SetZero();
    CalculateFrustumCorners(zero, corners);
    EXPECT_EQ(corners[5], Vector3f(0, 0, 0));
}

TEST(FrustumGeometry, SphereThroughFourPointsAndPyramid)
{
    // All four points lie 3 away from (1, 2, 3) and not in one plane, so exactly one sphere passes
    // through them.
    const Vector3f points[4] = {Vector3f(4, 2, 3), Vector3f(1, 5, 3), Vector3f(1, 2, 6), Vector3f(-2, 2, 3)};
    Vector3f center;
    float radius;
    SphereThroughFourPoints(points, center, radius);
    ExpectVectorNear(Vector3f(1, 2, 3), center, 1e-4f);
    EXPECT_NEAR(radius, 3.0f, 1e-4f);

    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 0, 0));
    Vector3f pyramid[5];
    CalculatePyramidCorners(m, pyramid, 4.0f, 2.0f);
    // The tip comes first, then the base at z = 4 reaching 2 to either side of the axis. The
    // matrix shifts all of them by 1 in x, and indices 1 and 3 are opposite base corners.
    EXPECT_EQ(pyramid[0], Vector3f(1, 0, 0));
    EXPECT_EQ(pyramid[1], Vector3f(-1, -2, 4));
    EXPECT_EQ(pyramid[3], Vector3f(3, 2, 4));
}

TEST(FrustumGeometry, ProjectedBoundsAreClampedToTheScreen)
{
    // A square at z = -2 straddling the near plane z <= -1 is fully in front.
    const Vector3f square[4] = {Vector3f(-5, -5, -2), Vector3f(5, -5, -2), Vector3f(5, 5, -2), Vector3f(-5, 5, -2)};
    const uint8_t counts[1] = {4};
    MinMaxAABB bounds;
    // With the identity as projection the square keeps its x and y of -5 to 5, which are clamped
    // to -1 to 1. Depth is not clamped and stays at -2.
    ProjectClippedPolygonsBounds(square, counts, 1, Plane(Vector3f(0, 0, -1), -1), Matrix4x4f::identity, bounds);
    EXPECT_EQ(bounds.m_Min, Vector3f(-1, -1, -2));
    EXPECT_EQ(bounds.m_Max, Vector3f(1, 1, -2));
}

TEST(FrustumGeometry, FrustumClippedToABoxAndExtruded)
{
    // A unit cube frustum half inside the box [0,4]^3; extrude along -y.
    const AABB cube(Vector3f(0, 1, 1), Vector3f(1, 1, 1));
    Vector3f c[8];
    cube.GetCorners(c);
    // Turns the box's corner numbering into the frustum's order around each rectangle by swapping
    // 2 with 3 and 6 with 7; otherwise the faces would cross themselves.
    const Vector3f corners[8] = {c[0], c[1], c[3], c[2], c[4], c[5], c[7], c[6]};
    const MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    dynamic_array<Vector3f> out(kMemTempAlloc);
    ClipFrustumByBoxAndExtrude(corners, Vector3f(0, -1, 0), box, out);
    ASSERT_FALSE(out.empty());
    for (const Vector3f& p : out)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_GE(p[i], -1e-5f);
            EXPECT_LE(p[i], 4 + 1e-5f);
        }
        // Extruding along y must not widen the shape in x, where the cube ends at 1.
        EXPECT_LE(p.x, 1 + 1e-5f);
    }
    // Each clipped point is followed by its exit through the top of the box (y = 4).
    bool sawExit = false;
    // The cube itself reaches only y = 2, so a point at y = 4 can come only from the extrusion,
    // which therefore runs against the direction passed in.
    for (const Vector3f& p : out)
        sawExit |= std::fabs(p.y - 4.0f) < 1e-5f;
    EXPECT_TRUE(sawExit);

    dynamic_array<Vector3f> none(kMemTempAlloc);
    // A box that the frustum does not reach gives no points at all.
    ClipFrustumByBoxAndExtrude(corners, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(10, 10, 10), Vector3f(11, 11, 11)), none);
    EXPECT_TRUE(none.empty());
}

TEST(Polygon2D, DefaultPathsAndSetPath)
{
    Polygon2D polygon;
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ASSERT_EQ(polygon.GetPath(0).size(), 4u);
    EXPECT_EQ(polygon.GetPath(0)[1], Vector2f(-1, 1));

    dynamic_array<Vector2f> path;
    path.push_back(Vector2f(3, 4));
    {
        LogCapture capture;
        // The index equals the path count, so the call logs an error and leaves the polygon alone
        // instead of growing it.
        polygon.SetPath(1, path);
        EXPECT_TRUE(capture.Contains("Failed setting path. Index is out of bounds."));
    }
    EXPECT_EQ(polygon.GetPath(0).size(), 4u);

    // The exception to that bounds rule: with no paths at all, setting path 0 creates it.
    polygon.SetPathCount(0);
    polygon.SetPath(0, path);
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_EQ(polygon.GetPath(0)[0], Vector2f(3, 4));

    polygon.SetPathCount(3);
    EXPECT_EQ(polygon.GetPathCount(), 3u);
    const Vector2f points[2] = {Vector2f(1, 2), Vector2f(NAN, 1)};
    // SetPoints replaces the three paths with a single one.
    polygon.SetPoints(points, 2);
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    polygon.Sanitize();
    // A point with one NaN coordinate is reset as a whole, so its valid y of 1 is lost too.
    EXPECT_EQ(polygon.GetPath(0)[1], Vector2f(0, 0));

    polygon.Reset();
    EXPECT_EQ(polygon.GetPath(0).size(), 4u);
}

TEST(Polygon2D, EllipseRunsClockwiseFromTheTop)
{
    Polygon2D polygon;
    polygon.MakeRegular(4, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    // Top, right, bottom, left, with y pointing up.
    const Vector2f expected[4] = {Vector2f(0, 1), Vector2f(1, 0), Vector2f(0, -1), Vector2f(-1, 0)};
    ASSERT_EQ(polygon.GetPath(0).size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(polygon.GetPath(0)[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR(polygon.GetPath(0)[i].y, expected[i].y, 1e-6f);
    }
}

namespace
{
// The single Transfer method serves the type tree, writing, reading and conversion, so all of them
// see the same field name and layout.
struct PolygonHolder
{
    Polygon2D m_Points;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Points, "m_Points");
    }
};
}

TEST(Polygon2D, StoredPathsReadBackInOrder)
{
    PolygonHolder written;
    const Vector2f triangle[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 2)};
    written.m_Points.SetPoints(triangle, 3);
    // Growing the path count keeps path 0 and adds an empty path 1, which SetPath may then fill.
    written.m_Points.SetPathCount(2);
    dynamic_array<Vector2f> hole;
    hole.push_back(Vector2f(0.25f, 0.5f));
    written.m_Points.SetPath(1, hole);

    const TypeTree tree = BuildTypeTree(written, "PolygonCollider2D");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Points").Type(), "Polygon2D");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Points.m_Paths").Type(), "vector");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Points.m_Paths.Array.data").Type(), "vector");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Points.m_Paths.Array.data.Array.data").Type(), "Vector2f");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Points.m_Paths.Array.data.Array.data.y").Type(), "float");

    const Bytes bytes = WriteValue(written);
    // Path count, then per path its point count and points.
    ASSERT_EQ(bytes.size(), 4u + 4u + 3u * 8u + 4u + 8u);
    EXPECT_EQ(ReadU32(bytes, 0), 2u);
    EXPECT_EQ(ReadU32(bytes, 4), 3u);

    PolygonHolder read;
    ReadValueWith<BinaryReadTransfer>(bytes, read);
    ASSERT_EQ(read.m_Points.GetPathCount(), 2u);
    ASSERT_EQ(read.m_Points.GetPath(0).size(), 3u);
    EXPECT_EQ(read.m_Points.GetPath(0)[2], Vector2f(0, 2));
    ASSERT_EQ(read.m_Points.GetPath(1).size(), 1u);
    EXPECT_EQ(read.m_Points.GetPath(1)[0], Vector2f(0.25f, 0.5f));

    PolygonHolder converted;
    // Reads the same bytes by following the stored type tree instead of assuming the current
    // layout; the root name matches the one the tree was built with.
    ConvertValue(bytes, tree, converted, "PolygonCollider2D");
    ASSERT_EQ(converted.m_Points.GetPathCount(), 2u);
    EXPECT_EQ(converted.m_Points.GetPath(0)[1], Vector2f(1, 0));
}

TEST(Polygon2D, HugeStoredCountsStopAtTheEndOfTheData)
{
    // Two billion paths claimed, one real path of two billion points claimed.
    Bytes bytes = {0x00, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00, 0x78, 0, 0, 0x80, 0x3f};
    // The first two words are both 0x78000000, and only four bytes follow, half of one point.
    // Reserving memory for the claimed counts would ask for gigabytes.
    PolygonHolder read;
    LogCapture capture;
    ReadValueWith<BinaryReadTransfer>(bytes, read);
    size_t points = 0;
    for (size_t i = 0; i < read.m_Points.GetPathCount(); ++i)
        points += read.m_Points.GetPath(i).size();
    // The limits come from the data alone: 12 bytes can hold at most three counts of 4 bytes and
    // one whole point of 8 bytes.
    EXPECT_LE(read.m_Points.GetPathCount(), bytes.size() / 4);
    EXPECT_LE(points, bytes.size() / 8);
}
