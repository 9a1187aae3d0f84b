// Documents to element trees: the root found past foreign elements, shapes,
// paths, nested groups and viewports, transparent containers, expanded uses,
// gradient elements with their stops in the style tables, and a shape
// written with an end tag ending its parent's reading.
#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGDocument.h"
#include "Libraries/VectorGraphics/SVGGradientElements.h"
#include "Libraries/VectorGraphics/SVGShapes.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;

namespace
{
// Building a document fills the class-wide id registry, so each case sets up a new one and clears
// it afterwards.
class SVGDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override { SVGDocumentReader::ResetIds(); }
    void TearDown() override { SVGDocument::ClearIds(); }

    // Gives null both for an index past the end and for a child of another type, so one null check
    // in a test covers both. The group keeps ownership; the pointer is good only while the
    // document lives.
    template<class T>
    static const T* Child(const SVGGroupElement& group, size_t index)
    {
        return index < group.get_children().size() ? dynamic_cast<const T*>(group.get_children()[index].get()) : nullptr;
    }
};

TEST_F(SVGDocumentTest, BuildsTheElementTree)
{
    const SVGDocument document(u"<wrapper><svg width='100' height='50'><rect width='1' height='1'/>"
                               u"<g transform='translate(5 0)'><circle r='2'/><path d='M0 0 L1 1'/></g>"
                               u"<a><ellipse rx='1' ry='2'/></a>"
                               u"<svg x='10' y='20' width='30' height='40'><line x2='1'/></svg></svg></wrapper>");
    // The root is dereferenced next, so a failed read has to stop the test here.
    ASSERT_TRUE(document.get_isRead());
    const SVGGroupElement& root = *document.get_root();
    EXPECT_TRUE(root.get_isRoot());
    EXPECT_EQ(root.get_name(), u"");
    EXPECT_EQ(root.get_style().viewport.width, 100.0f);
    // The four are the rectangle, the group, the ellipse and the nested svg: the a element adds no
    // level, and its ellipse takes its place at index 2.
    ASSERT_EQ(root.get_children().size(), 4u);
    ASSERT_NE(Child<SVGShapeElement>(root, 0), nullptr);
    EXPECT_EQ(Child<SVGShapeElement>(root, 0)->get_kind(), SVG_ELEMENT_RECT);
    const SVGGroupElement* group = Child<SVGGroupElement>(root, 1);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->get_children().size(), 2u);
    EXPECT_NE(Child<SVGPathElement>(*group, 1), nullptr);
    // The group's own transform comes first, then its viewport transform.
    EXPECT_EQ(group->get_ownList().get_count(), 2);
    EXPECT_EQ(group->get_ownList().GetItem(0).get_type(), SVG_TRANSFORM_TRANSLATE);
    EXPECT_EQ(Child<SVGShapeElement>(root, 2)->get_kind(), SVG_ELEMENT_ELLIPSE);
    const SVGGroupElement* nested = Child<SVGGroupElement>(root, 3);
    ASSERT_NE(nested, nullptr);
    // The nested svg's x and y become a translation in its viewport transform, so its origin falls
    // on (10, 20) in the parent.
    ExpectPoint(nested->get_viewportTransform().TransformPoint(0, 0), 10, 20);
    EXPECT_EQ(nested->get_style().viewport.height, 40.0f);

    // Transforms handed down reach the shapes' combined lists.
    document.get_root()->SetInheritedTransforms(SVGTransformList(u"scale(2)"));
    const SVGShapeElement* circle = Child<SVGShapeElement>(*group, 0);
    // The list handed to the root travels down to elements already built. The group's shift acts
    // first and the outer scale last: (1 + 5) · 2 = 12; the other order would give 1 · 2 + 5 = 7.
    ExpectPoint(circle->CombinedMatrix().TransformPoint(1, 0), 12, 0);
}

// What a shape holds is passed over; its siblings after it are still read.
TEST_F(SVGDocumentTest, AShapeWithAnEndTagLeavesItsSiblingsRead)
{
    const SVGDocument document(u"<svg><rect width='1'></rect><path d='M0 0 L1 1'><title>t</title><desc/></path><circle r='1'/></svg>");
    ASSERT_TRUE(document.get_isRead());
    // The rectangle, the path and the circle; title and desc add no elements.
    EXPECT_EQ(document.get_root()->get_children().size(), 3u);
}

