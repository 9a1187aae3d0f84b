#pragma once
// SVGMatrix: the document model's 2-D affine transform (a b c d e f, rows
// (a c e), (b d f), (0 0 1)). Every operation but SetIdentity returns a new
// matrix, so matrices can be shared between transforms and fills.
#include <optional>
#include <string>

#include "Libraries/NorvaEngine/MathTypes.h"

namespace VectorGraphics
{
struct SVGMatrix
{
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, e = 0.0f, f = 0.0f;

    SVGMatrix() = default;
    SVGMatrix(float a, float b, float c, float d, float e, float f) : a(a), b(b), c(c), d(d), e(e), f(f) {}

    static SVGMatrix Identity() { return SVGMatrix(); }
    void SetIdentity() { *this = SVGMatrix(); }

    NorvaEngine::Vector2 Translation() const { return {e, f}; }
    NorvaEngine::Vector2 ScaleFactors() const;
    // Degrees the y axis turns by, 0 for the identity.
    float Rotation() const;
    float RotationOfXAxis() const;
    NorvaEngine::Vector2 TransformVector(float x, float y) const { return {a * x + c * y, b * x + d * y}; }
    NorvaEngine::Vector2 TransformPoint(float x, float y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    NorvaEngine::Vector3 TransformPoint3(float x, float y) const { return {a * x + c * y + e, b * x + d * y + f, 0.0f}; }

    // this × n: n applies to points first.
    SVGMatrix Multiply(const SVGMatrix& n) const;
    // Raises the package's error (code 2) for a singular matrix.
    SVGMatrix Inverse() const;
    SVGMatrix Scale(float s) const { return {a * s, b * s, c * s, d * s, e, f}; }
    SVGMatrix ScaleNonUniform(float sx, float sy) const { return {a * sx, b * sx, c * sy, d * sy, e, f}; }
    SVGMatrix Rotate(float degrees) const;
    SVGMatrix Translate(float tx, float ty) const { return {a, b, c, d, a * tx + c * ty + e, b * tx + d * ty + f}; }
    SVGMatrix SkewX(float degrees) const;
    SVGMatrix SkewY(float degrees) const;
    NorvaEngine::Matrix4x4 ToMatrix4x4() const;
    std::string ToText() const;
};
} // namespace VectorGraphics
