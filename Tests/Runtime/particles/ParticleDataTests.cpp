// The particle arrays (bit arrays, snapshots, the event list), the playback
// time, and the clamps of the settings, the by-speed modules and the
// renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/particles/ModuleSpace.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ParticleModuleEntryPoints.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/common/FailingLabel.h"
#include "Tests/common/LogCapture.h"

TEST(ParticleData, ANewRecordIsEmptyAndHeldOnce)
{
    ParticleSystemParticles particles;
    EXPECT_EQ(0u, particles.GetParticleCount());
    // The creator holds the first reference without calling AddReference.
    EXPECT_EQ(1, particles.referenceCount.load());
    EXPECT_FALSE(particles.usesAxisOfRotation || particles.usesEmitterVelocity || particles.uses3DSize || particles.usesLightFlags);
    particles.Reserve(64);
    EXPECT_EQ(64u, particles.GetCapacity()) << "reserved exactly, no doubling";
    // A smaller request never gives capacity back.
    particles.Reserve(32);
    EXPECT_EQ(64u, particles.GetCapacity());
    particles.AddReference();
    // The count goes from 2 to 1 and then to 0; true tells the caller that it dropped the last
    // reference. The record lives on the stack here, so the call itself must not free it.
    EXPECT_FALSE(particles.RemoveReference());
    EXPECT_TRUE(particles.RemoveReference());
}

TEST(ParticleData, LightFlagsKeepTheirBitsAndClearTheNewOnes)
{
    ParticleSystemParticles particles;
    // The flag has to be set before Resize, which sizes the bits only for a record that uses them.
    particles.usesLightFlags = true;
    particles.Resize(40);
    ASSERT_EQ(40u, particles.lightFlags.bitCount);
    for (uint64_t i = 0; i < 40; ++i)
        particles.lightFlags.Set(i, true);
    particles.Resize(10);
    EXPECT_EQ(40u, particles.lightFlags.bitCount) << "the bits never shrink with the count";
    // The bits 10 to 39 were never dropped, so they are still set after growing back; only the
    // bits 40 to 69 are new and must read as false.
    particles.Resize(70);
    EXPECT_EQ(70u, particles.lightFlags.bitCount);
    // Words hold 32 bits: 70 bits need three, as two end at 64.
    EXPECT_EQ(3u, particles.lightFlags.wordCount);
    for (uint64_t i = 0; i < 70; ++i)
        EXPECT_EQ(i < 40, particles.lightFlags.Get(i)) << i;

    ParticleBitArray bits;
    ASSERT_TRUE(bits.Resize(33));
    EXPECT_EQ(2u, bits.wordCount);
    bits.Set(32, true);
    // Bit 33 is past the end of 33 bits and the write is ignored. Had it landed, the second word
    // would read 3 instead of 1.
    bits.Set(33, true);
    EXPECT_EQ(1u, bits.words[1]) << "only bit 0 of the second word exists";
    // Resizing to nothing releases the storage and leaves a null pointer, not an empty block.
    ASSERT_TRUE(bits.Resize(0));
    EXPECT_EQ(nullptr, bits.words);
}

