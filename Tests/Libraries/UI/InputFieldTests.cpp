// The input field: content-type presets, validation of new values, editing
// by keys and through the on-screen keyboard, the label it hands its text
// graphic and the caret and selection quads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/InputField.h"
#include "Libraries/UI/VertexHelper.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shell/OnScreenKeyboard.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Runtime/ui/Canvas.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/Runtime/text/TextTestUtility.h"

using NorvaUI::InputField;

namespace UITests
{
// Edits from key events, as on platforms without an on-screen keyboard.
class KeyEditedInputField : public NorvaUI::InputField
{
public:
    // The base class would open the platform keyboard on activation; answering false lets tests
    // drive the field through KeyPressed, Append and AppendChar without a KeyboardDelegate.
    bool UsesKeyboard() override { return false; }

    TRX_DECLARE_CLASS(KeyEditedInputField, NorvaUI::InputField)
};
} // namespace UITests

namespace
{
// Makes the managed string that the field's setters take from a UTF-8 literal.
trx::String* S(const char* text)
{
    return trx::String::FromUtf8(text);
}

// The listeners added in NewField capture nothing, so they record into function-local statics
// instead of fixture members. These lists outlive a test, which is why SetUp has to clear them.
std::vector<std::string>& Changes()
{
    static std::vector<std::string> s_Changes;
    return s_Changes;
}
std::vector<std::string>& Ends()
{
    static std::vector<std::string> s_Ends;
    return s_Ends;
}

// A platform keyboard whose text and state the test sets.
struct FakeKeyboard
{
    // The first delegate entry fills this with what the field asked for when opening, so a test
    // can check the type and the starting text.
    KeyboardParams params;
    // Works in both directions: the test assigns it to imitate typing, and the field overwrites it
    // when it refuses characters. Reading it after LateUpdate shows what the user would see.
    std::string text;
    bool active = false;
    bool done = false;
    bool canceled = false;
    int shows = 0;
};
// The delegate's entries are captureless lambdas and reach the current test's keyboard through
// this pointer. It is valid between SetUp and TearDown; an entry called outside that span would
// dereference null.
FakeKeyboard* s_Keyboard = nullptr;
// The entries are matched to the members of KeyboardDelegate by position. Several share a
// signature, such as the three that return a bool, so swapping them would still compile and merely
// report the wrong state.
const KeyboardDelegate kFakeKeyboard = {
    [](const KeyboardParams& params) {
        s_Keyboard->params = params;
        s_Keyboard->text = params.text;
    },
    [] {
        ++s_Keyboard->shows;
        s_Keyboard->active = true;
    },
    [] { s_Keyboard->active = false; },
    [](const std::string& text) { s_Keyboard->text = text; },
    [] { return s_Keyboard->text; },
    [] { return s_Keyboard->active; },
    [] { return s_Keyboard->done; },
    [] { return s_Keyboard->canceled; },
    [](bool) {},
};

constexpr int32_t kBackspace = 8, kEscape = 27, kLeft = 276, kRight = 275, kEnd = 279;
constexpr int32_t kControl = NorvaUI::kModifierControl, kShift = NorvaUI::kModifierShift;

class InputFieldTest : public UITest
{
protected:
    // Changes, Ends, the keyboard state and the clipboard are all static or global, so each is
    // reset here; otherwise a test's result would depend on which one ran before it.
    void SetUp() override
    {
        UITest::SetUp();
        Changes().clear();
        Ends().clear();
        ResetOnScreenKeyboardForTesting();
        s_Keyboard = &m_Keyboard;
        InputField::set_clipboard(nullptr);
    }
    void TearDown() override
    {
        // The keyboard is reset while s_Keyboard is still set, because a delegate entry called
        // during the reset would go through that pointer.
        ResetOnScreenKeyboardForTesting();
        s_Keyboard = nullptr;
        InputField::set_clipboard(nullptr);
        // Teardown runs against the order of FieldWithText: first the text generators, which were
        // filled using the font, then the font, then the module that the font was created under.
        for (NorvaUI::Text* text : m_Texts)
        {
            text->get_cachedTextGenerator()->Dispose();
            text->get_cachedTextGeneratorForLayout()->Dispose();
        }
        m_Texts.clear();
        m_Font.reset();
        // A module that existed before the test is left alone; destroying it here would take it
        // away from whoever created it.
        if (m_MadeModule)
            TextRendering::DestroyTextRenderingModule();
        UITest::TearDown();
        // The caret blink's coroutine handles give their records back when
        // finalised.
        trx::CollectGarbage();
        // The wait has to come before the queue is run: a finaliser still at work could add its
        // release after RunQueuedNativeReleases had finished, and the record would stay behind.
        trx::WaitForPendingFinalizers();
        RunQueuedNativeReleases();
    }

