// The motion modules' per-update steps: velocity, force, inherited velocity,
// limits, wind and rotation, on particle arrays built in the test, and one
// system run that shows the steps reach the update.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ParticleCurvePaths.h"
#include "Runtime/particles/modules/ParticleModuleEntryPoints.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/TreeWind.h"
#include "Tests/Runtime/particles/ParticleTestArrays.h"
#include "Tests/Runtime/particles/ParticleTestScene.h"

namespace
{
// n particles at rest at the origin, age 0, lifetime 1, seeds 0..n-1; the
// streams have room for a group of four past the end.
class ParticleMotion : public ::testing::Test
{
protected:
    // Tests call this again midway to start over. The modules add to the velocity streams, so a
    // second update without it would build on the first one's result.
    void MakeParticles(size_t n) { MakeRestingParticles(particles, n, 0.0f); }
    void SetVelocity(size_t i, float x, float y, float z)
    {
        particles.velocity[0][i] = x;
        particles.velocity[1][i] = y;
        particles.velocity[2][i] = z;
    }
    Vector3f Velocity(size_t i) const { return Vector3f(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]); }
    Vector3f Animated(size_t i) const
    {
        return Vector3f(particles.animatedVelocity[0][i], particles.animatedVelocity[1][i], particles.animatedVelocity[2][i]);
    }
    // The system simulating in world space under a rotation about z.
    void TurnWorldSystemAboutZ(float degrees)
    {
        settings.moveWithTransform = kParticleSpaceWorld;
        // A quaternion takes the half angle in radians, hence 360 and not 180: 90 degrees gives
        // 0.785, so z and w are both about 0.707.
        const float half = degrees * 3.14159265f / 360.0f;
        state.localToWorld.SetTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, std::sin(half), std::cos(half)), Vector3f(1, 1, 1));
        // The inverse has to follow each change of localToWorld. The limit and bounds tests read
        // worldToLocal, and a stale one would mix two orientations.
        Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
    }

    ParticleSystemParticles particles;
    ParticleSystemSettings settings;
    ParticleSystemState state;
    // One time step for each lane of a group of four. All lanes are 0.5 s here, so an acceleration
    // of -10 becomes a velocity change of -5.
    const float steps[4] = {0.5f, 0.5f, 0.5f, 0.5f};
};

void ExpectNear(const Vector3f& actual, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// A curve in curve state falling linearly from 1 to 0 (fitted).
MinMaxCurve FallingLine()
{
    // Takes the curve state from the helper and then replaces its keys. The slope of -1 at both
    // ends equals the slope between the keys, so the cubic is a straight line and the value at t
    // is 1 - t, for instance 0.25 at 0.75. Tests use this to read the sampled time back from a
    // result.
    MinMaxCurve curve = MakeCurveState(1.0f);
    dynamic_array<Keyframe>& keys = curve.maxCurve.GetKeys();
    keys.clear();
    Keyframe start(0.0f, 1.0f), stop(1.0f, 0.0f);
    start.inSlope = start.outSlope = stop.inSlope = stop.outSlope = -1.0f;
    keys.push_back(start);
    keys.push_back(stop);
    // The keys were changed through a reference, so the cached evaluation state is dropped first
    // and the polynomials are then built again from the new keys. Without the second step the
    // modules would still use the forms of the curve from the helper.
    curve.maxCurve.InvalidateCache();
    curve.BuildTwoSegmentPolynomials();
    return curve;
}
} // namespace

TEST_F(ParticleMotion, VelocityConstantsAddToTheAnimatedVelocity)
{
    // Five particles take both routes, a group of four and one left over.
    MakeParticles(5);
    VelocityModule module;
    module.x = MakeConstantCurve(1.0f);
    module.y = MakeConstantCurve(2.0f);
    module.z = MakeConstantCurve(3.0f);
    module.Update(settings, state, particles, 0, 5);
    for (size_t i = 0; i < 5; ++i)
        ExpectNear(Animated(i), 1, 2, 3);
    // The module's contribution goes to the animated velocity alone. The particle's own velocity
    // stays zero, so the value can be worked out anew each update instead of piling up.
    ExpectNear(Velocity(0), 0, 0, 0);
}

TEST_F(ParticleMotion, VelocityInLocalAxesTurnsWithAWorldSpaceSystem)
{
    MakeParticles(1);
    // A quarter turn about z carries local +x to world +y, so a module velocity of (1, 0, 0) has
    // to arrive as (0, 1, 0).
    TurnWorldSystemAboutZ(90.0f);
    VelocityModule module;
    module.x = MakeConstantCurve(1.0f);
    module.Update(settings, state, particles, 0, 1);
    ExpectNear(Animated(0), 0, 1, 0);
    // Given in world axes, the values are used as they are.
    MakeParticles(1);
    module.inWorldSpace = true;
    module.Update(settings, state, particles, 0, 1);
    ExpectNear(Animated(0), 1, 0, 0);
}

