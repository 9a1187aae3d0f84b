#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/loop/TimeSinceStartup.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
using TimeManagerTest = PlayerTest;

const char kTimeScaleMessage[] = "Time.timeScale is out of range. Needs to be between 0 and 100.";

// The clock reads `seconds` during the update.
void UpdateAt(TimeManager& time, double seconds)
{
    FakeClock::s_Now = seconds;
    time.Update();
}
}

TEST_F(TimeManagerTest, FirstUpdateAfterResetKeepsTheFrameClockAndTheSecondAdvances)
{
    UpdateAt(*m_Time, 0.5);
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);

    // The update after a reset restarts the smoothing with a fixed delta.
    UpdateAt(*m_Time, 3.0);
    EXPECT_EQ(m_Time->GetFrameCount(), 2);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.02f);
    EXPECT_DOUBLE_EQ(m_Time->GetRealtimeAtLastUpdate(), 3.0);
    EXPECT_DOUBLE_EQ(m_Time->GetUnscaledDeltaTime(), 2.5);
}

TEST_F(TimeManagerTest, FrameAdvanceFollowsRealTimeWithinItsLimits)
{
    struct Case
    {
        const char* name;
        double elapsed;
        float timeScale;
        float expectedDelta;
    };
    const Case cases[] = {
        {"real time", 0.05, 1.0f, 0.05f},
        {"clamped to the maximum delta", 2.0, 1.0f, 0.33333334f},
        {"scaled", 0.05, 2.0f, 0.1f},
        {"scaled and clamped", 2.0, 3.0f, 1.0f},
        {"clock standing still", 0.0, 1.0f, 0.00001f},
    };
    for (const Case& c : cases)
    {
        FakeClock::s_Now = 0.0;
        m_Time->ResetTime(true);
        m_Time->SetTimeScale(c.timeScale);
        UpdateAt(*m_Time, 0.0);
        UpdateAt(*m_Time, 0.0);
        const double before = m_Time->GetCurTime();
        UpdateAt(*m_Time, c.elapsed);
        EXPECT_FLOAT_EQ(static_cast<float>(m_Time->GetCurTime() - before), c.expectedDelta) << c.name;
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), c.expectedDelta) << c.name;
    }
}

TEST_F(TimeManagerTest, PauseMarkRestartsWithAFixedDeltaAndSmoothing)
{
    m_Time->SetTimeScale(0.5f);
    UpdateAt(*m_Time, 0.0);
    UpdateAt(*m_Time, 0.1);
    UpdateAt(*m_Time, 0.2);
    m_Time->MarkPause();
    const double before = m_Time->GetCurTime();
    UpdateAt(*m_Time, 500.0);
    EXPECT_FLOAT_EQ(static_cast<float>(m_Time->GetCurTime() - before), 0.01f);
    // Real time moves on from where the pause left it, and the smoothing
    // starts over from that frame's delta.
    UpdateAt(*m_Time, 500.1);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.05f);
}

TEST_F(TimeManagerTest, CaptureFrameRateAdvancesExactlyOneFramePerUpdate)
{
    m_Time->SetCaptureFrameRate(30);
    for (double realTime : {0.0, 5.0, 5.001, 60.0})
    {
        const double before = m_Time->GetCurTime();
        UpdateAt(*m_Time, realTime);
        EXPECT_DOUBLE_EQ(m_Time->GetCurTime() - before, static_cast<double>(1.0f / 30.0f));
    }
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameClock)
{
    // The first question after a reset answers true without moving the fixed clock.
    EXPECT_TRUE(m_Time->IsFixedStepDue());
    EXPECT_TRUE(m_Time->StepFixedTime());
    EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
    EXPECT_EQ(m_Time->GetFixedClock().currentTime, 0.0);
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());

    AdvanceFrames(1, 20);  // frame clock at 0.05
    std::vector<double> reached;
    while (m_Time->StepFixedTime())
    {
        reached.push_back(m_Time->GetCurTime());
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    }
    ASSERT_EQ(reached.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(reached[0]), 0.02f);
    EXPECT_FLOAT_EQ(static_cast<float>(reached[1]), 0.04f);
    // The false answer hands the frame clock back to every query.
    EXPECT_FLOAT_EQ(static_cast<float>(m_Time->GetCurTime()), 0.05f);
    EXPECT_FALSE(m_Time->IsFixedStepDue());
}

