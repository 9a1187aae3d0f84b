#pragma once
// What every particle module shares: the base with its stored "enabled"
// switch, the fixed order of the twenty-one modules, and the particle random
// numbers (one xorshift128 state, its four-lane form, and the per-particle
// value drawn from a seed).
#include <cstdint>
#include <cstring>

#include "Runtime/core/math/Rand.h"
#include "Runtime/particles/ParticleVector4.h"

class ParticleSystemModule
{
public:
    ParticleSystemModule() = default;
    virtual ~ParticleSystemModule() = default;

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    // The base field of every module record: one byte, then the stream aligned.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

    bool enabled = false;
};

// The float just above 100 (bits 0x42C80001): a particle whose age in
// percent passes it is dead, while 100 itself is still alive.
inline float ParticleAgePastEnd()
{
    const uint32_t bits = 0x42C80001u;
    float age;
    std::memcpy(&age, &bits, 4);
    return age;
}

// The stored order of the modules (also the order of their reset).
enum class ParticleModuleIndex : int
{
    kInitial, kShape, kEmission, kSize, kRotation, kColor, kUV, kVelocity, kInheritVelocity, kForce,
    kExternalForces, kClampVelocity, kNoise, kSizeBySpeed, kRotationBySpeed, kColorBySpeed, kCollision,
    kTrigger, kSub, kLights, kTrail, kCount
};
extern const char* const kParticleModuleNames[int(ParticleModuleIndex::kCount)];

// The four-lane state: after seeding, lane i is the stream of the seed + 367 i.
using RandX4 = Rand4;

// A module's state before its first reseeding: every lane the state of one
// generator seeded with seed.
inline RandX4 MakeUniformRandX4(uint32_t seed)
{
    const Rand single(seed);
    RandX4 lanes;
    for (int i = 0; i < 4; ++i)
    {
        lanes.x[i] = single.x;
        lanes.y[i] = single.y;
        lanes.z[i] = single.z;
        lanes.w[i] = single.w;
    }
    return lanes;
}

// One draw: the new w word.
inline uint32_t RandomGet(Rand& r)
{
    const uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    return r.w;
}

// The low 23 bits times the float whose bits are 0x34000001 (one unit
// above 2^-23): [0, 1], exactly 1 only when all 23 bits are set.
inline float RandomWordToFloat(uint32_t word)
{
    const uint32_t kScaleBits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &kScaleBits, 4);
    return float(word & 0x7FFFFFu) * scale;
}

inline float RandomGetFloat(Rand& r)
{
    return RandomWordToFloat(RandomGet(r));
}

// The first float draw of a state seeded with s, in closed form.
inline float RandomFromSeed(uint32_t s)
{
    const uint32_t w0 = 1790253981u * s + 1900727103u;
    const uint32_t t = s ^ (s << 11);
    return RandomWordToFloat(w0 ^ (w0 >> 19) ^ t ^ (t >> 8));
}

// The sign of a particle's start rotation, from its seed: the initial module
// turns a particle the other way by it, and the rotation modules spin that
// particle the other way by the same sign.
inline float StartRotationSign(uint32_t seed, float randomizeDirection)
{
    constexpr uint32_t kRotationSignKey = 0xFF2BB1A4u;
    return RandomFromSeed(seed + kRotationSignKey) > randomizeDirection ? 1.0f : -1.0f;
}

// One draw in every lane.
inline particles::uint4 RandomGet(RandX4& r)
{
    using particles::uint4;
    const uint4 x = uint4::Load(r.x);
    const uint4 t = x ^ particles::ShiftLeft<11>(x);
    const uint4 w = uint4::Load(r.w);
    const uint4 next = w ^ particles::ShiftRight<19>(w) ^ t ^ particles::ShiftRight<8>(t);
    std::memcpy(r.x, r.y, sizeof(r.x));
    std::memcpy(r.y, r.z, sizeof(r.y));
    std::memcpy(r.z, r.w, sizeof(r.z));
    next.Store(r.w);
    return next;
}

inline particles::float4 RandomGetFloat(RandX4& r)
{
    const uint32_t kScaleBits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &kScaleBits, 4);
    return particles::ToFloat(RandomGet(r) & particles::uint4(0x7FFFFFu)) * particles::float4(scale);
}
