#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
std::vector<int> s_Slots;

template<int N>
void RecordSlot()
{
    s_Slots.push_back(N);
}

template<int... N>
void FillRecorders(std::integer_sequence<int, N...>)
{
    ((GetPlayerLoopCallbacks().slots[N] = &RecordSlot<N>), ...);
}

void FillAllSlotsWithRecorders()
{
    s_Slots.clear();
    FillRecorders(std::make_integer_sequence<int, PlayerLoopCallbacks::kSlotCount>());
}

void AppendRange(std::vector<int>& out, int first, int last)
{
    for (int i = first; i <= last; ++i)
        out.push_back(i);
}

std::vector<int> ExpectedFrame(int fixedSteps)
{
    std::vector<int> order = {0, 1, 3, 2};
    AppendRange(order, 4, 31);
    for (int step = 0; step < fixedSteps; ++step)
        AppendRange(order, 32, 42);
    AppendRange(order, 43, 63);
    order.insert(order.end(), {67, 68, 64, 65, 66});
    AppendRange(order, 69, 86);
    order.push_back(98);
    AppendRange(order, 88, 97);
    return order;
}

const char kRecursionMessage[] =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please contact "
    "Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.";

using PlayerLoopTest = PlayerTest;
}

TEST_F(PlayerLoopTest, CallsEverySlotInFrameOrderWithTheFixedStepsRepeated)
{
    struct Case
    {
        int32_t captureFrameRate;  // 0: the first frame after a reset
        int fixedSteps;
    };
    // A capture rate of 20 puts the frame clock 0.05 s past the fixed clock:
    // steps reach 0.02 and 0.04, not 0.06.
    const Case cases[] = {{0, 1}, {20, 2}};
    for (const Case& c : cases)
    {
        m_Time->ResetTime(true);
        if (c.captureFrameRate != 0)
        {
            while (m_Time->StepFixedTime())
            {
            }
            AdvanceFrames(1, c.captureFrameRate);
        }
        FillAllSlotsWithRecorders();
        PlayerLoop();
        EXPECT_EQ(s_Slots, ExpectedFrame(c.fixedSteps)) << "capture rate " << c.captureFrameRate;
        EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
    }
}

TEST_F(PlayerLoopTest, RecursiveCallIsRefusedAndTheOuterFrameCompletes)
{
    FillAllSlotsWithRecorders();
    GetPlayerLoopCallbacks().slots[50] = [] { PlayerLoop(); };
    LogCapture capture;
    PlayerLoop();
    EXPECT_EQ(capture.Count(kRecursionMessage), 1u);
    ASSERT_FALSE(s_Slots.empty());
    EXPECT_EQ(s_Slots.back(), 97);
    EXPECT_EQ(std::count(s_Slots.begin(), s_Slots.end(), 0), 1);
}

TEST_F(PlayerLoopTest, GuardIsClearedWhenASlotThrows)
{
    GetPlayerLoopCallbacks().slots[40] = [] { throw std::runtime_error("slot failed"); };
    EXPECT_THROW(PlayerLoop(), std::runtime_error);

    FillAllSlotsWithRecorders();
    LogCapture capture;
    PlayerLoop();
    EXPECT_EQ(capture.Count(kRecursionMessage), 0u);
    EXPECT_EQ(s_Slots.back(), 97);
}

TEST_F(PlayerLoopTest, RegistersExactlyItsOwnSlots)
{
    RegisterPlayerLoopSlots();
    const std::set<int> expected = {0,  1,  7,  11, 12, 14, 15, 16, 17, 18, 19, 20, 23, 26, 28, 32, 35,
                                    42, 45, 47, 50, 52, 57, 58, 62, 63, 65, 68, 72, 73, 75, 76, 79, 80,
                                    81, 82, 83, 84, 85, 86, 88, 89, 90, 91, 92, 95, 96, 97, 98};
    std::set<int> filled;
    for (int i = 0; i < PlayerLoopCallbacks::kSlotCount; ++i)
    {
        if (GetPlayerLoopCallbacks().slots[i] != nullptr)
            filled.insert(i);
    }
    EXPECT_EQ(filled, expected);
    EXPECT_EQ(GetTargetFrameRate(), -1);
}

