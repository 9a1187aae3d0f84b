// Curve maths and curve tessellation: cubic flattening and its step budget,
// extrema, closest points, Douglas-Peucker, Catmull-Rom, endpoint arcs and
// their segment counts by tolerance, rounded rectangles, the adaptive
// subdivision, winding and normals.
#include <gtest/gtest.h>

#include <cmath>

#include "Libraries/VectorGraphics/SVGBezierTessellator.h"
#include "Libraries/VectorGraphics/SVGCurveMath.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"

using namespace VectorGraphics;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// Sets the class-wide tolerance for one test and puts the default back.
class WithTolerance
{
public:
    // The state object is gone when this body ends; what the tests rely on is the class-wide
    // tolerance its constructor leaves behind, the one SVGConversionState::Tolerance() reads.
    explicit WithTolerance(float quality) { SVGConversionState state(quality); }
    // This sets quality 1 and not whatever was in force before, so nesting two of these would
    // leave the outer one without its value.
    ~WithTolerance() { SVGConversionState state(1.0f); }
};

TEST(SVGCurveMath, FlattensCubicsWithinTheStepBudget)
{
    // A straight cubic needs one split: its ends and the point at t = 0.5, where x = (0 + 3·1 +
    // 3·2 + 3) / 8 = 1.5.
    const auto straight = SVGCurveMath::SubdivideCubic(1.0f, {0, 0}, {1, 0}, {2, 0}, {3, 0});
    ASSERT_EQ(straight.size(), 3u);
    ExpectPoint(straight[1], 1.5f, 0);
    // Four equal control points give no points at all, not even the start, so a caller has to
    // check for empty before taking front() or back().
    EXPECT_TRUE(SVGCurveMath::SubdivideCubic(1.0f, {1, 1}, {1, 1}, {1, 1}, {1, 1}).empty());
    // A tolerance of 0 works as 0.01; a huge curve stops at 200 steps.
    const auto fine = SVGCurveMath::SubdivideCubic(0.0f, {0, 0}, {0, 10}, {10, 10}, {10, 0});
    EXPECT_GT(fine.size(), 10u);
    const auto huge = SVGCurveMath::SubdivideCubic(0.0f, {0, 0}, {0, 1e7f}, {1e7f, 1e7f}, {1e7f, 0});
    // The step counter is static and tells of the latest call, so it is read before any other
    // curve is flattened. It may pass the limit, while the list holds at most 200 + 2 points and
    // still finishes on the curve's end.
    EXPECT_GT(SVGCurveMath::s_StepCount, SVGCurveMath::kMaxSubdivisionSteps);
    EXPECT_LE(huge.size(), size_t(SVGCurveMath::kMaxSubdivisionSteps) + 2);
    ExpectPoint(huge.back(), 1e7f, 0);
}

TEST(SVGCurveMath, ExtremaBoundsLengthsAndClosestPoints)
{
    // Here y(t) = 3t(1 - t), which peaks at t = 0.5 with y = 0.75. The x slope, 6t(1 - t), is zero
    // only at the two ends, so 0.5 coming first means that t = 0 is not listed ahead of it.
    const auto extrema = SVGCurveMath::CubicExtrema({0, 0}, {0, 1}, {1, 1}, {1, 0});
    ASSERT_FALSE(extrema.empty());
    EXPECT_NEAR(extrema[0], 0.5f, 1e-5f);
    const SVGBounds bounds = SVGCurveMath::CubicBounds({0, 0}, {0, 1}, {1, 1}, {1, 0});
    EXPECT_NEAR(bounds.max.y, 0.75f, 1e-5f);
    // The control bounds are the box around the control points, here up to y = 1, so they can be
    // larger than the curve's true bounds of 0.75.
    EXPECT_EQ(SVGCurveMath::CubicControlBounds({0, 0}, {0, 1}, {1, 1}, {1, 0}).max.y, 1.0f);
    EXPECT_NEAR(SVGCurveMath::CubicLengthEstimate({0, 0}, {1, 0}, {2, 0}, {3, 0}), 3.0f, 1e-5f);

    Vector3 closest;
    // The first two arguments are the segment and the third is the point. A segment without length
    // must not divide by zero: it counts as its one point, here 5 away from (4, 5) by the 3-4-5
    // triangle.
    EXPECT_FLOAT_EQ(SVGCurveMath::ClosestPointOnSegment({1, 1, 0}, {1, 1, 0}, {4, 5, 0}, closest), 5.0f);
    EXPECT_EQ(closest.x, 1.0f);
    EXPECT_FLOAT_EQ(SVGCurveMath::ClosestPointOnSegment({0, 0, 0}, {10, 0, 0}, {3, 2, 0}, closest), 2.0f);
    // A count of 1 leaves no piece of curve to measure, and the answer is the largest finite
    // float, so a caller looking for a minimum passes over it.
    EXPECT_EQ(SVGCurveMath::ClosestPointOnCubic(1, {}, {}, {}, {}, {1, 0, 0}, closest), 3.4028235e38f);
    EXPECT_NEAR(SVGCurveMath::ClosestPointOnCubic(8, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 1, 0}, closest), 1.0f, 1e-5f);
    EXPECT_EQ(SVGCurveMath::PolylineLength(std::vector<Vector2>{{0, 0}, {3, 4}}), 5.0f);
    EXPECT_EQ(SVGCurveMath::QuadraticPoints(0, Vector2{}, Vector2{}, Vector2{}).size(), 0u);
    // Five points include both ends and lie at t = 0, 0.25, 0.5, 0.75 and 1, so index 2 is the
    // middle of the curve.
    EXPECT_EQ(SVGCurveMath::CubicPoints(5, Vector2{0, 0}, Vector2{1, 0}, Vector2{2, 0}, Vector2{3, 0})[2].x, 1.5f);
    EXPECT_FLOAT_EQ(SVGCurveMath::DistanceToLine({0, 1}, {-1, -1}, {1, 1}), std::sqrt(0.5f));
    // A vertical line has no finite slope, so this case checks that the distance is still the
    // plain difference in x, 3 - 1 = 2.
    EXPECT_EQ(SVGCurveMath::DistanceToLine({3, 1}, {1, 0}, {1, 5}), 2.0f);
    // Points with equal x give 10000 in place of infinity, and it is positive even though y falls
    // from 2 to 1.
    EXPECT_FLOAT_EQ(SVGCurveMath::Slope({1, 2}, {1, 1}), 10000.0f);
}

