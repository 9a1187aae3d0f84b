// Whole conversions of small hand-written documents: what they cover and
// where, gradient coordinates reaching the mesh, hidden and clipped shapes,
// and texts that draw nothing.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGConversion.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;
using NorvaEngine::Mesh;
using NorvaEngine::Vector3;

namespace
{
class SVGConversionTest : public VectorGraphicsTest
{
protected:
    void SetUp() override
    {
        VectorGraphicsTest::SetUp();
        MakePackageShaders();
    }
    void TearDown() override
    {
        if (m_Mesh != nullptr)
            NorvaEngine::Object::DestroyImmediate(m_Mesh);
        VectorGraphicsTest::TearDown();
    }

    Mesh* Convert(const char16_t* text)
    {
        if (m_Mesh != nullptr)
            NorvaEngine::Object::DestroyImmediate(m_Mesh);
        m_Mesh = SVGConversion::Convert(text, 10000.0f, m_Materials);
        return m_Mesh;
    }

    static float Area(Mesh* mesh)
    {
        trx::Array<Vector3>* v = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
        trx::Array<int32_t>* t = mesh->get_triangles();
        float total = 0.0f;
        for (int32_t i = 0; i + 2 < t->Length(); i += 3)
        {
            const Vector3 a = v->Data()[t->Data()[i]], b = v->Data()[t->Data()[i + 1]], c = v->Data()[t->Data()[i + 2]];
            total += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        }
        return total;
    }

