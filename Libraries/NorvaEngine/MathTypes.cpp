/*
 * Implements the value types of the script math API, mostly as plain arithmetic on their float
 * members. Slerp, Euler conversion, quaternion and matrix inversion, noise, random numbers and
 * animation curves are instead forwarded to engine bodies through the calls listed in MathCalls.h.
 * Two notions of equality run side by side: Equals compares components exactly through SameFloats,
 * while the vector, matrix, color and bounds operators allow a small distance. The text and
 * comparison helpers read a struct as a run of consecutive floats, so they depend on member order.
 * RegisterMathApi publishes the types, their fields and their ToString methods under script names.
 */
#include "Libraries/NorvaEngine/MathTypes.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/SystemString.h"

namespace NorvaEngine
{
namespace
{
// 1e-10 in single precision: the square of the 1e-5 equality tolerance.
constexpr float kSqrEqualityTolerance = 9.99999944e-11f;
// Vectors of this length or shorter normalize to zero, which keeps a tiny divisor from blowing up
// rounding noise.
constexpr float kNormalizeThreshold = 1e-5f;
constexpr float kDegToRad = 0.0174532924f;
constexpr float kRadToDeg = 57.29578f;

// Being noreturn lets the default branches of the get_Item switches end without returning a value.
[[noreturn]] void RaiseIndexOutOfRange(const char* message)
{
    trx::RaiseException("System", "IndexOutOfRangeException", message);
}

// Hashes the bit pattern, not the numeric value: 1.0f gives 0x3F800000. The copy through memcpy
// reads the bits without breaking the aliasing rules.
int32_t FloatHash(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// The runtime's float equality: ordinary equality, except NaN equals NaN.
bool SameFloat(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Requires the exact class, with no conversion: a null or a boxed Vector3 passed to
// Vector2::Equals yields null, which the Equals methods turn into false instead of raising.
template<class T>
const T* UnboxedAs(trx::Object* other)
{
    if (other == nullptr || other->GetClass() != trx::ClassOf<T>())
        return nullptr;
    return static_cast<const T*>(trx::UnboxValue(other));
}

// N must be the number of floats in T, and T must hold nothing but floats: Bounds passes 6 for its
// two Vector3 members. There is no tolerance here, so values that operator== accepts as equal can
// still differ under Equals.
template<class T, size_t N>
bool SameFloats(const T& a, const T& b)
{
    const float* fa = reinterpret_cast<const float*>(&a);
    const float* fb = reinterpret_cast<const float*>(&b);
    for (size_t i = 0; i < N; ++i)
        if (!SameFloat(fa[i], fb[i]))
            return false;
    return true;
}

template<class T>
trx::Object* Boxed(const T& value)
{
    return trx::BoxValue(trx::ClassOf<T>(), &value);
}

// Reads count floats starting at values. Callers pass the address of a struct's first member, so
// the order of the members decides which placeholder each one fills, and the format may use
// indexes 0 to count - 1.
trx::String* FormatFloats(const char* format, const float* values, int count)
{
    auto* args = trx::Array<trx::Object*>::New(count);
    for (int i = 0; i < count; ++i)
        args->Data()[i] = Boxed(values[i]);
    return trx::StringFormat(trx::String::FromUtf8(format), args);
}

// Left squared so that the equality operators need no square root; they compare it with the
// squared tolerance.
float SqrDistance(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
float SqrDistance(Vector3 a, Vector3 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // Float addition is not associative, so regrouping this sum can change its last bit and flip a
    // comparison that lies right at the tolerance.
    return dz * dz + (dx * dx + dy * dy);
}
float SqrDistance(Vector4 a, Vector4 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
    return dw * dw + (dz * dz + (dx * dx + dy * dy));
}
} // namespace

// ---- Vector2 ----
float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    default: RaiseIndexOutOfRange("Invalid Vector2 index!");
    }
}
void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    default: RaiseIndexOutOfRange("Invalid Vector2 index!");
    }
}
float Vector2::get_magnitude() const
{
    return std::sqrt(x * x + y * y);
}
// Works on a copy, so the vector it is called on keeps its length; Normalize below changes the
// vector in place.
Vector2 Vector2::get_normalized() const
{
    Vector2 copy = *this;
    copy.Normalize();
    return copy;
}
// (3, 4) has length 5 and becomes (0.6, 0.8). A NaN length fails the comparison as well, so it
// also ends as zero.
void Vector2::Normalize()
{
    const float m = get_magnitude();
    *this = m > kNormalizeThreshold ? *this / m : zero();
}
float Vector2::Distance(Vector2 a, Vector2 b)
{
    return (a - b).get_magnitude();
}
// t is clamped first, so the result does not run past either end: from 2 to 6, t = 0.25 gives 3
// and t = 5 gives 6.
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    t = Mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
bool Vector2::Equals(trx::Object* other) const
{
    const Vector2* v = UnboxedAs<Vector2>(other);
    return v != nullptr && SameFloats<Vector2, 2>(*this, *v);
}
// The shift makes the order of the components count: (1, 2) hashes to 0x3F800000 but (2, 1) to
// 0xBE000000.
int32_t Vector2::GetHashCode() const
{
    return FloatHash(x) ^ (FloatHash(y) << 2);
}

Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
Vector2 operator*(Vector2 a, float d) { return {a.x * d, a.y * d}; }
Vector2 operator*(float d, Vector2 a) { return {a.x * d, a.y * d}; }
Vector2 operator/(Vector2 a, float d) { return {a.x / d, a.y / d}; }
// Equal means closer than about 1e-5: points 0.000005 apart match (2.5e-11 squared), points
// 0.00002 apart do not (4e-10). Closeness is not transitive, so a chain of equal neighbours can
// join two unequal ends.
bool operator==(Vector2 a, Vector2 b) { return SqrDistance(a, b) < kSqrEqualityTolerance; }
// Spelled out with >= and not as a negated ==. If a component is NaN, both operators return false.
bool operator!=(Vector2 a, Vector2 b) { return SqrDistance(a, b) >= kSqrEqualityTolerance; }

