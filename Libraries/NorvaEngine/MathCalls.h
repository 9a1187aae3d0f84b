/*
 * Holds one table of engine calls as a macro that applies a caller-supplied macro X to each row. A
 * row names the class and method, the script signature as text, and the C++ return and parameter
 * types, so both forms of a signature sit side by side. MathTypes.cpp includes the table and makes
 * its engine calls by class and method name.
 */
#pragma once
// The internal calls of Vector3, Quaternion, Matrix4x4, Mathf, Random,
// AnimationCurve, Gradient and RectOffset: the one list both the script side
// and the engine's bodies (Runtime/Managed/MathBindings.cpp) are checked
// against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
// Forward declarations are enough because the table uses these types by reference, which needs no
// complete type. A struct passed or returned by value in a new row could need its full definition.
struct Keyframe;
struct Matrix4x4;
struct Quaternion;
struct Vector3;
} // namespace NorvaEngine

// Two row shapes recur. Rows on structs pass them by reference and return void, with the result
// written through the last reference: Slerp's fourth parameter is its output. Rows for instance
// methods start their C++ parameters with a trx::Object* for the instance, which the script text
// leaves out: Evaluate is "(System.Single)" in script but takes an object and a float in C++.
// GetKey_Internal is the exception, since its text names the AnimationCurve too. Change the text
// and the C++ types of a row together.
#define NORVA_MATH_CALLS(X)                                                                                            \
    X(Vector3, INTERNAL_CALL_Slerp, "(NorvaEngine.Vector3&,NorvaEngine.Vector3&,System.Single,NorvaEngine.Vector3&)", void, Vector3&, Vector3&, float, Vector3&) \
    X(Quaternion, INTERNAL_CALL_LookRotation, "(NorvaEngine.Vector3&,NorvaEngine.Vector3&,NorvaEngine.Quaternion&)", void, Vector3&, Vector3&, Quaternion&) \
    X(Quaternion, INTERNAL_CALL_Lerp, "(NorvaEngine.Quaternion&,NorvaEngine.Quaternion&,System.Single,NorvaEngine.Quaternion&)", void, Quaternion&, Quaternion&, float, Quaternion&) \
    X(Quaternion, INTERNAL_CALL_Inverse, "(NorvaEngine.Quaternion&,NorvaEngine.Quaternion&)", void, Quaternion&, Quaternion&) \
    X(Quaternion, INTERNAL_CALL_Internal_ToEulerRad, "(NorvaEngine.Quaternion&,NorvaEngine.Vector3&)", void, Quaternion&, Vector3&) \
    X(Quaternion, INTERNAL_CALL_Internal_FromEulerRad, "(NorvaEngine.Vector3&,NorvaEngine.Quaternion&)", void, Vector3&, Quaternion&) \
    X(Matrix4x4, INTERNAL_CALL_Inverse, "(NorvaEngine.Matrix4x4&,NorvaEngine.Matrix4x4&)", void, Matrix4x4&, Matrix4x4&) \
    X(Matrix4x4, INTERNAL_CALL_TRS, "(NorvaEngine.Vector3&,NorvaEngine.Quaternion&,NorvaEngine.Vector3&,NorvaEngine.Matrix4x4&)", void, Vector3&, Quaternion&, Vector3&, Matrix4x4&) \
    X(Mathf, PerlinNoise, "(System.Single,System.Single)", float, float, float)                                        \
    X(Random, set_seed, "(System.Int32)", void, int32_t)                                                               \
    X(Random, get_value, "()", float)                                                                                  \
    X(Random, Range, "(System.Single,System.Single)", float, float, float)                                             \
    X(Random, RandomRangeInt, "(System.Int32,System.Int32)", int32_t, int32_t, int32_t)                                \
    X(AnimationCurve, Init, "(NorvaEngine.Keyframe[])", void, trx::Object*, trx::ArrayBase*)                           \
    X(AnimationCurve, Cleanup, "()", void, trx::Object*)                                                               \
    X(AnimationCurve, Evaluate, "(System.Single)", float, trx::Object*, float)                                         \
    X(AnimationCurve, get_length, "()", int32_t, trx::Object*)                                                         \
    X(AnimationCurve, INTERNAL_CALL_GetKey_Internal, "(NorvaEngine.AnimationCurve,System.Int32,NorvaEngine.Keyframe&)", void, trx::Object*, int32_t, Keyframe&) \
    X(AnimationCurve, GetKeys, "()", trx::ArrayBase*, trx::Object*)                                                    \
    X(Gradient, Init, "()", void, trx::Object*)                                                                        \
    X(Gradient, Cleanup, "()", void, trx::Object*)                                                                     \
    X(RectOffset, Init, "()", void, trx::Object*)                                                                      \
    X(RectOffset, Cleanup, "()", void, trx::Object*)                                                                   \
    X(RectOffset, get_left, "()", int32_t, trx::Object*)                                                               \
    X(RectOffset, set_left, "(System.Int32)", void, trx::Object*, int32_t)                                             \
    X(RectOffset, get_right, "()", int32_t, trx::Object*)                                                              \
    X(RectOffset, set_right, "(System.Int32)", void, trx::Object*, int32_t)                                            \
    X(RectOffset, get_top, "()", int32_t, trx::Object*)                                                                \
    X(RectOffset, set_top, "(System.Int32)", void, trx::Object*, int32_t)                                              \
    X(RectOffset, get_bottom, "()", int32_t, trx::Object*)                                                             \
    X(RectOffset, set_bottom, "(System.Int32)", void, trx::Object*, int32_t)                                           \
    X(RectOffset, get_horizontal, "()", int32_t, trx::Object*)                                                         \
    X(RectOffset, get_vertical, "()", int32_t, trx::Object*)

// Names in the table are looked up at this expansion, not at the #define, so the forward
// declarations have to come first. A line comment inside the table would swallow the rows after
// it, because the backslashes join them all into one line.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_MATH_CALLS)
