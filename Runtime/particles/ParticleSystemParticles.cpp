#include "Runtime/particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/core/memory/MemoryManager.h"

// --- ParticleBitArray ---

bool ParticleBitArray::Resize(uint64_t bits)
{
    if (bits == 0)
    {
        Free();
        return true;
    }
    const uint64_t wanted = (bits + 31) / 32;
    uint32_t* fresh = static_cast<uint32_t*>(NORVA_MALLOC_ALIGNED(label, size_t(wanted) * 4, 4));
    if (fresh == nullptr)
        return false;
    const uint64_t kept = std::min(wanted, wordCount);
    if (kept > 0)
        std::memcpy(fresh, words, size_t(kept) * 4);
    if (wanted > kept)
        std::memset(fresh + kept, 0, size_t(wanted - kept) * 4);
    // Growing: the old last word's bits at and above the old count were
    // never particles' bits; clear them.
    if (wanted > wordCount && bitCount % 32 != 0 && wordCount > 0)
        fresh[wordCount - 1] &= (1u << (bitCount % 32)) - 1u;
    if (words != nullptr)
        NORVA_FREE(label, words);
    words = fresh;
    bitCount = bits;
    wordCount = wanted;
    if (bits % 32 != 0)
        words[wanted - 1] &= (1u << (bits % 32)) - 1u;
    return true;
}

void ParticleBitArray::Free()
{
    if (words != nullptr)
        NORVA_FREE(label, words);
    words = nullptr;
    bitCount = 0;
    wordCount = 0;
}

void ParticleBitArray::Set(uint64_t i, bool value)
{
    if (i >= bitCount)
        return;
    const uint32_t bit = 1u << (i % 32);
    words[i / 32] = value ? (words[i / 32] | bit) : (words[i / 32] & ~bit);
}

void SortCollisionEvents(dynamic_array<ParticleCollisionEvent>& events)
{
    std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.componentInstanceID < b.componentInstanceID;
    });
}

// --- ParticleTrailHistory ---

void ParticleTrailHistory::Resize(uint64_t c, int64_t pointsArgument)
{
    const uint64_t perParticle = pointsArgument < 0 ? std::max<uint64_t>(pointsPerParticle, 4) : uint64_t(pointsArgument);
    const bool grows = c > columns;
    if (!grows && perParticle == pointsPerParticle)
        return;
    const uint64_t rows = std::max(c, columns);
    // Nothing changes until every array has its room: the rings and the
    // three per-particle arrays keep one length whatever fails.
    dynamic_array<Vector4f> rebuilt(kMemDynamicArray);
    if (perParticle != 0 && rows > UINT64_MAX / perParticle)
        return;
    if (!rebuilt.resize_initialized(size_t(rows * perParticle)))
        return;
    if (grows)
    {
        const size_t before = newest.size();
        if (!newest.resize_filled(size_t(c), perParticle > 0 ? perParticle - 1 : 0) || !oldest.resize_filled(size_t(c), 0) ||
            !count.resize_filled(size_t(c), 0))
        {
            newest.resize_filled(before, 0);
            oldest.resize_filled(before, 0);
            count.resize_filled(before, 0);
            return;
        }
    }
    for (uint64_t p = 0; p < columns; ++p)
    {
        const uint64_t stored = count[size_t(p)];
        const uint64_t kept = std::min(stored, perParticle);
        // The newest points survive a smaller ring.
        const uint64_t skipped = stored - kept;
        for (uint64_t j = 0; j < kept; ++j)
            rebuilt[size_t(p * perParticle + j)] = points[size_t(p * pointsPerParticle + (oldest[size_t(p)] + skipped + j) % pointsPerParticle)];
        oldest[size_t(p)] = 0;
        count[size_t(p)] = kept;
        newest[size_t(p)] = perParticle > 0 ? (kept + perParticle - 1) % perParticle : 0;
    }
    points = std::move(rebuilt);
    columns = rows;
    pointsPerParticle = perParticle;
}

// --- ParticleSystemParticles ---

ParticleSystemParticles::ParticleSystemParticles()
    : usesAxisOfRotation(false), usesRotationalSpeed(false), uses3DRotation(false), uses3DSize(false), usesEmitterVelocity(false),
      usesLightFlags(false), usesTrails(false), recordsCollisionEvents(false), usesTriggerFlags(false), extraCount(0), referenceCount(1)
{
}

template<class Function>
void ParticleSystemParticles::ForEachPresentArray(Function function)
{
    for (int i = 0; i < 3; ++i)
    {
        function(position[i]);
        function(velocity[i]);
        function(animatedVelocity[i]);
    }
    function(rotation[2]);
    if (uses3DRotation)
    {
        function(rotation[0]);
        function(rotation[1]);
    }
    if (usesRotationalSpeed)
    {
        function(rotationalSpeed[2]);
        if (uses3DRotation)
        {
            function(rotationalSpeed[0]);
            function(rotationalSpeed[1]);
        }
    }
    if (usesEmitterVelocity)
        for (FloatArray& array : emitterVelocity)
            function(array);
    function(size[0]);
    if (uses3DSize)
    {
        function(size[1]);
        function(size[2]);
    }
    function(color);
    function(randomSeed);
    function(agePercent);
    function(invStartLifetime);
    if (usesAxisOfRotation)
        for (FloatArray& array : axisOfRotation)
            function(array);
    for (int32_t i = 0; i < extraCount && i < 2; ++i)
        function(extraFloats[i]);
}

