/*
 * Declares a Selectable that also takes update, drag, click and submit events, takes part in
 * canvas rebuilds and reports a size to layout. The edited text and two character positions are
 * the shared state that the editing, movement and drawing methods work from. Positions are kept
 * without the text still being composed, and the public getters add its length. Settings come
 * first in the class and run-time state after them, and the settings have to keep their stored
 * order.
 */
#pragma once
// InputField: the text-entry control. It owns one string, shows its visible
// part through a Text graphic and draws its own caret or selection on a
// hidden sibling behind the text. Content-type presets couple the line,
// input and keyboard types and the character validation; every new value is
// filtered through the validator and the character limit and announced
// through onValueChanged; onEndEdit follows every end of editing. On touch
// platforms the text comes from the on-screen keyboard, elsewhere from key
// events handed to KeyPressed.
#include <cstdint>
#include <string>

#include "Libraries/NorvaEngine/Text.h"
#include "Libraries/NorvaEngine/TouchScreenKeyboard.h"
#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Selectable.h"
#include "Libraries/UI/Text.h"

namespace NorvaUI
{
class BaseInput;
class VertexHelper;

// InputField keeps these choices as plain int32_t fields that are stored, so the numbers are part
// of the stored form. Add new values with new numbers; renumbering would change the meaning of
// fields already saved.
enum InputContentType : int32_t
{
    kContentStandard = 0,
    kContentAutocorrected = 1,
    kContentIntegerNumber = 2,
    kContentDecimalNumber = 3,
    kContentAlphanumeric = 4,
    kContentName = 5,
    kContentEmailAddress = 6,
    kContentPassword = 7,
    kContentPin = 8,
    kContentCustom = 9,
};

enum InputType : int32_t
{
    kInputStandard = 0,
    kInputAutoCorrect = 1,
    kInputPassword = 2,
};

// Values 1 and 2 both count as multi-line in get_multiLine(); a new multi-line kind has to be
// added to that test as well.
enum InputLineType : int32_t
{
    kSingleLine = 0,
    kMultiLineSubmit = 1,
    kMultiLineNewline = 2,
};

enum CharacterValidation : int32_t
{
    kValidationNone = 0,
    kValidationInteger = 1,
    kValidationDecimal = 2,
    kValidationAlphanumeric = 3,
    kValidationName = 4,
    kValidationEmailAddress = 5,
};

// Event modifiers and key codes of the GUI event record.
enum InputKeyModifier : int32_t
{
    // Each modifier is a separate bit, so several fit in the one modifiers argument of KeyPressed.
    // Shift with Control arrives as 1 | 2 = 3, which is why a modifier is tested with & and not
    // with ==.
    kModifierShift = 1,
    kModifierControl = 2,
    kModifierAlt = 4,
    kModifierCommand = 8,
};

// Has the same argument type as InputChangeEvent but is a class of its own, so each event has its
// own class description and the two can't be assigned to each other.
class InputSubmitEvent : public NorvaEngine::ScriptEventOf<trx::String*>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

class InputChangeEvent : public NorvaEngine::ScriptEventOf<trx::String*>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

// (text, charIndex, addedChar) -> the character to insert, 0 to refuse.
// Registered nested in InputField.
class ValidateInputHandler : public trx::TypedDelegate<char16_t(trx::String*, int32_t, char16_t)>
{
};

class InputField : public Selectable,
                   public IUpdateSelectedHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IPointerClickHandler,
                   public ISubmitHandler,
                   public ICanvasElement,
                   public ILayoutElement
{
public:
    // Result of KeyPressed, telling the caller whether editing goes on after that key.
    enum EditState
    {
        kContinue,
        kFinish,
    };

    // Stored fields, in stored order.
    Text* m_TextComponent = nullptr;
    Graphic* m_Placeholder = nullptr;
    int32_t m_ContentType = kContentStandard;
    int32_t m_InputType = kInputStandard;
    // A single UTF-16 unit, so a mask character outside the basic plane can't be held here.
    char16_t m_AsteriskChar = u'*';
    int32_t m_KeyboardType = 0;
    int32_t m_LineType = kSingleLine;
    bool m_HideMobileInput = false;
    int32_t m_CharacterValidation = kValidationNone;
    int32_t m_CharacterLimit = 0;
    InputSubmitEvent* m_OnEndEdit = nullptr;
    InputChangeEvent* m_OnValueChanged = nullptr;
    ValidateInputHandler* m_OnValidateInput = nullptr;
    // Colour parts are written as byte values over 255: 50 / 255 is about 0.196, giving an opaque
    // dark grey.
    NorvaEngine::Color m_CaretColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    bool m_CustomCaretColor = false;
    // Works out to about (0.66, 0.81, 1.0) with alpha 0.75, a light blue that lets what lies
    // behind the highlight show through.
    NorvaEngine::Color m_SelectionColor{168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f};
    trx::String* m_Text = nullptr;
    float m_CaretBlinkRate = 0.85f;
    int32_t m_CaretWidth = 1;
    bool m_ReadOnly = false;

    // Run-time state.
    NorvaEngine::TouchScreenKeyboard* m_Keyboard = nullptr;
    // Both positions index the stored text and leave out the composition string. With an anchor of
    // 2, a moving end of 5 and 3 characters being composed, the public getters report 5 and 8.
    // Equal positions mean a bare caret with no selection.
    int32_t m_CaretPosition = 0;       // the selection's anchor
    int32_t m_CaretSelectPosition = 0; // its moving end
    NorvaEngine::RectTransform* caretRectTrans = nullptr;
    trx::Array<NorvaEngine::UIVertex>* m_CursorVerts = nullptr;
    NorvaEngine::TextGenerator* m_InputTextCache = nullptr;
    NorvaEngine::CanvasRenderer* m_CachedInputRenderer = nullptr;
    bool m_PreventFontCallback = false;
    NorvaEngine::Mesh* m_Mesh = nullptr;
    // This is what get_isFocused() reports, so "focused" means that the field is accepting input,
    // which is not the same as being the selected object.
    bool m_AllowInput = false;
    bool m_ShouldActivateNextUpdate = false;
    bool m_UpdateDrag = false;
    bool m_DragPositionOutOfBounds = false;
    bool m_CaretVisible = false;
    // The running blink and drag tasks, as their enumerators.
    trx::IEnumerator* m_BlinkCoroutine = nullptr;
    float m_BlinkStartTime = 0.0f;
    // Bounds of the visible part of the text. An index from GetCharacterIndexFromPosition is
    // relative to the start of this window: with m_DrawStart at 10, a hit on laid-out character 4
    // is character 14 of the text.
    int32_t m_DrawStart = 0;
    int32_t m_DrawEnd = 0;
    trx::IEnumerator* m_DragCoroutine = nullptr;
    trx::String* m_OriginalText = nullptr;
    bool m_WasCanceled = false;
    bool m_HasDoneFocusTransition = false;
    NorvaEngine::ScriptAction* m_MarkDirtyAction = nullptr;
    NorvaEngine::ScriptAction* m_UpdateLabelAction = nullptr;

    // Properties.
    NorvaEngine::Vector2 ScreenToLocal(NorvaEngine::Vector2 screen);
    Text* get_textComponent() { return m_TextComponent; }
    void set_textComponent(Text* value) { SetPropertyUtility::SetClass(m_TextComponent, value); }
    Graphic* get_placeholder() { return m_Placeholder; }
    void set_placeholder(Graphic* value) { SetPropertyUtility::SetClass(m_Placeholder, value); }
    int32_t get_contentType() { return m_ContentType; }
    // Picks a preset that decides several other fields, so unlike the simple setters it is not a
    // plain store.
    void set_contentType(int32_t value);
    int32_t get_lineType() { return m_LineType; }
    void set_lineType(int32_t value);
    int32_t get_inputType() { return m_InputType; }
    // The input type, keyboard type and character validation are all decided by the content-type
    // preset. Their setters share SetPresetOwned so that a direct change is handled the same way
    // for the three of them; writing the fields directly would skip that.
    void set_inputType(int32_t value) { SetPresetOwned(m_InputType, value); }
    int32_t get_keyboardType() { return m_KeyboardType; }
    void set_keyboardType(int32_t value) { SetPresetOwned(m_KeyboardType, value); }
    int32_t get_characterValidation() { return m_CharacterValidation; }
    void set_characterValidation(int32_t value) { SetPresetOwned(m_CharacterValidation, value); }
    char16_t get_asteriskChar() { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    int32_t get_characterLimit() { return m_CharacterLimit; }
    void set_characterLimit(int32_t value);
    bool get_hideMobileInput() { return m_HideMobileInput; }
    // The result of SetStruct is ignored, so a change here triggers no label or geometry refresh
    // by this setter.
    void set_hideMobileInput(bool value) { SetPropertyUtility::SetStruct(m_HideMobileInput, value); }
    bool get_readOnly() { return m_ReadOnly; }
    // A plain store that neither ends a running edit nor redraws; the flag matters from the next
    // time it is read.
    void set_readOnly(bool value) { m_ReadOnly = value; }
    float get_caretBlinkRate() { return m_CaretBlinkRate; }
    void set_caretBlinkRate(float value);
    int32_t get_caretWidth() { return m_CaretWidth; }
    void set_caretWidth(int32_t value);
    NorvaEngine::Color get_caretColor();
    void set_caretColor(NorvaEngine::Color value);
    bool get_customCaretColor() { return m_CustomCaretColor; }
    void set_customCaretColor(bool value);
    NorvaEngine::Color get_selectionColor() { return m_SelectionColor; }
    void set_selectionColor(NorvaEngine::Color value);
    InputSubmitEvent* get_onEndEdit() { return m_OnEndEdit; }
    // Replaces the whole event object. Listeners registered on the previous object stay with that
    // object and are not carried over.
    void set_onEndEdit(InputSubmitEvent* value) { m_OnEndEdit = value; }
    InputChangeEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(InputChangeEvent* value) { m_OnValueChanged = value; }
    // The event's earlier name, kept for scripts written against it.
    InputChangeEvent* get_onValueChange() { return m_OnValueChanged; }
    // Both property names use the one m_OnValueChanged field, so an event set through either name
    // is seen through the other.
    void set_onValueChange(InputChangeEvent* value) { m_OnValueChanged = value; }
    ValidateInputHandler* get_onValidateInput() { return m_OnValidateInput; }
    void set_onValidateInput(ValidateInputHandler* value) { m_OnValidateInput = value; }
    // Returns the stored pointer as it is, without the text being composed. The field starts as
    // null, and this getter puts no empty string in its place.
    trx::String* get_text() { return m_Text; }
    void set_text(trx::String* value);
    bool get_isFocused() { return m_AllowInput; }
    bool get_wasCanceled() { return m_WasCanceled; }
    bool get_multiLine() { return m_LineType == kMultiLineSubmit || m_LineType == kMultiLineNewline; }
    // The caret is the moving end of the selection, so this equals get_selectionFocusPosition().
    // The fixed end is read through get_selectionAnchorPosition().
    int32_t get_caretPosition() { return m_CaretSelectPosition + CompositionLength(); }
    void set_caretPosition(int32_t value);
    int32_t get_selectionAnchorPosition() { return m_CaretPosition + CompositionLength(); }
    void set_selectionAnchorPosition(int32_t value);
    int32_t get_selectionFocusPosition() { return m_CaretSelectPosition + CompositionLength(); }
    void set_selectionFocusPosition(int32_t value);

    // Operations.
    void ActivateInputField();
    void DeactivateInputField();
    void SelectAll();
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    // Runs the label update at once, within the call, and does not wait for a canvas rebuild.
    void ForceLabelUpdate() { UpdateLabel(); }
    virtual void Append(trx::String* input);
    virtual void AppendChar(char16_t input);
    // One key-down event: its key code, character and modifiers.
    EditState KeyPressed(int32_t keyCode, char16_t character, int32_t modifiers);
    char16_t Validate(trx::String* text, int32_t pos, char16_t ch);
    void UpdateLabel();
    // The caret or selection geometry of this frame, into vbo.
    void GenerateCaretMesh(VertexHelper* vbo);
    // The local point's character index in the text graphic's layout (not
    // counting the visible window's start).
    int32_t GetCharacterIndexFromPosition(NorvaEngine::Vector2 pos);
    // The clipboard fields copy to and paste from.
    static trx::String* get_clipboard();
    // Static, so the clipboard is shared by all input fields and needs no instance.
    static void set_clipboard(trx::String* value);

    // Handlers.
    void OnSelect(BaseEventData* eventData) override;
    void OnDeselect(BaseEventData* eventData) override;
    void OnPointerClick(PointerEventData* eventData) override;
    void OnPointerDown(PointerEventData* eventData) override;
    void OnSubmit(BaseEventData* eventData) override;
    void OnBeginDrag(PointerEventData* eventData) override;
    void OnDrag(PointerEventData* eventData) override;
    void OnEndDrag(PointerEventData* eventData) override;
    void OnUpdateSelected(BaseEventData* eventData) override;
    void DoStateTransition(int32_t state, bool instant) override;

    // Canvas element.
    void Rebuild(int32_t phase) override;
    // ICanvasElement asks for this method too, and Component already has one. The base is named
    // explicitly because an unqualified call would come back to this override and recurse without
    // end. IsDestroyed() below does the same with Selectable.
    NorvaEngine::Transform* get_transform() override { return NorvaEngine::Component::get_transform(); }
    // The field has no work to do once layout or graphic updates are complete, but the interface
    // still requires both methods.
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    bool IsDestroyed() override { return Selectable::IsDestroyed(); }

    // Layout element.
    void CalculateLayoutInputHorizontal() override {}
    // Both calculation steps are empty, so the preferred size getters have to work out their
    // result themselves and can't count on values prepared here. The other layout values are
    // constants: minimum 0, flexible -1 and priority 1.
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return 0.0f; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return 0.0f; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 1; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate();

    // The platform decisions, answered from the running platform.
    bool ShouldHideMobileInput();
    bool ActivateOnSelect();
    // Whether editing goes through the on-screen keyboard (else key events).
    virtual bool UsesKeyboard();

private:
    // Whether the characters built so far already hold the one-only marks.
    struct ValidationMarks
    {
        // Set once the mark has been met, so checking for a second '.', '@' or apostrophe takes
        // one flag test and not a new scan of the text for each inserted character.
        bool dot = false;
        bool at = false;
        bool apostrophe = false;
    };
    // A text held as two parts, so a long insertion is validated without
    // joining them for every character.
    struct SplitText
    {
        // References, not copies: both strings have to outlive the SplitText and must not be
        // replaced while it is being read.
        const std::u16string& head;
        const std::u16string& tail;
        size_t size() const { return head.size() + tail.size(); }
        // Maps one index onto the two parts. With head "12" and tail "5", index 2 is past the head
        // and reads tail[0], '5'. There is no bounds check, so i has to be below size().
        char16_t operator[](size_t i) const { return i < head.size() ? head[i] : tail[i - head.size()]; }
    };
    void SetPresetOwned(int32_t& field, int32_t value);
    // Only reads the marks. Offer takes them by non-const reference, so that is where they can
    // change between one character and the next.
    char16_t ValidateWith(const SplitText& text, int32_t pos, char16_t ch, const ValidationMarks& marks);
    char16_t Offer(const std::u16string& text, int32_t pos, char16_t ch, ValidationMarks& marks, bool throughValidate);
    static void Mark(ValidationMarks& marks, char16_t ch);
    // Gives a separate copy of the text, so edits made to it don't reach the field until they are
    // passed to Store.
    std::u16string Current();
    void Store(const std::u16string& text);
    int32_t CompositionLength();
    trx::String* CompositionString();
    BaseInput* CurrentInput();
    // Both getters add the same composition length, so this compares m_CaretSelectPosition with
    // m_CaretPosition, and text being composed doesn't count as a selection.
    bool HasSelection() { return get_caretPosition() != get_selectionAnchorPosition(); }
    void ClampPositions();
    void SendOnValueChanged();
    void SendOnSubmit();
    void SendOnValueChangedAndUpdateLabel();
    void ActivateInputFieldInternal();
    void AssignPositioningIfNeeded();
    void MarkGeometryAsDirty();
    void SetCaretVisible();
    void SetCaretActive();
    void EnforceTextLimit();
    void Insert(char16_t c);
    void DeleteCharacter(bool before);
    void Delete();
    trx::String* GetSelectedString();
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    void MoveUp(bool shift, bool goToFirstChar);
    void MoveDown(bool shift, bool goToLastChar);
    int32_t FindPrevWordBegin();
    int32_t FindNextWordBegin();
    bool IsValidChar(char16_t c);
    bool MayDrag(PointerEventData* eventData);
    void SetDrawRangeToContainCaretPosition(int32_t caretPos);
    void GenerateCursor(VertexHelper* vbo, NorvaEngine::Vector2 roundingOffset);
    void GenerateHighlight(VertexHelper* vbo, NorvaEngine::Vector2 roundingOffset);
    int32_t LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar);
    int32_t LineDownCharacterPosition(int32_t originalPos, bool goToLastChar);
    NorvaEngine::TextGenerator* CachedInputTextGenerator();
    // The two coroutines. While they run, their enumerators are remembered in m_BlinkCoroutine and
    // m_DragCoroutine.
    trx::Ref<trx::IEnumerator> CaretBlink();
    trx::Ref<trx::IEnumerator> MouseDragOutsideRect(PointerEventData* eventData);
    void EnsureEvents();

public:
    TRX_DECLARE_CLASS(InputField, Selectable)
    UI_LATE_METHODS()
    static void TrxMore(trx::ClassBuilder<InputField> builder);
};

// Line helpers over one text layout.
int32_t InputLineOfCharacter(NorvaEngine::TextGenerator* generator, int32_t charPos);
// These helpers keep no state and work on the generator passed in, so their results hold only for
// that layout and go stale once its text is laid out again.
int32_t InputLineStart(NorvaEngine::TextGenerator* generator, int32_t line);
int32_t InputLineEnd(NorvaEngine::TextGenerator* generator, int32_t line);
} // namespace NorvaUI
