// NorvaEngine.Input: the frame's keys, buttons, axes and touches as scripts
// read them, and the texts of their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Libraries/NorvaEngine/Input.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/input/GUIEventManager.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/shell/TouchTable.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Input;

namespace
{
// Drives the script-facing input calls against an engine state built by hand. The fixture puts its
// own InputManager in the manager table. Tests then set keys, axes and mouse position straight on
// that object, while touches go through the platform path of ProcessTouches followed by
// PublishTouches. Results are read back through the static Input calls, so the fixture has to be
// in place before any of them runs.
trx::String* InputText(const char* text)
{
    return trx::String::FromUtf8(text);
}

class InputApiTest : public EngineApiTest
{
protected:
    // The old manager is saved before the slot is overwritten, and the screen manager is looked up
    // before InitScreenManager, since afterwards it could no longer be told whether one existed
    // already.
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_PreviousInput = GetGameManager(kInputManagerIndex);
        m_Input = static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        m_Input->Reset();
        SetGameManager(kInputManagerIndex, m_Input);
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenSize(320, 480, 1);
        SetTouchHostServices(nullptr);
        InitPlatformInput();
    }
    // The table gets its previous manager back before m_Input is destroyed, so the slot never
    // points at a dead object. The log capture has its own scope and ends before the base
    // teardown.
    void TearDown() override
    {
        ResetTouchSlots();
        // Emulated mouse events the touches queued: no GUI pass drains them
        // here, and a later test would pop them.
        GetGUIEventManager().Clear();
        if (m_OwnsScreen)
            ReleaseScreenManager();
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        {
            LogCapture quiet;
            DestroyObject(m_Input);
        }
        EngineApiTest::TearDown();
    }

    // One touch at (x, y) view points begins; the frame publishes it.
    static void TouchDown(PlatformTouchHandle handle, float x, float y)
    {
        PlatformTouch touch = {};
        touch.touch = handle;
        touch.phase = kTouchBegan;
        touch.tapCount = 1;
        touch.timestamp = 1.0;
        touch.location = Vector2f(x, y);
        touch.previousLocation = touch.location;
        ProcessTouches(&touch, 1, &handle, 1);
        PublishTouches();
    }

    InputManager* m_Input = nullptr;
    Object* m_PreviousInput = nullptr;
    // True when no screen manager existed before SetUp; TearDown then releases the one made here
    // and otherwise leaves the existing one alone.
    bool m_OwnsScreen = false;
};
} // namespace

TEST_F(InputApiTest, RefusedArgumentsRaiseWithTheirTexts)
{
    TouchDown(5, 10.0f, 20.0f);
    // An assertion that stops the test, because the first row below needs a known count: with one
    // touch, GetTouch(1) is the first index past the end.
    ASSERT_EQ(Input::get_touchCount(), 1);
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // The calls are wrapped in lambdas so that they run inside RaisedBy, which catches what they
    // raise. An empty key name is still pasted into the text, hence the two spaces in "named:
    // is".
    const Case cases[] = {
        {"GetTouch(touchCount)", [] { Input::GetTouch(Input::get_touchCount()); }, "Index out of bounds."},
        {"GetTouch(-1)", [] { Input::GetTouch(-1); }, "Index out of bounds."},
        {"GetMouseButton(7)", [] { Input::GetMouseButton(7); }, "Invalid mouse button index."},
        {"GetMouseButton(-1)", [] { Input::GetMouseButton(-1); }, "Invalid mouse button index."},
        {"GetMouseButtonDown(7)", [] { Input::GetMouseButtonDown(7); }, "Invalid mouse button index."},
        {"GetMouseButtonUp(-1)", [] { Input::GetMouseButtonUp(-1); }, "Invalid mouse button index."},
        {"GetKeyDown(\"\")", [] { Input::GetKeyDown(InputText("")); }, "Input Key named:  is unknown"},
        {"GetKeyDown(\"nokey\")", [] { Input::GetKeyDown(InputText("nokey")); }, "Input Key named: nokey is unknown"},
    };
    for (const Case& c : cases)
    {
        const Raised raised = RaisedBy(c.call);
        EXPECT_EQ(raised.className, "System.ArgumentException") << c.what;
        EXPECT_EQ(raised.message, c.message) << c.what;
    }
}

TEST_F(InputApiTest, KeysAndMouseButtonsReadTheFrameState)
{
    // Index 6 is the highest accepted button: it answers false, while 7 raises in the test above.
    EXPECT_FALSE(Input::GetMouseButton(6));
    EXPECT_FALSE(Input::GetKeyDown(InputText("a")));
    // One SetKeyState call makes a button both held and newly pressed for the frame, so
    // GetMouseButton and GetMouseButtonDown agree below while GetMouseButtonUp stays false.
    m_Input->SetKeyState(StringToKey("a"), true);
    m_Input->SetKeyState(kMouseButtonKeyBase + 1, true);
    EXPECT_TRUE(Input::GetKeyDown(InputText("a")));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::get_mousePresent());
    EXPECT_TRUE(Input::get_touchSupported());

    m_Input->SetMousePosition(Vector2f(12.0f, 34.0f));
    const NorvaEngine::Vector3 position = Input::get_mousePosition();
    EXPECT_EQ(position.x, 12.0f);
    EXPECT_EQ(position.y, 34.0f);
    EXPECT_EQ(position.z, 0.0f);
}

TEST_F(InputApiTest, TheAxisOfLargestMagnitudeWinsAndTheFirstKeepsTies)
{
    std::vector<InputAxis>& axes = m_Input->GetAxes();
    axes.clear();
    // Magnitudes are 0.5, 0.5 and 0.25. The second axis ties with the first and does not replace
    // it, so the answer is 0.5; letting the later one win would give -0.5.
    for (float raw : {0.5f, -0.5f, 0.25f})
    {
        axes.emplace_back("Horizontal");
        axes.back().SetValues(0.0f, raw);
    }
    EXPECT_EQ(Input::GetAxisRaw(InputText("Horizontal")), 0.5f);
    // An axis name that matches nothing reads as zero or false, unlike an unknown key name, which
    // raises.
    EXPECT_EQ(Input::GetAxisRaw(InputText("Vertical")), 0.0f);
    EXPECT_FALSE(Input::GetButtonDown(InputText("Vertical")));
}

TEST_F(InputApiTest, GetTouchCopiesThePublishedRecordWhole)
{
    TouchDown(9, 30.0f, 40.0f);
    ASSERT_EQ(Input::get_touchCount(), 1);
    const NorvaEngine::ScriptTouch touch = Input::GetTouch(0);
    NorvaEngine::Touch record;
    ASSERT_TRUE(GetTouchRecord(0, record));
    // Compares raw bytes, so ScriptTouch must keep the field order and layout of the engine's
    // Touch. A field added to or moved in just one of them breaks this.
    EXPECT_EQ(std::memcmp(&touch, &record, sizeof(record)), 0);
    EXPECT_EQ(touch.get_phase(), kTouchBegan);
    EXPECT_EQ(touch.get_position().x, record.position.x);
    EXPECT_EQ(touch.get_position().y, record.position.y);
}