    Mesh* m_Mesh = nullptr;
    trx::Array<NorvaEngine::Material*>* m_Materials = nullptr;
};

TEST_F(SVGConversionTest, ShapesCoverTheirArea)
{
    Mesh* mesh = Convert(u"<svg width='100' height='100'><rect x='10' y='10' width='20' height='10' fill='red'/>"
                         u"<circle cx='60' cy='60' r='10' fill='blue'/></svg>");
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(Area(mesh), 200.0f + 3.14159265f * 100.0f, 3.0f);
    const NorvaEngine::Bounds bounds = mesh->get_bounds();
    EXPECT_NEAR(bounds.get_min().x, 10.0f, 1e-3f);
    EXPECT_NEAR(bounds.get_max().y, 70.0f, 0.05f);
    ASSERT_EQ(m_Materials->Length(), 1);
    EXPECT_EQ(m_Materials->Data()[0], SVGGradientAtlas::get_instance()->gradientOpaqueMaterial);
    trx::Array<NorvaEngine::Color32>* colors = SVGMeshTools::GetColors32(mesh);
    EXPECT_EQ(int(colors->Data()[0].r), 255);
}

TEST_F(SVGConversionTest, StrokesGradientsAndClipsReachTheMesh)
{
    Mesh* stroked = Convert(u"<svg><path d='M0 0 L10 0' stroke='black' stroke-width='2' fill='none'/></svg>");
    ASSERT_NE(stroked, nullptr);
    EXPECT_NEAR(Area(stroked), 20.0f, 1e-3f);

    Mesh* gradient = Convert(u"<svg width='100' height='100'><linearGradient id='g' x1='0' x2='10' y1='0' y2='0'>"
                             u"<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>"
                             u"<rect width='10' height='10' fill='url(#g)'/></svg>");
    ASSERT_NE(gradient, nullptr);
    trx::Array<NorvaEngine::Vector2>* uv2 = gradient->GetAllocArrayFromChannel<NorvaEngine::Vector2>(Mesh::kTexCoord0 + 1);
    ASSERT_GT(uv2->Length(), 0);
    EXPECT_GT(uv2->Data()[0].x, 0.0f);

    Mesh* clipped = Convert(u"<svg><defs><clipPath id='c'><rect width='5' height='5'/></clipPath></defs>"
                            u"<rect width='10' height='10' clip-path='url(#c)'/></svg>");
    ASSERT_NE(clipped, nullptr);
    EXPECT_NEAR(Area(clipped), 25.0f, 1e-3f);
}

// Nested viewports and symbols used with a size draw where an author
// writing the same shapes flat would put them.
TEST_F(SVGConversionTest, NestedViewportsDrawWhereTheSameShapesWrittenFlatDo)
{
    const struct
    {
        const char16_t* nested;
        const char16_t* flat;
    } cases[] = {
        {u"<svg><svg width='50' height='100' viewBox='0 0 10 10'><rect width='10' height='10'/></svg></svg>",
         u"<svg><rect y='25' width='50' height='50'/></svg>"},
        {u"<svg><svg x='50' width='50' height='100' viewBox='0 0 10 10' preserveAspectRatio='xMinYMin'><rect width='10' height='10'/></svg></svg>",
         u"<svg><rect x='50' width='50' height='50'/></svg>"},
        {u"<svg><svg x='100' width='50' height='100' viewBox='0 0 10 10' preserveAspectRatio='xMaxYMax meet'><rect width='10' height='10'/></svg></svg>",
         u"<svg><rect x='100' y='50' width='50' height='50'/></svg>"},
        {u"<svg><svg x='150' width='50' height='100' viewBox='0 0 10 10' preserveAspectRatio='none'><rect width='10' height='10'/></svg></svg>",
         u"<svg><rect x='150' width='50' height='100'/></svg>"},
        // The viewBox origin moves to the viewport's corner.
        {u"<svg><svg x='10' y='20' width='20' height='20' viewBox='5 5 10 10'><rect x='5' y='5' width='5' height='10'/></svg></svg>",
         u"<svg><rect x='10' y='20' width='10' height='20'/></svg>"},
        // Without a viewBox only the place changes; without a size the viewport around it is used.
        {u"<svg><svg x='10' y='20'><rect width='5' height='5'/></svg></svg>", u"<svg><rect x='10' y='20' width='5' height='5'/></svg>"},
        {u"<svg viewBox='0 0 100 100'><svg viewBox='0 0 10 10'><rect width='5' height='5'/></svg></svg>",
         u"<svg viewBox='0 0 100 100'><rect width='50' height='50'/></svg>"},
        // A symbol takes the size of the use that places it.
        {u"<svg xmlns:xlink='http://www.w3.org/1999/xlink'><defs><symbol id='s' viewBox='0 0 10 10'><circle cx='5' cy='5' r='5'/></symbol></defs>"
         u"<use xlink:href='#s' x='20' y='30' width='40' height='40'/></svg>",
         u"<svg><circle cx='40' cy='50' r='20'/></svg>"},
        {u"<svg xmlns:xlink='http://www.w3.org/1999/xlink'><defs><symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10'/></symbol></defs>"
         u"<use xlink:href='#s' width='20' height='10' transform='translate(5 0)'/></svg>",
         u"<svg><rect x='10' width='10' height='10'/></svg>"},
    };
    for (const auto& c : cases)
    {
        Mesh* nested = Convert(c.nested);
        ASSERT_NE(nested, nullptr);
        const float nestedArea = Area(nested);
        const NorvaEngine::Bounds nestedBounds = nested->get_bounds();
        Mesh* flat = Convert(c.flat);
        ASSERT_NE(flat, nullptr);
        const NorvaEngine::Bounds flatBounds = flat->get_bounds();
        const float tolerance = Area(flat) * 0.002f + 0.01f;
        EXPECT_NEAR(nestedArea, Area(flat), tolerance) << trx::Utf16ToUtf8(c.nested);
        EXPECT_NEAR(nestedBounds.get_min().x, flatBounds.get_min().x, 0.05f) << trx::Utf16ToUtf8(c.nested);
        EXPECT_NEAR(nestedBounds.get_min().y, flatBounds.get_min().y, 0.05f) << trx::Utf16ToUtf8(c.nested);
        EXPECT_NEAR(nestedBounds.get_max().x, flatBounds.get_max().x, 0.05f) << trx::Utf16ToUtf8(c.nested);
        EXPECT_NEAR(nestedBounds.get_max().y, flatBounds.get_max().y, 0.05f) << trx::Utf16ToUtf8(c.nested);
    }
}

// Uses that would grow the document past its expansion budget: from the
// first that does not fit, the links and uses are left out in document
// order, said in one line naming it, and the rest of the document (the
// plain rect after them) is drawn; what fits is drawn. Leaving one out costs
// no copy and no walk of what it names (before, the whole document was
// refused, and before that every refused use copied the group and logged).
TEST_F(SVGConversionTest, UsesPastTheExpansionBudgetAreLeftOutInDocumentOrderWithOneLine)
{
    // The groups hold empty groups: nodes enough to pass the budget, and no
    // vertex, so the document's vertex budget leaves nothing out.
    const struct
    {
        const char* name;
        int groupSize;
        int uses;
    } cases[] = {
        // A group far too large to be used again and again.
        {"large group", 20000, 2000},
        // Each use small, but more of them than the budget's allowance.
        {"many small uses", 4, 60000},
    };
    for (const auto& c : cases)
    {
        std::u16string text = u"<svg xmlns:xlink='http://www.w3.org/1999/xlink'><defs><g id='a'>";
        for (int i = 0; i < c.groupSize; ++i)
            text += u"<g/>";
        text += u"</g></defs>";
        for (int i = 0; i < c.uses; ++i)
            text += u"<use xlink:href='#a'/>";
        text += u"<rect x='10' y='10' width='10' height='10'/></svg>";
        LogCapture log;
        Mesh* mesh = Convert(text.c_str());
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(log.Count("would grow the document"), 1u) << c.name;
        EXPECT_TRUE(log.Contains("left out, from the use of '#a' on")) << c.name;
        EXPECT_FALSE(log.Contains("not converted")) << c.name;
        // The plain rect after the uses is drawn where it stands.
        EXPECT_NEAR(mesh->get_bounds().get_max().x, 20.0f, 0.01f) << c.name;
    }
}

// A use written with content of its own (a title, say): what follows it is
// still its group's, expanded or not.
TEST_F(SVGConversionTest, AUseWithContentOfItsOwnKeepsItsSiblingsInTheirGroup)
{
    for (const char16_t* link : {u"#r", u"#missing"})
    {
        const std::u16string text = std::u16string(u"<svg><defs><rect id='r' width='1' height='1'/></defs><g transform='translate(100 0)'><use href='") +
                                    link + u"'><title>t</title></use><rect width='10' height='10'/></g></svg>";
        Mesh* mesh = Convert(text.c_str());
        ASSERT_NE(mesh, nullptr) << trx::Utf16ToUtf8(link);
        EXPECT_NEAR(mesh->get_bounds().get_min().x, 100.0f, 0.01f) << trx::Utf16ToUtf8(link);
        EXPECT_NEAR(mesh->get_bounds().get_max().x, 110.0f, 0.01f) << trx::Utf16ToUtf8(link);
    }
}

// Valid documents in forms authors write: each draws what it says, and a
// form the conversion leaves out is said once per document, never failing it.
TEST_F(SVGConversionTest, CommonFormsOfValidDocumentsDrawOrAreSaidOnce)
{
    constexpr float kQuarterDisc = 3.14159265f * 100.0f / 4.0f;
    const struct
    {
        const char16_t* text;
        float area;
        const char* warning; // said exactly once, or nullptr for nothing said
    } cases[] = {
        // The plain href of newer documents, with and without the xlink form.
        {u"<svg><defs><rect id='r' width='10' height='10'/></defs><use href='#r'/><use href='#r' x='20'/></svg>", 200.0f, nullptr},
        // Arc flags written without separators: "0110" is flags 0 and 1, then x 10:
        // a quarter circle about (0, 10).
        {u"<svg><path d='M0 0 a10 10 0 0110 10 L0 10 Z'/></svg>", kQuarterDisc, nullptr},
        // Numbers that run into each other at a sign or a second point.
        {u"<svg><path d='M0,0L10-0L10.5.5 10 10L0 10z'/></svg>", 102.5f, nullptr},
        // Path data that breaks off: drawn up to there, said once.
        {u"<svg><path d='M0 0 L10 0 L10 10 L0 10 Z M20 0 L NaN 5 L30 10'/><path d='M0 0 L1 x'/></svg>", 100.0f, "is no list of numbers"},
        // Dashes apart by spaces: 10 drawn, 5 left, along 30 units = 20 units of a 2 wide band.
        {u"<svg><line x1='0' y1='1' x2='30' y2='1' stroke='black' stroke-width='2' stroke-dasharray='10 5'/></svg>", 40.0f, nullptr},
        {u"<svg><style>\n  .warm { fill: orange; }\n</style><rect class='warm' width='10' height='10'/></svg>", 100.0f, nullptr},
        {u"<svg><linearGradient id='g' spreadMethod='reflect'><stop offset='0'/><stop offset='1' stop-color='red'/></linearGradient>"
         u"<linearGradient id='h' spreadMethod='repeat'><stop offset='0'/></linearGradient>"
         u"<rect width='10' height='10' fill='url(#g)'/><rect x='20' width='10' height='10' fill='url(#h)'/></svg>",
         200.0f, nullptr},
        {u"<!DOCTYPE svg [ <!ENTITY ns 'http://www.w3.org/2000/svg'> <!ENTITY other '>'> ]><svg xmlns='&ns;' id='&other;'>"
         u"<rect width='10' height='10'/></svg>",
         100.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        Mesh* mesh = Convert(c.text);
        ASSERT_NE(mesh, nullptr) << trx::Utf16ToUtf8(c.text);
        EXPECT_NEAR(Area(mesh), c.area, c.area * 0.01f + 0.5f) << trx::Utf16ToUtf8(c.text);
        EXPECT_EQ(ErrorLines(log), 0u) << trx::Utf16ToUtf8(c.text);
        EXPECT_EQ(log.Messages().size(), c.warning != nullptr ? 1u : 0u) << trx::Utf16ToUtf8(c.text);
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.warning)) << trx::Utf16ToUtf8(c.text);
        }
    }

    // Class rules written with spaces still paint; colours with an alpha digit or pair carry it.
    const struct
    {
        const char16_t* text;
        int r, g, b, a;
    } colours[] = {
        {u"<svg><style>.warm { fill : orange ; }</style><rect class='warm' width='10' height='10'/></svg>", 255, 165, 0, 255},
        {u"<svg><rect width='10' height='10' fill='#0f08'/></svg>", 0, 255, 0, 136},
        {u"<svg><rect width='10' height='10' fill='#ff000080'/></svg>", 255, 0, 0, 128},
    };
    for (const auto& c : colours)
    {
        Mesh* mesh = Convert(c.text);
        ASSERT_NE(mesh, nullptr) << trx::Utf16ToUtf8(c.text);
        const NorvaEngine::Color32 colour = SVGMeshTools::GetColors32(mesh)->Data()[0];
        EXPECT_EQ(int(colour.r), c.r) << trx::Utf16ToUtf8(c.text);
        EXPECT_EQ(int(colour.g), c.g) << trx::Utf16ToUtf8(c.text);
        EXPECT_EQ(int(colour.b), c.b) << trx::Utf16ToUtf8(c.text);
        EXPECT_NEAR(int(colour.a), c.a, 1) << trx::Utf16ToUtf8(c.text);
    }
}

