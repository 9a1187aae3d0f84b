#pragma once
// SVGCurveMath: Bezier sampling, the adaptive flattening of cubic curves,
// cubic extrema and bounds, lengths, closest points, Douglas-Peucker
// simplification and uniform Catmull-Rom splines, in single precision.
#include <cstdint>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGBounds.h"

namespace VectorGraphics
{
class SVGCurveMath
{
public:
    using Vector2 = NorvaEngine::Vector2;
    using Vector3 = NorvaEngine::Vector3;

    SVGCurveMath() = delete;

    // The flattening gives up after this many subdivision steps.
    static constexpr int32_t kMaxSubdivisionSteps = 200;
    // Steps the last SubdivideCubic took.
    static int32_t s_StepCount;

    // count points at t = i / (count - 1); fewer than 2 give none.
    static std::vector<Vector2> QuadraticPoints(int32_t count, Vector2 p0, Vector2 p1, Vector2 p2);
    static std::vector<Vector3> QuadraticPoints(int32_t count, Vector3 p0, Vector3 p1, Vector3 p2);
    static std::vector<Vector2> CubicPoints(int32_t count, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    static std::vector<Vector3> CubicPoints(int32_t count, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3);

    // p0, the midpoints of the flat pieces and p3; nothing for a curve that
    // is one point. The tolerance is at least 0.01.
    static std::vector<Vector2> SubdivideCubic(float tolerance, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    // Parameters strictly inside (0, 1) where x or y turns, sorted.
    static std::vector<float> CubicExtrema(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    static std::vector<Vector2> CubicExtremaPoints(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    static SVGBounds CubicBounds(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    static SVGBounds CubicControlBounds(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    static SVGBounds QuadraticControlBounds(Vector2 p0, Vector2 p1, Vector2 p2);
    static float CubicLengthEstimate(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    static float ClosestPointOnSegment(Vector3 a, Vector3 b, Vector3 p, Vector3& closest);
    static float ClosestPointOnCubic(int32_t count, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p, Vector3& closest);
    static float PolylineLength(const std::vector<Vector2>& points);
    static float PolylineLength(const std::vector<Vector3>& points);
    static float DistanceToLine(Vector2 p, Vector2 a, Vector2 b);
    static float Distance(Vector2 a, Vector2 b);
    static float Slope(Vector2 a, Vector2 b);
    static float Intercept(float slope, float u, float v) { return u - slope * v; }

    // Douglas-Peucker over points[first .. last] (a negative last is the
    // final index) with epsilon = tolerance × 0.1.
    static std::vector<Vector2> Simplify(const std::vector<Vector2>& points, int32_t first, int32_t last, float tolerance);
    // The indices kept with this epsilon, ascending; first and last always.
    static std::vector<int32_t> SimplifyIndices(const std::vector<Vector2>& points, int32_t first, int32_t last, float epsilon);

    // The points with one more at each end: mirrored, or wrapped round when
    // the outline is closed. Fewer than 2 points give none.
    static std::vector<Vector2> CatmullRomPad(const std::vector<Vector2>& points);
    static std::vector<Vector3> CatmullRomPad(const std::vector<Vector3>& points);
    // The spline through padded points at t in [0, 1]; the zero vector for
    // fewer than 4 padded points.
    static Vector2 CatmullRom(const std::vector<Vector2>& padded, float t);
    static Vector3 CatmullRom(const std::vector<Vector3>& padded, float t);
};
} // namespace VectorGraphics
