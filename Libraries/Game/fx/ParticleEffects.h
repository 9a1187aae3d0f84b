#pragma once
// The game's particle behaviours on the play objects: the scene's burst,
// a course element's particles started at the world's speed, and a group of
// particle systems flashed when the craft passes.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/ParticleSystem.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
// The play scene's burst: stopped at start; a burst emits 8 particles at
// once and plays for the duration (half a second unless told).
class ParticleBurst : public NorvaEngine::ManagedBehaviour
{
public:
    static constexpr int32_t kBurstParticles = 8;
    NorvaEngine::ParticleSystem* particles = nullptr;

    void Start();
    void Burst() { BurstFor(0.5f); }
    void BurstFor(float duration);
    trx::Ref<trx::IEnumerator> PlayFor(float duration);

    // The scene's burst, when it has one: bursts for the duration.
    static void BurstInScene(float duration);

    TRX_DECLARE_CLASS(ParticleBurst, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(particles)
    TRX_METHODS(Start, Burst, BurstFor, PlayFor)
};

// The element's particles leave at the current world's speed.
class ParticleSpeedScaler : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(ParticleSpeedScaler, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// The particle systems of the object and its children, stopped at start and
// played for 0.6 s whenever the craft touches the object's trigger.
class ParticleToggle : public NorvaEngine::ManagedBehaviour
{
public:
    void Start() { StopAll(); }
    void StopAll();
    void PlayAll();
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);
    trx::Ref<trx::IEnumerator> FlashRoutine();

    TRX_DECLARE_CLASS(ParticleToggle, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, StopAll, PlayAll, OnTriggerEnter2D, FlashRoutine)
};
} // namespace Game
