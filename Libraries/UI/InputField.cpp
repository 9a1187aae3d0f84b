/*
 * Implements an editable text field: it holds the whole text, validates what is typed or pasted,
 * and draws a caret or selection beside a label that shows just the part that fits. Physical keys
 * go from KeyPressed through AppendChar to Insert, while a touch keyboard's text is polled in
 * LateUpdate. Either way the new text is stored, listeners are told, UpdateLabel picks the visible
 * window m_DrawStart to m_DrawEnd, and Rebuild later redraws the caret mesh. m_CaretPosition is
 * the selection's anchor and m_CaretSelectPosition its moving end; equal values mean a plain
 * caret. Activation is deferred to LateUpdate, and m_AllowInput is true while editing.
 */
#include "Libraries/UI/InputField.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <iterator>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/InputModules.h"
#include "Libraries/UI/LayoutFitters.h"
#include "Libraries/UI/VertexHelper.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
using NorvaEngine::Color;
using NorvaEngine::RectTransform;
using NorvaEngine::UICharInfo;
using NorvaEngine::UILineInfo;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// A string literal cannot be a template argument, so each name passed to FormerName is a named
// array with static storage. The spelling must stay exact, since these are names looked up as data
// and not identifiers.
constexpr char kFormerText[] = "text";
constexpr char kFormerInputType[] = "inputType";
constexpr char kFormerAsterisk[] = "asteriskChar";
constexpr char kFormerKeyboardType[] = "keyboardType";
constexpr char kFormerHideMobileInput[] = "hideMobileInput";
constexpr char kFormerValidation[] = "validation";
constexpr char kFormerCharacterLimit[] = "characterLimit";
constexpr char kFormerOnSubmit[] = "onSubmit";
constexpr char kFormerMOnSubmit[] = "m_OnSubmit";
constexpr char kFormerEndEdit[] = "m_EndEdit";
constexpr char kFormerOnValueChange[] = "onValueChange";
constexpr char kFormerMOnValueChange[] = "m_OnValueChange";
constexpr char kFormerOnValidateInput[] = "onValidateInput";
constexpr char kFormerSelectionColor[] = "selectionColor";
constexpr char kFormerValue[] = "mValue";

// Line breaks never reach a single-line field's text.
constexpr char16_t kSingleLineRemoved[] = {u'\n', u'\r'};
constexpr char16_t kDecimalPoint = u'.';
constexpr char16_t kApostrophe = u'\'';
// The characters besides letters and digits an address's local part may hold.
constexpr std::u16string_view kEmailSpecialCharacters = u"!#$%&'*+-/=?^_`{|}~";
// These end a word for FindPrevWordBegin and FindNextWordBegin. A hyphen is not among them, so a
// jump passes over "well-known" as one word.
constexpr std::u16string_view kSeparators = u" .,\t\r\n";
constexpr int32_t kCaretHideFlags = 52;
constexpr const char* kCaretSuffix = " Input Caret";
constexpr int32_t kPlatformOwn = 8;

// One slot shared by every field in the process, null until something is copied. It is returned by
// reference so that the setter can write through it.
trx::String*& Clipboard()
{
    static trx::String* s_Clipboard = nullptr;
    return s_Clipboard;
}

// Returns a copy that callers may edit freely, with null read as the empty text.
std::u16string ToU16(trx::String* s)
{
    return s != nullptr ? std::u16string(s->View()) : std::u16string();
}

// The letter tests built on the C library follow the current locale and serve the name rules,
// where accented letters may count. The ASCII tests further down serve the alphanumeric and email
// rules, whose answer must not vary with the locale.
bool IsLetter(char16_t c)
{
    return std::iswalpha(wint_t(c)) != 0;
}
bool IsLower(char16_t c)
{
    return std::iswlower(wint_t(c)) != 0;
}
bool IsUpper(char16_t c)
{
    return std::iswupper(wint_t(c)) != 0;
}
// Accepts just the ten ASCII digits, so digits of other scripts are refused in number fields.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool VectorsDiffer(Vector2 a, Vector2 b)
{
    return a != b;
}
} // namespace

// ---- events ---------------------------------------------------------------------

void InputSubmitEvent::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<InputSubmitEvent, NorvaEngine::ScriptEventOf<trx::String*>>(klass, "SubmitEvent");
}

void InputChangeEvent::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<InputChangeEvent, NorvaEngine::ScriptEventOf<trx::String*>>(klass, "OnChangeEvent");
}

// ---- registration ---------------------------------------------------------------

void InputField::TrxMore(trx::ClassBuilder<InputField> builder)
{
    // Static so that it can be the template argument of ComponentMenu; the same holds for the two
    // obsolete messages.
    static constexpr char kMenuEntry[] = "UI/Input Field";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    static constexpr char kOnValueChange[] = "onValueChange has been renamed to onValueChanged";
    static constexpr char kScreenToLocal[] =
        "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() instead.";
    MarkMembers(builder.GetClass(), "ScreenToLocal", Obsolete<kScreenToLocal>());
    // Fields marked Stored() are the settings and the text. From m_Keyboard down the entries carry
    // no such mark: they are state of the running field, such as coroutine handles and generated
    // meshes. The quoted names are what the fields are known by outside C++, so renaming a member
    // must not change its string.
    builder.Field("m_TextComponent", &InputField::m_TextComponent, trx::kFieldPrivate, {Stored(), FormerName<kFormerText>()})
        .Field("m_Placeholder", &InputField::m_Placeholder, trx::kFieldPrivate, {Stored()})
        .Field("m_ContentType", &InputField::m_ContentType, trx::kFieldPrivate, {Stored()})
        .Field("m_InputType", &InputField::m_InputType, trx::kFieldPrivate, {Stored(), FormerName<kFormerInputType>()})
        .Field("m_AsteriskChar", &InputField::m_AsteriskChar, trx::kFieldPrivate, {Stored(), FormerName<kFormerAsterisk>()})
        .Field("m_KeyboardType", &InputField::m_KeyboardType, trx::kFieldPrivate, {Stored(), FormerName<kFormerKeyboardType>()})
        .Field("m_LineType", &InputField::m_LineType, trx::kFieldPrivate, {Stored()})
        .Field("m_HideMobileInput", &InputField::m_HideMobileInput, trx::kFieldPrivate, {Stored(), FormerName<kFormerHideMobileInput>()})
        .Field("m_CharacterValidation", &InputField::m_CharacterValidation, trx::kFieldPrivate, {Stored(), FormerName<kFormerValidation>()})
        .Field("m_CharacterLimit", &InputField::m_CharacterLimit, trx::kFieldPrivate, {Stored(), FormerName<kFormerCharacterLimit>()})
        .Field("m_OnEndEdit", &InputField::m_OnEndEdit, trx::kFieldPrivate,
               {Stored(), FormerName<kFormerOnSubmit>(), FormerName<kFormerMOnSubmit>(), FormerName<kFormerEndEdit>()})
        .Field("m_OnValueChanged", &InputField::m_OnValueChanged, trx::kFieldPrivate,
               {Stored(), FormerName<kFormerOnValueChange>(), FormerName<kFormerMOnValueChange>()})
        .Field("m_OnValidateInput", &InputField::m_OnValidateInput, trx::kFieldPrivate, {Stored(), FormerName<kFormerOnValidateInput>()})
        .Field("m_CaretColor", &InputField::m_CaretColor, trx::kFieldPrivate, {Stored()})
        .Field("m_CustomCaretColor", &InputField::m_CustomCaretColor, trx::kFieldPrivate, {Stored()})
        .Field("m_SelectionColor", &InputField::m_SelectionColor, trx::kFieldPrivate, {Stored(), FormerName<kFormerSelectionColor>()})
        .Field("m_Text", &InputField::m_Text, trx::kFieldPrivate, {Stored(), FormerName<kFormerValue>()})
        .Field("m_CaretBlinkRate", &InputField::m_CaretBlinkRate, trx::kFieldPrivate, {Stored()})
        .Field("m_CaretWidth", &InputField::m_CaretWidth, trx::kFieldPrivate, {Stored()})
        .Field("m_ReadOnly", &InputField::m_ReadOnly, trx::kFieldPrivate, {Stored()})
        .Field("m_Keyboard", &InputField::m_Keyboard, trx::kFieldPrivate)
        .Field("caretRectTrans", &InputField::caretRectTrans, trx::kFieldPrivate)
        .Field("m_CursorVerts", &InputField::m_CursorVerts, trx::kFieldPrivate)
        .Field("m_InputTextCache", &InputField::m_InputTextCache, trx::kFieldPrivate)
        .Field("m_CachedInputRenderer", &InputField::m_CachedInputRenderer, trx::kFieldPrivate)
        .Field("m_Mesh", &InputField::m_Mesh, trx::kFieldPrivate)
        .Field("m_BlinkCoroutine", &InputField::m_BlinkCoroutine, trx::kFieldPrivate)
        .Field("m_DragCoroutine", &InputField::m_DragCoroutine, trx::kFieldPrivate)
        .Field("m_OriginalText", &InputField::m_OriginalText, trx::kFieldPrivate)
        .Field("m_MarkDirtyAction", &InputField::m_MarkDirtyAction, trx::kFieldPrivate)
        .Field("m_UpdateLabelAction", &InputField::m_UpdateLabelAction, trx::kFieldPrivate)
        .Method("get_onValueChange", &InputField::get_onValueChange, trx::kMethodPublic, {Obsolete<kOnValueChange>()})
        .Method("set_onValueChange", &InputField::set_onValueChange, trx::kMethodPublic, {Obsolete<kOnValueChange>()})
        .Implements<IUpdateSelectedHandler>()
        .Implements<IBeginDragHandler>()
        .Implements<IDragHandler>()
        .Implements<IEndDragHandler>()
        .Implements<IPointerClickHandler>()
        .Implements<ISubmitHandler>()
        .Implements<ICanvasElement>()
        .Implements<ILayoutElement>();
    trx::RegisterClass<ValidateInputHandler>(kUIImageName, "", "OnValidateInput")
        .NestedIn<InputField>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &ValidateInputHandler::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}