// ---- Vector3 ----
float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: RaiseIndexOutOfRange("Invalid Vector3 index!");
    }
}
void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: z = value; break;
    default: RaiseIndexOutOfRange("Invalid Vector3 index!");
    }
}
float Vector3::Magnitude(Vector3 v)
{
    return std::sqrt(SqrMagnitude(v));
}
// Returns a new vector and leaves its argument alone, with the same short-length rule as
// Vector2::Normalize.
Vector3 Vector3::Normalize(Vector3 v)
{
    const float m = Magnitude(v);
    return m > kNormalizeThreshold ? v / m : zero();
}
// The order of the operands matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
// gives (0, 0, -1).
Vector3 Vector3::Cross(Vector3 a, Vector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Vector3::Distance(Vector3 a, Vector3 b)
{
    return Magnitude(a - b);
}
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// The pattern of the engine calls on structs: the inputs are by-value parameters, so the engine
// gets references to local copies, and it writes the answer into result.
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    Vector3 result;
    NORVA_CHECKED_CALL(Vector3, INTERNAL_CALL_Slerp)(a, b, t, result);
    return result;
}
// Moves at most maxDelta along the straight line and lands exactly on target once it is within
// reach. From (0, 0, 0) to (10, 0, 0) with maxDelta 3 it returns (3, 0, 0). A negative maxDelta
// moves away from the target.
Vector3 Vector3::StepToward(Vector3 current, Vector3 target, float maxDelta)
{
    const Vector3 diff = target - current;
    const float m = Magnitude(diff);
    // The test for zero matters when maxDelta is negative: the first test then fails even at the
    // target, and the division below would be by zero.
    if (m <= maxDelta || m == 0.0f)
        return target;
    return current + diff / m * maxDelta;
}
// Gives degrees from 0 to 180 whatever the lengths. A vector too short to normalize becomes zero,
// which makes the dot product 0 and the angle 90.
float Vector3::Angle(Vector3 from, Vector3 to)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN,
    // hence the clamp.
    const float cosine = Mathf::Clamp(Dot(Normalize(from), Normalize(to)), -1.0f, 1.0f);
    return Mathf::Acos(cosine) * kRadToDeg;
}
// Works per component, so the result may be neither input: (1, 5, 0) and (2, 3, 4) give (1, 3, 0).
// Bounds::Encapsulate relies on this to build box corners.
Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
}
Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
}
bool Vector3::Equals(trx::Object* other) const
{
    const Vector3* v = UnboxedAs<Vector3>(other);
    return v != nullptr && SameFloats<Vector3, 3>(*this, *v);
}
int32_t Vector3::GetHashCode() const
{
    return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2);
}

Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
Vector3 operator*(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
Vector3 operator*(float d, Vector3 a) { return {a.x * d, a.y * d, a.z * d}; }
Vector3 operator/(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
bool operator==(Vector3 a, Vector3 b) { return SqrDistance(a, b) < kSqrEqualityTolerance; }
bool operator!=(Vector3 a, Vector3 b) { return SqrDistance(a, b) >= kSqrEqualityTolerance; }

// ---- Vector4 ----
float Vector4::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    default: RaiseIndexOutOfRange("Invalid Vector4 index!");
    }
}
void Vector4::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: z = value; break;
    case 3: w = value; break;
    default: RaiseIndexOutOfRange("Invalid Vector4 index!");
    }
}
bool Vector4::Equals(trx::Object* other) const
{
    const Vector4* v = UnboxedAs<Vector4>(other);
    return v != nullptr && SameFloats<Vector4, 4>(*this, *v);
}
int32_t Vector4::GetHashCode() const
{
    return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
}

Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vector4 operator*(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
Vector4 operator*(float d, Vector4 a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
Vector4 operator/(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
// Matrix4x4 and Color also compare through this operator, so a change to its tolerance reaches
// them too.
bool operator==(Vector4 a, Vector4 b) { return SqrDistance(a, b) < kSqrEqualityTolerance; }

// ---- Quaternion ----
Quaternion Quaternion::Euler(Vector3 degrees)
{
    return Internal_FromEulerRad(degrees * kDegToRad);
}
// The engine works in radians, so its answer is scaled to degrees and then wrapped; Euler makes
// the opposite conversion before its call.
Vector3 Quaternion::get_eulerDegrees() const
{
    return WrapEulerDegrees(Internal_ToEulerRad(*this) * kRadToDeg);
}
Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Quaternion result;
    NORVA_CHECKED_CALL(Quaternion, INTERNAL_CALL_Internal_FromEulerRad)(euler, result);
    return result;
}
Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Vector3 result;
    NORVA_CHECKED_CALL(Quaternion, INTERNAL_CALL_Internal_ToEulerRad)(rotation, result);
    return result;
}
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    Quaternion result;
    NORVA_CHECKED_CALL(Quaternion, INTERNAL_CALL_LookRotation)(forward, upwards, result);
    return result;
}
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    Quaternion result;
    NORVA_CHECKED_CALL(Quaternion, INTERNAL_CALL_Lerp)(a, b, t, result);
    return result;
}
Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternion result;
    NORVA_CHECKED_CALL(Quaternion, INTERNAL_CALL_Inverse)(rotation, result);
    return result;
}
// Brings angles just outside one turn back into it: -90 becomes 270 and 400 becomes 40. It shifts
// by a single turn, so -400 ends at -40. The small margins leave an angle such as -0.001 as it is,
// so rounding noise around zero does not jump to nearly 360.
Vector3 Quaternion::WrapEulerDegrees(Vector3 angles)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        const float angle = angles.get_Item(i);
        if (angle < -0.005729578f)
            angles.set_Item(i, angle + 360.0f);
        else if (angle > 359.99426f)
            angles.set_Item(i, angle - 360.0f);
    }
    return angles;
}
bool Quaternion::Equals(trx::Object* other) const
{
    const Quaternion* q = UnboxedAs<Quaternion>(other);
    return q != nullptr && SameFloats<Quaternion, 4>(*this, *q);
}
// Borrows Vector4's hash, so the component order and shifts stay the same for both types.
int32_t Quaternion::GetHashCode() const
{
    return Vector4{x, y, z, w}.GetHashCode();
}