    // Creates a field on its own game object and records each change and each end of editing as
    // UTF-8. Text set during a test's preparation is recorded too, so tests that count later
    // changes call Changes().clear() first.
    template<class T = InputField>
    T* NewField()
    {
        auto* field = Add<T>(NewGameObject("Field"));
        field->get_onValueChanged()->AddListener(trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<trx::String*>>(
            [](trx::String* value) { Changes().push_back(value->ToUtf8()); }));
        field->get_onEndEdit()->AddListener(trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<trx::String*>>(
            [](trx::String* value) { Ends().push_back(value->ToUtf8()); }));
        return field;
    }

    // A field whose text graphic (a child, 100 x 30) has DejaVu Sans at 16.
    template<class T = InputField>
    T* FieldWithText()
    {
        // Fonts need the text rendering module. It is created once if absent, and m_MadeModule
        // remembers that TearDown has to destroy it.
        if (GetITextRendering() == nullptr)
        {
            TextRendering::CreateTextRenderingModule();
            m_MadeModule = true;
        }
        // m_Font holds a single font, so a second call within one test would release the font that
        // the first field's text still uses. Call this once per test.
        m_Font = std::make_unique<TestFont>(16, false);
        T* field = NewField<T>();
        NorvaEngine::GameObject* child = Child("Text", field->get_gameObject());
        auto* text = Add<NorvaUI::Text>(child);
        // The text gets the managed wrapper of a native font that m_Font keeps alive, so m_Font
        // must not be reset while the text is still in use.
        text->set_font(static_cast<NorvaEngine::Font*>(GetManagedWrapper(m_Font->font.get())));
        text->get_rectTransform()->set_sizeDelta(NorvaEngine::Vector2{100.0f, 30.0f});
        field->set_textComponent(text);
        // Remembered so that TearDown can dispose both of the text's cached generators explicitly
        // instead of leaving them to a finaliser.
        m_Texts.push_back(text);
        return field;
    }

    // Tests that activate a field call this before ActivateInputField, since gaining focus goes
    // through the event system.
    NorvaUI::EventSystem* NewEventSystem() { return Add<NorvaUI::EventSystem>(NewGameObject("EventSystem")); }

