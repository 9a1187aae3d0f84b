/*
 * Adds curl noise to the animated velocity of a range of particles. Update advances the scroll
 * offset, draws a field offset from the system's seed, splits the range into batches and runs
 * NoiseJob on them, directly for a single batch and through the job system for several. The jobs
 * share the module read-only and write only to their own index ranges, so they need no locks.
 * Update returns only after they finish, because their data lives on its stack and in its
 * temporary arrays.
 */
#include "Runtime/particles/modules/NoiseModule.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/modules/ParticleModuleChecks.h"
#include "Runtime/particles/modules/ParticleNoiseField.h"

namespace NoiseModuleHelpers
{
// Curve state, scalar 1, the maximum curve from (0, -1) to (1, 1): u -> 2u - 1.
MinMaxCurve MakeDefaultRemap()
{
    // Both slopes equal the rise of 2 over the unit interval, so the curve is a straight line. The
    // keys are edited in place, so the cache is dropped and the polynomials are rebuilt
    // afterwards; otherwise they would still describe the earlier keys.
    MinMaxCurve curve = MakeCurveState(1.0f);
    dynamic_array<Keyframe>& keys = curve.maxCurve.GetKeys();
    keys.clear();
    Keyframe first(0.0f, -1.0f), second(1.0f, 1.0f);
    first.inSlope = first.outSlope = 2.0f;
    second.inSlope = second.outSlope = 2.0f;
    keys.push_back(first);
    keys.push_back(second);
    curve.maxCurve.InvalidateCache();
    curve.BuildTwoSegmentPolynomials();
    return curve;
}
} // namespace NoiseModuleHelpers
using namespace NoiseModuleHelpers;

// With damping on and frequency 0.5, the default strength of 1 acts as 1 / 0.5 = 2.
NoiseModule::NoiseModule()
    : strength(MakeConstantCurve(1.0f)), strengthY(MakeConstantCurve(1.0f)), strengthZ(MakeConstantCurve(1.0f)), separateAxes(false), frequency(0.5f),
      damping(true), octaves(1), octaveMultiplier(0.5f), octaveScale(2.0f), quality(2), scrollSpeed(MakeConstantCurve(0.0f)), remap(MakeDefaultRemap()),
      remapY(MakeDefaultRemap()), remapZ(MakeDefaultRemap()), remapEnabled(false), scrollOffset(0.0f)
{
}

void NoiseModule::CheckConsistency()
{
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ, &scrollSpeed, &remap, &remapY, &remapZ})
        ClampCurveScalar(*curve, -100000.0f, 100000.0f);
    // The lower bound stays above zero because NoiseJob divides by the frequency.
    frequency = ClampModuleValue(frequency, 0.0001f, 100000.0f);
    octaves = std::clamp(octaves, 1, 4);
    octaveMultiplier = ClampModuleValue(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = ClampModuleValue(octaveScale, 1.0f, 4.0f);
    quality = std::clamp(quality, 0, 2);
}

namespace NoiseModuleSteps
{
constexpr uint32_t kNoiseStrengthKey = 1054653076u;
constexpr size_t kParticlesPerNoiseJob = 500;

// One curve's evaluation with caches of the caller's own: the jobs of a step
// read the same curves at once, so none may touch a curve's own cache.
struct CurveCaches
{
    AnimationCurve::Cache max;
    AnimationCurve::Cache min;
};

// For two curves, r blends from the minimum to the maximum: lower 2, upper 4 and r 0.25 give 2.5.
// With a maximum curve alone, r has no effect.
float EvaluateWithCaches(const MinMaxCurve& curve, float t, float r, CurveCaches& caches)
{
    if (curve.minMaxState == kMinMaxCurveConstant)
        return curve.scalar;
    // The fitted forms and the two constants need no curve caches.
    if (curve.fitted || curve.minMaxState == kMinMaxCurveTwoConstants)
        return curve.Evaluate(t, r);
    const float upper = curve.maxCurve.Evaluate(t, &caches.max) * curve.scalar;
    if (!curve.UsesMinCurve())
        return upper;
    const float lower = curve.minCurve.Evaluate(t, &caches.min) * curve.scalar;
    return lower + r * (upper - lower);
}

// The pointers are borrowed, so the module and particles must outlive the job.
struct NoiseJobData
{
    const NoiseModule* module;
    ParticleSystemParticles* particles;
    uint64_t first;
    uint64_t end;
    float offset[3];
    int dimensions;
};

void NoiseJob(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& module = *job.module;
    ParticleSystemParticles& p = *job.particles;
    const float f = std::max(module.frequency, 0.00001f);
    // Damping divides the strength by the frequency, so a finer field pushes less: 0.5 doubles the
    // strength, 4 quarters it.
    const float dampingFactor = module.damping ? 1.0f / f : 1.0f;
    const float o[3] = {100.0f * job.offset[0], 100.0f * job.offset[1], 100.0f * job.offset[2]};
    const float s = module.scrollOffset;
    const MinMaxCurve* strengths[3] = {&module.strength, &module.strengthY, &module.strengthZ};
    const MinMaxCurve* remaps[3] = {&module.remap, &module.remapY, &module.remapZ};
    CurveCaches strengthCaches[3], remapCaches[3];
    const int perAxis = module.separateAxes ? 3 : 1;
    for (uint64_t i = job.first; i < job.end; ++i)
    {
        const float age = p.agePercent[i] * 0.01f;
        float q[3];
        // Seeding from the particle's own seed repeats the same three draws every step, so a
        // random strength does not flicker. Three values are drawn even when one axis is used.
        Rand random(p.randomSeed[i] + kNoiseStrengthKey);
        for (float& value : q)
            value = RandomGetFloat(random);
        float strength[3];
        for (int a = 0; a < perAxis; ++a)
            strength[a] = EvaluateWithCaches(*strengths[a], age, q[a], strengthCaches[a]) * dampingFactor;
        for (int a = perAxis; a < 3; ++a)
            strength[a] = strength[0];
        const float P[3] = {p.position[0][i] + o[0], p.position[1][i] + o[1], p.position[2][i] + o[2]};
        const Vector3f n = NoiseCurl(job.dimensions, P, s, f, module.octaves, module.octaveScale, module.octaveMultiplier);
        float N[3] = {n.x, n.y, n.z};
        if (module.remapEnabled)
            for (int a = 0; a < 3; ++a)
            {
                const int curve = module.separateAxes ? a : 0;
                // Noise from -2f to 2f maps to 0..1, and values beyond are clamped. The result is
                // scaled back by 2f, so the default remap changes nothing inside that range: f =
                // 0.5 and N = 0.5 give u = 0.75, curve value 0.5, result 0.5.
                const float u = std::clamp(0.5f + 0.25f * N[a] / f, 0.0f, 1.0f);
                N[a] = EvaluateWithCaches(*remaps[curve], u, 1.0f, remapCaches[curve]) * 2.0f * f;
            }
        for (int a = 0; a < 3; ++a)
            p.animatedVelocity[a][i] += strength[a] * N[a];
    }
}
} // namespace NoiseModuleSteps

