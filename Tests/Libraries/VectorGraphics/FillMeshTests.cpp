// Fill and stroke meshes: solid colours from the fill paint and opacities,
// the fill rule deciding holes, gradient texture coordinates spanning the
// gradient's line, radial extents, gradients without an atlas record drawn
// white, stroke colours and band strokes, and the contour records.
#include <gtest/gtest.h>

#include <cmath>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGDocument.h"
#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGShapes.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;

namespace
{
// Holds the meshes and the document a test makes until TearDown. The id table and the conversion
// state are static, so they are cleared there too and cannot carry over into the next test.
class FillMeshTest : public VectorGraphicsTest
{
protected:
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            NorvaEngine::Object::DestroyImmediate(mesh);
        m_Meshes.clear();
        m_Document.reset();
        SVGDocument::ClearIds();
        SVGConversionState::Reset();
        VectorGraphicsTest::TearDown();
    }

    // Passes null through without storing it, so a test can assert on the result and TearDown
    // destroys only real meshes.
    Mesh* Keep(Mesh* mesh)
    {
        if (mesh != nullptr)
            m_Meshes.push_back(mesh);
        return mesh;
    }

    // Builds a style straight from attribute pairs, without parsing a document. A null parent
    // stands for a style with nothing to inherit; a document's root style as parent is what lets
    // url(#id) paints be found.
    static SVGStyleContext Style(const SVGStyleContext* parent, std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
    {
        AttributeList attributes;
        for (const auto& [name, value] : pairs)
            attributes.Set(name, value);
        return SVGStyleContext(parent, attributes);
    }

    // The style is reached through m_Document, so the returned reference must not be used after
    // another call has replaced the document.
    const SVGStyleContext& Document(const char16_t* text)
    {
        // Reset before parsing, so ids from an earlier document cannot mix with those of the new
        // one.
        SVGDocumentReader::ResetIds();
        m_Document = std::make_unique<SVGDocument>(text);
        return m_Document->get_root()->get_style();
    }

    // Adds up half the absolute cross product of each triangle, so winding does not matter but
    // overlapping triangles count twice. The 10 x 10 square gives two triangles of 50, together
    // 100.
    static float Area(Mesh* mesh)
    {
        trx::Array<NorvaEngine::Vector3>* v = mesh->GetAllocArrayFromChannel<NorvaEngine::Vector3>(Mesh::kVertex);
        trx::Array<int32_t>* t = mesh->get_triangles();
        float total = 0.0f;
        // Stops before an incomplete triple, and a mesh without triangles gives 0.
        for (int32_t i = 0; i + 2 < t->Length(); i += 3)
        {
            const auto a = v->Data()[t->Data()[i]], b = v->Data()[t->Data()[i + 1]], c = v->Data()[t->Data()[i + 2]];
            total += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        }
        return total;
    }

    std::vector<Mesh*> m_Meshes;
    std::unique_ptr<SVGDocument> m_Document;
};

// One contour of four points with an area of 100. The first point is not repeated at the end.
const SVGContourList kSquare{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};

TEST_F(FillMeshTest, SolidFillsTakeTheirPaintAndOpacities)
{
    SVGFill* fill = nullptr;
    Mesh* red = Keep(SVGFillStrokeMesher::BuildFillMesh(kSquare, Style(nullptr, {{u"fill", u"red"}, {u"fill-opacity", u"0.5"}, {u"opacity", u"0.5"}}),
                                                          SVGMatrix(), fill));
    ASSERT_NE(red, nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->transparent);
    const NorvaEngine::Color32 color = SVGMeshTools::GetColors32(red)->Data()[0];
    EXPECT_EQ(int(color.r), 255);
    // The two opacities multiply: 255 x 0.5 x 0.5 is 63.75, cut to 63.
    EXPECT_EQ(int(color.a), 63);
    EXPECT_NEAR(Area(red), 100.0f, 1e-3f);
    // Checked before any other mesh is built, while the square's one contour is all that has been
    // filled.
    ASSERT_TRUE(SVGConversionState::s_ContourRecords.has_value());
    EXPECT_EQ(SVGConversionState::s_ContourRecords->size(), 1u);

    // With no attributes at all the fill is opaque black. Each build sets the fill argument anew,
    // so the transparency read below belongs to this mesh.
    Mesh* black = Keep(SVGFillStrokeMesher::BuildFillMesh(kSquare, Style(nullptr, {}), SVGMatrix(), fill));
    EXPECT_EQ(int(SVGMeshTools::GetColors32(black)->Data()[0].r), 0);
    EXPECT_EQ(int(SVGMeshTools::GetColors32(black)->Data()[0].a), 255);
    EXPECT_FALSE(fill->transparent);

    // A star crossing itself: a hole in the middle by the even-odd rule only.
    const SVGContourList star{{{5, 0}, {8, 10}, {0, 4}, {10, 4}, {2, 10}}};
    Mesh* holed = Keep(SVGFillStrokeMesher::BuildFillMesh(star, Style(nullptr, {{u"fill-rule", u"evenodd"}}), SVGMatrix(), fill));
    Mesh* whole = Keep(SVGFillStrokeMesher::BuildFillMesh(star, Style(nullptr, {{u"fill-rule", u"nonzero"}}), SVGMatrix(), fill));
    ASSERT_NE(holed, nullptr);
    ASSERT_NE(whole, nullptr);
    // The outline winds twice round the middle. Two is even, so evenodd leaves a hole; it is not
    // zero, so nonzero fills it. The margin of 1 keeps a mere rounding difference from passing.
    EXPECT_LT(Area(holed) + 1.0f, Area(whole));
    // No contours give a null mesh, not an empty one, so there is nothing to keep.
    EXPECT_EQ(SVGFillStrokeMesher::BuildFillMesh({}, Style(nullptr, {}), SVGMatrix(), fill), nullptr);
}

TEST_F(FillMeshTest, GradientCoordinatesSpanTheGradient)
{
    // The linear gradient's line runs from x 0 to x 10 in user space, just the width of the square
    // filled below. That is why u is expected to be x / 10.
    const SVGStyleContext& root = Document(u"<svg width='100' height='100'><linearGradient id='g' gradientUnits='userSpaceOnUse' x1='0' y1='0' x2='10' y2='0'>"
                                           u"<stop offset='0' stop-color='black'/><stop offset='1' stop-color='white'/></linearGradient>"
                                           u"<radialGradient id='r' r='5'><stop offset='0'/><stop offset='1' stop-color='red'/></radialGradient>"
                                           u"<linearGradient id='bare'/></svg>");
    SVGFill* fill = nullptr;
    Mesh* mesh = Keep(SVGFillStrokeMesher::BuildFillMesh(kSquare, Style(&root, {{u"fill", u"url(#g)"}}), SVGMatrix(), fill));
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(fill, nullptr);
    trx::Array<NorvaEngine::Vector3>* vertices = mesh->GetAllocArrayFromChannel<NorvaEngine::Vector3>(Mesh::kVertex);
    trx::Array<Vector2>* uv = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0);
    // The second texture channel carries the gradient's atlas index in x and 0 in y, so the shader
    // data says which gradient a vertex belongs to.
    trx::Array<Vector2>* uv2 = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1);
    ASSERT_EQ(uv->Length(), vertices->Length());
    for (int32_t i = 0; i < vertices->Length(); ++i)
        EXPECT_NEAR(uv->Data()[i].x, vertices->Data()[i].x / 10.0f, 1e-4f);
    ASSERT_EQ(uv2->Length(), vertices->Length());
    EXPECT_EQ(uv2->Data()[0].x, float(fill->atlasGradient->atlasIndex));
    EXPECT_EQ(uv2->Data()[0].y, 0.0f);

    // A radial gradient with r 5 spans an extent of 10 around its centre.
    SVGFill* radial = SVGFill::New({255, 255, 255, 255}, false, SVGFill::kGradient, SVGFill::kRadial);
    radial->length1 = SVGLength(u"5");
    radial->length2 = SVGLength(u"5");
    radial->length3 = radial->length4 = SVGLength(u"5");
    // The extent of 10 is stretched over a rectangle of 100, ten to one: the rim point (10, 5)
    // lands on (100, 50) and the centre (5, 5) on (50, 50).
    const auto radialUV = SVGFillStrokeMesher::GradientUVMatrix(*radial, {0, 0, 100, 100}, {0, 0, 10, 10});
    ASSERT_TRUE(radialUV.has_value());
    ExpectPoint(radialUV->TransformPoint(10, 5), 100, 50);
    ExpectPoint(radialUV->TransformPoint(5, 5), 50, 50);
    // All four scale and skew terms are zero, which flattens the plane to a point. Such a matrix
    // has no inverse, so no texture matrix can be built.
    radial->elementMatrix = SVGMatrix(0, 0, 0, 0, 1, 1);
    {
        // The capture lives only in this block, so both the warning and the count of errors come
        // from this one call.
        LogCapture log;
        EXPECT_FALSE(SVGFillStrokeMesher::GradientUVMatrix(*radial, {0, 0, 100, 100}, {0, 0, 10, 10}).has_value());
        EXPECT_TRUE(log.Contains("cannot be inverted"));
        // Worth a warning, not an error that fails the import.
        EXPECT_EQ(ErrorLines(log), 0u);
    }

    // A gradient without stops paints nothing, as a viewer draws it.
    EXPECT_FALSE(Style(&root, {{u"fill", u"url(#bare)"}}).HasFill());
    EXPECT_EQ(Style(&root, {{u"fill", u"url(#bare) red"}}).GetFillKind(), 0);
    // The percentage is measured from the rectangle's own left edge: 10 + 50% of 20 = 20.
    EXPECT_NEAR(SVGFillStrokeMesher::ResolvePoint(SVGLength(u"50%"), SVGLength(u"3"), {10, 0, 20, 20}).x, 20.0f, 1e-5f);
}

