#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/input/GUIEventManager.h"
#include "Runtime/player/input/InputLoopHooks.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

namespace
{
class InputManagerTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        m_Input = static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemManager, kCreateOnMainThread));
        SetGameManager(kInputManagerIndex, m_Input);
        // Every frame advances by exactly 0.1 s.
        m_Time->SetCaptureFrameRate(10);
    }
    void TearDown() override
    {
        DestroyObject(m_Input);
        PlayerTest::TearDown();
    }

    // One frame: time, axes, end of frame.
    void Frame()
    {
        m_Time->Update();
        m_Input->Update();
        m_Input->EndFrame();
    }

    const InputAxis& Axis(size_t index) const { return m_Input->GetAxes()[index]; }

    InputManager* m_Input = nullptr;
};

constexpr size_t kKeyboardHorizontal = 0;
constexpr size_t kJoystickHorizontal = 9;
constexpr size_t kJoystickVertical = 10;
}

TEST(InputKeyNames, NamesAndCodesMatchTheTable)
{
    struct Case
    {
        const char* name;
        int32_t code;
    };
    const Case cases[] = {
        {"backspace", 8}, {"space", 32}, {"!", 33}, {"$", 36}, {"&", 38}, {"0", 48}, {"@", 64},
        {"[", 91}, {"`", 96}, {"a", 97}, {"z", 122}, {"delete", 127}, {"world 0", 160}, {"world 95", 255},
        {"[0]", 256}, {"[9]", 265}, {"[.]", 266}, {"[+]", 270}, {"enter", 271}, {"equals", 272},
        {"up", 273}, {"page down", 281}, {"f1", 282}, {"f15", 296}, {"numlock", 300}, {"undo", 322},
        {"mouse 0", 323}, {"mouse 6", 329}, {"joystick button 0", 330}, {"joystick button 19", 349},
        {"joystick 1 button 0", 350}, {"joystick 2 button 0", 370}, {"joystick 11 button 19", 569},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringToKey(c.name), c.code) << c.name;
        EXPECT_EQ(KeyToString(c.code), c.name) << c.code;
    }
}

