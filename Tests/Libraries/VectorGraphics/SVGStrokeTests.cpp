// Stroke meshes: dash lists and dashes, outlines with their joins and caps
// in open and closed modes, line intersections, and outlines triangulated
// into one-colour meshes; patterns and widths that would never end are cut
// short with a log line.
#include <gtest/gtest.h>

#include <cmath>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGMeshUtility.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;
using NorvaEngine::Vector2;

namespace
{
SVGSegments Polyline(std::initializer_list<Vector2> points)
{
    SVGSegments segments;
    const Vector2* previous = nullptr;
    for (const Vector2& point : points)
    {
        if (previous != nullptr)
            segments.emplace_back(*previous, point);
        previous = &point;
    }
    return segments;
}

SVGPoints Outline(const SVGSegments& segments, int32_t join, int32_t cap, int32_t mode, float width = 2.0f, float roundDensity = 0.0f)
{
    return SVGMeshUtility::BuildStrokeOutline(segments, join, cap, mode, width, 4.0f, roundDensity).value_or(SVGPoints{});
}

TEST(SVGMeshUtility, NormalizesAndSplitsDashes)
{
    std::vector<float> one{5};
    bool dashing = false;
    SVGMeshUtility::NormalizeDashArray(one, dashing);
    EXPECT_TRUE(dashing);
    EXPECT_EQ(one, (std::vector<float>{5, 5}));
    std::vector<float> off{-1, 0};
    SVGMeshUtility::NormalizeDashArray(off, dashing);
    EXPECT_FALSE(dashing);
    EXPECT_EQ(off, (std::vector<float>{0, 0}));

    // A negative offset shortens the first dash.
    int32_t mode = SVGMeshUtility::kOpen;
    const auto dashes = SVGMeshUtility::SplitIntoDashes(Polyline({{0, 0}, {20, 0}}), {5, 5}, mode, -2.0f);
    ASSERT_TRUE(dashes.has_value());
    ASSERT_EQ(dashes->size(), 3u);
    ExpectPoint((*dashes)[0][0].end, 3, 0);
    ExpectPoint((*dashes)[1][0].start, 8, 0);
    ExpectPoint((*dashes)[2][0].end, 20, 0);
    // A dash over a corner stays one piece.
    const auto corner = SVGMeshUtility::SplitIntoDashes(Polyline({{0, 0}, {4, 0}, {4, 4}}), {6, 2}, mode, 0.0f);
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(corner->front().size(), 2u);
    // Closing modes close the path first and leave it open.
    mode = SVGMeshUtility::kClosedWhenEndsMeet;
    const auto closed = SVGMeshUtility::SplitIntoDashes(Polyline({{0, 0}, {4, 0}, {4, 4}}), {100, 1}, mode, 0.0f);
    EXPECT_EQ(mode, SVGMeshUtility::kOpen);
    EXPECT_EQ(closed->front().size(), 3u);

    // Dashes that cannot move the walk along are refused, not walked for ever.
    LogCapture log;
    int32_t open = SVGMeshUtility::kOpen;
    EXPECT_FALSE(SVGMeshUtility::SplitIntoDashes(Polyline({{0, 0}, {1e6f, 0}}), {1e-30f, 1e-30f}, open, 0.0f).has_value());
    EXPECT_FALSE(SVGMeshUtility::SplitIntoDashes(Polyline({{0, 0}, {1e7f, 0}}), {1, 1}, open, 0.0f).has_value());
    EXPECT_EQ(log.Count("dash pattern"), 2u);
}

TEST(SVGMeshUtility, OutlinesJoinAndCap)
{
    // One segment asked to close is stroked open, with butt caps.
    const SVGPoints single = Outline(Polyline({{0, 0}, {10, 0}}), SVGMeshUtility::kJoinMiter, SVGMeshUtility::kCapButt, SVGMeshUtility::kClosed);
    ASSERT_EQ(single.size(), 4u);
    ExpectPoint(single[0], 0, -1);
    ExpectPoint(single[1], 0, 1);
    ExpectPoint(single[2], 10, 1);
    ExpectPoint(single[3], 10, -1);
    // Square caps reach half the width past the ends.
    const SVGPoints square = Outline(Polyline({{0, 0}, {10, 0}}), SVGMeshUtility::kJoinMiter, SVGMeshUtility::kCapSquare, SVGMeshUtility::kOpen);
    ExpectPoint(square[0], -1, -1);
    ExpectPoint(square[3], 11, -1);
    // With join 1 an open butt stroke repeats its end points.
    const SVGPoints repeated = Outline(Polyline({{0, 0}, {10, 0}}), SVGMeshUtility::kJoinClippedMiter, SVGMeshUtility::kCapButt, SVGMeshUtility::kOpen);
    ASSERT_EQ(repeated.size(), 6u);
    ExpectPoint(repeated[4], 10, 1);
    ExpectPoint(repeated[5], 10, -1);
    // Round density 0: a round cap is two side points like a butt.
    const SVGPoints round = Outline(Polyline({{0, 0}, {10, 0}}), SVGMeshUtility::kJoinMiter, SVGMeshUtility::kCapRound, SVGMeshUtility::kOpen);
    EXPECT_EQ(round.size(), 4u);
    const SVGPoints rounder = Outline(Polyline({{0, 0}, {10, 0}}), SVGMeshUtility::kJoinMiter, SVGMeshUtility::kCapRound, SVGMeshUtility::kOpen, 2.0f, 4.0f);
    EXPECT_GT(rounder.size(), 10u);

    // A square given with its closing point, mode 2: closed, bevelled at all four corners, no caps.
    const SVGSegments box = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(Outline(box, SVGMeshUtility::kJoinBevel, SVGMeshUtility::kCapSquare, SVGMeshUtility::kClosedWhenEndsMeet).size(), 18u);
    // Collinear segments add two points a side and no miter point.
    EXPECT_EQ(Outline(Polyline({{0, 0}, {5, 0}, {10, 0}}), SVGMeshUtility::kJoinMiter, SVGMeshUtility::kCapButt, SVGMeshUtility::kOpen).size(), 8u);
    // A right-angle miter within the limit: one point outside at the corner.
    const SVGPoints mitered = Outline(Polyline({{0, 0}, {10, 0}, {10, 10}}), SVGMeshUtility::kJoinMiter, SVGMeshUtility::kCapButt, SVGMeshUtility::kOpen);
    ASSERT_EQ(mitered.size(), 7u);
    ExpectPoint(mitered[6], 11, -1);
    // A sharp spike beyond the limit is bevelled at that joint only.
    const SVGPoints spike = SVGMeshUtility::BuildStrokeOutline(Polyline({{0, 0}, {10, 0}, {0, 0.5f}}), SVGMeshUtility::kJoinMiter, SVGMeshUtility::kCapButt,
                                                               SVGMeshUtility::kOpen, 2.0f, 1.5f, 0.0f)
                                .value();
    EXPECT_EQ(spike.size(), 8u);
    // Round joins with density 0 add one arc point to the bevel's four.
    EXPECT_EQ(Outline(Polyline({{0, 0}, {10, 0}, {10, 10}}), SVGMeshUtility::kJoinRound, SVGMeshUtility::kCapButt, SVGMeshUtility::kOpen).size(), 9u);
    // A segment from a point to itself leaves nothing to outline.
    EXPECT_FALSE(SVGMeshUtility::BuildStrokeOutline(Polyline({{3, 3}, {3, 3}}), 0, 0, SVGMeshUtility::kOpen, 2, 4, 0).has_value());
    // A huge width keeps its round arcs to a bounded number of points.
    const SVGPoints wide = Outline(Polyline({{0, 0}, {10, 0}}), SVGMeshUtility::kJoinRound, SVGMeshUtility::kCapRound, SVGMeshUtility::kOpen, 1e30f, 1.0f);
    EXPECT_LT(wide.size(), 2100u);
}

TEST(SVGMeshUtility, OutlinesOfPathsAndLines)
{
    EXPECT_FALSE(SVGMeshUtility::BuildStrokeOutlines({}, 0, 0, nullptr, 1, 2, 4, 0, 0).has_value());
    EXPECT_FALSE(SVGMeshUtility::BuildStrokeOutlines({Polyline({{1, 1}, {1, 1}})}, 0, 0, nullptr, 1, 2, 4, 0, 0).has_value());
    std::vector<float> dashes{5};
    const auto outlines = SVGMeshUtility::BuildStrokeOutlines({Polyline({{0, 0}, {20, 0}}), {}}, 0, 0, &dashes, 1, 2, 4, 0, 0);
    ASSERT_TRUE(outlines.has_value());
    EXPECT_EQ(outlines->size(), 2u);
    EXPECT_EQ(dashes.size(), 2u);

    Vector2 at;
    EXPECT_TRUE(SVGMeshUtility::IntersectLines(at, {0, 0}, {2, 2}, {0, 2}, {2, 0}));
    ExpectPoint(at, 1, 1);
    EXPECT_FALSE(SVGMeshUtility::IntersectLines(at, {0, 0}, {1, 0}, {0, 5}, {3, 5}));
    ExpectPoint(at, 0, 0);
    EXPECT_FALSE(SVGMeshUtility::IntersectLines(at, {0, 0}, {1, 0}, {3, -1}, {3, 1}));
    ExpectPoint(at, 3, 0);
    EXPECT_NEAR(SVGMeshUtility::DeltaAngle(0.0f, 4.712389f), -1.5707964f, 1e-5f);
    EXPECT_NEAR(SVGMeshUtility::DeltaAngle(1.0f, 2.0f), 1.0f, 1e-6f);
}

class StrokeMeshTest : public VectorGraphicsTest
{
};

TEST_F(StrokeMeshTest, OutlinesBecomeOneColourMeshes)
{
    NorvaEngine::Mesh* mesh = SVGMeshUtility::BuildStrokeMesh(Polyline({{0, 0}, {10, 0}}), {10, 20, 30, 255}, 0, 0, nullptr, 1, 2.0f, 4.0f, 0.0f, 0.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    EXPECT_EQ(mesh->get_triangles()->Length(), 6);
    trx::Array<NorvaEngine::Color32>* colors = SVGMeshTools::GetColors32(mesh);
    ASSERT_EQ(colors->Length(), 4);
    EXPECT_EQ(int(colors->Data()[3].g), 20);
    EXPECT_EQ(mesh->GetAllocArrayFromChannel<NorvaEngine::Vector3>(NorvaEngine::Mesh::kVertex)->Data()[0].z, 0.0f);
    NorvaEngine::Object::DestroyImmediate(mesh);

    EXPECT_EQ(SVGMeshUtility::TriangulateContours({{{1, 1}}, {}}, {0, 0, 0, 255}), nullptr);
    EXPECT_EQ(SVGMeshUtility::TriangulateContours({}, {0, 0, 0, 255}), nullptr);
    EXPECT_EQ(SVGMeshUtility::BuildStrokeMesh({}, {0, 0, 0, 255}, 0, 0, nullptr, 1, 2.0f, 4.0f, 0.0f, 0.0f), nullptr);
}
} // namespace

namespace
{
template<class T>
trx::Array<T>* ArrayOf(std::initializer_list<T> values)
{
    auto* array = trx::Array<T>::New(int32_t(values.size()));
    std::copy(values.begin(), values.end(), array->Data());
    return array;
}

NorvaEngine::Vector3 VertexAt(NorvaEngine::Mesh* mesh, int32_t i)
{
    return mesh->GetAllocArrayFromChannel<NorvaEngine::Vector3>(NorvaEngine::Mesh::kVertex)->Data()[i];
}

TEST_F(StrokeMeshTest, RibbonsHaveCrossSectionsAndTextureCoordinates)
{
    using NorvaEngine::Mesh;
    Mesh* line = SVGMeshTools::CreateLineMesh(1, ArrayOf<Vector2>({{0, 0}, {4, 0}}), NorvaEngine::Color32{1, 2, 3, 4}, false, 2.0f);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->get_vertexCount(), 4);
    EXPECT_EQ(line->get_triangles()->Length(), 6);
    trx::Array<Vector2>* uv = line->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0);
    ExpectPoint(uv->Data()[0], 0, 0);
    ExpectPoint(uv->Data()[1], 1, 0);
    ExpectPoint(uv->Data()[2], 0, 1);
    ExpectPoint(uv->Data()[3], 1, 1);
    EXPECT_EQ(VertexAt(line, 0).y, 1.0f);
    EXPECT_EQ(VertexAt(line, 1).y, -1.0f);
    NorvaEngine::Object::DestroyImmediate(line);