// get_onValueChange and set_onValueChange are missing from this list because TrxMore registers
// them itself, together with their obsolete message.
UI_METHODS_OF(InputField, ScreenToLocal, get_textComponent, set_textComponent, get_placeholder, set_placeholder, get_contentType, set_contentType,
              get_lineType, set_lineType, get_inputType, set_inputType, get_keyboardType, set_keyboardType, get_characterValidation,
              set_characterValidation, get_asteriskChar, set_asteriskChar, get_characterLimit, set_characterLimit, get_hideMobileInput,
              set_hideMobileInput, get_readOnly, set_readOnly, get_caretBlinkRate, set_caretBlinkRate, get_caretWidth, set_caretWidth,
              get_caretColor, set_caretColor, get_customCaretColor, set_customCaretColor, get_selectionColor, set_selectionColor,
              get_onEndEdit, set_onEndEdit, get_onValueChanged, set_onValueChanged, get_onValidateInput, set_onValidateInput, get_text,
              set_text, get_isFocused, get_wasCanceled, get_multiLine, get_caretPosition, set_caretPosition, get_selectionAnchorPosition,
              set_selectionAnchorPosition, get_selectionFocusPosition, set_selectionFocusPosition, ActivateInputField,
              DeactivateInputField, SelectAll, MoveTextStart, MoveTextEnd, ForceLabelUpdate, Append, AppendChar, Validate, OnSelect,
              OnDeselect, OnPointerClick, OnPointerDown, OnSubmit, OnBeginDrag, OnDrag, OnEndDrag, OnUpdateSelected, Rebuild,
              get_preferredWidth, get_preferredHeight, LateUpdate, get_clipboard, set_clipboard)

// ---- construction and lifecycle ---------------------------------------------------

void InputField::EnsureEvents()
{
    // Creates just what is missing, so it can run repeatedly without losing listeners or text.
    // Awake, OnEnable and set_text each call it, because a script may set the text before the
    // field has woken. Afterwards m_Text is not null, which the many calls to m_Text->Length()
    // rely on.
    if (m_OnEndEdit == nullptr)
    {
        m_OnEndEdit = trx::New<InputSubmitEvent>();
        m_OnEndEdit->Construct();
    }
    if (m_OnValueChanged == nullptr)
    {
        m_OnValueChanged = trx::New<InputChangeEvent>();
        m_OnValueChanged->Construct();
    }
    if (m_Text == nullptr)
        m_Text = trx::String::Empty();
    if (m_OriginalText == nullptr)
        m_OriginalText = trx::String::Empty();
}

void InputField::Awake()
{
    EnsureEvents();
    Selectable::Awake();
}

void InputField::OnEnable()
{
    EnsureEvents();
    Selectable::OnEnable();
    // The window starts as the whole text; UpdateLabel then narrows it to what fits the label.
    m_DrawStart = 0;
    m_DrawEnd = m_Text->Length();
    if (Alive(m_CachedInputRenderer))
        m_CachedInputRenderer->SetMaterialWithTexture(Graphic::get_defaultGraphicMaterial(), NorvaEngine::Texture2D::get_whiteTexture());
    if (Alive(m_TextComponent))
    {
        // The two delegates are made once and kept, so that OnDisable can unregister the same
        // objects that were registered here, however often the field is switched on and off.
        if (m_MarkDirtyAction == nullptr)
        {
            InputField* self = this;
            m_MarkDirtyAction = trx::MakeClosureDelegate<NorvaEngine::ScriptAction>([self]() { self->MarkGeometryAsDirty(); });
            m_UpdateLabelAction = trx::MakeClosureDelegate<NorvaEngine::ScriptAction>([self]() { self->UpdateLabel(); });
        }
        m_TextComponent->RegisterDirtyVerticesCallback(m_MarkDirtyAction);
        // This makes UpdateLabel run whenever the label's vertices become dirty. UpdateLabel
        // itself sets the label's text, so it guards against being called back with
        // m_PreventFontCallback.
        m_TextComponent->RegisterDirtyVerticesCallback(m_UpdateLabelAction);
        UpdateLabel();
    }
}

void InputField::OnDisable()
{
    // SetCaretActive starts a blink coroutine just when this handle is null, so a leftover handle
    // would keep the caret from blinking after the field is enabled again.
    m_BlinkCoroutine = nullptr;
    DeactivateInputField();
    if (Alive(m_TextComponent) && m_MarkDirtyAction != nullptr)
    {
        m_TextComponent->UnregisterDirtyVerticesCallback(m_MarkDirtyAction);
        m_TextComponent->UnregisterDirtyVerticesCallback(m_UpdateLabelAction);
    }
    // Must come after DeactivateInputField, which ends by registering the field for a graphic
    // rebuild; in the other order a disabled field would stay in the registry.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (Alive(m_CachedInputRenderer))
        m_CachedInputRenderer->Clear();
    if (Alive(m_Mesh))
        NorvaEngine::Object::DestroyImmediate(m_Mesh);
    // Cleared so that the next Rebuild makes a new mesh.
    m_Mesh = nullptr;
    Selectable::OnDisable();
}

void InputField::OnDestroy()
{
    // The layout of the whole text holds native memory of its own.
    if (m_InputTextCache != nullptr)
        m_InputTextCache->Dispose();
    // Cleared after disposal so that CachedInputTextGenerator would create a new generator and not
    // hand out the disposed one.
    m_InputTextCache = nullptr;
    Selectable::OnDestroy();
}

// ---- properties -----------------------------------------------------------------

void InputField::set_contentType(int32_t value)
{
    // Setting the type the field already has returns here, so settings are not reapplied from the
    // preset.
    if (!SetPropertyUtility::SetStruct(m_ContentType, value))
        return;
    // What each content type sets; a line type of -1 keeps the current one.
    struct Preset
    {
        int32_t lineType, inputType, keyboardType, validation;
    };
    // Indexed directly by the content type, so the order of the rows is part of the contract. For
    // example, value 3 picks the DecimalNumber row: a single line, standard input, keyboard type 2
    // and decimal validation.
    static constexpr Preset kPresets[] = {
        {-1, kInputStandard, 0, kValidationNone},                 // Standard
        {-1, kInputAutoCorrect, 0, kValidationNone},              // Autocorrected
        {kSingleLine, kInputStandard, 4, kValidationInteger},     // IntegerNumber
        {kSingleLine, kInputStandard, 2, kValidationDecimal},     // DecimalNumber
        {kSingleLine, kInputStandard, 1, kValidationAlphanumeric}, // Alphanumeric
        {kSingleLine, kInputStandard, 0, kValidationName},        // Name
        {kSingleLine, kInputStandard, 7, kValidationEmailAddress}, // EmailAddress
        {kSingleLine, kInputPassword, 0, kValidationNone},        // Password
        {kSingleLine, kInputPassword, 4, kValidationInteger},     // Pin
    };
    // The new type is already stored at this point. A type without a row, therefore, changes the
    // type but leaves the line, input, keyboard and validation settings as they were.
    if (m_ContentType < 0 || m_ContentType >= int32_t(std::size(kPresets)))
        return;
    const Preset& preset = kPresets[m_ContentType];
    if (preset.lineType >= 0)
        m_LineType = preset.lineType;
    // Written straight to the fields: going through SetPresetOwned would turn the content type
    // just chosen into Custom.
    m_InputType = preset.inputType;
    m_KeyboardType = preset.keyboardType;
    m_CharacterValidation = preset.validation;
}

void InputField::set_lineType(int32_t value)
{
    // Standard and Autocorrected are the two presets that leave the line type open, so changing it
    // keeps them. For the others the line type is part of the preset, and the field becomes
    // Custom.
    if (SetPropertyUtility::SetStruct(m_LineType, value) && m_ContentType != kContentStandard && m_ContentType != kContentAutocorrected)
        m_ContentType = kContentCustom;
}

// A setting a preset owns, changed directly, makes the content type Custom.
void InputField::SetPresetOwned(int32_t& field, int32_t value)
{
    if (SetPropertyUtility::SetStruct(field, value))
        m_ContentType = kContentCustom;
}

void InputField::set_asteriskChar(char16_t value)
{
    // A password label is made of this character, so it has to be built again.
    if (SetPropertyUtility::SetStruct(m_AsteriskChar, value))
        UpdateLabel();
}

void InputField::set_characterLimit(int32_t value)
{
    // Zero means no limit, and a negative value is stored as zero: -5 becomes 0. Text already in
    // the field is not shortened here; the limit is applied as text comes in.
    if (SetPropertyUtility::SetStruct(m_CharacterLimit, std::max(0, value)))
        UpdateLabel();
}

void InputField::set_caretBlinkRate(float value)
{
    // A running blink coroutine reads the rate afresh on each pass. The call is needed for the
    // ends of the range: from 0 to a positive rate it starts the coroutine, and from a positive
    // rate to 0 it makes the caret steadily visible.
    if (SetPropertyUtility::SetStruct(m_CaretBlinkRate, value) && m_AllowInput)
        SetCaretActive();
}

void InputField::set_caretWidth(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_CaretWidth, value))
        MarkGeometryAsDirty();
}

Color InputField::get_caretColor()
{
    // The caret follows the label's colour unless a custom colour is switched on; the stored
    // colour also serves when there is no label to ask.
    if (m_CustomCaretColor || !Alive(m_TextComponent))
        return m_CaretColor;
    return m_TextComponent->get_color();
}

void InputField::set_caretColor(Color value)
{
    if (SetPropertyUtility::SetColor(m_CaretColor, value))
        MarkGeometryAsDirty();
}

void InputField::set_customCaretColor(bool value)
{
    if (SetPropertyUtility::SetStruct(m_CustomCaretColor, value))
        MarkGeometryAsDirty();
}

void InputField::set_selectionColor(Color value)
{
    if (SetPropertyUtility::SetColor(m_SelectionColor, value))
        MarkGeometryAsDirty();
}

void InputField::set_caretPosition(int32_t value)
{
    // Moving both ends to one place drops any selection. Each setter clamps on its own, so an
    // index beyond the text ends up after the last character.
    set_selectionAnchorPosition(value);
    set_selectionFocusPosition(value);
}

void InputField::set_selectionAnchorPosition(int32_t value)
{
    // While an input method is composing, the request is dropped: the unfinished text is shown at
    // m_CaretPosition but is not part of m_Text, and moving the caret would move it in the label.
    if (CompositionLength() != 0)
        return;
    m_CaretPosition = value;
    ClampPositions();
}

void InputField::set_selectionFocusPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretSelectPosition = value;
    ClampPositions();
}

trx::String* InputField::get_clipboard()
{
    return Clipboard() != nullptr ? Clipboard() : trx::String::Empty();
}

void InputField::set_clipboard(trx::String* value)
{
    Clipboard() = value;
}

// ---- text and validation ----------------------------------------------------------

std::u16string InputField::Current()
{
    return ToU16(m_Text);
}

void InputField::Store(const std::u16string& text)
{
    // Points m_Text at a new string and leaves the old one untouched. m_OriginalText may still
    // refer to the old one, and a cancelled edit is restored from it.
    m_Text = trx::String::New(text);
}

