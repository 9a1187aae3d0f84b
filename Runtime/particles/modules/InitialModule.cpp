/*
 * Gives new particles their start values and begins each update step for existing ones.
 * StartWithParams fills slots that already exist and applies the values from SetEmitParams; Start
 * appends particles that may already have lived part of a step, and ignores those values. Both
 * work in groups of four and share DrawGroupValues, which advances the module's random stream, so
 * the draw order decides every later particle. Update adds gravity to velocity and then zeroes the
 * per-step sums that other modules add to.
 */
#include "Runtime/particles/modules/InitialModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/ParticleVector4.h"

// The emit values start neutral: white tint, scale 1, no offset and a zero axis, which
// StartWithParams replaces by z. Emitting before any SetEmitParams call therefore gives the plain
// start values.
InitialModule::InitialModule()
    : startLifetime(MakeConstantCurve(5.0f)), startSpeed(MakeConstantCurve(5.0f)), startSize(MakeConstantCurve(1.0f)),
      startSizeY(MakeConstantCurve(1.0f)), startSizeZ(MakeConstantCurve(1.0f)), startRotationX(MakeConstantCurve(0.0f)),
      startRotationY(MakeConstantCurve(0.0f)), startRotation(MakeConstantCurve(0.0f)), randomizeRotationDirection(0.0f),
      maxNumParticles(1000), size3D(false), rotation3D(false), gravityModifier(MakeConstantCurve(0.0f)), inheritVelocity(0.0f),
      random(MakeUniformRandX4(0)), emitTint(255, 255, 255, 255), emitSizeScale(1, 1, 1), emitRotationOffset(0, 0, 0), emitRotationAxis(0, 0, 0)
{
    enabled = true;
}

void InitialModule::CheckConsistency()
{
    ClampCurveScalar(startLifetime, 0.05f, 100000.0f);
    ClampCurveScalar(startSpeed, -100000.0f, 100000.0f);
    ClampCurveScalar(startSize, 0.0f, 100000.0f);
    ClampCurveScalar(startSizeY, 0.0f, 100000.0f);
    ClampCurveScalar(startSizeZ, 0.0f, 100000.0f);
    ClampCurveScalar(gravityModifier, -100000.0f, 100000.0f);
    if (maxNumParticles <= 0)
        maxNumParticles = 0;
    const float direction = randomizeRotationDirection;
    // The first test is false for NaN, so NaN becomes 0 like a negative value; 1.5 becomes 1.
    randomizeRotationDirection = direction >= 0.0f ? (direction <= 1.0f ? direction : 1.0f) : 0.0f;
}

namespace InitialModuleSteps
{
// Added to the particle's seed so that gravity gets its own random value, apart from draws that
// use other keys on the same seed.
constexpr uint32_t kGravityKey = 0xE2B7C3C3u;
std::atomic<bool> s_GravityWarned{false};

void Lanes(particles::float4 v, float out[4])
{
    v.Store(out);
}

// The position and direction every new particle starts with.
void FrameOf(const Matrix4x4f& frame, Vector3f& position, Vector3f& direction)
{
    position = frame.GetPosition();
    direction = frame.GetAxisZ();
    const float squared = Dot(direction, direction);
    direction = squared > 0.00001f ? direction / std::sqrt(squared) : Vector3f(0, 0, 0);
}

// A group's start values after its seed and lifetime, drawn in this order:
// size (y and z for per-axis sizes), rotation (x and y for 3D rotation),
// colour.
struct GroupValues
{
    // The x and y rotations are preset to 0 because they are drawn only for 3D rotation; the other
    // arrays are always filled.
    float sizeX[4], sizeY[4], sizeZ[4], rotZ[4], rotX[4] = {0, 0, 0, 0}, rotY[4] = {0, 0, 0, 0};
    ColorRGBA32 colors[4];
};

// Each value takes one four-lane draw: three for a plain system, seven with per-axis size and 3D
// rotation. Switching either on therefore shifts the stream for all that follows, and reordering
// the lines changes the look of a seeded system.
void DrawGroupValues(InitialModule& module, const ParticleSystemParticles& particles, float t, GroupValues& v)
{
    const particles::float4 t4(t);
    RandX4& random = module.random;
    Lanes(module.startSize.Evaluate(t4, RandomGetFloat(random)), v.sizeX);
    // A uniform size is copied to y and z, so particles with per-axis arrays still get valid sizes
    // when size3D is off.
    for (int k = 0; k < 4; ++k)
        v.sizeY[k] = v.sizeZ[k] = v.sizeX[k];
    if (particles.uses3DSize && module.size3D)
    {
        Lanes(module.startSizeY.Evaluate(t4, RandomGetFloat(random)), v.sizeY);
        Lanes(module.startSizeZ.Evaluate(t4, RandomGetFloat(random)), v.sizeZ);
    }
    Lanes(module.startRotation.Evaluate(t4, RandomGetFloat(random)), v.rotZ);
    if (particles.uses3DRotation && module.rotation3D)
    {
        Lanes(module.startRotationX.Evaluate(t4, RandomGetFloat(random)), v.rotX);
        Lanes(module.startRotationY.Evaluate(t4, RandomGetFloat(random)), v.rotY);
    }
    float colorRandom[4];
    Lanes(RandomGetFloat(random), colorRandom);
    module.startColor.Evaluate4(t, colorRandom, v.colors);
}

// The per-particle attributes no start value covers.
void ResetOptional(ParticleSystemParticles& particles, size_t i)
{
    for (int a = 0; a < 3; ++a)
    {
        // Without 3D rotation only the z speed is used, so x and y are left alone.
        if (particles.usesRotationalSpeed && (a == 2 || particles.uses3DRotation))
            particles.rotationalSpeed[a][i] = 0.0f;
        if (particles.usesEmitterVelocity)
            particles.emitterVelocity[a][i] = 0.0f;
    }
    for (int e = 0; e < particles.extraCount && e < 2; ++e)
        particles.extraFloats[e][i] = 0.0f;
    if (particles.usesLightFlags)
        particles.lightFlags.Set(i, false);
    if (particles.usesTriggerFlags)
        particles.triggerFlags.Set(i, false);
    for (auto& data : particles.customData)
        if (i < data.size())
            data[i] = Vector4f(0, 0, 0, 0);
}
} // namespace InitialModuleSteps

