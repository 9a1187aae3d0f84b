#pragma once
// The particle system script API: play and stop (with the systems below
// the transform), an explicit emission and the start speed.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
// ParticleSystemStopBehavior: StopEmittingAndClear 0, StopEmitting 1.
enum : int32_t
{
    kParticleStopEmittingAndClear = 0,
    kParticleStopEmitting = 1,
};

class ParticleSystem;

// ParticleSystem.IteratorDelegate: a system in, true ends the walk.
class ParticleSystemVisitor : public trx::TypedDelegate<bool(ParticleSystem*)>
{
};

class ParticleSystem : public Component
{
public:
    float get_startSpeed();
    void set_startSpeed(float value);

    void Play() { PlayWithChildren(true); }
    void PlayWithChildren(bool withChildren);
    void Stop() { StopWithChildren(true, kParticleStopEmitting); }
    void StopChildren(bool withChildren) { StopWithChildren(withChildren, kParticleStopEmitting); }
    void StopWithChildren(bool withChildren, int32_t stopBehavior);
    void Emit(int32_t count);

    // Visits the systems below the transform, depth first; a child without a
    // system ends its branch, a true answer the whole walk.
    static bool VisitChildSystems(Transform* transform, ParticleSystemVisitor* visitor);

    // The visitor of Play, made on first use.
    static ParticleSystemVisitor* s_PlayVisitor;

    // The natives (registered private to scripts).
    static bool Internal_Play(ParticleSystem* self);
    static bool Internal_Stop(ParticleSystem* self, int32_t stopBehavior);
    static void INTERNAL_CALL_Emit(ParticleSystem* self, int32_t count);

private:
    // This system, then (withChildren) the ones below it.
    bool Iterate(bool withChildren, ParticleSystemVisitor* visitor);
};

void RegisterParticleSystemApi();
} // namespace NorvaEngine
