/*
 * Lists the internal calls of four classes as X-macro rows and declares them all with the single
 * macro use at the end. Each row states one call twice, as managed signature text and as C++
 * types, and the wrappers in PlayerPrefs.cpp reach the calls by these class and method names.
 */
#pragma once
// The internal calls of PlayerPrefs, SystemInfo, LayerMask and TextAsset: the
// one list both the script side and the engine's bodies
// (Runtime/Managed/PlayerPrefsBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

// Columns are class, method, managed signature, C++ return type, then C++ parameter types.
// System.Single pairs with float and System.String with trx::String*. Only the TextAsset row is an
// instance call, so it has a trx::Object* receiver that its "()" signature does not show.
#define NORVA_PLAYER_PREFS_CALLS(X)                                                                      \
    X(PlayerPrefs, TrySetInt, "(System.String,System.Int32)", bool, trx::String*, int32_t)               \
    X(PlayerPrefs, TrySetFloat, "(System.String,System.Single)", bool, trx::String*, float)              \
    X(PlayerPrefs, TrySetSetString, "(System.String,System.String)", bool, trx::String*, trx::String*)   \
    X(PlayerPrefs, GetInt, "(System.String,System.Int32)", int32_t, trx::String*, int32_t)               \
    X(PlayerPrefs, GetFloat, "(System.String,System.Single)", float, trx::String*, float)                \
    X(PlayerPrefs, GetString, "(System.String,System.String)", trx::String*, trx::String*, trx::String*) \
    X(PlayerPrefs, HasKey, "(System.String)", bool, trx::String*)                                        \
    X(PlayerPrefs, DeleteKey, "(System.String)", void, trx::String*)                                     \
    X(PlayerPrefs, DeleteKeysWithPrefix, "(System.String)", int32_t, trx::String*)                       \
    X(PlayerPrefs, DeleteAll, "()", void)                                                                \
    X(PlayerPrefs, Save, "()", void)                                                                     \
    X(PlayerPrefs, WasDamagedStoreMovedAside, "()", bool)                                                \
    X(SystemInfo, get_operatingSystemFamily, "()", int32_t)                                              \
    X(SystemInfo, get_graphicsShaderLevel, "()", int32_t)                                                \
    X(SystemInfo, get_supportsRenderTextures, "()", bool)                                                \
    X(SystemInfo, get_supportsImageEffects, "()", bool)                                                  \
    X(SystemInfo, get_supports3DTextures, "()", bool)                                                    \
    X(SystemInfo, get_supportsComputeShaders, "()", bool)                                                \
    X(SystemInfo, SupportsRenderTextureFormat, "(NorvaEngine.RenderTextureFormat)", bool, int32_t)       \
    X(SystemInfo, get_maxRenderTextureSize, "()", int32_t)                                              \
    X(LayerMask, NameToLayer, "(System.String)", int32_t, trx::String*)                                  \
    X(TextAsset, get_text, "()", trx::String*, trx::Object*)

// Uses the plain declaring macro, with no record macro of its own as PlayablesCalls.h needs for
// its nested namespace.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_PLAYER_PREFS_CALLS)
