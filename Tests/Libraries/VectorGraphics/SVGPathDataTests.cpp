// Path data: commands with implicit repeats, closing lines and subpath
// starts, relative origins, smooth reflections, arc flags read only as
// exactly 1, flattening into contours with simplification, and paths too
// long to draw refused with a log line.
#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Libraries/VectorGraphics/SVGPathData.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;

namespace
{
// The segment as the kind it should be; null when it is another.
template<class Kind>
const Kind* As(const SVGPathSeg* segment)
{
    // A null segment, as GetItem gives outside its range, casts to null as well. A base kind such
    // as SVGPathSegCurvetoCubic matches the segments derived from it, so tests can read control
    // points without naming the exact kind.
    return dynamic_cast<const Kind*>(segment);
}

SVGContourList Flat(const char16_t* data)
{
    // The segment list is a temporary, so the contours must hold their own points to outlive it.
    return SVGPathSegList(data).Flatten(SVGMatrix());
}

TEST(SVGPathData, InterpretsCommands)
{
    // The pairs after M repeat it as moves, not lines: item 1 is still a move. Z adds a line back
    // to the start before its own segment, so three pairs make five items.
    const SVGPathSegList closed(u"M 0 0 10 0 10 10 Z");
    ASSERT_EQ(closed.get_count(), 5);
    EXPECT_EQ(closed.GetItem(1)->get_type(), PATHSEG_MOVETO_ABS);
    EXPECT_EQ(closed.GetItem(3)->get_type(), PATHSEG_LINETO_ABS);
    EXPECT_EQ(closed.GetItem(4)->get_type(), PATHSEG_CLOSEPATH);
    EXPECT_EQ(closed.GetItem(4)->get_index(), 4);
    EXPECT_EQ(closed.GetItem(5), nullptr);
    EXPECT_EQ(closed.GetItem(-1), nullptr);
    const SVGContourList square = closed.Flatten(SVGMatrix());
    // Moves in a row stay in one contour: the three given points, then the closing (0, 0).
    ASSERT_EQ(square.size(), 1u);
    ASSERT_EQ(square[0].size(), 4u);
    ExpectPoint(square[0][2], 10, 10);
    ExpectPoint(square[0][3], 0, 0);

    const SVGContourList two = Flat(u"M 0 0 L 10 0 M 20 0 L 30 0");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].size(), 2u);
    const SVGContourList relative = Flat(u"m 5 5 l 1 0");
    ASSERT_EQ(relative.size(), 1u);
    ExpectPoint(relative[0][1], 6, 5);
    // Z puts the current point back at its subpath's start, (20, 20), so the relative move lands
    // on (21, 21) and not on (31, 21).
    const SVGContourList third = Flat(u"M 0 0 L 10 0 Z M 20 20 L 30 20 Z m 1 1 l 1 0");
    ASSERT_EQ(third.size(), 3u);
    ExpectPoint(third[2][0], 21, 21);
    // A number that does not complete a pair is dropped: the 5 here, and the 10 on the next line,
    // which leaves no segment.
    EXPECT_EQ(SVGPathSegList(u"L 10 10 5").get_count(), 1);
    EXPECT_EQ(SVGPathSegList(u"L 10").get_count(), 0);
    // A minus sign starts a new number, except within an exponent: split at its sign, the 1e-5
    // below would give H a second argument and the list a third segment.
    EXPECT_EQ(SVGPathSegList(u"M0 0 L10-5").GetItem(1)->get_endPoint().y, -5.0f);
    EXPECT_EQ(SVGPathSegList(u"M0 0 H1e-5").get_count(), 2);
    // H and V each set one coordinate and keep the other from the segment before, so x is still 4
    // after V 3.
    EXPECT_EQ(SVGPathSegList(u"H 4 V 3").GetItem(1)->get_endPoint().x, 4.0f);
    EXPECT_EQ(SVGPathSegList(u"").get_count(), 0);
    EXPECT_TRUE(Flat(u"").empty());
}

