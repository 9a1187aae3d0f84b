// Paint values from their texts, the conversion state's tolerance and
// counters, band corners and line intersections, and the 2-D bounds with
// their cached fields and the contour record.
#include <gtest/gtest.h>

#include <cmath>

#include "Libraries/VectorGraphics/SVGBounds.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;
using NorvaEngine::Vector2;

namespace
{
TEST(SVGPaint, ReadsColoursKeywordsAndNothing)
{
    // Red and alpha suffice to tell the rows apart from a default paint: the colour rows have red
    // 1, the others red 0.
    struct Case
    {
        const char16_t* text;
        uint16_t kind;
        float r, a;
    };
    // Three spellings of red give the same paint, and keywords match in any case, as "NONE" shows.
    // Unknown and empty texts both end as unset.
    const Case cases[] = {
        {u"#ff0000", SVG_PAINTKIND_COLOR, 1, 1},  {u"rgb(255,0,0)", SVG_PAINTKIND_COLOR, 1, 1}, {u"red", SVG_PAINTKIND_COLOR, 1, 1},
        {u"NONE", SVG_PAINTKIND_NONE, 0, 1},      {u"currentColor", SVG_PAINTKIND_CURRENTCOLOR, 0, 1},
        {u"sparkly", SVG_PAINTKIND_UNSET, 0, 1}, {u"", SVG_PAINTKIND_UNSET, 0, 1},
    };
    for (const Case& c : cases)
    {
        const SVGPaint paint{std::u16string_view(c.text)};
        EXPECT_EQ(paint.get_kind(), c.kind);
        EXPECT_NEAR(paint.get_color().r, c.r, 1e-6f);
        EXPECT_EQ(paint.get_color().a, c.a);
    }
    // A paint built without a text has alpha 0, whereas one built from an empty text has alpha 1.
    EXPECT_EQ(SVGPaint().get_color().a, 0.0f);
}

TEST(SVGConversionState, DerivesToleranceAndCountsElements)
{
    // Constructing a state sets the tolerance shared by the static functions, so the second state
    // below replaces the first one's. Quality 0.5 gives 2000 and quality 0 gives 1000; the round
    // density is 0.5 divided by that, 0.00025 and 0.0005.
    SVGConversionState half(0.5f);
    EXPECT_EQ(SVGConversionState::Tolerance(), 2000.0f);
    EXPECT_FLOAT_EQ(SVGConversionState::RoundDensity(), 0.00025f);
    EXPECT_EQ(half.get_quality(), 0.5f);
    SVGConversionState none(0.0f);
    EXPECT_EQ(SVGConversionState::Tolerance(), 1000.0f);
    EXPECT_FLOAT_EQ(SVGConversionState::RoundDensity(), 0.0005f);

    // The counter is static too, so it is reset before counting. NextElementIndex returns the
    // current value and then advances, which makes the first index 0.
    SVGConversionState::Reset();
    EXPECT_EQ(SVGConversionState::NextElementIndex(), 0);
    EXPECT_EQ(SVGConversionState::NextElementIndex(), 1);
    EXPECT_EQ(SVGConversionState::NextElementIndex(), 2);
    SVGConversionState::ResetElementIndex();
    EXPECT_EQ(SVGConversionState::ElementIndex(), 0);

    SVGConversionState::EnsureLists();
    // An assertion, because the next line would otherwise use an optional that holds nothing.
    ASSERT_TRUE(SVGConversionState::s_CurrentOutline.has_value());
    SVGConversionState::s_CurrentOutline->push_back({1, 2});
    {
        LogCapture log;
        SVGConversionState::LogCurrentOutline();
        EXPECT_EQ(log.Messages().size(), 1u);
    }
    // Reset drops the lists altogether instead of emptying them, so EnsureLists has to run again
    // before they are used.
    SVGConversionState::Reset();
    EXPECT_FALSE(SVGConversionState::s_CurrentOutline.has_value());
    EXPECT_FALSE(SVGConversionState::s_ContourRecords.has_value());
}

TEST(SVGConversionState, BandsLinesAndAngles)
{
    Vector2 c1, c2, c3, c4;
    // The width 3 is split into whole parts, 1 on one side and 2 on the other. Corners c1 and c2
    // belong to the start point, c3 and c4 to the end point.
    EXPECT_TRUE(SVGConversionState::BandCorners(c1, c2, c3, c4, {0, 0}, {10, 0}, 3));
    ExpectPoint(c1, 0, 1);
    ExpectPoint(c2, 0, -2);
    ExpectPoint(c3, 10, 1);
    ExpectPoint(c4, 10, -2);
    // A band narrower than 2 keeps its second half width on the same side at both ends.
    EXPECT_TRUE(SVGConversionState::BandCorners(c1, c2, c3, c4, {0, 0}, {0, 10}, 1));
    ExpectPoint(c3, 0, 10);
    ExpectPoint(c4, 1, 10);
    ExpectPoint(c2, 1, 0);
    // Equal end points give no direction and the result is false, but the corners are written all
    // the same, on a diagonal through (5, 5).
    EXPECT_FALSE(SVGConversionState::BandCorners(c1, c2, c3, c4, {5, 5}, {5, 5}, 3));
    ExpectPoint(c1, 3, 7);
    ExpectPoint(c4, 6, 4);

    ExpectPoint(SVGConversionState::LineIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0}), 1, 1);
    ExpectPoint(SVGConversionState::LineIntersection({0, 0}, {4, 0}, {2, -1}, {2, 5}), 2, 0);
    // The lines are taken as endless: (3, 3) lies beyond both pairs of points. Here the first line
    // is vertical, in the case above the second.
    ExpectPoint(SVGConversionState::LineIntersection({3, -1}, {3, 1}, {0, 0}, {1, 1}), 3, 3);
    // Two pairs on one line have no single crossing; the answer 2.5 is midway between the outer
    // ends 0 and 5.
    ExpectPoint(SVGConversionState::LineIntersection({0, 0}, {1, 1}, {2, 2}, {5, 5}), 2.5f, 2.5f);
    // Two separate vertical lines give the origin, which a caller cannot tell from a real crossing
    // there.
    ExpectPoint(SVGConversionState::LineIntersection({1, 0}, {1, 1}, {4, 0}, {4, 1}), 0, 0);
    // Parallel lines that never meet give a finite point, not a division by zero.
    const Vector2 parallel = SVGConversionState::LineIntersection({0, 0}, {4, 0}, {0, 2}, {4, 2});
    EXPECT_TRUE(std::isfinite(parallel.x) && std::isfinite(parallel.y));

    // The angle is in radians, and the lengths 1 and 3 of the two directions do not affect it.
    EXPECT_NEAR(SVGConversionState::AngleBetween({0, 0}, {1, 0}, {0, 0}, {0, 3}), 1.5707964f, 1e-6f);
}

