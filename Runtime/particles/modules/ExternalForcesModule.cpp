/*
 * Applies wind zones to particle velocities in two stages. CaptureWindSources copies the zones
 * into windSnapshots with the pulse already worked out, and Update then reads only those
 * snapshots, so it needs a capture first and does nothing when the list is empty. Directional wind
 * acts equally on the whole range, while spherical wind fades with distance.
 */
#include "Runtime/particles/modules/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/shaders/TreeWind.h"

namespace ExternalForcesSteps
{
// The squared distance from p to the box [lo, hi].
float SquaredDistanceToBox(const Vector3f& p, const Vector3f& lo, const Vector3f& hi)
{
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        // An axis on which p lies between lo and hi adds nothing, so a point inside the box gets
        // 0. For a box from 0 to 1, p = (3, 0.5, 2) gives 4 + 0 + 1 = 5.
        const float d = p[a] < lo[a] ? lo[a] - p[a] : (p[a] > hi[a] ? p[a] - hi[a] : 0.0f);
        sum += d * d;
    }
    return sum;
}
} // namespace ExternalForcesSteps

void ExternalForcesModule::CaptureWindSources(const WindZoneList* zones, float windTime)
{
    windSnapshots.clear();
    if (zones == nullptr)
        return;
    const float kPi = 3.1415927f;
    for (const WindZoneData* zone = zones->First(); zone != nullptr; zone = zone->next)
    {
        WindSourceSnapshot snapshot;
        snapshot.position = zone->position;
        snapshot.direction = RotateVectorByQuat(zone->rotation, Vector3f(0, 0, 1));
        snapshot.mode = zone->mode;
        snapshot.radius = zone->radius;
        const float a = windTime * kPi * zone->windPulseFrequency;
        // At time 0 the three cosines add up to 3, so windMain 2 with magnitude 0.5 gives 2 * (1 +
        // 0.5 * 0.999), about 3. Their different frequencies keep the pulse from being a plain
        // sine.
        snapshot.strength = zone->windMain * (1.0f + zone->windPulseMagnitude * 0.333f * (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)));
        windSnapshots.push_back(snapshot);
    }
}

void ExternalForcesModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                                  size_t first, size_t end, const float dt[4]) const
{
    // Velocities are in the simulation space, so in any other space than world the wind is brought
    // into local space first.
    const bool world = settings.moveWithTransform == kParticleSpaceWorld;
    for (const WindSourceSnapshot& source : windSnapshots)
    {
        const Vector3f position = world ? source.position : state.worldToLocal.MultiplyPoint3(source.position);
        const Vector3f direction = world ? source.direction : state.worldToLocal.MultiplyVector3(source.direction);
        const float strength = source.strength * multiplier;
        if (source.mode == kWindZoneDirectional)
        {
            for (size_t i = first; i < end; ++i)
            {
                // The four step times count from first, not from the array's start: with first 5,
                // particle 6 uses dt[1].
                const float s = dt[(i - first) & 3] * strength;
                for (int a = 0; a < 3; ++a)
                    particles.velocity[a][i] += direction[a] * s;
            }
        }
        else if (source.mode == kWindZoneSpherical)
        {
            // A sphere that misses the particles' box pushes none of them.
            if (!(ExternalForcesSteps::SquaredDistanceToBox(position, state.boundsMin, state.boundsMax) < source.radius * source.radius))
                continue;
            // A radius of 0 cannot get here, as no squared distance is below 0, so this does not
            // divide by zero.
            const float inverseRadius = 1.0f / source.radius;
            for (size_t i = first; i < end; ++i)
            {
                float d[3];
                for (int a = 0; a < 3; ++a)
                    d[a] = position[a] - particles.position[a][i];
                const float q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                // Too near the centre there is no usable direction and the division by distance
                // below would blow up.
                if (!(q > 0.00001f))
                    continue;
                const float distance = std::sqrt(q);
                const float f = std::clamp(distance * inverseRadius, 0.0f, 1.0f);
                // The falloff is quadratic: half the radius away leaves 1 - 0.25 = 0.75 of the
                // strength, and the clamp makes it 0 at the radius and beyond.
                const float k = dt[(i - first) & 3] * strength * (1.0f - f * f);
                for (int a = 0; a < 3; ++a)
                    particles.velocity[a][i] += d[a] / distance * k;
            }
        }
    }
}
