// The basic shapes and the path element: outlines of circles, ellipses,
// rounded rectangles, lines, polylines and polygons through a matrix, point
// lists, stroke codes and outline segments, and the contours each gives a
// clip path.
#include <gtest/gtest.h>

#include <cmath>

#include "Libraries/VectorGraphics/SVGShapes.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"

using namespace VectorGraphics;
using NorvaEngine::Vector2;

namespace
{
SVGLeafNode Node(int32_t kind, std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    AttributeList attributes;
    for (const auto& [name, value] : pairs)
        attributes.Set(name, value);
    return SVGLeafNode(kind, attributes, 0);
}

SVGShapeElement Shape(int32_t kind, std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    // The same kind goes to the node and the element so that the two agree. The inherited
    // transform list is empty, leaving the attribute pairs to decide the outline.
    return SVGShapeElement(kind, Node(kind, pairs), SVGTransformList(), nullptr);
}

TEST(SVGShapes, BuildOutlines)
{
    SVGConversionState fine(100000.0f);
    const SVGPoints circle = Shape(SVG_ELEMENT_CIRCLE, {{u"r", u"10"}}).OutlineInOwnSpace();
    // The outline starts at the point with the least y and repeats it at the end to close.
    ExpectPoint(circle.front(), 0, -10);
    ExpectPoint(circle.back(), 0, -10);
    // The quarter points must be vertices themselves, within 1e-4, not merely lie near an edge of
    // the outline. Bottom is y = +10, as y grows downwards.
    bool right = false, bottom = false, left = false;
    for (const Vector2& p : circle)
    {
        right = right || (std::fabs(p.x - 10) < 1e-4f && std::fabs(p.y) < 1e-4f);
        bottom = bottom || (std::fabs(p.y - 10) < 1e-4f && std::fabs(p.x) < 1e-4f);
        left = left || (std::fabs(p.x + 10) < 1e-4f && std::fabs(p.y) < 1e-4f);
    }
    EXPECT_TRUE(right && bottom && left);
    const SVGPoints moved = Shape(SVG_ELEMENT_ELLIPSE, {{u"cx", u"5"}, {u"rx", u"4"}, {u"ry", u"2"}}).BuildOutline(SVGMatrix().Translate(0, 1));
    // The missing cy counts as 0, so the start is y = 0 - 2, moved by 1 to -1.
    ExpectPoint(moved.front(), 5, -1);

    const SVGPoints plain = Shape(SVG_ELEMENT_RECT, {{u"x", u"1"}, {u"width", u"10"}, {u"height", u"5"}}).OutlineInOwnSpace();
    // Four corners and the first one again. Index 2 is the corner opposite the start: x is 1 + 10
    // = 11, y is 0 + 5.
    ASSERT_EQ(plain.size(), 5u);
    ExpectPoint(plain[2], 11, 5);
    ExpectPoint(plain[4], 1, 0);
    // rx 15 on a 100 x 20 rectangle: ry takes 15, held to 20 / 2 - 2 = 8.
    const SVGPoints rounded = Shape(SVG_ELEMENT_RECT, {{u"width", u"100"}, {u"height", u"20"}, {u"rx", u"15"}}).OutlineInOwnSpace();
    // The top edge runs between the rounded corners, from x = 15 to 100 - 15 = 85.
    ExpectPoint(rounded[0], 15, 0);
    ExpectPoint(rounded[1], 85, 0);
    ExpectPoint(rounded.back(), 15, 0);
    // Despite its name this gathers the greatest x: the right-hand corners must reach the edge at
    // 100 without passing it.
    float top = 0.0f;
    for (const Vector2& p : rounded)
        top = std::max(top, p.x);
    EXPECT_NEAR(top, 100.0f, 1e-3f);

    // Missing coordinates count as 0, so the line runs from (1, 0) to (0, 4).
    const SVGPoints line = Shape(SVG_ELEMENT_LINE, {{u"x1", u"1"}, {u"y2", u"4"}}).OutlineInOwnSpace();
    ASSERT_EQ(line.size(), 2u);
    ExpectPoint(line[1], 0, 4);
    // A last number without a partner makes no point, so five numbers give two points and a single
    // one gives none.
    EXPECT_EQ(SVGShapeElement::ParsePoints(u"1,2 3,4 5").size(), 2u);
    EXPECT_TRUE(SVGShapeElement::ParsePoints(u"1").empty());
    const SVGPoints polygon = Shape(SVG_ELEMENT_POLYGON, {{u"points", u"0,0 4,0 4,4"}}).OutlineInOwnSpace();
    // A polygon repeats its first point to close, three points becoming four; the polyline below
    // keeps three.
    ASSERT_EQ(polygon.size(), 4u);
    ExpectPoint(polygon[3], 0, 0);
    EXPECT_EQ(Shape(SVG_ELEMENT_POLYLINE, {{u"points", u"0,0 4,0 4,4"}}).OutlineInOwnSpace().size(), 3u);
    // With no complete point there is no first point to repeat, and the outline stays empty.
    EXPECT_TRUE(Shape(SVG_ELEMENT_POLYGON, {{u"points", u"7"}}).OutlineInOwnSpace().empty());
    // The viewport transform joins the own list, not yet the combined one.
    const SVGShapeElement placed = Shape(SVG_ELEMENT_RECT, {{u"transform", u"translate(3)"}});
    EXPECT_EQ(placed.get_ownList().get_count(), 2);
    EXPECT_EQ(placed.get_combinedList().get_count(), 1);
    SVGConversionState standard(1.0f);
}

TEST(SVGShapes, StrokeCodesSegmentsAndClipContours)
{
    EXPECT_EQ(SVGFillStrokeMesher::CapCode(2), SVGMeshUtility::kCapRound);
    // Codes 4 and 9 still give a drawable style, a butt cap and a bevel join.
    EXPECT_EQ(SVGFillStrokeMesher::CapCode(4), SVGMeshUtility::kCapButt);
    EXPECT_EQ(SVGFillStrokeMesher::JoinCode(2), SVGMeshUtility::kJoinClippedMiter);
    EXPECT_EQ(SVGFillStrokeMesher::JoinCode(9), SVGMeshUtility::kJoinBevel);
    // Neighbouring equal points are removed from the caller's own list, so five points shrink to
    // three, which make two segments. Keep a copy if the original points are needed afterwards.
    SVGPoints repeated{{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}};
    const auto segments = SVGFillStrokeMesher::SegmentsOfOutline(repeated);
    ASSERT_TRUE(segments.has_value());
    EXPECT_EQ(segments->size(), 2u);
    EXPECT_EQ(repeated.size(), 3u);

    // A line clips by its stroke outline even without a stroke.
    const auto line = Shape(SVG_ELEMENT_LINE, {{u"x2", u"10"}, {u"stroke-width", u"2"}}).GetClipContours(SVGMatrix());
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->size(), 1u);
    // Without a fill attribute the rectangle still counts as filled and gives one contour; a
    // stroke adds its outline as a second.
    const auto filled = Shape(SVG_ELEMENT_RECT, {{u"width", u"4"}, {u"height", u"4"}}).GetClipContours(SVGMatrix());
    EXPECT_EQ(filled->size(), 1u);
    const auto both = Shape(SVG_ELEMENT_RECT, {{u"width", u"4"}, {u"height", u"4"}, {u"stroke", u"red"}}).GetClipContours(SVGMatrix());
    EXPECT_EQ(both->size(), 2u);
    // With neither fill nor stroke the result holds a value, but an empty list.
    EXPECT_TRUE(Shape(SVG_ELEMENT_RECT, {{u"width", u"4"}, {u"height", u"4"}, {u"fill", u"none"}}).GetClipContours(SVGMatrix())->empty());
    // A line has no inside to fill, so with a stroke width of 0 it has nothing to clip by.
    const auto unstroked = Shape(SVG_ELEMENT_LINE, {{u"x2", u"10"}, {u"stroke-width", u"0"}}).GetClipContours(SVGMatrix());
    EXPECT_TRUE(unstroked->empty());

    const SVGPathElement path(Node(SVG_ELEMENT_PATH, {{u"d", u"M0 0 L4 0 L4 4 Z"}, {u"transform", u"translate(1 0)"}}), SVGTransformList(), nullptr);
    // One move, two lines, the closing line that Z adds, and Z itself.
    EXPECT_EQ(path.get_segments().get_count(), 5);
    const auto pathClip = path.GetClipContours(SVGMatrix());
    ASSERT_TRUE(pathClip.has_value());
    EXPECT_EQ(pathClip->size(), 1u);
    // A path without data gives no value at all, unlike the empty lists above, so callers must
    // check has_value before reading the contours.
    EXPECT_FALSE(SVGPathElement(Node(SVG_ELEMENT_PATH, {}), SVGTransformList(), nullptr).GetClipContours(SVGMatrix()).has_value());
}
} // namespace