namespace
{
std::vector<std::string> s_Steps;

template<int N>
void RecordHook()
{
    s_Steps.push_back("hook" + std::to_string(N));
}

bool Yes()
{
    return true;
}
}

TEST_F(PlayerLoopTest, BatchStepSkipsTheRenderingSlots)
{
    RegisterPlayerLoopSlots();
    PlayerLoopFunction* slots = GetPlayerLoopCallbacks().slots;
    slots[87] = &RecordHook<87>;
    slots[106] = &RecordHook<106>;
    // Owners of other subsystems test the render flag themselves in 77 and 78.
    slots[77] = [] { s_Steps.push_back(IsRenderingThisFrame() ? "slot77" : "slot77-skipped"); };

    PlayerLoopServices services = {};
    services.processChangedRenderers = [] { s_Steps.push_back("slot19"); };
    services.isDeviceValid = &Yes;
    services.prepareSkinning = [] { s_Steps.push_back("slot75"); };
    services.renderFrame = [] { s_Steps.push_back("slot81"); };
    services.renderCamerasOffscreen = [] { s_Steps.push_back("slot82"); };
    services.isMetalDevice = &Yes;
    services.captureScreenshotIfPending = [] { s_Steps.push_back("slot84"); };
    services.endFrameAndPresent = [] { s_Steps.push_back("slot85"); };
    services.updateCursorInsideWindow = [] { s_Steps.push_back("slot12"); };
    services.deviceDefersPresents = &Yes;
    services.presentFrame = [] { s_Steps.push_back("slot15"); };
    services.inputEndFrame = [] { s_Steps.push_back("slot89"); };
    SetPlayerLoopServices(&services);
    SetFrameAwaitingPresent(true);

    s_Steps.clear();
    NorvaPlayerLoopStep(1);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"slot77-skipped", "slot89"}));
    EXPECT_TRUE(IsBatchMode());

    s_Steps.clear();
    NorvaPlayerLoopStep(0);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"slot12", "slot15", "slot19", "slot75", "slot77", "slot81", "hook106",
                                                  "slot84", "slot85", "hook87", "slot89"}));
    EXPECT_FALSE(IsBatchMode());
}

TEST_F(PlayerLoopTest, ScreenSizeChangeDropsTheAwaitedPresent)
{
    RegisterPlayerLoopSlots();
    PlayerLoopServices services = {};
    services.consumeScreenSizeChange = &Yes;
    SetPlayerLoopServices(&services);
    SetFrameAwaitingPresent(true);
    SetPresentAfterResize(false);
    PlayerLoop();
    EXPECT_FALSE(IsFrameAwaitingPresent());
    EXPECT_TRUE(ShouldPresentAfterResize());
}

TEST_F(PlayerLoopTest, OwnSlotsDriveTimeBehavioursAndDelayedCalls)
{
    RegisterPlayerLoopSlots();
    AddBehaviour("a", 0);
    m_Time->SetCaptureFrameRate(50);
    PlayerLoop();
    PlayerLoop();
    // Frame 1: the first step after the reset, then the step that reaches
    // 0.02; frame 2 advances 0.02 s, exactly one more step.
    EXPECT_EQ(RecordingBehaviour::s_Calls,
              (std::vector<std::string>{"a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate", "a.FixedUpdate", "a.Update",
                                        "a.LateUpdate"}));
    EXPECT_EQ(m_Time->GetFrameCount(), 2);
    EXPECT_FLOAT_EQ(static_cast<float>(m_Time->GetCurTime()), 0.04f);
}
