/*
 * Does the longer arithmetic of a 2-D affine transform held as six floats: measuring its turn and
 * scale, composing, inverting and writing it as text. The operations read the six fields and
 * return new values, so calls can come in any order. Rotate, SkewX and SkewY give what Multiply
 * would give for the matching elementary matrix, written out directly. Inverse uses ToText to
 * describe a matrix it refuses.
 */
#include "Libraries/VectorGraphics/SVGMatrix.h"
#include "Libraries/VectorGraphics/SVGException.h"

#include <cmath>
#include <charconv>
#include <system_error>

#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.2957764f;
} // namespace

NorvaEngine::Vector2 SVGMatrix::ScaleFactors() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }

float SVGMatrix::Rotation() const
{
    const NorvaEngine::Vector2 v = TransformVector(0.0f, 1.0f);
    // The y axis maps to (c, d), which points at 90 degrees for the identity, hence the
    // subtraction. Results run from -270 to 90: a turn of 30 gives 120 - 90 = 30, but a turn of
    // 120 gives -150 - 90 = -240.
    return std::atan2(v.y, v.x) * kRadiansToDegrees - 90.0f;
}

float SVGMatrix::RotationOfXAxis() const
{
    const NorvaEngine::Vector2 v = TransformVector(1.0f, 0.0f);
    return std::atan2(v.y, v.x) * kRadiansToDegrees;
}

SVGMatrix SVGMatrix::Multiply(const SVGMatrix& n) const
{
    return {n.a * a + n.b * c, n.a * b + n.b * d, n.c * a + n.d * c, n.c * b + n.d * d, n.e * a + n.f * c + e, n.e * b + n.f * d + f};
}

SVGMatrix SVGMatrix::Inverse() const
{
    const float det = a * d - c * b;
    // The finite test catches NaN and overflow, which do not equal zero and would spread into the
    // quotients.
    if (det == 0.0f || !std::isfinite(det))
        throw SVGException(SVGException::kPackageError, "SVG matrix " + ToText() + " cannot be inverted.");
    return SVGMatrix(d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det);
}

SVGMatrix SVGMatrix::Rotate(float degrees) const
{
    const float t = degrees * kDegreesToRadians;
    const float cosT = std::cos(t), sinT = std::sin(t);
    // e and f stay as they are because the turn reaches points before this matrix does.
    return {cosT * a + sinT * c, cosT * b + sinT * d, cosT * c - sinT * a, cosT * d - sinT * b, e, f};
}

SVGMatrix SVGMatrix::SkewX(float degrees) const
{
    const float k = std::tan(degrees * kDegreesToRadians);
    return {a, b, k * a + c, k * b + d, e, f};
}

SVGMatrix SVGMatrix::SkewY(float degrees) const
{
    const float k = std::tan(degrees * kDegreesToRadians);
    return {a + k * c, b + k * d, c, d, e, f};
}

NorvaEngine::Matrix4x4 SVGMatrix::ToMatrix4x4() const
{
    // By (row, column): (0,0) a, (0,1) b, (1,0) c, (1,1) d, (2,0) e, (2,1) f.
    NorvaEngine::Matrix4x4 m;
    m.m00 = a;
    m.m01 = b;
    m.m10 = c;
    m.m11 = d;
    m.m20 = e;
    m.m21 = f;
    m.m22 = 1.0f;
    m.m33 = 1.0f;
    return m;
}

std::string SVGMatrix::ToText() const
{
    // to_chars writes a full stop whatever the locale.
    const auto number = [](float value) {
        char text[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // float, which fits the buffer.
        const auto [end, error] = std::to_chars(text, text + sizeof(text), value);
        return error == std::errc() ? std::string(text, end) : std::string("?");
    };
    const NorvaEngine::Vector2 t = Translation(), s = ScaleFactors();
    const std::string rotation = number(Rotation());
    return "(a " + number(a) + ", b " + number(b) + ", c " + number(c) + ", d " + number(d) + ", e " + number(e) + ", f " + number(f) +
           ") translation (" + number(t.x) + ", " + number(t.y) + "), rotation " + rotation + " (" + rotation + "), x axis " +
           number(RotationOfXAxis()) + ", scale (" + number(s.x) + ", " + number(s.y) + ")";
}
} // namespace VectorGraphics