// Texture coordinates of a fill mesh by vertex position.
std::vector<std::pair<Vector2, Vector2>> UVByPosition(Mesh* mesh)
{
    trx::Array<NorvaEngine::Vector3>* vertices = mesh->GetAllocArrayFromChannel<NorvaEngine::Vector3>(Mesh::kVertex);
    trx::Array<Vector2>* uv = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0);
    std::vector<std::pair<Vector2, Vector2>> pairs;
    // Stops at the shorter of the two arrays, so a mesh without texture coordinates gives an empty
    // list. Pairs keep the vertex order, and z is dropped.
    for (int32_t i = 0; i < vertices->Length() && i < uv->Length(); ++i)
        pairs.push_back({{vertices->Data()[i].x, vertices->Data()[i].y}, uv->Data()[i]});
    return pairs;
}

// A polygon of 32 points standing in for a circle. The step of 0.19634954 is a full turn divided
// by 32, and the last point stops one step short of the first, so no point is doubled.
SVGContourList Circle(float cx, float cy, float r)
{
    SVGPoints points;
    for (int i = 0; i < 32; ++i)
        points.push_back({cx + r * std::cos(float(i) * 0.19634954f), cy + r * std::sin(float(i) * 0.19634954f)});
    return {points};
}

TEST_F(FillMeshTest, RelativeRadialGradientsSpanTheirShapeWhereverItSits)
{
    // The default radial gradient: centre and radius 50% of the bounds,
    // and bounding-box fractions the same as percentages.
    const SVGStyleContext& root = Document(u"<svg width='200' height='100'><radialGradient id='r'><stop offset='0' stop-color='white'/>"
                                           u"<stop offset='1' stop-color='red'/></radialGradient>"
                                           u"<radialGradient id='f' cx='0.5' cy='0.5' r='0.5'><stop offset='0' stop-color='white'/>"
                                           u"<stop offset='1' stop-color='blue'/></radialGradient></svg>");
    // Both gradients describe the same geometry, one through the defaults and one through
    // fractions, so the same numbers must hold for each.
    for (const char16_t* paint : {u"url(#r)", u"url(#f)"})
    {
        std::vector<std::vector<std::pair<Vector2, Vector2>>> circles;
        // The document is 200 wide, so only the circle at 100 sits in its centre. The other two
        // would fail if the gradient were placed by the document instead of by the bounds of the
        // shape.
        for (const float cx : {20.0f, 100.0f, 175.0f})
        {
            SVGFill* fill = nullptr;
            Mesh* mesh = Keep(SVGFillStrokeMesher::BuildFillMesh(Circle(cx, 50, 20), Style(&root, {{u"fill", paint}}), SVGMatrix(), fill));
            ASSERT_NE(mesh, nullptr);
            circles.push_back(UVByPosition(mesh));
            // The rim is at the gradient's end: half the texture away from the centre's coordinate.
            for (const auto& [position, uv] : circles.back())
            {
                const float distance = std::hypot(uv.x - 0.5f, uv.y - 0.5f);
                const float rim = std::hypot(position.x - cx, position.y - 50.0f);
                // The distance grows linearly from the centre: a vertex 20 away must be 0.5 from
                // (0.5, 0.5), and one 10 away 0.25. The check thus holds for inner vertices too,
                // not only for those on the rim.
                EXPECT_NEAR(distance, 0.5f * rim / 20.0f, 2e-3f) << "circle at " << cx << " point " << position.x << "," << position.y;
            }
        }
        // Moving the circle must not change how it is cut into triangles, so the vertex counts
        // agree.
        ASSERT_EQ(circles[0].size(), circles[1].size());
        ASSERT_EQ(circles[0].size(), circles[2].size());
    }
    // A wide shape gets an ellipse as wide: its side and its top both reach the rim.
    SVGFill* fill = nullptr;
    const SVGContourList wide{{{0, 0}, {40, 0}, {40, 10}, {0, 10}}};
    Mesh* mesh = Keep(SVGFillStrokeMesher::BuildFillMesh(wide, Style(&root, {{u"fill", u"url(#r)"}}), SVGMatrix(), fill));
    ASSERT_NE(mesh, nullptr);
    // Each axis is scaled by its own side, 40 and 10. The corners therefore get coordinates of 0
    // or 1 on both axes, each 0.5 from the middle.
    for (const auto& [position, uv] : UVByPosition(mesh))
    {
        EXPECT_NEAR(std::fabs(uv.x - 0.5f), 0.5f, 1e-4f);
        EXPECT_NEAR(std::fabs(uv.y - 0.5f), 0.5f, 1e-4f);
    }
}