void InputField::ClampPositions()
{
    // The length itself is a valid position, the one after the last character: for "abc" the range
    // is 0 to 3. A null text allows just 0.
    const int32_t length = m_Text != nullptr ? m_Text->Length() : 0;
    m_CaretPosition = std::clamp(m_CaretPosition, 0, length);
    m_CaretSelectPosition = std::clamp(m_CaretSelectPosition, 0, length);
}

void InputField::Mark(ValidationMarks& marks, char16_t ch)
{
    // Marks are switched on and not off again. They let ValidateWith know whether a dot, an at
    // sign or an apostrophe already occurs without searching the text for each character, which
    // keeps long pastes cheap.
    marks.dot |= ch == kDecimalPoint;
    marks.at |= ch == u'@';
    marks.apostrophe |= ch == kApostrophe;
}

char16_t InputField::Offer(const std::u16string& text, int32_t pos, char16_t ch, ValidationMarks& marks, bool throughValidate)
{
    char16_t result;
    // A script's validator replaces the built-in rules entirely. Without one, the built-in rules
    // apply if the caller asks for them, and otherwise the character passes unchanged.
    if (m_OnValidateInput != nullptr)
    {
        trx::String* current = trx::String::New(text);
        result = m_OnValidateInput->Invoke(current, pos, ch);
    }
    else if (throughValidate)
    {
        // The part after the caret is empty because callers build their text from left to right
        // and offer each character at its end.
        static const std::u16string s_None;
        result = ValidateWith(SplitText{text, s_None}, pos, ch, marks);
    }
    else
        result = ch;
    // The result is marked and not the offered character, since validation may have changed it;
    // zero stands for a refusal and leaves no mark.
    if (result != 0)
        Mark(marks, result);
    return result;
}

char16_t InputField::Validate(trx::String* text, int32_t pos, char16_t ch)
{
    // For callers that have just a string and no running marks: the marks are rebuilt from the
    // whole text, and the decision is left to ValidateWith.
    const std::u16string current = ToU16(text);
    ValidationMarks marks;
    for (char16_t c : current)
        Mark(marks, c);
    static const std::u16string s_None;
    return ValidateWith(SplitText{current, s_None}, pos, ch, marks);
}

char16_t InputField::ValidateWith(const SplitText& text, int32_t pos, char16_t ch, const ValidationMarks& marks)
{
    // A disabled component does not validate, so scripts can put any character into it.
    if (m_CharacterValidation == kValidationNone || !get_enabled())
        return ch;
    const int32_t length = int32_t(text.size());
    if (m_CharacterValidation == kValidationInteger || m_CharacterValidation == kValidationDecimal)
    {
        // Nothing may go in front of a leading minus: with "-5" and position 0, a "3" is refused.
        // The test stands before the digit test because that one would accept it.
        if (pos == 0 && length > 0 && text[0] == u'-')
            return 0;
        if (IsDigit(ch))
            return ch;
        // A decimal takes one point, so a second one offered to "1.5" is refused; an integer takes
        // none.
        if (ch == u'.')
            return m_CharacterValidation == kValidationDecimal && !marks.dot ? ch : 0;
        if (ch == u'-')
        {
            // The selection ends count as well as pos, because selected text is about to be
            // replaced. With "123" selected from its end to its start, pos is 3 but the focus is
            // 0, and the minus is accepted as the new first character.
            if (pos == 0 || get_selectionAnchorPosition() == 0 || get_selectionFocusPosition() == 0)
                return ch;
        }
        return 0;
    }
    if (m_CharacterValidation == kValidationAlphanumeric)
        return IsDigit(ch) || IsAsciiLetter(ch) ? ch : 0;
    // Both indexes are clamped to the text. When typing at the end of "Jo", pos is 2 and both
    // neighbours come out as "o", the last character. An empty text acts as if a space came before
    // and a line break after, so the first letter counts as the start of a word.
    const char16_t before = length > 0 ? text[size_t(std::clamp(pos, 0, length - 1))] : u' ';
    const char16_t after = length > 0 ? text[size_t(std::clamp(pos + 1, 0, length - 1))] : u'\n';
    if (m_CharacterValidation == kValidationName)
    {
        if (IsLetter(ch))
        {
            // Typing "ann lee" gives "Ann Lee": the first letter and the one after the space are
            // raised. A capital inside a word is lowered, except after an apostrophe, where the
            // letter stays as typed, so "O'Brien" keeps its capital B.
            if (IsLower(ch) && before == u' ')
                return char16_t(std::towupper(wint_t(ch)));
            if (IsUpper(ch) && before != u' ' && before != u'\'')
                return char16_t(std::towlower(wint_t(ch)));
            return ch;
        }
        // Refuses a space at the start, after another space or after an apostrophe. The start is
        // covered because an empty text reports a space as the character before.
        if (ch == u' ')
            return before != u' ' && before != u'\'' && after != u' ' && after != u'\'' ? ch : 0;
        // One apostrophe is allowed in the whole text, tracked by the marks, and it cannot open a
        // word.
        if (ch == u'\'')
            return before != u' ' && before != u'\'' && after != u'\'' && !marks.apostrophe ? ch : 0;
        return 0;
    }
    if (m_CharacterValidation == kValidationEmailAddress)
    {
        // The email rules judge single characters, not whether the address is complete: "a" alone
        // is accepted as text so far.
        if (IsAsciiLetter(ch) || IsDigit(ch))
            return ch;
        if (ch == u'@' && !marks.at)
            return ch;
        // The at sign and the dot are not in this set, so a second "@" falls through to the
        // refusal and a dot reaches its own test.
        if (kEmailSpecialCharacters.find(ch) != std::u16string_view::npos)
            return ch;
        if (ch == u'.')
        {
            const bool afterIsDot = length > 0 && after == u'.';
            // Stops two dots in a row: after "a." another dot finds a dot before it and is
            // refused.
            return before != u'.' && !afterIsDot ? ch : 0;
        }
        return 0;
    }
    return ch;
}

void InputField::set_text(trx::String* value)
{
    EnsureEvents();
    // Setting the same text again raises no event, so a listener that writes the value back does
    // not set off an endless round. Null is treated as empty further down.
    if (value != nullptr && m_Text != nullptr && m_Text->View() == value->View())
        return;
    std::u16string input = ToU16(value);
    if (m_Text->Length() == 0 && input.empty())
        return;
    // Line breaks go before the limit is applied, so they do not use it up: with a limit of 2,
    // "a\nb" becomes "ab".
    if (m_LineType == kSingleLine)
        input.erase(std::remove_if(input.begin(), input.end(),
                                   [](char16_t c) { return c == kSingleLineRemoved[0] || c == kSingleLineRemoved[1]; }),
                    input.end());
    if (m_OnValidateInput == nullptr && m_CharacterValidation == kValidationNone)
    {
        if (m_CharacterLimit > 0 && int32_t(input.size()) > m_CharacterLimit)
            input.resize(size_t(m_CharacterLimit));
        Store(input);
    }
    else
    {
        m_Text = trx::String::Empty();
        // The minus rule accepts a minus when either selection end is 0. Putting both ends at the
        // input's length keeps an old caret at 0 from letting one in mid-number: "1-2" in an
        // integer field becomes "12".
        m_CaretPosition = m_CaretSelectPosition = int32_t(input.size());
        // The limit caps how many characters are offered, not how many are kept: with integer
        // validation and a limit of 3, "a12345" offers "a", "1" and "2" and stores "12".
        const size_t count = m_CharacterLimit > 0 ? std::min(input.size(), size_t(m_CharacterLimit)) : input.size();
        std::u16string built;
        built.reserve(count);
        ValidationMarks marks;
        for (size_t i = 0; i < count; ++i)
        {
            const char16_t c = Offer(built, int32_t(built.size()), input[i], marks, true);
            if (c != 0)
                built.push_back(c);
        }
        Store(built);
    }
    // The touch keyboard must hold the same text, or LateUpdate would see a difference and copy
    // the keyboard's old text back over the new one.
    if ((m_Keyboard != nullptr))
        m_Keyboard->set_text(m_Text);
    const int32_t length = m_Text->Length();
    // Pulls the positions back into a shorter text: with both at 5, going from "hello" to "hi"
    // puts both at 2. If just the focus lies beyond the end, the anchor stays.
    if (m_CaretPosition > length)
        m_CaretPosition = m_CaretSelectPosition = length;
    else if (m_CaretSelectPosition > length)
        m_CaretSelectPosition = length;
    SendOnValueChangedAndUpdateLabel();
}

void InputField::SendOnValueChanged()
{
    if (m_OnValueChanged != nullptr)
        m_OnValueChanged->Invoke(m_Text);
}

void InputField::SendOnSubmit()
{
    // Raised through the end-edit event whenever an interactable field with a label stops editing,
    // whether by submitting, losing the selection or cancelling.
    if (m_OnEndEdit != nullptr)
        m_OnEndEdit->Invoke(m_Text);
}

void InputField::SendOnValueChangedAndUpdateLabel()
{
    // Listeners come first: one of them may set another text, and the label is then built from
    // whatever m_Text finally holds.
    SendOnValueChanged();
    UpdateLabel();
}

// ---- composition and platform ----------------------------------------------------

BaseInput* InputField::CurrentInput()
{
    // Null when there is no live event system or input module, so callers test the result;
    // CompositionString then falls back to the engine's global input.
    EventSystem* system = EventSystem::get_current();
    if (!Alive(system))
        return nullptr;
    BaseInputModule* module = system->get_currentInputModule();
    return Alive(module) ? module->get_input() : nullptr;
}

trx::String* InputField::CompositionString()
{
    BaseInput* input = CurrentInput();
    return Alive(input) ? input->get_compositionString() : NorvaEngine::Input::get_compositionString();
}

int32_t InputField::CompositionLength()
{
    // A read-only field ignores the input method, so its caret and selection can still be moved
    // while something is being composed.
    if (m_ReadOnly)
        return 0;
    trx::String* composition = CompositionString();
    return composition != nullptr ? composition->Length() : 0;
}

bool InputField::ShouldHideMobileInput()
{
    // On the listed platforms the field's own setting decides. Elsewhere the answer is true, and
    // since Rebuild draws the caret just when this returns true, the field draws its own caret
    // there.
    switch (NorvaEngine::Application::get_platform())
    {
    case kPlatformOwn:
    case 11:
    case 23:
    case 31:
        return m_HideMobileInput;
    default:
        return true;
    }
}

bool InputField::ActivateOnSelect()
{
    // Where this is false, being selected does not start editing by itself, but a click or a
    // submit still does.
    return NorvaEngine::Application::get_platform() != 31;
}

bool InputField::UsesKeyboard()
{
    return NorvaEngine::TouchScreenKeyboard::get_isSupported();
}

