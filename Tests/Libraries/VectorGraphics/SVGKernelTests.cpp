// The conversion's polygon kernels: contours through Clipper at the fixed
// scale (truncated, held to the integer range), simplification, union and
// intersection; triangles through the GLU tessellator under both winding
// rules; outsized or non-finite input refused with a log line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Libraries/VectorGraphics/SVGClipperBridge.h"
#include "Libraries/VectorGraphics/SVGContours.h"
#include "Libraries/VectorGraphics/SVGPolygonTessellator.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;

namespace
{
SVGPoints Square(float x, float y, float size)
{
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

float Area(const SVGPoints& contour)
{
    double sum = 0.0;
    for (size_t i = 0; i < contour.size(); ++i)
    {
        const NorvaEngine::Vector2 a = contour[i], b = contour[(i + 1) % contour.size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return float(std::fabs(sum) * 0.5);
}

float CoveredArea(const SVGTriangles& triangles)
{
    float total = 0.0f;
    for (size_t i = 0; i + 2 < triangles.indices.size(); i += 3)
        total += Area({triangles.vertices[size_t(triangles.indices[i])], triangles.vertices[size_t(triangles.indices[i + 1])],
                       triangles.vertices[size_t(triangles.indices[i + 2])]});
    return total;
}

TEST(SVGClipperBridge, ConvertsAtTheFixedScaleByTruncation)
{
    const ClipperLib::Path path = SVGClipperBridge::ToClipperPath({{0, 0}, {1.5f, 0}, {1.5f, 1}, {0, 0}});
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1].X, 1500);
    EXPECT_EQ(path[2].Y, 1000);
    EXPECT_EQ(SVGClipperBridge::ToFixed(0.0019f), 1);
    EXPECT_EQ(SVGClipperBridge::ToFixed(-0.0019f), -1);
    // Beyond the 32-bit range, and NaN, the cast would be undefined.
    EXPECT_EQ(SVGClipperBridge::ToFixed(1e30f), 2147483647);
    EXPECT_EQ(SVGClipperBridge::ToFixed(-std::numeric_limits<float>::infinity()), -2147483648LL);
    EXPECT_EQ(SVGClipperBridge::ToFixed(std::nanf("")), 0);
    const SVGPoints back = SVGClipperBridge::FromClipperPath({{2000, -500}, {1, 1}, {2000, -500}});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FLOAT_EQ(back[0].x, 2.0f);
    EXPECT_FLOAT_EQ(back[0].y, -0.5f);
}

TEST(SVGClipperBridge, SimplifiesUnitesAndIntersects)
{
    // A figure eight crossing itself at (1, 1).
    const SVGPoints eight{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    const auto parts = SVGClipperBridge::SimplifyContour(eight, SVGClipperBridge::kEvenOdd);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->size(), 2u);
    EXPECT_FALSE(SVGClipperBridge::SimplifyContour({}, SVGClipperBridge::kNonZero).has_value());

    const auto overlapping = SVGClipperBridge::UnionContours({Square(0, 0, 2), Square(1, 1, 2)});
    ASSERT_TRUE(overlapping.has_value());
    ASSERT_EQ(overlapping->size(), 1u);
    EXPECT_NEAR(Area(overlapping->front()), 7.0f, 1e-3f);
    EXPECT_EQ(SVGClipperBridge::UnionContours({Square(0, 0, 1), Square(5, 5, 1)})->size(), 2u);
    EXPECT_FALSE(SVGClipperBridge::UnionContours({}).has_value());

    auto shapes = std::make_shared<SVGContourList>(SVGContourList{Square(0, 0, 2)});
    EXPECT_EQ(SVGClipperBridge::IntersectContourSets(shapes, std::make_shared<SVGContourList>()), shapes);
    EXPECT_EQ(SVGClipperBridge::IntersectContourSets(shapes, nullptr), shapes);
    EXPECT_EQ(SVGClipperBridge::IntersectContourSets(nullptr, shapes), nullptr);
    const SVGContourListPtr clipped =
        SVGClipperBridge::IntersectContourSets(shapes, std::make_shared<SVGContourList>(SVGContourList{Square(1, 1, 4), Square(9, 9, 1)}));
    ASSERT_NE(clipped, nullptr);
    ASSERT_EQ(clipped->size(), 1u);
    EXPECT_NEAR(Area(clipped->front()), 1.0f, 1e-3f);

    const auto single = SVGClipperBridge::SimplifyToSingleContour(Square(0, 0, 1));
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->size(), 4u);
    LogCapture log;
    EXPECT_TRUE(SVGClipperBridge::SimplifyToSingleContour(eight).has_value());
    EXPECT_TRUE(log.Contains("into 2 contours"));
}

TEST(SVGClipperBridge, RefusesContoursNoMeshCouldHold)
{
    SVGPoints huge(kMaxKernelPoints + 1);
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = {float(i % 7), float(i)};
    LogCapture log;
    EXPECT_FALSE(SVGClipperBridge::SimplifyContour(huge, SVGClipperBridge::kNonZero).has_value());
    EXPECT_FALSE(SVGClipperBridge::UnionContours({huge}).has_value());
    EXPECT_EQ(log.Count("refused"), 2u);
}

// Stripes: every long edge overlaps every other across the picture but
// hardly any along the stripes' stacking, so the check sweeps that way and
// takes them. Squares stacked on each other overlap along both axes and
// are refused before a single pair is tested.
TEST(SVGContours, CrossingsAreCheckedAlongTheAxisWhereFewerEdgesOverlap)
{
    SVGContourList rows, columns, stacked;
    for (int i = 0; i < 3000; ++i)
    {
        const float at = float(i) * 3.0f;
        rows.push_back({{0, at}, {9000, at}, {9000, at + 1}, {0, at + 1}});
        columns.push_back({{at, 0}, {at + 1, 0}, {at + 1, 9000}, {at, 9000}});
        stacked.push_back(Square(float(i) * 1e-3f, float(i) * 1e-3f, 100));
    }
    LogCapture log;
    EXPECT_TRUE(CrossingsWithinLimits(rows, "checking rows"));
    EXPECT_TRUE(CrossingsWithinLimits(columns, "checking columns"));
    EXPECT_FALSE(CrossingsWithinLimits(stacked, "checking squares"));
    EXPECT_EQ(log.Count("refused"), 1u);
    EXPECT_TRUE(log.Contains("checking squares refused; its 12000 edges overlap too much to be checked."));
}

TEST(SVGPolygonTessellator, FillsByTheWindingRule)
{
    // A square with a square hole running the same way: odd leaves the hole,
    // positive fills it.
    const SVGContourList nested{Square(0, 0, 4), Square(1, 1, 2)};
    SVGTriangles odd, positive;
    ASSERT_TRUE(SVGPolygonTessellator::Tessellate(nested, SVGWindingRule::kOdd, odd));
    ASSERT_TRUE(SVGPolygonTessellator::Tessellate(nested, SVGWindingRule::kPositive, positive));
    EXPECT_NEAR(CoveredArea(odd), 12.0f, 1e-4f);
    EXPECT_NEAR(CoveredArea(positive), 16.0f, 1e-4f);
    EXPECT_EQ(odd.indices.size() % 3, 0u);
    EXPECT_EQ(odd.vertices.size(), 8u);

    // Crossing edges get new vertices from the tessellator.
    SVGTriangles crossed;
    ASSERT_TRUE(SVGPolygonTessellator::Tessellate({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, SVGWindingRule::kOdd, crossed));
    EXPECT_NEAR(CoveredArea(crossed), 2.0f, 1e-4f);
    EXPECT_EQ(crossed.vertices.size(), 5u);

    SVGTriangles nothing;
    EXPECT_TRUE(SVGPolygonTessellator::Tessellate({{{1, 1}}, {}}, SVGWindingRule::kPositive, nothing));
    EXPECT_TRUE(nothing.indices.empty());
}

TEST(SVGPolygonTessellator, LeavesOutNonFiniteContoursAndRefusesHugeOnes)
{
    LogCapture log;
    SVGTriangles kept;
    SVGPoints broken = Square(5, 5, 1);
    broken[2].x = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(SVGPolygonTessellator::Tessellate({Square(0, 0, 1), broken}, SVGWindingRule::kOdd, kept));
    EXPECT_NEAR(CoveredArea(kept), 1.0f, 1e-5f);
    EXPECT_TRUE(log.Contains("non-finite"));

    SVGPoints huge(kMaxKernelPoints + 1);
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = {float(i), float(i % 2)};
    SVGTriangles refused;
    EXPECT_FALSE(SVGPolygonTessellator::Tessellate({huge}, SVGWindingRule::kOdd, refused));
    EXPECT_TRUE(refused.vertices.empty());
    EXPECT_TRUE(log.Contains("at most 65535"));
}

// Thin bars across thin bars: each pair of bars crosses four times. Clipping
// takes 16,384 crossings on; the tessellator refuses them past its own, lower
// budget, and takes a few thousand.
TEST(SVGPolygonTessellator, RefusesContoursCrossingMoreThanItsBudget)
{
    const auto hatch = [](int bars) {
        SVGContourList contours;
        for (int i = 0; i < bars; ++i)
        {
            const float at = float(i) * 2.0f;
            contours.push_back({{0, at}, {float(bars) * 2.0f, at}, {float(bars) * 2.0f, at + 1.0f}, {0, at + 1.0f}});
            contours.push_back({{at, 0}, {at + 1.0f, 0}, {at + 1.0f, float(bars) * 2.0f}, {at, float(bars) * 2.0f}});
        }
        return contours;
    };
    LogCapture log;
    SVGTriangles triangles;
    ASSERT_TRUE(SVGPolygonTessellator::Tessellate(hatch(30), SVGWindingRule::kPositive, triangles)); // 3,600 crossings
    EXPECT_FALSE(triangles.indices.empty());
    EXPECT_FALSE(log.Contains("refused"));

    const SVGContourList dense = hatch(64); // 16,384 crossings
    EXPECT_TRUE(SVGClipperBridge::UnionContours(dense).has_value());
    EXPECT_FALSE(SVGPolygonTessellator::Tessellate(dense, SVGWindingRule::kPositive, triangles));
    EXPECT_TRUE(triangles.vertices.empty());
    EXPECT_EQ(log.Count("tessellating contours refused; its edges cross more than 8192 times"), 1u);
}

// Squares stacked along one line, each shifted a little from the last: their
// sides run along each other, every corner lies on the others' sides, and
// the tessellator would split each side at every corner (256 of them took it
// 0.2 s under the sanitizers, 2,047 two minutes). Past its budget of edges
// times such touches they are refused; squares that overlap only their
// neighbours, and squares that share their corners exactly, are tessellated.
TEST(SVGPolygonTessellator, RefusesEdgesLyingAlongEachOtherPastItsBudget)
{
    const auto stack = [](int count, float step) {
        SVGContourList contours;
        for (int i = 0; i < count; ++i)
        {
            const float dy = float(i) * step;
            contours.push_back({{1.0f, -1.0f + dy}, {-1.0f, -1.0f + dy}, {-1.0f, 1.0f + dy}, {1.0f, 1.0f + dy}});
        }
        return contours;
    };
    LogCapture log;
    SVGTriangles triangles;
    EXPECT_FALSE(SVGPolygonTessellator::Tessellate(stack(256, 1.0f / 1024), SVGWindingRule::kPositive, triangles));
    EXPECT_TRUE(triangles.vertices.empty());
    EXPECT_EQ(log.Count("tessellating contours refused; its 1024 edges cross or touch each other more than 48828 times"), 1u);
    EXPECT_TRUE(SVGClipperBridge::UnionContours(stack(256, 1.0f / 1024)).has_value());

    log.Clear();
    ASSERT_TRUE(SVGPolygonTessellator::Tessellate(stack(512, 1.5f), SVGWindingRule::kPositive, triangles));
    EXPECT_FALSE(triangles.indices.empty());
    ASSERT_TRUE(SVGPolygonTessellator::Tessellate(stack(128, 0.0f), SVGWindingRule::kPositive, triangles));
    EXPECT_EQ(triangles.indices.size(), 2u * 3u);
    EXPECT_FALSE(log.Contains("refused"));
}

// A ring of many edges crossed by thin bars: few crossings each time, but the
// tessellator's work grows with the edges times the crossings (12,288 edges
// crossing 8,191 times took it 0.9 s under the sanitizers), so a ring of
// 16,384 edges crossed 4,094 times is refused and one of 4,096 is not.
TEST(SVGPolygonTessellator, RefusesManyEdgesTimesManyCrossings)
{
    const auto ringAndBars = [](int ringEdges, int bars) {
        SVGContourList contours(1);
        for (int i = 0; i < ringEdges; ++i)
        {
            const float t = float(i) * 6.2831853f / float(ringEdges);
            contours[0].push_back({1000.0f * std::cos(t), 1000.0f * std::sin(t)});
        }
        for (int j = 0; j < bars; ++j)
        {
            const float y = -900.0f + 1800.0f * float(j) / float(bars);
            contours.push_back({{-1100.0f, y}, {1100.0f, y}, {1100.0f, y + 0.1f}, {-1100.0f, y + 0.1f}});
        }
        return contours;
    };
    LogCapture log;
    SVGTriangles triangles;
    ASSERT_TRUE(SVGPolygonTessellator::Tessellate(ringAndBars(4096, 256), SVGWindingRule::kPositive, triangles));
    EXPECT_FALSE(triangles.indices.empty());
    EXPECT_FALSE(SVGPolygonTessellator::Tessellate(ringAndBars(16384, 1024), SVGWindingRule::kPositive, triangles));
    EXPECT_TRUE(triangles.indices.empty());
    EXPECT_EQ(log.Count("tessellating contours refused; its 20480 edges cross or touch each other more than 2441 times"), 1u);
}
} // namespace