TEST(ParticleData, SnapshotsGiveLifetimesAndDefaultsForMissingArrays)
{
    ParticleSystemParticles particles;
    particles.Resize(1);
    for (int i = 0; i < 3; ++i)
    {
        particles.position[i][0] = float(i);
        particles.velocity[i][0] = 1.0f;
        particles.animatedVelocity[i][0] = 0.0f;
    }
    // Without 3D rotation and 3D size only the z angle and the x size are stored. The snapshot
    // fills the gaps: the other angles are 0, and the one size is repeated on all three axes.
    particles.rotation[2][0] = 0.5f;
    particles.size[0][0] = 2.0f;
    particles.color[0] = ColorRGBA32(1, 2, 3, 4);
    particles.randomSeed[0] = 99;
    particles.agePercent[0] = 25.0f;
    particles.invStartLifetime[0] = 0.5f;
    ParticleSnapshot snapshot;
    particles.CopyToSnapshots(&snapshot, 1, 0);
    // The inverse lifetime 0.5 means 2 seconds in total, and at 25 percent of its age the particle
    // has 0.75 * 2 = 1.5 seconds left.
    EXPECT_FLOAT_EQ(1.5f, snapshot.remainingLifetime);
    EXPECT_FLOAT_EQ(2.0f, snapshot.startLifetime);
    // The record has no arrays for the axis, the emitter velocity and the extra floats, so fixed
    // defaults stand in: the up axis and zeros.
    EXPECT_EQ(Vector3f(0, 1, 0), snapshot.axisOfRotation);
    EXPECT_EQ(Vector3f(0, 0, 0), snapshot.emitterVelocity);
    EXPECT_EQ(Vector3f(2, 2, 2), snapshot.size);
    EXPECT_EQ(Vector3f(0, 0, 0.5f), snapshot.rotation);
    EXPECT_EQ(0.0f, snapshot.extraFloats[1]);

    particles.collisionEvents.push_back(ParticleCollisionEvent());
    particles.SetRecordsCollisionEvents(true);
    EXPECT_EQ(1u, particles.collisionEvents.size()) << "turning recording on keeps the list";
    // Turning recording off empties the list, so no old event can be read later.
    particles.SetRecordsCollisionEvents(false);
    EXPECT_TRUE(particles.collisionEvents.empty());
}

TEST(ParticleData, TrailRingsKeepTheirNewestPointsOldestFirst)
{
    ParticleTrailHistory history;
    // Two particles with rings of four points. All rings share one array, and the ring of particle
    // i starts at i times the ring length.
    history.Resize(2, 4);
    ASSERT_EQ(2u, history.columns);
    // Particle 1 holds 3 points, its oldest in slot 2.
    history.oldest[1] = 2;
    history.count[1] = 3;
    // The ring wraps: from oldest to newest the slots are 2, 3 and 0, holding x = 1, 2 and 3.
    history.points[4 + 2] = Vector4f(1, 0, 0, 0);
    history.points[4 + 3] = Vector4f(2, 0, 0, 0);
    history.points[4 + 0] = Vector4f(3, 0, 0, 0);
    // The rings shrink from four points to two while a third particle is added. Particle 1 can
    // keep only two of its three points, so the oldest, x = 1, is dropped.
    history.Resize(3, 2);
    EXPECT_EQ(3u, history.columns);
    EXPECT_EQ(2u, history.count[1]);
    // The kept points are laid out again from slot 0, so the ring no longer wraps.
    EXPECT_EQ(0u, history.oldest[1]);
    EXPECT_EQ(1u, history.newest[1]);
    // The ring length is now 2, which moves the start of particle 1 from 4 to 2.
    EXPECT_EQ(2.0f, history.points[2 + 0].x);
    EXPECT_EQ(3.0f, history.points[2 + 1].x);
    // An added particle starts with an empty ring.
    EXPECT_EQ(0u, history.count[2]);
}

// Rings too large to allocate leave the history as it was: the arrays the
// trail passes walk keep the length of the rings.
TEST(ParticleData, ATrailRingRebuildThatFailsChangesNothing)
{
    ParticleTrailHistory history;
    history.Resize(4, 4);
    history.count[3] = 2;
    LogCapture log;
    // 8 * 2^60 is 2^63 points of 16 bytes each, more than a 64-bit size can express, so the
    // request must fail before anything is changed.
    history.Resize(8, int64_t(1) << 60);
    EXPECT_EQ(4u, history.columns);
    EXPECT_EQ(4u, history.pointsPerParticle);
    // Still 4 particles with 4 points each.
    EXPECT_EQ(16u, history.points.size());
    // The per-particle arrays are checked one by one, since a rebuild that stopped halfway could
    // leave one of them at the new length of 8.
    for (const size_t size : {history.newest.size(), history.oldest.size(), history.count.size()})
        EXPECT_EQ(4u, size);
    EXPECT_EQ(2u, history.count[3]);
}