// What cannot be drawn, or read, is said once with the element or the text
// named, and the rest of the document is drawn: values that do not read
// count as not given, a paint server that is not drawn paints its fallback
// colour or nothing, and parts beyond the limits are left out.
TEST_F(SVGConversionTest, UnreadableValuesAndPartsLeftOutWarnOnceAndTheRestIsDrawn)
{
    std::u16string deep;
    for (int i = 0; i < 520; ++i)
        deep += u"<g>";
    deep += u"<rect x='50' width='10' height='10'/>";
    for (int i = 0; i < 520; ++i)
        deep += u"</g>";
    const struct
    {
        std::u16string text;
        float area;
        const char* warning;
    } cases[] = {
        {u"<svg><rect width='abc' height='10'/><rect x='20' width='10' height='10'/></svg>", 100.0f, "SVG length 'abc' holds no readable number"},
        {u"<svg><circle r='1e999'/><rect width='10' height='10'/></svg>", 100.0f, "SVG length '1e999' is beyond the float range"},
        // The unreadable width is not given: 1 wide, a ring of 40 units.
        {u"<svg><rect width='10' height='10' fill='none' stroke='black' stroke-width='abc'/></svg>", 40.0f, "SVG length 'abc'"},
        {u"<svg><rect width='10' height='10' opacity='abc'/></svg>", 100.0f, "SVG length 'abc'"},
        {u"<svg><rect width='10' height='10' transform='rotate(abc)'/></svg>", 100.0f, "SVG transform: 'abc' is no number; it counts as 0."},
        {u"<svg><pattern id='p'/><rect width='10' height='10' fill='url(#p)'/><rect x='20' width='10' height='10' fill='url(#p) red'/></svg>", 100.0f,
         "pattern elements are not drawn"},
        {u"<svg><line id='fine' x1='0' y1='1' x2='100' y2='1' stroke='black' stroke-width='2' stroke-dasharray='0.001 0.001'/>"
         u"<rect width='10' height='10'/></svg>",
         100.0f, "it is not drawn (<line id=\"fine\">)."},
        {u"<svg>" + deep + u"<rect width='10' height='10'/></svg>", 100.0f, "deep; the inner ones are left out (<g>)."},
        // A dash list with an entry that is no length is not given: solid.
        {u"<svg><line x1='0' y1='1' x2='30' y2='1' stroke='black' stroke-width='2' stroke-dasharray='5,abc,5'/><rect y='10' width='10' height='10'/></svg>",
         160.0f, "SVG length 'abc' holds no readable number; it counts as not given."},
        // A viewport whose viewBox has no width or height shows nothing.
        {u"<svg><svg width='10' height='10' viewBox='0 0 0 10'><rect width='10' height='10'/></svg><rect x='20' width='10' height='10'/></svg>", 100.0f,
         "SVG document: the viewBox '0 0 0 10' has no width or height; nothing in it is drawn."},
        {u"<svg><symbol id='s' viewBox='0 0 10 0'><rect width='10' height='10'/></symbol><use href='#s' width='10' height='10'/>"
         u"<rect x='20' width='10' height='10'/></svg>",
         100.0f, "has no width or height; nothing in it is drawn."},
    };
    for (const auto& c : cases)
    {
        const std::string shown = trx::Utf16ToUtf8(c.text).substr(0, 160);
        LogCapture log;
        Mesh* mesh = Convert(c.text.c_str());
        ASSERT_NE(mesh, nullptr) << shown;
        EXPECT_NEAR(Area(mesh), c.area, c.area * 0.01f + 0.5f) << shown;
        EXPECT_EQ(ErrorLines(log), 0u) << shown;
        ASSERT_EQ(log.Messages().size(), 1u) << shown << ": " << log.Messages()[0].message << " / " << log.Messages().back().message;
        EXPECT_TRUE(log.Contains(c.warning)) << shown << ": " << log.Messages()[0].message;
    }
}

