// The on-screen keyboard's states, text rules, area and hidden-input rules,
// the emoji refusal, and the engine's keyboard functions over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/shell/KeyboardController.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Records the begin and end calls in the order they come, so a test can compare the whole sequence
// at once. The density is a plain field that a test may change between two shows.
class FakeTextInput : public KeyboardTextInput
{
public:
    void BeginTextInput() override { calls.push_back("begin"); }
    void EndTextInput() override { calls.push_back("end"); }
    float ScreenDPI() const override { return dpi; }
    std::vector<std::string> calls;
    float dpi = 326.0f;
};

// Builds a request with a placeholder and leaves the fields it does not name at the defaults of
// KeyboardParams. Tests that need autocorrection or the alert look set those on the returned copy.
KeyboardParams Params(int32_t type, const char* text, bool multiline = false)
{
    KeyboardParams params;
    params.type = type;
    params.text = text;
    params.multiline = multiline;
    params.placeholder = "name";
    return params;
}

// Position, then size. The bottom edge is 352 + 216 = 568, the view height that the toolbar test
// passes later.
const KeyboardRect kKeyboardFrame{0, 352, 320, 216};

class KeyboardControllerTest : public testing::Test
{
protected:
    // From here on the free Keyboard functions act on this fixture's controller, so a test can mix
    // calls to them with calls on the controller itself.
    void SetUp() override { InstallKeyboardController(&controller); }
    void TearDown() override
    {
        // Taken out while the controller still exists: the fixture's members are destroyed after
        // TearDown, and the installed pointer must not outlive them.
        InstallKeyboardController(nullptr);
        ResetOnScreenKeyboardForTesting();
    }
    // Declared before the controller, which takes it in its constructor. Members are built in this
    // order and destroyed in the reverse one.
    FakeTextInput input;
    KeyboardController controller{input};
};

