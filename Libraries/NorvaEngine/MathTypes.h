/*
 * Declares plain value structs for vectors, rotations, matrices, colours, rectangles, boxes, rays,
 * planes, vertices, text layout and curve keys, plus two classes of static functions and one class
 * that holds a curve handle. Short arithmetic is inline, while longer members are only declared.
 * Operators and factories return new values; setters and members such as Normalize, SetTRS and
 * Encapsulate work on the object itself. Later types are built from earlier ones: Bounds, Ray,
 * Plane and UIVertex hold vectors by value and Bounds uses the Vector3 operators, so the order of
 * declarations matters.
 */
#pragma once
// The script API's maths value types. Each is a plain struct laid out like
// the engine's type of the same meaning, so native bodies read and write a
// caller's value in place; the managed rules (equality tolerances, clamping,
// normalisation thresholds) live here because scripts' behaviour depends on
// them exactly. What needs the engine's rotation, matrix, curve, noise or
// random code goes through an internal call.
#include <cstdint>

#include "Platform/Trevix/Object.h"

namespace trx
{
// A forward declaration is enough because this header only names Array and String through
// pointers. Code that calls their members has to include the full definitions.
template<class T>
class Array;
class String;
}

namespace NorvaEngine
{
// Members default to zero, so a fresh value matches zero(). The named constants are functions that
// return copies, so changing a result cannot alter the constant for other callers.
struct Vector2
{
    float x = 0.0f, y = 0.0f;

    static Vector2 zero() { return {0.0f, 0.0f}; }
    static Vector2 one() { return {1.0f, 1.0f}; }
    static Vector2 up() { return {0.0f, 1.0f}; }
    static Vector2 right() { return {1.0f, 0.0f}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    float get_magnitude() const;
    // Skips the square root, so the result has to be compared with a squared limit: {3, 4} gives
    // 25, which is tested against 5 * 5 for a length of 5. Components beyond about 1.8e19 overflow
    // to infinity when squared.
    float get_sqrMagnitude() const { return x * x + y * y; }
    Vector2 get_normalized() const;
    void Normalize();

    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static float Distance(Vector2 a, Vector2 b);
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);

    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const;
    trx::String* ToString() const;
};

struct Vector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    static Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    // The named directions fix the axis convention: x points right, y up and z forward, and down,
    // left and back are their negatives.
    static Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    float get_magnitude() const { return Magnitude(*this); }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    // Passing an argument selects the static overload, which returns its result and leaves its
    // parameter's source alone. The assignment is what changes this vector.
    void Normalize() { *this = Normalize(*this); }

    static float Magnitude(Vector3 v);
    static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    static Vector3 Normalize(Vector3 v);
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Cross(Vector3 a, Vector3 b);
    static float Distance(Vector3 a, Vector3 b);
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static Vector3 StepToward(Vector3 current, Vector3 target, float maxDelta);
    static float Angle(Vector3 from, Vector3 to);
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const;
    trx::String* ToString() const;
};

struct Vector4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    static Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    static float SqrMagnitude(Vector4 v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const;
    trx::String* ToString() const;
};

// Component-wise operators; equality is a squared distance below 1e-10.
Vector2 operator+(Vector2 a, Vector2 b);
Vector2 operator-(Vector2 a, Vector2 b);
Vector2 operator-(Vector2 a);
Vector2 operator*(Vector2 a, float d);
Vector2 operator*(float d, Vector2 a);
Vector2 operator/(Vector2 a, float d);
// With the tolerance given above, vectors 0.000005 apart are equal (squared, 2.5e-11) and vectors
// 0.00002 apart are not (4e-10). Equality of this kind is not transitive: a can equal b and b
// equal c while a and c differ.
bool operator==(Vector2 a, Vector2 b);
bool operator!=(Vector2 a, Vector2 b);
Vector3 operator+(Vector3 a, Vector3 b);
Vector3 operator-(Vector3 a, Vector3 b);
Vector3 operator-(Vector3 a);
Vector3 operator*(Vector3 a, float d);
Vector3 operator*(float d, Vector3 a);
Vector3 operator/(Vector3 a, float d);
bool operator==(Vector3 a, Vector3 b);
bool operator!=(Vector3 a, Vector3 b);
Vector4 operator-(Vector4 a, Vector4 b);
Vector4 operator*(Vector4 a, float d);
Vector4 operator*(float d, Vector4 a);
Vector4 operator/(Vector4 a, float d);
bool operator==(Vector4 a, Vector4 b);

