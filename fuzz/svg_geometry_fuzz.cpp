// Feeds arbitrary numbers to the SVG conversion's geometry kernels, as a
// hostile document's coordinates reach them: the first bytes pick the join,
// cap, close mode, fill rule and a dash list, the rest are 32-bit floats
// (NaN, infinities and huge values included) read as points. Each contour
// goes through Clipper, the tessellator, the stroke outliner, the curve
// flattening, arcs and the polyline simplification.
// Whatever the numbers, every kernel ends with a result or a logged error,
// in time and memory bounded by the input: their work is charged to one
// document's budget, as a conversion charges it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Libraries/VectorGraphics/SVGBezierTessellator.h"
#include "Libraries/VectorGraphics/SVGClipperBridge.h"
#include "Libraries/VectorGraphics/SVGConversionBudget.h"
#include "Libraries/VectorGraphics/SVGCurveMath.h"
#include "Libraries/VectorGraphics/SVGMeshUtility.h"
#include "Libraries/VectorGraphics/SVGPaint.h"
#include "Libraries/VectorGraphics/SVGPolygonTessellator.h"
#include "fuzz/FuzzEngine.h"

namespace
{
using namespace VectorGraphics;
using NorvaEngine::Vector2;

// Enough points for any kernel's limits to be reached, and no more.
constexpr size_t kMaxPoints = 70000;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int32_t join = data[0] & 3, cap = (data[0] >> 2) & 3, closeMode = (data[0] >> 4) % 3;
    const int32_t fillType = (data[0] >> 6) & 1;
    const float quality = float(data[1]) / 64.0f;
    const size_t dashCount = data[2] & 7;
    const size_t splitEvery = 3 + data[3] % 29;
    std::vector<float> numbers;
    for (size_t at = 4; at + 4 <= size && numbers.size() < kMaxPoints * 2; at += 4)
    {
        float value;
        std::memcpy(&value, data + at, 4);
        numbers.push_back(value);
    }
    SVGConversionState state(quality);
    const SVGConversionBudget::Scope budget;
    std::vector<float> dashes(numbers.begin(), numbers.begin() + std::ptrdiff_t(std::min(dashCount, numbers.size())));

    SVGContourList contours(1);
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
    {
        if (contours.back().size() >= splitEvery * 8)
            contours.emplace_back();
        contours.back().push_back({numbers[i], numbers[i + 1]});
    }
    std::vector<SVGSegments> paths;
    for (const SVGPoints& contour : contours)
    {
        (void)SVGClipperBridge::SimplifyContour(contour, fillType);
        (void)SVGClipperBridge::SimplifyToSingleContour(contour);
        (void)SVGCurveMath::Simplify(contour, 0, -1, SVGConversionState::Tolerance());
        (void)SVGCurveMath::CatmullRom(SVGCurveMath::CatmullRomPad(contour), contour.empty() ? 0.5f : contour[0].x);
        (void)SVGBezierTessellator::OffsetPolyline(contour, contour.empty() ? 1.0f : contour.back().y);
        (void)SVGBezierTessellator::IsClockwise(contour);
        SVGSegments segments;
        for (size_t i = 1; i < contour.size(); ++i)
            segments.emplace_back(contour[i - 1], contour[i]);
        paths.push_back(std::move(segments));
        for (size_t i = 0; i + 3 < contour.size() && i < 64; i += 4)
        {
            (void)SVGCurveMath::SubdivideCubic(SVGConversionState::Tolerance(), contour[i], contour[i + 1], contour[i + 2], contour[i + 3]);
            (void)SVGCurveMath::CubicBounds(contour[i], contour[i + 1], contour[i + 2], contour[i + 3]);
            (void)SVGBezierTessellator::AdaptiveSubdivide(int32_t(data[3] & 7), (i & 4) != 0, contour[i], contour[i + 1], contour[i + 2],
                                                          contour[i + 3]);
            (void)SVGBezierTessellator::EllipticalArc(int32_t(i & 1), int32_t((i >> 1) & 1), contour[i].x, contour[i].y, contour[i + 1].x,
                                                      contour[i + 1].y, contour[i + 2].x, contour[i + 3].x, contour[i + 3].y);
        }
    }
    (void)SVGClipperBridge::UnionContours(contours);
    auto shared = std::make_shared<SVGContourList>(contours);
    (void)SVGClipperBridge::IntersectContourSets(shared, shared);
    SVGTriangles triangles;
    (void)SVGPolygonTessellator::Tessellate(contours, fillType == 0 ? SVGWindingRule::kOdd : SVGWindingRule::kPositive, triangles);
    const float width = numbers.empty() ? 1.0f : numbers.back();
    const std::optional<SVGContourList> outlines =
        SVGMeshUtility::BuildStrokeOutlines(paths, join, cap, &dashes, closeMode, width, 4.0f, numbers.empty() ? 0.0f : numbers[0],
                                            SVGConversionState::RoundDensity());
    if (outlines)
        (void)SVGPolygonTessellator::Tessellate(*outlines, SVGWindingRule::kPositive, triangles);
    return 0;
}
