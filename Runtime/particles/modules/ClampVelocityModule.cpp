#include "Runtime/particles/modules/ClampVelocityModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ParticleCurvePaths.h"

namespace ClampVelocityModuleSteps
{
constexpr uint32_t kClampRandomKey = 0x13371337u;

// s moved toward the limit by the fraction d when it is above it.
float LimitValue(float s, float limit, float d)
{
    const float magnitude = std::fabs(s);
    if (!(magnitude > limit))
        return s;
    const float limited = magnitude + d * (limit - magnitude);
    return s < 0.0f ? -limited : limited;
}
} // namespace ClampVelocityModuleSteps
using namespace ClampVelocityModuleSteps;

void ClampVelocityModule::DampingFractions(const float dt[4], float out[4]) const
{
    // A stored or bound value outside [0, 1] would raise a negative base to a
    // fractional power: not a number.
    const float keep = 1.0f - std::clamp(dampen, 0.0f, 1.0f);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = 1.0f - std::pow(keep, 30.0f * dt[lane]);
}

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                                 size_t first, size_t end, const float dt[4]) const
{
    float d[4];
    DampingFractions(dt, d);
    if (separateAxis)
    {
        // The limits are given in the module's space: the total velocity goes
        // into it, is clamped per component and comes back. (The forward
        // matrix takes the module's vectors into the simulation space, so the
        // way in is the back matrix.)
        ModuleSpaceMatrix intoSimulation, intoModule;
        const bool convert = GetModuleSpaceMatrices(intoSimulation, intoModule, settings.moveWithTransform == kParticleSpaceWorld, inWorldSpace,
                                                    state.localToWorld, state.worldToLocal);
        const FirstKeysCurveSampler limits[3] = {FirstKeysCurveSampler(x), FirstKeysCurveSampler(y), FirstKeysCurveSampler(z)};
        for (size_t i = first; i < end; ++i)
        {
            float total[3];
            for (int a = 0; a < 3; ++a)
                total[a] = particles.velocity[a][i] + particles.animatedVelocity[a][i];
            if (convert)
                MultiplyModuleSpace(intoModule, total);
            const float t = NormalizedParticleAge(particles.agePercent[i]);
            float r[3];
            DrawThreeRandoms(particles.randomSeed[i] + kClampRandomKey, r);
            const float fraction = d[(i - first) & 3];
            for (int a = 0; a < 3; ++a)
                total[a] = LimitValue(total[a], limits[a].Evaluate(t, r[a]), fraction);
            if (convert)
                MultiplyModuleSpace(intoSimulation, total);
            for (int a = 0; a < 3; ++a)
                particles.velocity[a][i] = total[a] - particles.animatedVelocity[a][i];
        }
        return;
    }
    const ParticleCurvePath path = ChooseCurvePath(magnitude);
    const CurvePathSampler limit(magnitude, path);
    size_t i = first;
    // Whole groups four lanes at a time, with the bits of the one-by-one
    // loop below, which takes the rest.
    for (; i + 4 <= end; i += 4)
    {
        using particles::float4;
        float4 total[3];
        for (int a = 0; a < 3; ++a)
            total[a] = float4::Load(particles.velocity[a].data() + i) + float4::Load(particles.animatedVelocity[a].data() + i);
        const float4 q = total[0] * total[0] + total[1] * total[1] + total[2] * total[2];
        const float4 zero(0.0f);
        const float4 speed = particles::Select(particles::Less(zero, q), particles::Sqrt(q), zero);
        float bounds[4];
        if (path == ParticleCurvePath::kConstant)
        {
            bounds[0] = bounds[1] = bounds[2] = bounds[3] = magnitude.scalar;
        }
        else
        {
            float r[4] = {0, 0, 0, 0};
            if (limit.UsesRandom())
                for (size_t lane = 0; lane < 4; ++lane)
                    r[lane] = RandomFromSeed(particles.randomSeed[i + lane] + kClampRandomKey);
            if (IsFittedPath(path))
                EvaluateFittedFour(magnitude, path, float4::Load(particles.agePercent.data() + i) * float4(0.01f), float4::Load(r)).Store(bounds);
            else
                for (size_t lane = 0; lane < 4; ++lane)
                    bounds[lane] = limit.Evaluate(NormalizedParticleAge(particles.agePercent[i + lane]), r[lane]);
        }
        const float4 bound = float4::Load(bounds);
        const float4 limited = particles::Select(particles::Less(bound, speed), speed + float4::Load(d) * (bound - speed), speed);
        // A near-zero total has no usable direction: it stops.
        const float4 usable = particles::Less(float4(0.00001f), q);
        const float4 scale = particles::Select(usable, limited / particles::Select(usable, speed, float4(1.0f)), zero);
        for (int a = 0; a < 3; ++a)
            (total[a] * scale - float4::Load(particles.animatedVelocity[a].data() + i)).Store(particles.velocity[a].data() + i);
    }
    for (; i < end; ++i)
    {
        float total[3];
        for (int a = 0; a < 3; ++a)
            total[a] = particles.velocity[a][i] + particles.animatedVelocity[a][i];
        const float q = total[0] * total[0] + total[1] * total[1] + total[2] * total[2];
        const float speed = q > 0.0f ? std::sqrt(q) : 0.0f;
        float bound = magnitude.scalar;
        if (path != ParticleCurvePath::kConstant)
        {
            const float r = limit.UsesRandom() ? RandomFromSeed(particles.randomSeed[i] + kClampRandomKey) : 0.0f;
            bound = limit.Evaluate(NormalizedParticleAge(particles.agePercent[i]), r);
        }
        const float limited = LimitValue(speed, bound, d[(i - first) & 3]);
        // A near-zero total has no usable direction: it stops.
        const float scale = q > 0.00001f ? limited / speed : 0.0f;
        for (int a = 0; a < 3; ++a)
            particles.velocity[a][i] = total[a] * scale - particles.animatedVelocity[a][i];
    }
}
