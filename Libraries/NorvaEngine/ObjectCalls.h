/*
 * Lists the native functions behind Object as an X-macro, one row per function, so that one table
 * can be expanded in several ways. A row holds the class, the member name, the managed parameter
 * list as text, the C++ return type and then the C++ argument types. The last line hands the whole
 * list to NORVA_DECLARE_INTERNAL_CALLS.
 */
#pragma once
// The internal calls of Object: the one list both the script side and the
// engine's bodies (Runtime/Managed/ObjectBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
// Forward declarations are enough here, because the rows use both types only as references.
struct Quaternion;
struct Vector3;
} // namespace NorvaEngine

// For an instance member the managed text leaves out the receiver, while the C++ types begin with
// it: get_name is "()" yet takes one trx::Object*, and set_name is "(System.String)" yet takes two
// arguments. Static members match one to one, as in DestroyImmediate with its object and bool.
// Managed enums travel as int32_t, as HideFlags does, and a System.Type as a plain trx::Object*. A
// change to a row has to keep its text and its C++ types in step.
#define NORVA_OBJECT_CALLS(X)                                                                                          \
    X(Object, Internal_CloneSingle, "(NorvaEngine.Object)", trx::Object*, trx::Object*)                                \
    X(Object, Internal_CloneSingleWithParent, "(NorvaEngine.Object,NorvaEngine.Transform,System.Boolean)", trx::Object*, trx::Object*, trx::Object*, bool) \
    X(Object, INTERNAL_CALL_Internal_InstantiateSingle, "(NorvaEngine.Object,NorvaEngine.Vector3&,NorvaEngine.Quaternion&)", trx::Object*, trx::Object*, Vector3&, Quaternion&) \
    X(Object, INTERNAL_CALL_Internal_InstantiateSingleWithParent, "(NorvaEngine.Object,NorvaEngine.Transform,NorvaEngine.Vector3&,NorvaEngine.Quaternion&)", trx::Object*, trx::Object*, trx::Object*, Vector3&, Quaternion&) \
    X(Object, GetOffsetOfInstanceIDInCPlusPlusObject, "()", int32_t)                                                   \
    X(Object, EnsureRunningOnMainThread, "()", void)                                                                   \
    X(Object, Destroy, "(NorvaEngine.Object,System.Single)", void, trx::Object*, float)                                \
    X(Object, DestroyObject, "(NorvaEngine.Object,System.Single)", void, trx::Object*, float)                          \
    X(Object, DestroyImmediate, "(NorvaEngine.Object,System.Boolean)", void, trx::Object*, bool)                       \
    X(Object, FindObjectsOfType, "(System.Type)", trx::ArrayBase*, trx::Object*)                                       \
    X(Object, FindSceneObjectsOfType, "(System.Type)", trx::ArrayBase*, trx::Object*)                                  \
    X(Object, FindObjectsOfTypeIncludingAssets, "(System.Type)", trx::ArrayBase*, trx::Object*)                        \
    X(Object, get_name, "()", trx::String*, trx::Object*)                                                              \
    X(Object, set_name, "(System.String)", void, trx::Object*, trx::String*)                                           \
    X(Object, get_hideFlags, "()", int32_t, trx::Object*)                                                              \
    X(Object, set_hideFlags, "(NorvaEngine.HideFlags)", void, trx::Object*, int32_t)                                   \
    X(Object, DontDestroyOnLoad, "(NorvaEngine.Object)", void, trx::Object*)                                           \
    X(Object, ToString, "()", trx::String*, trx::Object*)                                                              \
    X(Object, DoesObjectWithInstanceIDExist, "(System.Int32)", bool, int32_t)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_OBJECT_CALLS)
