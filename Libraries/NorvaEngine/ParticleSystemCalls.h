/*
 * Lists the native functions behind ParticleSystem as an X-macro table and passes it to
 * NORVA_DECLARE_INTERNAL_CALLS, for ParticleSystem.cpp to call them by class and member name.
 */
#pragma once
// The internal calls of ParticleSystem: the one list both the script side
// (ParticleSystem.cpp) and the engine's bodies
// (Runtime/Managed/ParticleSystemBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"

// The two start speed rows are instance members, so their managed text omits the receiver that the
// C++ types start with. The other three are static and name the system in both places.
#define NORVA_PARTICLESYSTEM_CALLS(X)                                                                                          \
    X(ParticleSystem, get_startSpeed, "()", float, trx::Object*)                                                               \
    X(ParticleSystem, set_startSpeed, "(System.Single)", void, trx::Object*, float)                                            \
    X(ParticleSystem, Internal_Play, "(NorvaEngine.ParticleSystem)", bool, trx::Object*)                                       \
    X(ParticleSystem, Internal_Stop, "(NorvaEngine.ParticleSystem,NorvaEngine.ParticleSystemStopBehavior)", bool, trx::Object*, \
      int32_t)                                                                                                                 \
    X(ParticleSystem, INTERNAL_CALL_Emit, "(NorvaEngine.ParticleSystem,System.Int32)", void, trx::Object*, int32_t)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_PARTICLESYSTEM_CALLS)