TEST_F(ParticleMotion, VelocityCurveFollowsTheParticleAge)
{
    MakeParticles(2);
    // Age is held as a percentage, so 75 samples the curve at 0.75 and gives 1 - 0.75 = 0.25.
    // Particle 0 stays at age 0 and reads 1.
    particles.agePercent[1] = 75.0f;
    VelocityModule module;
    module.x = FallingLine();
    module.Update(settings, state, particles, 0, 2);
    EXPECT_NEAR(particles.animatedVelocity[0][0], 1.0f, 1e-5f);
    EXPECT_NEAR(particles.animatedVelocity[0][1], 0.25f, 1e-5f);
}

TEST_F(ParticleMotion, SegmentedIntegralsOfAConstant)
{
    MinMaxCurve one = MakeCurveState(1.0f);
    PiecewisePolynomialPair forms;
    one.BuildPiecewisePolynomials(forms);
    // Copied before integrating, because both calls rewrite the polynomials in place and each
    // needs the plain curve to start from.
    PiecewisePolynomialPair doubled = forms;
    forms.Integrate();
    doubled.DoubleIntegrate();
    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    const float integral[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    // The integral of 1 is t and its double integral is t * t / 2, so 0.25 gives 0.03125 and 1
    // gives 0.5.
    const float doubleIntegral[4] = {0.0f, 0.03125f, 0.125f, 0.5f};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(forms.max.EvaluateIntegral(times[k]), integral[k], 1e-6f);
        EXPECT_NEAR(doubled.max.EvaluateDoubleIntegral(times[k]), doubleIntegral[k], 1e-6f);
    }
}

TEST_F(ParticleMotion, ForceAcceleratesOverTheStep)
{
    MakeParticles(3);
    ForceModule module;
    module.y = MakeConstantCurve(-10.0f);
    // Force is integrated into the lasting velocity, -10 * 0.5 = -5, unlike the velocity module,
    // which writes the animated part.
    module.Update(settings, state, particles, 0, 3, steps);
    for (size_t i = 0; i < 3; ++i)
        ExpectNear(Velocity(i), 0, -5, 0);
    ExpectNear(Animated(0), 0, 0, 0);
}

TEST_F(ParticleMotion, ForcePerFrameRandomsMoveTheStreamThreeDrawsAGroup)
{
    // Whatever the path, 3 groups advance every lane by 9 draws.
    const MinMaxCurve paths[] = {MakeConstantCurve(1.0f), MakeCurveState(1.0f), FallingLine()};
    for (const MinMaxCurve& curve : paths)
    {
        MakeParticles(12);
        ForceModule module;
        module.x = module.y = module.z = curve;
        module.randomizePerFrame = true;
        // The module and the reference generator start from the same seed, so equal state words in
        // a lane afterwards mean that the lane made the same number of draws. The constant curve
        // has to draw as well, though it has no use for the values; otherwise switching curve
        // kinds would shift the random stream.
        module.ResetRandom(77);
        RandX4 expected(77);
        for (int k = 0; k < 9; ++k)
            RandomGet(expected);
        module.Update(settings, state, particles, 0, 12, steps);
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_EQ(module.random.x[lane], expected.x[lane]);
            EXPECT_EQ(module.random.w[lane], expected.w[lane]);
        }
    }
}

TEST_F(ParticleMotion, ForceRandomBetweenTwoConstantsIsFixedPerParticle)
{
    MakeParticles(4);
    ForceModule module;
    MinMaxCurve between = MakeConstantCurve(1.0f);
    // The state is changed by hand, so both ends are set together with their fitted forms and the
    // polynomials are rebuilt. The modules then blend from 1 to 3 by a random value r, which is 1
    // + 2r.
    between.minMaxState = kMinMaxCurveTwoConstants;
    SetCurveConstant(between.minCurve, between.fittedMin, 1.0f);
    SetCurveConstant(between.maxCurve, between.fittedMax, 3.0f);
    between.BuildTwoSegmentPolynomials();
    module.x = module.y = module.z = between;
    module.Update(settings, state, particles, 0, 4, steps);
    for (size_t i = 0; i < 4; ++i)
    {
        // x, y and z take the first, second and third draw of the seed.
        Rand random(particles.randomSeed[i] + 0x12460F3Bu);
        // The generator is seeded once for each particle, outside this loop, so the axes take
        // successive draws and their order matters. With the 0.5 s step the results lie between
        // 0.5 and 1.5.
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(particles.velocity[a][i], 0.5f * (1.0f + 2.0f * RandomGetFloat(random)), 1e-5f);
    }
    // With one axis not random, all three follow their maximum forms.
    MakeParticles(1);
    module.z = MakeConstantCurve(0.0f);
    // Puts the z axis in curve state beside two random axes. The modules choose one path for all
    // three axes, so x drops its random blend and takes its maximum: 3 * 0.5 = 1.5.
    module.z.minMaxState = kMinMaxCurveCurve;
    module.Update(settings, state, particles, 0, 1, steps);
    EXPECT_NEAR(particles.velocity[0][0], 1.5f, 1e-5f);
}