namespace
{
// Every optional group present, the bits and custom data too, so a growth
// allocates once per array of the record.
void UseEveryArray(ParticleSystemParticles& particles)
{
    particles.usesAxisOfRotation = particles.usesRotationalSpeed = particles.uses3DRotation = particles.uses3DSize = true;
    particles.usesEmitterVelocity = particles.usesLightFlags = particles.usesTriggerFlags = particles.usesTrails = true;
    // The bit arrays are moved to the label that FailingLabel watches; otherwise their allocations
    // would be neither counted nor refused.
    particles.lightFlags.label = particles.triggerFlags.label = kMemDynamicArray;
    particles.extraCount = 2;
    // Reserving gives the array storage while its length stays 0. That is enough for Resize to
    // grow it along with the others, as the final length check shows. ASSERT_TRUE only leaves this
    // helper, not the calling test.
    for (dynamic_array<Vector4f>& data : particles.customData)
        ASSERT_TRUE(data.reserve(1));
}

// Lists the lengths in a fixed order, so the results of two calls can be compared directly. The
// bit arrays are left out because they may be longer than the particle count.
std::vector<size_t> ArrayLengths(ParticleSystemParticles& particles)
{
    std::vector<size_t> lengths;
    using Floats = ParticleSystemParticles::FloatArray;
    for (Floats* group : {particles.position, particles.velocity, particles.animatedVelocity, particles.emitterVelocity, particles.axisOfRotation,
                          particles.rotation, particles.rotationalSpeed, particles.size})
        for (int a = 0; a < 3; ++a)
            lengths.push_back(group[a].size());
    for (Floats* array : {&particles.agePercent, &particles.invStartLifetime, &particles.extraFloats[0], &particles.extraFloats[1]})
        lengths.push_back(array->size());
    lengths.push_back(particles.color.size());
    lengths.push_back(particles.randomSeed.size());
    for (const dynamic_array<Vector4f>& data : particles.customData)
        lengths.push_back(data.size());
    return lengths;
}
} // namespace

// Growth that fails at any one of its allocations changes no length and no
// value: the arrays the update walks keep one length.
TEST(ParticleData, AGrowthThatFailsAtAnyArrayChangesNoLength)
{
    // The first pass counts the allocations of a growth from 8 to 100; the loop below then repeats
    // that growth and lets each of them fail in turn.
    size_t allocations = 0;
    {
        ParticleSystemParticles particles;
        UseEveryArray(particles);
        ASSERT_TRUE(particles.Resize(8));
        // Created after the first Resize, so only the growth is counted.
        FailingLabel counting(kMemDynamicArray);
        ASSERT_TRUE(particles.Resize(100));
        allocations = counting.Asked();
    }
    // Eight groups of three arrays, four float arrays, the colors and the seeds make 30; custom
    // data and bits come on top. A lower count would mean that some array escapes the test.
    ASSERT_GE(allocations, 30u) << "one allocation per array at least";
    for (size_t k = 1; k <= allocations; ++k)
    {
        ParticleSystemParticles particles;
        UseEveryArray(particles);
        ASSERT_TRUE(particles.Resize(8));
        // Distinct values show whether the old contents survive the failed growth.
        for (size_t i = 0; i < 8; ++i)
            particles.agePercent[i] = float(i);
        const std::vector<size_t> before = ArrayLengths(particles);
        {
            // Refuses allocation k. The inner scope ends before the retry below, so the later
            // Resize has memory again.
            FailingLabel failing(kMemDynamicArray, k);
            LogCapture log;
            EXPECT_FALSE(particles.Resize(100)) << "allocation " << k;
            EXPECT_EQ(1u, failing.Refused());
            EXPECT_TRUE(log.Messages().empty()) << "the emission says once what it gave up, not each array";
        }
        // Arrays handled before the failing one must not keep the new length, whichever allocation
        // it was.
        EXPECT_EQ(before, ArrayLengths(particles)) << "allocation " << k;
        EXPECT_EQ(8u, particles.GetParticleCount());
        EXPECT_EQ(7.0f, particles.agePercent[7]);
        ASSERT_TRUE(particles.Resize(100)) << "with memory again it grows";
        for (const size_t length : ArrayLengths(particles))
            EXPECT_EQ(100u, length);
        // At least 100 rather than exactly 100, as bit arrays never shrink and may be longer than
        // the count.
        EXPECT_GE(particles.lightFlags.bitCount, 100u);
        EXPECT_GE(particles.triggerFlags.bitCount, 100u);
    }
}

