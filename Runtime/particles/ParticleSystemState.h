#pragma once
// The runtime state of a particle system: play state, time, space matrices,
// bounds, emission state and the per-update lists. Never stored.
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Rand.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

class ParticleSystemSettings;

enum ParticlePlayState : int32_t
{
    kParticleStopped = 0,
    kParticlePlaying = 1,
    kParticlePaused = 2,
};

// Emission accumulators and their random state.
struct EmissionState
{
    float particleSpacing = 0.0f;
    float toEmitAccumulator = 0.0f;
    Rand random{0};

    void Seed(uint32_t seed)
    {
        particleSpacing = 0.0f;
        toEmitAccumulator = 0.0f;
        random.SetSeed(seed);
    }
};

// Deferred emission of the closed-form mode.
struct PendingEmission
{
    float time;
    float elapsed;
    float accumulator;
    float spacingTime;
    int32_t count;
    uint64_t rateCount;
};

// A child emission queued by a parent during its update.
struct SubEmitterRequest
{
    EmissionState emission;
    Vector3f position;
    Vector3f velocity;
    ColorRGBA32 color;
    Vector3f size;
    Vector3f rotation;
    Vector3f axisOfRotation;
    int32_t subEmitterIndex;
    int32_t count;
    int32_t rateCount;
    float deltaTime;
    float time;
    float age;
};

// What an update reads of the system's renderer, taken on the main thread
// (a job does not look up components).
struct ParticleRendererUpdateSettings
{
    bool present = false;
    int32_t renderMode = 0;
    float lengthScale = 0.0f;
    float velocityScale = 0.0f;
    float largestMeshExtent = 0.0f;
    Vector3f pivot = Vector3f(0, 0, 0);
};

struct ParticleSystemState
{
    ParticleSystemState();
    ParticleSystemState(const ParticleSystemState&) = delete;
    ParticleSystemState& operator=(const ParticleSystemState&) = delete;
    ~ParticleSystemState();

    // time += dt, the queued requests age by dt; one wrap per call when
    // looping, else the time stops at the loop length.
    void AdvanceTime(const ParticleSystemSettings& settings, float dt);
    void FreeUpdateBuffers();

    // Stores nothing in any direction.
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    float accumulatedDt = 0.0f;
    float delayRemaining = 0.0f;
    int32_t playState = kParticleStopped;
    bool needsRestart = true;
    bool stopEmitting = false;
    uint64_t workWords[2] = {0, 0};
    bool subEmitterDriven = false;
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    bool scalingModeChanged = false;
    ParticleRendererUpdateSettings renderer;
    bool keep3DRotation = false;
    bool keep3DSize = false;
    bool culled = false;
    bool firstUpdate = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    uint32_t loopCount = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f emitterMatrix;
    Matrix4x4f worldToLocal;
    Matrix3x3f emitterRotation;
    Vector3f previousEmitterPosition{0, 0, 0};
    Vector3f emitterVelocity{0, 0, 0};
    Vector3f emitterScale{1, 1, 1};
    Vector3f systemScale{1, 1, 1};
    bool rigidbodyTracking = false;
    Vector3f rigidbodyPreviousPosition{0, 0, 0};
    Vector3f rigidbodyPosition{0, 0, 0};
    Vector3f rigidbodyVelocity{0, 0, 0};
    Vector3f boundsMin{0, 0, 0};
    Vector3f boundsMax{0, 0, 0};
    float boundsMargin = 0.0f;
    float time = 0.0f;
    SubEmitterRequest* emitRequests = nullptr;
    int32_t emitRequestCount = 0;
    int32_t emitRequestCapacity = 0;
    dynamic_array<PendingEmission> pendingEmissions{kMemDynamicArray};
    EmissionState emissionState;
};