TEST_F(KeyboardControllerTest, TypingThenDoneGivesTheTypedText)
{
    KeyboardSetParams(Params(0, "Hi"));
    // The request alone makes the keyboard active, before it is shown.
    EXPECT_TRUE(KeyboardIsActive());
    KeyboardShow();
    controller.KeyboardDidShow(kKeyboardFrame);
    EXPECT_TRUE(controller.InsertText(" Ada"));
    // "Hi" and " Ada" give "Hi Ada"; one step back leaves "Hi Ad".
    controller.DeleteBackward();
    EXPECT_EQ(KeyboardGetText(), "Hi Ad");
    // Return ends a single-line input. In a multi-line one it types a line break, as the toolbar
    // test shows.
    controller.Return();
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    EXPECT_EQ(KeyboardGetText(), "Hi Ad");
    // The whole list is compared, so a second begin or end would fail here as well as a missing
    // one.
    EXPECT_EQ(input.calls, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(KeyboardControllerTest, CancelKeepsTheInitialText)
{
    KeyboardSetParams(Params(0, "start"));
    KeyboardShow();
    controller.KeyboardDidShow(kKeyboardFrame);
    controller.InsertText(" typed");
    controller.TextInputCancel();
    // The hide that follows the cancel must not turn it into a plain finish: canceled and done
    // both hold afterwards, and the typed text is dropped for "start".
    controller.KeyboardWillHide();
    EXPECT_TRUE(KeyboardWasCanceled());
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(KeyboardGetText(), "start");
    // The next request clears both.
    KeyboardSetParams(Params(0, ""));
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
}

TEST_F(KeyboardControllerTest, EmojiAreRefused)
{
    struct Case
    {
        const char* text;
        bool emoji;
    };
    // The cases come in near pairs: one heart counts and its neighbour in the code table does not.
    // Accented letters, composed or with a combining mark, pass. Text that does not decode counts
    // as emoji and is therefore refused.
    const Case cases[] = {
        {"\xE2\x9D\xA4\xEF\xB8\x8F", true},   // U+2764 U+FE0F
        {"\xE2\x9D\xA5", false},              // U+2765
        {"\xF0\x9F\x98\x80", true},           // U+1F600
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", true}, // a flag
        {"1\xE2\x83\xA3", true},              // keycap
        {"\xC2\xA9", true},                   // U+00A9
        {"caf\xC3\xA9 e\xCC\x81", false},
        {"\xF0\xA0\x80\x80", false},          // U+20000, outside the emoji planes
        {"\xC3(", true},                      // not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextContainsEmoji(std::string(c.text)), c.emoji) << c.text;

    KeyboardSetParams(Params(0, "ok"));
    KeyboardShow();
    // The insertion is refused as a whole: the plain "a" before the emoji is not typed either.
    EXPECT_FALSE(controller.InsertText("a\xF0\x9F\x98\x80"));
    EXPECT_EQ(KeyboardGetText(), "ok");
}

TEST_F(KeyboardControllerTest, ParametersMapToThePlatformsValues)
{
    // Runs one past the last type that maps to itself: 0 to 7 are handed on unchanged and 8 falls
    // back to 0.
    for (int32_t type = 0; type <= 8; ++type)
    {
        KeyboardSetParams(Params(type, ""));
        const bool none = type == 3 || type == 7;
        EXPECT_EQ(controller.PlatformAutocapitalization(), none ? kPlatformAutocapitalizationNone : kPlatformAutocapitalizationSentences)
            << type;
        EXPECT_EQ(controller.PlatformKeyboardType(), type <= 7 ? type : 0);
    }
    KeyboardParams params = Params(0, "");
    // Both flags are set on one request because they feed separate answers, the correction mode
    // and the appearance.
    params.autocorrection = true;
    params.alert = true;
    KeyboardSetParams(params);
    EXPECT_EQ(controller.PlatformAutocorrection(), kPlatformAutocorrectionDefault);
    EXPECT_EQ(controller.PlatformAppearance(), 1);
}

TEST_F(KeyboardControllerTest, TheToolbarFollowsTheKeyboardAndTheDensity)
{
    KeyboardSetParams(Params(0, "", true));
    KeyboardShow();
    controller.KeyboardDidShow(kKeyboardFrame);
    // The toolbar stands on the keyboard's top edge, so its own top is 352 - 75 = 277.
    EXPECT_EQ(controller.EditViewFrame(), (KeyboardRect{0, 352 - 75, 320, 75}));
    EXPECT_FALSE(controller.IsEditViewHidden());
    // The area covers toolbar and keyboard together: it starts at 277 and is 216 + 75 = 291 high.
    EXPECT_EQ(controller.QueryArea(), (KeyboardRect{0, 352 - 75, 320, 216 + 75}));
    controller.Return();
    EXPECT_EQ(KeyboardGetText(), "\n");

    // The density counts for the next show: the same multi-line request now gets a toolbar 100
    // high instead of 75.
    input.dpi = 264.0f;
    KeyboardSetParams(Params(0, "", true));
    KeyboardShow();
    controller.KeyboardDidShow(kKeyboardFrame);
    EXPECT_EQ(controller.EditViewFrame().height, 100.0);

    KeyboardSetParams(Params(0, ""));
    KeyboardShow();
    controller.KeyboardDidShow(kKeyboardFrame);
    // A single-line toolbar is 40 high at this density, so its top is 352 - 40 = 312.
    EXPECT_EQ(controller.EditViewFrame(), (KeyboardRect{0, 312, 320, 40}));
    // The text field gets what the toolbar's other parts leave of the width: 320 - 54 - 100 = 166.
    EXPECT_EQ(controller.InputViewFrame().width, 320 - 54 - 100);

    // Moved below the view's bottom edge: a hide.
    controller.KeyboardDidChangeFrame(KeyboardRect{0, 568, 320, 216}, 568);
    // The new top, 568, equals the view height given with it, so nothing of the keyboard is
    // visible. The input ends without a KeyboardWillHide call, and the area becomes the empty
    // rectangle.
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(controller.QueryArea(), KeyboardRect{});
}

TEST_F(KeyboardControllerTest, HiddenInputDependsOnTheKeyboardType)
{
    KeyboardSetParams(Params(4, ""));
    KeyboardShow();
    controller.KeyboardDidShow(kKeyboardFrame);
    KeyboardSetInputHidden(true);
    // For type 4 the wish to hide the input is not followed, and the toolbar stays.
    EXPECT_FALSE(controller.IsInputHidden());
    EXPECT_FALSE(controller.IsEditViewHidden());

    KeyboardSetParams(Params(0, ""));
    KeyboardShow();
    controller.KeyboardDidShow(kKeyboardFrame);
    // The wish was remembered: it is not repeated for this request, yet type 0 follows it.
    EXPECT_TRUE(controller.IsInputHidden());
    EXPECT_TRUE(controller.IsEditViewHidden());
    EXPECT_EQ(controller.PlatformReturnKey(), kPlatformReturnKeyDone);
    // With the toolbar hidden the area is the keyboard's own frame, with no height added above it.
    EXPECT_EQ(controller.QueryArea(), kKeyboardFrame);
}

TEST_F(KeyboardControllerTest, ARotationKeepsTheAreaAndTheActiveState)
{
    KeyboardSetParams(Params(0, ""));
    KeyboardShow();
    controller.KeyboardDidShow(kKeyboardFrame);
    controller.StartReorientation();
    // Between start and finish of a reorientation a hide is taken as part of the rotation, so the
    // input stays active and the area keeps its height.
    controller.KeyboardWillHide();
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_FALSE(controller.QueryArea().height == 0.0);
    controller.FinishReorientation();
    // The same call after the rotation is a real hide and ends the input.
    controller.KeyboardWillHide();
    EXPECT_FALSE(KeyboardIsActive());
}

TEST_F(KeyboardControllerTest, ASecondControllerIsRefused)
{
    FakeTextInput other;
    KeyboardController second(other);
    LogCapture log;
    InstallKeyboardController(&second);
    // The first controller keeps its place, and the refusal is logged rather than returned.
    EXPECT_TRUE(log.Contains("You can have only one instance of KeyboardDelegate"));
    EXPECT_EQ(GetInstalledKeyboardController(), &controller);
    // Installing the controller that is already in place is reported too, with a message of its
    // own, and changes nothing.
    InstallKeyboardController(&controller);
    EXPECT_TRUE(log.Contains("[KeyboardDelegate Initialize] called after creating keyboard"));
    EXPECT_EQ(GetInstalledKeyboardController(), &controller);
}
} // namespace