TEST(ParticleSettings, PlaybackTimeWrapsOncePerAdvance)
{
    ParticleSystemSettings settings;
    ParticleSystemState state;
    struct Case
    {
        bool looping;
        float start, step, time;
        uint32_t loops;
    };
    const Case cases[] = {
        {true, 4.9f, 0.2f, 0.1f, 1},
        {true, 4.9f, 12.0f, 11.9f, 1},
        {false, 4.9f, 0.2f, 5.0f, 0},
        {true, 1.0f, 0.5f, 1.5f, 0},
    };
    // The cases rely on the default length of 5 seconds. 4.9 + 0.2 wraps to 0.1, and without
    // looping the time stops at 5. 4.9 + 12 = 16.9 loses one length only and stays at 11.9, beyond
    // the end, with a single loop counted.
    for (const Case& c : cases)
    {
        settings.looping = c.looping;
        state.time = c.start;
        // The state is shared by the cases, so the count is put back before each one.
        state.loopCount = 0;
        state.AdvanceTime(settings, c.step);
        EXPECT_NEAR(c.time, state.time, 1e-5f) << c.start << " + " << c.step;
        EXPECT_EQ(c.loops, state.loopCount);
    }
}

TEST(ParticleSettings, TheCheckClampsAndSettlesPrewarm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float length, speed, delay;
        bool looping, prewarm;
        float expectLength, expectSpeed, expectDelay;
        bool expectPrewarm;
    };
    const Case cases[] = {
        {0.0f, 250.0f, -1.0f, true, false, 0.1f, 100.0f, 0.0f, false},
        {1e9f, -3.0f, 2.0f, false, true, 100000.0f, 0.0f, 2.0f, false},
        {3.0f, 1.0f, 2.0f, true, true, 3.0f, 1.0f, 0.0f, true},
        {nan, nan, nan, true, false, 0.1f, 0.0f, 0.0f, false},
    };
    // The length is kept within 0.1 to 100000, the speed within 0 to 100, and the delay at 0 or
    // more. NaN ends at the lower bound of each. Prewarm survives only together with looping, and
    // then sets the delay to 0: the third case loses its delay of 2, while the second keeps it
    // because its prewarm is dropped.
    for (const Case& c : cases)
    {
        ParticleSystemSettings settings;
        settings.lengthInSec = c.length;
        settings.simulationSpeed = c.speed;
        settings.startDelay = MakeCurveState(c.delay);
        settings.looping = c.looping;
        settings.prewarm = c.prewarm;
        settings.CheckConsistency();
        EXPECT_EQ(c.expectLength, settings.lengthInSec) << c.length;
        EXPECT_EQ(c.expectSpeed, settings.simulationSpeed) << c.speed;
        EXPECT_EQ(c.expectDelay, settings.startDelay.scalar) << c.delay;
        EXPECT_EQ(c.expectPrewarm, settings.prewarm);
        if (c.expectPrewarm)
        {
            EXPECT_EQ(kMinMaxCurveConstant, settings.startDelay.minMaxState) << "prewarm forces a constant delay";
        }
    }
}