// The elements the conversion says it leaves out draw nothing of what they
// hold, each said once; the rest is drawn.
TEST_F(SVGConversionTest, WhatTheElementsLeftOutHoldIsNotDrawn)
{
    for (const char16_t* kind : {u"marker", u"text", u"image", u"foreignObject", u"filter", u"mask", u"pattern"})
    {
        const std::u16string name(kind);
        const std::u16string text = u"<svg><" + name + u" id='k'><rect width='50' height='50'/><g><circle cx='20' cy='20' r='5'/></g></" + name +
                                    u"><rect x='60' width='10' height='10'/></svg>";
        LogCapture log;
        Mesh* mesh = Convert(text.c_str());
        ASSERT_NE(mesh, nullptr) << trx::Utf16ToUtf8(name);
        EXPECT_NEAR(Area(mesh), 100.0f, 1.5f) << trx::Utf16ToUtf8(name);
        EXPECT_EQ(ErrorLines(log), 0u) << trx::Utf16ToUtf8(name);
        ASSERT_EQ(log.Messages().size(), 1u) << trx::Utf16ToUtf8(name);
        EXPECT_TRUE(log.Contains("SVG document: " + trx::Utf16ToUtf8(name) + " elements are not drawn by this conversion.")) << log.Messages()[0].message;
    }
}