// ---- activation -------------------------------------------------------------------

void InputField::ActivateInputField()
{
    // Without a font the text cannot be laid out, so there would be no caret positions to edit
    // with.
    if (!Alive(m_TextComponent) || !Alive(m_TextComponent->get_font()) || !IsActive() || !IsInteractable())
        return;
    // The field is still being edited but its keyboard was closed: it is shown again and given the
    // current text, since LateUpdate treats what the keyboard holds as the user's input.
    if (m_AllowInput && (m_Keyboard != nullptr) && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text);
    }
    // Editing does not begin here: LateUpdate picks up the flag and calls
    // ActivateInputFieldInternal. If the field is already being edited, the flag is simply cleared
    // there.
    m_ShouldActivateNextUpdate = true;
}

void InputField::ActivateInputFieldInternal()
{
    EventSystem* system = EventSystem::get_current();
    if (!Alive(system))
        return;
    if (NorvaEngine::Object::op_Inequality(system->get_currentSelectedGameObject(), get_gameObject()))
        system->SetSelected(get_gameObject());
    if (UsesKeyboard())
    {
        BaseInput* input = CurrentInput();
        if (Alive(input) && input->get_touchSupported())
            NorvaEngine::TouchScreenKeyboard::set_hideInput(ShouldHideMobileInput());
        // A password opens the keyboard without autocorrection and with hidden entry; other fields
        // get autocorrection just when their input type asks for it.
        m_Keyboard = m_InputType == kInputPassword
                         ? NorvaEngine::TouchScreenKeyboard::Open(m_Text, m_KeyboardType, false, get_multiLine(), true, false, nullptr)
                         : NorvaEngine::TouchScreenKeyboard::Open(m_Text, m_KeyboardType, m_InputType == kInputAutoCorrect, get_multiLine(),
                                                                  false, false, nullptr);
        MoveTextEnd(false);
    }
    else
    {
        if (BaseInput* input = CurrentInput(); Alive(input))
            input->set_imeCompositionMode(1);
        // With physical keys everything starts out selected, so the first typed character replaces
        // the old text. With a touch keyboard the caret goes to the end instead.
        SelectAll();
    }
    // Must be set before SetCaretVisible, which does nothing while the field is not being edited.
    // The text is remembered next to it so that a cancelled edit can go back to it.
    m_AllowInput = true;
    m_OriginalText = m_Text;
    m_WasCanceled = false;
    SetCaretVisible();
    UpdateLabel();
}

void InputField::DeactivateInputField()
{
    // A second call returns here, so the end-edit event is raised once per edit. The flag is
    // cleared before any listener runs, which also covers a listener that deactivates the field
    // again.
    if (!m_AllowInput)
        return;
    // Lets DoStateTransition pass on the real state again.
    m_HasDoneFocusTransition = false;
    m_AllowInput = false;
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(m_Text->Length() == 0);
    if (Alive(m_TextComponent) && IsInteractable())
    {
        // Restoring goes through set_text so that value listeners hear of it, and it happens
        // before SendOnSubmit so that end-edit listeners receive the original text.
        if (m_WasCanceled)
            set_text(m_OriginalText);
        if ((m_Keyboard != nullptr))
        {
            m_Keyboard->set_active(false);
            // Dropped as well as hidden: MayDrag refuses the pointer as long as a keyboard is
            // held.
            m_Keyboard = nullptr;
        }
        m_CaretPosition = m_CaretSelectPosition = 0;
        SendOnSubmit();
        if (BaseInput* input = CurrentInput(); Alive(input))
            input->set_imeCompositionMode(0);
    }
    // The rebuild finds m_AllowInput false and writes an empty mesh, which removes the caret or
    // highlight from the screen.
    MarkGeometryAsDirty();
}

void InputField::SelectAll()
{
    // The anchor goes to the end and the focus to the start. The visible window follows the focus,
    // so selecting a long text shows its beginning.
    m_CaretPosition = m_Text->Length();
    m_CaretSelectPosition = 0;
}

void InputField::MoveTextStart(bool shift)
{
    // With shift just the focus moves, so the text between it and the anchor becomes the
    // selection.
    if (shift)
        m_CaretSelectPosition = 0;
    else
        m_CaretPosition = m_CaretSelectPosition = 0;
    UpdateLabel();
}

void InputField::MoveTextEnd(bool shift)
{
    const int32_t length = m_Text->Length();
    if (shift)
        m_CaretSelectPosition = length;
    else
        m_CaretPosition = m_CaretSelectPosition = length;
    UpdateLabel();
}

void InputField::LateUpdate()
{
    // The flag is cleared first, so one request leads to at most one activation. The keyboard
    // opened here is first read on a later update.
    if (m_ShouldActivateNextUpdate)
    {
        m_ShouldActivateNextUpdate = false;
        if (!m_AllowInput)
        {
            ActivateInputFieldInternal();
            return;
        }
    }
    // What follows serves touch keyboards; physical keys arrive through KeyPressed.
    if (!UsesKeyboard() || !m_AllowInput)
        return;
    AssignPositioningIfNeeded();
    // Editing goes on but the keyboard is gone, so the edit is closed the same way as when the
    // field loses its selection.
    if (!(m_Keyboard != nullptr))
    {
        OnDeselect(nullptr);
        return;
    }
    // The final text is taken over first and the cancel flag is set next, both before OnDeselect:
    // deactivation reads that flag to decide whether to restore the original text.
    if (m_Keyboard->get_done())
    {
        if (!m_ReadOnly)
            set_text(m_Keyboard->get_text());
        if (m_Keyboard->get_wasCanceled())
            m_WasCanceled = true;
        OnDeselect(nullptr);
        return;
    }
    trx::String* typed = m_Keyboard->get_text();
    const std::u16string keyboardText = ToU16(typed);
    // The keyboard reports its whole text and not single keys, so any difference means validating
    // everything again from the first character.
    if (keyboardText != m_Text->View())
    {
        // A read-only field wins over the keyboard: its own text is written back.
        if (m_ReadOnly)
            m_Keyboard->set_text(m_Text);
        else
        {
            std::u16string built;
            built.reserve(keyboardText.size());
            ValidationMarks marks;
            for (char16_t c : keyboardText)
            {
                // Other line-end characters become a newline here so that the submit test below
                // has one value to look for.
                if (c == u'\r' || c == 3)
                    c = u'\n';
                const char16_t result = Offer(built, int32_t(built.size()), c, marks, m_CharacterValidation != kValidationNone);
                // In this mode a line break ends the edit: from "ab\ncd" the field keeps "ab", and
                // the rest is not looked at.
                if (result == u'\n' && m_LineType == kMultiLineSubmit)
                {
                    Store(built);
                    m_Keyboard->set_text(m_Text);
                    OnDeselect(nullptr);
                    return;
                }
                if (result != 0)
                    built.push_back(result);
            }
            // Here the limit applies to accepted characters, after validation has dropped the
            // others.
            if (m_CharacterLimit > 0 && int32_t(built.size()) > m_CharacterLimit)
                built.resize(size_t(m_CharacterLimit));
            Store(built);
            m_CaretPosition = m_CaretSelectPosition = int32_t(built.size());
            ClampPositions();
            // If validation or the limit changed something, the keyboard must be corrected, or the
            // same difference would be found and reported again on the next update.
            if (built != keyboardText)
                m_Keyboard->set_text(m_Text);
            SendOnValueChangedAndUpdateLabel();
        }
    }
    // The null test is needed again: a listener called just above may have ended the edit, which
    // drops the keyboard.
    if ((m_Keyboard != nullptr) && m_Keyboard->get_done())
    {
        if (m_Keyboard->get_wasCanceled())
            m_WasCanceled = true;
        OnDeselect(nullptr);
    }
}

// ---- handlers ---------------------------------------------------------------------

void InputField::OnSelect(BaseEventData* eventData)
{
    Selectable::OnSelect(eventData);
    if (ActivateOnSelect())
        ActivateInputField();
}

void InputField::OnDeselect(BaseEventData* eventData)
{
    // Deactivation comes first because it clears m_HasDoneFocusTransition; otherwise a state
    // change requested by the base class would be turned into the highlighted state.
    DeactivateInputField();
    Selectable::OnDeselect(eventData);
}

void InputField::OnPointerClick(PointerEventData* eventData)
{
    if (eventData->button == kPointerLeft)
        ActivateInputField();
}

void InputField::OnSubmit(BaseEventData*)
{
    // Submitting on a selected but idle field starts editing; during an edit it is ignored here.
    if (IsActive() && IsInteractable() && !m_AllowInput)
        m_ShouldActivateNextUpdate = true;
}

bool InputField::MayDrag(PointerEventData* eventData)
{
    // Refuses the pointer while a touch keyboard is held. The label test also lets OnPointerDown
    // and OnDrag use m_TextComponent without checking it again.
    return IsActive() && IsInteractable() && eventData->button == kPointerLeft && Alive(m_TextComponent) && !(m_Keyboard != nullptr);
}

void InputField::OnBeginDrag(PointerEventData* eventData)
{
    // Keeps the loop in MouseDragOutsideRect alive; OnEndDrag clears it and so ends the loop.
    if (MayDrag(eventData))
        m_UpdateDrag = true;
}

void InputField::OnEndDrag(PointerEventData* eventData)
{
    if (MayDrag(eventData))
        m_UpdateDrag = false;
}

void InputField::OnPointerDown(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    if (EventSystem* system = EventSystem::get_current(); Alive(system))
        system->SetSelectedGameObject(get_gameObject(), eventData);
    const bool hadFocus = m_AllowInput;
    Selectable::OnPointerDown(eventData);
    // On a touch device a tap on a field without an open keyboard brings it up through OnSelect,
    // and no caret is placed.
    if (UsesKeyboard() && (!(m_Keyboard != nullptr) || !m_Keyboard->get_active()))
    {
        OnSelect(eventData);
        return;
    }
    // The click that gives the field its focus does not place the caret, since activation sets the
    // selection itself. A click in a field already being edited does.
    if (hadFocus)
    {
        Vector2 local;
        RectTransform* rect = m_TextComponent->get_rectTransform();
        NorvaEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, eventData->position, eventData->get_pressEventCamera(), local);
        // The look-up counts from the start of the visible text, so the window's offset is added:
        // with m_DrawStart at 10, a hit on index 3 means position 13.
        m_CaretPosition = m_CaretSelectPosition = GetCharacterIndexFromPosition(local) + m_DrawStart;
        ClampPositions();
    }
    UpdateLabel();
    eventData->Use();
}

