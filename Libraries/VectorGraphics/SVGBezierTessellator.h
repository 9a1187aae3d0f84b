#pragma once
// SVGBezierTessellator: point lists of SVG geometry: elliptical arcs in the
// endpoint form, rounded-rectangle outlines, cubic and quadratic curves
// flattened at the conversion's tolerance, an adaptive subdivision with a
// one-unit tolerance, and polyline helpers (winding, normals, offsets).
#include <cstdint>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGMatrix.h"

namespace VectorGraphics
{
struct SVGCurveSample
{
    float t = 0.0f;
    NorvaEngine::Vector2 point;

    SVGCurveSample() = default;
    SVGCurveSample(NorvaEngine::Vector2 point, float t) : t(t), point(point) {}
};

class SVGBezierTessellator
{
public:
    using Vector2 = NorvaEngine::Vector2;
    using Points = std::vector<Vector2>;

    SVGBezierTessellator() = delete;

    // Start and end included; 2 to 100 segments by the conversion's tolerance.
    static Points EllipticalArc(int32_t largeArc, int32_t sweep, float x1, float y1, float rx, float ry, float angle, float x2, float y2);
    // p0, p1, arc, p2, p3, arc, p4, p5, arc, p6, p7, arc back to p0.
    static Points RoundedRectangleOutline(const Vector2 (&p)[8], float rx, float ry, float angle);
    static Points CubicCurve(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    static Points QuadraticCurve(Vector2 p0, Vector2 q, Vector2 p2);
    static Vector2 CubicPoint(float t, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    static Vector2 QuadraticPoint(float t, Vector2 p0, Vector2 p1, Vector2 p2);
    // Spans split until every midpoint and probe lies within one unit of
    // its chord; p3 is ignored for quadratics.
    static Points AdaptiveSubdivide(int32_t probeCount, bool cubic, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    static Vector2 TransformPoint(const SVGMatrix& matrix, Vector2 point) { return matrix.TransformPoint(point.x, point.y); }
    static float PointLineDistance(Vector2 a, Vector2 b, Vector2 p, float& lineLength);
    static float PointLineParameter(Vector2 a, Vector2 b, Vector2 p);
    static bool PointsOnOppositeSides(Vector2 a, Vector2 b, Vector2 c, Vector2 q);
    static bool IsClockwise(const Points& points);
    // Empty for fewer than two points.
    static Points EdgeNormals(const Points& points);
    static Vector2 VertexNormal(const Points& points, int32_t index, bool closed);
    static Points OffsetPolyline(const Points& points, float distance);
};
} // namespace VectorGraphics
