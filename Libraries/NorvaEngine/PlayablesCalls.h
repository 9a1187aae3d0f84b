/*
 * Keeps the playables' internal calls in one X-macro list and hands that list to the declaring
 * macro at the end. Each row pairs a managed signature, written as text, with the C++ types that
 * carry the same call, so the two halves of a row have to be changed together. The rows fall into
 * three groups by class: Playable, GenericMixerPlayable and Playables. Handles travel by reference
 * in nearly every row, and the version travels inside them.
 */
#pragma once
// The internal calls of NorvaEngine.Experimental.Director's playables: the
// one list both the script side (Playables.cpp) and the engine's bodies
// (Runtime/Managed/PlayableBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace NorvaEngine
{
// The rows only name references to these two structs, so forward declarations are enough and
// Playables.h need not be included here.
struct Playable;
struct GenericMixerPlayable;
} // namespace NorvaEngine

// The literal opens the bracket and leaves it open. Each row adds the rest by literal
// concatenation, so a following ")" gives "(NorvaEngine.Experimental.Director.Playable&)".
#define NORVA_PLAYABLE_HANDLE "(NorvaEngine.Experimental.Director.Playable&"
// Columns are class, method, managed signature, C++ return type, then C++ parameter types.
// PlayState crosses as int32_t, its underlying type. GetInputInternal and GetOutputInternal return
// void and deliver their playable through the last reference, while CastToInternal takes the
// handle pointer and version as two separate arguments.
#define NORVA_PLAYABLE_CALLS(X)                                                                                                           \
    X(Playable, INTERNAL_CALL_IsValidInternal, NORVA_PLAYABLE_HANDLE ")", bool, NorvaEngine::Playable&)                                   \
    X(Playable, INTERNAL_CALL_GetPlayStateInternal, NORVA_PLAYABLE_HANDLE ")", int32_t, NorvaEngine::Playable&)                           \
    X(Playable, INTERNAL_CALL_SetPlayStateInternal, NORVA_PLAYABLE_HANDLE ",NorvaEngine.Experimental.Director.PlayState)", void,          \
      NorvaEngine::Playable&, int32_t)                                                                                                    \
    X(Playable, INTERNAL_CALL_GetTimeInternal, NORVA_PLAYABLE_HANDLE ")", double, NorvaEngine::Playable&)                                 \
    X(Playable, INTERNAL_CALL_SetTimeInternal, NORVA_PLAYABLE_HANDLE ",System.Double)", void, NorvaEngine::Playable&, double)              \
    X(Playable, INTERNAL_CALL_GetDurationInternal, NORVA_PLAYABLE_HANDLE ")", double, NorvaEngine::Playable&)                             \
    X(Playable, INTERNAL_CALL_SetDurationInternal, NORVA_PLAYABLE_HANDLE ",System.Double)", void, NorvaEngine::Playable&, double)          \
    X(Playable, INTERNAL_CALL_GetInputCountInternal, NORVA_PLAYABLE_HANDLE ")", int32_t, NorvaEngine::Playable&)                          \
    X(Playable, INTERNAL_CALL_GetOutputCountInternal, NORVA_PLAYABLE_HANDLE ")", int32_t, NorvaEngine::Playable&)                         \
    X(Playable, INTERNAL_CALL_GetInputInternal, NORVA_PLAYABLE_HANDLE ",System.Int32,NorvaEngine.Experimental.Director.Playable&)", void, \
      NorvaEngine::Playable&, int32_t, NorvaEngine::Playable&)                                                                            \
    X(Playable, INTERNAL_CALL_GetOutputInternal, NORVA_PLAYABLE_HANDLE ",System.Int32,NorvaEngine.Experimental.Director.Playable&)", void, \
      NorvaEngine::Playable&, int32_t, NorvaEngine::Playable&)                                                                            \
    X(Playable, INTERNAL_CALL_SetInputWeightFromIndexInternal, NORVA_PLAYABLE_HANDLE ",System.Int32,System.Single)", void,               \
      NorvaEngine::Playable&, int32_t, float)                                                                                             \
    X(Playable, INTERNAL_CALL_GetInputWeightInternal, NORVA_PLAYABLE_HANDLE ",System.Int32)", float, NorvaEngine::Playable&, int32_t)     \
    X(GenericMixerPlayable, InternalCreate, "(NorvaEngine.Experimental.Director.GenericMixerPlayable&)", void,                            \
      NorvaEngine::GenericMixerPlayable&)                                                                                                 \
    X(Playables, CastToInternal, "(System.Type,System.IntPtr,System.Int32)", trx::Object*, trx::Object*, void*, int32_t)                   \
    X(Playables, INTERNAL_CALL_InternalDestroy, NORVA_PLAYABLE_HANDLE ")", void, NorvaEngine::Playable&)                                  \
    X(Playables, INTERNAL_CALL_ConnectInternal, NORVA_PLAYABLE_HANDLE ",NorvaEngine.Experimental.Director.Playable&,System.Int32,System.Int32)", \
      bool, NorvaEngine::Playable&, NorvaEngine::Playable&, int32_t, int32_t)                                                             \
    X(Playables, INTERNAL_CALL_DisconnectInternal, NORVA_PLAYABLE_HANDLE ",System.Int32)", void, NorvaEngine::Playable&, int32_t)

// These classes sit in a nested managed namespace, so its prefix is supplied here, with the
// trailing dot. The variadic part carries the signature, return type and parameter types on
// unchanged.
#define NORVA_PLAYABLE_CALL_RECORD(Class, Method, ...) \
    NORVA_INTERNAL_CALL_RECORD_IN("NorvaEngine.Experimental.Director.", Class, Method, __VA_ARGS__)
// Both macros are passed by name and expanded here, so they have to be defined above this line.
NORVA_DECLARE_INTERNAL_CALLS_WITH(NORVA_PLAYABLE_CALLS, NORVA_PLAYABLE_CALL_RECORD)