void InputField::OnDrag(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    RectTransform* rect = m_TextComponent->get_rectTransform();
    Vector2 local;
    NorvaEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, eventData->position, eventData->get_pressEventCamera(), local);
    // Just the focus follows the pointer; the anchor stays where the button went down.
    m_CaretSelectPosition = GetCharacterIndexFromPosition(local) + m_DrawStart;
    ClampPositions();
    MarkGeometryAsDirty();
    m_DragPositionOutOfBounds =
        !NorvaEngine::RectTransformUtility::RectangleContainsScreenPoint(rect, eventData->position, eventData->get_pressEventCamera());
    // One coroutine at most: the handle is set while it runs. If the pointer leaves the rectangle
    // again in the meantime, the running loop sees it through m_DragPositionOutOfBounds.
    if (m_DragPositionOutOfBounds && m_DragCoroutine == nullptr)
    {
        trx::Ref<trx::IEnumerator> task = MouseDragOutsideRect(eventData);
        // Stored before the start because the coroutine clears the handle as its last act. If it
        // ran to its end inside StartCoroutine, storing afterwards would leave a stale handle and
        // block later drags.
        m_DragCoroutine = task.Get();
        StartCoroutine(m_DragCoroutine);
    }
    eventData->Use();
}

trx::Ref<trx::IEnumerator> InputField::MouseDragOutsideRect(PointerEventData* eventData)
{
    // Keeps extending the selection while the pointer rests outside the label, with no new drag
    // event needed. The position is read from the event data again on each pass.
    while (m_UpdateDrag && m_DragPositionOutOfBounds)
    {
        Vector2 local;
        RectTransform* rect = m_TextComponent->get_rectTransform();
        NorvaEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, eventData->position, eventData->get_pressEventCamera(), local);
        const NorvaEngine::Rect r = rect->get_rect();
        // One line or one character per pass, with shift set so that the anchor stays. A
        // multi-line field scrolls just vertically, a single-line field just sideways.
        if (get_multiLine())
        {
            if (local.y > r.get_yMax())
                MoveUp(true, true);
            else if (local.y < r.get_yMin())
                MoveDown(true, true);
        }
        else if (local.x < r.get_xMin())
            MoveLeft(true, false);
        else if (local.x > r.get_xMax())
            MoveRight(true, false);
        UpdateLabel();
        // At most about 10 lines or 20 characters a second. Unscaled time keeps this working when
        // the game's time is slowed or paused.
        const float delay = get_multiLine() ? 0.1f : 0.05f;
        const float until = NorvaEngine::Time::get_unscaledTime() + delay;
        while (NorvaEngine::Time::get_unscaledTime() < until)
            co_yield nullptr;
    }
    m_DragCoroutine = nullptr;
}

void InputField::OnUpdateSelected(BaseEventData* eventData)
{
    // Key events reach the field through KeyPressed; what the update asks
    // here is only that the event counts as handled while editing.
    if (!m_AllowInput)
        return;
    eventData->Use();
}

void InputField::DoStateTransition(int32_t state, bool instant)
{
    // The first press is passed on as pressed. From then until deactivation each requested state
    // becomes highlighted, so the field keeps looking focused when the pointer leaves it.
    if (m_HasDoneFocusTransition)
        state = kStateHighlighted;
    else if (state == kStatePressed)
        m_HasDoneFocusTransition = true;
    Selectable::DoStateTransition(state, instant);
}

// ---- keys and editing -------------------------------------------------------------

InputField::EditState InputField::KeyPressed(int32_t keyCode, char16_t c, int32_t modifiers)
{
    // On operating system family 1 the Command key triggers shortcuts, elsewhere Control.
    const bool commandKey = NorvaEngine::SystemInfo::get_operatingSystemFamily() == 1 ? (modifiers & kModifierCommand) != 0
                                                                                      : (modifiers & kModifierControl) != 0;
    const bool shift = (modifiers & kModifierShift) != 0;
    const bool alt = (modifiers & kModifierAlt) != 0;
    // Alt is excluded because keyboards with AltGr can report it as Control plus Alt, and such a
    // combination has to type its character and not trigger a shortcut.
    const bool ctrlOnly = commandKey && !alt && !shift;
    // A case that returns has used up the key. A case that breaks leads to the code below the
    // switch, so the letter of a shortcut pressed without the shortcut key is typed as usual.
    switch (keyCode)
    {
    case 8:
        DeleteCharacter(true);
        return kContinue;
    case 127:
        DeleteCharacter(false);
        return kContinue;
    case 278:
        MoveTextStart(shift);
        return kContinue;
    case 279:
        MoveTextEnd(shift);
        return kContinue;
    case 97:
        if (ctrlOnly)
        {
            SelectAll();
            return kContinue;
        }
        break;
    case 99:
        if (ctrlOnly)
        {
            // Copying from a password field puts an empty text on the clipboard, so the hidden
            // text cannot be read by pasting it elsewhere.
            set_clipboard(m_InputType != kInputPassword ? GetSelectedString() : trx::String::Empty());
            return kContinue;
        }
        break;
    case 118:
        if (ctrlOnly)
        {
            Append(get_clipboard());
            return kContinue;
        }
        break;
    case 120:
        if (ctrlOnly)
        {
            // The copy must precede Delete, which removes the selection. Delete raises no event
            // itself, hence the explicit call after it.
            set_clipboard(m_InputType != kInputPassword ? GetSelectedString() : trx::String::Empty());
            Delete();
            SendOnValueChangedAndUpdateLabel();
            return kContinue;
        }
        break;
    case 276:
        MoveLeft(shift, commandKey);
        return kContinue;
    case 275:
        MoveRight(shift, commandKey);
        return kContinue;
    case 273:
        MoveUp(shift, true);
        return kContinue;
    case 274:
        MoveDown(shift, true);
        return kContinue;
    case 13:
    case 271:
        // The enter key finishes the edit except in a field whose line type takes newlines; there
        // it goes on and is inserted as a line break.
        if (m_LineType != kMultiLineNewline)
            return kFinish;
        break;
    case 27:
        // Nothing is restored yet: DeactivateInputField reads the flag and puts the original text
        // back.
        m_WasCanceled = true;
        return kFinish;
    default:
        break;
    }
    // A single-line field swallows tabs and line ends, so they neither enter the text nor reach
    // validation.
    if (m_LineType == kSingleLine && (c == 3 || c == 9 || c == 10 || c == 13))
        return kContinue;
    if (c == 13 || c == 3)
        c = u'\n';
    if (IsValidChar(c))
        AppendChar(c);
    // No character arrived, but the input method's unfinished text may have changed, and the label
    // shows it.
    if (c == 0 && CompositionLength() > 0)
        UpdateLabel();
    return kContinue;
}

bool InputField::IsValidChar(char16_t c)
{
    if (c == 127)
        return false;
    // Tabs and line breaks are accepted before the font is asked, since a font need not have
    // glyphs for them.
    if (c == u'\t' || c == u'\n')
        return true;
    return Alive(m_TextComponent) && Alive(m_TextComponent->get_font()) && m_TextComponent->get_font()->HasCharacter(c);
}

