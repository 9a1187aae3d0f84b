#pragma once
// The internal calls of Transform: the one list both the script side and the
// engine's bodies (Runtime/Managed/TransformBindings.cpp) are checked
// against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
struct Matrix4x4;
struct Quaternion;
struct Vector3;
} // namespace NorvaEngine

#define NORVA_TRANSFORM_CALLS(X)                                                                                       \
    X(Transform, INTERNAL_get_position, "(NorvaEngine.Vector3&)", void, trx::Object*, Vector3&)                        \
    X(Transform, INTERNAL_set_position, "(NorvaEngine.Vector3&)", void, trx::Object*, Vector3&)                        \
    X(Transform, INTERNAL_get_localPosition, "(NorvaEngine.Vector3&)", void, trx::Object*, Vector3&)                   \
    X(Transform, INTERNAL_set_localPosition, "(NorvaEngine.Vector3&)", void, trx::Object*, Vector3&)                   \
    X(Transform, INTERNAL_get_rotation, "(NorvaEngine.Quaternion&)", void, trx::Object*, Quaternion&)                  \
    X(Transform, INTERNAL_set_rotation, "(NorvaEngine.Quaternion&)", void, trx::Object*, Quaternion&)                  \
    X(Transform, INTERNAL_get_localRotation, "(NorvaEngine.Quaternion&)", void, trx::Object*, Quaternion&)             \
    X(Transform, INTERNAL_set_localRotation, "(NorvaEngine.Quaternion&)", void, trx::Object*, Quaternion&)             \
    X(Transform, INTERNAL_get_localScale, "(NorvaEngine.Vector3&)", void, trx::Object*, Vector3&)                      \
    X(Transform, INTERNAL_set_localScale, "(NorvaEngine.Vector3&)", void, trx::Object*, Vector3&)                      \
    X(Transform, get_parentInternal, "()", trx::Object*, trx::Object*)                                                 \
    X(Transform, set_parentInternal, "(NorvaEngine.Transform)", void, trx::Object*, trx::Object*)                      \
    X(Transform, SetParent, "(NorvaEngine.Transform,System.Boolean)", void, trx::Object*, trx::Object*, bool)          \
    X(Transform, INTERNAL_get_worldToLocalMatrix, "(NorvaEngine.Matrix4x4&)", void, trx::Object*, Matrix4x4&)          \
    X(Transform, INTERNAL_get_localToWorldMatrix, "(NorvaEngine.Matrix4x4&)", void, trx::Object*, Matrix4x4&)          \
    X(Transform, INTERNAL_CALL_TransformDirection, "(NorvaEngine.Transform,NorvaEngine.Vector3&,NorvaEngine.Vector3&)", void, trx::Object*, Vector3&, Vector3&) \
    X(Transform, INTERNAL_CALL_TransformPoint, "(NorvaEngine.Transform,NorvaEngine.Vector3&,NorvaEngine.Vector3&)", void, trx::Object*, Vector3&, Vector3&) \
    X(Transform, INTERNAL_CALL_InverseTransformPoint, "(NorvaEngine.Transform,NorvaEngine.Vector3&,NorvaEngine.Vector3&)", void, trx::Object*, Vector3&, Vector3&) \
    X(Transform, get_childCount, "()", int32_t, trx::Object*)                                                          \
    X(Transform, GetChild, "(System.Int32)", trx::Object*, trx::Object*, int32_t)                                      \
    X(Transform, SetAsFirstSibling, "()", void, trx::Object*)                                                          \
    X(Transform, SetAsLastSibling, "()", void, trx::Object*)                                                           \
    X(Transform, IsChildOf, "(NorvaEngine.Transform)", bool, trx::Object*, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_TRANSFORM_CALLS)
