// The device facts from this machine, the graphics memory estimate made from
// the memory figure, and the requested orientation the shell reads.
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include "Runtime/player/application/DeviceQueries.h"
#include "Runtime/player/application/ScreenManager.h"

TEST(DeviceQueries, GraphicsMemoryIsAQuarterOfTheMemoryRoundedUpToAPowerOfTwo)
{
    // Rounding comes before the division, and 4097 shows it: it rounds up to 8192, a quarter of
    // which is 2048, while dividing first would give 1024. In the same way 3000 becomes 4096 and
    // then 1024, and 1 stays 1 and gives 0.
    const std::pair<uint32_t, uint32_t> cases[] = {{1024, 256}, {3000, 1024}, {4096, 1024}, {4097, 2048}, {0, 0}, {1, 0}, {24000, 8192}};
    for (const auto& c : cases)
        EXPECT_EQ(GraphicsMemoryEstimateForSystemMemory(c.first), c.second) << c.first;
}

TEST(DeviceQueries, TheMemoryFileGivesItsTotalInMegabytes)
{
    // 24576000 kB divided by 1024 is 24000. A missing line, a line without a number and an empty
    // file all give 0.
    EXPECT_EQ(MemInfoTotalMB("MemTotal:       24576000 kB\nMemFree: 100 kB\n"), 24000u);
    EXPECT_EQ(MemInfoTotalMB("MemFree: 100 kB\n"), 0u);
    EXPECT_EQ(MemInfoTotalMB("MemTotal: kB\n"), 0u);
    EXPECT_EQ(MemInfoTotalMB(""), 0u);
}

TEST(DeviceQueries, AnswersComeFromThisMachine)
{
    struct utsname name;
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(GetOperatingSystemName(), std::string(name.sysname) + " " + name.release);
    EXPECT_EQ(std::string(GetProcessorTypeName()), std::string(name.machine));

    ResetDeviceQueriesForTesting();
    // Both factors are widened before they are multiplied, so the byte count cannot overflow where
    // long has 32 bits.
    const unsigned long long bytes = static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(GetSystemMemoryMB(), static_cast<uint32_t>(bytes / (1024 * 1024)));
    EXPECT_GT(GetSystemMemoryMB(), 0u);
    EXPECT_EQ(GetGraphicsMemoryEstimateMB(), GraphicsMemoryEstimateForSystemMemory(GetSystemMemoryMB()));

    AdvertisingIdentifierInfo info;
    // Filled in beforehand so that a call which left the structure untouched would fail the
    // checks.
    info.identifier = "stale";
    info.trackingEnabled = true;
    EXPECT_TRUE(GetAdvertisingIdentifierInfo(info));
    EXPECT_EQ(info.identifier, "");
    EXPECT_FALSE(info.trackingEnabled);
}

TEST(DeviceQueries, TheRequestedOrientationFollowsTheDeviceWhileAutorotating)
{
    // Asked before a screen manager exists: the answers are then 1 and no autorotation.
    EXPECT_EQ(GetRequestedOrientation(), 1);
    EXPECT_FALSE(IsAutorotationRequested());
    InitScreenManager();
    ScreenManagerIPhone& screen = static_cast<ScreenManagerIPhone&>(GetScreenManager());
    screen.SetScreenSize(640, 1136, 2);
    screen.RequestOrientation(3);
    EXPECT_FALSE(IsAutorotationRequested());
    EXPECT_EQ(GetRequestedOrientation(), 3);
    // 5 switches autorotation on. The query then gives the current orientation, 2, and not the
    // requested 5; the fixed request 3 above came back unchanged.
    screen.RequestOrientation(5);
    EXPECT_TRUE(IsAutorotationRequested());
    EXPECT_EQ(GetRequestedOrientation(), 2);
    ReleaseScreenManager();
}
