// Both rotation modules: over the lifetime and by speed. They share the
// per-axis loop and differ only in the time their curves are read at.
#include "Runtime/particles/modules/RotationModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/modules/ParticleCurvePaths.h"
#include "Runtime/particles/modules/RotationBySpeedModule.h"

namespace RotationModuleSteps
{
constexpr uint32_t kRotationRandomKey = 0x6AED452Eu;
constexpr uint32_t kRotationBySpeedRandomKey = 0xDEC4AEA1u;

// Adds sign * curve(time(i)) to the angular speed of each handled axis.
template<class TimeOf>
void AddAngularSpeeds(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool separateAxes, uint32_t randomKey,
                      ParticleSystemParticles& particles, size_t first, size_t end, float randomizeDirection, TimeOf timeOf)
{
    if (!particles.usesRotationalSpeed)
        return;
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // Without 3D rotation only the z stream exists.
    const int firstAxis = separateAxes && particles.uses3DRotation ? 0 : 2;
    for (int a = firstAxis; a < 3; ++a)
    {
        const MinMaxCurve& curve = *curves[a];
        const ParticleCurvePath path = ChooseCurvePath(curve);
        const CurvePathSampler sampler(curve, path);
        const bool random = sampler.UsesRandom();
        float* speed = particles.rotationalSpeed[a].data();
        size_t i = first;
        // Whole groups on the fitted forms four lanes at a time, with the
        // bits of the one-by-one loop below, which takes the rest.
        for (; IsFittedPath(path) && i + 4 <= end; i += 4)
        {
            float times[4], r[4] = {0, 0, 0, 0}, values[4];
            for (size_t lane = 0; lane < 4; ++lane)
            {
                times[lane] = timeOf(i + lane);
                if (random)
                    r[lane] = RandomFromSeed(particles.randomSeed[i + lane] + randomKey);
            }
            EvaluateFittedFour(curve, path, particles::float4::Load(times), particles::float4::Load(r)).Store(values);
            for (size_t lane = 0; lane < 4; ++lane)
                speed[i + lane] += StartRotationSign(particles.randomSeed[i + lane], randomizeDirection) * values[lane];
        }
        for (; i < end; ++i)
        {
            const uint32_t seed = particles.randomSeed[i];
            float value = curve.scalar;
            if (path != ParticleCurvePath::kConstant)
                value = sampler.Evaluate(timeOf(i), random ? RandomFromSeed(seed + randomKey) : 0.0f);
            speed[i] += StartRotationSign(seed, randomizeDirection) * value;
        }
    }
}
} // namespace RotationModuleSteps
using namespace RotationModuleSteps;

void RotationModule::Update(ParticleSystemParticles& particles, size_t first, size_t end, float randomizeDirection) const
{
    AddAngularSpeeds(x, y, curve, separateAxes, kRotationRandomKey, particles, first, end, randomizeDirection,
                     [&particles](size_t i) { return NormalizedParticleAge(particles.agePercent[i]); });
}

void RotationModule::CatchUp(ParticleSystemParticles& particles, size_t first, size_t end, float randomizeDirection) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    const int firstAxis = separateAxes && particles.uses3DRotation ? 0 : 2;
    for (int a = firstAxis; a < 3; ++a)
    {
        const CurveIntegrals integral(*curves[a], curves[a]->fitted);
        float* rotation = particles.rotation[a].data();
        for (size_t i = first; i < end; ++i)
        {
            const uint32_t seed = particles.randomSeed[i];
            const float t = NormalizedParticleAge(particles.agePercent[i]);
            rotation[i] += ParticleLifetime(particles.invStartLifetime[i]) * StartRotationSign(seed, randomizeDirection) *
                           integral.Single(t, RandomFromSeed(seed + kRotationRandomKey));
        }
    }
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, size_t first, size_t end, float randomizeDirection) const
{
    const float span = range.y - range.x;
    // A range of zero width (only a binding can make one) is a step at its
    // lower end rather than an infinite scale.
    const bool step = !(span != 0.0f) || !std::isfinite(1.0f / span);
    const float scale = step ? 0.0f : 1.0f / span;
    const float offset = -range.x * scale;
    const float lower = range.x;
    AddAngularSpeeds(x, y, curve, separateAxes, kRotationBySpeedRandomKey, particles, first, end, randomizeDirection, [&](size_t i) {
        float q = 0.0f;
        for (int a = 0; a < 3; ++a)
        {
            const float v = particles.velocity[a][i] + particles.animatedVelocity[a][i];
            q += v * v;
        }
        const float speed = q > 0.0f ? std::sqrt(q) : 0.0f;
        if (step)
            return speed >= lower ? 1.0f : 0.0f;
        return std::min(1.0f, std::max(0.0f, offset + scale * speed));
    });
}
