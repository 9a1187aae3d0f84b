// NorvaEngine.TouchScreenKeyboard over the shell's one keyboard (with and
// without a platform keyboard), Handheld.Vibrate and the Display sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Display.h"
#include "Libraries/NorvaEngine/TouchScreenKeyboard.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/shell/OnScreenKeyboard.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

using NorvaEngine::TouchScreenKeyboard;

namespace
{
trx::String* KeyboardText(const char* text)
{
    return trx::String::FromUtf8(text);
}

// A platform keyboard that records what it is asked.
struct RecordedKeyboard
{
    KeyboardParams params;
    // Written by the set-text callback alone. The text given at opening lands in params.text, so
    // the two can differ.
    std::string text;
    std::vector<std::string> calls;
    bool active = false;
    bool done = false;
    bool canceled = false;
};
// The callbacks capture nothing and so cannot hold a fixture pointer; this points them at the
// running test's recorder.
RecordedKeyboard* s_Recorded = nullptr;

// Entries are matched to KeyboardDelegate by position, so their order must follow that struct.
// Show, hide and input hiding are logged in calls; the queries just return the recorder's fields.
const KeyboardDelegate kRecordingKeyboard = {
    [](const KeyboardParams& params) { s_Recorded->params = params; },
    [] {
        s_Recorded->calls.push_back("show");
        s_Recorded->active = true;
    },
    [] {
        s_Recorded->calls.push_back("hide");
        s_Recorded->active = false;
    },
    [](const std::string& text) { s_Recorded->text = text; },
    [] { return s_Recorded->text; },
    [] { return s_Recorded->active; },
    [] { return s_Recorded->done; },
    [] { return s_Recorded->canceled; },
    [](bool hidden) { s_Recorded->calls.push_back(hidden ? "input hidden" : "input shown"); },
};

// Outlives a single test, unlike m_Keyboard, so SetUp has to clear it.
std::vector<uint32_t> s_Sounds;

class KeyboardApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        ResetOnScreenKeyboardForTesting();
        s_Recorded = &m_Keyboard;
        s_Sounds.clear();
    }
    // The keyboard is reset while s_Recorded is still set, so a callback made during the reset
    // would find its recorder. The hooks are cleared because the display test registers a struct
    // from its own stack.
    void TearDown() override
    {
        ResetOnScreenKeyboardForTesting();
        SetShellEngineHooks(nullptr);
        s_Recorded = nullptr;
        EngineApiTest::TearDown();
    }

    RecordedKeyboard m_Keyboard;
};
} // namespace

TEST_F(KeyboardApiTest, WithoutAPlatformKeyboardEveryQueryIsNeutralAndTheShowStaysPendingOnce)
{
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported());
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::OpenMultiline(KeyboardText("hello"), 0, true, false);
    // The script object gets a non-zero handle even with no platform keyboard behind it; Destroy
    // is what sets it back to zero.
    EXPECT_NE(keyboard->m_Ptr.m_value, 0);
    EXPECT_TRUE(ConsumeKeyboardShowRequest());
    // Reading the request also clears it, so one opening yields one show.
    EXPECT_FALSE(ConsumeKeyboardShowRequest());
    keyboard->set_active(true);
    keyboard->set_text(KeyboardText("ignored"));
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    EXPECT_FALSE(keyboard->get_wasCanceled());
    // Neither the opening text "hello" nor the later "ignored" is kept on the script side: text is
    // read from the platform keyboard, and without one it is empty.
    EXPECT_EQ(keyboard->get_text()->ToUtf8(), "");
    keyboard->Destroy();
    EXPECT_EQ(keyboard->m_Ptr.m_value, 0);
}

