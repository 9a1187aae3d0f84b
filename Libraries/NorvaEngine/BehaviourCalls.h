/*
 * Lists the behaviour and coroutine calls as rows for a macro passed in as X, each pairing a
 * managed signature with the C++ types that must agree with it. Behaviour.cpp picks a row by class
 * and name alone, without the signature, so each pair appears once. That is why the forms without
 * a method name are called Internal_CancelInvokeAll and Internal_IsInvokingAll.
 */
#pragma once
// The internal calls of Behaviour, ManagedBehaviour and Coroutine: the one
// list both the script side (Behaviour.cpp) and the engine's bodies
// (Runtime/Managed/BehaviourBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Platform/Trevix/String.h"

// The first C++ type after the signature is the return type and the next one the instance. In the
// StartCoroutine_Auto_Internal row the three trx::Object* are thus the coroutine returned, the
// behaviour and the enumerator. An IEnumerator parameter is declared as trx::Object*, so callers
// convert the interface pointer first. InvokeRepeating shows the order of plain values: two
// System.Single match the two floats after the string.
#define NORVA_BEHAVIOUR_CALLS(X)                                                                                           \
    X(Behaviour, get_enabled, "()", bool, trx::Object*)                                                                    \
    X(Behaviour, set_enabled, "(System.Boolean)", void, trx::Object*, bool)                                                \
    X(Behaviour, get_isActiveAndEnabled, "()", bool, trx::Object*)                                                         \
    X(ManagedBehaviour, Invoke, "(System.String,System.Single)", void, trx::Object*, trx::String*, float)                  \
    X(ManagedBehaviour, InvokeRepeating, "(System.String,System.Single,System.Single)", void, trx::Object*, trx::String*, float, float) \
    X(ManagedBehaviour, CancelInvoke, "(System.String)", void, trx::Object*, trx::String*)                                 \
    X(ManagedBehaviour, Internal_CancelInvokeAll, "()", void, trx::Object*)                                                \
    X(ManagedBehaviour, IsInvoking, "(System.String)", bool, trx::Object*, trx::String*)                                   \
    X(ManagedBehaviour, Internal_IsInvokingAll, "()", bool, trx::Object*)                                                  \
    X(ManagedBehaviour, StartCoroutine_Auto_Internal, "(System.Collections.IEnumerator)", trx::Object*, trx::Object*, trx::Object*) \
    X(ManagedBehaviour, StartCoroutine, "(System.String,System.Object)", trx::Object*, trx::Object*, trx::String*, trx::Object*) \
    X(ManagedBehaviour, StopCoroutine, "(System.String)", void, trx::Object*, trx::String*)                                \
    X(ManagedBehaviour, StopCoroutineViaEnumerator_Auto, "(System.Collections.IEnumerator)", void, trx::Object*, trx::Object*) \
    X(ManagedBehaviour, StopCoroutine_Auto, "(NorvaEngine.Coroutine)", void, trx::Object*, trx::Object*)                   \
    X(ManagedBehaviour, StopAllCoroutines, "()", void, trx::Object*)                                                       \
    X(ManagedBehaviour, get_useGUILayout, "()", bool, trx::Object*)                                                        \
    X(ManagedBehaviour, set_useGUILayout, "(System.Boolean)", void, trx::Object*, bool)                                    \
    X(Coroutine, ReleaseCoroutine, "()", void, trx::Object*)

// Expands the rows into declarations, so it has to follow the list.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_BEHAVIOUR_CALLS)