// A style sheet rule of a form the conversion does not read (only one
// class, ".name", is) is said once per form and applies nothing.
TEST_F(SVGConversionTest, StyleSheetRulesOfFormsNotReadAreSaidOnce)
{
    const struct
    {
        const char16_t* sheet;
        const char* said;
    } cases[] = {
        {u"rect { fill: red }", "SVG style sheet: type selectors ('rect') are not read by this conversion; only rules of one class ('.name') are."},
        {u"#two { fill: red }", "id selectors ('#two')"},
        {u"* { fill: red }", "universal selectors ('*')"},
        {u"g rect { fill: red }", "selectors of descendants, children or siblings ('g rect')"},
        {u"g > rect { fill: red }", "selectors of descendants, children or siblings"},
        {u"rect.k { fill: red }", "compound selectors ('rect.k')"},
        {u"[id] { fill: red }", "attribute selectors ('[id]')"},
        {u"rect:first-child { fill: red }", "pseudo-class selectors"},
        {u"@media screen { .k { fill: red } }", "SVG style sheet: a rule it cannot read ('@media screen { .k { fill: red') is left out."},
        {u"@font-face { font-family: x }", "at-rules ('@font-face')"},
    };
    for (const auto& c : cases)
    {
        const std::u16string text = std::u16string(u"<svg><style>") + c.sheet + u"</style><rect id='two' class='k' width='10' height='10'/></svg>";
        LogCapture log;
        Mesh* mesh = Convert(text.c_str());
        ASSERT_NE(mesh, nullptr) << c.said;
        EXPECT_NEAR(Area(mesh), 100.0f, 1.5f) << c.said;
        ASSERT_EQ(log.Messages().size(), 1u) << c.said;
        EXPECT_TRUE(log.Contains(c.said)) << log.Messages()[0].message;
        // Black, as if no rule were there.
        EXPECT_EQ(int(SVGMeshTools::GetColors32(mesh)->Data()[0].r), 0) << c.said;
    }
}

