#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
std::vector<int> s_Fired;
std::vector<int> s_Cleaned;
DelayedCallManager* s_Manager = nullptr;
InstanceID s_Target = 0;

void* Tag(int value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

int TagOf(void* userData)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(userData));
}

int Fire(Object*, void* userData)
{
    s_Fired.push_back(TagOf(userData));
    return 1;
}

int FireAndKeep(Object*, void* userData)
{
    s_Fired.push_back(TagOf(userData));
    return 0;
}

void Clean(void* userData)
{
    s_Cleaned.push_back(TagOf(userData));
}

// Schedules tag + 100 with the same mode while a pass runs.
int FireAndSchedule(Object*, void* userData)
{
    s_Fired.push_back(TagOf(userData));
    s_Manager->CallDelayed(&Fire, s_Target, Tag(TagOf(userData) + 100), &Clean, TagOf(userData), 0.0f);
    return 1;
}

bool TagIs(void* userData, void* argument)
{
    return userData == argument;
}

class DelayedCallManagerTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        s_Fired.clear();
        s_Cleaned.clear();
        s_Manager = m_DelayedCalls;
        s_Target = AddGameObject("target")->GetInstanceID();
    }
};

typedef std::vector<int> Tags;
}

TEST_F(DelayedCallManagerTest, PassRunsDueMatchingRecordsInFireOrder)
{
    m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(1), &Clean, DelayedCallManager::kRunFixedFrameRate, -1.0f);
    m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(2), &Clean, DelayedCallManager::kRunDynamicFrameRate, 0.0f);
    m_DelayedCalls->CallDelayed(&FireAndKeep, s_Target, Tag(3), &Clean, DelayedCallManager::kRunDynamicFrameRate, 0.0f);
    m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(4), &Clean, DelayedCallManager::kRunDynamicFrameRate, 0.0f);
    m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(5), &Clean, DelayedCallManager::kRunDynamicFrameRate, 5.0f);

    // The fixed-kind record comes first but does not match, and stays.
    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Fired, (Tags{2, 3, 4}));
    // A callback that answers 0 keeps its user data.
    EXPECT_EQ(s_Cleaned, (Tags{2, 4}));
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 2u);

    m_DelayedCalls->Update(DelayedCallManager::kRunFixedFrameRate);
    EXPECT_EQ(s_Fired, (Tags{2, 3, 4, 1}));
}

TEST_F(DelayedCallManagerTest, CallsMadeDuringAPassWaitForALaterPass)
{
    // Mode 2: the next pass runs it. Mode 10: the next frame's pass does.
    m_DelayedCalls->CallDelayed(&FireAndSchedule, s_Target, Tag(2), nullptr, 2, 0.0f);
    m_DelayedCalls->CallDelayed(&FireAndSchedule, s_Target, Tag(10), nullptr, 10, -1.0f);
    AdvanceFrames(1, 20);

    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Fired, (Tags{10, 2}));
    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Fired, (Tags{10, 2, 102}));
    AdvanceFrames(1, 20);
    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Fired, (Tags{10, 2, 102, 110}));
}

TEST_F(DelayedCallManagerTest, RepeatingCallCatchesUpAfterATimeJump)
{
    struct Case
    {
        int32_t mode;
        size_t runsAfterJump;
    };
    // Due at 1.0, 1.5 and 2.0 when the frame jumps from 0.9 to 2.1; with
    // "not before the next frame" the re-inserted copy waits.
    const Case cases[] = {{2, 3}, {10, 1}};
    for (const Case& c : cases)
    {
        m_Time->ResetTime(true);
        s_Fired.clear();
        s_Cleaned.clear();
        m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(7), &Clean, c.mode, 1.0f, 0.5f);

        AdvanceFrames(9, 10);
        m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
        EXPECT_TRUE(s_Fired.empty());

        AdvanceFrames(12, 10);
        m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
        EXPECT_EQ(s_Fired.size(), c.runsAfterJump) << "mode " << c.mode;
        EXPECT_TRUE(s_Cleaned.empty());
        EXPECT_TRUE(m_DelayedCalls->HasDelayedCall(s_Target, &Fire, nullptr, nullptr));

        m_DelayedCalls->CancelCallDelayed(s_Target, &Fire, nullptr, nullptr);
        EXPECT_EQ(s_Cleaned, (Tags{7}));
        EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
    }
}

