// Native bodies of the script API's maths: vector and quaternion
// interpolation, Euler conversion, look rotation, matrix inversion and TRS,
// gradient noise, the shared random generator, AnimationCurve, Gradient and
// RectOffset. Value types arrive by reference in the engine's own layouts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/NorvaEngine/MathCalls.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Rand.h"
#include "Runtime/core/math/RectOffset.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/shaders/PerlinNoise.h"

namespace
{
// Lengths at or below this count as zero where a vector or quaternion is about to be divided by
// its length.
constexpr float kVectorEpsilon = 1e-5f;

// Limits t to 0..1: -0.5 gives 0, 1.5 gives 1. A NaN fails both comparisons and comes back as NaN.
float ClampInterpolant(float t)
{
    return t < 0.0f ? 0.0f : std::min(t, 1.0f);
}

// One xorshift128 step of the shared generator.
uint32_t NextRandom()
{
    // The state is shared by all the Random calls here, so each draw shifts the sequence the
    // others see. A state of four zero words would yield zero for ever.
    Rand& r = GetScriptingRand();
    const uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    return r.w;
}

float NextRandomFloat()
{
    return static_cast<float>(NextRandom() & 0x7FFFFFu) * 1.19209304e-07f;
}

// A value holder's handle field: the address of its native record.
intptr_t* HandleField(ScriptingObjectPtr self, const char* name)
{
    if (self == nullptr)
        return nullptr;
    // Looked up by name on the object's actual class at each call; a null result means that the
    // class has no such field.
    const trx::Field* field = FindManagedField(self->GetClass(), name);
    if (field == nullptr)
        return nullptr;
    // The offset counts from the start of the object, so it is added to the object's own address.
    return reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(self) + GetManagedFieldOffset(field));
}

intptr_t* CurveHandleField(ScriptingObjectPtr self)
{
    return HandleField(self, "m_Ptr");
}

// Makes the holder's record; a holder without its handle field is no holder.
template<class Native>
void InitHolder(ScriptingObjectPtr self, const char* handleName)
{
    // The field is found before anything is allocated, so a raise here leaves no record behind.
    intptr_t* handle = HandleField(self, handleName);
    if (handle == nullptr)
        RaiseNullReferenceException("GetRef");
    *handle = reinterpret_cast<intptr_t>(new Native());
}

// Frees the holder's record; cleared, so a second release finds nothing.
template<class Native>
void CleanupHolder(ScriptingObjectPtr self, const char* handleName)
{
    intptr_t* handle = HandleField(self, handleName);
    // A null object, a class without the field and a holder already released all end here quietly;
    // unlike the accessors, release does not raise.
    if (handle == nullptr || *handle == 0)
        return;
    // Finalisers call this; the record belongs to the main thread.
    void* record = reinterpret_cast<void*>(*handle);
    *handle = 0;
    // The record travels as a bare pointer; the lambda restores its type, so that delete runs the
    // destructor of Native. It captures nothing and so can be passed as a plain function pointer.
    ReleaseOnMainThread([](void* owned) { delete static_cast<Native*>(owned); }, record);
}

constexpr const char* kRectOffsetHandle = "nativeHandle";

RectOffset& RectOffsetOrThrow(ScriptingObjectPtr self)
{
    // Zero is what cleanup leaves in the handle, so using a released holder raises in the script
    // instead of reading freed memory. CurveOrThrow works the same way.
    intptr_t* handle = HandleField(self, kRectOffsetHandle);
    if (handle == nullptr || *handle == 0)
        RaiseNullReferenceException("GetRef");
    return *reinterpret_cast<RectOffset*>(*handle);
}

AnimationCurve& CurveOrThrow(ScriptingObjectPtr self)
{
    intptr_t* handle = CurveHandleField(self);
    if (handle == nullptr || *handle == 0)
        RaiseNullReferenceException("GetRef");
    return *reinterpret_cast<AnimationCurve*>(*handle);
}
} // namespace

void Vector3_CUSTOM_INTERNAL_CALL_Slerp(Vector3f& a, Vector3f& b, float t, Vector3f& result)
{
    result = Vector3Slerp(a, b, ClampInterpolant(t));
}

void Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(Vector3f& forward, Vector3f& upwards, Quaternionf& result)
{
    // The value left for a zero forward vector, where the steps below find no direction to turn
    // to.
    result = Quaternionf::Identity();
    if (LookRotationToQuaternion(forward, upwards, result))
        return;
    // No rotation came from the two vectors together, so upwards is dropped and the shortest turn
    // from +Z to forward is used. The length test comes before the division: a near-zero forward
    // is only logged.
    const float length = Magnitude(forward);
    if (length > kVectorEpsilon)
        result = FromToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), forward / length);
    else
        LogStringMsg("Look rotation viewing vector is zero");
}