size_t ComputeNoiseJobRanges(size_t first, size_t end, dynamic_array<std::pair<size_t, size_t>>& ranges)
{
    ranges.clear();
    if (end <= first)
        return 0;
    const size_t n = end - first;
    const size_t jobCount = (n + NoiseModuleSteps::kParticlesPerNoiseJob - 1) / NoiseModuleSteps::kParticlesPerNoiseJob;
    // The even share is rounded up to a multiple of four. It cannot pass 500, itself such a
    // multiple. For 1001 particles: 3 jobs, share 334, batch 336, so the ranges hold 336, 336 and
    // 329.
    const size_t batch = ((n + jobCount - 1) / jobCount + 3) / 4 * 4;
    for (size_t i = 0; i < jobCount; ++i)
    {
        const size_t begin = first + i * batch;
        if (begin >= end)
            break;
        ranges.push_back(std::make_pair(begin, std::min(end, begin + batch)));
    }
    return ranges.size();
}

void NoiseModule::Update(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, size_t first, size_t end, const float dt[4],
                         float playbackTime)
{
    using namespace NoiseModuleSteps;
    const float t = playbackTime / settings.lengthInSec;
    // Scrolling comes before the early returns, so the field moves on even when there are no
    // particles. It also precedes the jobs, which read scrollOffset.
    scrollOffset += dt[0] * scrollSpeed.Evaluate(t, 1.0f);
    if (quality < 0 || quality > 2)
    {
        LogString("Unexpected number of dimensions passed to particle noise", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return;
    }
    dynamic_array<std::pair<size_t, size_t>> ranges(kMemTempJobAlloc);
    const size_t jobCount = ComputeNoiseJobRanges(first, end, ranges);
    if (jobCount == 0)
        return;
    // Reseeding on every call gives the same offset each step; a changing one would make the field
    // jump.
    Rand random(settings.randomSeed);
    float offset[3];
    for (float& value : offset)
        value = RandomGetFloat(random);
    dynamic_array<NoiseJobData> data(kMemTempJobAlloc);
    dynamic_array<JobDescription> jobs(kMemTempJobAlloc);
    // Without room for the jobs this step adds no noise.
    if (!data.resize_uninitialized(jobCount) || !jobs.resize_uninitialized(jobCount))
        return;
    for (size_t i = 0; i < jobCount; ++i)
    {
        // Both arrays have their final size here, so the address of data[i] stays valid for the
        // job.
        data[i] = NoiseJobData{this, &particles, ranges[i].first, ranges[i].second, {offset[0], offset[1], offset[2]}, quality + 1};
        jobs[i] = JobDescription{&NoiseJob, &data[i]};
    }
    if (jobCount == 1)
    {
        NoiseJob(&data[0]);
        return;
    }
    // The wait runs ready jobs itself, so a worker that waits here (the
    // system's update job) works through the batches instead of blocking.
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs.data(), unsigned(jobCount), kScheduleImmediate);
    SyncJobFence(fence);
}
