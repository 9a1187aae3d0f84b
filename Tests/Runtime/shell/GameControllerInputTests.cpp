/*
 * Feeds made-up controller states and acceleration samples to the platform input code and reads
 * back what a game would see. Controller tests go through a real InputManager: a poll writes keys
 * and axes, the manager's Update works on them, and EndFrame closes the frame before the next
 * poll. Joystick 1 is the first controller, and joystick 0, whose keys carry no number, combines
 * them all. The acceleration tests need no manager and go straight to the stored sample.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/shell/AccelerationInput.h"
#include "Runtime/shell/GameControllerInput.h"
#include "Runtime/shell/TouchTable.h"
#include "Runtime/player/input/InputManager.h"

namespace
{
class GameControllerInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The manager must be registered in the table before the first poll, because
        // PollGameControllers is not handed one.
        m_Input = static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemManager, kCreateOnMainThread));
        SetGameManager(kInputManagerIndex, m_Input);
    }
    void TearDown() override
    {
        // Controller state outlives a test, so an empty poll releases what is still held and the
        // query is removed, both while the manager still exists.
        PollGameControllers(nullptr, 0);
        SetConnectedGamepadsQuery(nullptr);
        DestroyObject(m_Input);
    }

    // A poll, as the frame begin runs it, and the end of that frame.
    void Poll(const GamepadState* controllers, size_t count)
    {
        PollGameControllers(controllers, count);
        m_Input->Update();
    }
    bool Held(const char* key) const { return m_Input->GetKey(StringToKey(key)); }

    InputManager* m_Input = nullptr;
};

// Everything is zero except the flag for the extended layout, so a test sets just the controls it
// is about.
GamepadState Extended()
{
    GamepadState state = {};
    state.hasExtendedGamepad = true;
    return state;
}
}

TEST_F(GameControllerInputTest, ButtonAHoldsItsKeysAndAxisUntilReleased)
{
    GamepadState pad = Extended();
    // The pressure is 0.8 but the axis is expected at 1.0: a face button's axis follows the
    // pressed flag, not the pressure.
    pad.buttonA = {true, 0.8f};
    Poll(&pad, 1);
    EXPECT_TRUE(Held("joystick 1 button 14"));
    EXPECT_TRUE(Held("joystick button 14"));
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 14), 1.0f);
    EXPECT_FALSE(Held("joystick button 13"));
    m_Input->EndFrame();

    pad.buttonA = {false, 0.0f};
    Poll(&pad, 1);
    EXPECT_FALSE(Held("joystick 1 button 14"));
    EXPECT_FALSE(Held("joystick button 14"));
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 14), 0.0f);
}

TEST_F(GameControllerInputTest, SticksAndDpadMapToAxesWithYNegated)
{
    GamepadState pads[2] = {Extended(), {}};
    pads[0].leftThumbstick = Vector2f(0.25f, 1.0f);
    pads[0].rightThumbstick = Vector2f(-0.5f, -0.75f);
    pads[0].rightTrigger = {true, 0.3f};
    pads[1].hasGamepad = true;
    // On a plain gamepad the dpad drives axes 0 and 1. Its y is negated like a stick's, so up at
    // 1.0 reads as -1.0.
    pads[1].dpad = Vector2f(-1.0f, 1.0f);
    pads[1].leftTrigger = {true, 1.0f};  // a plain gamepad has no triggers
    Poll(pads, 2);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 0), 0.25f);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 1), -1.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 2), -0.5f);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 3), 0.75f);
    EXPECT_TRUE(Held("joystick 1 button 11"));
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 0), -1.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 1), -1.0f);
    EXPECT_FALSE(Held("joystick 2 button 10"));
    // The aggregate joystick follows the strongest controller.
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 1), -1.0f);
}

TEST_F(GameControllerInputTest, TwoControllersShareTheAggregateButton)
{
    // Both controllers hold the same button, so the shared key has two holders while each numbered
    // key has one.
    GamepadState pads[2] = {Extended(), Extended()};
    pads[0].buttonB = {true, 1.0f};
    pads[1].buttonB = {true, 1.0f};
    Poll(pads, 2);
    EXPECT_TRUE(Held("joystick 1 button 13"));
    EXPECT_TRUE(Held("joystick 2 button 13"));
    EXPECT_TRUE(Held("joystick button 13"));

    // A disconnected controller's aggregate keys are released by the next poll.
    m_Input->EndFrame();
    Poll(nullptr, 0);
    EXPECT_FALSE(Held("joystick button 13"));
}

TEST_F(GameControllerInputTest, ControllersPastElevenReachOnlyTheAggregateButtons)
{
    GamepadState pads[12];
    for (GamepadState& pad : pads)
        pad = Extended();
    // Index 11 would be joystick 12, which has no numbered keys. Its button must reach the shared
    // key and must not spill over to joystick 11.
    pads[11].buttonA = {true, 1.0f};
    Poll(pads, 12);
    EXPECT_TRUE(Held("joystick button 14"));
    EXPECT_FALSE(Held("joystick 11 button 14"));
    // Key 0 is "no button"; were it held, every axis with an empty slot would move.
    EXPECT_FALSE(m_Input->GetKey(0));
    EXPECT_EQ(m_Input->GetAxes()[2].GetRawValue(), 0.0f);  // "Fire1" has no negative button
}

TEST_F(GameControllerInputTest, PauseIsButtonZeroForExactlyOneFrame)
{
    GamepadState pad = Extended();
    // The notice is remembered until the next poll, which turns it into a press of button 0. The
    // poll after that releases it.
    NotifyControllerPaused(0);
    Poll(&pad, 1);
    EXPECT_TRUE(Held("joystick 1 button 0"));
    EXPECT_TRUE(Held("joystick button 0"));
    m_Input->EndFrame();
    Poll(&pad, 1);
    EXPECT_FALSE(Held("joystick 1 button 0"));
    EXPECT_FALSE(Held("joystick button 0"));

    // A second press before the poll cancels the first; indices past 3 have no flag.
    NotifyControllerPaused(0);
    NotifyControllerPaused(0);
    NotifyControllerPaused(7);
    Poll(&pad, 1);
    EXPECT_FALSE(Held("joystick 1 button 0"));
}

TEST_F(GameControllerInputTest, MotionFillsAxesFifteenToTwentySeven)
{
    GamepadState pad = Extended();
    pad.buttonX = {true, 1.0f};
    pad.hasMotion = true;
    pad.gravity = Vector3f(0.1f, 0.2f, 0.3f);
    pad.userAcceleration = Vector3f(0.4f, 0.5f, 0.6f);
    pad.rotationRate = Vector3f(0.7f, 0.8f, 0.9f);
    pad.attitude[0] = 1.0f;
    pad.attitude[1] = 1.1f;
    pad.attitude[2] = 1.2f;
    pad.attitude[3] = 1.3f;
    Poll(&pad, 1);
    // Thirteen values in a fixed order: gravity, acceleration and rotation rate with three each,
    // then the four of the attitude, so 15 + 12 ends at axis 27.
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(m_Input->GetJoystickAxis(1, 15 + i), expected[i]) << 15 + i;
    // Button X still counts as a key even though gravity took its axis.
    EXPECT_TRUE(Held("joystick 1 button 15"));
}

TEST_F(GameControllerInputTest, PublicationPollsTheInstalledControllers)
{
    // The query may be called with no room, so the capacity is checked before the first slot is
    // written. The return value is the number of slots filled.
    SetConnectedGamepadsQuery([](GamepadState* controllers, size_t capacity) -> size_t {
        if (capacity == 0)
            return 0;
        controllers[0] = Extended();
        controllers[0].leftShoulder = {true, 1.0f};
        return 1;
    });
    InitPlatformInput();
    // No poll is made by hand here: publishing the touches must itself ask the query and press the
    // keys.
    PublishTouches();
    EXPECT_TRUE(Held("joystick 1 button 8"));
    EXPECT_TRUE(Held("joystick button 8"));
}

TEST(AccelerationInput, SamplesAreTurnedToTheOrientation)
{
    struct Case
    {
        int32_t orientation;
        Vector3f expected;
    };
    // The three parts differ in size, so a swapped or wrongly signed one shows. For orientation 3,
    // x becomes -y and y becomes x: (0.1, -0.9) turns into (0.9, 0.1). z never changes, and 0
    // behaves like 1.
    const Vector3f raw(0.1f, -0.9f, -0.2f);
    const Case cases[] = {
        {1, Vector3f(0.1f, -0.9f, -0.2f)},
        {2, Vector3f(-0.1f, 0.9f, -0.2f)},
        {3, Vector3f(0.9f, 0.1f, -0.2f)},
        {4, Vector3f(-0.9f, -0.1f, -0.2f)},
        {0, Vector3f(0.1f, -0.9f, -0.2f)},
    };
    for (const Case& c : cases)
    {
        const Vector3f turned = RotateAccelerationToOrientation(raw, c.orientation);
        AddAccelerationSample(turned.x, turned.y, turned.z, 12.5);
        const Vector3f stored = GetAcceleration();
        EXPECT_EQ(stored.x, c.expected.x) << c.orientation;
        EXPECT_EQ(stored.y, c.expected.y) << c.orientation;
        EXPECT_EQ(stored.z, c.expected.z) << c.orientation;
    }
    // Initialising the input also drops the last sample, which the loop left non-zero.
    InitPlatformInput();
    const Vector3f cleared = GetAcceleration();
    EXPECT_EQ(cleared.x, 0.0f);
    EXPECT_EQ(cleared.y, 0.0f);
    EXPECT_EQ(cleared.z, 0.0f);
}

TEST(AccelerationInput, ReadersNeverSeeAHalfWrittenSample)
{
    std::thread writer([] {
        for (int i = 0; i < 20000; ++i)
        {
            // The writer alternates between all zeros and all ones, so a read that mixed two
            // samples would have unequal parts, such as (1, 0, 0).
            const float v = static_cast<float>(i % 2);
            AddAccelerationSample(v, v, v, 0.0);
        }
    });
    for (int i = 0; i < 20000; ++i)
    {
        const Vector3f a = GetAcceleration();
        ASSERT_TRUE(a.x == a.y && a.y == a.z);
    }
    // The writer has to finish before the clear, or a late sample could remain for the next test.
    writer.join();
    ClearAcceleration();
}