TEST_F(ParticleMotion, InheritVelocityInTheCurrentModeFollowsTheEmitter)
{
    MakeParticles(2);
    settings.moveWithTransform = kParticleSpaceWorld;
    // The current mode scales the emitter's velocity of this moment by the curve: 4 * 0.5 = 2
    // along x, written to the animated velocity.
    state.emitterVelocity = Vector3f(4, 0, 0);
    InheritVelocityModule module;
    module.m_Mode = kInheritVelocityCurrent;
    module.m_Curve = MakeConstantCurve(0.5f);
    module.Update(settings, state, particles, 0, 2);
    ExpectNear(Animated(1), 2, 0, 0);
    // A local-space system already carries its emitter's motion.
    MakeParticles(2);
    settings.moveWithTransform = kParticleSpaceLocal;
    module.Update(settings, state, particles, 0, 2);
    ExpectNear(Animated(1), 0, 0, 0);
}

TEST_F(ParticleMotion, InheritVelocityInTheInitialModeUsesTheVelocityAtBirth)
{
    MakeParticles(2);
    settings.moveWithTransform = kParticleSpaceWorld;
    for (int a = 0; a < 3; ++a)
    {
        // This optional stream is set up by hand. Room for five is two particles plus three, so a
        // group of four that starts at the last particle stays inside the storage.
        particles.emitterVelocity[a].reserve(5);
        particles.emitterVelocity[a].resize_filled(2, a == 1 ? 2.0f : 0.0f);
    }
    particles.usesEmitterVelocity = true;
    particles.agePercent[1] = 25.0f;
    // A velocity unlike the one stored at birth. If the initial mode read the emitter's present
    // velocity, the nines would show up in all three axes.
    state.emitterVelocity = Vector3f(9, 9, 9);
    InheritVelocityModule module;
    module.m_Curve = FallingLine();
    module.Update(settings, state, particles, 0, 2);
    ExpectNear(Animated(0), 0, 2, 0);
    // A quarter of the way through its life the falling line gives 0.75, so the birth velocity of
    // 2 along y adds 1.5.
    ExpectNear(Animated(1), 0, 1.5f, 0);
    // A constant factor was applied in full at emission: nothing per update.
    MakeParticles(2);
    module.m_Curve = MakeConstantCurve(0.5f);
    module.Update(settings, state, particles, 0, 2);
    ExpectNear(Animated(1), 0, 0, 0);
}

TEST_F(ParticleMotion, InheritVelocityScalarIsClampedWhenRead)
{
    InheritVelocityModule module;
    for (float stored : {250000.0f, -250000.0f})
    {
        module.m_Curve = MakeConstantCurve(stored);
        module.CheckConsistency();
        // The clamp returns the bound itself, so the comparison can be exact. The sign is kept:
        // -250000 becomes -100000.
        EXPECT_EQ(module.m_Curve.scalar, stored > 0 ? 100000.0f : -100000.0f);
    }
}

TEST_F(ParticleMotion, LimitVelocityByMagnitude)
{
    struct Case
    {
        // The limit applies to the sum of velocity and animated velocity, but only velocity is
        // rewritten, so the expected column is the limited sum less the animated part.
        Vector3f velocity, animated;
        float limit, dampen, step;
        Vector3f expected;
    };
    const float thirtieth = 1.0f / 30.0f;
    // In the second case the sum is 3, is limited to 1, and leaves 1 - 2 = -1 for the velocity. In
    // the third the speed is 8 over the limit, and a dampen of 0.5 over a thirtieth of a second
    // takes off half of that: 10 - 4 = 6. In the fifth and sixth the sum is about 0.001 to 0.002
    // and is brought to zero, which leaves minus the animated part.
    const Case cases[] = {
        {{3, 4, 0}, {0, 0, 0}, 1.0f, 1.0f, 0.5f, {0.6f, 0.8f, 0}},
        {{1, 0, 0}, {2, 0, 0}, 1.0f, 1.0f, 0.5f, {-1, 0, 0}},
        {{10, 0, 0}, {0, 0, 0}, 2.0f, 0.5f, thirtieth, {6, 0, 0}},
        // A step of no length changes nothing, whatever dampen is.
        {{10, 0, 0}, {0, 0, 0}, 2.0f, 1.0f, 0.0f, {10, 0, 0}},
        // A near-zero total has no direction and stops.
        {{0.002f, 0, 0}, {0, 0, 0}, 5.0f, 1.0f, 0.5f, {0, 0, 0}},
        {{0, 0, 0.001f}, {0, 0, 0.001f}, 5.0f, 1.0f, 0.5f, {0, 0, -0.001f}},
        // A dampen above 1 (only a binding stores one) acts as 1, not NaN.
        {{3, 4, 0}, {0, 0, 0}, 1.0f, 1.5f, 0.5f, {0.6f, 0.8f, 0}},
    };
    for (const Case& c : cases)
    {
        MakeParticles(1);
        SetVelocity(0, c.velocity.x, c.velocity.y, c.velocity.z);
        for (int a = 0; a < 3; ++a)
            particles.animatedVelocity[a][0] = c.animated[a];
        ClampVelocityModule module;
        module.magnitude = MakeConstantCurve(c.limit);
        module.dampen = c.dampen;
        const float lanes[4] = {c.step, c.step, c.step, c.step};
        module.Update(settings, state, particles, 0, 1, lanes);
        ExpectNear(Velocity(0), c.expected.x, c.expected.y, c.expected.z, 1e-4f);
    }
}