// One outline goes the way a list of one does; an empty one draws nothing.
TEST_F(FillMeshTest, OneOutlineIsAListOfOne)
{
    SVGFill* fill = nullptr;
    const SVGStyleContext stroked = Style(nullptr, {{u"stroke", u"blue"}, {u"stroke-width", u"2"}});
    Mesh* filled = Keep(SVGFillStrokeMesher::BuildFillMeshForOutline(kSquare[0], stroked, SVGMatrix(), fill));
    ASSERT_NE(filled, nullptr);
    // The style has a stroke as well, but the fill keeps the plain area of the square: the stroke
    // width adds nothing to it.
    EXPECT_NEAR(Area(filled), 100.0f, 1e-3f);
    Mesh* stroke = Keep(SVGFillStrokeMesher::BuildStrokeMeshForOutline({{0, 0}, {10, 0}}, stroked, SVGMeshUtility::kOpen, fill));
    ASSERT_NE(stroke, nullptr);
    EXPECT_NEAR(Area(stroke), 20.0f, 1e-3f);
    const auto outlines = SVGFillStrokeMesher::BuildStrokeOutlinesForOutline({{0, 0}, {10, 0}}, stroked, SVGMeshUtility::kOpen);
    ASSERT_TRUE(outlines.has_value());
    EXPECT_FALSE(outlines->empty());
    EXPECT_EQ(SVGFillStrokeMesher::BuildFillMeshForOutline({}, stroked, SVGMatrix(), fill), nullptr);
    EXPECT_EQ(SVGFillStrokeMesher::BuildStrokeMeshForOutline({}, stroked, SVGMeshUtility::kOpen, fill), nullptr);
    // Outlines come back as an optional, so an empty input gives no value here, where the mesh
    // builders give null.
    EXPECT_FALSE(SVGFillStrokeMesher::BuildStrokeOutlinesForOutline({}, stroked, SVGMeshUtility::kOpen).has_value());
    // The line stroke builder takes no points as an argument: it reads the current outline from
    // the shared conversion state, which has to be set before the call.
    SVGConversionState::s_CurrentOutline = SVGPoints{{0, 0}, {10, 0}};
    Mesh* band = Keep(SVGFillStrokeMesher::BuildLineStrokeMeshForOutline(stroked, SVGMeshUtility::kOpen, fill));
    ASSERT_NE(band, nullptr);
    EXPECT_NEAR(Area(band), 20.0f, 1e-3f);
}

