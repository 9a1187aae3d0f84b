/*
 * Keeps a system's clock and owns the temp buffer of queued emission requests, which the
 * destructor frees.
 */
#include "Runtime/particles/ParticleSystemState.h"

#include <algorithm>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/particles/ParticleSystemSettings.h"

ParticleSystemState::ParticleSystemState()
{
    localToWorld.SetIdentity();
    emitterMatrix.SetIdentity();
    worldToLocal.SetIdentity();
    emitterRotation.SetIdentity();
    FreeUpdateBuffers();
}

ParticleSystemState::~ParticleSystemState()
{
    FreeUpdateBuffers();
}

void ParticleSystemState::AdvanceTime(const ParticleSystemSettings& settings, float dt)
{
    time += dt;
    for (int32_t i = 0; i < emitRequestCount; ++i)
        emitRequests[i].age += dt;
    if (settings.looping)
    {
        // With length 5, time 4.9 and dt 0.3 give 0.2 and one more loop; a dt of 12 leaves 11.9
        // for later calls to wrap.
        if (time > settings.lengthInSec)
        {
            time -= settings.lengthInSec;
            ++loopCount;
        }
    }
    else
    {
        time = std::min(time, settings.lengthInSec);
    }
}

void ParticleSystemState::FreeUpdateBuffers()
{
    // The null test and the cleared fields let this run repeatedly.
    if (emitRequests != nullptr)
        NORVA_FREE(kMemTempAlloc, emitRequests);
    emitRequests = nullptr;
    emitRequestCount = 0;
    emitRequestCapacity = 0;
}
