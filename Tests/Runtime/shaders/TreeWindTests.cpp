// Tree wind: the start-up registrations, wind zones and their sums, a tree's
// wind moving toward the wind it is given, gusts and the response curves.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/shaders/TreeWind.h"

namespace
{
TEST(TreeWindStartup, NamesPoolsManagerAndHookExist)
{
    int32_t count = 0;
    const FastPropertyName* names = GetTreeWindPropertyNames(count);
    // Has to stop the test on failure, because the checks below index up to names[15].
    ASSERT_EQ(16, count);
    EXPECT_STREQ("_ST_WindVector", names[0].GetName());
    EXPECT_STREQ("_ST_WindAnimation", names[15].GetName());
    // Named by several modules, registered once.
    EXPECT_EQ(MakeFastPropertyName("_ST_WindFrondRipple"), names[14]);
    EXPECT_EQ(MakeFastPropertyName("_MainTex"), MakeFastPropertyName("_MainTex"));

    ASSERT_NE(nullptr, GetSpeedTreeWindManager());
    ASSERT_NE(nullptr, GetWindZoneList());
    EXPECT_NE(0u, GetWindPropertySheetHash(false));
    EXPECT_NE(GetWindPropertySheetHash(false), GetWindPropertySheetHash(true));

    // The player loop's wind slot runs the update: no zones, no wind.
    PlayerLoopFunction hook = GetPlayerLoopCallbacks().slots[49];
    ASSERT_NE(nullptr, hook);
    // Called directly, as the player loop would. The time check shows that the update ran on the
    // shared manager.
    hook();
    EXPECT_GE(GetSpeedTreeWindManager()->GetLastUpdateTime(), 0.0);
    EXPECT_EQ(Vector3f(0, 0, 0), GetSpeedTreeWindManager()->GetGlobalWind());
}

TEST(WindZones, SphericalZonesReachTheirRadiusAndDirectionalZonesBlowForward)
{
    WindZoneData sphere;
    sphere.mode = kWindZoneSpherical;
    sphere.position = Vector3f(0, 0, 0);
    sphere.radius = 2.0f;
    sphere.windMain = 3.0f;
    EXPECT_EQ(Vector3f(0, 0, 0), WindZoneContribution(sphere, Vector3f(2.5f, 0, 0), 0.0f));
    // The radius itself is already outside: a point at exactly 2.0 gets nothing.
    EXPECT_EQ(Vector3f(0, 0, 0), WindZoneContribution(sphere, Vector3f(2.0f, 0, 0), 0.0f));
    // Toward the point raised by half the tree's height.
    const Vector3f inside = WindZoneContribution(sphere, Vector3f(1, 0, 0), 1.0f);
    // The last argument raises the point by 1, from (1, 0, 0) to (1, 1, 0). That is about 1.41
    // from the centre and so within 2, and the main wind of 3 splits evenly into 3 / sqrt(2),
    // about 2.12, on both axes with no loss over distance.
    EXPECT_NEAR(3.0f / std::sqrt(2.0f), inside.x, 1e-5f);
    EXPECT_NEAR(3.0f / std::sqrt(2.0f), inside.y, 1e-5f);

    WindZoneData directional;
    // A quaternion holds half the angle, so a quarter turn about y uses the sine and cosine of 45
    // degrees.
    directional.rotation = Quaternionf(0, std::sin(0.25f * 3.14159265f), 0, std::cos(0.25f * 3.14159265f)); // +z turned to +x
    directional.windMain = 0.5f;
    // The point is 100 units away and still gets the full 0.5, because position does not matter to
    // a directional zone.
    const Vector3f forward = WindZoneContribution(directional, Vector3f(100, 0, 0), 0.0f);
    EXPECT_NEAR(0.5f, forward.x, 1e-5f);
    EXPECT_NEAR(0.0f, forward.z, 1e-5f);

    WindZoneList list;
    list.Add(sphere);
    list.Add(directional);
    list.Add(directional);
    // Three calls to Add but two zones: adding one that is already in the list changes nothing.
    EXPECT_EQ(2, list.GetCount());
    // The point also lies inside the sphere, so 0.5 shows both that the other mode is left out and
    // that the repeated zone is summed once.
    EXPECT_NEAR(0.5f, SumWindZones(list, kWindZoneDirectional, Vector3f(1, 0, 0), 0.0f).x, 1e-5f);
    list.Remove(sphere);
    EXPECT_EQ(1, list.GetCount());
    list.Clear();
    // Zones are linked through their own next field, so clearing must reset it in the zone as well
    // as empty the list.
    EXPECT_EQ(nullptr, directional.next);
    EXPECT_EQ(0, list.GetCount());
}

TEST(TreeWind, WithoutZonesADirtyWindKeepsItsTargetDirectionAndGetsNoStrength)
{
    SpeedTreeLocalWind wind;
    wind.Advance(1.0);
    wind.SetWind(Vector3f(0, 0, 1), 0.5f);
    SpeedTreeWindManager manager;
    manager.AddTreeWind(wind);
    WindZoneList zones;
    manager.Update(2.0f, &zones);
    EXPECT_EQ(Vector3f(0, 0, 0), manager.GetGlobalWind());
    // A sum of zero has no direction to offer, so the old target direction is kept while the
    // strength drops from 0.5 to 0.
    EXPECT_EQ(Vector3f(0, 0, 1), wind.GetTargetDirection());
    EXPECT_EQ(0.0f, wind.GetTargetStrength());
    EXPECT_EQ(2.0, wind.GetLastUpdateTime());

    // A clean wind only has its time moved.
    manager.Update(3.0f, &zones);
    EXPECT_EQ(3.0, wind.GetLastUpdateTime());
    EXPECT_EQ(3.0, manager.GetLastUpdateTime());
}

TEST(TreeWind, AnInstanceFeelsTheSphericalZoneAroundIt)
{
    SpeedTreeWindParameters parameters;
    // With zero response times the wind reaches its target at once, so a single Update is enough
    // to compare the strength with the zone's.
    parameters.strengthResponse = 0.0f;
    parameters.directionResponse = 0.0f;
    SpeedTreeLocalWind near(parameters), far(parameters);
    SpeedTreeWindManager manager;
    manager.AddInstanceWind(near, Vector3f(1, 0, 0), 0.0f);
    // At 10 units this one lies outside the radius of 5 and must stay still, although the same
    // Update handles both.
    manager.AddInstanceWind(far, Vector3f(10, 0, 0), 0.0f);
    WindZoneData sphere;
    sphere.mode = kWindZoneSpherical;
    sphere.radius = 5.0f;
    sphere.windMain = 0.75f;
    WindZoneList zones;
    zones.Add(sphere);
    manager.Update(1.0f, &zones);
    EXPECT_EQ(Vector3f(1, 0, 0), near.GetTargetDirection());
    EXPECT_FLOAT_EQ(0.75f, near.GetStrength());
    EXPECT_EQ(0.0f, far.GetStrength());
    zones.Clear();
}

TEST(TreeWind, CurveIndexCoversTheSamples)
{
    struct Case
    {
        float strength;
        int32_t low, high;
        float fraction;
    };
    // The position is the strength times 9, the last index: 0.5 gives 4.5, so samples 4 and 5 with
    // fraction 0.5, and 0.99 gives 8.91. At 1.0 the upper index is held at 9 so that it does not
    // run past the curve.
    for (const Case& c : {Case{0.0f, 0, 1, 0.0f}, Case{0.5f, 4, 5, 0.5f}, Case{1.0f, 9, 9, 0.0f}, Case{0.99f, 8, 9, 0.91f}})
    {
        SCOPED_TRACE(c.strength);
        int32_t low, high;
        float fraction;
        SpeedTreeLocalWind::CurveIndex(c.strength, low, high, fraction);
        EXPECT_EQ(c.low, low);
        EXPECT_EQ(c.high, high);
        EXPECT_NEAR(c.fraction, fraction, 1e-4f);
    }
}

// With gusts blowing all the time, strength and gust together stay within 1;
// at full strength the curves are read at their last sample.
TEST(TreeWind, GustsNeverPushPastFullStrength)
{
    SpeedTreeWindParameters parameters;
    parameters.strengthResponse = 0.0f;
    parameters.gustsEnabled = true;
    parameters.gustFrequency = 1.0e6f;
    // Gusts ask for a strength of 1 on top of a wind of 0.8. Only 0.2 of room is left, so the
    // limit is really put to work.
    parameters.gustStrengthMin = 1.0f;
    parameters.gustStrengthMax = 1.0f;
    parameters.gustDurationMin = 0.1f;
    parameters.gustDurationMax = 0.2f;
    for (int sample = 0; sample < kWindCurveSamples; ++sample)
        parameters.responseCurves[0][sample] = float(sample);
    SpeedTreeLocalWind wind(parameters);
    wind.Advance(0.0);
    wind.SetWind(Vector3f(1, 0, 0), 0.8f);
    wind.Advance(0.0); // no time passed: no gust yet, the strength is there
    float strongest = 0.0f;
    for (int step = 1; step <= 200; ++step)
    {
        // Steps of 0.05 over 200 rounds cover 10 seconds, enough for many gusts of 0.1 to 0.2
        // seconds.
        wind.Advance(step * 0.05);
        ASSERT_FLOAT_EQ(0.8f, wind.GetStrength());
        ASSERT_LE(wind.GetStrength() + wind.GetGust(), 1.0f + 1e-6f) << step;
        ASSERT_LE(wind.GetOutputs()[0].w, 1.0f);
        strongest = std::max(strongest, wind.GetGust());
    }
    // The limits above would also hold with no gust at all; this proves that one did blow, at more
    // than half of the 0.2 allowed.
    EXPECT_GT(strongest, 0.1f);

    SpeedTreeLocalWind full(parameters);
    full.Advance(0.0);
    full.SetWind(Vector3f(0, 1, 0), 1.0f);
    full.Advance(0.5);
    EXPECT_FLOAT_EQ(1.0f, full.GetOutputs()[0].w);
    // Full strength reads index 9 with fraction 0, and that sample holds 9.
    EXPECT_FLOAT_EQ(9.0f, full.GetOutputs()[1].y);
}
} // namespace