TEST(InputKeyNames, UnknownNamesAndCodesAreEmpty)
{
    EXPECT_EQ(StringToKey("JOYSTICK BUTTON 0"), 0);
    EXPECT_EQ(StringToKey("Space"), 0);
    EXPECT_EQ(StringToKey(""), 0);
    EXPECT_EQ(StringToKey(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(StringToKey("joystick 12 button 0"), 0);
    for (int32_t code : {0, 7, 10, 37, 65, 90, 123, 159, 297, 299, 570, 600, -1})
        EXPECT_EQ(KeyToString(code), "") << code;
}

TEST_F(InputManagerTest, DefaultAxesFollowTheTable)
{
    const std::vector<InputAxis>& axes = m_Input->GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    const char* names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y", "Mouse ScrollWheel",
                           "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Submit", "Submit", "Cancel"};
    for (size_t i = 0; i < axes.size(); ++i)
        EXPECT_EQ(axes[i].GetName(), names[i]) << i;
    EXPECT_EQ(axes[0].m_AltNegativeButton, StringToKey("a"));
    EXPECT_TRUE(axes[0].m_Snap);
    EXPECT_EQ(axes[2].m_AltPositiveButton, StringToKey("mouse 0"));
    EXPECT_EQ(axes[7].m_Axis, 1);
    EXPECT_FLOAT_EQ(axes[9].m_Dead, 0.19f);
    EXPECT_TRUE(axes[10].m_Invert);
    EXPECT_EQ(axes[16].m_AltPositiveButton, StringToKey("space"));
}

TEST_F(InputManagerTest, KeyAxisRisesClampsAndFallsWithGravity)
{
    const int32_t right = StringToKey("right");
    m_Input->SetKeyState(right, true);
    const float rising[] = {0.3f, 0.6f, 0.9f, 1.0f};
    for (float expected : rising)
    {
        Frame();
        EXPECT_NEAR(Axis(kKeyboardHorizontal).GetValue(), expected, 1e-5f);
        EXPECT_EQ(Axis(kKeyboardHorizontal).GetRawValue(), 1.0f);
    }
    m_Input->SetKeyState(right, false);
    const float falling[] = {0.7f, 0.4f, 0.1f, 0.0f, 0.0f};
    for (float expected : falling)
    {
        Frame();
        EXPECT_NEAR(Axis(kKeyboardHorizontal).GetValue(), expected, 1e-5f);
        EXPECT_GE(Axis(kKeyboardHorizontal).GetValue(), 0.0f);
        EXPECT_EQ(Axis(kKeyboardHorizontal).GetRawValue(), 0.0f);
    }
}

TEST_F(InputManagerTest, SnapJumpsToZeroAndBothDirectionsHold)
{
    m_Input->SetKeyState(StringToKey("d"), true);
    Frame();
    Frame();
    EXPECT_NEAR(Axis(kKeyboardHorizontal).GetValue(), 0.6f, 1e-5f);

    // Both held: the value stays, raw 0.
    m_Input->SetKeyState(StringToKey("left"), true);
    Frame();
    EXPECT_NEAR(Axis(kKeyboardHorizontal).GetValue(), 0.6f, 1e-5f);
    EXPECT_EQ(Axis(kKeyboardHorizontal).GetRawValue(), 0.0f);

    m_Input->SetKeyState(StringToKey("d"), false);
    Frame();
    EXPECT_EQ(Axis(kKeyboardHorizontal).GetValue(), 0.0f);
    EXPECT_EQ(Axis(kKeyboardHorizontal).GetRawValue(), -1.0f);
    Frame();
    EXPECT_NEAR(Axis(kKeyboardHorizontal).GetValue(), -0.3f, 1e-5f);
}

TEST_F(InputManagerTest, KeyPressedAndReleasedBetweenFramesCountsForOneFrame)
{
    const int32_t space = StringToKey("space");
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false);
    EXPECT_TRUE(m_Input->GetKey(space));
    EXPECT_TRUE(m_Input->GetKeyDown(space));
    EXPECT_TRUE(m_Input->GetKeyUp(space));
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    m_Time->Update();
    m_Input->Update();
    EXPECT_NEAR(m_Input->GetAxes()[5].GetValue(), 1.0f, 1e-5f);  // "Jump": sensitivity 1000, one step
    m_Input->EndFrame();
    EXPECT_FALSE(m_Input->GetKey(space));
    EXPECT_FALSE(m_Input->GetKeyDown(space));
    EXPECT_FALSE(m_Input->GetKeyUp(space));

    // Pressing a held key does not mark it down again.
    m_Input->SetKeyState(space, true);
    m_Input->EndFrame();
    m_Input->SetKeyState(space, true);
    EXPECT_FALSE(m_Input->GetKeyDown(space));
    EXPECT_TRUE(m_Input->GetKey(space));

    // Codes outside the table are ignored.
    m_Input->SetKeyState(570, true);
    m_Input->SetKeyState(-1, true);
    EXPECT_FALSE(m_Input->GetKey(570));
    EXPECT_FALSE(m_Input->GetKey(-1));
}

TEST_F(InputManagerTest, JoystickAxisAppliesDeadZoneSensitivityAndInversion)
{
    struct Case
    {
        float stick;
        float value;
    };
    const Case cases[] = {{0.1f, 0.0f}, {-0.1f, 0.0f}, {0.5f, (0.5f - 0.19f) / 0.81f}, {-0.5f, -((0.5f - 0.19f) / 0.81f)}, {2.0f, 1.0f}, {-2.0f, -1.0f}};
    for (const Case& c : cases)
    {
        m_Input->SetJoystickAxis(1, 0, c.stick);
        Frame();
        EXPECT_NEAR(Axis(kJoystickHorizontal).GetValue(), c.value, 1e-6f) << c.stick;
        EXPECT_EQ(Axis(kJoystickHorizontal).GetRawValue(), c.stick);
    }

    m_Input->SetJoystickAxis(1, 1, 0.5f);
    Frame();
    EXPECT_NEAR(Axis(kJoystickVertical).GetValue(), -0.3827f, 1e-4f);
    EXPECT_EQ(Axis(kJoystickVertical).GetRawValue(), -0.5f);
    // The stored inversion is undone before the next update, not compounded.
    Frame();
    EXPECT_NEAR(Axis(kJoystickVertical).GetValue(), -0.3827f, 1e-4f);
}