TEST_F(TimeManagerTest, TimeScaleOutsideItsRangeIsRefused)
{
    struct Case
    {
        float scale;
        bool accepted;
    };
    const Case cases[] = {{0.0f, true}, {100.0f, true}, {100.5f, false}, {-0.1f, false}, {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const Case& c : cases)
    {
        m_Time->SetTimeScale(0.25f);
        LogCapture capture;
        m_Time->SetTimeScale(c.scale);
        if (c.accepted)
        {
            EXPECT_EQ(m_Time->GetTimeScale(), c.scale);
            EXPECT_EQ(capture.Count(kTimeScaleMessage), 0u);
        }
        else
        {
            EXPECT_EQ(m_Time->GetTimeScale(), 0.25f) << c.scale;
            EXPECT_EQ(capture.Count(kTimeScaleMessage), 1u) << c.scale;
        }
    }
}

TEST_F(TimeManagerTest, StoredValuesAreRepairedOnConsistencyCheck)
{
    struct Case
    {
        float fixedStep;
        float maximumDelta;
        float expectedStep;
        float expectedMaximum;
    };
    const Case cases[] = {
        {0.0f, 1.0f / 3.0f, 0.0001f, 1.0f / 3.0f},
        {20.0f, 1.0f / 3.0f, 10.0f, 10.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f / 3.0f, 10.0f, 10.0f},
        {0.02f, 0.01f, 0.02f, 0.02f},
    };
    for (const Case& c : cases)
    {
        m_Time->Reset();
        m_Time->SetMaximumDeltaTime(c.maximumDelta);
        m_Time->SetFixedDeltaTime(c.fixedStep);
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expectedStep) << c.fixedStep;
        EXPECT_EQ(m_Time->GetMaximumDeltaTime(), c.expectedMaximum) << c.fixedStep;
        EXPECT_GE(m_Time->GetMaximumParticleDeltaTime(), c.expectedStep);
    }
}

TEST_F(TimeManagerTest, StoredFormHoldsFourFloatsInOrderAndRoundTrips)
{
    TypeTree tree;
    TypeTreeBuildTransfer build(0, tree);
    m_Time->TransferTypeTree(build);
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().Children(); it; it = it.Next())
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{"Fixed Timestep:float", "Maximum Allowed Timestep:float", "m_TimeScale:float",
                                                "Maximum Particle Timestep:float"}));

    m_Time->SetFixedDeltaTime(0.05f);
    m_Time->SetTimeScale(2.0f);
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.GetCachedWriter().InitWrite(memory);
    m_Time->TransferWrite(write);
    write.GetCachedWriter().CompleteWriting();
    EXPECT_EQ(memory.GetLength(), 16u);

    TimeManager* copy = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemManager, kCreateOnMainThread));
    MemoryCacherReadBlocks blocks(memory.GetBlocks(), memory.GetLength(), BlockMemoryCacheWriter::kBlockSize);
    BinaryReadTransfer read;
    read.GetCachedReader().InitRead(blocks, 0, memory.GetLength());
    copy->TransferRead(read);
    read.GetCachedReader().End();
    copy->CheckConsistency();
    copy->AwakeAfterLoad(3);
    EXPECT_EQ(copy->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(copy->GetTimeScale(), 2.0f);
    EXPECT_EQ(copy->GetMaximumDeltaTime(), m_Time->GetMaximumDeltaTime());
    EXPECT_EQ(copy->GetMaximumParticleDeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(copy->GetFixedClock().inverseDeltaTime, 20.0f);
    DestroyObject(copy);
}

TEST(TimeSinceStartup, StartsNearZeroAndNeverDecreases)
{
    SetTimeSinceStartupSource(nullptr);
    const double first = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1.0);
    double previous = first;
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetTimeSinceStartup();
        EXPECT_GE(now, previous);
        previous = now;
    }
}