// Applying a * b to a vector rotates by b first and then by a, so the operands cannot be swapped.
Quaternion operator*(Quaternion a, Quaternion b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Expands the quaternion into a rotation matrix and multiplies it by v; the doubled products are
// computed once and shared by the rows. It expects a unit quaternion and does not normalize. For q
// = (0, 0, 1, 0), a half turn about z, zZ is 2, so (1, 0, 0) becomes (-1, 0, 0).
Vector3 operator*(Quaternion q, Vector3 v)
{
    const float X = q.x * 2.0f, Y = q.y * 2.0f, Z = q.z * 2.0f;
    const float xX = q.x * X, yY = q.y * Y, zZ = q.z * Z;
    const float xY = q.x * Y, xZ = q.x * Z, yZ = q.y * Z;
    const float wX = q.w * X, wY = q.w * Y, wZ = q.w * Z;
    return {(1.0f - (yY + zZ)) * v.x + (xY - wZ) * v.y + (xZ + wY) * v.z,
            (xY + wZ) * v.x + (1.0f - (xX + zZ)) * v.y + (yZ - wX) * v.z,
            (xZ - wY) * v.x + (yZ + wX) * v.y + (1.0f - (xX + yY)) * v.z};
}
// Compares by dot product, which is close to 1 for two unit quaternions that nearly coincide. q
// and -q describe the same rotation but have a dot product of -1, so they count as different here.
bool operator!=(Quaternion a, Quaternion b)
{
    return Quaternion::Dot(a, b) <= 0.999998987f;
}

// ---- Matrix4x4 ----
Matrix4x4 Matrix4x4::identity()
{
    Matrix4x4 result;
    // Sets just the diagonal; the other twelve elements keep the values a default-constructed
    // matrix has, which must be zero for this to be the identity.
    result.m00 = result.m11 = result.m22 = result.m33 = 1.0f;
    return result;
}
// The index runs down the columns: index = row + 4 * column, so 12 is row 0 of column 3, the x
// translation m03. The range check keeps Data() from being read outside its 16 floats.
float Matrix4x4::get_Item(int32_t index) const
{
    if (index < 0 || index > 15)
        RaiseIndexOutOfRange("Invalid matrix index!");
    return Data()[index];
}
void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 15)
        RaiseIndexOutOfRange("Invalid matrix index!");
    Data()[index] = value;
}
// A column outside 0 to 3 raises on the first read, since 4 * i then falls outside 0 to 15.
Vector4 Matrix4x4::GetColumn(int32_t i) const
{
    return {get_Item(4 * i), get_Item(4 * i + 1), get_Item(4 * i + 2), get_Item(4 * i + 3)};
}
// Elements of one row lie four apart: row 1 goes to indexes 1, 5, 9 and 13. i must be 0 to 3.
void Matrix4x4::SetRow(int32_t i, Vector4 v)
{
    set_Item(i, v.x);
    set_Item(i + 4, v.y);
    set_Item(i + 8, v.z);
    set_Item(i + 12, v.w);
}
// Divides by w from the bottom row, which projection matrices need. With a bottom row of (0, 0, 0,
// 1), w is 1 and the result equals TransformPointAffine.
Vector3 Matrix4x4::TransformPoint(Vector3 p) const
{
    const Vector3 affine = TransformPointAffine(p);
    const float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
    return affine / w;
}
// Skips the bottom row and the division, so it matches TransformPoint just for matrices whose
// bottom row is (0, 0, 0, 1).
Vector3 Matrix4x4::TransformPointAffine(Vector3 p) const
{
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03,
            m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23};
}
// Leaves out the translation column, because a direction has no position. Scale in the matrix
// still applies, so a unit vector can come out with another length.
Vector3 Matrix4x4::TransformDirection(Vector3 v) const
{
    return {m00 * v.x + m01 * v.y + m02 * v.z,
            m10 * v.x + m11 * v.y + m12 * v.z,
            m20 * v.x + m21 * v.y + m22 * v.z};
}
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Matrix4x4 result;
    NORVA_CHECKED_CALL(Matrix4x4, INTERNAL_CALL_TRS)(position, rotation, scale, result);
    return result;
}
Matrix4x4 Matrix4x4::Inverse(Matrix4x4 matrix)
{
    Matrix4x4 result;
    NORVA_CHECKED_CALL(Matrix4x4, INTERNAL_CALL_Inverse)(matrix, result);
    return result;
}
bool Matrix4x4::Equals(trx::Object* other) const
{
    const Matrix4x4* o = UnboxedAs<Matrix4x4>(other);
    return o != nullptr && SameFloats<Matrix4x4, 16>(*this, *o);
}
// Applies Vector4's shift pattern once more, this time to the hashes of the four columns.
int32_t Matrix4x4::GetHashCode() const
{
    return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^ (GetColumn(3).GetHashCode() >> 1);
}