    FakeKeyboard m_Keyboard;
    std::unique_ptr<TestFont> m_Font;
    bool m_MadeModule = false;
    std::vector<NorvaUI::Text*> m_Texts;
};

TEST_F(InputFieldTest, ContentTypesSetTheirPresetAndADirectChangeMakesItCustom)
{
    InputField* field = NewField();
    EXPECT_EQ(trx::ClassOf<InputField>()->FullName(), "NorvaEngine.UI.InputField");
    field->set_contentType(NorvaUI::kContentPin);
    EXPECT_EQ(field->get_lineType(), NorvaUI::kSingleLine);
    EXPECT_EQ(field->get_inputType(), NorvaUI::kInputPassword);
    EXPECT_EQ(field->get_keyboardType(), 4);
    EXPECT_EQ(field->get_characterValidation(), NorvaUI::kValidationInteger);
    // Changing one preset property by hand turns the type into custom but must leave the rest of
    // the pin preset, the password input and the integer validation, as it was.
    field->set_keyboardType(1);
    EXPECT_EQ(field->get_contentType(), NorvaUI::kContentCustom);
    EXPECT_EQ(field->get_inputType(), NorvaUI::kInputPassword);
    EXPECT_EQ(field->get_characterValidation(), NorvaUI::kValidationInteger);

    field->set_contentType(NorvaUI::kContentStandard);
    // The standard type does not fix the line type, so this change keeps it standard. The password
    // type does fix it and puts the field back to a single line.
    field->set_lineType(NorvaUI::kMultiLineNewline);
    EXPECT_EQ(field->get_contentType(), NorvaUI::kContentStandard);
    field->set_contentType(NorvaUI::kContentPassword);
    EXPECT_EQ(field->get_lineType(), NorvaUI::kSingleLine);
    // A negative limit is stored as 0, the value the table in the next test uses for no limit.
    field->set_characterLimit(-4);
    EXPECT_EQ(field->get_characterLimit(), 0);
}

TEST_F(InputFieldTest, NewValuesPassTheValidationAndTheLimit)
{
    const struct
    {
        int32_t contentType;
        int32_t limit;
        const char* value;
        const char* stored;
    } cases[] = {
        {NorvaUI::kContentIntegerNumber, 0, "-12-3", "-123"},
        {NorvaUI::kContentName, 0, "mary ann", "Mary Ann"},
        {NorvaUI::kContentName, 0, "JOHN SMITH", "John Smith"},
        {NorvaUI::kContentName, 0, "ann  o''neil", "Ann O'neil"},
        {NorvaUI::kContentDecimalNumber, 0, "1.2.3x", "1.23"},
        {NorvaUI::kContentAlphanumeric, 0, "a-b_1", "ab1"},
        {NorvaUI::kContentEmailAddress, 0, "a@b@c..d", "a@bc.d"},
        {NorvaUI::kContentStandard, 3, "abcdef", "abc"},
        {NorvaUI::kContentIntegerNumber, 2, "-1234", "-1"},
        {NorvaUI::kContentStandard, 0, "one\nline\r", "oneline"},
    };
    for (const auto& c : cases)
    {
        InputField* field = NewField();
        // Type and limit have to be in place before the text, because the validation happens
        // inside set_text. The limit counts the minus sign too: "-1234" with a limit of 2 gives
        // "-1".
        field->set_contentType(c.contentType);
        field->set_characterLimit(c.limit);
        field->set_text(S(c.value));
        EXPECT_EQ(field->get_text()->ToUtf8(), c.stored) << c.value;
    }
    InputField* field = NewField();
    field->set_contentType(NorvaUI::kContentIntegerNumber);
    // Validate answers 0 for a refused character. A digit at index 0 would land in front of the
    // minus sign of "-7" and is refused; at index 1, behind the sign, it passes.
    EXPECT_EQ(field->Validate(S("-7"), 0, u'5'), 0);
    EXPECT_EQ(field->Validate(S("-7"), 1, u'5'), u'5');
    // A script validator replaces the built-in one and sees the text so far.
    field->set_onValidateInput(trx::MakeClosureDelegate<NorvaUI::ValidateInputHandler>([](trx::String* text, int32_t index, char16_t c) -> char16_t {
        if (text->Length() != index || c == u'x')
            return 0;
        // Lower-case ASCII letters move up by 32 and other characters pass unchanged. For "axb-1":
        // a becomes A at index 0, x is refused at index 1, and b is then offered at index 1 again
        // with "A" as the text so far. The integer type still set on the field would have refused
        // the letters, so "AB-1" shows that the built-in check was bypassed.
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    }));
    field->set_text(S("axb-1"));
    EXPECT_EQ(field->get_text()->ToUtf8(), "AB-1");
}

TEST_F(InputFieldTest, ASetterRaisesOneChangeOnlyWhenTheTextDiffers)
{
    InputField* field = NewField();
    field->set_text(S("same"));
    field->set_text(S("same"));
    // Null is stored as the empty string. The first null changes "same" to "" and is announced;
    // the second finds "" already there and stays silent.
    field->set_text(nullptr);
    field->set_text(nullptr);
    EXPECT_EQ(field->get_text()->ToUtf8(), "");
    EXPECT_EQ(Changes(), (std::vector<std::string>{"same", ""}));
}

TEST_F(InputFieldTest, KeysEditMoveCopyAndCancel)
{
    auto* field = NewField<UITests::KeyEditedInputField>();
    field->set_text(S("hello big world"));
    // Drops the change recorded by the set_text above, so that the lists below hold key edits
    // alone.
    Changes().clear();
    field->set_caretPosition(0);
    // Backspace at the start changes nothing and tells no one.
    EXPECT_EQ(field->KeyPressed(kBackspace, 0, 0), InputField::kContinue);
    EXPECT_TRUE(Changes().empty());
    // Shift+left at 0 stays there; command+right jumps past the next space.
    field->KeyPressed(kLeft, 0, kShift);
    EXPECT_EQ(field->get_caretPosition(), 0);
    // In "hello big world" the next word starts at 6, after "hello ", and the one after it at 10.
    // Adding shift to the second jump keeps the anchor at 6, which selects "big " with its
    // trailing space.
    field->KeyPressed(kRight, 0, kControl);
    EXPECT_EQ(field->get_caretPosition(), 6);
    field->KeyPressed(kRight, 0, kShift | kControl);
    EXPECT_EQ(field->get_caretPosition(), 10);
    EXPECT_EQ(field->get_selectionAnchorPosition(), 6);
    field->KeyPressed('c', 'c', kControl);
    EXPECT_EQ(InputField::get_clipboard()->ToUtf8(), "big ");
    // Cutting uses the same selection that was just copied: "hello " and "world" close up to
    // "hello world".
    field->KeyPressed('x', 'x', kControl);
    EXPECT_EQ(field->get_text()->ToUtf8(), "hello world");
    // Moves the caret to 11, the end, so the paste appends "big " and leaves the caret at 15.
    field->KeyPressed(kEnd, 0, 0);
    field->KeyPressed('v', 'v', kControl);
    EXPECT_EQ(field->get_text()->ToUtf8(), "hello worldbig ");
    EXPECT_EQ(Changes(), (std::vector<std::string>{"hello world", "hello worldbig "}));
    // Forward delete at the end changes nothing; one step back it takes the space.
    field->KeyPressed(127, 0, 0);
    EXPECT_EQ(Changes().size(), 2u);
    // The caret goes from 15 to 14, just before the trailing space. Forward delete then removes
    // that space and leaves the caret where it is, now at the end of the text.
    field->KeyPressed(kLeft, 0, 0);
    field->KeyPressed(127, 0, 0);
    EXPECT_EQ(field->get_text()->ToUtf8(), "hello worldbig");
    EXPECT_EQ(field->get_caretPosition(), 14);
    // kFinish tells the caller to end the edit. KeyPressed itself does not put an earlier text
    // back: the read-only check below still finds "hello worldbig".
    EXPECT_EQ(field->KeyPressed(kEscape, 0, 0), InputField::kFinish);
    EXPECT_TRUE(field->get_wasCanceled());

    // A password field copies nothing; a read-only one still cuts into the
    // clipboard and tells its listeners, but keeps its text.
    field->set_contentType(NorvaUI::kContentPassword);
    field->SelectAll();
    field->KeyPressed('c', 'c', kControl);
    // Copying from a password field empties the clipboard rather than leaving the earlier "big "
    // in it.
    EXPECT_EQ(InputField::get_clipboard()->ToUtf8(), "");
    field->set_contentType(NorvaUI::kContentStandard);
    field->set_readOnly(true);
    Changes().clear();
    field->SelectAll();
    field->KeyPressed('x', 'x', kControl);
    EXPECT_EQ(InputField::get_clipboard()->ToUtf8(), "hello worldbig");
    EXPECT_EQ(field->get_text()->ToUtf8(), "hello worldbig");
    // The change is announced although a read-only field keeps its text, so a listener cannot take
    // the event as proof that the text differs.
    EXPECT_EQ(Changes().size(), 1u);
}

TEST_F(InputFieldTest, AtTheLimitTypingOverASelectionOnlyRemovesIt)
{
    auto* field = NewField<UITests::KeyEditedInputField>();
    field->set_characterLimit(4);
    field->set_text(S("abcd"));
    Changes().clear();
    // Anchor 1 and focus 3 select "bc" in the full text "abcd".
    field->set_selectionAnchorPosition(1);
    field->set_selectionFocusPosition(3);
    // The typed character is lost although removing "bc" makes room for it, and the removal is not
    // announced. The next call finds two characters and a limit of 4, so z goes in at the caret,
    // between a and d.
    field->AppendChar(u'z');
    EXPECT_EQ(field->get_text()->ToUtf8(), "ad");
    EXPECT_TRUE(Changes().empty());
    field->AppendChar(u'z');
    EXPECT_EQ(field->get_text()->ToUtf8(), "azd");
}

TEST_F(InputFieldTest, AMegabytePasteIsValidatedAndAnnouncedOnce)
{
    auto* field = NewField<UITests::KeyEditedInputField>();
    field->set_contentType(NorvaUI::kContentIntegerNumber);
    std::u16string pasted(1 << 20, u'7');
    // Puts a refused x at index 0, 3, 6 and so on, so that accepted and refused characters
    // alternate through the whole paste.
    for (size_t i = 0; i < pasted.size(); i += 3)
        pasted[i] = u'x';
    field->Append(trx::String::New(pasted));
    // The refused characters number size / 3 rounded up, written as (size + 2) / 3. For 1048576
    // characters that is 349526 refused and 699050 kept.
    EXPECT_EQ(field->get_text()->Length(), int32_t(pasted.size() - (pasted.size() + 2) / 3));
    // One change for the whole paste: an announcement per character would call the listeners
    // hundreds of thousands of times with ever longer strings.
    EXPECT_EQ(Changes().size(), 1u);
    EXPECT_EQ(field->get_caretPosition(), field->get_text()->Length());
    // The same text through the setter with a limit keeps what fits.
    field->set_characterLimit(10);
    field->set_text(trx::String::New(pasted));
    EXPECT_EQ(field->get_text()->ToUtf8(), "777777");
}

TEST_F(InputFieldTest, TheKeyboardOpensOnActivationAndItsTextIsValidatedIntoTheField)
{
    // The delegate has to be in place before the field is activated, because opening the keyboard
    // goes through it.
    SetKeyboardDelegate(&kFakeKeyboard);
    NewEventSystem();
    InputField* field = FieldWithText();
    field->set_contentType(NorvaUI::kContentIntegerNumber);
    field->set_text(S("12"));
    Changes().clear();
    // Activation is only a request. Focus and the keyboard come with the next LateUpdate, so a
    // test has to call that before it can edit.
    field->ActivateInputField();
    EXPECT_FALSE(field->get_isFocused());
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    EXPECT_EQ(m_Keyboard.params.text, "12");
    EXPECT_EQ(m_Keyboard.params.type, 4);
    EXPECT_EQ(field->get_caretPosition(), 2);

    // Refused characters are dropped and the keyboard shows what was kept;
    // text that is not UTF-8 arrives as replacement characters, refused too.
    m_Keyboard.text = "12a3\xff\xfe-";
    // The a, the two replacement characters and the late minus are refused, leaving "123". The
    // field then writes that back through the delegate, so keyboard and field agree again.
    field->LateUpdate();
    EXPECT_EQ(field->get_text()->ToUtf8(), "123");
    EXPECT_EQ(m_Keyboard.text, "123");
    // A megabyte of new keyboard text still has to arrive within one LateUpdate and count as a
    // single change.
    m_Keyboard.text = std::string(1 << 20, '9');
    field->LateUpdate();
    EXPECT_EQ(field->get_text()->Length(), 1 << 20);
    m_Keyboard.text = "1234";
    // The text changes in the same step as the keyboard finishes. The field has to take "1234"
    // before it ends the edit, or the last typing would be missing from both lists.
    m_Keyboard.done = true;
    field->LateUpdate();
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ(Changes(), (std::vector<std::string>{"123", std::string(1 << 20, '9'), "1234"}));
    EXPECT_EQ(Ends(), (std::vector<std::string>{"1234"}));
}

TEST_F(InputFieldTest, ACancelledEditRestoresTheTextAndStillEndsTheEdit)
{
    SetKeyboardDelegate(&kFakeKeyboard);
    NewEventSystem();
    InputField* field = FieldWithText();
    // This is the text held when editing starts, and so the one a cancelled edit goes back to.
    field->set_text(S("kept"));
    field->ActivateInputField();
    field->LateUpdate();
    m_Keyboard.text = "typed";
    field->LateUpdate();
    // Both flags are set: done makes the field end the edit, and canceled decides that the earlier
    // text replaces "typed".
    m_Keyboard.done = true;
    m_Keyboard.canceled = true;
    field->LateUpdate();
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_EQ(field->get_text()->ToUtf8(), "kept");
    // Listeners hear the restored text, not the one that was typed and dropped.
    EXPECT_EQ(Ends(), (std::vector<std::string>{"kept"}));
}

TEST_F(InputFieldTest, ALineBreakOnTheKeyboardEndsASubmitOnNewlineField)
{
    SetKeyboardDelegate(&kFakeKeyboard);
    NewEventSystem();
    InputField* field = FieldWithText();
    field->set_lineType(NorvaUI::kMultiLineSubmit);
    field->ActivateInputField();
    field->LateUpdate();
    // A carriage return counts as a line break here. The field keeps what stands before it, drops
    // "second" and loses focus although the keyboard has not reported done.
    m_Keyboard.text = "first\rsecond";
    field->LateUpdate();
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ(field->get_text()->ToUtf8(), "first");
    EXPECT_EQ(Ends(), (std::vector<std::string>{"first"}));
}

TEST_F(InputFieldTest, TheLabelMasksPasswordsAndScrollsASingleLineToTheCaret)
{
    auto* field = FieldWithText<UITests::KeyEditedInputField>();
    NewEventSystem();
    NorvaUI::Text* label = field->get_textComponent();
    field->set_contentType(NorvaUI::kContentPassword);
    field->set_text(S("secret"));
    // The label shows one asterisk for each character of "secret", while the field's own text
    // stays readable through get_text.
    EXPECT_EQ(label->get_text()->ToUtf8(), "******");

    field->set_contentType(NorvaUI::kContentStandard);
    const std::string longText = "the quick brown fox jumps over the lazy dog";
    field->set_text(S(longText.c_str()));
    field->ActivateInputField();
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    // With the caret at the end, the label's text is just the slice that fits. How many characters
    // fit depends on the font, so the checks compare the slice with the end, and later the start,
    // of the long text instead of naming a length.
    field->MoveTextEnd(false);
    const std::string tail = label->get_text()->ToUtf8();
    EXPECT_FALSE(tail.empty());
    EXPECT_LT(tail.size(), longText.size());
    EXPECT_EQ(longText.substr(longText.size() - tail.size()), tail);
    field->MoveTextStart(false);
    const std::string head = label->get_text()->ToUtf8();
    EXPECT_EQ(longText.substr(0, head.size()), head);
}

TEST_F(InputFieldTest, ASelectionOverThreeLinesGivesThreeQuadsAndTheCaretStaysInside)
{
    auto* field = FieldWithText<UITests::KeyEditedInputField>();
    NewEventSystem();
    field->set_lineType(NorvaUI::kMultiLineNewline);
    // The default height of 30 would not show three lines; 200 keeps all of them in view so that
    // each can get its selection quad.
    field->get_textComponent()->get_rectTransform()->set_sizeDelta(NorvaEngine::Vector2{100.0f, 200.0f});
    field->set_text(S("one\ntwo\nthree"));
    field->ActivateInputField();
    field->LateUpdate();
    // In "one\ntwo\nthree" positions 1 to 11 cover "ne", "two" and "thr", with the line breaks at
    // 3 and 7 between them.
    field->set_selectionAnchorPosition(1);
    field->set_selectionFocusPosition(11);
    field->ForceLabelUpdate();
    // The label graphic lays out the visible text as a rebuild would.
    NorvaUI::Text* label = field->get_textComponent();
    // No canvas rebuild runs in this test, and the caret mesh is built from the character and line
    // positions in this generator, so it has to be filled by hand first.
    label->get_cachedTextGenerator()->PopulateWithErrors(label->get_text(),
                                                         label->GetGenerationSettings(label->get_rectTransform()->get_rect().get_size()),
                                                         label->get_gameObject());
    NorvaUI::VertexHelper* helper = NorvaUI::VertexHelper::New();
    field->GenerateCaretMesh(helper);
    // Three quads with four vertices and six indices each.
    EXPECT_EQ(helper->get_currentVertCount(), 12);
    EXPECT_EQ(helper->get_currentIndexCount(), 18);

    // A caret after the last character of a line wider than the rectangle
    // is drawn on the rectangle's right edge.
    field->set_lineType(NorvaUI::kSingleLine);
    field->set_text(S("wwwwwwwwwwwwwwwwwwww"));
    field->set_caretPosition(20);
    field->ForceLabelUpdate();
    // The rectangle shrinks to 10 after the label was updated, and the layout below uses a width
    // of 400. The end of the text then lies far to the right of the rectangle, and the caret has
    // to be pulled back to its edge.
    label->get_rectTransform()->set_sizeDelta(NorvaEngine::Vector2{10.0f, 30.0f});
    label->get_cachedTextGenerator()->PopulateWithErrors(label->get_text(),
                                                         label->GetGenerationSettings(NorvaEngine::Vector2{400.0f, 30.0f}),
                                                         label->get_gameObject());
    // The helper still holds the 12 selection vertices. A count of 4 afterwards shows that the
    // call replaces the old content instead of adding to it.
    field->GenerateCaretMesh(helper);
    ASSERT_EQ(helper->get_currentVertCount(), 4);
    NorvaEngine::UIVertex vertex;
    helper->PopulateUIVertex(vertex, 0);
    EXPECT_LE(vertex.position.x, label->get_rectTransform()->get_rect().get_xMax() + 1.0f);
    helper->Dispose();
    // A field without focus has neither caret nor selection, so the fresh helper has to stay
    // empty.
    field->DeactivateInputField();
    helper = NorvaUI::VertexHelper::New();
    field->GenerateCaretMesh(helper);
    EXPECT_EQ(helper->get_currentVertCount(), 0);
    helper->Dispose();
}
} // namespace

