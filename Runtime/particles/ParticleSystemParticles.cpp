/*
 * Keeps the arrays of a particle record at one common length while attributes come and go.
 * ForEachPresentArray decides from the presence flags which arrays exist, and reserving, resizing,
 * copying and byte counting all go through it; bit arrays, custom data and trails are handled
 * beside it. Growth happens in two phases, first the room for everything and then the lengths, so
 * a failed allocation cannot leave arrays of different length. The bit array and the trail history
 * follow the same idea on their own: they build the new storage first and replace the old one once
 * it is complete.
 */
#include "Runtime/particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/core/memory/MemoryManager.h"

// --- ParticleBitArray ---

bool ParticleBitArray::Resize(uint64_t bits)
{
    // Zero bits is a release and cannot fail; the code below can therefore count on at least one
    // word.
    if (bits == 0)
    {
        Free();
        return true;
    }
    // Rounds up to whole words: 32 bits take one word, 33 take two.
    const uint64_t wanted = (bits + 31) / 32;
    // The new block is taken while the old one is still in place, so on failure the array is left
    // as it was. The option makes a failed allocation return null, which the next test needs.
    uint32_t* fresh = static_cast<uint32_t*>(AllocateMemory(size_t(wanted) * 4, 4, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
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
    // Keeps the rule that bits past the count are clear. Shrinking from 40 to 35 bits keeps two
    // words and masks the second with 7, which leaves its bits 0 to 2.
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

// An index past the end is ignored, as Get answers false for it, so callers need no range test
// even when the array is empty.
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

bool ParticleTrailHistory::Resize(uint64_t c, int64_t pointsArgument)
{
    const uint64_t perParticle = pointsArgument < 0 ? std::max<uint64_t>(pointsPerParticle, 4) : uint64_t(pointsArgument);
    // The number of columns does not go down: a smaller c keeps the present columns, and with the
    // same ring size nothing is done.
    const bool grows = c > columns;
    if (!grows && perParticle == pointsPerParticle)
        return true;
    const uint64_t rows = std::max(c, columns);
    // Nothing changes until every array has its room: the rings and the
    // three per-particle arrays keep one length whatever fails.
    dynamic_array<Vector4f> rebuilt(kMemDynamicArray);
    // Tests by division, because the product itself could wrap around and pass as a small size.
    if (perParticle != 0 && rows > UINT64_MAX / perParticle)
        return false;
    if (!rebuilt.try_reserve(size_t(rows * perParticle)) || !rebuilt.resize_initialized(size_t(rows * perParticle)))
        return false;
    if (grows)
    {
        // Room in all three before any of them changes length; a failure here costs at most some
        // spare capacity.
        if (!newest.try_reserve(size_t(c)) || !oldest.try_reserve(size_t(c)) || !count.try_reserve(size_t(c)))
            return false;
        // An empty ring has its newest index on the last slot, so that one step forward wraps to
        // slot 0.
        newest.resize_filled(size_t(c), perParticle > 0 ? perParticle - 1 : 0);
        oldest.resize_filled(size_t(c), 0);
        count.resize_filled(size_t(c), 0);
    }
    for (uint64_t p = 0; p < columns; ++p)
    {
        const uint64_t stored = count[size_t(p)];
        const uint64_t kept = std::min(stored, perParticle);
        // The newest points survive a smaller ring.
        const uint64_t skipped = stored - kept;
        // Unrolls the old ring from its oldest kept point. With 4 slots, oldest 2, 4 points stored
        // and a new size of 2, skipped is 2 and the points come from slots (2 + 2) % 4 = 0 and
        // then 1.
        for (uint64_t j = 0; j < kept; ++j)
            rebuilt[size_t(p * perParticle + j)] = points[size_t(p * pointsPerParticle + (oldest[size_t(p)] + skipped + j) % pointsPerParticle)];
        oldest[size_t(p)] = 0;
        count[size_t(p)] = kept;
        // The slot of the last kept point: 2 points in a ring of 4 give 5 % 4 = 1, none give 3 as
        // for a new column. A ring of size zero is kept away from the modulo.
        newest[size_t(p)] = perParticle > 0 ? (kept + perParticle - 1) % perParticle : 0;
    }
    points = std::move(rebuilt);
    columns = rows;
    pointsPerParticle = perParticle;
    return true;
}

// --- ParticleSystemParticles ---

ParticleSystemParticles::ParticleSystemParticles()
    : usesAxisOfRotation(false), usesRotationalSpeed(false), uses3DRotation(false), uses3DSize(false), usesEmitterVelocity(false),
      usesLightFlags(false), usesTrails(false), recordsCollisionEvents(false), usesTriggerFlags(false), extraCount(0), referenceCount(1)
{
}

// The one list of which arrays are present. A new per-particle array has to be added here, or it
// will be missed by reserve, resize, copy and the byte count together.
template<class Function>
void ParticleSystemParticles::ForEachPresentArray(Function function)
{
    for (int i = 0; i < 3; ++i)
    {
        function(position[i]);
        function(velocity[i]);
        function(animatedVelocity[i]);
    }
    // The third component exists for every particle; the other two join it only with 3D rotation,
    // and the rotational speed below follows the same pattern.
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

bool ParticleSystemParticles::ReserveArrays(size_t capacity)
{
    // Each array is checked, not only the first: an earlier attempt that
    // failed part way leaves the arrays with different capacities.
    bool reserved = true;
    // The && stops further reservations after the first failure. Arrays done by then keep their
    // larger capacity, which does no harm since no length has changed.
    ForEachPresentArray([capacity, &reserved](auto& array) { reserved = reserved && array.try_reserve(capacity); });
    // Custom data has no flag of its own: a capacity above zero is what marks it as present, here
    // and in Resize.
    for (dynamic_array<Vector4f>& data : customData)
        if (data.capacity() > 0)
            reserved = reserved && data.try_reserve(capacity);
    if (!reserved)
        return false;
    // Bit arrays have no separate capacity, so they are sized to the full capacity and their
    // bitCount may exceed the particle count.
    if (usesLightFlags && lightFlags.bitCount < capacity && !lightFlags.Resize(capacity))
        return false;
    return !usesTriggerFlags || triggerFlags.bitCount >= capacity || triggerFlags.Resize(capacity);
}

// The cast only lets a const method use the shared walk; the function passed in reads element
// sizes and changes nothing. The bit arrays are left out of the sum.
uint64_t ParticleSystemParticles::GetBytesPerParticle() const
{
    uint64_t bytes = 0;
    const_cast<ParticleSystemParticles*>(this)->ForEachPresentArray([&bytes](auto& array) { bytes += sizeof(array[0]); });
    for (const dynamic_array<Vector4f>& data : customData)
        if (data.capacity() > 0)
            bytes += sizeof(Vector4f);
    // The trail's share is its ring plus the three 64-bit entries newest, oldest and count. A ring
    // of 4 points of 16 bytes makes 64 + 24 = 88 bytes.
    if (usesTrails)
        bytes += std::max<uint64_t>(trailHistory.pointsPerParticle, 4) * sizeof(Vector4f) + 3 * sizeof(uint64_t);
    return bytes;
}

bool ParticleSystemParticles::Reserve(size_t capacity)
{
    return ReserveArrays(capacity) && (!usesTrails || trailHistory.Resize(capacity, -1));
}

bool ParticleSystemParticles::Resize(size_t count)
{
    if (count == GetParticleCount())
        return true;
    // All the room first, then the sizes: with the room in place no size
    // change can fail, so the arrays never end with different lengths.
    if (count > GetParticleCount() && !ReserveArrays(count))
        return false;
    // The results can be dropped because the room is already there. New entries hold no defined
    // values until whoever creates the particles writes them.
    ForEachPresentArray([count](auto& array) { (void)array.resize_uninitialized(count); });
    for (dynamic_array<Vector4f>& data : customData)
        if (data.capacity() > 0)
            (void)data.resize_filled(count, Vector4f(0, 0, 0, 0));
    return true;
}

void ParticleSystemParticles::SetExtraCount(int32_t count)
{
    // Two arrays exist, so a request for 5 is treated as 2 and a negative one as 0.
    const int32_t wanted = std::clamp(count, 0, 2);
    // An array that cannot have the room is not added: every added array has
    // the particles' length.
    for (int32_t i = extraCount; i < wanted; ++i)
    {
        // Takes the capacity of the position array, not just the present count, so the added array
        // can grow as far as the others. When it fails, extraCount still names the arrays that
        // were completed.
        if (!extraFloats[i].try_reserve(std::max(position[0].capacity(), GetParticleCount())))
            return;
        extraFloats[i].resize_filled(GetParticleCount(), 0.0f);
        extraCount = i + 1;
    }
    if (wanted < extraCount)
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
    // Returning on no change keeps the existing flags and avoids a new allocation.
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

// Copies the slots as they lie, together with the ring indices, so the order of the points carries
// over without unrolling. Columns outside the history are left alone.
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

// Fills output[0] onwards from particle first; first + count must not pass the particle count, as
// nothing is checked here.
void ParticleSystemParticles::CopyToSnapshots(ParticleSnapshot* output, size_t count, size_t first) const
{
    for (size_t j = 0; j < count; ++j)
    {
        const size_t i = first + j;
        ParticleSnapshot& s = output[j];
        s.position = Vector3f(position[0][i], position[1][i], position[2][i]);
        s.velocity = Vector3f(velocity[0][i], velocity[1][i], velocity[2][i]);
        s.animatedVelocity = Vector3f(animatedVelocity[0][i], animatedVelocity[1][i], animatedVelocity[2][i]);
        // An attribute without arrays gets a neutral value: zero velocity here, and below the same
        // (0, 1, 0) axis that EnsureAxisOfRotation fills in.
        s.emitterVelocity = usesEmitterVelocity ? Vector3f(emitterVelocity[0][i], emitterVelocity[1][i], emitterVelocity[2][i]) : Vector3f(0, 0, 0);
        s.axisOfRotation = usesAxisOfRotation ? Vector3f(axisOfRotation[0][i], axisOfRotation[1][i], axisOfRotation[2][i]) : Vector3f(0, 1, 0);
        s.rotation = uses3DRotation ? Vector3f(rotation[0][i], rotation[1][i], rotation[2][i]) : Vector3f(0, 0, rotation[2][i]);
        if (usesRotationalSpeed)
            s.rotationalSpeed = uses3DRotation ? Vector3f(rotationalSpeed[0][i], rotationalSpeed[1][i], rotationalSpeed[2][i])
                                               : Vector3f(0, 0, rotationalSpeed[2][i]);
        // Without 3D size one array serves all three axes.
        s.size = uses3DSize ? Vector3f(size[0][i], size[1][i], size[2][i]) : Vector3f(size[0][i], size[0][i], size[0][i]);
        s.color = color[i];
        s.randomSeed = randomSeed[i];
        // Age runs in percent and lifetime is stored as its inverse: at 25 percent with an inverse
        // of 0.5, (1 - 0.25) / 0.5 leaves 1.5 of 2 seconds.
        s.remainingLifetime = (1.0f - agePercent[i] * 0.01f) / invStartLifetime[i];
        s.startLifetime = 1.0f / invStartLifetime[i];
        for (int32_t k = 0; k < 2; ++k)
            s.extraFloats[k] = k < extraCount ? extraFloats[k][i] : 0.0f;
    }
}

// Overwrites particle to with every present attribute of from, which stays as it is. Both must be
// below the particle count; only the bits, trails and custom data check their range.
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
    // All three or none, as the flag says.
    const size_t room = std::max(position[0].capacity(), GetParticleCount());
    // On failure the arrays that did get room are freed again, so the flag stays false and a later
    // call can try afresh.
    for (FloatArray& axis : axisOfRotation)
        if (!axis.try_reserve(room))
        {
            for (FloatArray& created : axisOfRotation)
                created.clear_and_free();
            return;
        }
    // Particles that already exist start with the y axis.
    const float initial[3] = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
        axisOfRotation[i].resize_filled(GetParticleCount(), initial[i]);
    usesAxisOfRotation = true;
}