// The product applies b first and then a. It is built in a separate matrix, so a and b may be the
// same object or the one being assigned to.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Data()[r + 4 * k] * b.Data()[k + 4 * c];
            result.Data()[r + 4 * c] = sum;
        }
    return result;
}
// The tolerance holds for each column on its own, not for the matrix as a whole; Equals compares
// all 16 floats exactly.
bool operator==(const Matrix4x4& a, const Matrix4x4& b)
{
    for (int32_t c = 0; c < 4; ++c)
        if (!(a.GetColumn(c) == b.GetColumn(c)))
            return false;
    return true;
}

// ---- Mathf ----
float Mathf::Epsilon = FLT_MIN;

float Mathf::Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
float Mathf::Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
float Mathf::Tan(float f) { return static_cast<float>(std::tan(static_cast<double>(f))); }
// Inputs outside -1 to 1 give NaN, so callers that compute a cosine clamp it first, as
// Vector3::Angle does.
float Mathf::Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
float Mathf::Atan2(float y, float x) { return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))); }
float Mathf::Pow(float f, float p) { return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p))); }
// Changes base by dividing two natural logarithms, so Log(8, 2) is 3 up to rounding.
float Mathf::Log(float f, float base) { return static_cast<float>(std::log(static_cast<double>(f)) / std::log(static_cast<double>(base))); }
float Mathf::Sqrt(float f) { return std::sqrt(f); }
float Mathf::Abs(float f) { return std::fabs(f); }
int32_t Mathf::Abs(int32_t value)
{
    // The one int without a positive counterpart stays itself rather than
    // overflowing.
    return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}