TEST_F(ParticleMotion, LimitVelocityPerAxis)
{
    MakeParticles(1);
    SetVelocity(0, 3, -4, 0.5f);
    ClampVelocityModule module;
    // Each component is held on its own and keeps its sign. The axis limits stay at their default,
    // which the expected values take as 1: 3 becomes 1, -4 becomes -1 and 0.5 is under the limit.
    module.separateAxis = true;
    module.Update(settings, state, particles, 0, 1, steps);
    ExpectNear(Velocity(0), 1, -1, 0.5f);
}

TEST_F(ParticleMotion, LimitVelocityPerAxisClampsTheModuleSpaceComponents)
{
    // A world-space system turned 30 degrees about z, limits in its own axes:
    // the world velocity (1, 1, 0) has local components (1.366, 0.366, 0), so
    // only the local x is held to 1.
    MakeParticles(1);
    TurnWorldSystemAboutZ(30.0f);
    SetVelocity(0, 1, 1, 0);
    ClampVelocityModule module;
    module.separateAxis = true;
    module.z = MakeConstantCurve(5.0f);
    module.Update(settings, state, particles, 0, 1, steps);
    // The stored velocity is in world axes, so it is turned back into the module's axes before
    // comparing. In world axes neither component would equal the limit, since the clamp on local x
    // changes both.
    const Vector3f local = state.worldToLocal.MultiplyVector3(Velocity(0));
    ExpectNear(local, 1.0f, 0.3660254f, 0.0f);
    // Nothing above its limit: the two conversions cancel.
    MakeParticles(1);
    SetVelocity(0, 0.3f, 0.2f, 0.1f);
    // Still in the turned system, so these values go to local axes and back. The result has to
    // match the input to within rounding.
    module.Update(settings, state, particles, 0, 1, steps);
    ExpectNear(Velocity(0), 0.3f, 0.2f, 0.1f);
}

TEST_F(ParticleMotion, WindFromTheZoneList)
{
    // The zone outlives the list, which unlinks it when it goes.
    WindZoneData directional;
    WindZoneList zones;
    directional.windMain = 2.0f;
    directional.windPulseMagnitude = 0.0f;
    zones.Add(directional);
    settings.moveWithTransform = kParticleSpaceWorld;
    ExternalForcesModule module;

    // No zone: nothing changes.
    MakeParticles(2);
    // Capturing comes before Update, which works from the snapshots and not from the zones. A null
    // list is accepted and leaves no wind to apply.
    module.CaptureWindSources(nullptr, 0.0f);
    module.Update(settings, state, particles, 0, 2, steps);
    ExpectNear(Velocity(1), 0, 0, 0);

    module.CaptureWindSources(&zones, 0.0f);
    module.Update(settings, state, particles, 0, 2, steps);
    // A strength of 2 over 0.5 s gives 1, along +z for a zone whose direction was not changed. The
    // particles needed no reset, as the update before this one left them at rest.
    ExpectNear(Velocity(1), 0, 0, 1);

    // A pulse at frequency 0 is the constant factor 1 + 0.999 magnitude.
    directional.windPulseMagnitude = 1.0f;
    directional.windPulseFrequency = 0.0f;
    // The zone's fields were changed after the last capture, so a new one is needed to see them.
    // With a main strength of 2 and a magnitude of 1 the snapshot holds 2 * 1.999 = 3.998, and at
    // frequency 0 the time of 5 has no effect on it.
    module.CaptureWindSources(&zones, 5.0f);
    EXPECT_NEAR(module.windSnapshots[0].strength, 3.998f, 1e-5f);

    // A negative multiplier reverses the push.
    MakeParticles(1);
    directional.windPulseMagnitude = 0.0f;
    module.multiplier = -1.0f;
    module.CaptureWindSources(&zones, 0.0f);
    module.Update(settings, state, particles, 0, 1, steps);
    ExpectNear(Velocity(0), 0, 0, -1);
    // Ends the life of the snapshots, so nothing captured for one update is left over for the
    // next.
    module.EndUpdate();
    EXPECT_TRUE(module.windSnapshots.empty());
}

TEST_F(ParticleMotion, SphericalWindPullsTowardTheSourceWithinItsRadius)
{
    WindZoneData sphere;
    WindZoneList zones;
    sphere.mode = kWindZoneSpherical;
    sphere.radius = 10.0f;
    sphere.windMain = 1.0f;
    sphere.windPulseMagnitude = 0.0f;
    sphere.position = Vector3f(5, 0, 0);
    zones.Add(sphere);
    settings.moveWithTransform = kParticleSpaceWorld;
    // This box overlaps the sphere, which spans x from -5 to 15. Without an overlap the zone would
    // be passed over before any particle is looked at.
    state.boundsMin = Vector3f(-20, -1, -1);
    state.boundsMax = Vector3f(1, 1, 1);
    MakeParticles(3);
    particles.position[0][1] = -5.0f;  // at distance 10: nothing
    particles.position[0][2] = 5.0f;   // at the source: nothing
    ExternalForcesModule module;
    module.CaptureWindSources(&zones, 0.0f);
    const float second[4] = {1, 1, 1, 1};
    module.Update(settings, state, particles, 0, 3, second);
    // The particle is 5 away from the source with a radius of 10, and the pull falls off with the
    // square of that ratio: 1 - 0.5 * 0.5 = 0.75, toward +x for one second.
    ExpectNear(Velocity(0), 0.75f, 0, 0);
    ExpectNear(Velocity(1), 0, 0, 0);
    ExpectNear(Velocity(2), 0, 0, 0);
    // A sphere wholly outside the particles' box is skipped.
    state.boundsMin = Vector3f(-40, -1, -1);
    // The box now ends at -30, well short of the sphere. The particle itself is back at the
    // origin, where it got 0.75 before, so a zero result shows that the box decides. The snapshot
    // is the earlier one; the box is compared during Update and not at capture.
    state.boundsMax = Vector3f(-30, 1, 1);
    MakeParticles(1);
    module.Update(settings, state, particles, 0, 1, second);
    ExpectNear(Velocity(0), 0, 0, 0);
}