TEST(SVGPathData, ReflectsControlPointsAndReadsArcFlags)
{
    // Flags are compared as numbers: 1.0 equals 1 and is set, while 2 is not zero and still reads
    // as clear.
    const SVGPathSegList flags(u"M0 0 A 5 5 0 1.0 0 10 0 A 5 5 0 2 1 20 0");
    const auto* large = As<SVGPathSegArcAbs>(flags.GetItem(1));
    const auto* sweep = As<SVGPathSegArcAbs>(flags.GetItem(2));
    ASSERT_TRUE(large != nullptr && sweep != nullptr);
    EXPECT_TRUE(large->get_largeArcFlag());
    EXPECT_FALSE(large->get_sweepFlag());
    EXPECT_FALSE(sweep->get_largeArcFlag());
    EXPECT_TRUE(sweep->get_sweepFlag());
    EXPECT_EQ(large->get_r1(), 5.0f);

    // Each command makes a segment of its own kind.
    const SVGPathSegList afterQuadratic(u"M0 0 Q 5 5 10 0 S 10 10 20 20");
    ASSERT_NE(As<SVGPathSegCurvetoQuadraticAbs>(afterQuadratic.GetItem(1)), nullptr);
    ASSERT_NE(As<SVGPathSegCurvetoCubicSmoothAbs>(afterQuadratic.GetItem(2)), nullptr);
    // The segment before is not a cubic, so its control point is not reflected and the current
    // point, (10, 0), is used instead.
    ExpectPoint(As<SVGPathSegCurvetoCubic>(afterQuadratic.GetItem(2))->get_control1(), 10, 0);
    const SVGPathSegList afterCubic(u"M0 0 C 0 5 5 5 10 0 S 10 10 20 20 s 1 1 2 2");
    // The reflection is twice the current point less the last control point: x is 2 * 10 - 5 = 15,
    // y is 2 * 0 - 5 = -5.
    ExpectPoint(As<SVGPathSegCurvetoCubic>(afterCubic.GetItem(2))->get_control1(), 15, -5);
    // The second smooth segment reflects the first one's stored control point.
    ASSERT_NE(As<SVGPathSegCurvetoCubicSmoothRel>(afterCubic.GetItem(3)), nullptr);
    ExpectPoint(As<SVGPathSegCurvetoCubic>(afterCubic.GetItem(3))->get_control1(), 30, 30);
    ExpectPoint(afterCubic.GetItem(3)->get_endPoint(), 22, 22);
    const SVGPathSegList smoothQuadratic(u"M0 0 Q 5 5 10 0 T 20 0");
    ASSERT_NE(As<SVGPathSegCurvetoQuadraticSmoothAbs>(smoothQuadratic.GetItem(2)), nullptr);
    ExpectPoint(As<SVGPathSegCurvetoQuadratic>(smoothQuadratic.GetItem(2))->get_control(), 15, -5);
    const SVGPathSegList relativeCubic(u"M1 1 c 1 1 2 2 3 3");
    ASSERT_NE(As<SVGPathSegCurvetoCubicRel>(relativeCubic.GetItem(1)), nullptr);
    // Relative control points are stored as absolute ones: 1 + 2 = 3 here, and 1 + 3 = 4 for the
    // end point.
    ExpectPoint(As<SVGPathSegCurvetoCubic>(relativeCubic.GetItem(1))->get_control2(), 3, 3);
    ExpectPoint(relativeCubic.GetItem(1)->get_endPoint(), 4, 4);
    // Segments know their list: the one before a segment is its owner's.
    EXPECT_EQ(relativeCubic.GetItem(1)->GetPreviousSegment(), relativeCubic.GetItem(0));
    EXPECT_EQ(relativeCubic.GetItem(0)->GetPreviousSegment(), nullptr);
    // The previous segment is found through the owning list, so assignment must give the segments
    // their new owner: the temporary is gone when the next line asks.
    SVGPathSegList moved;
    moved = SVGPathSegList(u"M0 0 L1 1");
    EXPECT_EQ(moved.GetItem(1)->GetPreviousSegment(), moved.GetItem(0));
}

TEST(SVGPathData, FlattensCurvesThroughTheMatrixAndSimplifies)
{
    // This object is not passed to any call, so it can affect flattening only through shared
    // state; it has to be constructed before the path is flattened.
    SVGConversionState fine(100000.0f);
    const SVGContourList curve = SVGPathSegList(u"M0 0 C 0 50 100 50 100 0").Flatten(SVGMatrix().Translate(10, 0));
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_GT(curve[0].size(), 4u);
    ExpectPoint(curve[0].front(), 10, 0);
    ExpectPoint(curve[0].back(), 110, 0);
    // Straight runs of three or more points lose their middle points.
    const SVGContourList straight = Flat(u"M0 0 L5 0 L10 0");
    ASSERT_EQ(straight.size(), 1u);
    EXPECT_EQ(straight[0].size(), 2u);
    // The radius is half the chord of 2, so the arc is exactly a half circle, and it must still
    // finish on its given end point.
    const SVGContourList arc = Flat(u"M0 0 A 1 1 0 0 1 2 0");
    ExpectPoint(arc[0].back(), 2, 0);
    SVGConversionState standard(1.0f);
}

TEST(SVGPathData, RefusesPathsTooLongToDraw)
{
    std::u16string huge = u"M0 0 L";
    for (size_t i = 0; i < SVGPathSegList::kMaxSegments + 10; ++i)
        huge += u"1 1 ";
    LogCapture log;
    // A path over the limit is refused whole, not cut at the last segment that fits.
    EXPECT_EQ(SVGPathSegList(huge).get_count(), 0);
    EXPECT_TRUE(log.Contains("more than 262144 segments"));

    // 3000 curves stay far below the segment limit, so only the limit on flattened points can
    // refuse this path. The large state value and the distant control points make each curve need
    // many points.
    SVGConversionState fine(1e7f);
    std::u16string curvy = u"M0 0";
    for (int i = 0; i < 3000; ++i)
        curvy += u" C 0 1000000 1000000 1000000 1000000 0";
    EXPECT_TRUE(SVGPathSegList(curvy).Flatten(SVGMatrix()).empty());
    EXPECT_TRUE(log.Contains("flattens into more than"));
    SVGConversionState standard(1.0f);
}
} // namespace
