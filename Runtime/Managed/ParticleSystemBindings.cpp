// Native bodies of NorvaEngine.ParticleSystem. Each waits for the frame's
// particle jobs before it reads or changes the system.
#include "Libraries/NorvaEngine/ParticleSystemCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/particles/ParticleSystem.h"

namespace
{
::ParticleSystem& SyncedSystem(ScriptingObjectPtr self)
{
    ::ParticleSystem& system = NativeObjectOrThrow<::ParticleSystem>(self);
    ::ParticleSystem::SyncJobs(true);
    // The wrapper is resolved before the wait, so a bad self raises without waiting for jobs. A
    // new binding that touches the system should take its reference from here, as the ones below
    // do.
    return system;
}
} // namespace

float ParticleSystem_CUSTOM_get_startSpeed(ScriptingObjectPtr self)
{
    return SyncedSystem(self).GetStartSpeed();
}

void ParticleSystem_CUSTOM_set_startSpeed(ScriptingObjectPtr self, float value)
{
    SyncedSystem(self).SetStartSpeed(value);
}

bool ParticleSystem_CUSTOM_Internal_Play(ScriptingObjectPtr self)
{
    SyncedSystem(self).Play(true);
    // The result is a constant and says nothing about whether the system started; Internal_Stop
    // answers in the same way.
    return false;
}

bool ParticleSystem_CUSTOM_Internal_Stop(ScriptingObjectPtr self, int32_t stopBehavior)
{
    SyncedSystem(self).Stop(stopBehavior);
    return false;
}

void ParticleSystem_CUSTOM_INTERNAL_CALL_Emit(ScriptingObjectPtr self, int32_t count)
{
    SyncedSystem(self).Emit(count);
}

InternalCallBindingTable GetParticleSystemBindings()
{
    // Static storage keeps the entries alive for the table that is handed back, and the count is
    // taken from the array itself.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_PARTICLESYSTEM_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