TEST_F(ParticleMotion, RotationOverLifetimeIsSignedByTheStartDirection)
{
    MakeParticles(8);
    for (int a = 0; a < 3; ++a)
    {
        particles.rotationalSpeed[a].reserve(11);
        particles.rotationalSpeed[a].resize_filled(8, 0.0f);
    }
    particles.usesRotationalSpeed = true;
    RotationModule module;
    // The last argument is the share of particles that turn the other way. At 0 none do, and all
    // eight get the default speed with a positive sign.
    module.Update(particles, 0, 8, 0.0f);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(particles.rotationalSpeed[2][i], kParticleDefaultAngularSpeed);
    // At 1 every particle turns the other way. The speed is added to what the stream holds, so the
    // opposite value brings the sum back to zero.
    module.Update(particles, 0, 8, 1.0f);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(particles.rotationalSpeed[2][i], 0.0f, 1e-6f);
    // Without 3D rotation the x and y streams are left alone.
    EXPECT_EQ(particles.rotationalSpeed[0][0], 0.0f);
}

TEST_F(ParticleMotion, RotationBySpeedReadsTheSpeedThroughItsRange)
{
    MakeParticles(3);
    for (int a = 0; a < 3; ++a)
    {
        particles.rotationalSpeed[a].reserve(6);
        particles.rotationalSpeed[a].resize_filled(3, 0.0f);
    }
    particles.usesRotationalSpeed = true;
    SetVelocity(0, 0, 1, 0);    // speed 1: time 0.25
    SetVelocity(1, 0, 0, 9);    // above the range: time 1
    particles.animatedVelocity[0][2] = 3.0f;  // speed 3 from the animated part: time 0.75
    RotationBySpeedModule module;
    module.curve = FallingLine();
    // The range maps speed to curve time and clamps it: speed 1 gives 1 / 4 = 0.25 and a curve
    // value of 0.75, while speed 9 stops at time 1 and gives 0. The speed is the length of
    // velocity plus animated velocity.
    module.range = Vector2f(0.0f, 4.0f);
    module.Update(particles, 0, 3, 0.0f);
    EXPECT_NEAR(particles.rotationalSpeed[2][0], 0.75f, 1e-5f);
    EXPECT_NEAR(particles.rotationalSpeed[2][1], 0.0f, 1e-5f);
    EXPECT_NEAR(particles.rotationalSpeed[2][2], 0.25f, 1e-5f);
    // A range of zero width is a step at its lower end, never NaN.
    module.range = Vector2f(2.0f, 2.0f);
    for (size_t i = 0; i < 3; ++i)
        particles.rotationalSpeed[2][i] = 0.0f;
    // The streams were zeroed first because the module adds to them. Speed 1 lies below the step
    // at 2 and reads the curve's start, 1; speed 9 lies above it and reads the end, 0.
    module.Update(particles, 0, 3, 0.0f);
    EXPECT_NEAR(particles.rotationalSpeed[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(particles.rotationalSpeed[2][1], 0.0f, 1e-5f);
}

namespace
{
// TEST_F takes the suite name from the fixture class, so this empty subclass gives the scene tests
// a suite of their own.
class ParticleMotionSystem : public ParticleTestScene
{
};
} // namespace

TEST_F(ParticleMotionSystem, TheUpdateRunsTheMotionModulesInOrder)
{
    ParticleSystem& system = MakeSystem("Motion");
    // With a life of 100 s the particles hardly age during the 0.02 s update, and with gravity at
    // zero the force module is the only source of y velocity.
    system.GetInitialModule().startLifetime = MakeConstantCurve(100.0f);
    system.GetInitialModule().gravityModifier = MakeConstantCurve(0.0f);
    system.GetVelocityModule().enabled = true;
    system.GetVelocityModule().x = MakeConstantCurve(1.0f);
    system.GetForceModule().enabled = true;
    system.GetForceModule().y = MakeConstantCurve(-10.0f);
    // The limit runs after both and sees their sum.
    system.GetClampVelocityModule().enabled = true;
    // Far above any speed reached here, so the limit runs but leaves the values to be checked as
    // they are.
    system.GetClampVelocityModule().magnitude = MakeConstantCurve(1000.0f);
    system.GetRotationModule().enabled = true;
    system.Play();
    system.Emit(4);
    ASSERT_EQ(system.GetParticles().GetParticleCount(), 4u);
    system.UpdateImmediate(0, 0, 0.02f);
    const ParticleSystemParticles& p = system.GetParticles();
    EXPECT_NEAR(p.animatedVelocity[0][0], 1.0f, 1e-5f);
    // The force gives -10 * 0.02 = -0.2. The position below moves by the animated velocity, 1 *
    // 0.02, which shows that the integration uses both parts.
    EXPECT_NEAR(p.velocity[1][0], -0.2f, 1e-4f);
    EXPECT_NEAR(p.position[0][0], 0.02f, 1e-4f);
    // Compared without its sign, so the check holds whichever way the particle turns.
    EXPECT_GT(std::fabs(p.rotationalSpeed[2][0]), 0.7f);
}

TEST_F(ParticleMotion, CatchUpAddsWhatTheModulesDidOverTheAge)
{
    // Half of a two-second life.
    MakeParticles(2);
    for (size_t i = 0; i < 2; ++i)
    {
        particles.agePercent[i] = 50.0f;
        // The inverse lifetime of 0.5 means a life of 2 s, so an age of 50 percent is one second.
        // Catching up therefore adds one second of motion: 3 * 1 = 3.
        particles.invStartLifetime[i] = 0.5f;
    }
    SetVelocity(1, 0, 1, 0);
    VelocityModule velocity;
    velocity.x = MakeConstantCurve(3.0f);
    velocity.CatchUp(settings, state, particles, 0, 2);
    EXPECT_NEAR(particles.position[0][0], 3.0f, 1e-4f);
    // Then the animated velocity takes the velocity.
    EXPECT_NEAR(particles.animatedVelocity[1][1], 1.0f, 1e-6f);

    MakeParticles(1);
    particles.agePercent[0] = 50.0f;
    particles.invStartLifetime[0] = 0.5f;
    ForceModule force;
    force.x = MakeConstantCurve(2.0f);
    force.randomizePerFrame = true;
    force.CatchUp(settings, state, particles, 0, 1);
    // One second at an acceleration of 2 gives a velocity of 2 and a distance of 2 * 1 * 1 / 2 =
    // 1. Drawing randoms per frame does not keep the force from being caught up, and the animated
    // velocity stays untouched.
    EXPECT_NEAR(particles.velocity[0][0], 2.0f, 1e-4f);
    EXPECT_NEAR(particles.position[0][0], 1.0f, 1e-4f);
    EXPECT_EQ(particles.animatedVelocity[0][0], 0.0f);

    // A key curve too long to fit takes the piecewise integrals.
    MakeParticles(1);
    particles.agePercent[0] = 100.0f;
    particles.invStartLifetime[0] = 1.0f;
    VelocityModule keyed;
    keyed.x = MakeCurveState(1.0f);
    dynamic_array<Keyframe>& keys = keyed.x.maxCurve.GetKeys();
    keys.clear();
    for (int k = 0; k < 5; ++k)
        keys.push_back(Keyframe(float(k) * 0.25f, 2.0f));
    keyed.x.maxCurve.InvalidateCache();
    keyed.x.BuildTwoSegmentPolynomials();
    // Makes sure the test takes the route it is meant for. Five keys need more than two segments,
    // so the displacement comes from the piecewise integral: 2 over one second is 2.
    ASSERT_FALSE(keyed.x.fitted);
    keyed.CatchUp(settings, state, particles, 0, 1);
    EXPECT_NEAR(particles.position[0][0], 2.0f, 1e-4f);
}

TEST_F(ParticleMotion, RotationCatchUpIsSigned)
{
    MakeParticles(4);
    for (size_t i = 0; i < 4; ++i)
    {
        particles.agePercent[i] = 50.0f;
        particles.invStartLifetime[i] = 0.5f;
        particles.rotation[2][i] = 0.0f;
    }
    RotationModule module;
    module.curve = MakeConstantCurve(2.0f);
    // The age is one second, so a turn rate of 2 adds 2. The second call, with all particles
    // reversed, adds -2 to the same rotations and returns them to zero.
    module.CatchUp(particles, 0, 4, 0.0f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(particles.rotation[2][i], 2.0f, 1e-4f);
    module.CatchUp(particles, 0, 4, 1.0f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(particles.rotation[2][i], 0.0f, 1e-4f);
}

TEST_F(ParticleMotion, DisplacementBoundsOverALifetime)
{
    Vector3f lo, hi;
    VelocityModule velocity;
    velocity.x = MakeConstantCurve(2.0f);
    // The bounds cover the whole path from the start, so zero is one end: a speed of 2 over 5 s
    // spans 0 to 10. Both vectors are set anew by each call, which is why the negative speed below
    // ends at 0 and not at the earlier 10.
    velocity.GetDisplacementBounds(lo, hi, state.worldToLocal, 5.0f);
    EXPECT_NEAR(lo.x, 0.0f, 1e-4f);
    EXPECT_NEAR(hi.x, 10.0f, 1e-4f);
    velocity.x = MakeConstantCurve(-2.0f);
    velocity.GetDisplacementBounds(lo, hi, state.worldToLocal, 5.0f);
    EXPECT_NEAR(lo.x, -10.0f, 1e-4f);
    EXPECT_NEAR(hi.x, 0.0f, 1e-4f);
    ForceModule force;
    force.x = MakeConstantCurve(2.0f);
    force.GetDisplacementBounds(lo, hi, state.worldToLocal, 5.0f);
    EXPECT_NEAR(lo.x, 0.0f, 1e-3f);
    // A force of 2 over 5 s moves a particle 2 * 25 / 2 = 25.
    EXPECT_NEAR(hi.x, 25.0f, 1e-3f);
    // World values in a system turned 90 degrees about z: along local -y.
    TurnWorldSystemAboutZ(90.0f);
    force.inWorldSpace = true;
    force.GetDisplacementBounds(lo, hi, state.worldToLocal, 5.0f);
    EXPECT_NEAR(lo.y, -25.0f, 1e-3f);
    EXPECT_NEAR(hi.y, 0.0f, 1e-3f);
}

TEST_F(ParticleMotionSystem, TheUpdateCapturesTheWindZonesOfTheScene)
{
    WindZoneList* zones = GetWindZoneList();
    ASSERT_NE(zones, nullptr);
    WindZoneData zone;
    zone.windMain = 4.0f;
    zone.windPulseMagnitude = 0.0f;
    // The list belongs to the scene and outlives this local zone, so the zone is taken out by hand
    // below. No ASSERT should come between Add and Remove, since it would return early and skip
    // the removal.
    zones->Add(zone);
    ParticleSystem& system = MakeSystem("Windy");
    system.GetSettings().moveWithTransform = kParticleSpaceWorld;
    system.GetInitialModule().gravityModifier = MakeConstantCurve(0.0f);
    system.GetExternalForcesModule().enabled = true;
    system.Play();
    system.Emit(2);
    system.UpdateImmediate(0, 0, 0.02f);
    zones->Remove(zone);
    // Along the zone's forward axis, 4 units a second squared for 0.02 s.
    EXPECT_NEAR(system.GetParticles().velocity[2][0], 0.08f, 1e-5f);
    // No call to EndUpdate is made here; the system's own update has to drop the snapshots.
    EXPECT_TRUE(system.GetExternalForcesModule().windSnapshots.empty());
}

TEST_F(ParticleMotion, GroupsOfFourGiveTheBitsOfOneByOne)
{
    // Seven particles: one group of four on the four-lane forms, three alone.
    MinMaxCurve between = FallingLine();
    between.minMaxState = kMinMaxCurveTwoCurves;
    between.minCurve = between.maxCurve;
    // Only the first key of the lower curve differs, so the two curves part most at the start of
    // life and the random blend shows in the results. A blend of equal curves would hide a wrong
    // draw.
    between.minCurve.GetKeys()[0].value = 0.25f;
    between.minCurve.InvalidateCache();
    between.BuildTwoSegmentPolynomials();
    ASSERT_TRUE(between.fitted);
    for (const MinMaxCurve& curve : {FallingLine(), between})
    {
        const ParticleCurvePath path = ChooseCurvePath(curve, curve, curve);
        MakeParticles(7);
        for (size_t i = 0; i < 7; ++i)
            particles.agePercent[i] = 13.0f * float(i);
        VelocityModule velocity;
        velocity.x = velocity.y = velocity.z = curve;
        velocity.Update(settings, state, particles, 0, 7);
        ForceModule force;
        force.x = force.y = force.z = curve;
        force.Update(settings, state, particles, 0, 7, steps);
        for (size_t i = 0; i < 7; ++i)
        {
            // Formed as a product with 0.01f on purpose: dividing by 100 can round differently,
            // and the checks below allow no difference at all.
            const float t = particles.agePercent[i] * 0.01f;
            float rv[3], rf[3];
            // Each module adds its own constant to the particle's seed, so velocity and force draw
            // unrelated values for the same particle. Swapping the two would fail the comparisons
            // for the blended curve.
            DrawThreeRandoms(particles.randomSeed[i] + 0xE0FBD834u, rv);
            DrawThreeRandoms(particles.randomSeed[i] + 0x12460F3Bu, rf);
            for (int a = 0; a < 3; ++a)
            {
                EXPECT_EQ(particles.animatedVelocity[a][i], EvaluateCurveOnPath(curve, path, t, rv[a])) << i;
                EXPECT_EQ(particles.velocity[a][i], EvaluateCurveOnPath(curve, path, t, rf[a]) * 0.5f) << i;
            }
        }
    }
}

TEST_F(ParticleMotion, KeyCurvesWorkedOutOnceGiveTheCurvesOwnValues)
{
    // Five keys do not fit two segments; a stepped key and two keys at one
    // time are among them.
    AnimationCurve curve;
    const float times[] = {0.0f, 0.2f, 0.5f, 0.5f, 1.0f};
    const float values[] = {1.0f, -0.5f, 2.0f, 0.25f, 3.0f};
    for (int k = 0; k < 5; ++k)
    {
        Keyframe key(times[k], values[k]);
        key.inSlope = key.outSlope = float(k) - 1.5f;
        curve.GetKeys().push_back(key);
    }
    // An infinite slope marks the stretch from 0.2 to 0.5 as a step, with no cubic to evaluate.
    curve.GetKeys()[1].outSlope = INFINITY;
    curve.SetPostInfinity(kCurveWrapRepeat);
    const KeyCurveSegments segments(curve, true);
    // The samples fall before the first key, on keys, just short of the doubled key at 0.5 and of
    // the end, and past the end, where the curve repeats. NaN is included because a search for its
    // segment has no ordering to go by.
    const float samples[] = {-0.3f, 0.0f, 0.1f, 0.2f, 0.35f, 0.4999f, 0.5f, 0.75f, 0.9999f, 1.0f, 1.3f, NAN};
    for (float t : samples)
    {
        // Dropped for each sample, so the expected value cannot depend on the segment found for
        // the sample before.
        curve.InvalidateCache();
        const float expected = curve.Evaluate(t);
        const float got = segments.Evaluate(t);
        // NaN compares unequal to itself, so it needs a check of its own.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << t;
        else
            EXPECT_EQ(expected, got) << t;
    }

    // Through the modules: two curves and their random blend, as the
    // curves alone give them.
    MinMaxCurve between = MakeCurveState(2.0f);
    between.minMaxState = kMinMaxCurveTwoCurves;
    between.maxCurve = curve;
    between.minCurve = curve;
    // The two curves differ in the last key alone, 3 against -1, so they part only between 0.5 and
    // 1. The ages run from 0 to 88 percent in steps of 11, and particles 5 to 8 fall in that
    // stretch.
    between.minCurve.GetKeys()[4].value = -1.0f;
    between.BuildTwoSegmentPolynomials();
    ASSERT_FALSE(between.fitted);
    MakeParticles(9);
    for (size_t i = 0; i < 9; ++i)
        particles.agePercent[i] = 11.0f * float(i);
    VelocityModule velocity;
    velocity.x = velocity.y = velocity.z = between;
    velocity.Update(settings, state, particles, 0, 9);
    for (size_t i = 0; i < 9; ++i)
    {
        float r[3];
        DrawThreeRandoms(particles.randomSeed[i] + 0xE0FBD834u, r);
        for (int a = 0; a < 3; ++a)
        {
            between.maxCurve.InvalidateCache();
            between.minCurve.InvalidateCache();
            EXPECT_EQ(particles.animatedVelocity[a][i], EvaluateCurveOnPath(between, ParticleCurvePath::kCurve, particles.agePercent[i] * 0.01f, r[a])) << i;
        }
    }
}

TEST_F(ParticleMotion, LimitAndRotationBySpeedInGroupsOfFourGiveTheBitsOfOneByOne)
{
    // Nine particles of assorted speeds, one with no usable direction and
    // one not a number: two groups of four and one alone against each alone.
    const float speeds[9][3] = {{3, 4, 0}, {0.001f, 0, 0}, {-7, 2, 1}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {NAN, 0, 0}, {12, -3, 4}, {0, 9, 0}, {1, 1, 1}};
    MinMaxCurve between = FallingLine();
    between.minMaxState = kMinMaxCurveTwoCurves;
    between.minCurve = between.maxCurve;
    between.minCurve.GetKeys()[0].value = 0.25f;
    between.BuildTwoSegmentPolynomials();
    for (const MinMaxCurve& curve : {MakeConstantCurve(2.0f), FallingLine(), between})
    {
        ParticleSystemParticles together, alone;
        for (ParticleSystemParticles* p : {&together, &alone})
        {
            MakeRestingParticles(*p, 9, 0.0f);
            for (int a = 0; a < 3; ++a)
            {
                p->rotationalSpeed[a].reserve(12);
                p->rotationalSpeed[a].resize_filled(9, 0.0f);
            }
            p->usesRotationalSpeed = true;
            for (size_t i = 0; i < 9; ++i)
            {
                p->agePercent[i] = 11.0f * float(i);
                for (int a = 0; a < 3; ++a)
                    p->velocity[a][i] = speeds[i][a];
                p->animatedVelocity[0][i] = 0.25f * float(i);
            }
        }
        ClampVelocityModule limit;
        limit.magnitude = curve;
        limit.dampen = 0.7f;
        RotationBySpeedModule rotation;
        rotation.curve = curve;
        rotation.range = Vector2f(0.5f, 6.0f);
        // The limit comes first because the rotation reads the velocity it leaves behind. The loop
        // below keeps the same order for each particle, so both sets see the same input.
        limit.Update(settings, state, together, 0, 9, steps);
        // A share of 0.3 can give particles different directions, so the choice for a particle
        // must not depend on whether it is handled in a group.
        rotation.Update(together, 0, 9, 0.3f);
        for (size_t i = 0; i < 9; ++i)
        {
            // A span of one particle never fills a group of four, so each goes through the
            // single-particle code.
            limit.Update(settings, state, alone, i, i + 1, steps);
            rotation.Update(alone, i, i + 1, 0.3f);
        }
        for (size_t i = 0; i < 9; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                const float x = together.velocity[a][i], y = alone.velocity[a][i];
                EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << i << " " << x << " " << y;
            }
            // Plain equality also demands a number here: a NaN in both sets would fail, so the
            // particle with a NaN velocity must still end with a usable rotational speed.
            EXPECT_EQ(together.rotationalSpeed[2][i], alone.rotationalSpeed[2][i]) << i;
        }
    }
}