TEST(ParticleModules, SpeedRangesKeepTheirMinimumWidth)
{
    struct Case
    {
        float x, y;
        float sizeX, sizeY;
        float rotationX, rotationY;
    };
    const Case cases[] = {
        {2.0f, 2.0f, 1.999f, 2.0f, 2.0f, 2.001f},
        {2.0f, 1.0f, 0.999f, 1.0f, 2.0f, 2.001f},
        {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
    };
    // A range must be at least 0.001 wide. Size and color keep the upper end and lower x, while
    // rotation keeps the lower end and raises y. For the reversed range (2, 1) this gives (0.999,
    // 1) and (2, 2.001).
    for (const Case& c : cases)
    {
        SizeBySpeedModule size;
        ColorBySpeedModule color;
        RotationBySpeedModule rotation;
        size.range = color.range = rotation.range = Vector2f(c.x, c.y);
        size.CheckConsistency();
        color.CheckConsistency();
        rotation.CheckConsistency();
        EXPECT_FLOAT_EQ(c.sizeX, size.range.x);
        EXPECT_FLOAT_EQ(c.sizeY, size.range.y);
        EXPECT_EQ(size.range, color.range);
        EXPECT_FLOAT_EQ(c.rotationX, rotation.range.x);
        EXPECT_FLOAT_EQ(c.rotationY, rotation.range.y);
    }
    SizeBySpeedModule narrow;
    narrow.range = Vector2f(2.0f, 2.0f);
    narrow.CheckConsistency();
    // The scale is one over the width. 1.999 has no exact float, so the width is slightly more
    // than 0.001 and the result is 999.95 instead of 1000. The minimum width keeps this division
    // away from zero.
    EXPECT_NEAR(999.95f, SpeedRangeToScaleOffset(narrow.range).first, 0.01f);
}

TEST(ParticleModules, BurstCountsStayWithinTheFourSlots)
{
    const int32_t stored[] = {-7, 0, 3, 4, 5, 1 << 30};
    const int32_t expected[] = {0, 0, 3, 4, 4, 4};
    for (size_t i = 0; i < sizeof(stored) / sizeof(stored[0]); ++i)
    {
        // The count is limited both when it is read and in the check, so a stored count that was
        // never checked cannot lead past the four slots.
        EmissionModule emission;
        emission.m_BurstCount = stored[i];
        EXPECT_EQ(expected[i], emission.GetBurstCount()) << "at use";
        emission.time[0] = std::numeric_limits<float>::quiet_NaN();
        emission.cnt[0] = -5;
        emission.cntmax[0] = -9;
        emission.CheckConsistency();
        EXPECT_EQ(expected[i], emission.m_BurstCount) << "in the check";
        // With a count of 0 no slot is in use, so the test demands nothing of slot 0. Otherwise
        // the NaN time and the negative counts must all become 0.
        if (expected[i] > 0)
        {
            EXPECT_EQ(0.0f, emission.time[0]);
            EXPECT_EQ(0, emission.cnt[0]);
            EXPECT_EQ(0, emission.cntmax[0]);
        }
    }
}

TEST(ParticleSystemRendererDefaults, DefaultsAndClamps)
{
    // Made through the object factory, so the test owns the renderer and has to destroy it at the
    // end.
    ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(Object::Produce(TypeOf<ParticleSystemRenderer>(), 0, kMemBaseObject, kCreateOnMainThread));
    ASSERT_NE(nullptr, renderer);
    // The values below are those that Reset establishes.
    renderer->Reset();
    EXPECT_EQ(27, renderer->m_VertexStreamMask);
    EXPECT_EQ(0.5f, renderer->m_MaxParticleSize);
    EXPECT_EQ(2.0f, renderer->m_LengthScale);
    EXPECT_EQ(1.0f, renderer->m_NormalDirection);
    EXPECT_EQ(0.0f, renderer->m_MinParticleSize);
    EXPECT_EQ(0, renderer->m_RenderMode);
    EXPECT_FALSE(renderer->IsRenderable()) << "nothing draws before a particle system is found";
    struct Case
    {
        float minSize, maxSize, normal;
        float expectMin, expectMax, expectNormal;
    };
    const Case cases[] = {
        {-0.2f, -1.0f, 1.7f, 0.0f, 0.0f, 1.0f},
        {0.1f, 0.05f, -3.0f, 0.1f, 0.1f, 0.0f},
        {0.1f, 0.3f, 0.5f, 0.1f, 0.3f, 0.5f},
    };
    // The minimum is first raised to 0 or more, and the maximum is then raised to at least the
    // minimum. 0.1 and 0.05 become 0.1 and 0.1: the minimum wins. The normal direction stays
    // within 0 to 1.
    for (const Case& c : cases)
    {
        renderer->m_MinParticleSize = c.minSize;
        renderer->m_MaxParticleSize = c.maxSize;
        renderer->m_NormalDirection = c.normal;
        renderer->CheckConsistency();
        EXPECT_EQ(c.expectMin, renderer->m_MinParticleSize);
        EXPECT_EQ(c.expectMax, renderer->m_MaxParticleSize);
        EXPECT_EQ(c.expectNormal, renderer->m_NormalDirection);
    }
    DestroyObjectChecked(renderer);
}

TEST(ParticleData, CollisionEventsSortByTheirComponent)
{
    dynamic_array<ParticleCollisionEvent> events(kMemTempAlloc);
    for (int32_t id : {12, -3, 7, 12, 0})
    {
        // Cleared first, so the fields that the sort does not look at have known values.
        ParticleCollisionEvent event = {};
        event.componentInstanceID = id;
        event.hitInstanceID = 1;
        events.push_back(event);
    }
    // As unsigned values -3 would come last. The two entries of 12 must both survive and end up
    // next to each other.
    SortCollisionEvents(events);
    const int32_t sorted[] = {-3, 0, 7, 12, 12};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(sorted[i], events[i].componentInstanceID) << "compared as signed values";
}

TEST(ParticleData, ModuleSpaceMatricesOnlyWhenTheSpacesDiffer)
{
    Matrix4x4f localToWorld, worldToLocal;
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
    // The two matrices are marked in different places, which tells them apart and exposes a swap
    // of rows and columns: a transposed worldToLocal would show 3 where 0 is expected.
    localToWorld.Get(0, 1) = 2.0f;
    worldToLocal.Get(1, 0) = 3.0f;
    struct Case
    {
        bool simulateInWorld, valuesInWorld, converts;
        float forward01, back01;
    };
    const Case cases[] = {
        {true, true, false, 0.0f, 0.0f},
        {false, false, false, 0.0f, 0.0f},
        {true, false, true, 2.0f, 0.0f},
        {false, true, true, 0.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        ModuleSpaceMatrix one, forward, back;
        // Simulating in world space with local values takes localToWorld forward and worldToLocal
        // back; the opposite case swaps them. So the 2 appears forward in the third case and back
        // in the fourth.
        EXPECT_EQ(c.converts, GetModuleSpaceMatrix(one, c.simulateInWorld, c.valuesInWorld, localToWorld, worldToLocal));
        EXPECT_EQ(c.converts, GetModuleSpaceMatrices(forward, back, c.simulateInWorld, c.valuesInWorld, localToWorld, worldToLocal));
        // Column 1, row 0.
        EXPECT_EQ(c.forward01, one.columns[1][0]);
        EXPECT_EQ(c.forward01, forward.columns[1][0]);
        EXPECT_EQ(c.back01, back.columns[1][0]);
        // Checked in every case, also when the functions return false: the matrices are filled in
        // even if no conversion is needed.
        EXPECT_EQ(1.0f, forward.columns[0][0]);
        EXPECT_EQ(0.0f, forward.columns[2][3]);
    }
}

TEST(ParticleModules, ChecksBringStoredValuesIntoRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        InitialModule m;
        m.startLifetime.scalar = 0.0f;
        m.startSpeed.scalar = -1e9f;
        m.startSizeY.scalar = -1.0f;
        // NaN fails ordinary comparisons, so the clamp has to handle it on purpose; it goes to the
        // lower bound, here -100000.
        m.gravityModifier.scalar = nan;
        m.maxNumParticles = -5;
        m.randomizeRotationDirection = 3.0f;
        m.CheckConsistency();
        // A lifetime of 0 would have no finite inverse, and the particles store the inverse; the
        // check raises it to 0.05.
        EXPECT_EQ(0.05f, m.startLifetime.scalar);
        EXPECT_TRUE(m.startLifetime.fitted) << "a clamped curve is refitted";
        EXPECT_EQ(-100000.0f, m.startSpeed.scalar);
        EXPECT_EQ(0.0f, m.startSizeY.scalar);
        EXPECT_EQ(-100000.0f, m.gravityModifier.scalar);
        EXPECT_EQ(0, m.maxNumParticles);
        EXPECT_EQ(1.0f, m.randomizeRotationDirection);
    }
    {
        ShapeModule m;
        m.type = 99;
        m.radius = 0.0f;
        m.angle = 120.0f;
        m.arc = -5.0f;
        m.length = nan;
        m.placementMode = -1;
        m.sphericalDirectionAmount = 2.0f;
        m.CheckConsistency();
        // A type past the end becomes the last shape, not the first.
        EXPECT_EQ(int32_t(kShapeBoxEdges), m.type);
        EXPECT_EQ(0.01f, m.radius);
        EXPECT_EQ(90.0f, m.angle);
        EXPECT_EQ(0.0f, m.arc);
        EXPECT_EQ(0.0f, m.length);
        EXPECT_EQ(0, m.placementMode);
        EXPECT_EQ(1.0f, m.sphericalDirectionAmount);
    }
    {
        UVModule m;
        m.cycles = 0.0f;
        m.tilesY = 4;
        // The limit of the row depends on the number of rows: with 4 tiles in y the last valid
        // index is 3.
        m.rowIndex = 7;
        m.animationType = 5;
        m.frameOverTime.scalar = 2.0f;
        m.flipU = -1.0f;
        m.CheckConsistency();
        EXPECT_EQ(1.0f, m.cycles);
        EXPECT_EQ(3, m.rowIndex);
        EXPECT_EQ(1, m.animationType);
        // The frame stays below 1, so that multiplying by a number of tiles does not reach the
        // tile after the last: 0.9999 * 4 is 3.9996, still tile 3.
        EXPECT_EQ(0.9999f, m.frameOverTime.scalar);
        EXPECT_EQ(0.0f, m.flipU);
        // Converting infinity to an integer is undefined in C++, so the value has to pass through
        // the check as a float.
        m.cycles = std::numeric_limits<float>::infinity();
        m.CheckConsistency();
        EXPECT_EQ(std::numeric_limits<float>::infinity(), m.cycles) << "truncated as a float, never converted";
    }
    {
        NoiseModule m;
        m.frequency = 0.0f;
        m.octaves = 9;
        // An octave scale below 1 is raised to 1, while the octaves are cut to 4 and the quality
        // to 2.
        m.octaveScale = 0.5f;
        m.quality = 3;
        m.remapY.scalar = 1e9f;
        m.CheckConsistency();
        EXPECT_EQ(0.0001f, m.frequency);
        EXPECT_EQ(4, m.octaves);
        EXPECT_EQ(1.0f, m.octaveScale);
        EXPECT_EQ(2, m.quality);
        EXPECT_EQ(100000.0f, m.remapY.scalar);
    }
    {
        CollisionModule m;
        m.m_Bounce.scalar = 5.0f;
        m.m_Dampen.scalar = -1.0f;
        m.maxKillSpeed = -2.0f;
        // The minimum speed may not exceed the maximum. The maximum goes from -2 to 0 first, and
        // the minimum of 3 then follows it down to 0.
        m.minKillSpeed = 3.0f;
        m.radiusScale = 0.0f;
        m.maxCollisionShapes = -1;
        m.CheckConsistency();
        EXPECT_EQ(2.0f, m.m_Bounce.scalar);
        EXPECT_EQ(0.0f, m.m_Dampen.scalar);
        EXPECT_EQ(0.0f, m.maxKillSpeed);
        EXPECT_EQ(0.0f, m.minKillSpeed);
        EXPECT_EQ(0.01f, m.radiusScale);
        EXPECT_EQ(0, m.maxCollisionShapes);
    }
    {
        ClampVelocityModule clamp;
        clamp.dampen = 1.5f;
        // Here the lower bound is 0, so NaN becomes 0 and not a large negative number.
        clamp.magnitude.scalar = nan;
        clamp.CheckConsistency();
        EXPECT_EQ(1.0f, clamp.dampen);
        EXPECT_EQ(0.0f, clamp.magnitude.scalar);
        TrailModule trail;
        // The trail lifetime is a share between 0 and 1, so 4 is cut to 1.
        trail.lifetime.scalar = 4.0f;
        trail.widthOverTrail.scalar = -1.0f;
        trail.minVertexDistance = -1.0f;
        trail.CheckConsistency();
        EXPECT_EQ(1.0f, trail.lifetime.scalar);
        EXPECT_EQ(0.0f, trail.widthOverTrail.scalar);
        EXPECT_EQ(0.0f, trail.minVertexDistance);
        LightsModule lights;
        lights.ratio = 2.0f;
        lights.maxLights = -3;
        lights.CheckConsistency();
        EXPECT_EQ(1.0f, lights.ratio);
        EXPECT_EQ(0, lights.maxLights);
        TriggerModule trigger;
        trigger.radiusScale = -1.0f;
        trigger.CheckConsistency();
        EXPECT_EQ(0.01f, trigger.radiusScale);
        InheritVelocityModule inherit;
        inherit.m_Curve.scalar = 250000.0f;
        inherit.CheckConsistency();
        EXPECT_EQ(100000.0f, inherit.m_Curve.scalar);
    }
}

TEST(ParticleModules, DefaultsOfTheModulesThatNeedBuilding)
{
    // These objects are only constructed, without a Reset or a check, so the constructors alone
    // must supply the values.
    const UVModule uv;
    EXPECT_EQ(kMinMaxCurveCurve, uv.frameOverTime.minMaxState);
    EXPECT_FLOAT_EQ(0.9999f * 0.5f, uv.frameOverTime.Evaluate(0.5f, 0.0f)) << "0 to 0.9999 over the lifetime";
    const NoiseModule noise;
    // The default remap is the line from -1 to 1 and passes through 0 in the middle.
    EXPECT_FLOAT_EQ(-1.0f, noise.remap.Evaluate(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(0.0f, noise.remap.Evaluate(0.5f, 0.0f)) << "u -> 2u - 1";
    const InitialModule initial;
    // The four words follow from the seed, each being the previous one times 1812433253 plus 1,
    // modulo 2^32. Seed 0 gives 0, 1, 1812433254 and 1900727103.
    EXPECT_EQ(0u, initial.random.x[0]);
    EXPECT_EQ(1u, initial.random.y[0]);
    EXPECT_EQ(1812433254u, initial.random.z[0]);
    EXPECT_EQ(1900727103u, initial.random.w[0]);
    for (int lane = 1; lane < 4; ++lane)
        EXPECT_EQ(initial.random.w[0], initial.random.w[lane]) << "every lane holds the state of seed 0 until reseeded";
    InitialModule reseeded;
    reseeded.ResetSeed(0);
    // Reseeding separates the lanes: with seed 0, lane 1 holds the state of a scalar generator
    // seeded with 367.
    EXPECT_EQ(Rand(367).w, reseeded.random.w[1]);
    EXPECT_TRUE(initial.enabled);
    const CollisionModule collision;
    // All 32 bits are set, so no layer is left out by default.
    EXPECT_EQ(0xFFFFFFFFu, collision.collidesWith.m_Bits);
    const SubModule sub;
    // The list starts with one entry rather than empty.
    ASSERT_EQ(1u, sub.subEmitters.size());
    EXPECT_EQ(kSubEmitterBirth, sub.subEmitters[0].type);
    const RotationModule rotation;
    // An eighth of a turn, 45 degrees, in radians.
    EXPECT_EQ(0.7853982f, rotation.curve.scalar);
}