void InputField::Append(trx::String* input)
{
    if (m_ReadOnly || UsesKeyboard() || input == nullptr)
        return;
    const std::u16string_view added = input->View();
    // A script's validator is given the field's current text and position, so each character has
    // to be inserted before the next is offered. Control characters other than tab and line ends
    // are skipped.
    if (m_OnValidateInput != nullptr)
    {
        for (char16_t c : added)
            if (c >= u' ' || c == u'\t' || c == u'\r' || c == u'\n')
                AppendChar(c);
        return;
    }
    // A paste is inserted in one step: the text before the caret grows while
    // the rest waits, so its cost follows its length and listeners hear the
    // result once.
    Delete();
    // Read after the selection has been removed, so the caret already stands where the pasted text
    // goes.
    const std::u16string text = Current();
    const size_t at = size_t(std::clamp(m_CaretPosition, 0, int32_t(text.size())));
    std::u16string head = text.substr(0, at);
    const std::u16string tail = text.substr(at);
    // Filled from the text on both sides of the caret, so pasting ".5" into a decimal that already
    // has a point drops the new point wherever the old one stands.
    ValidationMarks marks;
    for (char16_t c : text)
        Mark(marks, c);
    const size_t headStart = head.size();
    for (char16_t c : added)
    {
        if (c < u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            continue;
        // The waiting tail counts too: with a limit of 5, "ab" before and "cd" after the caret,
        // one more character is taken and the rest of the paste is ignored.
        if (m_CharacterLimit > 0 && head.size() + tail.size() >= size_t(m_CharacterLimit))
            break;
        const char16_t result =
            m_CharacterValidation != kValidationNone ? ValidateWith(SplitText{head, tail}, int32_t(head.size()), c, marks) : c;
        if (result == 0)
            continue;
        Mark(marks, result);
        head.push_back(result);
    }
    if (head.size() == headStart)
        return;
    Store(head + tail);
    // The caret ends up after the pasted text and before the old tail.
    m_CaretPosition = m_CaretSelectPosition = int32_t(head.size());
    ClampPositions();
    SendOnValueChangedAndUpdateLabel();
}

void InputField::AppendChar(char16_t input)
{
    // With a touch keyboard the text comes from LateUpdate, so single characters are not taken
    // here.
    if (m_ReadOnly || UsesKeyboard())
        return;
    // Either validator may return another character, such as a capital, and zero to refuse. The
    // built-in rules are not consulted when a script's validator is set.
    if (m_OnValidateInput != nullptr)
        input = m_OnValidateInput->Invoke(m_Text, get_selectionAnchorPosition(), input);
    else if (m_CharacterValidation != kValidationNone)
        input = Validate(m_Text, get_selectionAnchorPosition(), input);
    if (input == 0)
        return;
    Insert(input);
}

void InputField::Delete()
{
    // Changes the text silently: telling listeners and refreshing the label is left to the caller,
    // so that replacing a selection is not reported as two separate edits.
    if (m_ReadOnly || !HasSelection())
        return;
    const int32_t anchor = get_selectionAnchorPosition();
    const int32_t focus = get_caretPosition();
    std::u16string text = Current();
    // Clamped because erase throws when its start lies beyond the text.
    const int32_t low = std::clamp(std::min(anchor, focus), 0, int32_t(text.size()));
    const int32_t high = std::clamp(std::max(anchor, focus), 0, int32_t(text.size()));
    text.erase(size_t(low), size_t(high - low));
    Store(text);
    // Both ends meet at the lower one. In "abcdef" with anchor 1 and focus 4, "bcd" is removed,
    // "aef" stays and the focus moves to 1; with the ends swapped it is the anchor that moves.
    if (anchor < focus)
        m_CaretSelectPosition = anchor;
    else
        m_CaretPosition = focus;
    ClampPositions();
}

// Backspace removes the character before the caret and moves the caret
// back; forward delete removes the one after it. Either removes the
// selection instead when there is one, and does nothing at its end of the text.
void InputField::DeleteCharacter(bool before)
{
    if (m_ReadOnly)
        return;
    if (HasSelection())
        Delete();
    else
    {
        const int32_t anchor = get_selectionAnchorPosition();
        // With the caret at 2 in "abc", backspace removes index 1 and leaves "ac" with the caret
        // at 1; forward delete removes index 2 and leaves "ab" with the caret still at 2.
        const int32_t at = before ? anchor - 1 : anchor;
        if (at < 0 || at >= m_Text->Length())
            return;
        std::u16string text = Current();
        text.erase(size_t(at), 1);
        Store(text);
        if (before)
            m_CaretPosition = m_CaretSelectPosition = at;
        ClampPositions();
    }
    SendOnValueChangedAndUpdateLabel();
}

void InputField::Insert(char16_t c)
{
    if (m_ReadOnly)
        return;
    // A full field takes nothing: typing over a selection then only removes it.
    const bool full = m_CharacterLimit > 0 && m_Text->Length() >= m_CharacterLimit;
    Delete();
    if (full || (m_CharacterLimit > 0 && m_Text->Length() >= m_CharacterLimit))
        return;
    std::u16string text = Current();
    // Delete has already moved the caret to the lower end of a removed selection, so the new
    // character takes the selection's place.
    const size_t at = size_t(std::clamp(m_CaretPosition, 0, int32_t(text.size())));
    text.insert(at, 1, c);
    Store(text);
    m_CaretPosition = m_CaretSelectPosition = get_selectionAnchorPosition() + 1;
    ClampPositions();
    SendOnValueChanged();
    UpdateLabel();
}

trx::String* InputField::GetSelectedString()
{
    if (!HasSelection())
        return trx::String::Empty();
    const std::u16string text = Current();
    const int32_t length = int32_t(text.size());
    // Sorting the ends makes a selection dragged backwards give the same text as one dragged
    // forwards.
    const int32_t low = std::clamp(std::min(get_caretPosition(), get_selectionAnchorPosition()), 0, length);
    const int32_t high = std::clamp(std::max(get_caretPosition(), get_selectionAnchorPosition()), 0, length);
    return trx::String::New(std::u16string_view(text).substr(size_t(low), size_t(high - low)));
}

int32_t InputField::FindPrevWordBegin()
{
    const int32_t focus = get_caretPosition();
    // The search starts two characters back so that a separator right before the caret does not
    // stop it at once. In "one two", position 7 leads to 4, and position 4 leads on to 0.
    if (focus - 2 < 0)
        return 0;
    const std::u16string_view text = m_Text->View();
    for (int32_t i = std::min(focus - 2, int32_t(text.size()) - 1); i >= 0; --i)
        if (kSeparators.find(text[size_t(i)]) != std::u16string_view::npos)
            return i + 1;
    return 0;
}

int32_t InputField::FindNextWordBegin()
{
    const int32_t focus = get_caretPosition();
    const std::u16string_view text = m_Text->View();
    // Mirrors the backward search and returns the position after the next separator: in "one two",
    // 0 leads to 4, and 4 leads to the end at 7.
    if (focus + 1 >= int32_t(text.size()))
        return int32_t(text.size());
    for (size_t i = size_t(focus + 1); i < text.size(); ++i)
        if (kSeparators.find(text[i]) != std::u16string_view::npos)
            return int32_t(i) + 1;
    return int32_t(text.size());
}

void InputField::MoveLeft(bool shift, bool ctrl)
{
    // Without shift, a selection collapses to its left end and the caret does not move any
    // further: a selection from 2 to 5 leaves it at 2.
    if (HasSelection() && !shift)
    {
        m_CaretPosition = m_CaretSelectPosition = std::min(get_caretPosition(), get_selectionAnchorPosition());
        ClampPositions();
        return;
    }
    // At the start of the text this gives -1, which ClampPositions turns back into 0.
    const int32_t position = ctrl ? FindPrevWordBegin() : get_caretPosition() - 1;
    m_CaretSelectPosition = position;
    if (!shift)
        m_CaretPosition = m_CaretSelectPosition;
    ClampPositions();
}

void InputField::MoveRight(bool shift, bool ctrl)
{
    // Mirrors MoveLeft: the same selection from 2 to 5 leaves the caret at 5.
    if (HasSelection() && !shift)
    {
        m_CaretPosition = m_CaretSelectPosition = std::max(get_caretPosition(), get_selectionAnchorPosition());
        ClampPositions();
        return;
    }
    const int32_t position = ctrl ? FindNextWordBegin() : get_caretPosition() + 1;
    m_CaretSelectPosition = position;
    if (!shift)
        m_CaretPosition = m_CaretSelectPosition;
    ClampPositions();
}

void InputField::MoveUp(bool shift, bool goToFirstChar)
{
    // Unlike the sideways moves, this collapses the selection and then still moves one line up
    // from its lower end.
    if (HasSelection() && !shift)
        m_CaretPosition = m_CaretSelectPosition = std::min(get_caretPosition(), get_selectionAnchorPosition());
    // A single-line field has no line above, so the caret goes to the start of the text; MoveDown
    // sends it to the end.
    const int32_t position = get_multiLine() ? LineUpCharacterPosition(get_caretPosition(), goToFirstChar) : 0;
    m_CaretSelectPosition = position;
    if (!shift)
        m_CaretPosition = m_CaretSelectPosition;
    ClampPositions();
}

void InputField::MoveDown(bool shift, bool goToLastChar)
{
    if (HasSelection() && !shift)
        m_CaretPosition = m_CaretSelectPosition = std::max(get_caretPosition(), get_selectionAnchorPosition());
    const int32_t position = get_multiLine() ? LineDownCharacterPosition(get_caretPosition(), goToLastChar) : m_Text->Length();
    m_CaretSelectPosition = position;
    if (!shift)
        m_CaretPosition = m_CaretSelectPosition;
    ClampPositions();
}

// ---- layout look-ups ----------------------------------------------------------------

int32_t InputLineOfCharacter(NorvaEngine::TextGenerator* generator, int32_t charPos)
{
    trx::List<UILineInfo>* lines = generator->get_lines();
    const int32_t count = lines->get_Count();
    for (int32_t i = 0; i < count - 1; ++i)
        if (lines->get_Item(i + 1).startCharIdx > charPos)
            return i;
    return std::max(0, count - 1);
}

int32_t InputLineStart(NorvaEngine::TextGenerator* generator, int32_t line)
{
    trx::List<UILineInfo>* lines = generator->get_lines();
    const int32_t count = lines->get_Count();
    if (count == 0)
        return 0;
    return lines->get_Item(std::clamp(line, 0, count - 1)).startCharIdx;
}

int32_t InputLineEnd(NorvaEngine::TextGenerator* generator, int32_t line)
{
    trx::List<UILineInfo>* lines = generator->get_lines();
    line = std::max(line, 0);
    // For every line but the last this is the index of the line's last character: if the next line
    // starts at 6, the end is 5. For the last line it is the visible character count, one past its
    // final character.
    if (line + 1 < lines->get_Count())
        return lines->get_Item(line + 1).startCharIdx - 1;
    return generator->get_characterCountVisible();
}

NorvaEngine::TextGenerator* InputField::CachedInputTextGenerator()
{
    // Separate from the label's own generator: this one lays out the whole text, while the label's
    // knows just the visible part. UpdateLabel fills it, so the line look-ups reflect the last
    // update.
    if (m_InputTextCache == nullptr)
    {
        m_InputTextCache = trx::New<NorvaEngine::TextGenerator>();
        m_InputTextCache->Construct();
    }
    return m_InputTextCache;
}

int32_t InputField::LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar)
{
    NorvaEngine::TextGenerator* generator = CachedInputTextGenerator();
    // The position has no laid-out character to read a horizontal position from.
    if (originalPos >= generator->get_characterCount())
        return 0;
    trx::List<UICharInfo>* characters = generator->get_characters();
    const int32_t line = InputLineOfCharacter(generator, originalPos);
    if (line <= 0)
        return goToFirstChar ? 0 : originalPos;
    const float x = characters->get_Item(originalPos).cursorPos.x;
    // The last character of the line above. The loop takes the first character there that is not
    // left of the old caret, and a shorter line yields this index, so the caret lands at its end.
    const int32_t stop = InputLineStart(generator, line) - 1;
    for (int32_t i = InputLineStart(generator, line - 1); i < stop; ++i)
        if (characters->get_Item(i).cursorPos.x >= x)
            return i;
    return stop;
}

int32_t InputField::LineDownCharacterPosition(int32_t originalPos, bool goToLastChar)
{
    NorvaEngine::TextGenerator* generator = CachedInputTextGenerator();
    if (originalPos >= generator->get_characterCountVisible())
        return m_Text->Length();
    trx::List<UICharInfo>* characters = generator->get_characters();
    const int32_t line = InputLineOfCharacter(generator, originalPos);
    // There is no line below, so the caret goes to the end of the text or stays, as the caller
    // chose.
    if (line + 1 >= generator->get_lineCount())
        return goToLastChar ? m_Text->Length() : originalPos;
    const float x = characters->get_Item(originalPos).cursorPos.x;
    // The same search as for the line above, with the end of the lower line as the fallback.
    const int32_t end = InputLineEnd(generator, line + 1);
    for (int32_t i = InputLineStart(generator, line + 1); i < end; ++i)
        if (characters->get_Item(i).cursorPos.x >= x)
            return i;
    return end;
}