TEST_F(InputManagerTest, AggregateJoystickTakesTheStrongestAndGetAxisRawKeepsTies)
{
    m_Input->SetJoystickAxis(3, 0, -0.7f);
    m_Input->SetJoystickAxis(5, 0, 0.6f);
    m_Input->SetJoystickAxis(2, 4, 0.5f);
    m_Input->SetJoystickAxis(4, 4, -0.5f);
    m_Input->Update();
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 0), -0.7f);
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 4), 0.5f);

    m_Input->SetJoystickAxis(3, 0, 0.0f);
    m_Input->SetJoystickAxis(5, 0, 0.0f);
    m_Input->SetKeyState(StringToKey("right"), true);
    m_Input->SetJoystickAxis(1, 0, -0.5f);
    Frame();
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 1.0f);
    m_Input->SetJoystickAxis(1, 0, -1.0f);
    Frame();
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 1.0f);
    m_Input->SetKeyState(StringToKey("right"), false);
    Frame();
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("No Such Axis"), 0.0f);
}

TEST_F(InputManagerTest, JoystickIndicesOutOfRangeReadZeroAndAreNeverWritten)
{
    const int32_t bad[][2] = {{-1, 0}, {12, 0}, {0, -1}, {0, 28}, {11, 28}};
    for (const auto& b : bad)
    {
        m_Input->SetJoystickAxis(b[0], b[1], 0.75f);
        EXPECT_EQ(m_Input->GetJoystickAxis(b[0], b[1]), 0.0f);
    }
    m_Input->SetJoystickAxis(11, 27, 0.75f);
    EXPECT_EQ(m_Input->GetJoystickAxis(11, 27), 0.75f);
}

TEST_F(InputManagerTest, MouseAxesReadThePointerAndScroll)
{
    m_Input->SetMouseDelta(Vector2f(10.0f, -4.0f));
    m_Input->SetScrollDelta(Vector2f(0.0f, 2.0f));
    m_Time->Update();
    m_Input->Update();
    EXPECT_FLOAT_EQ(Axis(6).GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(Axis(7).GetValue(), -0.4f);
    EXPECT_FLOAT_EQ(Axis(8).GetValue(), 0.2f);
    EXPECT_EQ(Axis(6).GetRawValue(), 10.0f);
    m_Input->EndFrame();
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector2f());
    EXPECT_EQ(m_Input->GetScrollDelta(), Vector2f());
}

TEST_F(InputManagerTest, ConsistencyStepClearsTheInputState)
{
    m_Input->SetKeyState(StringToKey("right"), true);
    m_Input->SetJoystickAxis(2, 3, 0.4f);
    m_Input->SetMouseDelta(Vector2f(1.0f, 1.0f));
    m_Input->SetMousePosition(Vector2f(5.0f, 6.0f));
    Frame();
    m_Input->CheckConsistency();
    EXPECT_FALSE(m_Input->GetKey(StringToKey("right")));
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 3), 0.0f);
    EXPECT_EQ(Axis(kKeyboardHorizontal).GetValue(), 0.0f);
    EXPECT_EQ(Axis(kKeyboardHorizontal).GetRawValue(), 0.0f);
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector2f());
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(5.0f, 6.0f));
}

TEST_F(InputManagerTest, ResetRestoresDefaultAxes)
{
    m_Input->GetAxes().clear();
    m_Input->SetCompositionString("abc");
    m_Input->Reset();
    EXPECT_EQ(m_Input->GetAxes().size(), 18u);
    EXPECT_EQ(m_Input->GetCompositionString(), "");
}

