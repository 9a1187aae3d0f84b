// The noise module: its job split, the field's derivatives against a plain
// reference noise, the curl's axes and the module's step.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/modules/NoiseModule.h"
#include "Runtime/particles/modules/ParticleNoiseField.h"
#include "Tests/Runtime/particles/ParticleTestArrays.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Rises from 0 at t = 0 to 1 at t = 1, with zero first and second derivatives at both ends, so
// blends of neighbouring cells join without a kink. Halfway it gives 0.125 * (0.5 * (3 - 15) + 10)
// = 0.5.
float Fade(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }

// Flooring has to come before the cast, which truncates toward zero: -0.5 floors to -1 and masks
// to 255, where a bare cast would give cell 0.
int Cell(double x) { return int(std::floor(x)) & 255; }

// The 3D potential itself, written plainly in double precision: the blend
// of the corner values of the scaled position.
double ReferenceNoise3D(double x, double y, double z)
{
    const int i = Cell(x), j = Cell(y), k = Cell(z);
    // Offsets inside the cell, in [0, 1) for negative coordinates too, because they are measured
    // from the floor: -3.6 gives 0.4.
    const double t[3] = {x - std::floor(x), y - std::floor(y), z - std::floor(z)};
    double sum = 0.0;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
            {
                // Hashes the corner by feeding each permutation result into the next lookup. An
                // index can reach 255 + 255 + 1 = 511, so this relies on NoisePermutation
                // accepting values past 255.
                const Vector3f g = NoiseGradient3D(NoisePermutation(NoisePermutation(NoisePermutation(i + a) + j + b) + k + c));
                // The gradient dotted with the offset from this corner, hence 0 at the corner
                // itself. The noise therefore vanishes at whole-number positions.
                const double value = g.x * (t[0] - a) + g.y * (t[1] - b) + g.z * (t[2] - c);
                // The eight weights sum to 1 up to rounding. Fade works in float even here, with
                // rounding near 6e-8; a central difference over 2e-4 magnifies that to about 3e-4,
                // which the derivative test's tolerance has to absorb.
                const double w = (a ? Fade(float(t[0])) : 1.0 - Fade(float(t[0]))) * (b ? Fade(float(t[1])) : 1.0 - Fade(float(t[1]))) *
                                 (c ? Fade(float(t[2])) : 1.0 - Fade(float(t[2])));
                sum += w * value;
            }
    return sum;
}

// The same blend over four corners, using x and y of the gradient alone. The result carries no
// scale factor; the derivative test applies that itself.
double ReferenceNoise2D(double x, double y)
{
    const int i = Cell(x), j = Cell(y);
    const double t[2] = {x - std::floor(x), y - std::floor(y)};
    double sum = 0.0;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
        {
            const Vector3f g = NoiseGradient2D(NoisePermutation(NoisePermutation(i + a) + j + b));
            const double value = g.x * (t[0] - a) + g.y * (t[1] - b);
            sum += (a ? Fade(float(t[0])) : 1.0 - Fade(float(t[0]))) * (b ? Fade(float(t[1])) : 1.0 - Fade(float(t[1]))) * value;
        }
    return sum;
}
} // namespace