float Mathf::Ceil(float f) { return std::ceil(f); }
float Mathf::Floor(float f) { return std::floor(f); }
float Mathf::Round(float f)
{
    // Doubles are needed for the + 0.5 below: for the largest float under 0.5, a float sum would
    // round up to 1 and the result would be 1 instead of 0.
    const double value = f;
    const double integral = std::trunc(value);
    const double fraction = value - integral;
    // The exact comparison works because widening a float to double, cutting off its fraction and
    // subtracting lose no bits here.
    if (fraction == 0.5 || fraction == -0.5)
    {
        const double away = integral + (value < 0.0 ? -1.0 : 1.0);
        return static_cast<float>(std::fmod(integral, 2.0) == 0.0 ? integral : away);
    }
    return static_cast<float>(value >= 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

namespace
{
// Float to int as the runtime converts: out-of-range and NaN give INT32_MIN
// instead of undefined behaviour.
int32_t ToInt32(float f)
{
    // The upper bound is strict because INT32_MAX has no exact float; the nearest one is
    // 2147483648, already too large. Negating the whole test also catches NaN, which fails both
    // comparisons.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(f);
}
} // namespace

int32_t Mathf::CeilToInt(float f) { return ToInt32(Ceil(f)); }
// Rounds before converting, since a bare cast cuts toward zero: -1.5 gives -2 here and -1 from
// CeilToInt.
int32_t Mathf::FloorToInt(float f) { return ToInt32(Floor(f)); }
int32_t Mathf::RoundToInt(float f) { return ToInt32(Round(f)); }
// A NaN value fails both tests and is returned as it is. If min is greater than max, a value below
// min returns min.
float Mathf::Clamp(float value, float min, float max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
int32_t Mathf::Clamp(int32_t value, int32_t min, int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
// Written so that NaN fails both comparisons and gives 1, unlike Clamp. The Lerp methods that
// clamp t here therefore treat a NaN t as the far end.
float Mathf::Clamp01(float f)
{
    if (f < 0.0f)
        return 0.0f;
    return f < 1.0f ? f : 1.0f;
}
// The inverse of a lerp: 15 between 10 and 20 gives 0.5, and so does 15 between 20 and 10. The
// test for a == b avoids a division by zero on an empty range.
float Mathf::Unlerp(float a, float b, float value)
{
    return a == b ? 0.0f : Clamp01((value - a) / (b - a));
}
// Floor, not truncation, keeps results of negative input within the range: with length 3, 7 gives
// 1 and -1 gives 2. length must not be zero.
float Mathf::Repeat(float t, float length)
{
    return t - Floor(t / length) * length;
}
// The tolerance grows with the larger magnitude: near 1000000 it is about 1, so 1000000 and
// 1000000.5 match. Against zero it shrinks along with the other value, so 0 and 1e-7 do not match.
// The Epsilon term keeps it above zero, so that 0 matches 0.
bool Mathf::Approximately(float a, float b)
{
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}
// Moves current toward target like a damped spring. velocity carries the motion from one call to
// the next, so the caller must keep it and pass the same variable back. With current 0, target 10,
// velocity 0, smoothTime 1, a large maxSpeed and deltaTime 0.5, it returns about 2.63 and leaves
// velocity at about 7.37.
float Mathf::SmoothApproach(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // The lower limit keeps the division below from hitting zero.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // Limits the speed by limiting the distance that drives the spring. With maxSpeed 10 and
    // smoothTime 0.5 the limit is 5, so from 0 toward 100 the change is -5 and the goal for this
    // step is 5.
    const float change = Clamp(current - target, -maxChange, maxChange);
    const float goal = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    float output = goal + (change + temp) * e;
    velocity = (velocity - omega * temp) * e;
    // True when the step has passed the target, from either side; the real target is tested here,
    // not the limited goal. Output is set before velocity, so their difference is 0 and, for a
    // positive deltaTime, the motion stops.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        velocity = (output - target) / deltaTime;
    }
    return output;
}
float Mathf::PerlinNoise(float x, float y)
{
    return NORVA_CHECKED_CALL(Mathf, PerlinNoise)(x, y);
}

// ---- Color and Color32 ----
Color Color::Lerp(Color a, Color b, float t)
{
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
bool Color::Equals(trx::Object* other) const
{
    const Color* c = UnboxedAs<Color>(other);
    return c != nullptr && SameFloats<Color, 4>(*this, *c);
}
Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color operator*(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
Color operator*(float f, Color c) { return c * f; }
// Takes its tolerance from the Vector4 comparison, so colors that differ by a rounding error still
// match.
bool operator==(Color a, Color b) { return a.ToVector4() == b.ToVector4(); }
bool operator!=(Color a, Color b) { return !(a == b); }

namespace
{
// Clamps before the cast, because converting a float outside the byte's range is undefined. The
// cast drops the fraction: 0.5 gives 127, and 1 gives 255.
uint8_t ByteOfChannel(float channel)
{
    return static_cast<uint8_t>(Mathf::Clamp01(channel) * 255.0f);
}
// Subtracts as signed integers so that a falling channel works: 200 to 100 at t = 0.5 gives 150. t
// must already be within 0 to 1, which Color32::Lerp ensures.
uint8_t LerpByte(uint8_t a, uint8_t b, float t)
{
    return static_cast<uint8_t>(static_cast<float>(a) + static_cast<float>(static_cast<int32_t>(b) - static_cast<int32_t>(a)) * t);
}
} // namespace

Color32 Color32::FromColor(Color c)
{
    return {ByteOfChannel(c.r), ByteOfChannel(c.g), ByteOfChannel(c.b), ByteOfChannel(c.a)};
}
Color Color32::ToColor() const
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
Color32 Color32::Lerp(Color32 a, Color32 b, float t)
{
    t = Mathf::Clamp01(t);
    return {LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t), LerpByte(a.a, b.a, t)};
}

// ---- Rect ----
void Rect::set_xMin(float value)
{
    width = (width + x) - value;
    x = value;
}
void Rect::set_yMin(float value)
{
    height = (height + y) - value;
    y = value;
}
// The left and top limits belong to the rectangle, the far ones do not, so a point on the border
// between two adjoining rectangles falls in one of them. A negative or zero size contains no
// point.
bool Rect::Contains(Vector2 p) const
{
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
}
// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool Rect::Overlaps(Rect other) const
{
    return other.get_xMax() > get_xMin() && other.get_xMin() < get_xMax() && other.get_yMax() > get_yMin() && other.get_yMin() < get_yMax();
}
// With allowInverse, negative sizes are flipped first; without it they go into the edge
// comparisons unchanged.
bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    if (!allowInverse)
        return Overlaps(other);
    return WithPositiveSize(*this).Overlaps(WithPositiveSize(other));
}
// Describes the same area with a positive size: x = 10 and width = -4 become x = 6 and width = 4.
// It changes its own by-value copy, so the caller's rectangle stays as it was.
Rect Rect::WithPositiveSize(Rect rect)
{
    if (rect.width < 0.0f)
    {
        const float right = rect.x + rect.width;
        rect.width = rect.x - right;
        rect.x = right;
    }
    if (rect.height < 0.0f)
    {
        const float top = rect.y + rect.height;
        rect.height = rect.y - top;
        rect.y = top;
    }
    return rect;
}
bool Rect::Equals(trx::Object* other) const
{
    const Rect* o = UnboxedAs<Rect>(other);
    return o != nullptr && SameFloats<Rect, 4>(*this, *o);
}
// Mixes the fields in the order x, width, y, height, which is not the order in which Equals walks
// them.
int32_t Rect::GetHashCode() const
{
    return FloatHash(x) ^ (FloatHash(width) << 2) ^ (FloatHash(y) >> 2) ^ (FloatHash(height) >> 1);
}
// Compares exactly, unlike the vector operators, so the slightest difference makes two rectangles
// unequal.
bool operator==(Rect a, Rect b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
bool operator!=(Rect a, Rect b) { return !(a == b); }

// ---- Bounds, Ray, Plane ----
void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    extents = (max - min) * 0.5f;
    center = min + extents;
}
// Both new corners are computed before SetMinMax writes anything, so neither is read from a
// half-updated box. A point already inside changes the box by no more than rounding.
void Bounds::Encapsulate(Vector3 point)
{
    SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
}
bool Bounds::Equals(trx::Object* other) const
{
    const Bounds* o = UnboxedAs<Bounds>(other);
    return o != nullptr && SameFloats<Bounds, 6>(*this, *o);
}
int32_t Bounds::GetHashCode() const
{
    return center.GetHashCode() ^ (extents.GetHashCode() << 2);
}
bool operator==(Bounds a, Bounds b) { return a.center == b.center && a.extents == b.extents; }
bool operator!=(Bounds a, Bounds b) { return !(a == b); }

// Sets distance so that Dot(normal, p) + distance is 0 for points on the plane. Normal (0, 2, 0)
// through (0, 3, 0) gives normal (0, 1, 0) and distance -3. The normalized normal has to be used
// for the dot product, or the distance would be scaled.
Plane Plane::Make(Vector3 normal, Vector3 point)
{
    Plane plane;
    plane.normal = Vector3::Normalize(normal);
    plane.distance = -Vector3::Dot(plane.normal, point);
    return plane;
}
// enter is measured in lengths of ray.direction. For normal (0, 1, 0) and distance -3, a ray from
// (0, 5, 0) along (0, -1, 0) has a = -1 and b = -2, so enter is 2. A plane behind the origin
// returns false but still leaves its negative distance in enter.
bool Plane::IntersectRay(Ray ray, float& enter) const
{
    const float a = Vector3::Dot(ray.direction, normal);
    const float b = -Vector3::Dot(ray.origin, normal) - distance;
    // A ray parallel to the plane makes a nearly zero, and dividing by it would give a huge or
    // undefined distance.
    if (Mathf::Approximately(a, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    enter = b / a;
    return enter > 0.0f;
}

// ---- Random ----
void Random::set_seed(int32_t seed)
{
    NORVA_CHECKED_CALL(Random, set_seed)(seed);
}
float Random::get_value()
{
    return NORVA_CHECKED_CALL(Random, get_value)();
}
float Random::Range(float min, float max)
{
    return NORVA_CHECKED_CALL(Random, Range)(min, max);
}
// The argument types choose the overload: integers go to the engine's RandomRangeInt, floats to
// its Range.
int32_t Random::Range(int32_t min, int32_t max)
{
    return NORVA_CHECKED_CALL(Random, RandomRangeInt)(min, max);
}

// ---- AnimationCurve ----
void AnimationCurve::Construct(trx::Array<Keyframe>* keys)
{
    NORVA_CHECKED_CALL(AnimationCurve, Init)(this, keys);
}
void AnimationCurve::Finalize()
{
    NORVA_CHECKED_CALL(AnimationCurve, Cleanup)(this);
}
float AnimationCurve::Evaluate(float time)
{
    return NORVA_CHECKED_CALL(AnimationCurve, Evaluate)(this, time);
}
trx::Array<Keyframe>* AnimationCurve::get_keys()
{
    // The call table declares a plain ArrayBase, so the element type is asserted by this cast and
    // not checked at run time.
    return static_cast<trx::Array<Keyframe>*>(NORVA_CHECKED_CALL(AnimationCurve, GetKeys)(this));
}
// The index goes to the engine as given, with no range check on this side.
Keyframe AnimationCurve::get_Item(int32_t index)
{
    Keyframe key;
    NORVA_CHECKED_CALL(AnimationCurve, INTERNAL_CALL_GetKey_Internal)(this, index, key);
    return key;
}
int32_t AnimationCurve::get_length()
{
    return NORVA_CHECKED_CALL(AnimationCurve, get_length)(this);
}

// ---- text ----
trx::String* Vector2::ToString() const
{
    // Passing &x with a count of 2 relies on y directly following x; the other float types print
    // themselves the same way.
    return FormatFloats("({0:F1}, {1:F1})", &x, 2);
}
trx::String* Vector3::ToString() const
{
    return FormatFloats("({0:F1}, {1:F1}, {2:F1})", &x, 3);
}
trx::String* Vector4::ToString() const
{
    return FormatFloats("({0:F1}, {1:F1}, {2:F1}, {3:F1})", &x, 4);
}
trx::String* Quaternion::ToString() const
{
    return FormatFloats("({0:F1}, {1:F1}, {2:F1}, {3:F1})", &x, 4);
}
// Reorders the column-wise storage so that the text reads row by row: m03 is at Data()[12] and
// goes to rows[3], the end of the first line.
trx::String* Matrix4x4::ToString() const
{
    float rows[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r * 4 + c] = Data()[r + 4 * c];
    return FormatFloats("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                        "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                        rows, 16);
}
trx::String* Color::ToString() const
{
    return FormatFloats("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", &r, 4);
}
trx::String* Color32::ToString() const
{
    // The channels are bytes, which FormatFloats cannot read, so each one is boxed separately.
    return trx::StringFormat("RGBA({0}, {1}, {2}, {3})", {Boxed(r), Boxed(g), Boxed(b), Boxed(a)});
}
trx::String* Rect::ToString() const
{
    return FormatFloats("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", &x, 4);
}
trx::String* Bounds::ToString() const
{
    return trx::StringFormat("Center: {0}, Extents: {1}", {Boxed(center), Boxed(extents)});
}
trx::String* Ray::ToString() const
{
    return trx::StringFormat("Origin: {0}, Dir: {1}", {Boxed(origin), Boxed(direction)});
}

// ---- UIVertex ----
static_assert(sizeof(UIVertex) == 60, "UIVertex crosses to the canvas renderer in the engine's layout");
Color32 UIVertex::s_DefaultColor = {255, 255, 255, 255};
Vector4 UIVertex::s_DefaultTangent = {1.0f, 0.0f, 0.0f, -1.0f};
// Values follow the member order: position, normal, color, uv0, uv1, tangent, or 12 + 12 + 4 + 8 +
// 8 + 16 = 60 bytes. Color and tangent repeat the two defaults above as literals, so a new default
// must be entered here as well.
UIVertex UIVertex::simpleVert = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {255, 255, 255, 255}, {0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, -1.0f}};

// ---- registration ----
void RegisterMathApi()
{
    using trx::RegisterClass;
    constexpr const char* kImage = kNorvaEngineImageName;
    constexpr uint32_t kVirtual = trx::kMethodPublic | trx::kMethodVirtual;
    // The strings are the names scripts see, and the member pointers tie them to the C++ fields,
    // so renaming a C++ member does not change the script name.
    RegisterClass<Vector2>(kImage, "NorvaEngine", "Vector2")
        .Method("ToString", &Vector2::ToString, kVirtual).Field("x", &Vector2::x).Field("y", &Vector2::y);
    RegisterClass<Vector3>(kImage, "NorvaEngine", "Vector3")
        .Method("ToString", &Vector3::ToString, kVirtual).Field("x", &Vector3::x).Field("y", &Vector3::y).Field("z", &Vector3::z);
    RegisterClass<Vector4>(kImage, "NorvaEngine", "Vector4")
        .Method("ToString", &Vector4::ToString, kVirtual)
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w);
    RegisterClass<Quaternion>(kImage, "NorvaEngine", "Quaternion")
        .Method("ToString", &Quaternion::ToString, kVirtual)
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w);
    RegisterClass<Matrix4x4>(kImage, "NorvaEngine", "Matrix4x4")
        .Method("ToString", &Matrix4x4::ToString, kVirtual)
        .Field("m00", &Matrix4x4::m00).Field("m10", &Matrix4x4::m10).Field("m20", &Matrix4x4::m20).Field("m30", &Matrix4x4::m30)
        .Field("m01", &Matrix4x4::m01).Field("m11", &Matrix4x4::m11).Field("m21", &Matrix4x4::m21).Field("m31", &Matrix4x4::m31)
        .Field("m02", &Matrix4x4::m02).Field("m12", &Matrix4x4::m12).Field("m22", &Matrix4x4::m22).Field("m32", &Matrix4x4::m32)
        .Field("m03", &Matrix4x4::m03).Field("m13", &Matrix4x4::m13).Field("m23", &Matrix4x4::m23).Field("m33", &Matrix4x4::m33);
    RegisterClass<Color>(kImage, "NorvaEngine", "Color")
        .Method("ToString", &Color::ToString, kVirtual)
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a);
    RegisterClass<Color32>(kImage, "NorvaEngine", "Color32")
        .Method("ToString", &Color32::ToString, kVirtual)
        .Field("r", &Color32::r)
        .Field("g", &Color32::g)
        .Field("b", &Color32::b)
        .Field("a", &Color32::a);
    // The script names differ from the C++ ones here: x and y are registered as m_XMin and m_YMin,
    // and the fields are private.
    RegisterClass<Rect>(kImage, "NorvaEngine", "Rect")
        .Method("ToString", &Rect::ToString, kVirtual)
        .Field("m_XMin", &Rect::x, trx::kFieldPrivate)
        .Field("m_YMin", &Rect::y, trx::kFieldPrivate)
        .Field("m_Width", &Rect::width, trx::kFieldPrivate)
        .Field("m_Height", &Rect::height, trx::kFieldPrivate);
    RegisterClass<Bounds>(kImage, "NorvaEngine", "Bounds")
        .Method("ToString", &Bounds::ToString, kVirtual)
        .Field("m_Center", &Bounds::center, trx::kFieldPrivate)
        .Field("m_Extents", &Bounds::extents, trx::kFieldPrivate);
    RegisterClass<Ray>(kImage, "NorvaEngine", "Ray")
        .Method("ToString", &Ray::ToString, kVirtual)
        .Field("m_Origin", &Ray::origin, trx::kFieldPrivate)
        .Field("m_Direction", &Ray::direction, trx::kFieldPrivate);
    RegisterClass<Plane>(kImage, "NorvaEngine", "Plane")
        .Field("m_Normal", &Plane::normal, trx::kFieldPrivate)
        .Field("m_Distance", &Plane::distance, trx::kFieldPrivate);
    RegisterClass<UIVertex>(kImage, "NorvaEngine", "UIVertex")
        .Field("position", &UIVertex::position)
        .Field("normal", &UIVertex::normal)
        .Field("color", &UIVertex::color)
        .Field("uv0", &UIVertex::uv0)
        .Field("uv1", &UIVertex::uv1)
        .Field("tangent", &UIVertex::tangent)
        .StaticField("s_DefaultColor", &UIVertex::s_DefaultColor, trx::kFieldPrivate)
        .StaticField("s_DefaultTangent", &UIVertex::s_DefaultTangent, trx::kFieldPrivate)
        .StaticField("simpleVert", &UIVertex::simpleVert, trx::kFieldPublic);
    RegisterClass<UICharInfo>(kImage, "NorvaEngine", "UICharInfo")
        .Field("cursorPos", &UICharInfo::cursorPos)
        .Field("charWidth", &UICharInfo::charWidth);
    RegisterClass<UILineInfo>(kImage, "NorvaEngine", "UILineInfo")
        .Field("startCharIdx", &UILineInfo::startCharIdx)
        .Field("height", &UILineInfo::height)
        .Field("topY", &UILineInfo::topY);
    // Scripts see Epsilon as init-only, though in C++ it is an ordinary static that Approximately
    // reads on each call.
    RegisterClass<Mathf>(kImage, "NorvaEngine", "Mathf").StaticField("Epsilon", &Mathf::Epsilon, trx::kFieldPublic | trx::kFieldInitOnly);
    RegisterClass<Random>(kImage, "NorvaEngine", "Random");
    RegisterClass<Keyframe>(kImage, "NorvaEngine", "Keyframe")
        .Field("m_Time", &Keyframe::m_Time, trx::kFieldPrivate)
        .Field("m_Value", &Keyframe::m_Value, trx::kFieldPrivate)
        .Field("m_InTangent", &Keyframe::m_InTangent, trx::kFieldPrivate)
        .Field("m_OutTangent", &Keyframe::m_OutTangent, trx::kFieldPrivate)
        .Constructor(&Keyframe::Construct)
        .Constructor(&Keyframe::ConstructWithTangents);
    // Finalizer() takes no method pointer; the class supplies its cleanup as Finalize above.
    RegisterClass<AnimationCurve>(kImage, "NorvaEngine", "AnimationCurve")
        .Field("m_Ptr", &AnimationCurve::m_Ptr, trx::kFieldPrivate)
        .Finalizer();
}
} // namespace NorvaEngine
