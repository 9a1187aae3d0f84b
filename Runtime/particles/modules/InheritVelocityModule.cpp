#include "Runtime/particles/modules/InheritVelocityModule.h"

#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ParticleCurvePaths.h"

namespace InheritVelocityModuleSteps
{
// The same key the emission part draws with: a particle keeps one point
// between the two curves for its whole life.
constexpr uint32_t kInheritRandomKey = 3401255u;
} // namespace InheritVelocityModuleSteps

void InheritVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                                   size_t first, size_t end) const
{
    // In local space the emitter's motion is carried by the system's transform.
    if (settings.moveWithTransform != kParticleSpaceWorld)
        return;
    const int16_t mode = m_Curve.minMaxState;
    const bool initial = m_Mode == kInheritVelocityInitial;
    // The initial mode with a constant factor was applied in full at emission.
    if (initial && (mode == kMinMaxCurveConstant || mode == kMinMaxCurveTwoConstants))
        return;
    if (initial && !particles.usesEmitterVelocity)
        return;
    const ParticleCurvePath path = ChooseCurvePath(m_Curve);
    for (size_t i = first; i < end; ++i)
    {
        float k = m_Curve.scalar;
        if (path != ParticleCurvePath::kConstant)
        {
            const float r = path == ParticleCurvePath::kOnePolynomial ? 0.0f
                                                                       : RandomFromSeed(particles.randomSeed[i] + InheritVelocityModuleSteps::kInheritRandomKey);
            k = EvaluateCurveOnPath(m_Curve, path, NormalizedParticleAge(particles.agePercent[i]), r);
        }
        for (int a = 0; a < 3; ++a)
        {
            const float e = initial ? particles.emitterVelocity[a][i] : state.emitterVelocity[a];
            particles.animatedVelocity[a][i] += e * k;
        }
    }
}
