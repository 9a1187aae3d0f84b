/*
 * Lists the engine calls behind the legacy animation, animator and controller classes as a macro
 * table, then expands the table into declarations. One row fixes both names and types of a call,
 * so changing a row changes what its callers and its body have to match.
 */
#pragma once
// The internal calls of the legacy Animation component and the Animator: the one list both the
// script side (Animation.cpp) and the engine's bodies
// (Runtime/Managed/AnimationBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"

// A row gives class, call name, managed parameter list, return type, then C++ parameters. Instance
// calls take their object as a leading trx::Object* that the managed list omits;
// INTERNAL_CALL_Stop names it there, and StringToHash takes none.
#define NORVA_ANIMATION_CALLS(X)                                                                   \
    X(Animation, INTERNAL_CALL_Stop, "(NorvaEngine.Animation)", void, trx::Object*)                \
    X(Animation, PlayDefaultAnimation, "(NorvaEngine.PlayMode)", bool, trx::Object*, int32_t)      \
    X(Animation, GetStateAtIndex, "(System.Int32)", trx::Object*, trx::Object*, int32_t)           \
    X(Animation, GetStateCount, "()", int32_t, trx::Object*)                                       \
    X(RuntimeAnimatorController, get_animationClips, "()", trx::ArrayBase*, trx::Object*)                        \
    X(Animator, set_speed, "(System.Single)", void, trx::Object*, float)                                        \
    X(Animator, get_runtimeAnimatorController, "()", trx::Object*, trx::Object*)                                \
    X(Animator, StringToHash, "(System.String)", int32_t, trx::String*)                                         \
    X(Animator, SetBoolString, "(System.String,System.Boolean)", void, trx::Object*, trx::String*, bool)        \
    X(Animator, SetTriggerString, "(System.String)", void, trx::Object*, trx::String*)                          \
    X(Animator, ResetTriggerString, "(System.String)", void, trx::Object*, trx::String*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_ANIMATION_CALLS)