TEST_F(FillMeshTest, StrokesTakeTheirColourAndWidth)
{
    SVGFill* fill = nullptr;
    const SVGStyleContext stroked = Style(nullptr, {{u"stroke", u"blue"}, {u"stroke-width", u"2"}, {u"stroke-opacity", u"0.5"}});
    Mesh* stroke = Keep(SVGFillStrokeMesher::BuildStrokeMeshForContours({{{0, 0}, {10, 0}}}, stroked, SVGMeshUtility::kOpen, fill));
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(int(SVGMeshTools::GetColors32(stroke)->Data()[0].b), 255);
    // The stroke uses its own opacity: 255 x 0.5 is 127.5, cut to 127.
    EXPECT_EQ(int(SVGMeshTools::GetColors32(stroke)->Data()[0].a), 127);
    EXPECT_TRUE(fill->transparent);
    EXPECT_NEAR(Area(stroke), 20.0f, 1e-3f);
    // A width of 0 gives no mesh even though a stroke colour is set.
    EXPECT_EQ(SVGFillStrokeMesher::BuildStrokeMeshForContours({{{0, 0}, {10, 0}}}, Style(nullptr, {{u"stroke", u"blue"}, {u"stroke-width", u"0"}}),
                                                              SVGMeshUtility::kOpen, fill),
              nullptr);
    Mesh* bands = Keep(SVGFillStrokeMesher::BuildLineStrokeMesh({{{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}}, stroked, SVGMeshUtility::kOpen, fill));
    ASSERT_NE(bands, nullptr);
    // Each straight line becomes one band of four vertices, and the two lines share none.
    EXPECT_EQ(bands->get_vertexCount(), 8);

    // The points span x from 1 to 5 and y from -3 to 2, so the rectangle starts at the lowest y,
    // whichever point comes first, and is 4 wide.
    const NorvaEngine::Rect bounds = SVGFillStrokeMesher::ContourBounds({{{1, 2}, {5, -3}}});
    EXPECT_EQ(bounds.y, -3.0f);
    EXPECT_EQ(bounds.width, 4.0f);
    SVGPoints outline{{2, 2}, {4, 6}};
    // Moves the outline in place so that the centre of its bounds lies at the origin. The box from
    // (2, 2) to (4, 6) has its centre at (3, 4), which takes the first point to (-1, -2).
    SVGFillStrokeMesher::OffsetOutline(SVGFillStrokeMesher::OutlineBounds3D(outline), outline);
    ExpectPoint(outline[0], -1, -2);
}
} // namespace