// The implicit conversions between the vector types.
inline Vector2 ToVector2(Vector3 v) { return {v.x, v.y}; }
inline Vector3 ToVector3(Vector2 v) { return {v.x, v.y, 0.0f}; }
// Drops w without dividing by it: {2, 4, 6, 2} becomes {2, 4, 6}, not {1, 2, 3}. A homogeneous
// point has to be divided by the caller first.
inline Vector3 ToVector3(Vector4 v) { return {v.x, v.y, v.z}; }
// Sets w to 0, which in a matrix product cancels the translation column. A caller that means a
// position has to set w to 1 itself.
inline Vector4 ToVector4(Vector3 v) { return {v.x, v.y, v.z, 0.0f}; }
inline Vector4 ToVector4(Vector2 v) { return {v.x, v.y, 0.0f, 0.0f}; }

// A default-constructed value has all four components at zero, which is not a rotation. Start from
// identity(), whose w is 1, when no rotation is meant.
struct Quaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    static Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // Packs the three angles in x, y, z order for the overload below, so they are in degrees as
    // well.
    static Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
    static Quaternion Euler(Vector3 degrees);
    Vector3 get_eulerDegrees() const;
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion Inverse(Quaternion rotation);
    // For unit quaternions the result lies between -1 and 1 up to rounding. Since q and -q
    // describe the same rotation, a result near -1 also means equal orientation: identity()
    // against its negation gives -1.
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static Vector3 WrapEulerDegrees(Vector3 angles);

    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const;
    trx::String* ToString() const;
};

Quaternion operator*(Quaternion a, Quaternion b);
Vector3 operator*(Quaternion q, Vector3 v);
bool operator!=(Quaternion a, Quaternion b);

// Column order: the element in row r and column c is m[r + 4c].
struct Matrix4x4
{
    // Each source line here holds one column, so the block reads as the transpose of the usual
    // written matrix. The declaration order is the storage order that Data() and the single-index
    // accessors depend on; reordering the fields would change which element an index names.
    float m00 = 0.0f, m10 = 0.0f, m20 = 0.0f, m30 = 0.0f;
    float m01 = 0.0f, m11 = 0.0f, m21 = 0.0f, m31 = 0.0f;
    float m02 = 0.0f, m12 = 0.0f, m22 = 0.0f, m32 = 0.0f;
    float m03 = 0.0f, m13 = 0.0f, m23 = 0.0f, m33 = 0.0f;

    // The sixteen elements in storage order.
    float* Data() { return &m00; }
    // The const overload gives read-only access to the same storage. The pointer is valid only as
    // long as the matrix it came from.
    const float* Data() const { return &m00; }

    static Matrix4x4 identity();
    // Folds the pair into the storage index: row 1, column 2 becomes 1 + 2 * 4 = 9, which is m12.
    // Keep row within 0 to 3, because only the folded index is passed on and row 4 of column 0
    // lands on the same index as row 0 of column 1.
    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(row + column * 4, value); }
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    Vector4 GetColumn(int32_t i) const;
    void SetRow(int32_t i, Vector4 v);
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 TransformPointAffine(Vector3 p) const;
    Vector3 TransformDirection(Vector3 v) const;
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // Replaces all sixteen elements, so nothing of the former matrix survives.
    void SetTRS(Vector3 position, Quaternion rotation, Vector3 scale) { *this = TRS(position, rotation, scale); }
    static Matrix4x4 Inverse(Matrix4x4 matrix);
    Matrix4x4 get_inverse() const { return Inverse(*this); }

    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const;
    trx::String* ToString() const;
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
bool operator==(const Matrix4x4& a, const Matrix4x4& b);

// Several functions come in a float and an int32_t version chosen by argument type. A mixed call
// such as Max(1, 2.5f) matches both equally well and does not compile, so convert one argument
// first.
class Mathf : public trx::Object
{
public:
    static float Epsilon;

