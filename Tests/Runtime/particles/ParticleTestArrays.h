#pragma once
// Particle arrays built in a test: n particles at rest at the origin, age 10 %
// of a one-second life, seeds 0..n-1, size 0, with room for a group of four
// past the end; and a quiet system on a game object for the update tests.
#include <cstddef>
#include <cstdint>

#include "Runtime/particles/ParticleSystemParticles.h"

inline void MakeRestingParticles(ParticleSystemParticles& particles, size_t n, float agePercent = 10.0f)
{
    particles.Reserve(n + 3);
    particles.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            particles.position[a][i] = 0.0f;
            particles.velocity[a][i] = 0.0f;
            particles.animatedVelocity[a][i] = 0.0f;
        }
        particles.size[0][i] = 0.0f;
        particles.agePercent[i] = agePercent;
        particles.invStartLifetime[i] = 1.0f;
        particles.randomSeed[i] = uint32_t(i);
    }
}