void ResetInitialModuleGravityWarningForTests()
{
    InitialModuleSteps::s_GravityWarned = false;
}

// The values stay in force for every later StartWithParams until the next call replaces them.
void InitialModule::SetEmitParams(ColorRGBA32 tint, const Vector3f& sizeScale, const Vector3f& rotationOffset, const Vector3f& rotationAxis)
{
    emitTint = tint;
    emitSizeScale = sizeScale;
    emitRotationOffset = rotationOffset;
    emitRotationAxis = rotationAxis;
}

Vector3f InitialModule::GetGravity() const
{
    // A scalar of exactly 0 means no gravity, so neither the physics lookup nor the warning below
    // is reached.
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0, 0, 0);
    if (IPhysics* physics = GetIPhysics())
        return physics->GetGravity();
    // The exchange returns the old value in one atomic step, so only one caller sees false and
    // logs, even with several threads here at once.
    if (!InitialModuleSteps::s_GravityWarned.exchange(true))
        WarningString("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec "
                      "for gravity. Disable stripping in Player Settings to fix this.");
    return Vector3f(0.0f, -9.81f, 0.0f);
}

// Covers the slots from first up to the current particle count, so the caller must have added them
// already. All of them start at age 0.
void InitialModule::StartWithParams(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, const Matrix4x4f& frame, size_t first,
                                    float time)
{
    using namespace InitialModuleSteps;
    const size_t count = particles.GetParticleCount();
    const float t = time / settings.lengthInSec;
    const particles::float4 t4(t);
    Vector3f position, direction;
    FrameOf(frame, position, direction);
    const float axisSquared = Dot(emitRotationAxis, emitRotationAxis);
    const Vector3f axis = axisSquared > 0.00001f ? emitRotationAxis : Vector3f(0, 0, 1);
    for (size_t group = first; group < count; group += 4)
    {
        // The last group may be short but still draws four lanes: first 10 and count 16 give slots
        // 10 to 13 and 14 to 15, with two full sets of draws.
        const size_t end = std::min(count, group + 4);
        uint32_t seeds[4];
        // Seeds come before lifetimes here, while Start draws lifetimes first, so the two methods
        // give different particles from the same stream state.
        particles::uint4 drawn = RandomGet(random);
        drawn.Store(seeds);
        float lifetime[4];
        Lanes(startLifetime.Evaluate(t4, RandomGetFloat(random)), lifetime);
        GroupValues v;
        DrawGroupValues(*this, particles, t, v);
        for (size_t i = group; i < end; ++i)
        {
            const int k = int(i - group);
            particles.randomSeed[i] = seeds[k];
            for (int a = 0; a < 3; ++a)
            {
                particles.position[a][i] = position[a];
                particles.velocity[a][i] = direction[a];
                particles.animatedVelocity[a][i] = 0.0f;
            }
            particles.agePercent[i] = 0.0f;
            // The floor keeps a zero or negative lifetime from dividing by 0; the inverse is at
            // most about 100000.
            particles.invStartLifetime[i] = 1.0f / std::max(lifetime[k], 0.00001f);
            particles.size[0][i] = emitSizeScale.x * std::max(0.0f, v.sizeX[k]);
            if (particles.uses3DSize)
            {
                particles.size[1][i] = emitSizeScale.y * std::max(0.0f, v.sizeY[k]);
                particles.size[2][i] = emitSizeScale.z * std::max(0.0f, v.sizeZ[k]);
            }
            // The sign comes from the particle's seed, not the stream, and turns the emit offset
            // along with the drawn rotation.
            const float sign = StartRotationSign(seeds[k], randomizeRotationDirection);
            particles.rotation[2][i] = sign * (emitRotationOffset.z + v.rotZ[k]);
            if (particles.uses3DRotation)
            {
                particles.rotation[0][i] = rotation3D ? sign * (emitRotationOffset.x + v.rotX[k]) : 0.0f;
                particles.rotation[1][i] = rotation3D ? sign * (emitRotationOffset.y + v.rotY[k]) : 0.0f;
            }
            ColorRGBA32& color = particles.color[i];
            const uint8_t* from = &v.colors[k].r;
            const uint8_t* tint = &emitTint.r;
            uint8_t* to = &color.r;
            for (int c = 0; c < 4; ++c)
            {
                // Multiplies two bytes and divides by 255 with rounding, without a division. 255 *
                // 255 + 128 = 65153, plus 254 is 65407, and shifting gives 255, so a white tint
                // changes nothing; 128 * 128 gives 64.
                const uint32_t v = uint32_t(from[c]) * tint[c] + 128u;
                to[c] = uint8_t((v + (v >> 8)) >> 8);
            }
            if (particles.usesAxisOfRotation)
                for (int a = 0; a < 3; ++a)
                    particles.axisOfRotation[a][i] = axis[a];
            ResetOptional(particles, i);
            if (particles.usesTrails && i < particles.trailHistory.count.size())
            {
                // An empty ring: with 8 points newest is 7 and oldest 0, so one step forward with
                // wrap-around lands on slot 0.
                particles.trailHistory.newest[i] = particles.trailHistory.pointsPerParticle - 1;
                particles.trailHistory.oldest[i] = 0;
                particles.trailHistory.count[i] = 0;
            }
        }
    }
}