    static float Sin(float f);
    static float Cos(float f);
    static float Tan(float f);
    static float Acos(float f);
    static float Atan2(float y, float x);
    static float Pow(float f, float p);
    static float Log(float f, float base);
    static float Sqrt(float f);
    static float Abs(float f);
    static int32_t Abs(int32_t value);
    // The comparison is false when either side is NaN, and then b is returned. The result
    // therefore depends on the order: Min(NaN, 1) is 1, but Min(1, NaN) is NaN. The float Max
    // behaves the same way.
    static float Min(float a, float b) { return a < b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static float Ceil(float f);
    static float Floor(float f);
    static float Round(float f);
    static int32_t CeilToInt(float f);
    static int32_t FloorToInt(float f);
    static int32_t RoundToInt(float f);
    // Zero counts as positive, and so does negative zero, so the result is never 0. NaN fails the
    // comparison and gives -1.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Clamp(float value, float min, float max);
    static int32_t Clamp(int32_t value, int32_t min, int32_t max);
    static float Clamp01(float f);
    // Clamping t keeps the result from running past the ends: from 10 to 20, t = 0.25 gives 12.5
    // and t = 1.5 gives 20 rather than 25.
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float Unlerp(float a, float b, float value);
    static float Repeat(float t, float length);
    static bool Approximately(float a, float b);
    // velocity is a reference, so the call needs a variable of the caller's and can change it.
    static float SmoothApproach(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);
    static float PerlinNoise(float x, float y);
};

struct Color
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    static Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // Not the plain {1, 1, 0, 1}: green is a little below 1 and blue a little above 0, so code
    // must not assume round channel values here.
    static Color yellow() { return {1.0f, 0.92156863f, 0.015686275f, 1.0f}; }
    static Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    // Has the same channels as black() and differs only in alpha, 0 instead of 1. It is also what
    // a default-constructed Color holds.
    static Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    static Color Lerp(Color a, Color b, float t);
    Vector4 ToVector4() const { return {r, g, b, a}; }
    bool Equals(trx::Object* other) const;
    // Hashes through Vector4, so a colour and a vector with the same four numbers in r, g, b, a
    // order share a hash code.
    int32_t GetHashCode() const { return ToVector4().GetHashCode(); }
    trx::String* ToString() const;
};

Color operator*(Color a, Color b);
Color operator*(Color c, float f);
Color operator*(float f, Color c);
bool operator==(Color a, Color b);
bool operator!=(Color a, Color b);

// Four bytes in r, g, b, a order with no padding. UIVertex embeds this type, so its size is part
// of that layout too.
struct Color32
{
    uint8_t r = 0, g = 0, b = 0, a = 0;

    static Color32 FromColor(Color c);
    Color ToColor() const;
    static Color32 Lerp(Color32 a, Color32 b, float t);
    trx::String* ToString() const;
};

// Stores one corner and a size; the far edges are computed on each call. With a negative width or
// height, get_min() returns the larger coordinate and get_max() the smaller one.
struct Rect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    Vector2 get_position() const { return {x, y}; }
    Vector2 get_center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 get_min() const { return {x, y}; }
    Vector2 get_max() const { return {x + width, y + height}; }
    Vector2 get_size() const { return {width, height}; }
    float get_xMin() const { return x; }
    float get_yMin() const { return y; }
    float get_xMax() const { return x + width; }
    float get_yMax() const { return y + height; }
    void set_xMin(float value);
    void set_yMin(float value);
    // Moves only the far edge, and x stays put: with x = 2 and width = 3, setting 10 makes width
    // 8. A value below x gives a negative width, so setting 1 makes it -1.
    void set_xMax(float value) { width = value - x; }
    void set_yMax(float value) { height = value - y; }
    bool Contains(Vector2 p) const;
    // Ignores z, so a point at any depth is tested by x and y alone.
    bool Contains(Vector3 p) const { return Contains(ToVector2(p)); }
    bool Overlaps(Rect other) const;
    bool Overlaps(Rect other, bool allowInverse) const;
    static Rect WithPositiveSize(Rect rect);

    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const;
    trx::String* ToString() const;
};

bool operator==(Rect a, Rect b);
bool operator!=(Rect a, Rect b);

struct Bounds
{
    Vector3 center;
    // Half the size along each axis, not the full size. get_size() and set_size() convert by
    // doubling and halving.
    Vector3 extents;

