#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/application/SplashSequence.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
double s_Now = 0.0;
double ReadClock()
{
    return s_Now;
}

class SplashSequenceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 0.0;
        SetTimeSinceStartupSource(&ReadClock);
        ResetSplashSequenceForTests();
        GetBuiltinResourceManager().ResetForTests();
        m_Settings->Reset();
        SetGameManager(kPlayerSettingsIndex, m_Settings.Get());
    }
    void TearDown() override
    {
        SetGameManager(kPlayerSettingsIndex, nullptr);
        ResetSplashSequenceForTests();
        SetTimeSinceStartupSource(nullptr);
    }

    void AddLogo(float duration)
    {
        SplashScreenLogo logo;
        logo.duration = duration;
        m_Settings->m_SplashScreen.m_SplashScreenLogos.push_back(logo);
    }

    // Runs frames of 0.1 s from the start until input opens; answers the
    // time input opened and the length of every phase as it began.
    double RunUntilInput(std::vector<double>* phases)
    {
        BeginSplashSequence();
        phases->push_back(GetSplashPhaseDuration());
        SplashState state = GetSplashState();
        uint64_t logo = GetCurrentSplashLogoIndex();
        for (int frame = 1; frame < 1000; ++frame)
        {
            s_Now = frame * 0.1;
            if (IsSplashSequenceFinished())
                return s_Now;
            if (GetSplashState() != state || GetCurrentSplashLogoIndex() != logo)
            {
                state = GetSplashState();
                logo = GetCurrentSplashLogoIndex();
                phases->push_back(GetSplashPhaseDuration());
            }
        }
        return -1.0;
    }

    ScopedManager<PlayerSettings> m_Settings;
};
} // namespace

TEST_F(SplashSequenceTest, LogoPhasesLastAtLeastTwoSecondsThenHalfASecondClosing)
{
    AddLogo(1.0f);
    AddLogo(3.0f);
    AddLogo(std::numeric_limits<float>::quiet_NaN());
    std::vector<double> phases;
    const double inputOpens = RunUntilInput(&phases);
    EXPECT_EQ(phases, (std::vector<double>{2.0, 3.0, 2.0, 0.5}));
    EXPECT_NEAR(inputOpens, 7.5, 0.15);
}

TEST_F(SplashSequenceTest, WithoutConfiguredLogos)
{
    struct Case
    {
        bool engineLogo;
        double inputOpens;
    };
    for (const Case& c : {Case{true, 2.5}, Case{false, 0.5}})
    {
        ResetSplashSequenceForTests();
        s_Now = 0.0;
        m_Settings->m_SplashScreen.m_ShowNorvaSplashLogo = c.engineLogo;
        std::vector<double> phases;
        EXPECT_NEAR(RunUntilInput(&phases), c.inputOpens, 0.15) << c.engineLogo;
    }
}

TEST_F(SplashSequenceTest, DisabledSplashLetsInputThroughAtOnce)
{
    m_Settings->m_SplashScreen.m_ShowNorvaSplashScreen = false;
    EXPECT_FALSE(IsSplashScreenEnabled());
    EXPECT_TRUE(IsSplashSequenceFinished());
    m_Settings->m_SplashScreen.m_ShowNorvaSplashScreen = true;
    EXPECT_FALSE(IsSplashSequenceFinished());
}

TEST_F(SplashSequenceTest, ALongPauseEndsOnlyTheCurrentPhase)
{
    AddLogo(2.0f);
    AddLogo(2.0f);
    AddLogo(2.0f);
    BeginSplashSequence();
    s_Now = 10.0;
    EXPECT_FALSE(IsSplashSequenceFinished());
    EXPECT_EQ(GetCurrentSplashLogoIndex(), 1u);
    s_Now = 11.9;
    EXPECT_FALSE(IsSplashSequenceFinished());
    EXPECT_EQ(GetCurrentSplashLogoIndex(), 1u);
    s_Now = 12.0;
    EXPECT_FALSE(IsSplashSequenceFinished());
    EXPECT_EQ(GetCurrentSplashLogoIndex(), 2u);
}

TEST_F(SplashSequenceTest, MissingEngineLogoStillShowsTheFirstLogo)
{
    InitializeBuiltinResources();
    AddLogo(3.0f);
    LogCapture log;
    BeginSplashSequence();
    EXPECT_TRUE(log.Contains("The resource NorvaSplash-cube.png could not be loaded from the resource file!"));
    EXPECT_EQ(GetCurrentSplashLogoIndex(), 0u);
    EXPECT_EQ(GetSplashPhaseDuration(), 3.0);
    GetBuiltinResourceManager().ResetForTests();
}
