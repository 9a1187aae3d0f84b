#pragma once
// The internal calls of GameObject and Component: the one list both the
// script side and the engine's bodies
// (Runtime/Managed/GameObjectBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

#define NORVA_GAME_OBJECT_CALLS(X)                                                                                     \
    X(GameObject, Internal_CreateGameObject, "(NorvaEngine.GameObject,System.String)", void, trx::Object*, trx::String*) \
    X(GameObject, Internal_AddComponentWithType, "(System.Type)", trx::Object*, trx::Object*, trx::Object*)            \
    X(GameObject, GetComponent, "(System.Type)", trx::Object*, trx::Object*, trx::Object*)                             \
    X(GameObject, GetComponentFastPath, "(System.Type,System.IntPtr)", trx::Object*, trx::Object*, trx::Object*, void*) \
    X(GameObject, GetComponentInChildren, "(System.Type,System.Boolean)", trx::Object*, trx::Object*, trx::Object*, bool) \
    X(GameObject, GetComponentInParent, "(System.Type)", trx::Object*, trx::Object*, trx::Object*)                     \
    X(GameObject, GetComponentsInternal, "(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)", trx::Object*, trx::Object*, trx::Object*, bool, bool, bool, bool, trx::Object*) \
    X(GameObject, get_transform, "()", trx::Object*, trx::Object*)                                                     \
    X(GameObject, get_layer, "()", int32_t, trx::Object*)                                                              \
    X(GameObject, set_layer, "(System.Int32)", void, trx::Object*, int32_t)                                            \
    X(GameObject, SetActive, "(System.Boolean)", void, trx::Object*, bool)                                             \
    X(GameObject, get_activeSelf, "()", bool, trx::Object*)                                                            \
    X(GameObject, get_activeInHierarchy, "()", bool, trx::Object*)                                                     \
    X(GameObject, get_tag, "()", trx::String*, trx::Object*)                                                           \
    X(GameObject, set_tag, "(System.String)", void, trx::Object*, trx::String*)                                        \
    X(GameObject, FindGameObjectsWithTag, "(System.String)", trx::ArrayBase*, trx::String*)                            \
    X(GameObject, Find, "(System.String)", trx::Object*, trx::String*)                                                 \
    X(GameObject, SendMessage, "(System.String,System.Object,NorvaEngine.SendMessageOptions)", void, trx::Object*, trx::String*, trx::Object*, int32_t) \
    X(Component, get_transform, "()", trx::Object*, trx::Object*)                                                      \
    X(Component, get_gameObject, "()", trx::Object*, trx::Object*)                                                     \
    X(Component, GetComponent, "(System.String)", trx::Object*, trx::Object*, trx::String*)                            \
    X(Component, GetComponentFastPath, "(System.Type,System.IntPtr)", trx::Object*, trx::Object*, trx::Object*, void*) \
    X(Component, GetComponentsForListInternal, "(System.Type,System.Object)", void, trx::Object*, trx::Object*, trx::Object*) \
    X(Component, CompareTag, "(System.String)", bool, trx::Object*, trx::String*)                                      \
    X(Component, SendMessage, "(System.String,System.Object,NorvaEngine.SendMessageOptions)", void, trx::Object*, trx::String*, trx::Object*, int32_t) \
    X(Component, SendMessageUpwards, "(System.String,System.Object,NorvaEngine.SendMessageOptions)", void, trx::Object*, trx::String*, trx::Object*, int32_t) \
    X(Component, BroadcastMessage, "(System.String,System.Object,NorvaEngine.SendMessageOptions)", void, trx::Object*, trx::String*, trx::Object*, int32_t)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_GAME_OBJECT_CALLS)