TEST_F(KeyboardApiTest, AKeyboardConfiguresDrivesAndPollsThePlatformKeyboardUntilDestroyed)
{
    SetKeyboardDelegate(&kRecordingKeyboard);
    // Neighbouring flags alternate between true and false, so swapping two adjacent ones on the
    // way to KeyboardParams would fail a check below.
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Open(KeyboardText("hello"), 3, true, false, true, false, KeyboardText("your name"));
    EXPECT_EQ(m_Keyboard.params.type, 3);
    EXPECT_TRUE(m_Keyboard.params.autocorrection);
    EXPECT_FALSE(m_Keyboard.params.multiline);
    EXPECT_TRUE(m_Keyboard.params.secure);
    EXPECT_FALSE(m_Keyboard.params.alert);
    EXPECT_EQ(m_Keyboard.params.text, "hello");
    EXPECT_EQ(m_Keyboard.params.placeholder, "your name");
    // Opening configures the keyboard and leaves a show request but does not call show itself: the
    // single "show" in the list checked below comes from set_active(true).
    EXPECT_TRUE(ConsumeKeyboardShowRequest());

    keyboard->set_active(true);
    EXPECT_TRUE(keyboard->get_active());
    keyboard->set_text(KeyboardText("Ada"));
    EXPECT_EQ(keyboard->get_text()->ToUtf8(), "Ada");
    TouchScreenKeyboard::set_hideInput(true);
    EXPECT_TRUE(KeyboardIsInputHidden());
    // Set behind the script object's back, to prove that get_done and get_wasCanceled ask the
    // platform each time.
    m_Keyboard.done = true;
    m_Keyboard.canceled = true;
    EXPECT_TRUE(keyboard->get_done());
    EXPECT_TRUE(keyboard->get_wasCanceled());
    keyboard->set_active(false);
    EXPECT_EQ(m_Keyboard.calls, (std::vector<std::string>{"show", "input hidden", "hide"}));

    // Destroyed: neutral answers although the platform keyboard is still up.
    keyboard->set_active(true);
    keyboard->Destroy();
    // A second Destroy must be harmless, as the handle is already zero.
    keyboard->Destroy();
    EXPECT_FALSE(keyboard->get_active());
    // The recorder's done flag is still true here, so the false answer comes from the destroyed
    // script object and not from the platform.
    EXPECT_FALSE(keyboard->get_done());
    EXPECT_EQ(keyboard->get_text()->ToUtf8(), "");
    keyboard->set_text(KeyboardText("lost"));
    EXPECT_EQ(m_Keyboard.text, "Ada");
    // Destroy detaches the script object without hiding the keyboard.
    EXPECT_TRUE(m_Keyboard.active);
}

TEST_F(KeyboardApiTest, VibrateAsksForTheVibrationSystemSound)
{
    NorvaEngine::Handheld::Vibrate();  // dropped: no player
    SetSystemSoundPlayer([](uint32_t id) { s_Sounds.push_back(id); });
    NorvaEngine::Handheld::Vibrate();
    // One entry after two calls shows that the earlier Vibrate was not queued for a player set
    // later.
    EXPECT_EQ(s_Sounds, (std::vector<uint32_t>{4095}));
}

TEST_F(KeyboardApiTest, DisplaysReportTheShellsSizesByHandleAndNoPointerMapping)
{
    ShellEngineHooks hooks = {};
    // Answers for the handle 0x1234 alone and returns false for others without touching the
    // outputs. The two hooks report different sizes, so mixing them up would show.
    hooks.displaySystemExtentsOf = [](uintptr_t screen, int32_t* width, int32_t* height) {
        if (screen != 0x1234)
            return false;
        *width = 1136;
        *height = 640;
        return true;
    };
    hooks.displayRenderingExtentsOf = [](uintptr_t screen, int32_t* width, int32_t* height) {
        if (screen != 0x1234)
            return false;
        *width = 568;
        *height = 320;
        return true;
    };
    SetShellEngineHooks(&hooks);
    trx::IntPtr main;
    main.m_value = 0x1234;
    int32_t width = -1, height = -1;
    NorvaEngine::Display::GetSystemExtImpl(main, width, height);
    EXPECT_EQ(width, 1136);
    EXPECT_EQ(height, 640);
    NorvaEngine::Display::GetRenderingExtImpl(main, width, height);
    EXPECT_EQ(width, 568);
    EXPECT_EQ(height, 320);
    trx::IntPtr unknown;
    // Width and height still hold 568 and 320 from the call before, so the zeros prove that a
    // failed lookup overwrites them.
    NorvaEngine::Display::GetSystemExtImpl(unknown, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // Starting at -1 shows that the outputs are really written with 0 when no display is matched.
    int32_t rx = -1, ry = -1;
    EXPECT_EQ(NorvaEngine::Display::RelativeMouseAtImpl(300, 200, rx, ry), 0);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);

    auto* display = trx::New<NorvaEngine::Display>();
    display->ConstructWithHandle(main);
    EXPECT_EQ(display->nativeDisplay.m_value, 0x1234);
    // Construct is an ordinary call here, so it can run again on the same object; it must replace
    // the stored 0x1234 with zero.
    display->Construct();
    EXPECT_EQ(display->nativeDisplay.m_value, 0);
}
