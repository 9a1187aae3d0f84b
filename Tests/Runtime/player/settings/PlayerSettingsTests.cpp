/*
 * Covers the life of a PlayerSettings object: defaults from Reset, storing and reading back,
 * repair of bad values, reading data with older field names, and applying stack trace types on
 * awakening. Each test makes its own settings object and usually calls Reset first, so that
 * untouched fields have known values. WriteValue turns an object into bytes; ReadValueWith reads
 * bytes of the same layout, while ConvertValue also takes a type tree and matches fields by name.
 * Stack trace types are process-wide state, so the test that applies them saves and restores them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Copies into a standard vector so that EXPECT_EQ can compare the list with a literal.
std::vector<int32_t> ToVector(const dynamic_array<int32_t>& a)
{
    return std::vector<int32_t>(a.begin(), a.end());
}

// Stored data of an older editor: renamed fields only.
struct OldPlayerSettingsLayout
{
    bool enableHWStatistics = false;
    int32_t defaultWebScreenWidth = 1280;
    std::string iPhoneBundleIdentifier = "com.example.old";

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enableHWStatistics, "enableHWStatistics");
        // The bool takes one byte. Align pads it with three more, so the int that follows starts
        // at offset 4.
        transfer.Align();
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
    }
};
} // namespace

TEST(PlayerSettings, ResetGivesTheTableDefaultsAndKeepsIdentity)
{
    ScopedManager<PlayerSettings> settings;
    // Set before Reset on purpose: the product name counts as identity and must survive, while the
    // fields checked below get their defaults.
    settings->productName = "Kept";
    settings->Reset();
    EXPECT_EQ(settings->productName, "Kept");
    EXPECT_EQ(settings->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(settings->bundleVersion, "1.0");
    // Six entries, each with the value 1.
    EXPECT_EQ(ToVector(settings->m_StackTraceTypes), std::vector<int32_t>(6, 1));
    EXPECT_EQ(settings->defaultScreenOrientation, 4);
    EXPECT_EQ(settings->macFullscreenMode, 2);
    EXPECT_FLOAT_EQ(settings->m_SplashScreen.m_SplashScreenBackgroundColor.g, 44.0f / 255.0f);
    EXPECT_FLOAT_EQ(settings->m_SplashScreen.m_SplashScreenBackgroundLandscapeUvs.width, 1.0f);
}

TEST(PlayerSettings, RoundTripsThroughWriteAndRead)
{
    ScopedManager<PlayerSettings> source;
    source->Reset();
    // Sets a single word of the GUID, with its top bit on, so a lost or sign-changed word shows in
    // the comparison.
    source->productGUID.data[2] = 0xDEADBEEF;
    source->companyName = "Norva";
    source->bundleIdentifier = "com.norva.game";
    source->accelerometerFrequency = 100;
    source->m_ActiveColorSpace = 1;
    source->iosAppInBackgroundBehavior = -1;
    source->allowedAutorotateToLandscapeLeft = false;
    source->m_SupportedAspectRatios.ratio5x4 = false;
    source->cloudEnabled = true;
    // Indexing is valid because Reset has already filled the list with six entries.
    source->m_StackTraceTypes[3] = 2;
    SplashScreenLogo logo;
    logo.duration = 3.5f;
    source->m_SplashScreen.m_SplashScreenLogos.push_back(logo);
    const Bytes written = WriteValue(*source);

    ScopedManager<PlayerSettings> copy;
    ReadValueWith<BinaryReadTransfer>(written, *copy);
    // The named checks are a sample. Changed fields missing from them, such as m_ActiveColorSpace
    // and stack trace entry 3, are covered by the byte comparison further down.
    EXPECT_EQ(copy->productGUID, source->productGUID);
    EXPECT_EQ(copy->companyName, "Norva");
    EXPECT_EQ(copy->bundleIdentifier, "com.norva.game");
    EXPECT_EQ(copy->accelerometerFrequency, 100);
    EXPECT_EQ(copy->iosAppInBackgroundBehavior, -1);
    EXPECT_FALSE(copy->allowedAutorotateToLandscapeLeft);
    EXPECT_FALSE(copy->m_SupportedAspectRatios.ratio5x4);
    EXPECT_TRUE(copy->cloudEnabled);
    ASSERT_EQ(copy->m_SplashScreen.m_SplashScreenLogos.size(), 1u);
    EXPECT_FLOAT_EQ(copy->m_SplashScreen.m_SplashScreenLogos[0].duration, 3.5f);
    // Every field made it: writing the copy gives the same bytes.
    EXPECT_EQ(WriteValue(*copy), written);
    // The last field is a lone bool with no padding after it.
    EXPECT_EQ(written.size() % 4, 1u);
}

TEST(PlayerSettings, TransfersRepairFullscreenModeAndSplashAspects)
{
    struct Case
    {
        int32_t macMode;
        float aspect;
        int32_t expectedMacMode;
        float expectedAspect;
    };
    // Mode 0 becomes 1, while 1 and 2 pass through. A negative aspect becomes 0, and 0 itself and
    // 1.5 are kept. These floats are exactly representable, so the checks can use plain equality.
    const Case cases[] = {{0, -0.5f, 1, 0.0f}, {2, 0.0f, 2, 0.0f}, {1, 1.5f, 1, 1.5f}};
    for (const Case& c : cases)
    {
        ScopedManager<PlayerSettings> source;
        source->Reset();
        source->macFullscreenMode = c.macMode;
        source->m_SplashScreen.m_SplashScreenBackgroundLandscapeAspect = c.aspect;
        source->m_SplashScreen.m_SplashScreenBackgroundPortraitAspect = c.aspect;
        const Bytes written = WriteValue(*source);
        ScopedManager<PlayerSettings> copy;
        ReadValueWith<BinaryReadTransfer>(written, *copy);
        // Looks at the copy after a full write and read, so the test does not settle which of the
        // two transfers makes the repair.
        EXPECT_EQ(copy->macFullscreenMode, c.expectedMacMode) << c.macMode;
        EXPECT_EQ(copy->m_SplashScreen.m_SplashScreenBackgroundLandscapeAspect, c.expectedAspect) << c.aspect;
        EXPECT_EQ(copy->m_SplashScreen.m_SplashScreenBackgroundPortraitAspect, c.expectedAspect) << c.aspect;
    }
}

TEST(PlayerSettings, CheckConsistencyClampsColorSpaceAndSizesStackTraces)
{
    struct Case
    {
        int32_t colorSpace;
        std::vector<int32_t> stackTraces;
        int32_t expectedColorSpace;
        std::vector<int32_t> expectedStackTraces;
    };
    // The colour space is held to 0..1, so 7 gives 1 and -3 gives 0. The stack trace list always
    // ends with six entries: three stored values are followed by three 1s, eight are cut to the
    // first six, and an empty list becomes six 1s.
    const Case cases[] = {
        {7, {0, 2, 2}, 1, {0, 2, 2, 1, 1, 1}},
        {-3, {2, 2, 2, 2, 2, 2, 0, 0}, 0, {2, 2, 2, 2, 2, 2}},
        {1, {}, 1, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        ScopedManager<PlayerSettings> settings;
        settings->m_ActiveColorSpace = c.colorSpace;
        // Whatever the constructor left is removed, so the case's values are the whole list.
        settings->m_StackTraceTypes.clear();
        for (int32_t v : c.stackTraces)
            settings->m_StackTraceTypes.push_back(v);
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_ActiveColorSpace, c.expectedColorSpace);
        EXPECT_EQ(ToVector(settings->m_StackTraceTypes), c.expectedStackTraces);
    }
}

TEST(PlayerSettings, ConvertingReadAcceptsOlderFieldNames)
{
    OldPlayerSettingsLayout old;
    // The type tree records the old names and layout. The converting read needs it to find its way
    // through bytes that do not match the current fields.
    const TypeTree stored = BuildTypeTree(old, "PlayerSettings");
    const Bytes bytes = WriteValue(old);

    ScopedManager<PlayerSettings> settings;
    // Gives the fields missing from the old data a known value, such as the web height of 600
    // checked at the end.
    settings->Reset();
    settings->productName = "untouched";
    ConvertValue(bytes, stored, *settings, "PlayerSettings");
    // Three renames are at work: enableHWStatistics feeds submitAnalytics, defaultWebScreenWidth
    // feeds defaultScreenWidthWeb, and iPhoneBundleIdentifier feeds bundleIdentifier.
    EXPECT_FALSE(settings->submitAnalytics);
    EXPECT_EQ(settings->defaultScreenWidthWeb, 1280);
    EXPECT_EQ(settings->bundleIdentifier, "com.example.old");
    // Fields absent from the data keep their values.
    EXPECT_EQ(settings->productName, "untouched");
    EXPECT_EQ(settings->defaultScreenHeightWeb, 600);
}

TEST(PlayerSettings, AutorotationPermissionsByIndexAndOutOfRange)
{
    ScopedManager<PlayerSettings> settings;
    settings->Reset();
    settings->allowedAutorotateToPortraitUpsideDown = false;
    EXPECT_TRUE(settings->AllowsAutorotationTo(0));
    EXPECT_FALSE(settings->AllowsAutorotationTo(1));
    // Valid indexes run from 0 to 3, so these are the nearest values outside on either side. Both
    // are refused and logged.
    for (int32_t index : {4, -1})
    {
        // A new capture per index, so the message for 4 cannot satisfy the check for -1.
        LogCapture log;
        EXPECT_FALSE(settings->AllowsAutorotationTo(index));
        EXPECT_TRUE(log.Contains("orientation out of range"));
    }
}

TEST(PlayerSettings, AwakeAppliesStoredStackTraceTypesWithinTheList)
{
    // The table outlives the settings object, so its values are kept here and put back at the end
    // for the tests that follow.
    StackTraceLogType saved[kStackTraceTableSize];
    for (int i = 0; i < kStackTraceTableSize; ++i)
        saved[i] = GetStackTraceType(LogType(i));

    ScopedManager<PlayerSettings> settings;
    settings->m_StackTraceTypes.clear();
    settings->m_StackTraceTypes.push_back(0);
    settings->m_StackTraceTypes.push_back(2);
    // Gives type 2 a value that the two-entry list cannot supply. If awakening went past the end
    // of the list or filled in defaults, this value would be lost.
    SetStackTraceType(LogType(2), kStackTraceLogScriptOnly);
    // A short list (no consistency check ran) is applied only as far as it goes.
    settings->AwakeAfterLoad(3);
    EXPECT_EQ(GetStackTraceType(LogType(0)), kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceType(LogType(1)), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceType(LogType(2)), kStackTraceLogScriptOnly);

    // EXPECT checks carry on after a failure, so this restore runs even when one of them fails.
    for (int i = 0; i < kStackTraceTableSize; ++i)
        SetStackTraceType(LogType(i), saved[i]);
}