TEST_F(InputManagerTest, StoredAxesRoundTripWithButtonsByName)
{
    std::vector<InputAxis>& axes = m_Input->GetAxes();
    axes.resize(2);
    axes[1].SetName("Thrust");
    axes[1].m_PositiveButton = StringToKey("joystick 3 button 7");
    axes[1].m_Gravity = 2.5f;
    axes[1].m_Invert = true;
    axes[1].m_Type = 2;
    axes[1].m_Axis = 5;
    axes[1].m_JoystickNumber = 3;
    const Bytes bytes = WriteValue(*m_Input);

    InputManager* copy = static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemManager, kCreateOnMainThread));
    ReadValueWith<BinaryReadTransfer>(bytes, *copy);
    ASSERT_EQ(copy->GetAxes().size(), 2u);
    const InputAxis& read = copy->GetAxes()[1];
    EXPECT_EQ(read.GetName(), "Thrust");
    EXPECT_EQ(read.GetNameHash(), InputAxis("Thrust").GetNameHash());
    EXPECT_EQ(read.m_PositiveButton, StringToKey("joystick 3 button 7"));
    EXPECT_EQ(copy->GetAxes()[0].m_AltNegativeButton, StringToKey("a"));
    EXPECT_EQ(read.m_Gravity, 2.5f);
    EXPECT_TRUE(read.m_Invert);
    EXPECT_EQ(read.m_Type, 2);
    EXPECT_EQ(read.m_Axis, 5);
    EXPECT_EQ(read.m_JoystickNumber, 3);
    DestroyObject(copy);

    // The stored form carries the buttons as names, in the stored field order.
    TypeTree tree = BuildTypeTree(*m_Input, "InputManager");
    const TypeTreeIterator vector = tree.Root().Children();
    ASSERT_FALSE(vector.IsNull());
    EXPECT_STREQ(vector.Name(), "m_Axes");
    const TypeTreeIterator element = vector.Children().Children().Next();
    ASSERT_FALSE(element.IsNull());
    std::vector<std::string> names;
    for (TypeTreeIterator it = element.Children(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name());
    const std::vector<std::string> expected = {"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton", "positiveButton",
                                               "altNegativeButton", "altPositiveButton", "gravity", "dead", "sensitivity", "snap",
                                               "invert", "type", "axis", "joyNum"};
    EXPECT_EQ(names, expected);
}

namespace
{
// The stored form before the submit and cancel axes were added.
struct OldInputAxis
{
    std::string name;
    std::string positive;
    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(positive, "positiveButton");
    }
};

struct OldInputManager
{
    std::vector<OldInputAxis> axes;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(axes, "m_Axes");
    }
};
}

TEST_F(InputManagerTest, VersionOneDataGainsSubmitAndCancelAxes)
{
    OldInputManager old;
    old.axes = {{"Left", "left"}, {"Bogus", "no such key"}};
    const Bytes bytes = WriteValue(old);
    const TypeTree stored = BuildTypeTree(old, "InputManager");

    ConvertValue(bytes, stored, *m_Input, "InputManager");
    const std::vector<InputAxis>& axes = m_Input->GetAxes();
    ASSERT_EQ(axes.size(), 5u);
    EXPECT_EQ(axes[0].GetName(), "Left");
    EXPECT_EQ(axes[0].m_PositiveButton, StringToKey("left"));
    EXPECT_EQ(axes[1].m_PositiveButton, 0);
    EXPECT_EQ(axes[2].GetName(), "Submit");
    EXPECT_EQ(axes[3].GetName(), "Submit");
    EXPECT_EQ(axes[4].GetName(), "Cancel");
    EXPECT_EQ(axes[4].m_PositiveButton, StringToKey("escape"));
}

TEST_F(InputManagerTest, PlayerLoopUpdatesAxesEndsTheFrameAndClearsGUIEvents)
{
    RegisterPlayerLoopSlots();
    PlayerLoopServices services = {};
    InstallInputPlayerLoopServices(services);
    SetPlayerLoopServices(&services);
    GetGUIEventManager().Clear();
    GetGUIEventManager().PushBack(GUIEvent());
    EXPECT_NE(GetGUIEventManager().At(0), nullptr);
    EXPECT_EQ(GetGUIEventManager().At(1), nullptr);

    const int32_t right = StringToKey("right");
    m_Input->SetKeyState(right, true);
    m_Input->SetMouseDelta(Vector2f(3.0f, 4.0f));
    PlayerLoop();
    EXPECT_NEAR(Axis(kKeyboardHorizontal).GetValue(), 0.3f, 1e-5f);
    EXPECT_TRUE(m_Input->GetKey(right));
    EXPECT_FALSE(m_Input->GetKeyDown(right));
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector2f());
    EXPECT_EQ(GetGUIEventManager().GetCount(), 0u);
}

TEST_F(InputManagerTest, QuitRequestReachesTheFrameStep)
{
    EngineEntryPhases phases = {};
    InstallInputEntryPhases(phases);
    ASSERT_NE(phases.isQuitRequested, nullptr);
    ASSERT_NE(phases.isUnloadRequested, nullptr);
    EXPECT_NE(phases.publishTouches, nullptr);
    EXPECT_NE(phases.initPlatformInput, nullptr);
    EXPECT_FALSE(phases.isQuitRequested());
    EXPECT_FALSE(phases.isUnloadRequested());
    m_Input->RequestQuit();
    EXPECT_TRUE(phases.isQuitRequested());
    EXPECT_TRUE(phases.isUnloadRequested());
}