TEST_F(DelayedCallManagerTest, RatesAndDelaysThatCouldStallAPassAreRefused)
{
    struct Case
    {
        float delay;
        float repeatRate;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {{0.0f, -0.5f}, {0.0f, nan}, {0.0f, infinity}, {0.0f, -infinity}, {nan, 0.0f}, {nan, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " rate " << c.repeatRate);
        s_Fired.clear();
        s_Cleaned.clear();
        LogCapture log;
        m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(3), &Clean, DelayedCallManager::kRunDynamicFrameRate, c.delay, c.repeatRate);
        EXPECT_EQ(log.Count("the call is not made."), 1u);
        EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
        EXPECT_EQ(s_Cleaned, (Tags{3}));
        m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
        EXPECT_TRUE(s_Fired.empty());
    }
}

TEST_F(DelayedCallManagerTest, RepeatsTooSmallForTheClockStillEndThePass)
{
    // Due a million seconds ago, repeating every 1e-30 s: the rate is below
    // the precision of the time, and the backlog is endless.
    m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(5), &Clean, DelayedCallManager::kRunDynamicFrameRate, -1e6f, 1e-30f);
    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Fired.size(), size_t(DelayedCallManager::kMaxRepeatsPerPass));
    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Fired.size(), 2 * size_t(DelayedCallManager::kMaxRepeatsPerPass));
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 1u);
    EXPECT_TRUE(s_Cleaned.empty());
}

TEST_F(DelayedCallManagerTest, CallsForDestroyedObjectsOnlyCleanUp)
{
    GameObject* doomed = AddGameObject("doomed");
    const InstanceID doomedID = doomed->GetInstanceID();
    m_DelayedCalls->CallDelayed(&Fire, doomedID, Tag(67), &Clean, 67, 0.0f);
    DestroyObjectChecked(doomed);

    m_DelayedCalls->Update(DelayedCallManager::kRunFixedFrameRate);
    EXPECT_TRUE(s_Fired.empty());
    EXPECT_EQ(s_Cleaned, (Tags{67}));
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTest, CancelSelectsByCallbackAndPredicate)
{
    m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(1), &Clean, 2, 1.0f);
    m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(2), &Clean, 2, 1.0f);
    m_DelayedCalls->CallDelayed(&FireAndKeep, s_Target, Tag(3), &Clean, 2, 1.0f);
    m_DelayedCalls->CallDelayed(&FireAndSchedule, s_Target, Tag(4), &Clean, 2, 1.0f);

    EXPECT_TRUE(m_DelayedCalls->HasDelayedCall(s_Target, &Fire, &TagIs, Tag(2)));
    m_DelayedCalls->CancelCallDelayed(s_Target, &Fire, &TagIs, Tag(2));
    EXPECT_FALSE(m_DelayedCalls->HasDelayedCall(s_Target, &Fire, &TagIs, Tag(2)));
    EXPECT_EQ(s_Cleaned, (Tags{2}));

    m_DelayedCalls->CancelCallDelayedEither(s_Target, &FireAndKeep, &FireAndSchedule);
    EXPECT_EQ(s_Cleaned, (Tags{2, 3, 4}));
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 1u);
    EXPECT_TRUE(s_Fired.empty());
}

TEST_F(DelayedCallManagerTest, TeardownRunsOnlyTheCallsMarkedForItAndCleansAll)
{
    GameObject* gone = AddGameObject("gone");
    const InstanceID goneID = gone->GetInstanceID();
    m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(67), &Clean, 67, 10.0f);
    m_DelayedCalls->CallDelayed(&Fire, goneID, Tag(64), &Clean, 64, 10.0f);
    m_DelayedCalls->CallDelayed(&Fire, s_Target, Tag(2), &Clean, 2, 10.0f);
    DestroyObjectChecked(gone);

    m_DelayedCalls->ClearAll();
    EXPECT_EQ(s_Fired, (Tags{67}));
    EXPECT_EQ(s_Cleaned, (Tags{67, 64, 2}));
    EXPECT_EQ(m_DelayedCalls->GetCallCount(), 0u);
}