// Groups nested deep, each with a long transform list, and shapes inside
// them: each element shares what it inherits with its parent instead of a
// copy of the whole list, so every shape is drawn where its groups put it,
// without a line.
TEST_F(SVGConversionTest, DeepGroupsShareTheTransformsTheirShapesInherit)
{
    std::u16string moves;
    for (int i = 0; i < 1000; ++i)
        moves += u"translate(0.001) ";
    std::u16string text = u"<svg>";
    for (int i = 0; i < 64; ++i)
        text += u"<g transform='" + moves + u"'>";
    for (int i = 0; i < 100; ++i)
        text += u"<rect x='" + trx::Utf8ToUtf16(std::to_string(i * 2)) + u"' width='1' height='1'/>";
    for (int i = 0; i < 64; ++i)
        text += u"</g>";
    text += u"</svg>";
    LogCapture log;
    Mesh* mesh = Convert(text.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
    EXPECT_NEAR(Area(mesh), 100.0f, 0.5f);
    // 64,000 moves of 0.001 each.
    EXPECT_NEAR(mesh->get_bounds().get_min().x, 64.0f, 0.05f);
}

// A geometry kernel that refuses a shape (clipping, tessellation, contour
// simplification, a clip path it names) leaves
// out that shape alone, said once with its name, and the rest is drawn; a
// shape refused at one use is left out at all its uses at once, said once
// with their count.
TEST_F(SVGConversionTest, AShapeAKernelRefusesIsLeftOutAloneAndSaidOnce)
{
    std::u16string star;
    for (int i = 0; i < 3001; ++i)
    {
        const double a = 6.283185307179586 * double(i) * 1500.0 / 3001.0;
        star += std::u16string(trx::Utf8ToUtf16(std::to_string(25.0 + 20.0 * std::cos(a)) + "," + std::to_string(25.0 + 20.0 * std::sin(a)) + " "));
    }
    // Spikes no simplification can take away: more points than clipping takes.
    std::u16string spikes;
    for (int i = 0; i < 70000; ++i)
    {
        const double a = 6.283185307179586 * double(i) / 70000.0, r = i % 2 == 0 ? 15.0 : 25.0;
        spikes += std::u16string(trx::Utf8ToUtf16(std::to_string(25.0 + r * std::cos(a)) + "," + std::to_string(25.0 + r * std::sin(a)) + " "));
    }
    std::u16string uses;
    for (int i = 0; i < 300; ++i)
        uses += u"<use href='#c' x='" + trx::Utf8ToUtf16(std::to_string(i)) + u"'/>";
    const struct
    {
        std::u16string text;
        const char* said;
    } cases[] = {
        {u"<polygon id='star' points='" + star + u"'/>", "its edges cross more than 65535 times; it is not drawn (<polygon id=\"star\">)."},
        {u"<polygon id='spikes' points='" + spikes + u"'/>", "70001 points refused; at most 65535 are clipped; it is not drawn (<polygon id=\"spikes\">)."},
        {u"<clipPath id='cp'><polygon points='" + star + u"'/></clipPath><rect id='clipped' width='50' height='50' clip-path='url(#cp)'/>",
         "its edges cross more than 65535 times; it is not drawn (<rect id=\"clipped\">)."},
        {u"<defs><circle id='c' cx='20' cy='20' r='10' fill='none' stroke='black' stroke-dasharray='0.0002 0.0002'/></defs>" + uses,
         "it is not drawn (<circle id=\"c\">, 300 uses)."},
    };
    for (const auto& c : cases)
    {
        const std::u16string text = u"<svg>" + c.text + u"<rect x='60' width='10' height='10'/></svg>";
        LogCapture log;
        Mesh* mesh = Convert(text.c_str());
        ASSERT_NE(mesh, nullptr) << c.said;
        EXPECT_NEAR(Area(mesh), 100.0f, 1.5f) << c.said;
        EXPECT_EQ(ErrorLines(log), 0u) << c.said;
        ASSERT_EQ(log.Messages().size(), 1u) << c.said << ": " << log.Messages()[0].message;
        EXPECT_TRUE(log.Contains(c.said)) << log.Messages()[0].message;
    }
}

// One budget per document: past the vertices one mesh holds, or the work
// the geometry kernels may do for one document (points clipped and
// flattened, dash pieces and outline points made, edges tested), the shape
// in hand and every shape after it are left out in document order, said in
// one line naming the first with their count; what was drawn is kept.
TEST_F(SVGConversionTest, ShapesPastTheDocumentsBudgetAreLeftOutFromTheFirstOnInOneLine)
{
    auto number = [](int i) { return trx::Utf8ToUtf16(std::to_string(i)); };
    auto uses = [&](const char16_t* id, int count, int turn) {
        std::u16string text;
        for (int i = 0; i < count; ++i)
            text += turn != 0 ? u"<use href='#" + std::u16string(id) + u"' transform='rotate(" + number(i * turn) + u" 20 20)'/>"
                              : u"<use href='#" + std::u16string(id) + u"' x='" + number(i % 50) + u"'/>";
        return text;
    };
    std::u16string ring;
    for (int i = 0; i < 4000; ++i)
    {
        const double a = 6.283185307179586 * double(i) / 4000.0, r = 10.0 + 0.5 * double((i * 7919) % 100) / 100.0;
        ring += trx::Utf8ToUtf16(std::to_string(20.0 + r * std::cos(a)) + "," + std::to_string(20.0 + r * std::sin(a)) + " ");
    }
    const struct
    {
        const char* what;
        std::u16string body;
        const char* said;
    } cases[] = {
        // 20,000 squares of 4 vertices each: 16,383 fit one mesh, the
        // ground's among them.
        {"vertices", u"<defs><rect id='r' width='1' height='1'/></defs>" + uses(u"r", 19999, 0),
         "more vertices than one mesh holds (65535); 3617 shapes are not drawn, from <rect id=\"r\"> on."},
        // A square cut by a clip path of 4,000 points at each of 2,000 uses:
        // the clipping passes the work.
        {"clipped", u"<defs><clipPath id='cp'><polygon points='" + ring + u"'/></clipPath><rect id='r' x='19' y='19' width='2' height='2' clip-path='url(#cp)'/></defs>" +
                        uses(u"r", 2000, 0),
         "shapes are not drawn, from <rect id=\"r\"> on."},
        // A circle dashed into 15,700 pieces, each use turned another way:
        // each is refused after its dashes and outlines are made.
        {"dashes", u"<defs><circle id='c' cx='20' cy='20' r='10' fill='none' stroke='black' stroke-dasharray='0.002 0.002'/></defs>" + uses(u"c", 300, 1),
         "shapes are not drawn, from <circle id=\"c\"> on."},
    };
    for (const auto& c : cases)
    {
        const std::u16string text = u"<svg><rect id='ground' x='100' width='10' height='10'/>" + c.body + u"</svg>";
        LogCapture log;
        Mesh* mesh = Convert(text.c_str());
        ASSERT_NE(mesh, nullptr) << c.what;
        EXPECT_EQ(ErrorLines(log), 0u) << c.what;
        size_t budgetLines = 0;
        for (const auto& message : log.Messages())
            budgetLines += message.message.find("than one mesh holds") != std::string::npos ||
                           message.message.find("than one document may") != std::string::npos;
        EXPECT_EQ(budgetLines, 1u) << c.what;
        EXPECT_TRUE(log.Contains(c.said)) << c.what;
        // The ground, first in the document, is drawn.
        EXPECT_NEAR(mesh->get_bounds().get_max().x, 110.0f, 0.01f) << c.what;
    }
}

TEST_F(SVGConversionTest, TextsThatDrawNothingGiveNoMesh)
{
    LogCapture log;
    EXPECT_EQ(Convert(u"<svg><rect width='10' height='10' visibility='hidden'/><g display='none'><circle r='3'/></g></svg>"), nullptr);
    EXPECT_TRUE(log.Contains("draws nothing"));
    EXPECT_EQ(Convert(u"<svg><rect"), nullptr);
    EXPECT_EQ(Convert(u""), nullptr);
}
} // namespace