    // The UV transform applies to one build only.
    SVGMeshTools::s_UVScale = {2.0f, 1.0f};
    Mesh* detailed = SVGMeshTools::CreateLineMesh(3, ArrayOf<Vector2>({{0, 0}, {4, 0}, {8, 0}}), nullptr, nullptr, nullptr, false);
    ASSERT_NE(detailed, nullptr);
    EXPECT_EQ(detailed->get_vertexCount(), 18);
    EXPECT_NEAR(detailed->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0)->Data()[1].x, 0.4f, 1e-6f);
    EXPECT_EQ(SVGMeshTools::s_UVScale.x, 1.0f);
    EXPECT_EQ(SVGMeshTools::GetColors32(detailed)->Length(), 0);
    NorvaEngine::Object::DestroyImmediate(detailed);

    Mesh* ring = SVGMeshTools::CreateLineMesh(1, ArrayOf<Vector2>({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), NorvaEngine::Color32{9, 9, 9, 255}, true, 1.0f);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(VertexAt(ring, 0).x, VertexAt(ring, 6).x);
    EXPECT_EQ(VertexAt(ring, 1).y, VertexAt(ring, 7).y);
    NorvaEngine::Object::DestroyImmediate(ring);

    // Points that coincide have no length to spread v over: v stays 0, not NaN.
    Mesh* still = SVGMeshTools::CreateLineMesh(1, ArrayOf<Vector2>({{1, 1}, {1, 1}}), NorvaEngine::Color32{}, false, 1.0f);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0)->Data()[3].y, 0.0f);
    NorvaEngine::Object::DestroyImmediate(still);

    EXPECT_EQ(SVGMeshTools::CreateLineMesh(1, ArrayOf<Vector2>({{1, 1}}), NorvaEngine::Color32{}, false, 1.0f), nullptr);
    EXPECT_EQ(RaisedBy([] { SVGMeshTools::CreateLineMesh(1, ArrayOf<Vector2>({{0, 0}, {1, 0}}), nullptr, ArrayOf<float>({1}), nullptr, false); })
                  .className,
              "System.IndexOutOfRangeException");
    LogCapture log;
    EXPECT_EQ(SVGMeshTools::CreateLineMesh(1 << 20, ArrayOf<Vector2>({{0, 0}, {1, 0}}), NorvaEngine::Color32{}, false, 1.0f), nullptr);
    EXPECT_TRUE(log.Contains("a mesh holds at most 65535"));
}