int32_t InputField::GetCharacterIndexFromPosition(Vector2 pos)
{
    // The label's own generator is used because the pointer hits what is shown. The index returned
    // is therefore relative to m_DrawStart, and callers add it.
    NorvaEngine::TextGenerator* generator = m_TextComponent->get_cachedTextGenerator();
    trx::List<UILineInfo>* lines = generator->get_lines();
    const int32_t lineCount = lines->get_Count();
    if (lineCount == 0)
        return 0;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    int32_t line = 0;
    if (get_multiLine())
    {
        // The generator measures in pixels and the point is in the label's units, hence the
        // factor. Heights grow upwards, so later lines have smaller values.
        const float y = pos.y * ppu;
        float lastBottom = 0.0f;
        // Stays at this value if the point is below every line, and the visible character count is
        // returned further down.
        line = lineCount;
        for (int32_t i = 0; i < lineCount; ++i)
        {
            const UILineInfo info = lines->get_Item(i);
            const float top = info.topY;
            const float bottom = top - float(info.height);
            if (y > top)
            {
                // The point is in the gap above this line, and the nearer line wins. With the
                // previous bottom at 80 and this top at 76 the middle is 78: 79 belongs to the
                // line before, 77 to this one. Above the first line this can give -1, which leads
                // to index 0.
                line = y > top - 0.5f * (top - lastBottom) ? i - 1 : i;
                break;
            }
            if (y > bottom)
            {
                line = i;
                break;
            }
            lastBottom = bottom;
        }
    }
    if (line < 0)
        return 0;
    if (line >= lineCount)
        return generator->get_characterCountVisible();
    trx::List<UICharInfo>* characters = generator->get_characters();
    const int32_t start = InputLineStart(generator, line);
    const int32_t end = InputLineEnd(generator, line);
    const int32_t visible = generator->get_characterCountVisible();
    for (int32_t i = start; i < end && i < visible; ++i)
    {
        const UICharInfo info = characters->get_Item(i);
        const float left = info.cursorPos.x / ppu;
        const float right = (info.cursorPos.x + info.charWidth) / ppu;
        // Compares the distances to the two edges of the character. For one that spans 10 to 20, a
        // click at 14 puts the caret before it, and a click at 16 moves on to the next character.
        if ((pos.x - left) * (pos.x - left) < (right - pos.x) * (right - pos.x))
            return i;
    }
    return end;
}

// ---- label and visible window -------------------------------------------------------

// The label's local point under a screen point; kept for scripts written
// against it (the rectangle utility answers the same question).
NorvaEngine::Vector2 InputField::ScreenToLocal(NorvaEngine::Vector2 screen)
{
    NorvaEngine::Canvas* canvas = Alive(m_TextComponent) ? m_TextComponent->get_canvas() : nullptr;
    // Without a canvas there is nothing to convert with, and the point is returned unchanged.
    if (!Alive(canvas))
        return screen;
    NorvaEngine::Transform* label = m_TextComponent->get_transform();
    NorvaEngine::Vector3 local{0.0f, 0.0f, 0.0f};
    // In this mode the screen point is used directly as a world position. Otherwise a ray from the
    // canvas's camera is met with the label's plane, and without a camera the result is the
    // origin.
    if (canvas->get_renderMode() == 0)
        local = label->InverseTransformPoint({screen.x, screen.y, 0.0f});
    else if (NorvaEngine::Camera* camera = canvas->get_worldCamera(); Alive(camera))
    {
        const NorvaEngine::Ray ray = NorvaEngine::RectTransformUtility::ScreenPointToRay(camera, screen);
        const NorvaEngine::Plane plane = NorvaEngine::Plane::Make(label->get_forward(), label->get_position());
        float enter = 0.0f;
        plane.IntersectRay(ray, enter);
        local = label->InverseTransformPoint(ray.PointAt(enter));
    }
    return {local.x, local.y};
}

void InputField::UpdateLabel()
{
    if (!Alive(m_TextComponent) || !Alive(m_TextComponent->get_font()) || m_PreventFontCallback)
        return;
    // Setting the label's text can call this method again through the dirty callback registered in
    // OnEnable. The flag stops that, and nothing between here and its reset returns early.
    m_PreventFontCallback = true;
    std::u16string fullText = Current();
    if (trx::String* composition = CompositionString(); composition != nullptr && composition->Length() > 0 && !m_ReadOnly)
    {
        // Unfinished input method text is shown at the caret but not stored, so listeners do not
        // see it until it arrives as characters.
        const size_t at = size_t(std::clamp(m_CaretPosition, 0, int32_t(fullText.size())));
        fullText.insert(at, composition->View());
    }
    // The mask has one character for each real one, so caret positions mean the same in the label
    // as in the text.
    std::u16string label = m_InputType == kInputPassword ? std::u16string(fullText.size(), m_AsteriskChar) : fullText;
    // Judged by the text including the composition, so the placeholder disappears as soon as
    // composing begins.
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(fullText.empty());
    // An idle field forgets how far it was scrolled.
    if (!m_AllowInput)
    {
        m_DrawStart = 0;
        m_DrawEnd = m_Text->Length();
    }
    if (!fullText.empty())
    {
        const Vector2 extents = m_TextComponent->get_rectTransform()->get_rect().get_size();
        NorvaEngine::TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(extents);
        // Text beyond the rectangle must be laid out too, because the scrolling needs the lines
        // and widths of the parts that do not fit.
        settings.generateOutOfBounds = true;
        CachedInputTextGenerator()->PopulateWithErrors(trx::String::New(label), settings, get_gameObject());
        // Has to follow the layout, whose lines and widths it reads, and precede the cut below,
        // which uses the window it sets.
        SetDrawRangeToContainCaretPosition(get_caretPosition());
        const int32_t length = int32_t(label.size());
        const int32_t start = std::clamp(m_DrawStart, 0, length);
        // The window may still date from a longer text, and substr throws if its start lies beyond
        // the end.
        const int32_t end = std::clamp(std::min(m_DrawEnd, length), start, length);
        label = label.substr(size_t(start), size_t(end - start));
        // Restarts the blinking with the caret shown, so it stays in sight while the user types.
        SetCaretVisible();
    }
    m_TextComponent->set_text(trx::String::New(label));
    MarkGeometryAsDirty();
    m_PreventFontCallback = false;
}

void InputField::SetDrawRangeToContainCaretPosition(int32_t caretPos)
{
    NorvaEngine::TextGenerator* generator = CachedInputTextGenerator();
    if (generator->get_lineCount() <= 0)
        return;
    const Vector2 extents = generator->get_rectExtents().get_size();
    if (get_multiLine())
    {
        trx::List<UILineInfo>* lines = generator->get_lines();
        const int32_t lineCount = lines->get_Count();
        const int32_t caretLine = InputLineOfCharacter(generator, caretPos);
        if (caretPos > m_DrawEnd)
        {
            m_DrawEnd = InputLineEnd(generator, caretLine);
            const float bottom = lines->get_Item(caretLine).topY - float(lines->get_Item(caretLine).height);
            int32_t startLine = caretLine;
            while (startLine > 0 && lines->get_Item(startLine - 1).topY - bottom <= extents.y)
                --startLine;
            m_DrawStart = InputLineStart(generator, startLine);
        }
        else
        {
            // The caret is above the window, so its line becomes the first. A caret inside leaves
            // the start alone, and just the end is worked out again.
            if (caretPos < m_DrawStart)
                m_DrawStart = InputLineStart(generator, caretLine);
            int32_t startLine = InputLineOfCharacter(generator, m_DrawStart);
            int32_t endLine = startLine;
            const float top = lines->get_Item(startLine).topY;
            float bottom = top - float(lines->get_Item(startLine).height);
            while (endLine < lineCount - 1)
            {
                const UILineInfo next = lines->get_Item(endLine + 1);
                bottom = next.topY - float(next.height);
                if (top - bottom > extents.y)
                    break;
                ++endLine;
            }
            m_DrawEnd = InputLineEnd(generator, endLine);
            // Fills room left after the last line, for instance when lines at the end were
            // deleted. If the loop above stopped at a line that did not fit, bottom is that line's
            // and nothing is added here.
            while (startLine > 0 && lines->get_Item(startLine - 1).topY - bottom <= extents.y)
                --startLine;
            m_DrawStart = InputLineStart(generator, startLine);
        }
        return;
    }
    trx::List<UICharInfo>* characters = generator->get_characters();
    const int32_t visible = generator->get_characterCountVisible();
    m_DrawEnd = std::min(m_DrawEnd, visible);
    float width = 0.0f;
    // The caret is right of the window, so the window ends at the caret and grows leftwards. With
    // a width of 35, characters 10 wide and the caret at 8, characters 7, 6 and 5 fit and the
    // window starts at 5.
    if (caretPos > m_DrawEnd || (caretPos == m_DrawEnd && m_DrawStart > 0))
    {
        m_DrawEnd = std::min(caretPos, visible);
        m_DrawStart = 0;
        for (int32_t i = m_DrawEnd - 1; i >= 0; --i)
        {
            const float w = characters->get_Item(i).charWidth;
            if (width + w > extents.x)
            {
                m_DrawStart = i + 1;
                break;
            }
            width += w;
        }
    }
    else
    {
        // The start stays unless the caret is left of it, in which case it moves to the caret. The
        // end is then built up again from the start.
        m_DrawStart = std::clamp(std::min(m_DrawStart, caretPos), 0, std::max(0, visible));
        m_DrawEnd = m_DrawStart;
    }
    // Uses up the remaining width to the right. After the first branch, width already holds the
    // characters before the caret, so the total still stays within the rectangle.
    while (m_DrawEnd < visible)
    {
        width += characters->get_Item(m_DrawEnd).charWidth;
        if (width > extents.x)
            break;
        ++m_DrawEnd;
    }
}

// ---- caret --------------------------------------------------------------------------