// On entry count is the next free slot, and it moves on by one per particle written. The arrays
// are not grown here, so they must already have room for count plus the emission's count.
void InitialModule::Start(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, const Matrix4x4f& frame,
                          const Vector3f& emitterVelocity, const PendingEmission& emission, size_t& count)
{
    using namespace InitialModuleSteps;
    const float t = emission.time / settings.lengthInSec;
    const particles::float4 t4(t);
    Vector3f position, direction;
    FrameOf(frame, position, direction);
    // A negative count becomes 0 before the unsigned conversion, which would otherwise turn it
    // into a huge number.
    const uint64_t n = emission.count > 0 ? uint64_t(emission.count) : 0u;
    for (uint64_t group = 0; group < n; group += 4)
    {
        float lifetime[4], lived[4], remaining[4];
        Lanes(startLifetime.Evaluate(t4, RandomGetFloat(random)), lifetime);
        bool anyAlive = false;
        for (int k = 0; k < 4; ++k)
        {
            const uint64_t index = group + uint64_t(k);
            lived[k] = emission.elapsed;
            // Only rate particles, which come first, are spread over the step; bursts share the
            // plain elapsed time. With elapsed 0.01, accumulator 0.5 and spacingTime 0.1, index 2
            // has lived 0.01 + 0.25 = 0.26 seconds.
            if (index < n && index < emission.rateCount)
                lived[k] += (float(index) + emission.accumulator) * emission.spacingTime;
            lifetime[k] = std::max(lifetime[k], 0.00001f);
            remaining[k] = lifetime[k] - lived[k];
            anyAlive = anyAlive || remaining[k] > 0.0f;
        }
        // A group that has entirely outlived its lifetimes is dropped before seeds and values are
        // drawn, so it costs the stream just one draw.
        if (!anyAlive)
            continue;
        uint32_t seeds[4];
        RandomGet(random).Store(seeds);
        GroupValues v;
        DrawGroupValues(*this, particles, t, v);
        for (int k = 0; k < 4 && group + uint64_t(k) < n; ++k)
        {
            const size_t i = count++;
            particles.randomSeed[i] = seeds[k];
            for (int a = 0; a < 3; ++a)
            {
                particles.position[a][i] = position[a];
                particles.velocity[a][i] = direction[a];
                particles.animatedVelocity[a][i] = 0.0f;
            }
            particles.invStartLifetime[i] = 1.0f / lifetime[k];
            // Age is in percent: a lifetime of 4 with 3 remaining gives 25. A dead particle in a
            // group with a living one is still written, with an age of 100 or more; lifetime 2 and
            // lived 2.5 give 125.
            particles.agePercent[i] = (1.0f - remaining[k] / lifetime[k]) * 100.0f;
            particles.size[0][i] = std::max(0.0f, v.sizeX[k]);
            if (particles.uses3DSize)
            {
                particles.size[1][i] = std::max(0.0f, v.sizeY[k]);
                particles.size[2][i] = std::max(0.0f, v.sizeZ[k]);
            }
            const float sign = StartRotationSign(seeds[k], randomizeRotationDirection);
            particles.rotation[2][i] = sign * v.rotZ[k];
            if (particles.uses3DRotation)
            {
                particles.rotation[0][i] = rotation3D ? sign * v.rotX[k] : 0.0f;
                particles.rotation[1][i] = rotation3D ? sign * v.rotY[k] : 0.0f;
            }
            particles.color[i] = v.colors[k];
            if (particles.usesAxisOfRotation)
                for (int a = 0; a < 3; ++a)
                    particles.axisOfRotation[a][i] = a == 2 ? 1.0f : 0.0f;
            // Must come before the emitter velocity is stored, since it sets that attribute to 0.
            ResetOptional(particles, i);
            if (particles.usesEmitterVelocity)
                for (int a = 0; a < 3; ++a)
                    particles.emitterVelocity[a][i] = emitterVelocity[a];
        }
    }
}

