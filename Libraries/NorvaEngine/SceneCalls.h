/*
 * Lists the engine calls for loading assets and scenes in two tables, split by managed namespace,
 * and expands each with the declaring macro that fits it. The first table covers classes directly
 * in NorvaEngine, the second those in NorvaEngine.SceneManagement. A row has to sit in the table
 * of its class's namespace, because the class column itself names none.
 */
#pragma once
// The internal calls of Resources, Scene, SceneManager, AsyncOperation and
// ScriptableObject: the one list both the script side and the engine's bodies
// (Runtime/Managed/SceneBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

// System.Type arguments cross as plain trx::Object*. Note the order: Load takes the string first
// and the type second, GetBuiltinResource the reverse. AsyncOperation.InternalDestroy is the one
// instance method here, so its C++ types hold a receiver that the empty "()" does not show.
#define NORVA_SCENE_CALLS(X)                                                                                   \
    X(Resources, Load, "(System.String,System.Type)", trx::Object*, trx::String*, trx::Object*)                \
    X(Resources, GetBuiltinResource, "(System.Type,System.String)", trx::Object*, trx::Object*, trx::String*)  \
    X(Resources, UnloadUnusedAssets, "()", trx::Object*)                                                       \
    X(AsyncOperation, InternalDestroy, "()", void, trx::Object*)                                               \
    X(ScriptableObject, Internal_CreateScriptableObject, "(NorvaEngine.ScriptableObject)", void, trx::Object*) \
    X(ScriptableObject, CreateInstance, "(System.String)", trx::Object*, trx::String*)                         \
    X(ScriptableObject, CreateInstanceFromType, "(System.Type)", trx::Object*, trx::Object*)

// This plain form suits the list above; the scene management list below needs its own record macro
// to supply the longer prefix. That prefix ends in a dot so the class name can follow directly,
// giving NorvaEngine.SceneManagement.Scene. There a Scene& in the text is an int32_t& in C++, so
// the struct is handled as one 32-bit integer, the same type GetNameInternal takes.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_SCENE_CALLS)

#define NORVA_SCENE_MANAGEMENT_CALLS(X)                                                                                \
    X(Scene, GetNameInternal, "(System.Int32)", trx::String*, int32_t)                                                 \
    X(SceneManager, INTERNAL_CALL_GetActiveScene, "(NorvaEngine.SceneManagement.Scene&)", void, int32_t&)              \
    X(SceneManager, LoadSceneAsyncNameIndexInternal, "(System.String,System.Int32,System.Boolean,System.Boolean)", trx::Object*, trx::String*, int32_t, bool, bool)

#define NORVA_SCENE_MANAGEMENT_CALL_RECORD(Class, Method, ...) NORVA_INTERNAL_CALL_RECORD_IN("NorvaEngine.SceneManagement.", Class, Method, __VA_ARGS__)
NORVA_DECLARE_INTERNAL_CALLS_WITH(NORVA_SCENE_MANAGEMENT_CALLS, NORVA_SCENE_MANAGEMENT_CALL_RECORD)