TEST_F(InputFieldTest, ScreenToLocalAnswersThePointItselfOffACanvas)
{
    InputField* field = FieldWithText();
    // With no canvas there is nothing to convert against, so the input comes back unchanged.
    const NorvaEngine::Vector2 point = field->ScreenToLocal(NorvaEngine::Vector2{12.0f, 34.0f});
    EXPECT_FLOAT_EQ(point.x, 12.0f);
    EXPECT_FLOAT_EQ(point.y, 34.0f);
}

// On a screen-space overlay canvas the point is read in the label's own
// space: moved with the field, not answered as it came.
TEST_F(InputFieldTest, ScreenToLocalOnAnOverlayCanvasIsThePointInTheLabelsSpace)
{
    InputField* field = FieldWithText();
    ::GameObject* canvas = CreateGameObject("Canvas", "RectTransform", "Canvas", nullptr);
    canvas->QueryComponent<UI::Canvas>()->SetRenderMode(UI::kScreenSpaceOverlay);
    // The canvas is created as a native object, while the field's SetParent takes a managed
    // transform, so its wrapper is fetched here.
    auto* canvasTransform = static_cast<NorvaEngine::Transform*>(GetManagedWrapper(canvas->QueryComponent<::Transform>()));
    field->get_transform()->SetParent(canvasTransform);
    field->get_transform()->set_position(NorvaEngine::Vector3{50.0f, 20.0f, 0.0f});
    // Read after the move, since the label follows its parent. It is neither rotated nor scaled,
    // so the local point is simply the screen point minus this position.
    const NorvaEngine::Vector3 label = field->get_textComponent()->get_transform()->get_position();
    const NorvaEngine::Vector2 point = field->ScreenToLocal(NorvaEngine::Vector2{60.0f, 25.0f});
    EXPECT_FLOAT_EQ(point.x, 60.0f - label.x);
    EXPECT_FLOAT_EQ(point.y, 25.0f - label.y);
    // Guards the two checks above: if the label stood at x = 0, they would also pass for a point
    // that was never converted.
    EXPECT_NE(point.x, 60.0f);
    // The field leaves the canvas before the canvas is destroyed, because TearDown still reaches
    // the field's text through m_Texts.
    field->get_transform()->SetParent(nullptr);
    DestroyObjectChecked(canvas);
}

TRX_DEFINE_CLASS(UITests::KeyEditedInputField)