// Has to run before modules that add to animatedVelocity, such as InheritVelocityModule, because
// it zeroes those sums for the range.
void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                           size_t first, size_t end, const float dt[4], bool rotationModules) const
{
    Vector3f gravity = GetGravity();
    if (settings.moveWithTransform != kParticleSpaceWorld)
        gravity = state.worldToLocal.MultiplyVector3(gravity);
    const float t = state.time / settings.lengthInSec;
    // A modifier with two curves needs a random value per particle; otherwise one value serves the
    // whole range and the adding can go four at a time.
    const bool perParticle = gravityModifier.UsesMinCurve();
    // Gravity shorter than about 0.0001 is skipped in the uniform case, since it would change
    // nothing visible.
    const bool uniform = !perParticle && Dot(gravity, gravity) > 9.999999e-9f;
    const float modifier = uniform ? gravityModifier.Evaluate(t, 0.0f) : 0.0f;
    const bool sameStep = dt[0] == dt[1] && dt[0] == dt[2] && dt[0] == dt[3];
    if (perParticle)
    {
        for (size_t i = first; i < end; ++i)
        {
            // The random value depends only on seed and key, so a particle keeps its share of
            // gravity from step to step.
            const float m = gravityModifier.Evaluate(t, RandomFromSeed(particles.randomSeed[i] + InitialModuleSteps::kGravityKey));
            const float step = dt[(i - first) & 3];
            for (int a = 0; a < 3; ++a)
                particles.velocity[a][i] += m * step * gravity[a];
        }
    }
    else if (uniform)
    {
        for (int a = 0; a < 3; ++a)
        {
            float* velocity = particles.velocity[a].data();
            // The lanes' changes, (modifier step) gravity each, in the order
            // of the particles from first.
            const particles::float4 change =
                sameStep ? particles::float4(modifier * dt[0] * gravity[a])
                         : particles::float4(modifier * dt[0] * gravity[a], modifier * dt[1] * gravity[a], modifier * dt[2] * gravity[a],
                                             modifier * dt[3] * gravity[a]);
            size_t i = first;
            for (; i + 4 <= end; i += 4)
                (particles::float4::Load(velocity + i) + change).Store(velocity + i);
            // The up to three particles left over keep their lanes, because i - first is a
            // multiple of four when this loop starts.
            for (; i < end; ++i)
                velocity[i] += modifier * dt[(i - first) & 3] * gravity[a];
        }
    }
    for (int a = 0; a < 3; ++a)
        std::fill(particles.animatedVelocity[a].data() + first, particles.animatedVelocity[a].data() + end, 0.0f);
    // Rotational speed is cleared only when rotation modules are to run; otherwise the stored
    // speed stays. Without 3D rotation the loop starts at z, the one axis in use.
    if (particles.usesRotationalSpeed && rotationModules)
        for (int a = particles.uses3DRotation ? 0 : 2; a < 3; ++a)
            std::fill(particles.rotationalSpeed[a].data() + first, particles.rotationalSpeed[a].data() + end, 0.0f);
}
