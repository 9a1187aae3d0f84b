/*
 * Turns three per-axis curves into particle motion. Update adds the curves' velocity at each
 * particle's current age to animatedVelocity, taking the cheapest of three routes: one constant
 * vector, groups of four on fitted curves, or one particle at a time. CatchUp instead integrates
 * the curves up to the particle's age and moves its position. Both convert with the same
 * module-space matrix and draw randoms from the particle's seed with the same key.
 */
#include "Runtime/particles/modules/VelocityModule.h"

#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ParticleCurvePaths.h"

namespace VelocityModuleSteps
{
// Added to each particle's seed before drawing. Update and CatchUp must share it, or a particle
// would be caught up along a different random curve than the one it then follows.
constexpr uint32_t kVelocityRandomKey = 0xE0FBD834u;
} // namespace VelocityModuleSteps

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                            size_t end) const
{
    ModuleSpaceMatrix space;
    // The matrix is read only where convert is true.
    const bool convert = GetModuleSpace(settings, state, inWorldSpace, space);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    const ParticleCurvePath path = ChooseCurvePath(x, y, z);
    float v[3] = {x.scalar, y.scalar, z.scalar};
    if (path == ParticleCurvePath::kConstant)
    {
        // The vector is the same for the whole range, so it is converted once, outside the loops.
        if (convert)
            MultiplyModuleSpace(space, v);
        for (int a = 0; a < 3; ++a)
        {
            float* animated = particles.animatedVelocity[a].data();
            for (size_t i = first; i < end; ++i)
                animated[i] += v[a];
        }
        return;
    }
    // Shared by both loops below: with first 0 and end 10 on a fitted path, the groups cover 0 to
    // 7 and the single loop takes 8 and 9. On other paths the single loop takes everything.
    size_t i = first;
    if (IsFittedPath(path))
    {
        // Whole groups of four on the fitted forms; the rest one by one.
        for (; i + 4 <= end; i += 4)
        {
            float lanes[3][4];
            EvaluateFittedAxesFour(curves, path, particles.agePercent.data() + i, particles.randomSeed.data() + i, VelocityModuleSteps::kVelocityRandomKey,
                                   nullptr, lanes);
            for (size_t lane = 0; lane < 4; ++lane)
            {
                float w[3] = {lanes[0][lane], lanes[1][lane], lanes[2][lane]};
                if (convert)
                    MultiplyModuleSpace(space, w);
                for (int a = 0; a < 3; ++a)
                    particles.animatedVelocity[a][i + lane] += w[a];
            }
        }
    }
    const CurvePathSampler samplers[3] = {CurvePathSampler(x, path), CurvePathSampler(y, path), CurvePathSampler(z, path)};
    const bool random = samplers[0].UsesRandom() || samplers[1].UsesRandom() || samplers[2].UsesRandom();
    for (; i < end; ++i)
    {
        const float t = NormalizedParticleAge(particles.agePercent[i]);
        // Stays zero when no axis uses randomness, which saves the draw per particle.
        float r[3] = {0, 0, 0};
        if (random)
            DrawThreeRandoms(particles.randomSeed[i] + VelocityModuleSteps::kVelocityRandomKey, r);
        // Overwrites the scalars v was filled with for the constant path.
        for (int a = 0; a < 3; ++a)
            v[a] = samplers[a].Evaluate(t, r[a]);
        if (convert)
            MultiplyModuleSpace(space, v);
        for (int a = 0; a < 3; ++a)
            particles.animatedVelocity[a][i] += v[a];
    }
}

void VelocityModule::CatchUp(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                             size_t end) const
{
    ModuleSpaceMatrix space;
    const bool convert = GetModuleSpace(settings, state, inWorldSpace, space);
    const AxisCurveIntegrals integrals(x, y, z);
    for (size_t i = first; i < end; ++i)
    {
        const float t = NormalizedParticleAge(particles.agePercent[i]);
        float r[3];
        DrawThreeRandoms(particles.randomSeed[i] + VelocityModuleSteps::kVelocityRandomKey, r);
        const float lifetime = ParticleLifetime(particles.invStartLifetime[i]);
        float d[3];
        // The integral runs over normalized age, so the lifetime scales it to a distance: a
        // constant 2 at age 0.25 integrates to 0.5, and a lifetime of 4 makes that 2.
        for (int a = 0; a < 3; ++a)
            d[a] = integrals.axes[a].Single(t, r[a]) * lifetime;
        // Converting the summed displacement once equals converting the velocity at every moment,
        // because the matrix is linear and fixed for the call.
        if (convert)
            MultiplyModuleSpace(space, d);
        for (int a = 0; a < 3; ++a)
            particles.position[a][i] += d[a];
    }
    for (int a = 0; a < 3; ++a)
        for (size_t i = first; i < end; ++i)
            particles.animatedVelocity[a][i] += particles.velocity[a][i];
}

void VelocityModule::GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& worldToLocal, float lifetime) const
{
    const MinMaxRange ranges[3] = {x.GetIntegralRange(), y.GetIntegralRange(), z.GetIntegralRange()};
    ScaledAxisBox(ranges, lifetime, inWorldSpace, worldToLocal, lo, hi);
}
