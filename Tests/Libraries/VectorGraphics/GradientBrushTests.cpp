// Gradient brushes: stop lists from 0 to 100 percent (stops going back or
// past 100 dropped, equal offsets replaced), transparency from stop
// opacities, the fill descriptor with its shape, transform and lengths, and
// equal ramps sharing one atlas record.
#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGDocument.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGGradientBrush.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"

using namespace VectorGraphics;

namespace
{
// Each test reads a small document, derives a style whose fill names a gradient by id, and asks
// that style for a brush. The fixture owns the document because the styles are built on its root.
class GradientBrushTest : public VectorGraphicsTest
{
protected:
    // The document and the id table go first, while what the base fixture set up is still there.
    void TearDown() override
    {
        m_Document.reset();
        SVGDocument::ClearIds();
        VectorGraphicsTest::TearDown();
    }

    // The returned reference points into m_Document, so it holds until the next Read or TearDown.
    // Ids are reset first, so that url(#...) finds this text's gradients.
    const SVGStyleContext& Read(const char16_t* text)
    {
        SVGDocumentReader::ResetIds();
        m_Document = std::make_unique<SVGDocument>(text);
        EXPECT_TRUE(m_Document->get_isRead());
        return m_Document->get_root()->get_style();
    }

    static SVGStyleContext Filled(const SVGStyleContext& root, const char16_t* fill)
    {
        AttributeList attributes;
        attributes.Set(u"fill", fill);
        return SVGStyleContext(&root, attributes);
    }

    std::unique_ptr<SVGDocument> m_Document;
};

TEST_F(GradientBrushTest, StopsRunFromZeroToAHundred)
{
    const SVGStyleContext& root = Read(u"<svg><linearGradient id='ab' gradientTransform='translate(4 0)'><stop offset='20%' stop-color='red'/>"
                                       u"<stop offset='80%' stop-color='blue'/></linearGradient>"
                                       u"<linearGradient id='back'><stop offset='0'/><stop offset='50%'/><stop offset='30%'/></linearGradient>"
                                       u"<linearGradient id='same'><stop offset='.5' stop-color='red'/><stop offset='50%' stop-color='lime'/></linearGradient>"
                                       u"<radialGradient id='soft' r='5'><stop stop-color='white' stop-opacity='50%'/></radialGradient></svg>");
    // The scale passed in ends up in the fill's elementMatrix, apart from the gradient's own
    // translate(4 0), which goes to gradientTransform.
    const auto ab = Filled(root, u"url(#ab)").CreateLinearBrush(SVGMatrix().Scale(3));
    ASSERT_TRUE(ab.has_value());
    // Stops at 20 and 80 percent gain one at each end, so colour 1 is the red stop itself and
    // colour 3 is the blue repeated at 100.
    EXPECT_EQ(ab->get_offsets(), (std::vector<float>{0, 20, 80, 100}));
    EXPECT_EQ(ab->get_colors()[1].r, 1.0f);
    EXPECT_EQ(ab->get_colors()[3].b, 1.0f);
    EXPECT_FALSE(ab->get_transparent());
    SVGFill* fill = ab->get_fill();
    EXPECT_EQ(fill->type, SVGFill::kGradient);
    EXPECT_EQ(fill->gradientShape, SVGFill::kLinear);
    EXPECT_EQ(fill->gradientTransform.e, 4.0f);
    EXPECT_EQ(fill->elementMatrix.a, 3.0f);
    EXPECT_EQ(fill->length3.get_unitType(), SVG_LENGTHTYPE_PERCENTAGE);
    // The linear brush keeps its own copies of the element's line.
    EXPECT_EQ(ab->get_x2().get_unitType(), SVG_LENGTHTYPE_PERCENTAGE);
    EXPECT_EQ(ab->get_x2().get_value(), 100.0f);
    ASSERT_NE(fill->atlasGradient, nullptr);
    // Index 0 is the white strip, so a real ramp is above it.
    EXPECT_GT(fill->atlasGradient->atlasIndex, 0);

    // A second brush of the same gradient shares the atlas record.
    const auto again = Filled(root, u"url(#ab)").CreateLinearBrush(SVGMatrix());
    // The ramp is shared although the matrices differ: the transform belongs to the fill, not to
    // the atlas record.
    EXPECT_EQ(again->get_fill()->atlasGradient, fill->atlasGradient);

    // A stop before the one it follows sits on it, and two stops on one
    // offset change colour there at once: the second just after the first.
    EXPECT_EQ(Filled(root, u"url(#back)").CreateLinearBrush(SVGMatrix())->get_offsets(), (std::vector<float>{0, 50, 50.01f, 100}));
    // The offsets .5 and 50% mean the same place. The second moves on by 0.01, so red holds up to
    // 50 and lime starts at 50.01.
    const auto same = Filled(root, u"url(#same)").CreateLinearBrush(SVGMatrix());
    EXPECT_EQ(same->get_offsets(), (std::vector<float>{0, 50, 50.01f, 100}));
    EXPECT_EQ(same->get_colors()[1].g, 0.0f);
    EXPECT_EQ(same->get_colors()[2].g, 1.0f);

    const auto soft = Filled(root, u"url(#soft)").CreateRadialBrush(SVGMatrix());
    ASSERT_TRUE(soft.has_value());
    EXPECT_TRUE(soft->get_transparent());
    EXPECT_TRUE(soft->get_fill()->transparent);
    EXPECT_EQ(soft->get_fill()->gradientShape, SVGFill::kRadial);
    // The one radius given, 5, fills both length3 and length4.
    EXPECT_EQ(soft->get_fill()->length3.get_value(), 5.0f);
    EXPECT_EQ(soft->get_fill()->length4.get_value(), 5.0f);
    EXPECT_EQ(soft->get_r().get_value(), 5.0f);
    EXPECT_EQ(soft->get_cx().get_unitType(), SVG_LENGTHTYPE_PERCENTAGE);
    // One stop at half opacity is enough to make the brush transparent, and its fill with it.
    EXPECT_FLOAT_EQ(soft->get_colors()[0].a, 0.5f);

    // The kind has to match: a linear gradient gives no radial brush, and a plain colour gives no
    // gradient brush at all.
    EXPECT_FALSE(Filled(root, u"url(#ab)").CreateRadialBrush(SVGMatrix()).has_value());
    EXPECT_FALSE(Filled(root, u"red").CreateLinearBrush(SVGMatrix()).has_value());
}

TEST_F(GradientBrushTest, AGradientWithoutStopsKeepsNoAtlasRecord)
{
    const SVGStyleContext& root = Read(u"<svg><linearGradient id='bare'/><altRadialGradient id='alt'><stop/></altRadialGradient></svg>");
    const auto bare = Filled(root, u"url(#bare)").CreateLinearBrush(SVGMatrix());
    // The brush exists even without stops, but its fill has a null atlasGradient, which users of
    // the fill must expect.
    ASSERT_TRUE(bare.has_value());
    EXPECT_TRUE(bare->get_offsets().empty());
    EXPECT_EQ(bare->get_fill()->atlasGradient, nullptr);
    const auto alternate = Filled(root, u"url(#alt)").CreateAlternateRadialBrush(SVGMatrix());
    ASSERT_TRUE(alternate.has_value());
    EXPECT_EQ(alternate->get_fill()->gradientShape, SVGFill::kAlternateRadial);
}
} // namespace
