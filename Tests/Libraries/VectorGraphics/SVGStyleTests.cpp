// Element style contexts: defaults, inheritance from the parent (fill,
// stroke, stroke width, multiplied opacities, display none), presentation
// attributes, class rules and the style attribute in cascade order, style
// sheets merged per property, dash lists, gradient fill kinds and clip
// paths united and intersected.
#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGDocumentReader.h"
#include "Libraries/VectorGraphics/SVGStyleContext.h"

using namespace VectorGraphics;

namespace
{
AttributeList StyleAttributes(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    AttributeList list;
    for (const auto& [name, value] : pairs)
        list.Set(name, value);
    return list;
}

TEST(SVGStyleContext, InheritsFromItsParent)
{
    const SVGStyleContext group(nullptr, StyleAttributes({{u"fill", u"red"}, {u"stroke-width", u"3"}, {u"opacity", u"0.5"}, {u"display", u"none"}}));
    const SVGStyleContext child(&group, StyleAttributes({{u"opacity", u"0.5"}, {u"display", u"block"}}));
    EXPECT_EQ(child.fill->kind, SVG_PAINTKIND_COLOR);
    EXPECT_EQ(child.fill->color.r, 1.0f);
    EXPECT_EQ(child.get_strokeWidth(), 3.0f);
    EXPECT_EQ(child.strokeWidth.get_unitType(), SVG_LENGTHTYPE_UNKNOWN);
    EXPECT_FLOAT_EQ(child.opacity, 0.25f);
    EXPECT_EQ(child.display, SVGStyleContext::kDisplayNone);
    EXPECT_EQ(child.styleSheet, group.styleSheet);

    // The opacity attribute and the style attribute both apply.
    EXPECT_FLOAT_EQ(SVGStyleContext(nullptr, StyleAttributes({{u"opacity", u"0.5"}, {u"style", u"opacity:0.5"}})).opacity, 0.25f);

    const SVGStyleContext stroked(nullptr, StyleAttributes({{u"stroke", u"blue"}}));
    EXPECT_FALSE(SVGStyleContext(&stroked, StyleAttributes({{u"stroke", u"none"}})).HasStroke());
    EXPECT_TRUE(SVGStyleContext(&stroked, StyleAttributes({})).HasStroke());
    EXPECT_EQ(SVGStyleContext(&stroked, StyleAttributes({})).GetFillKind(), 0);
    EXPECT_FALSE(SVGStyleContext().GetStrokePaint().has_value());

    const SVGStyleContext defaults;
    EXPECT_EQ(defaults.get_strokeMiterLimit(), 4.0f);
    EXPECT_EQ(defaults.strokeLineCap, 1);
    EXPECT_FALSE(defaults.IsFillGiven());
    EXPECT_TRUE(defaults.HasFill());
}

TEST(SVGStyleContext, TheCascadeGivesClassRulesThenTheStyleAttribute)
{
    SVGStyleContext root(StyleAttributes({}));
    // Selectors, names and values are read without the white space around
    // them, as style sheets are written with it.
    root.MergeStyleSheet(u".a{fill:blue}.b,.c{stroke:red;stroke-width:2}.s{ fill : red }");
    ASSERT_EQ(root.styleSheet->rules.size(), 4u);
    EXPECT_EQ(root.styleSheet->rules.at(u".b").at(u"stroke").value, u"red");
    EXPECT_EQ(root.styleSheet->rules.at(u".c").at(u"stroke-width").value, u"2");
    // The element's own style attribute wins over its class rules, which
    // win over its presentation attributes.
    const SVGStyleContext element(&root, StyleAttributes({{u"class", u"a b"}, {u"style", u"fill:red"}, {u"stroke", u"lime"}}));
    EXPECT_EQ(element.fill->color.r, 1.0f);
    EXPECT_EQ(element.fill->color.b, 0.0f);
    EXPECT_EQ(element.stroke->color.r, 1.0f);
    EXPECT_EQ(element.get_strokeWidth(), 2.0f);
    EXPECT_EQ(SVGStyleContext(&root, StyleAttributes({{u"class", u"s"}})).fill->kind, SVG_PAINTKIND_COLOR);
    EXPECT_EQ(SVGStyleContext(&root, StyleAttributes({{u"class", u"s"}})).fill->color.r, 1.0f);

    // A later rule of a selector, in the same sheet or another, gives what
    // it gives and no more; one that does not read leaves the earlier value.
    root.MergeStyleSheet(u".b{stroke-width:5;stroke:bogus;stroke-linecap:round}");
    const SVGStyleContext later(&root, StyleAttributes({{u"class", u"b"}}));
    EXPECT_EQ(later.stroke->color.r, 1.0f);
    EXPECT_EQ(later.get_strokeWidth(), 5.0f);
    EXPECT_EQ(later.strokeLineCap, 2);
    EXPECT_EQ(SVGStyleContext(&root, StyleAttributes({{u"class", u"c"}})).get_strokeWidth(), 2.0f);
    // Of two classes, the later rule in the sheet wins, whatever the class
    // attribute's order; a gradient of the parent does not override a colour a class gives.
    root.MergeStyleSheet(u".late{fill:lime}");
    EXPECT_EQ(SVGStyleContext(&root, StyleAttributes({{u"class", u"late a"}})).fill->color.g, 1.0f);
    root.AddLinearGradient(u"g", nullptr);
    const SVGStyleContext shaded(&root, StyleAttributes({{u"fill", u"url(#g)"}}));
    EXPECT_EQ(SVGStyleContext(&shaded, StyleAttributes({{u"class", u"a"}})).GetFillKind(), 0);
    // A style attribute is read as declarations are, spaces in its values kept.
    const SVGStyleContext spaced(nullptr, StyleAttributes({{u"style", u"stroke-dasharray: 5, 5; fill : blue ;stroke:bogus"}}));
    EXPECT_EQ(spaced.fill->color.b, 1.0f);
    ASSERT_TRUE(spaced.strokeDashArray.has_value());
    EXPECT_EQ(spaced.strokeDashArray->size(), 2u);
    EXPECT_FALSE(spaced.HasStroke());

    EXPECT_FALSE(SVGStyleSheetParser::ParseStyleSheet(u"").has_value());
    EXPECT_FALSE(SVGStyleSheetParser::ParseStyleSheet(u"a { } b { x } c { d { e:f }").has_value());
    EXPECT_EQ(SVGStyleSheetParser::SelectorKind(u".a"), 3);
    EXPECT_EQ(SVGStyleSheetParser::SelectorKind(u"#a"), 2);
    EXPECT_EQ(SVGStyleSheetParser::SelectorKind(u"rect"), 1);
    EXPECT_EQ(SVGStyleSheetParser::SelectorKind(u""), 0);
}

// Every property a declaration can give: a later declaration of it whose
// value does not read, in a later rule of the class or in the element's
// style attribute, leaves the earlier value standing.
TEST(SVGStyleContext, ADeclarationThatDoesNotReadLeavesTheEarlierValue)
{
    const struct
    {
        const char16_t* property;
        const char16_t* good;
        const char16_t* bad;
        float want;
        float (*read)(const SVGStyleContext&);
    } rows[] = {
        {u"fill", u"#ff0000", u"bogus", 1.0f, [](const SVGStyleContext& s) { return s.fill->color.r; }},
        {u"stroke", u"#ff0000", u"#12", 1.0f, [](const SVGStyleContext& s) { return s.stroke->color.r; }},
        {u"opacity", u"0.5", u"half", 0.5f, [](const SVGStyleContext& s) { return s.opacity; }},
        {u"fill-opacity", u"0.5", u"half", 0.5f, [](const SVGStyleContext& s) { return s.fillOpacity; }},
        {u"stroke-opacity", u"0.5", u"half", 0.5f, [](const SVGStyleContext& s) { return s.strokeOpacity; }},
        {u"stroke-width", u"3", u"thick", 3.0f, [](const SVGStyleContext& s) { return s.get_strokeWidth(); }},
        {u"stroke-miterlimit", u"7", u"abc", 7.0f, [](const SVGStyleContext& s) { return s.get_strokeMiterLimit(); }},
        {u"stroke-dashoffset", u"2", u"abc", 2.0f, [](const SVGStyleContext& s) { return s.get_strokeDashOffset(); }},
        {u"stroke-dasharray", u"4", u"-1,2", 4.0f, [](const SVGStyleContext& s) { return s.strokeDashArray ? s.strokeDashArray->front() : 0.0f; }},
        {u"visibility", u"hidden", u"bogus", 1.0f, [](const SVGStyleContext& s) { return float(s.visibility); }},
        {u"display", u"none", u"bogus", 17.0f, [](const SVGStyleContext& s) { return float(s.display); }},
        {u"overflow", u"hidden", u"bogus", 1.0f, [](const SVGStyleContext& s) { return float(s.overflow); }},
        {u"clip-rule", u"evenodd", u"bogus", 1.0f, [](const SVGStyleContext& s) { return float(s.clipRule); }},
        {u"fill-rule", u"evenodd", u"bogus", 1.0f, [](const SVGStyleContext& s) { return float(s.fillRule); }},
        {u"stroke-linecap", u"round", u"bogus", 2.0f, [](const SVGStyleContext& s) { return float(s.strokeLineCap); }},
        {u"stroke-linejoin", u"bevel", u"bogus", 4.0f, [](const SVGStyleContext& s) { return float(s.strokeLineJoin); }},
        {u"color", u"#0000ff", u"bogus", 1.0f, [](const SVGStyleContext& s) { return s.currentColor.b; }},
    };
    for (const auto& row : rows)
    {
        const std::u16string property(row.property), good(row.good), bad(row.bad);
        SVGStyleContext root(StyleAttributes({}));
        root.MergeStyleSheet(u".k{" + property + u":" + good + u"}");
        root.MergeStyleSheet(u".k{" + property + u":" + bad + u"}");
        const SVGStyleContext byRule(&root, StyleAttributes({{u"class", u"k"}}));
        EXPECT_FLOAT_EQ(row.read(byRule), row.want) << ToUtf8(property) << " by a later rule";
        const std::u16string style = property + u":" + bad;
        const SVGStyleContext byStyle(&root, StyleAttributes({{u"class", u"k"}, {u"style", style.c_str()}}));
        EXPECT_FLOAT_EQ(row.read(byStyle), row.want) << ToUtf8(property) << " by the style attribute";
    }
}

TEST(SVGStyleContext, ReadsStrokeSettingsAndGradientFills)
{
    const SVGStyleContext dashed(nullptr, StyleAttributes({{u"stroke-dasharray", u"1,2,3"},
                                                     {u"stroke-linecap", u"round"},
                                                     {u"stroke-linejoin", u"bevel"},
                                                     {u"fill-rule", u"evenodd"},
                                                     {u"visibility", u"hidden"},
                                                     {u"stroke-dashoffset", u"2"}}));
    ASSERT_TRUE(dashed.strokeDashArray.has_value());
    EXPECT_EQ(dashed.strokeDashArray->size(), 3u);
    EXPECT_EQ(dashed.strokeLineCap, 2);
    EXPECT_EQ(dashed.strokeLineJoin, 4);
    EXPECT_EQ(dashed.fillRule, 1);
    EXPECT_EQ(dashed.visibility, 1);
    EXPECT_EQ(dashed.get_strokeDashOffset(), 2.0f);
    // Dash lengths apart by spaces are two lengths, as apart by a comma.
    EXPECT_EQ(SVGStyleContext(nullptr, StyleAttributes({{u"stroke-dasharray", u"1 2"}})).strokeDashArray->size(), 2u);
    EXPECT_EQ(SVGStyleContext(nullptr, StyleAttributes({{u"stroke-dasharray", u"1, 2 3"}})).strokeDashArray->size(), 3u);

    SVGStyleContext root;
    root.AddLinearGradient(u"g1", nullptr);
    root.AddRadialGradient(u"g2", nullptr);
    const SVGStyleContext group(&root, StyleAttributes({{u"fill", u"url(#g1)"}}));
    EXPECT_EQ(group.GetFillKind(), 1);
    EXPECT_EQ(SVGStyleContext(&group, StyleAttributes({})).GetFillKind(), 1);
    EXPECT_EQ(SVGStyleContext(&group, StyleAttributes({{u"fill", u"url(#g2)"}})).GetFillKind(), 2);
    // A reference to no gradient (or to a pattern, which is not drawn)
    // paints the colour after it, else nothing: never the default black.
    EXPECT_EQ(SVGStyleContext(&root, StyleAttributes({{u"fill", u"url(#nothing)"}})).GetFillKind(), 5);
    const SVGStyleContext fallback(&root, StyleAttributes({{u"fill", u"url(#nothing) #00ff00"}}));
    EXPECT_EQ(fallback.GetFillKind(), 0);
    EXPECT_EQ(fallback.fill->color.g, 1.0f);
    EXPECT_EQ(fallback.fill->color.r, 0.0f);
    // Under a black group, a child naming no paint server does not inherit it.
    const SVGStyleContext black(&root, StyleAttributes({{u"fill", u"black"}}));
    EXPECT_EQ(SVGStyleContext(&black, StyleAttributes({{u"fill", u"url(#p)"}})).GetFillKind(), 5);
    EXPECT_EQ(SVGStyleContext(nullptr, StyleAttributes({{u"fill", u"none"}})).GetFillKind(), 5);
    EXPECT_EQ(SVGStyleContext(nullptr, StyleAttributes({{u"fill", u"none"}, {u"stroke", u"red"}})).GetFillKind(), 4);
}

TEST(SVGStyleContext, ClipPathsUniteAndNest)
{
    SVGDocumentReader::ResetIds();
    SVGDocumentReader reader;
    ASSERT_TRUE(reader.Read(u"<svg><defs><clipPath id='two' clipPathUnits='userSpaceOnUse'><rect width='2' height='2'/>"
                            u"<rect x='1' y='1' width='2' height='2'/></clipPath>"
                            u"<clipPath id='inner'><use xlink:href='#box'/><use id='loop' xlink:href='#loop'/></clipPath>"
                            u"<clipPath id='empty'><g/></clipPath><rect id='box' x='1' y='1' width='4' height='4'/>"
                            u"<clipPath id='unit' clipPathUnits='objectBoundingBox'><rect width='0.5' height='1'/></clipPath></defs></svg>"));
    const SVGStyleContext group(nullptr, StyleAttributes({{u"clip-path", u"url(#two)"}}));
    ASSERT_EQ(group.clipContours.size(), 1u);
    EXPECT_EQ(group.clipContours[0].size(), 8u);
    EXPECT_EQ(group.clipPathUnits, 0);
    // Within (1, 1)-(5, 5) the two squares' union is the square (1, 1)-(3, 3);
    // the use naming itself adds nothing.
    const SVGStyleContext nested(&group, StyleAttributes({{u"clip-path", u"url(#inner)"}}));
    ASSERT_EQ(nested.clipContours.size(), 1u);
    EXPECT_EQ(nested.clipContours[0].size(), 4u);
    // A clip path without shapes leaves nothing to draw.
    EXPECT_TRUE(SVGStyleContext(&group, StyleAttributes({{u"clip-path", u"url(#empty)"}})).clipsAll);
    EXPECT_FALSE(nested.clipsAll);
    // Bounding-box units wait for the shape's bounds, in the unit square.
    const SVGStyleContext unit(&group, StyleAttributes({{u"clip-path", u"url(#unit)"}}));
    EXPECT_EQ(unit.clipPathUnits, 1);
    ASSERT_EQ(unit.boundingBoxClips.size(), 1u);
    EXPECT_EQ(unit.clipContours.size(), 1u);
    EXPECT_TRUE(SVGStyleContext(nullptr, StyleAttributes({{u"clip-path", u"url(#missing)"}})).clipContours.empty());
    SVGDocumentReader::ClearIds();
    // Without a document to look in, references clip nothing.
    EXPECT_TRUE(SVGStyleContext(nullptr, StyleAttributes({{u"clip-path", u"url(#two)"}})).clipContours.empty());
}
} // namespace