void InputField::MarkGeometryAsDirty()
{
    // Just queues the field; the mesh is built when the canvas update calls Rebuild.
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void InputField::SetCaretVisible()
{
    if (!m_AllowInput)
        return;
    m_CaretVisible = true;
    // The blink phase is counted from here, so the caret is shown for the first half of a period.
    m_BlinkStartTime = NorvaEngine::Time::get_unscaledTime();
    SetCaretActive();
}

void InputField::SetCaretActive()
{
    if (!m_AllowInput)
        return;
    // A rate of zero or less means a steady caret and needs no coroutine.
    if (m_CaretBlinkRate > 0.0f)
    {
        if (m_BlinkCoroutine == nullptr)
        {
            trx::Ref<trx::IEnumerator> task = CaretBlink();
            // Stored before the start, as with the drag coroutine, because the coroutine clears
            // the handle itself when it ends.
            m_BlinkCoroutine = task.Get();
            StartCoroutine(m_BlinkCoroutine);
        }
    }
    else
        m_CaretVisible = true;
}

trx::Ref<trx::IEnumerator> InputField::CaretBlink()
{
    m_CaretVisible = true;
    co_yield nullptr;
    while (m_AllowInput && m_CaretBlinkRate > 0.0f)
    {
        // At a rate of 2 the period is 0.5 seconds and the caret shows for the first 0.25 of it:
        // 0.6 seconds after the start the remainder is 0.1, so it is visible. The rate is read on
        // each pass, so changes apply at once.
        const float period = 1.0f / m_CaretBlinkRate;
        const bool visible = std::fmod(NorvaEngine::Time::get_unscaledTime() - m_BlinkStartTime, period) < period * 0.5f;
        if (m_CaretVisible != visible)
        {
            m_CaretVisible = visible;
            // With a selection the highlight is drawn and no caret, so blinking changes nothing on
            // screen.
            if (!HasSelection())
                MarkGeometryAsDirty();
        }
        co_yield nullptr;
    }
    m_BlinkCoroutine = nullptr;
}

void InputField::AssignPositioningIfNeeded()
{
    if (!Alive(m_TextComponent) || !Alive(caretRectTrans))
        return;
    RectTransform* text = m_TextComponent->get_rectTransform();
    RectTransform* caret = caretRectTrans;
    // LateUpdate can call this on every update, so the rectangle is written just when something
    // differs, which avoids needless transform changes.
    if (caret->get_localPosition() != text->get_localPosition() ||
        caret->get_localRotation() != text->get_localRotation() ||
        caret->get_localScale() != text->get_localScale() ||
        VectorsDiffer(caret->get_anchorMin(), text->get_anchorMin()) || VectorsDiffer(caret->get_anchorMax(), text->get_anchorMax()) ||
        VectorsDiffer(caret->get_anchoredPosition(), text->get_anchoredPosition()) ||
        VectorsDiffer(caret->get_sizeDelta(), text->get_sizeDelta()) || VectorsDiffer(caret->get_pivot(), text->get_pivot()))
    {
        caret->set_localPosition(text->get_localPosition());
        caret->set_localRotation(text->get_localRotation());
        caret->set_localScale(text->get_localScale());
        caret->set_anchorMin(text->get_anchorMin());
        caret->set_anchorMax(text->get_anchorMax());
        caret->set_anchoredPosition(text->get_anchoredPosition());
        caret->set_sizeDelta(text->get_sizeDelta());
        caret->set_pivot(text->get_pivot());
    }
}

void InputField::Rebuild(int32_t phase)
{
    // The caret is drawn in the last phase before rendering, and just where the field shows its
    // own input.
    if (phase != kLatePreRender || !ShouldHideMobileInput())
        return;
    // The caret's object is made on the first rebuild that needs it and then reused, also after
    // the field has been disabled and enabled.
    if (!Alive(m_CachedInputRenderer) && Alive(m_TextComponent))
    {
        auto* caret = trx::New<NorvaEngine::GameObject>();
        caret->ConstructWithName(trx::String::FromUtf8(trx::ToUtf8(get_gameObject()->get_name()) + kCaretSuffix));
        caret->set_hideFlags(kCaretHideFlags);
        caret->set_layer(get_gameObject()->get_layer());
        caretRectTrans = static_cast<RectTransform*>(caret->AddComponent(TypeOf<RectTransform>()));
        m_CachedInputRenderer = static_cast<NorvaEngine::CanvasRenderer*>(caret->AddComponent(TypeOf<NorvaEngine::CanvasRenderer>()));
        m_CachedInputRenderer->SetMaterialWithTexture(Graphic::get_defaultGraphicMaterial(), NorvaEngine::Texture2D::get_whiteTexture());
        // Keeps a layout group on the shared parent from giving the caret a place of its own.
        if (auto* element = static_cast<LayoutElement*>(caret->AddComponent(TypeOf<LayoutElement>())))
            element->set_ignoreLayout(true);
        // The caret must share the label's parent, since AssignPositioningIfNeeded copies local
        // values that mean the same place just under the same parent.
        caretRectTrans->SetParentKeeping(m_TextComponent->get_transform()->get_parent(), false);
        // Siblings are drawn in order, so being first puts the highlight behind the text.
        caretRectTrans->SetAsFirstSibling();
        AssignPositioningIfNeeded();
    }
    if (!Alive(m_CachedInputRenderer))
        return;
    if (!Alive(m_Mesh))
    {
        m_Mesh = trx::New<NorvaEngine::Mesh>();
        m_Mesh->Construct();
    }
    VertexHelper* helper = VertexHelper::New();
    GenerateCaretMesh(helper);
    helper->FillMesh(m_Mesh);
    helper->Dispose();
    m_CachedInputRenderer->SetMesh(m_Mesh);
}

void InputField::GenerateCaretMesh(VertexHelper* vbo)
{
    // When the field is not being edited the helper stays empty, and filling the mesh from it
    // erases the old caret.
    vbo->Clear();
    if (!m_AllowInput || !Alive(m_TextComponent))
        return;
    const Vector2 rounding = m_TextComponent->PixelAdjustPoint(Vector2{0.0f, 0.0f});
    if (!HasSelection())
        GenerateCursor(vbo, rounding);
    else
        GenerateHighlight(vbo, rounding);
}

void InputField::GenerateCursor(VertexHelper* vbo, Vector2 rounding)
{
    if (!m_CaretVisible)
        return;
    // Created once and reused: the texture coordinates stay fixed, and each draw writes just
    // colour and position.
    if (m_CursorVerts == nullptr)
    {
        m_CursorVerts = trx::Array<NorvaEngine::UIVertex>::New(4);
        for (int64_t i = 0; i < 4; ++i)
        {
            (*m_CursorVerts)[i] = NorvaEngine::UIVertex::simpleVert;
            (*m_CursorVerts)[i].uv0 = Vector2{0.0f, 0.0f};
        }
    }
    // The label holds text from m_DrawStart on, so the caret's index is shifted to match; a caret
    // left of the window is drawn at its start.
    const int32_t index = std::max(0, get_selectionAnchorPosition() - m_DrawStart);
    NorvaEngine::TextGenerator* generator = m_TextComponent->get_cachedTextGenerator();
    if (generator == nullptr || generator->get_lineCount() == 0)
        return;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    trx::List<UICharInfo>* characters = generator->get_characters();
    float x = index < characters->get_Count() ? characters->get_Item(index).cursorPos.x : 0.0f;
    x /= ppu;
    const float xMax = m_TextComponent->get_rectTransform()->get_rect().get_xMax();
    // Holds the caret at the label's right edge when the text runs past it.
    if (x > xMax)
        x = xMax;
    const UILineInfo line = generator->get_lines()->get_Item(InputLineOfCharacter(generator, index));
    const float top = line.topY / ppu;
    const float height = float(line.height) / ppu;
    const NorvaEngine::Color32 color = NorvaEngine::Color32::FromColor(get_caretColor());
    const float width = float(m_CaretWidth);
    // Counter-clockwise from the lower left, and the caret's width extends to the right of its
    // position.
    const Vector2 corners[4] = {{x, top - height}, {x + width, top - height}, {x + width, top}, {x, top}};
    for (int64_t i = 0; i < 4; ++i)
    {
        (*m_CursorVerts)[i].color = color;
        (*m_CursorVerts)[i].position = Vector3{corners[i].x + rounding.x, corners[i].y + rounding.y, 0.0f};
    }
    vbo->AddUIVertexQuad(m_CursorVerts);
    if (BaseInput* input = CurrentInput(); Alive(input))
        input->set_compositionCursorPos(Vector2{x, float(NorvaEngine::Screen::get_height()) - top});
}

void InputField::GenerateHighlight(VertexHelper* vbo, Vector2 rounding)
{
    // Both ends are shifted into the visible text, and the part of the selection left of the
    // window is cut off at 0.
    const int32_t anchor = std::max(0, get_selectionAnchorPosition() - m_DrawStart);
    const int32_t focus = std::max(0, get_caretPosition() - m_DrawStart);
    int32_t start = std::min(anchor, focus);
    const int32_t end = std::max(anchor, focus);
    NorvaEngine::TextGenerator* generator = m_TextComponent->get_cachedTextGenerator();
    if (generator == nullptr || generator->get_lineCount() <= 0)
        return;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    const NorvaEngine::Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    trx::List<UICharInfo>* characters = generator->get_characters();
    trx::List<UILineInfo>* lines = generator->get_lines();
    int32_t line = InputLineOfCharacter(generator, start);
    int32_t lineEnd = InputLineEnd(generator, line);
    NorvaEngine::UIVertex vertex = NorvaEngine::UIVertex::simpleVert;
    vertex.uv0 = Vector2{0.0f, 0.0f};
    vertex.color = NorvaEngine::Color32::FromColor(m_SelectionColor);
    const int32_t characterCount = characters->get_Count();
    for (int32_t c = start; c < end && c < characterCount; ++c)
    {
        // A quad is due just at the last character of a line or of the selection. With a selection
        // from 2 to 9 and a first line ending at index 5, one quad covers 2 to 5 and the next
        // covers 6 to 8.
        if (c != lineEnd && c + 1 != end)
            continue;
        const UILineInfo info = lines->get_Item(std::clamp(line, 0, lines->get_Count() - 1));
        const UICharInfo first = characters->get_Item(start);
        const UICharInfo last = characters->get_Item(c);
        const float left = first.cursorPos.x / ppu;
        const float top = info.topY / ppu;
        float right = (last.cursorPos.x + last.charWidth) / ppu;
        const float bottom = top - float(info.height) / ppu;
        // A right edge outside the label is replaced by the label's own, so the highlight does not
        // spill over.
        if (right > rect.get_xMax() || right < rect.get_xMin())
            right = rect.get_xMax();
        // Triangles refer to vertices by index, so each line's quad counts from the vertices
        // already in the helper.
        const int32_t base = vbo->get_currentVertCount();
        const Vector2 corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (const Vector2& corner : corners)
        {
            vertex.position = Vector3{corner.x + rounding.x, corner.y + rounding.y, 0.0f};
            vbo->AddVertRecord(vertex);
        }
        vbo->AddTriangle(base, base + 1, base + 2);
        vbo->AddTriangle(base + 2, base + 3, base);
        // The next quad begins after this character, on the following line.
        start = c + 1;
        ++line;
        lineEnd = InputLineEnd(generator, line);
    }
}

// ---- layout element -----------------------------------------------------------------

float InputField::get_preferredWidth()
{
    if (!Alive(m_TextComponent))
        return 0.0f;
    // Measures the whole text and not just the visible window, with no width imposed. The separate
    // layout generator leaves the one used for drawing and hit tests undisturbed, and the division
    // turns pixels into the label's units.
    NorvaEngine::TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(Vector2{0.0f, 0.0f});
    return m_TextComponent->get_cachedTextGeneratorForLayout()->GetPreferredWidth(m_Text, settings) / m_TextComponent->get_pixelsPerUnit();
}

float InputField::get_preferredHeight()
{
    if (!Alive(m_TextComponent))
        return 0.0f;
    const float width = m_TextComponent->get_rectTransform()->get_rect().get_size().x;
    // The present width is passed in because wrapping, and with it the height, depends on it.
    NorvaEngine::TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(Vector2{width, 0.0f});
    return m_TextComponent->get_cachedTextGeneratorForLayout()->GetPreferredHeight(m_Text, settings) / m_TextComponent->get_pixelsPerUnit();
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::InputField)
