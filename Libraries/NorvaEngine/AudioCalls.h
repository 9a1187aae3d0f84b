/*
 * Describes each audio call once, as a row that a macro passed in as X can expand into whatever it
 * needs. A change to a call's parameters has to be made in both halves of its row, the managed
 * signature and the C++ types.
 */
#pragma once
// The internal calls of AudioClip and AudioSource: the one list both the
// script side (Audio.cpp) and the engine's bodies
// (Runtime/Managed/AudioBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"

// A row holds class, name, managed parameter list, C++ return type, then the C++ parameters,
// starting with the instance. Play pairs (System.UInt64) with trx::Object* and uint64_t. Object
// references cross as trx::Object*, and the FFTWindow enum as int32_t.
#define NORVA_AUDIO_CALLS(X)                                                                                              \
    X(AudioClip, get_length, "()", float, trx::Object*)                                                                   \
    X(AudioSource, get_volume, "()", float, trx::Object*)                                                                 \
    X(AudioSource, set_volume, "(System.Single)", void, trx::Object*, float)                                              \
    X(AudioSource, set_pitch, "(System.Single)", void, trx::Object*, float)                                               \
    X(AudioSource, set_clip, "(NorvaEngine.AudioClip)", void, trx::Object*, trx::Object*)                                 \
    X(AudioSource, Play, "(System.UInt64)", void, trx::Object*, uint64_t)                                                 \
    X(AudioSource, Stop, "()", void, trx::Object*)                                                                        \
    X(AudioSource, INTERNAL_CALL_Pause, "(NorvaEngine.AudioSource)", void, trx::Object*)                                 \
    X(AudioSource, INTERNAL_CALL_UnPause, "(NorvaEngine.AudioSource)", void, trx::Object*)                               \
    X(AudioSource, set_priority, "(System.Int32)", void, trx::Object*, int32_t)                                           \
    X(AudioSource, GetSpectrumDataHelper, "(System.Single[],System.Int32,NorvaEngine.FFTWindow)", void, trx::Object*, trx::Object*, int32_t, int32_t)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_AUDIO_CALLS)