TEST_F(StrokeMeshTest, StrokeBandsCloseWhenTheirEndsMeet)
{
    using NorvaEngine::Mesh;
    Mesh* open = SVGMeshTools::CreateStrokeMesh(ArrayOf<Vector2>({{0, 0}, {4, 0}}), NorvaEngine::Color32{1, 1, 1, 255}, 0, 2.0f);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->get_vertexCount(), 4);
    EXPECT_EQ(VertexAt(open, 3).y, -1.0f);
    EXPECT_EQ(VertexAt(open, 3).x, 4.0f);
    NorvaEngine::Object::DestroyImmediate(open);

    Mesh* square = SVGMeshTools::CreateStrokeMesh(ArrayOf<Vector2>({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}), NorvaEngine::Color32{1, 1, 1, 255}, 2, 1.0f);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->get_vertexCount(), 10);
    EXPECT_EQ(square->get_triangles()->Length(), 24);
    EXPECT_EQ(VertexAt(square, 0).x, VertexAt(square, 8).x);
    EXPECT_EQ(VertexAt(square, 0).y, VertexAt(square, 8).y);
    EXPECT_EQ(VertexAt(square, 1).x, VertexAt(square, 9).x);
    NorvaEngine::Object::DestroyImmediate(square);
    EXPECT_EQ(SVGMeshTools::CreateStrokeMesh(nullptr, NorvaEngine::Color32{}, 1, 1.0f), nullptr);
}
} // namespace