namespace
{
// Hand-written documents and what they must cover: the area of their
// triangles and their bounds, in document units (y down).
TEST_F(SVGConversionTest, HandWrittenDocumentsCoverTheirAreaWithinTheirBounds)
{
    const struct
    {
        const char16_t* text;
        float area, tolerance;
        float minX, minY, maxX, maxY;
    } cases[] = {
        {u"<svg><rect x='10' y='20' width='100' height='20' rx='5'/></svg>", 2000.0f - (4.0f - 3.14159265f) * 25.0f, 1.0f, 10, 20, 110, 40},
        {u"<svg><ellipse cx='50' cy='50' rx='30' ry='10'/></svg>", 3.14159265f * 300.0f, 2.0f, 20, 40, 80, 60},
        {u"<svg><polygon points='0,0 40,0 0,30'/></svg>", 600.0f, 1e-2f, 0, 0, 40, 30},
        {u"<svg><polyline points='0,0 40,0 0,30'/></svg>", 600.0f, 1e-2f, 0, 0, 40, 30},
        {u"<svg><path d='M10 10 H50 V30 L40 30 40 40 10 40 Z'/></svg>", 1100.0f, 1e-2f, 10, 10, 50, 40},
        {u"<svg><path d='m10 10 h40 v20 h-10 v10 l-30 0 z'/></svg>", 1100.0f, 1e-2f, 10, 10, 50, 40},
        {u"<svg><path d='M0 50 A 50 50 0 0 1 100 50 A 50 50 0 0 1 0 50 Z'/></svg>", 3.14159265f * 2500.0f, 12.0f, 0, 0, 100, 100},
        {u"<svg><path d='M0 0 L100 0 Q100 100 0 100 Z'/></svg>", 25000.0f / 3.0f, 5.0f, 0, 0, 100, 100},
        // The smooth quadratic reflects the control point: one bulge out, one in.
        {u"<svg><path d='M0 0 L100 0 Q100 50 50 50 T0 100 Z'/></svg>", 5000.0f, 5.0f, 0, 0, 100, 100},
        {u"<svg><path d='M0 0 L100 0 C100 55.228 55.228 100 0 100 Z'/></svg>", 3.14159265f * 2500.0f, 5.0f, 0, 0, 100, 100},
        // The smooth cubic reflects (55.228, 100) about (0, 100): its bulge
        // reaches x -29.62 (the curve's extreme), so only the bounds count.
        {u"<svg><path d='M0 0 L100 0 C100 55.228 55.228 100 0 100 S-20 40 0 0 Z'/></svg>", 0.0f, -1.0f, -29.62f, 0, 100, 100},
        {u"<svg><rect width='10' height='10' transform='translate(5 5) scale(2)'/></svg>", 400.0f, 1e-2f, 5, 5, 25, 25},
        {u"<svg><rect x='-5' y='-5' width='10' height='10' transform='rotate(45)'/></svg>", 100.0f, 1e-2f, -7.0711f, -7.0711f, 7.0711f, 7.0711f},
        {u"<svg><g transform='translate(10 0)'><rect width='10' height='10'/><rect x='20' width='10' height='10'/></g></svg>", 200.0f, 1e-2f, 10, 0, 40, 10},
        // Even-odd leaves the pentagram's middle open; non-zero fills it.
        {u"<svg><polygon points='50,0 79,91 2,35 98,35 21,91' fill-rule='evenodd'/></svg>", 1954.85f, 8.0f, 2, 0, 98, 91},
        {u"<svg><polygon points='50,0 79,91 2,35 98,35 21,91'/></svg>", 2828.93f, 8.0f, 2, 0, 98, 91},
        {u"<svg xmlns:xlink='http://www.w3.org/1999/xlink'><defs><rect id='r' width='10' height='10'/></defs>"
         u"<use xlink:href='#r' transform='translate(20 0)'/></svg>",
         100.0f, 1e-2f, 20, 0, 30, 10},
        // A stroke on its own: a band 2 wide along 10 units.
        {u"<svg><line x1='0' y1='5' x2='10' y2='5' stroke='black' stroke-width='2'/></svg>", 20.0f, 1e-2f, 0, 4, 10, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).c_str());
        Mesh* mesh = Convert(c.text);
        ASSERT_NE(mesh, nullptr);
        if (c.tolerance >= 0.0f)
            EXPECT_NEAR(Area(mesh), c.area, c.tolerance);
        const NorvaEngine::Bounds bounds = mesh->get_bounds();
        const float slack = 0.05f;
        EXPECT_NEAR(bounds.get_min().x, c.minX, slack);
        EXPECT_NEAR(bounds.get_min().y, c.minY, slack);
        EXPECT_NEAR(bounds.get_max().x, c.maxX, slack);
        EXPECT_NEAR(bounds.get_max().y, c.maxY, slack);
    }
}
} // namespace
