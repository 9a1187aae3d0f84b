/*
 * Integrates a curve-driven force into particle velocity. Update does it step by step, in groups
 * of four counted from first, either through the fitted four-lane evaluation or particle by
 * particle; CatchUp does it in closed form for particles created with an age. Both draw from the
 * particle's seed plus the same key, unless randomizePerFrame makes Update use the module's own
 * stream. GetDisplacementBounds bounds the resulting movement with the same double integrals.
 */
#include "Runtime/particles/modules/ForceModule.h"

#include <algorithm>

#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ParticleCurvePaths.h"

namespace ForceModuleSteps
{
constexpr uint32_t kForceRandomKey = 0x12460F3Bu;
} // namespace ForceModuleSteps

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                         size_t end, const float dt[4])
{
    ModuleSpaceMatrix space;
    const bool convert = GetModuleSpace(settings, state, inWorldSpace, space);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // One path serves all three axes, so a single choice decides how the whole loop evaluates.
    const ParticleCurvePath path = ChooseCurvePath(x, y, z);
    const CurvePathSampler samplers[3] = {CurvePathSampler(x, path), CurvePathSampler(y, path), CurvePathSampler(z, path)};
    const bool seeded = samplers[0].UsesRandom() || samplers[1].UsesRandom() || samplers[2].UsesRandom();
    for (size_t group = first; group < end; group += 4)
    {
        const size_t groupEnd = std::min(group + 4, end);
        // The per-frame stream moves on by three draws a group whatever the
        // path, so that its values do not depend on the curves' modes.
        float drawn[3][4];
        // A partial last group still draws four lanes per axis; the spare values are discarded.
        // The array is only filled, and only read, when randomizePerFrame is set.
        if (randomizePerFrame)
            for (int a = 0; a < 3; ++a)
                RandomGetFloat(random).Store(drawn[a]);
        // The fitted evaluation takes four neighbouring ages and seeds, so a short last group must
        // use the loop below.
        if (groupEnd - group == 4 && IsFittedPath(path))
        {
            // A whole group on the fitted forms at once.
            float lanes[3][4];
            EvaluateFittedAxesFour(curves, path, particles.agePercent.data() + group, particles.randomSeed.data() + group, ForceModuleSteps::kForceRandomKey,
                                   randomizePerFrame ? drawn : nullptr, lanes);
            for (size_t lane = 0; lane < 4; ++lane)
            {
                float f[3] = {lanes[0][lane], lanes[1][lane], lanes[2][lane]};
                if (convert)
                    MultiplyModuleSpace(space, f);
                const float step = dt[(group + lane - first) & 3];
                for (int a = 0; a < 3; ++a)
                    particles.velocity[a][group + lane] += f[a] * step;
            }
            continue;
        }
        for (size_t i = group; i < groupEnd; ++i)
        {
            const size_t lane = i - group;
            // Constant curves need neither age nor randoms, so their scalars are the force.
            float f[3] = {x.scalar, y.scalar, z.scalar};
            if (path != ParticleCurvePath::kConstant)
            {
                const float t = NormalizedParticleAge(particles.agePercent[i]);
                float r[3] = {0, 0, 0};
                if (randomizePerFrame)
                    for (int a = 0; a < 3; ++a)
                        r[a] = drawn[a][lane];
                else if (seeded)
                    DrawThreeRandoms(particles.randomSeed[i] + ForceModuleSteps::kForceRandomKey, r);
                for (int a = 0; a < 3; ++a)
                    f[a] = samplers[a].Evaluate(t, r[a]);
            }
            // The matrix mixes the axes, so all three must be evaluated before converting.
            if (convert)
                MultiplyModuleSpace(space, f);
            const float step = dt[(i - first) & 3];
            for (int a = 0; a < 3; ++a)
                particles.velocity[a][i] += f[a] * step;
        }
    }
}

// Takes no step times: the age alone tells how long the force has acted. It adds to velocity and
// position, so it must run once per new particle, after their start values are written.
void ForceModule::CatchUp(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                          size_t end) const
{
    ModuleSpaceMatrix space;
    const bool convert = GetModuleSpace(settings, state, inWorldSpace, space);
    const AxisCurveIntegrals integrals(x, y, z);
    for (size_t i = first; i < end; ++i)
    {
        const float t = NormalizedParticleAge(particles.agePercent[i]);
        // The particle's own values, also with per-frame randoms: those
        // steps never happened.
        float r[3];
        DrawThreeRandoms(particles.randomSeed[i] + ForceModuleSteps::kForceRandomKey, r);
        const float lifetime = ParticleLifetime(particles.invStartLifetime[i]);
        float once[3], twice[3];
        for (int a = 0; a < 3; ++a)
        {
            // The integrals run over normalised age, so each integration brings in one factor of
            // lifetime. A constant force of 2 at half of a 4 second life gives velocity 4 * 1 = 4
            // and offset 16 * 0.25 = 4, matching 2 * 2 and half of 2 * 2 * 2.
            once[a] = lifetime * integrals.axes[a].Single(t, r[a]);
            twice[a] = lifetime * lifetime * integrals.axes[a].Double(t, r[a]);
        }
        if (convert)
        {
            MultiplyModuleSpace(space, once);
            MultiplyModuleSpace(space, twice);
        }
        for (int a = 0; a < 3; ++a)
        {
            particles.velocity[a][i] += once[a];
            particles.position[a][i] += twice[a];
        }
    }
}

void ForceModule::GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& worldToLocal, float lifetime) const
{
    const MinMaxRange ranges[3] = {x.GetDoubleIntegralRange(), y.GetDoubleIntegralRange(), z.GetDoubleIntegralRange()};
    // The scale is lifetime squared, as for the position part of CatchUp.
    ScaledAxisBox(ranges, lifetime * lifetime, inWorldSpace, worldToLocal, lo, hi);
}
