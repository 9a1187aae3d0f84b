// Transforms: the six functions and their argument counts, unreadable
// numbers logged as 0, list consolidation and its cache, combined lists and
// total rotation, element and root viewport transforms, and the texture
// coordinate transform's matrix round trip.
#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGException.h"
#include "Libraries/VectorGraphics/SVGTransform.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;
using NorvaEngine::Vector2;

namespace
{
// Parses the text into a new list on each call, so no cached matrix is involved. A wrong argument
// count throws out of here.
Vector2 Apply(const char16_t* text, float x, float y)
{
    return SVGTransformList(text).Consolidate().TransformPoint(x, y);
}

AttributeList TransformAttributes(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    AttributeList list;
    for (const auto& [name, value] : pairs)
        list.Set(name, value);
    return list;
}

TEST(SVGTransform, ReadsTheSixFunctions)
{
    // The point lies 10 above the centre (10, 10). A quarter turn takes the offset (0, -10) to
    // (10, 0), giving (20, 10).
    ExpectPoint(Apply(u"rotate(90 10 10)", 10, 0), 20, 10);
    // A missing second argument means 0 for translate, but for scale it repeats the first.
    ExpectPoint(Apply(u"translate(5)", 1, 1), 6, 1);
    ExpectPoint(Apply(u"scale(2)", 1, 3), 2, 6);
    ExpectPoint(Apply(u"translate(10-5)", 0, 0), 10, -5);
    // A skew of 45 degrees has a tangent of 1, so x grows by the whole of y, and in skewY the
    // reverse.
    ExpectPoint(Apply(u"skewX(45)", 0, 1), 1, 1);
    ExpectPoint(Apply(u"skewY(45)", 1, 0), 1, 1);
    ExpectPoint(Apply(u"matrix(1 0 0 1 3 4)", 0, 0), 3, 4);
    // The first function is outermost.
    ExpectPoint(Apply(u"translate(10,0) scale(2)", 1, 1), 12, 2);
    // Function names are case-sensitive. An unknown one stays in the list without a matrix, and
    // consolidation passes over it, so only the translate(3) beside it takes effect.
    EXPECT_EQ(SVGTransformList(u"Translate(1 2)").GetItem(0).get_type(), SVG_TRANSFORM_UNKNOWN);
    EXPECT_FALSE(SVGTransformList(u"Translate(1 2)").GetItem(0).get_matrix().has_value());
    ExpectPoint(Apply(u"Translate(1 2) translate(3)", 0, 0), 3, 0);
    // A comma between two functions makes the second one unknown; only spaces may separate them.
    EXPECT_EQ(SVGTransformList(u"translate(1,2), rotate(3)").GetItem(1).get_type(), SVG_TRANSFORM_UNKNOWN);
    EXPECT_EQ(SVGTransformList(u"rotate(30)").GetItem(0).get_angle(), 30.0f);
    EXPECT_EQ(SVGTransformList(u"translate(30)").GetItem(0).get_angle(), 0.0f);

    // The braces matter: with parentheses, a statement of this form would declare a variable named
    // wrong instead of building a list from the text.
    for (const char16_t* wrong : {u"translate(1 2 3)", u"skewX(10 20)", u"rotate(1 2)", u"scale()", u"matrix(1 2 3)", u"skewY()"})
        EXPECT_THROW(SVGTransformList{wrong}, SVGException);
    try
    {
        // The loop above already shows that this text throws; here its code and message are
        // examined.
        SVGTransformList(u"translate(1 2 3)");
    }
    catch (const SVGException& error)
    {
        EXPECT_EQ(error.get_code(), SVGException::kPackageError);
        EXPECT_NE(std::string(error.what()).find("translate"), std::string::npos);
    }
    LogCapture log;
    // Unlike a wrong count, an unreadable number does not throw: it counts as 0 and the other
    // argument still applies.
    ExpectPoint(Apply(u"translate(1px 2)", 0, 0), 0, 2);
    EXPECT_TRUE(log.Contains("'1px' is no number"));
}

TEST(SVGTransform, ListsCacheAndCombine)
{
    SVGTransformList list;
    // An empty list consolidates to the identity. Consolidate is called between the changes below
    // so that a matrix cached before an append or insert would show up as a wrong point.
    ExpectPoint(list.Consolidate().TransformPoint(3, 4), 3, 4);
    list.AppendItem(SVGTransformList(u"translate(1 0)").GetItem(0));
    ExpectPoint(list.Consolidate().TransformPoint(0, 0), 1, 0);
    list.AppendItem(SVGTransformList(u"scale(3)").GetItem(0));
    // The last item acts first: 1 is scaled to 3, then moved to 4. Inserting at index 0 puts a
    // transform outermost, so the 5 added next is not scaled.
    ExpectPoint(list.Consolidate().TransformPoint(1, 0), 4, 0);
    list.InsertItem(SVGTransformList(u"translate(0 5)").GetItem(0), 0);
    ExpectPoint(list.Consolidate().TransformPoint(0, 0), 1, 5);
    EXPECT_EQ(list.ConsolidateAsItem().get_type(), SVG_TRANSFORM_MATRIX);
    // The list holds three items, so 3 is the first index past its end.
    EXPECT_THROW(list.GetItem(3), SVGException);
    EXPECT_THROW(list.GetItem(-1), SVGException);
    list.Clear();
    EXPECT_EQ(list.get_count(), 0);

    SVGTransformable element(SVGTransformList(u"rotate(30)"));
    element.SetOwnList(SVGTransformList(u"rotate(15 5 5) skewX(10)"));
    EXPECT_EQ(element.get_combinedList().get_count(), 3);
    // Only rotation angles are added, 30 and 15; the 10 degrees of the skew do not count.
    EXPECT_FLOAT_EQ(element.TotalRotation(), 45.0f);
    ExpectPoint(SVGTransformable(SVGTransformList(u"translate(2 3)")).CombinedMatrix().TransformPoint(0, 0), 2, 3);
}

TEST(SVGTransform, ViewportsFitTheirViewBoxes)
{
    NorvaEngine::Rect viewport{0, 0, 200, 100};
    // The viewport is passed by reference and rewritten. The smaller ratio wins, 100 / 50 = 2, so
    // the box becomes 100 wide and is centred at x = 50. The matrix moves the origin by 25, which
    // is that shift in viewBox units.
    const SVGMatrix fit = SVGTransformable::ViewportTransform(TransformAttributes({{u"viewBox", u"0 0 50 50"}}), viewport, true);
    EXPECT_EQ(viewport.x, 50.0f);
    EXPECT_EQ(viewport.width, 100.0f);
    ExpectPoint(fit.TransformPoint(0, 0), 25, 0);
    // Three numbers give the identity and keep the viewport.
    NorvaEngine::Rect kept{1, 2, 3, 4};
    ExpectPoint(SVGTransformable::ViewportTransform(TransformAttributes({{u"viewBox", u"0 0 10"}}), kept, true).TransformPoint(1, 1), 1, 1);
    EXPECT_EQ(kept.width, 3.0f);
    NorvaEngine::Rect group{9, 9, 9, 9};
    ExpectPoint(SVGTransformable::ViewportTransform(TransformAttributes({{u"x", u"4"}}), group, true).TransformPoint(0, 0), 4, 0);
    // A group without a size keeps the one around it.
    EXPECT_EQ(group.width, 9.0f);
    NorvaEngine::Rect shape{9, 9, 9, 9};
    // With the last argument false, the x attribute does not move the viewport.
    SVGTransformable::ViewportTransform(TransformAttributes({{u"x", u"4"}}), shape, false);
    EXPECT_EQ(shape.x, 9.0f);

    // The root fits its viewBox into its size (here 50 / 3 to the unit,
    // centred across), the viewport laid where the viewBox starts: the
    // viewBox's origin moves it once.
    NorvaEngine::Rect root;
    // The scale is the smaller of 100 / 2 and 50 / 3. The content is then 33.3 wide, and half of
    // the remaining 66.7 is the 100 / 3 added to x below.
    const SVGMatrix fitted = SVGTransformable::RootViewportTransform(TransformAttributes({{u"width", u"100"}, {u"height", u"50"}, {u"viewBox", u"10 20 2 3"}}), root);
    ExpectPoint(fitted.TransformPoint(10, 20), 10.0f + 100.0f / 3.0f, 20.0f, 1e-3f);
    ExpectPoint(fitted.TransformPoint(12, 23), 10.0f + 200.0f / 3.0f, 70.0f, 1e-3f);
    // Art whose size is its viewBox's is drawn in its own units.
    ExpectPoint(SVGTransformable::RootViewportTransform(TransformAttributes({{u"width", u"2"}, {u"height", u"3"}, {u"viewBox", u"10 20 2 3"}}), root)
                    .TransformPoint(11, 21),
                11, 21);
    // The root's content is drawn in viewBox units: so is its viewport.
    EXPECT_EQ(root.width, 2.0f);
    EXPECT_EQ(root.height, 3.0f);
    ExpectPoint(SVGTransformable::RootViewportTransform(TransformAttributes({{u"x", u"3"}}), root).TransformPoint(0, 0), 3, 0);
    // Without a size or viewBox the height falls back to 1, replacing the 3 left by the previous
    // call.
    EXPECT_EQ(root.height, 1.0f);
    // A viewBox holding only separators gives a width of 0, not the fallback of 1.
    SVGTransformable::RootViewportTransform(TransformAttributes({{u"viewBox", u" , "}}), root);
    EXPECT_EQ(root.width, 0.0f);
}

TEST(SVGUVTransform, BuildsAndReadsBackMatrices)
{
    SVGUVTransform uv({0.25f, -0.5f}, 30.0f, {2.0f, 3.0f});
    const SVGUVTransform back = SVGUVTransform::FromMatrix(uv.ToMatrix());
    ExpectPoint(back.position, 0.25f, -0.5f);
    // The angle passes through sine and cosine on its way back, so it is compared with a
    // tolerance.
    EXPECT_NEAR(back.rotation, 30.0f, 1e-3f);
    ExpectPoint(back.scale, 2, 3);
    SVGUVTransform copy;
    copy.CopyFrom(&uv);
    EXPECT_TRUE(copy.Equals(&uv));
    EXPECT_FALSE(copy.Equals(nullptr));
    copy.CopyFrom(nullptr);
    // One degree away from the source's 30, so the two must differ whatever else the copy holds.
    copy.set_rotation(31.0f);
    EXPECT_FALSE(copy.Equals(&uv));
    copy.Reset();
    // Reset returns the scale to 1, since 0 would collapse all texture coordinates to one point.
    EXPECT_EQ(copy.scale.x, 1.0f);
}
} // namespace