void ParticleSystemParticles::Reserve(size_t capacity)
{
    if (position[0].capacity() >= capacity)
        return;
    ForEachPresentArray([capacity](auto& array) { array.reserve(capacity); });
    if (usesLightFlags && lightFlags.bitCount < capacity)
        lightFlags.Resize(capacity);
    if (usesTriggerFlags && triggerFlags.bitCount < capacity)
        triggerFlags.Resize(capacity);
    if (usesTrails)
        trailHistory.Resize(capacity, -1);
    for (dynamic_array<Vector4f>& data : customData)
        if (data.capacity() > 0)
            data.reserve(capacity);
}

void ParticleSystemParticles::Resize(size_t count)
{
    if (count == GetParticleCount())
        return;
    ForEachPresentArray([count](auto& array) {
        if (array.capacity() < count)
            array.reserve(count);
        array.resize_uninitialized(count);
    });
    if (usesLightFlags && lightFlags.bitCount < count)
        lightFlags.Resize(count);
    if (usesTriggerFlags && triggerFlags.bitCount < count)
        triggerFlags.Resize(count);
    for (dynamic_array<Vector4f>& data : customData)
        if (data.capacity() > 0)
        {
            if (data.capacity() < count)
                data.reserve(count);
            data.resize_filled(count, Vector4f(0, 0, 0, 0));
        }
}

void ParticleSystemParticles::SetExtraCount(int32_t count)
{
    const int32_t wanted = std::clamp(count, 0, 2);
    for (int32_t i = extraCount; i < wanted; ++i)
    {
        extraFloats[i].reserve(position[0].capacity());
        extraFloats[i].resize_filled(GetParticleCount(), 0.0f);
    }
    extraCount = wanted;
}

void ParticleSystemParticles::SetRecordsCollisionEvents(bool record)
{
    recordsCollisionEvents = record;
    if (!record)
        collisionEvents.clear();
}

void ParticleSystemParticles::SetUsesTriggerFlags(bool uses)
{
    if (usesTriggerFlags == uses)
        return;
    usesTriggerFlags = uses;
    if (uses)
        triggerFlags.Resize(GetParticleCount());
    else
        triggerFlags.Free();
}

void ParticleSystemParticles::CopyTriggerFlag(size_t to, size_t from)
{
    triggerFlags.Set(to, triggerFlags.Get(from));
}

void ParticleSystemParticles::CopyTrailHistory(size_t to, size_t from)
{
    ParticleTrailHistory& h = trailHistory;
    if (to >= h.columns || from >= h.columns || to == from)
        return;
    h.newest[to] = h.newest[from];
    h.oldest[to] = h.oldest[from];
    h.count[to] = h.count[from];
    for (uint64_t j = 0; j < h.pointsPerParticle; ++j)
        h.points[size_t(to * h.pointsPerParticle + j)] = h.points[size_t(from * h.pointsPerParticle + j)];
}

void ParticleSystemParticles::CopyToSnapshots(ParticleSnapshot* output, size_t count, size_t first) const
{
    for (size_t j = 0; j < count; ++j)
    {
        const size_t i = first + j;
        ParticleSnapshot& s = output[j];
        s.position = Vector3f(position[0][i], position[1][i], position[2][i]);
        s.velocity = Vector3f(velocity[0][i], velocity[1][i], velocity[2][i]);
        s.animatedVelocity = Vector3f(animatedVelocity[0][i], animatedVelocity[1][i], animatedVelocity[2][i]);
        s.emitterVelocity = usesEmitterVelocity ? Vector3f(emitterVelocity[0][i], emitterVelocity[1][i], emitterVelocity[2][i]) : Vector3f(0, 0, 0);
        s.axisOfRotation = usesAxisOfRotation ? Vector3f(axisOfRotation[0][i], axisOfRotation[1][i], axisOfRotation[2][i]) : Vector3f(0, 1, 0);
        s.rotation = uses3DRotation ? Vector3f(rotation[0][i], rotation[1][i], rotation[2][i]) : Vector3f(0, 0, rotation[2][i]);
        if (usesRotationalSpeed)
            s.rotationalSpeed = uses3DRotation ? Vector3f(rotationalSpeed[0][i], rotationalSpeed[1][i], rotationalSpeed[2][i])
                                               : Vector3f(0, 0, rotationalSpeed[2][i]);
        s.size = uses3DSize ? Vector3f(size[0][i], size[1][i], size[2][i]) : Vector3f(size[0][i], size[0][i], size[0][i]);
        s.color = color[i];
        s.randomSeed = randomSeed[i];
        s.remainingLifetime = (1.0f - agePercent[i] * 0.01f) / invStartLifetime[i];
        s.startLifetime = 1.0f / invStartLifetime[i];
        for (int32_t k = 0; k < 2; ++k)
            s.extraFloats[k] = k < extraCount ? extraFloats[k][i] : 0.0f;
    }
}

void ParticleSystemParticles::CopyParticle(size_t to, size_t from)
{
    ForEachPresentArray([to, from](auto& array) { array[to] = array[from]; });
    if (usesLightFlags)
        lightFlags.Set(to, lightFlags.Get(from));
    if (usesTriggerFlags)
        CopyTriggerFlag(to, from);
    if (usesTrails)
        CopyTrailHistory(to, from);
    for (dynamic_array<Vector4f>& data : customData)
        if (to < data.size() && from < data.size())
            data[to] = data[from];
}

void ParticleSystemParticles::EnsureAxisOfRotation()
{
    if (usesAxisOfRotation)
        return;
    usesAxisOfRotation = true;
    const float initial[3] = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        axisOfRotation[i].reserve(position[0].capacity());
        axisOfRotation[i].resize_filled(GetParticleCount(), initial[i]);
    }
}
