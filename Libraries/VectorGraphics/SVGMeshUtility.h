#pragma once
// SVGMeshUtility: stroke meshes from flattened polylines. Polylines are cut
// into dashes, each stroked piece becomes one closed outline with its joins
// and caps, and outlines (or any filled contours) are triangulated into one
// engine mesh of a single vertex colour. The outline geometry is plain code;
// the mesh builders live with the package's managed classes.
#include <cstdint>
#include <optional>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGContours.h"

namespace NorvaEngine
{
class Mesh;
}

namespace VectorGraphics
{
struct SVGLineSegment
{
    NorvaEngine::Vector2 start, end, delta, direction, normal;
    float length = 0.0f;

    SVGLineSegment() = default;
    SVGLineSegment(NorvaEngine::Vector2 start, NorvaEngine::Vector2 end);
};

using SVGSegments = std::vector<SVGLineSegment>;

class SVGMeshUtility
{
public:
    SVGMeshUtility() = delete;

    static constexpr int32_t kJoinMiter = 0, kJoinClippedMiter = 1, kJoinRound = 2, kJoinBevel = 3;
    static constexpr int32_t kCapButt = 0, kCapRound = 1, kCapSquare = 2;
    static constexpr int32_t kClosed = 0, kOpen = 1, kClosedWhenEndsMeet = 2;
    // Arc points of one round join or cap at most, whatever the width.
    static constexpr float kMaxArcPoints = 1024.0f;
    // Dash pieces one stroke is cut into at most.
    static constexpr size_t kMaxDashSegments = 65535;

    // The odd list written twice, negatives as 0; dashing applies to a list
    // that is not empty and does not sum to 0.
    static void NormalizeDashArray(std::vector<float>& dashes, bool& dashing);
    // Empty for an empty path; closes the path first in modes 0 and 2 (the
    // mode becomes 1). Logged and empty when the pattern would cut the path
    // into more pieces than a mesh could show. With a dot length, a dash of
    // no length becomes a piece that long about its place, along the path,
    // so that round and square caps draw their dot there.
    static std::optional<std::vector<SVGSegments>> SplitIntoDashes(SVGSegments path, const std::vector<float>& dashes, int32_t& closeMode,
                                                                   float dashOffset, float dotLength = 0.0f);
    static std::optional<SVGPoints> BuildStrokeOutline(SVGSegments segments, int32_t join, int32_t cap, int32_t closeMode, float width,
                                                       float miterLimit, float roundDensity);
    static std::optional<SVGContourList> BuildStrokeOutlines(const std::vector<SVGSegments>& paths, int32_t join, int32_t cap,
                                                             std::vector<float>* dashes, int32_t closeMode, float width, float miterLimit,
                                                             float dashOffset, float roundDensity);
    // Where the lines a1-a2 and b1-b2 meet, and whether that lies on both
    // segments. Parallel lines give a1 and false.
    static bool IntersectLines(NorvaEngine::Vector2& point, NorvaEngine::Vector2 a1, NorvaEngine::Vector2 a2, NorvaEngine::Vector2 b1,
                               NorvaEngine::Vector2 b2);
    static float DeltaAngle(float a, float b);

    // Null for nothing to draw.
    static NorvaEngine::Mesh* BuildStrokeMesh(const SVGSegments& segments, NorvaEngine::Color32 color, int32_t join, int32_t cap,
                                              std::vector<float>* dashes, int32_t closeMode, float width, float miterLimit, float dashOffset,
                                              float roundDensity);
    static NorvaEngine::Mesh* BuildStrokeMeshFromPaths(const std::vector<SVGSegments>& paths, NorvaEngine::Color32 color, int32_t join,
                                                       int32_t cap, std::vector<float>* dashes, int32_t closeMode, float width,
                                                       float miterLimit, float dashOffset, float roundDensity);
    // Positive winding, one colour for every vertex; null for nothing drawn.
    static NorvaEngine::Mesh* TriangulateContours(const SVGContourList& contours, NorvaEngine::Color32 color);
};
} // namespace VectorGraphics