TEST(SVGBounds, CachesAndMovesCorners)
{
    SVGBounds box = SVGBounds::empty();
    EXPECT_TRUE(box.isEmpty());
    // The first point becomes both corners, so the box does not stretch to the origin. It then has
    // size 0 but no longer counts as empty.
    box.Encapsulate(2, 3);
    ExpectPoint(box.min, 2, 3);
    ExpectPoint(box.max, 2, 3);
    ExpectPoint(box.size, 0, 0);
    ExpectPoint(box.center, 2, 3);
    EXPECT_FALSE(box.isEmpty());

    SVGBounds b(0, 0, 2, 4);
    // Edges belong to the box: its corner (2, 4) is inside, and a box that merely touches that
    // corner intersects it.
    EXPECT_TRUE(b.Contains(2, 4));
    EXPECT_TRUE(b.Intersects(SVGBounds(2, 4, 5, 5)));
    EXPECT_FALSE(b.Intersects(SVGBounds(2.1f, 0, 5, 5)));
    EXPECT_TRUE(b.Contains(SVGBounds(0, 1, 1, 4)));
    // Scaling keeps the centre (1, 2) and doubles the half sizes 1 and 2 to 2 and 4, so the
    // corners move to (-1, -2) and (3, 6).
    const SVGBounds scaled = SVGBounds(b).Scale(2);
    ExpectPoint(scaled.min, -1, -2);
    ExpectPoint(scaled.max, 3, 6);
    ExpectPoint(scaled.center, 1, 2);

    // A corner set to its own value does not recalculate the cache.
    SVGBounds stale(0, 0, 2, 4);
    // A wrong size is planted in the cache to show when it is recalculated: it survives the first
    // setter and becomes 2 - 1 = 1 after the second.
    stale.size = {9, 9};
    stale.set_xMin(0);
    EXPECT_EQ(stale.size.x, 9.0f);
    stale.set_xMin(1);
    EXPECT_EQ(stale.size.x, 1.0f);
    SVGBounds sized(0, 0, 2, 4);
    // The nearest float to 2.0000001 is 2 itself, so the box keeps its corner.
    sized.set_size({2.0000001f, 4});
    EXPECT_EQ(sized.max.x, 2.0f);
    // Moving the centre keeps the half sizes 1 and 2, hence (9, 8); the new extents then reach 3
    // from (10, 10).
    sized.set_center({10, 10});
    ExpectPoint(sized.min, 9, 8);
    sized.set_extents({3, 3});
    ExpectPoint(sized.max, 13, 13);
    EXPECT_TRUE(SVGBounds(1, 1, 2, 2).Equals(SVGBounds(NorvaEngine::Bounds::Make({1.5f, 1.5f, 0}, {1, 1, 0}))));
    EXPECT_EQ(SVGBounds(0, 0, 1, 1).ToBounds().extents.x, 0.5f);
    EXPECT_EQ(SVGBounds(0, 0, 1, 1).SetZero().max.x, 0.0f);
    EXPECT_TRUE(SVGBounds(0, 0, 1, 1).SetEmpty().isEmpty());
}

TEST(SVGContour, BoundsTakeTheTopEdge)
{
    // The y values run from 0 to 3, and bounds.y holds the largest of them, so the contour extends
    // from y downwards by the height. An empty contour gets a width of 0.
    const SVGContour contour({{0, 0}, {2, 1}, {1, 3}});
    EXPECT_EQ(contour.bounds.x, 0.0f);
    EXPECT_EQ(contour.bounds.y, 3.0f);
    EXPECT_EQ(contour.bounds.width, 2.0f);
    EXPECT_EQ(contour.bounds.height, 3.0f);
    EXPECT_EQ(contour.get_pointCount(), 3);
    EXPECT_EQ(SVGContour(SVGPoints{}).bounds.width, 0.0f);
}
} // namespace
