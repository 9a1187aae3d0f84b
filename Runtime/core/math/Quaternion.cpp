/*
 * Converts rotations between quaternions, matrices and Euler angles, and interpolates between
 * quaternions. Matrices are the common ground: rotating a vector, looking along a direction and
 * turning one vector onto another all build a 3x3 matrix first, and the last two then pass it to
 * MatrixToQuaternion. The Euler functions work in radians and must agree on what each
 * RotationOrder means, so a change to one switch needs the matching change in the other. No state
 * is shared between calls.
 */
#include "Runtime/core/math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Matrix4x4.h"

// Builds the whole matrix on each call, so code that rotates many vectors by one quaternion does
// less work by converting once and reusing the matrix.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m.MultiplyVector3(v);
}

namespace
{
// The nine rotation values of a quaternion, shared by the 3x3 and 4x4 forms.
template<class Matrix>
void WriteRotation(const Quaternionf& q, Matrix& out)
{
    // The diagonal form 1 - 2(yy + zz) holds only for unit length; other lengths give a matrix
    // that is no pure rotation. A quarter turn about z has z = w = 0.7071, so element (0, 0) is 0
    // and (1, 0) is 1.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    out.Get(0, 0) = 1.0f - (q.y * y2 + q.z * z2);
    out.Get(1, 0) = q.x * y2 + q.w * z2;
    out.Get(2, 0) = q.x * z2 - q.w * y2;
    out.Get(0, 1) = q.x * y2 - q.w * z2;
    out.Get(1, 1) = 1.0f - (q.x * x2 + q.z * z2);
    out.Get(2, 1) = q.y * z2 + q.w * x2;
    out.Get(0, 2) = q.x * z2 + q.w * y2;
    out.Get(1, 2) = q.y * z2 - q.w * x2;
    out.Get(2, 2) = 1.0f - (q.x * x2 + q.y * y2);
}

float AsinClamped(float v)
{
    // Rounding can push a sine slightly past 1, for which asin returns NaN; the clamp turns that
    // into exactly 90 degrees.
    return static_cast<float>(std::asin(std::clamp(static_cast<double>(v), -1.0, 1.0)));
}

// Compared with half the sine of the middle angle: 2 x 0.499999 = 0.999998, so the lock case
// starts about 0.11 degrees short of 90.
const float kLockThreshold = 0.499999f;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    WriteRotation(q, out);
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(0, 3) = 0.0f;
    out.Get(1, 3) = 0.0f;
    out.Get(2, 3) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    WriteRotation(q, out);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation the trace is 4ww - 1, so a positive trace means |w| is above 0.5 and dividing
    // by s is well conditioned. The identity has trace 3, s = 2 and w = 1.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Build from the largest diagonal element so that s stays well away from 0.
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(0, 0) < m.Get(1, 1) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // i, j and k stay in cyclic order (2 gives 0, then 1), which keeps the sign of the
        // difference used for w right.
        const int j = kNext[i];
        const int k = kNext[j];
        // A half turn about x has diagonal 1, -1, -1: i is 0, s is sqrt(4) = 2, x becomes 1 and w
        // becomes 0.
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    out = Normalize(q);
}