void Quaternion_CUSTOM_INTERNAL_CALL_Lerp(Quaternionf& a, Quaternionf& b, float t, Quaternionf& result)
{
    t = ClampInterpolant(t);
    // q and -q are the same rotation, so b is negated when it lies on the far side, and the blend
    // takes the shorter way. With a = (0,0,0,1) and b = (0,0,0,-1) the dot is -1, the target
    // becomes a, and the result is a; without the flip the midpoint would have no length to
    // normalise.
    const Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    result = Normalize(a + (target - a) * t);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Inverse(Quaternionf& rotation, Quaternionf& result)
{
    // The conjugate equals the inverse for a unit quaternion only. Nothing is normalised here, so
    // the rotation must already have length 1.
    result = Conjugate(rotation);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(Quaternionf& rotation, Vector3f& result)
{
    // Scaled to unit length first, as the conversion expects a rotation. A quaternion shorter than
    // the epsilon, such as all zeros, is read as identity instead of being divided by almost
    // nothing.
    const float length = Magnitude(rotation);
    const Quaternionf unit = length < kVectorEpsilon ? Quaternionf::Identity() : rotation / length;
    result = QuaternionToEuler(unit, kOrderZXY);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(Vector3f& euler, Quaternionf& result)
{
    // The same axis order as in Internal_ToEulerRad; the two must change together, or angles would
    // not survive a round trip.
    result = EulerToQuaternion(euler, kOrderZXY);
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(Matrix4x4f& matrix, Matrix4x4f& result)
{
    // Both parameters are references to the same type, so a script may pass one matrix as source
    // and result; the copy keeps the source intact while the result is written.
    const Matrix4x4f copy = matrix;
    // A matrix with no inverse gives all zeros, not a partly computed result.
    if (!Matrix4x4f::Invert_Full(copy, result))
        std::memset(&result, 0, sizeof(result));
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(Vector3f& position, Quaternionf& rotation, Vector3f& scale, Matrix4x4f& result)
{
    result.SetTRS(position, rotation, scale);
    // Sets the last row to 0, 0, 0, 1, so the result is affine whatever SetTRS left there.
    result.Get(3, 0) = result.Get(3, 1) = result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
}

float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    // Shifts and scales the raw noise: -0.69 becomes 0 and 0.793 becomes 1, since 0.793 + 0.69 =
    // 1.483. Nothing clamps it, so raw values beyond those two land outside 0..1. The absolute
    // values mirror the pattern about both axes: (-2, 3) equals (2, 3).
    return (PerlinNoise2D(std::fabs(x), std::fabs(y)) + 0.69f) / 1.483f;
}

void Random_CUSTOM_set_seed(int32_t seed)
{
    // Negative seeds are valid and keep their bits: -1 seeds with 4294967295.
    GetScriptingRand().SetSeed(static_cast<uint32_t>(seed));
}

float Random_CUSTOM_get_value()
{
    return NextRandomFloat();
}

float Random_CUSTOM_Range(float min, float max)
{
    const float f = NextRandomFloat();
    // The factor weighs min, not max: f = 0 gives max and f = 1 gives min. For 2 to 10 with f =
    // 0.25 the result is 0.5 + 7.5 = 8. Swapping the weights would change what a given seed
    // produces.
    return f * min + (1.0f - f) * max;
}

int32_t Random_CUSTOM_RandomRangeInt(int32_t min, int32_t max)
{
    // Avoids a remainder by zero below, and takes no number from the generator.
    if (min == max)
        return min;
    const uint32_t r = NextRandom();
    // max itself is not returned: for -3 to 4 the span is 7, and r = 10 gives -3 + 3 = 0. The
    // unsigned arithmetic lets the span exceed the int range, as between the smallest and largest
    // int.
    if (min < max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) + r % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    // With the bounds reversed it counts down from min, and max is again left out: for 5 to 2, r =
    // 7 gives 5 - 1 = 4.
    return static_cast<int32_t>(static_cast<uint32_t>(min) - r % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
}

void AnimationCurve_CUSTOM_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    intptr_t* handle = CurveHandleField(self);
    if (handle == nullptr)
        RaiseNullReferenceException("GetRef");
    AnimationCurve* curve = new AnimationCurve();
    *handle = reinterpret_cast<intptr_t>(curve);

    dynamic_array<Keyframe>& stored = curve->GetKeys();
    // A null array is accepted and makes a curve without keys.
    const int64_t count = keys != nullptr ? GetManagedArrayLengthUnchecked(keys) : 0;
    stored.clear();
    if (count > 0)
    {
        // The elements are copied as they lie, so the script's keyframe struct must match Keyframe
        // in size and field order.
        const Keyframe* first = static_cast<const Keyframe*>(GetManagedArrayElementPtr(keys, 0, sizeof(Keyframe)));
        stored.assign(first, first + count);
    }
    // Dropped before the sort, so the comparison by time sees just the keys that are kept.
    curve->RemoveInvalidKeys();
    curve->InvalidateCache();
    std::sort(stored.begin(), stored.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // Called again because the sort moved keys through the direct reference, which the curve
    // itself cannot notice.
    curve->InvalidateCache();
}

void AnimationCurve_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    intptr_t* handle = CurveHandleField(self);
    if (handle == nullptr || *handle == 0)
        return;
    // Cleared first, so a second release or a late call finds no curve
    // instead of freed memory; the finaliser hands the curve to the main
    // thread, which owns it.
    void* record = reinterpret_cast<void*>(*handle);
    *handle = 0;
    ReleaseOnMainThread([](void* curve) { delete static_cast<AnimationCurve*>(curve); }, record);
}

float AnimationCurve_CUSTOM_Evaluate(ScriptingObjectPtr self, float time)
{
    return CurveOrThrow(self).Evaluate(time);
}

int32_t AnimationCurve_CUSTOM_get_length(ScriptingObjectPtr self)
{
    return CurveOrThrow(self).GetKeyCount();
}

void AnimationCurve_CUSTOM_INTERNAL_CALL_GetKey_Internal(ScriptingObjectPtr self, int32_t index, Keyframe& result)
{
    // Tested before the curve is fetched, so a negative index raises the range error even on a
    // released curve.
    if (index < 0)
        RaiseIndexOutOfRangeException("GetKey");
    const AnimationCurve& curve = CurveOrThrow(self);
    if (index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("GetKey");
    std::memcpy(&result, &curve.GetKey(index), sizeof(Keyframe));
}

ScriptingArrayPtr AnimationCurve_CUSTOM_GetKeys(ScriptingObjectPtr self)
{
    const AnimationCurve& curve = CurveOrThrow(self);
    const int count = curve.GetKeyCount();
    // The script gets its own copy; changing its elements does not touch the curve.
    ScriptingArrayPtr keys = NewManagedArray(GetCoreScriptingClasses().keyframe, count);
    if (keys != nullptr && count > 0)
        std::memcpy(GetManagedArrayElementPtr(keys, 0, sizeof(Keyframe)), curve.GetKeys().data(), static_cast<size_t>(count) * sizeof(Keyframe));
    return keys;
}

void Gradient_CUSTOM_Init(ScriptingObjectPtr self)
{
    InitHolder<Gradient>(self, "m_Ptr");
}

void Gradient_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    CleanupHolder<Gradient>(self, "m_Ptr");
}

void RectOffset_CUSTOM_Init(ScriptingObjectPtr self)
{
    InitHolder<RectOffset>(self, kRectOffsetHandle);
}

void RectOffset_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    CleanupHolder<RectOffset>(self, kRectOffsetHandle);
}

// These accessors hold no values of their own: each goes to the native record, and raises if the
// holder is null or already released.
int32_t RectOffset_CUSTOM_get_left(ScriptingObjectPtr self) { return RectOffsetOrThrow(self).m_Left; }
void RectOffset_CUSTOM_set_left(ScriptingObjectPtr self, int32_t value) { RectOffsetOrThrow(self).m_Left = value; }
int32_t RectOffset_CUSTOM_get_right(ScriptingObjectPtr self) { return RectOffsetOrThrow(self).m_Right; }
void RectOffset_CUSTOM_set_right(ScriptingObjectPtr self, int32_t value) { RectOffsetOrThrow(self).m_Right = value; }
int32_t RectOffset_CUSTOM_get_top(ScriptingObjectPtr self) { return RectOffsetOrThrow(self).m_Top; }
void RectOffset_CUSTOM_set_top(ScriptingObjectPtr self, int32_t value) { RectOffsetOrThrow(self).m_Top = value; }
int32_t RectOffset_CUSTOM_get_bottom(ScriptingObjectPtr self) { return RectOffsetOrThrow(self).m_Bottom; }
void RectOffset_CUSTOM_set_bottom(ScriptingObjectPtr self, int32_t value) { RectOffsetOrThrow(self).m_Bottom = value; }

// Sums wrap as 32-bit integers do.
int32_t RectOffset_CUSTOM_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffset& offset = RectOffsetOrThrow(self);
    // Added as unsigned because signed overflow is undefined in C++: 2147483647 + 1 comes out as
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(offset.m_Left) + static_cast<uint32_t>(offset.m_Right));
}

int32_t RectOffset_CUSTOM_get_vertical(ScriptingObjectPtr self)
{
    const RectOffset& offset = RectOffsetOrThrow(self);
    return static_cast<int32_t>(static_cast<uint32_t>(offset.m_Top) + static_cast<uint32_t>(offset.m_Bottom));
}

InternalCallBindingTable GetMathBindings()
{
    // Static, so the pointer in the returned table stays valid after the call.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_MATH_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