    // A centre of {1, 0, 0} and a size of {4, 2, 6} store extents of {2, 1, 3}, so get_min() is
    // {-1, -1, -3} and get_max() is {3, 1, 3}.
    static Bounds Make(Vector3 center, Vector3 size) { return {center, size * 0.5f}; }
    Vector3 get_size() const { return extents * 2.0f; }
    void set_size(Vector3 value) { extents = value * 0.5f; }
    Vector3 get_min() const { return center - extents; }
    Vector3 get_max() const { return center + extents; }
    void SetMinMax(Vector3 min, Vector3 max);
    void Encapsulate(Vector3 point);

    bool Equals(trx::Object* other) const;
    int32_t GetHashCode() const;
    trx::String* ToString() const;
};

bool operator==(Bounds a, Bounds b);
bool operator!=(Bounds a, Bounds b);

struct Ray
{
    Vector3 origin;
    Vector3 direction;

    // Normalising here is what lets PointAt take a true distance: a direction of {0, 0, 5} is
    // stored as {0, 0, 1}, and PointAt(3) from the origin is {0, 0, 3}. Filling the fields
    // directly skips this step, and distances then scale with the direction's length.
    static Ray Make(Vector3 origin, Vector3 direction) { return {origin, Vector3::Normalize(direction)}; }
    Vector3 PointAt(float distance) const { return origin + direction * distance; }
    trx::String* ToString() const;
};

struct Plane
{
    Vector3 normal;
    float distance = 0.0f;

    static Plane Make(Vector3 normal, Vector3 point);
    bool IntersectRay(Ray ray, float& enter) const;
};

// The vertex of the canvas part of the API, laid out like the engine's UI
// vertex (60 bytes).
struct UIVertex
{
    // The fields sit at offsets 0, 12, 24, 28, 36 and 44 and end at 60. None needs more than
    // 4-byte alignment, so there is no padding; adding, resizing or moving a field breaks the
    // match with the engine.
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    static Color32 s_DefaultColor;
    static Vector4 s_DefaultTangent;
    static UIVertex simpleVert;
};

// Where the text generator put one character: its cursor position and
// advance, laid out like the generator's own record.
struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth = 0.0f;
};

// One line of generated text: its first character, height and top.
struct UILineInfo
{
    // Only the start is stored, so the record alone does not tell where the line ends.
    int32_t startCharIdx = 0;
    int32_t height = 0;
    float topY = 0.0f;
};

class Random : public trx::Object
{
public:
    static void set_seed(int32_t seed);
    static float get_value();
    static float Range(float min, float max);
    // Whole-number arguments select this overload and float arguments the one above, so Range(0,
    // 10) and Range(0.0f, 10.0f) are different calls.
    static int32_t Range(int32_t min, int32_t max);
};

// The engine's key of a float curve: time, value and the two slopes.
struct Keyframe
{
    float m_Time = 0.0f;
    float m_Value = 0.0f;
    float m_InTangent = 0.0f;
    float m_OutTangent = 0.0f;

    // Leaving out the slopes gives 0 for both, a curve that is level at the key.
    static Keyframe Make(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f) { return {time, value, inSlope, outSlope}; }
    // new Keyframe(time, value): flat tangents.
    void Construct(float time, float value) { *this = Make(time, value); }
    void ConstructWithTangents(float time, float value, float inTangent, float outTangent) { *this = Make(time, value, inTangent, outTangent); }
    float get_time() const { return m_Time; }
    void set_time(float value) { m_Time = value; }
    float get_value() const { return m_Value; }
    void set_value(float value) { m_Value = value; }
    float get_inSlope() const { return m_InTangent; }
    void set_inSlope(float value) { m_InTangent = value; }
    float get_outSlope() const { return m_OutTangent; }
    void set_outSlope(float value) { m_OutTangent = value; }
    // Kept for scripts written against keys that carried an edit mode; no
    // field stands behind it.
    int32_t get_tangentMode() const { return 0; }
    void set_tangentMode(int32_t) {}
};

// Owns one native float curve through its handle.
class AnimationCurve : public trx::Object
{
public:
    // Zero until a native curve has been attached. Copying the number does not create a second
    // curve.
    intptr_t m_Ptr = 0;

    void Construct(trx::Array<Keyframe>* keys);
    // Forwards a null key array, so the other overload has to accept null.
    void Construct() { Construct(nullptr); }
    void Finalize();
    float Evaluate(float time);
    trx::Array<Keyframe>* get_keys();
    Keyframe get_Item(int32_t index);
    int32_t get_length();
};

} // namespace NorvaEngine