TEST(ParticleNoise, JobsHoldAtMostFiveHundredParticles)
{
    struct Case
    {
        size_t first, end;
        std::vector<size_t> sizes;
    };
    // Half-open ranges and the job sizes expected from them. 1001 particles need three jobs, and
    // 336 is a third of 1001 rounded up to a multiple of four, leaving 1001 - 672 = 329 for the
    // last. An empty range gives no job.
    const Case cases[] = {
        {0, 1000, {500, 500}},
        {0, 1001, {336, 336, 329}},
        {0, 10, {10}},
        {7, 9, {2}},
        {5, 5, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<std::pair<size_t, size_t>> ranges(kMemTempJobAlloc);
        // Has to be an ASSERT: with a wrong count the loop below could index past the end of
        // c.sizes.
        ASSERT_EQ(ComputeNoiseJobRanges(c.first, c.end, ranges), c.sizes.size());
        size_t next = c.first;
        for (size_t i = 0; i < ranges.size(); ++i)
        {
            // Each job must start where the one before ended. As the listed sizes add up to end -
            // first, this also proves that no particle is skipped or handled twice.
            EXPECT_EQ(ranges[i].first, next);
            EXPECT_EQ(ranges[i].second - ranges[i].first, c.sizes[i]);
            next = ranges[i].second;
        }
    }
}

TEST(ParticleNoise, PermutationIsOneOfTheByteValues)
{
    std::set<int32_t> seen;
    for (int32_t i = 0; i < 256; ++i)
        seen.insert(NoisePermutation(i));
    // 256 distinct results with minimum 0 and maximum 255 mean that each byte value occurs exactly
    // once.
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
    EXPECT_EQ(NoisePermutation(0), 151);
    // Same result as index 0, so the table repeats past its end; the corner hashes depend on that.
    EXPECT_EQ(NoisePermutation(256), 151);
}

TEST(ParticleNoise, LatticeWrapsNegativeCellsAndRejectsBrokenPositions)
{
    int32_t cell;
    float t;
    NoiseLatticeStep(-0.5f, 1.0f, cell, t);
    EXPECT_EQ(cell, 255);
    EXPECT_FLOAT_EQ(t, 0.5f);
    NoiseLatticeStep(-2.0f, 1.0f, cell, t);
    EXPECT_EQ(cell, 254);
    EXPECT_FLOAT_EQ(t, 0.0f);
    // 1e30f is finite, yet far outside the int32_t range, so a check for infinity and NaN alone
    // would not cover it. Such input must end in cell 0 with offset 0.
    for (float broken : {INFINITY, -INFINITY, NAN, 1e30f})
    {
        NoiseLatticeStep(broken, 100000.0f, cell, t);
        EXPECT_EQ(cell, 0);
        EXPECT_EQ(t, 0.0f);
    }
}

TEST(ParticleNoise, DerivativesMatchCentralDifferences)
{
    const float points[][3] = {{0.3f, 1.7f, 2.2f}, {-3.6f, 0.45f, 7.9f}, {12.1f, -5.5f, 0.05f}};
    const double h = 1e-4;
    for (const float frequency : {1.0f, 0.5f})
        for (const auto& p : points)
        {
            // The reference takes positions that are already scaled, while GradientNoise3D scales
            // them itself. By the chain rule, the slope per unit of p is then frequency times the
            // reference slope.
            const double x = double(p[0]) * frequency, y = double(p[1]) * frequency, z = double(p[2]) * frequency;
            const NoiseDerivatives d3 = GradientNoise3D(p, frequency);
            EXPECT_NEAR(d3.d0, frequency * (ReferenceNoise3D(x + h, y, z) - ReferenceNoise3D(x - h, y, z)) / (2 * h), 2e-3);
            EXPECT_NEAR(d3.d1, frequency * (ReferenceNoise3D(x, y + h, z) - ReferenceNoise3D(x, y - h, z)) / (2 * h), 2e-3);
            const NoiseDerivatives d2 = GradientNoise2D(p, frequency);
            // The 2D noise is scaled by the square root of 2 in float precision. That enlarges
            // errors as well, so the tolerance grows from 2e-3 to 3e-3.
            const double k = 1.41421354 * frequency;
            EXPECT_NEAR(d2.d0, k * (ReferenceNoise2D(x + h, y) - ReferenceNoise2D(x - h, y)) / (2 * h), 3e-3);
            EXPECT_NEAR(d2.d1, k * (ReferenceNoise2D(x, y + h) - ReferenceNoise2D(x, y - h)) / (2 * h), 3e-3);
        }
}

TEST(ParticleNoise, OctavesAverageByTheirAmplitudes)
{
    const float p[3] = {0.7f, 2.3f, -1.1f};
    const NoiseDerivatives one = GradientNoise3D(p, 0.5f), two = GradientNoise3D(p, 1.0f);
    // The second octave runs at 0.5 * 2 = 1.0 with amplitude 0.5, so the sum is divided by 1 + 0.5
    // = 1.5.
    const NoiseDerivatives sum = SampleFractalNoise(3, p, 0.5f, 2, 2.0f, 0.5f);
    EXPECT_NEAR(sum.d0, (one.d0 + 0.5f * two.d0) / 1.5f, 1e-5f);
    EXPECT_NEAR(sum.d1, (one.d1 + 0.5f * two.d1) / 1.5f, 1e-5f);
    const NoiseDerivatives single = SampleFractalNoise(3, p, 0.5f, 1, 2.0f, 0.5f);
    // Exact equality: a single octave has to come through without any rounding from the averaging.
    EXPECT_EQ(single.d0, one.d0);
}

TEST(ParticleNoise, OneDimensionalCurlComponentsFollowOneAxisEach)
{
    const float base[3] = {0.3f, 0.6f, 0.9f};
    const Vector3f n = NoiseCurl(1, base, 0.0f, 1.0f, 1, 2.0f, 0.5f);
    for (int axis = 0; axis < 3; ++axis)
    {
        float moved[3] = {base[0], base[1], base[2]};
        moved[axis] += 0.37f;
        const Vector3f m = NoiseCurl(1, moved, 0.0f, 1.0f, 1, 2.0f, 0.5f);
        // x moves N.z, y moves N.x, z moves N.y.
        const int changed = (axis + 2) % 3;
        // The unchanged components are compared exactly, since they must not read the moved
        // coordinate at all.
        for (int c = 0; c < 3; ++c)
            if (c == changed)
                EXPECT_NE(m[c], n[c]) << axis;
            else
                EXPECT_EQ(m[c], n[c]) << axis;
    }
}

namespace
{
class NoiseStep : public ::testing::Test
{
protected:
    void MakeParticles(size_t n)
    {
        MakeRestingParticles(particles, n);
        for (size_t i = 0; i < n; ++i)
            for (int a = 0; a < 3; ++a)
                particles.position[a][i] = 0.37f * float(i) + float(a);
    }
    ParticleSystemParticles particles;
    ParticleSystemSettings settings;
    const float steps[4] = {0.1f, 0.1f, 0.1f, 0.1f};
};
} // namespace

TEST_F(NoiseStep, DefaultsAddTwiceTheCurl)
{
    MakeParticles(1200);
    NoiseModule module;
    module.Update(settings, particles, 0, 1200, steps, 0.0f);
    // Replays the module's random draws from the same seed: three values in x, y, z order, each
    // scaled by 100. Drawing them in another order would shift the expected sample position.
    Rand random(settings.randomSeed);
    float o[3];
    for (float& value : o)
        value = 100.0f * RandomGetFloat(random);
    for (size_t i : {size_t(0), size_t(499), size_t(500), size_t(1199)})
    {
        const float P[3] = {particles.position[0][i] + o[0], particles.position[1][i] + o[1], particles.position[2][i] + o[2]};
        const Vector3f n = NoiseCurl(3, P, 0.0f, 0.5f, 1, 2.0f, 0.5f);
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(particles.animatedVelocity[a][i], 2.0f * n[a]) << i;
    }
}

TEST_F(NoiseStep, RangeAfterFirstIsTheOnlyOneTouched)
{
    MakeParticles(8);
    NoiseModule module;
    module.quality = 0;
    module.Update(settings, particles, 3, 8, steps, 0.0f);
    for (int a = 0; a < 3; ++a)
    {
        // The range is half-open from 3, so index 2 is the last particle that must stay at rest
        // and index 3 the first to change.
        EXPECT_EQ(particles.animatedVelocity[a][2], 0.0f);
        EXPECT_NE(particles.animatedVelocity[a][3], 0.0f);
    }
}

TEST_F(NoiseStep, UnknownQualityLogsAndChangesNothingButScrolls)
{
    MakeParticles(4);
    NoiseModule module;
    module.quality = 3;
    module.scrollSpeed = MakeConstantCurve(2.0f);
    LogCapture log;
    module.Update(settings, particles, 0, 4, steps, 0.0f);
    // One message for the whole update, not one per particle.
    EXPECT_EQ(log.Count("Unexpected number of dimensions passed to particle noise"), 1u);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(particles.animatedVelocity[a][0], 0.0f);
    // Scrolling goes on without valid noise: speed 2 times one step of 0.1. The four entries of
    // steps are not added up, which would give 0.8.
    EXPECT_FLOAT_EQ(module.scrollOffset, 0.2f);
}

TEST_F(NoiseStep, RemapOfAConstantIgnoresThePosition)
{
    MakeParticles(4);
    NoiseModule module;
    module.remapEnabled = true;
    module.remap = MakeConstantCurve(0.25f);
    module.damping = false;
    module.Update(settings, particles, 0, 4, steps, 0.0f);
    // 0.25 * 2f with f 0.5, times strength 1.
    for (size_t i = 0; i < 4; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(particles.animatedVelocity[a][i], 0.25f);
}