TEST_F(SVGDocumentTest, GradientsJoinTheStyleTables)
{
    // Created ahead of the document, as the faulty style is reported while the tree is being
    // built.
    LogCapture log;
    const SVGDocument document(u"<svg><defs><linearGradient id='base'><stop offset='20%' stop-color='red'/>"
                               u"<stop offset='0.5' style='stop-color:blue;stop-opacity:50%'/></linearGradient>"
                               u"<radialGradient id='round' xlink:href='#base' r='10' spreadMethod='reflect'>"
                               u"<stop offset='1' style='stop-color'/></radialGradient></defs>"
                               u"<use xlink:href='#shape'/><g id='shape'><rect/></g></svg>");
    ASSERT_TRUE(document.get_isRead());
    const SVGStyleContext& style = document.get_root()->get_style();
    // Gradients are not children of the root; they are kept by id in tables reached through its
    // style. The count is asserted first because at() throws on a missing key.
    ASSERT_EQ(style.linearGradients->count(u"base"), 1u);
    const SVGLinearGradientElement& linear = *style.linearGradients->at(u"base");
    ASSERT_EQ(linear.get_stops().size(), 2u);
    // Offsets are stored in percent whichever way they are written: 20% gives 20, 0.5 gives 50 and
    // 1 gives 100.
    EXPECT_EQ(linear.get_stops()[0].offset, 20.0f);
    EXPECT_EQ(linear.get_stops()[0].color.color.r, 1.0f);
    EXPECT_EQ(linear.get_stops()[1].offset, 50.0f);
    EXPECT_EQ(linear.get_stops()[1].color.color.b, 1.0f);
    // Opacity goes the other way, into the range 0 to 1: 50% becomes an alpha of 0.5.
    EXPECT_FLOAT_EQ(linear.get_stops()[1].color.color.a, 0.5f);
    // No x2 is written, so this is the default, which is a percentage and not a plain number.
    EXPECT_EQ(linear.x2.get_unitType(), SVG_LENGTHTYPE_PERCENTAGE);
    EXPECT_EQ(linear.GetStop(2), nullptr);
    ASSERT_EQ(style.radialGradients->count(u"round"), 1u);
    const SVGRadialGradientElement& radial = *style.radialGradients->at(u"round");
    // The linked stops come ahead of its own.
    ASSERT_EQ(radial.get_stops().size(), 3u);
    // Its style has no value for stop-color; that is logged, and the stop is kept with its offset.
    EXPECT_EQ(radial.get_stops()[2].offset, 100.0f);
    EXPECT_TRUE(log.Contains("names a property without a value"));
    EXPECT_EQ(radial.get_spreadMethod(), 2);
    // The linked gradient has no r, so the element's own value stays.
    EXPECT_EQ(radial.r.get_value(), 10.0f);
    EXPECT_EQ(radial.cx.get_unitType(), SVG_LENGTHTYPE_PERCENTAGE);
    // The use is expanded into a group holding the named group.
    ASSERT_EQ(document.get_root()->get_children().size(), 2u);
    // The use comes before the group it names, which works because ids are registered for the
    // whole text before elements are built.
    const auto* use = dynamic_cast<const SVGGroupElement*>(document.get_root()->get_children()[0].get());
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->get_children().size(), 1u);
}

TEST_F(SVGDocumentTest, MalformedAndRootlessTextsGiveNoTree)
{
    LogCapture log;
    // An svg end tag with the group still open fails the whole read, with no partial tree.
    EXPECT_FALSE(SVGDocument(u"<svg><g></svg>").get_isRead());
    EXPECT_FALSE(SVGDocument(u"<html/>").get_isRead());
    EXPECT_TRUE(log.Contains("no svg element"));
    // Uses naming each other expand only until the loop shows.
    const SVGDocument loop(u"<svg><g id='a'><use xlink:href='#b'/></g><g id='b'><use xlink:href='#a'/></g></svg>");
    // A loop costs only the uses that are refused; the document itself still counts as read.
    EXPECT_TRUE(loop.get_isRead());
}
} // namespace