Quaternionf EulerToQuaternion(const Vector3f& euler, RotationOrder order)
{
    // A quaternion stores the sine and cosine of half the turn, hence the halved angles.
    const float hx = euler.x * 0.5f, hy = euler.y * 0.5f, hz = euler.z * 0.5f;
    const Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    const Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    const Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));

    // The last-applied axis is on the left.
    Quaternionf result;
    switch (order)
    {
        case kOrderXYZ: MultiplyQuaternions3(qz, qy, qx, result); break;
        case kOrderXZY: MultiplyQuaternions3(qy, qz, qx, result); break;
        case kOrderYZX: MultiplyQuaternions3(qx, qz, qy, result); break;
        case kOrderYXZ: MultiplyQuaternions3(qz, qx, qy, result); break;
        case kOrderZXY: MultiplyQuaternions3(qy, qx, qz, result); break;
        case kOrderZYX: MultiplyQuaternions3(qx, qy, qz, result); break;
        // An unknown order gives no rotation.
        default: result = Quaternionf::Identity(); break;
    }
    return result;
}

Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // These are halves of off-diagonal matrix elements or their negatives: 2B is element (1, 0),
    // 2D is (2, 0), and U is -D. That is why the cases below double them, and why a lock term
    // peaks at 0.5.
    const float A = x * z + y * w;
    const float B = x * y + z * w;
    const float C = z * w - x * y;
    const float D = x * z - y * w;
    const float I = x * w - y * z;
    const float K = y * z - x * w;
    const float L = y * z + x * w;
    const float N = x * y - z * w;
    const float U = y * w - x * z;
    const float ww = w * w, xx = x * x, yy = y * y, zz = z * z;
    const float R00 = ww + xx - yy - zz;
    const float R11 = ww + yy - xx - zz;
    const float R22 = ww + zz - xx - yy;

    // The middle axis comes from asin; at |lock term| near 0.5 it reaches
    // +-90 degrees and the outer two axes coincide, so the first-applied one
    // is set to 0 and the last-applied one takes the whole remaining turn.
    Vector3f e;
    switch (order)
    {
        case kOrderXYZ:
            e.y = AsinClamped(-2.0f * D);
            if (std::fabs(D) > kLockThreshold)
            {
                e.x = 0.0f;
                // Here x and z turn about the same line, so the usual atan2 arguments would all be
                // close to 0. These products stay usable: for a pure z turn c after y = 90 degrees
                // they equal sin(c)/4 and cos(c)/4.
                e.z = std::atan2(D * I + L * A, I * L - A * D);
            }
            else
            {
                // A quarter turn about z has B = 0.5 and R00 = 0, so z is atan2(1, 0), or 90
                // degrees, while x and y come out as 0.
                e.x = std::atan2(2.0f * L, R22);
                e.z = std::atan2(2.0f * B, R00);
            }
            break;
        case kOrderXZY:
            e.z = AsinClamped(2.0f * B);
            if (std::fabs(B) > kLockThreshold)
            {
                e.x = 0.0f;
                e.y = std::atan2(B * L + I * N, I * L - B * N);
            }
            else
            {
                e.x = std::atan2(2.0f * I, R11);
                e.y = std::atan2(2.0f * U, R00);
            }
            break;
        case kOrderYZX:
            e.z = AsinClamped(-2.0f * N);
            if (std::fabs(N) > kLockThreshold)
            {
                e.y = 0.0f;
                e.x = std::atan2(N * U + A * B, A * U - B * N);
            }
            else
            {
                e.x = std::atan2(2.0f * L, R11);
                e.y = std::atan2(2.0f * A, R00);
            }
            break;
        case kOrderYXZ:
            e.x = AsinClamped(2.0f * L);
            if (std::fabs(L) > kLockThreshold)
            {
                e.y = 0.0f;
                e.z = std::atan2(L * A + U * K, A * U - L * K);
            }
            else
            {
                e.y = std::atan2(2.0f * U, R22);
                e.z = std::atan2(2.0f * C, R11);
            }
            break;
        case kOrderZXY:
            e.x = AsinClamped(-2.0f * K);
            if (std::fabs(K) > kLockThreshold)
            {
                e.z = 0.0f;
                e.y = std::atan2(B * L + I * N, I * L - B * N);
            }
            else
            {
                e.y = std::atan2(2.0f * A, R22);
                e.z = std::atan2(2.0f * B, R11);
            }
            break;
        case kOrderZYX:
            e.y = AsinClamped(2.0f * A);
            if (std::fabs(A) > kLockThreshold)
            {
                e.z = 0.0f;
                e.x = std::atan2(A * B + C * D, C * B - A * D);
            }
            else
            {
                e.x = std::atan2(2.0f * I, R22);
                e.z = std::atan2(2.0f * C, R00);
            }
            break;
        default:
            break;
    }
    return e;
}

Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    // Take the shorter arc: q and -q are the same rotation.
    Quaternionf target = b;
    float d = Dot(a, b);
    if (d < 0.0f)
    {
        // Flipping the target means that t = 1 can return -b, so compare results as rotations, not
        // by component.
        target = -b;
        d = -d;
    }

    // 0.95 is about 18 degrees between the quaternions, or 36 degrees of rotation. At d = 0.5 and
    // t = 0.5, theta is 60 degrees and both weights are sin(30)/sin(60) = 0.577.
    if (d < 0.95f)
    {
        const float theta = std::acos(d);
        return (a * std::sin((1.0f - t) * theta) + target * std::sin(t * theta)) / std::sin(theta);
    }
    // Nearly equal: sin(theta) is too small to divide by, so blend and renormalise.
    return Normalize(a + (target - a) * t);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    // Written only after the matrix has been built, so a failure leaves the caller's value alone.
    MatrixToQuaternion(m, out);
    return true;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(from, to, m);
    Quaternionf q;
    // Normalizes its result, so small rounding errors in the matrix don't leave q off unit length.
    MatrixToQuaternion(m, q);
    return q;
}