TEST(SVGCurveMath, SimplifiesAndSplines)
{
    const std::vector<Vector2> line{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    // A last index of -1 stands for the end of the list; the inner points lie on the chord, so
    // just the two ends remain.
    EXPECT_EQ(SVGCurveMath::Simplify(line, 0, -1, 1.0f).size(), 2u);
    // An epsilon of 0 on a straight run ends too.
    EXPECT_EQ(SVGCurveMath::SimplifyIndices(line, 0, -1, 0.0f).size(), 2u);
    // A deviation equal to epsilon keeps its point.
    const std::vector<Vector2> zigzag{{0, 0}, {1, 1}, {2, 0}};
    EXPECT_EQ(SVGCurveMath::SimplifyIndices(zigzag, 0, 2, 1.0f).size(), 3u);
    EXPECT_EQ(SVGCurveMath::SimplifyIndices(zigzag, 0, 2, 1.001f).size(), 2u);
    // A long jagged outline is simplified without deep recursion or a
    // quadratic walk (its points are all kept either way).
    std::vector<Vector2> jagged(40000);
    // Heights alternate between 0 and 10, far more than the epsilon of 1, so no point can be
    // dropped.
    for (size_t i = 0; i < jagged.size(); ++i)
        jagged[i] = {float(i), float(i % 2) * 10.0f};
    EXPECT_EQ(SVGCurveMath::SimplifyIndices(jagged, 0, -1, 1.0f).size(), jagged.size());

    const std::vector<Vector2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const auto padded = SVGCurveMath::CatmullRomPad(square);
    // A closed outline is padded by wrapping round: the point before the last, (0, 1), goes in
    // front and the second, (1, 0), goes behind, making 5 + 2 = 7.
    ASSERT_EQ(padded.size(), 7u);
    ExpectPoint(padded[0], 0, 1);
    ExpectPoint(padded[6], 1, 0);
    // The padding only shapes the tangents, so parameters 0 and 1 land on the real first and last
    // points, which are the same in a closed outline.
    ExpectPoint(SVGCurveMath::CatmullRom(padded, 0.0f), 0, 0);
    ExpectPoint(SVGCurveMath::CatmullRom(padded, 1.0f), 0, 0);
    // An open line has nothing to wrap to, so its first point is mirrored: 0 - (1 - 0) = -1.
    ExpectPoint(SVGCurveMath::CatmullRomPad(std::vector<Vector2>{{0, 0}, {1, 0}})[0], -1, 0);
    // Parameters outside [0, 1] and NaN stay inside the points.
    EXPECT_TRUE(std::isfinite(SVGCurveMath::CatmullRom(padded, 7.0f).x));
    EXPECT_TRUE(std::isfinite(SVGCurveMath::CatmullRom(padded, std::nanf("")).x));
    // Too few points for a spline give the zero vector, not the single point that was passed.
    EXPECT_EQ(SVGCurveMath::CatmullRom(std::vector<Vector2>{{1, 1}}, 0.5f).x, 0.0f);
}

TEST(SVGBezierTessellator, ArcsTakeTheirSegmentsFromTheTolerance)
{
    {
        SVGConversionState::Reset();
        // Until a state is made the tolerance may be 0: a half circle gets 100 segments.
        WithTolerance none(1e30f);
        const auto half = SVGBezierTessellator::EllipticalArc(0, 1, 0, 0, 1, 1, 0, 2, 0);
        // A hundred segments have 101 points, so index 50 is the middle of the arc, one radius
        // from the centre (1, 0).
        EXPECT_EQ(half.size(), 101u);
        ExpectPoint(half.front(), 0, 0);
        ExpectPoint(half.back(), 2, 0);
        ExpectPoint(half[50], 1, -1, 1e-3f);
    }
    {
        WithTolerance ten(100.0f);
        ASSERT_EQ(SVGConversionState::Tolerance(), 10.0f);
        // round(100 / 10 × 90 / 360) = round(2.5) = 2.
        EXPECT_EQ(SVGBezierTessellator::EllipticalArc(0, 1, 1, 0, 1, 1, 0, 0, 1).size(), 3u);
        // Radii too small are scaled up to reach the end point.
        const auto scaled = SVGBezierTessellator::EllipticalArc(0, 1, 0, 0, 0.1f, 0.1f, 0, 4, 0);
        // The ends are 4 apart, which needs a radius of 2, so the 0.1 passed in has to grow
        // twentyfold.
        ExpectPoint(scaled.back(), 4, 0, 1e-3f);
    }
    // Two points for each corner of a 10 by 10 square, 1 in from it, listed in order round the
    // outline so that edges and corner arcs alternate.
    const Vector2 corners[8] = {{1, 0}, {9, 0}, {10, 1}, {10, 9}, {9, 10}, {1, 10}, {0, 9}, {0, 1}};
    const auto rounded = SVGBezierTessellator::RoundedRectangleOutline(corners, 1, 1, 0);
    ExpectPoint(rounded.front(), 1, 0);
    ExpectPoint(rounded.back(), 1, 0, 1e-4f);
    // The edge ends at (9, 0) and the corner arc starts there again, so the outline holds equal
    // neighbours; code that walks it must cope with pieces of zero length.
    ExpectPoint(rounded[1], 9, 0);
    ExpectPoint(rounded[2], 9, 0);
}

TEST(SVGBezierTessellator, CurvesSubdivisionAndPolylines)
{
    const auto straight = SVGBezierTessellator::AdaptiveSubdivide(0, true, {0, 0}, {1, 0}, {2, 0}, {3, 0});
    ASSERT_EQ(straight.size(), 3u);
    ExpectPoint(straight[1], 1.5f, 0);
    // With the flag false the curve is quadratic: it ends at the third point and the fourth is
    // ignored.
    const auto bent = SVGBezierTessellator::AdaptiveSubdivide(3, false, {0, 0}, {50, 100}, {100, 0}, {});
    EXPECT_GT(bent.size(), 5u);
    ExpectPoint(bent.back(), 100, 0);
    // A curve that is one point ends, its chords having no length.
    EXPECT_FALSE(SVGBezierTessellator::AdaptiveSubdivide(4, true, {5, 5}, {5, 5}, {5, 5}, {5, 5}).empty());
    ExpectPoint(SVGBezierTessellator::QuadraticCurve({0, 0}, {1, 0}, {2, 0}).back(), 2, 0);
    ExpectPoint(SVGBezierTessellator::TransformPoint(SVGMatrix().Translate(1, 2), {1, 1}), 2, 3);

    const SVGBezierTessellator::Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Orientation is judged with y pointing up: this square runs counter-clockwise, the next one
    // is its reverse, and a lone point counts as not clockwise.
    EXPECT_FALSE(SVGBezierTessellator::IsClockwise(square));
    EXPECT_TRUE(SVGBezierTessellator::IsClockwise({{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
    EXPECT_FALSE(SVGBezierTessellator::IsClockwise({{0, 0}}));
    const auto normals = SVGBezierTessellator::EdgeNormals(square);
    ASSERT_EQ(normals.size(), 4u);
    // An entry belongs to the edge that arrives at its point, so index 1 is the edge from (0, 0)
    // to (1, 0). A direction (dx, dy) has the normal (dy, -dx), here (0, -1).
    ExpectPoint(normals[1], 0, -1);
    EXPECT_TRUE(SVGBezierTessellator::EdgeNormals({}).empty());
    ExpectPoint(SVGBezierTessellator::VertexNormal({{0, 0}, {1, 0}, {2, 0}}, 0, false), 0, -1);
    // A single point has no edge to take a direction from and gets the fixed normal (0, 1).
    ExpectPoint(SVGBezierTessellator::VertexNormal({{0, 0}}, 0, false), 0, 1);
    const auto moved = SVGBezierTessellator::OffsetPolyline({{0, 0}, {1, 0}, {2, 0}}, 2.0f);
    // The point moves along its normal by the distance: (2, 0) + 2 · (0, -1) = (2, -2).
    ExpectPoint(moved[2], 2, -2);
    float length = 0.0f;
    EXPECT_FLOAT_EQ(SVGBezierTessellator::PointLineDistance({0, 0}, {4, 0}, {1, 3}, length), 3.0f);
    EXPECT_EQ(length, 4.0f);
    // The line runs through the first and fourth arguments, and the two in the middle are the ones
    // tested against it.
    EXPECT_TRUE(SVGBezierTessellator::PointsOnOppositeSides({0, 0}, {1, 1}, {1, -1}, {2, 0}));
    EXPECT_FALSE(SVGBezierTessellator::PointsOnOppositeSides({0, 0}, {1, 1}, {1, 2}, {2, 0}));
}
} // namespace
