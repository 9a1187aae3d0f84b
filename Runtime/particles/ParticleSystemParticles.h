#pragma once
// The particles of one system as parallel arrays, one per scalar attribute,
// processed four at a time. Attributes only some module set-ups need live in
// optional arrays behind presence flags; the record also holds the
// collision and trigger events of the update, two per-particle bit arrays,
// the trail history and the reference count by which the system and the
// render jobs share it.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/utility/DynamicArray.h"

// One bit per particle; bit i in word i / 32 at bit i mod 32.
struct ParticleBitArray
{
    MemoryLabel label = kMemDefault;
    uint32_t* words = nullptr;
    uint64_t bitCount = 0;
    uint64_t wordCount = 0;

    ParticleBitArray() = default;
    ParticleBitArray(const ParticleBitArray&) = delete;
    ParticleBitArray& operator=(const ParticleBitArray&) = delete;
    ~ParticleBitArray() { Free(); }

    // New bits are clear; bits past the count in the last word are cleared.
    // False (unchanged) when the words cannot be allocated.
    bool Resize(uint64_t bits);
    void Free();
    bool Get(uint64_t i) const { return i < bitCount && (words[i / 32] >> (i % 32) & 1u) != 0; }
    void Set(uint64_t i, bool value);
};

// A hit the collision module recorded, world space.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t hitInstanceID;
    int32_t componentInstanceID;
};
static_assert(sizeof(ParticleCollisionEvent) == 44, "a collision event is a 44-byte record");

// Ascending by the hit component's instance ID (signed), so that one message
// goes to each run of equal IDs; the order within a run is not kept.
void SortCollisionEvents(dynamic_array<ParticleCollisionEvent>& events);

// The trail points of every particle: a ring of pointsPerParticle slots each.
struct ParticleTrailHistory
{
    dynamic_array<Vector4f> points{kMemDynamicArray};
    dynamic_array<uint64_t> newest{kMemDynamicArray};
    dynamic_array<uint64_t> oldest{kMemDynamicArray};
    dynamic_array<uint64_t> count{kMemDynamicArray};
    uint64_t columns = 0;
    uint64_t pointsPerParticle = 0;

    // Sizes the history to c particles with the given points per particle
    // (-1 keeps the current ones, at least 4); a particle keeps its newest
    // points, oldest first from the start of its slots. False, with
    // nothing changed, when the room cannot be had.
    bool Resize(uint64_t c, int64_t points);
};

// One particle's values, for the single-particle module steps.
struct ParticleSnapshot
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f emitterVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f rotationalSpeed;
    Vector3f size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float extraFloats[2];
};

class ParticleSystemParticles
{
public:
    typedef dynamic_array<float> FloatArray;

    ParticleSystemParticles();
    ParticleSystemParticles(const ParticleSystemParticles&) = delete;
    ParticleSystemParticles& operator=(const ParticleSystemParticles&) = delete;

    size_t GetParticleCount() const { return position[0].size(); }
    size_t GetCapacity() const { return position[0].capacity(); }

    // Every present array reserved to exactly capacity (nothing when it
    // already holds that many). False when some array cannot have the room;
    // no length changes either way, and nothing is logged: the caller says
    // once what it gave up.
    bool Reserve(size_t capacity);
    // The bytes one particle takes in the arrays now present (trail points
    // and custom data included).
    uint64_t GetBytesPerParticle() const;
    // Every present array sized count; new entries are left for the
    // creators of the particles, except the bits and custom data (clear).
    // All or nothing: false, with every length unchanged, when growing
    // cannot have its room. Shrinking always succeeds.
    bool Resize(size_t count);
    void SetExtraCount(int32_t count);
    void SetRecordsCollisionEvents(bool record);
    void SetUsesTriggerFlags(bool uses);
    void CopyTriggerFlag(size_t to, size_t from);
    void CopyTrailHistory(size_t to, size_t from);
    void CopyToSnapshots(ParticleSnapshot* output, size_t count, size_t first) const;
    void CopyParticle(size_t to, size_t from);
    void EnsureAxisOfRotation();

    // Shared with the render jobs: the last release destroys the record.
    void AddReference() { referenceCount.fetch_add(1, std::memory_order_seq_cst); }
    // True when this was the last reference.
    bool RemoveReference() { return referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1; }

    FloatArray position[3];
    FloatArray velocity[3];
    FloatArray animatedVelocity[3];
    FloatArray emitterVelocity[3];
    FloatArray axisOfRotation[3];
    FloatArray rotation[3];
    FloatArray rotationalSpeed[3];
    FloatArray size[3];
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    FloatArray agePercent;
    FloatArray invStartLifetime;
    FloatArray extraFloats[2];
    ParticleBitArray lightFlags;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<int32_t> triggerEvents[4];
    ParticleBitArray triggerFlags;
    ParticleTrailHistory trailHistory;
    dynamic_array<Vector4f> customData[2];
    bool usesAxisOfRotation;
    bool usesRotationalSpeed;
    bool uses3DRotation;
    bool uses3DSize;
    bool usesEmitterVelocity;
    bool usesLightFlags;
    bool usesTrails;
    bool recordsCollisionEvents;
    bool usesTriggerFlags;
    int32_t extraCount;
    std::atomic<int32_t> referenceCount;

private:
    // The room of every present array and bit array, lengths unchanged.
    bool ReserveArrays(size_t capacity);
    // The present per-particle arrays, in the order of Reserve.
    template<class Function>
    void ForEachPresentArray(Function function);
};
