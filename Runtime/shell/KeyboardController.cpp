/*
 * Keeps the state of the on-screen keyboard between the engine, the platform and the user. The
 * engine's calls arrive through a table of delegates that forward to the one installed controller.
 * A session runs from SetParams and Show, through frame reports that place the toolbar and edits
 * that change the text, to Hide, which marks it done. The multi-line flag picks which of two text
 * buffers is in use. The helpers at the top split UTF-16 into composed characters, and both the
 * emoji refusal and Backspace rest on them.
 */
#include "Runtime/shell/KeyboardController.h"

#include <algorithm>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/shell/DeviceInfo.h"

namespace
{
// Both ends are inclusive, so a single symbol has first equal to last.
struct Range
{
    uint16_t first;
    uint16_t last;
};

// Symbols from the basic plane that platforms draw as emoji.
const Range kEmojiSymbols[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139}, {0x2194, 0x2199},
    {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x25AA, 0x25AB},
    {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615},
    {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620}, {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F},
    {0x2638, 0x263A}, {0x2648, 0x2653}, {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B},
    {0x267F, 0x267F}, {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D4},
    {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702}, {0x2705, 0x2705}, {0x2708, 0x270D},
    {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728},
    {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757},
    {0x2763, 0x2764}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07},
    {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsEmojiSymbol(uint16_t unit)
{
    for (const Range& range : kEmojiSymbols)
        if (unit >= range.first && unit <= range.last)
            return true;
    return false;
}

bool IsHighSurrogate(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Units that join the character before them: combining marks, variation
// selectors, the enclosing keycap and other enclosing marks.
bool IsExtending(uint32_t codePoint)
{
    // Takes whole code points rather than UTF-16 units, because the last two ranges lie above
    // 0xFFFF.
    return (codePoint >= 0x0300 && codePoint <= 0x036F) || (codePoint >= 0x1AB0 && codePoint <= 0x1AFF) ||
           (codePoint >= 0x1DC0 && codePoint <= 0x1DFF) || (codePoint >= 0x20D0 && codePoint <= 0x20FF) ||
           (codePoint >= 0xFE00 && codePoint <= 0xFE0F) || (codePoint >= 0xFE20 && codePoint <= 0xFE2F) ||
           (codePoint >= 0xE0100 && codePoint <= 0xE01EF) || (codePoint >= 0x1F3FB && codePoint <= 0x1F3FF);
}

// The code point at units[at] and how many units it takes (a lone surrogate is itself).
uint32_t CodePointAt(const uint16_t* units, size_t count, size_t at, size_t& length)
{
    // The bounds test comes before the read of the second unit, so a high surrogate at the very
    // end is returned as itself with length 1.
    if (IsHighSurrogate(units[at]) && at + 1 < count && IsLowSurrogate(units[at + 1]))
    {
        length = 2;
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((uint32_t(units[at]) - 0xD800) << 10) + (uint32_t(units[at + 1]) - 0xDC00);
    }
    length = 1;
    return units[at];
}

// The length of the composed character sequence starting at units[at]:
// one character, the marks that extend it, and characters joined by
// zero-width joiners; a pair of regional indicators is one flag.
size_t ComposedLength(const uint16_t* units, size_t count, size_t at)
{
    // The result is at least 1, and the loops that step through a text by it rely on that to end.
    size_t length = 0;
    const uint32_t first = CodePointAt(units, count, at, length);
    size_t end = at + length;
    // At most one further indicator is taken, so four in a row make two flags of four units each.
    if (first >= 0x1F1E6 && first <= 0x1F1FF && end < count)
    {
        size_t next = 0;
        const uint32_t second = CodePointAt(units, count, end, next);
        if (second >= 0x1F1E6 && second <= 0x1F1FF)
            end += next;
    }
    while (end < count)
    {
        size_t next = 0;
        const uint32_t codePoint = CodePointAt(units, count, end, next);
        if (IsExtending(codePoint))
            end += next;
        else if (codePoint == 0x200D && end + next < count)
        {
            // The joiner takes the next character whatever it is: two surrogate pairs around one
            // joiner give 2 + 1 + 2 = 5 units. A joiner at the end of the text has nothing to join
            // and starts a sequence of its own.
            end += next;
            CodePointAt(units, count, end, next);
            end += next;
        }
        else
            break;
    }
    return end - at;
}

bool SequenceIsEmoji(const uint16_t* units, size_t length)
{
    // The verdict rests on the first character, or on a keycap mark as the second unit; what is
    // joined further on does not count. The sequence must hold at least one unit.
    const uint16_t c = units[0];
    if (IsHighSurrogate(c))
    {
        if (length < 2)
            return false;
        const uint32_t codePoint = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(units[1]) - 0xDC00);
        // A lone high surrogate followed by a combining mark also has two units; the low-surrogate
        // test keeps that pair from counting as a code point.
        if (IsLowSurrogate(units[1]) && codePoint >= 0x1D000 && codePoint <= 0x1F9FF)
            return true;
    }
    if (length >= 2 && units[1] == 0x20E3)
        return true;
    return IsEmojiSymbol(c);
}

// Borrowed, not owned. The delegates below use it without a null test, so it must point to a live
// controller while they are registered.
KeyboardController* s_Installed = nullptr;

const KeyboardDelegate kControllerDelegate = {
    [](const KeyboardParams& params) { s_Installed->SetParams(params); },
    []() { s_Installed->Show(); },
    []() { s_Installed->Hide(); },
    [](const std::string& text) { s_Installed->SetText(text); },
    []() { return s_Installed->GetText(); },
    []() { return s_Installed->IsActive(); },
    []() { return s_Installed->IsDone(); },
    []() { return s_Installed->WasCanceled(); },
    [](bool hidden) { s_Installed->SetInputHidden(hidden); },
};

// The shell-wide hidden-input request.
bool s_RequestedInputHidden = false;
// Set by SetInputHidden; cleared when UpdateInputHidden has applied the request or when
// InstallKeyboardController starts afresh.
bool s_InputHiddenPending = false;
} // namespace

bool TextContainsEmoji(const uint16_t* units, size_t count)
{
    for (size_t at = 0; at < count;)
    {
        const size_t length = ComposedLength(units, count, at);
        if (SequenceIsEmoji(units + at, length))
            return true;
        at += length;
    }
    return false;
}

bool TextContainsEmoji(const std::string& text)
{
    std::vector<uint16_t> units;
    // Reporting undecodable text as emoji lets InsertText refuse both cases with one test.
    if (!DecodeUtf8Strict(text.data(), text.size(), units))
        return true;
    return TextContainsEmoji(units.data(), units.size());
}

// Only a reference is kept, so the input must outlive the controller.
KeyboardController::KeyboardController(KeyboardTextInput& input) : m_Input(input)
{
}

void KeyboardController::SetParams(const KeyboardParams& params)
{
    // An open session is ended first, so that the platform gets its EndTextInput. The done flag
    // this sets is cleared again below.
    if (m_Active)
        Hide();
    m_InitialText = params.text;
    // The engine asks for types 0 to 7; anything else gets the default keyboard.
    m_KeyboardType = params.type >= 0 && params.type <= 7 ? params.type : 0;
    m_Multiline = params.multiline;
    m_Autocorrection = params.autocorrection ? kPlatformAutocorrectionDefault : kPlatformAutocorrectionNo;
    m_Appearance = params.alert ? 1 : 0;
    m_Secure = params.secure;
    m_Autocapitalization = m_KeyboardType == 3 || m_KeyboardType == 7 ? kPlatformAutocapitalizationNone : kPlatformAutocapitalizationSentences;
    if (m_Multiline)
        m_ViewText = m_InitialText;
    else
    {
        m_FieldText = m_InitialText;
        m_Placeholder = params.placeholder;
    }
    // Must follow the assignment of the keyboard type, which ShouldHideInput reads.
    ShouldHideInput(s_RequestedInputHidden);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
}

void KeyboardController::Show()
{
    ShowUI();
}

// Leaves m_Active alone: the platform's hide report clears it, so for a while IsDone and IsActive
// can both be true.
void KeyboardController::Hide()
{
    HideUI();
    m_Done = true;
}

void KeyboardController::ShowUI()
{
    // The toolbar stays hidden until a frame report reaches PositionInput. Both flags are set
    // before BeginTextInput, so a report arriving inside that call is not overwritten.
    m_EditViewHidden = true;
    m_FirstResponder = true;
    m_Input.BeginTextInput();
}

void KeyboardController::HideUI()
{
    // The flag is dropped before calling out, so a repeated Hide makes no second EndTextInput
    // call.
    const bool wasFirstResponder = m_FirstResponder;
    m_FirstResponder = false;
    m_EditViewHidden = true;
    if (wasFirstResponder)
        m_Input.EndTextInput();
}

void KeyboardController::SetText(const std::string& text)
{
    CurrentText() = text;
}

std::string KeyboardController::GetText() const
{
    // A cancel does not touch the edited buffer; it only makes this return the text given to
    // SetParams.
    return m_Canceled ? m_InitialText : CurrentText();
}

void KeyboardController::SetInputHidden(bool hidden)
{
    s_RequestedInputHidden = hidden;
    s_InputHiddenPending = true;
    if (m_Active)
        UpdateInputHidden();
}

KeyboardRect KeyboardController::QueryArea() const
{
    if (m_EditViewHidden)
        return m_Area;
    const KeyboardRect edit = EditViewFrame();
    // An empty keyboard rectangle sits at the origin, and joining it would stretch the result up
    // to (0, 0).
    if (m_Area.width <= 0.0 || m_Area.height <= 0.0)
        return edit;
    // A keyboard at y 300, 320 wide and 200 high, with a 40 high toolbar at y 260, gives y 260 and
    // height 500 - 260 = 240.
    const double left = std::min(m_Area.x, edit.x);
    const double top = std::min(m_Area.y, edit.y);
    const double right = std::max(m_Area.x + m_Area.width, edit.x + edit.width);
    const double bottom = std::max(m_Area.y + m_Area.height, edit.y + edit.height);
    return KeyboardRect{left, top, right - left, bottom - top};
}

void KeyboardController::KeyboardDidShow(const KeyboardRect& frame)
{
    PositionInput(frame);
    m_Active = true;
}

void KeyboardController::KeyboardDidChangeFrame(const KeyboardRect& frame, double viewHeight)
{
    // Set before the test, because SystemHideKeyboard clears it again. During a reorientation that
    // call returns early, and the keyboard stays active.
    m_Active = true;
    if (frame.y >= viewHeight)
        SystemHideKeyboard();
    else
        PositionInput(frame);
}

void KeyboardController::KeyboardWillHide()
{
    SystemHideKeyboard();
}

void KeyboardController::SystemHideKeyboard()
{
    // Hide reports that come while the screen turns are ignored, so the session and its last area
    // survive until the next frame report.
    if (m_Rotating)
        return;
    // The toolbar never takes the keyboard focus itself, so this is normally false.
    m_Active = false;
    m_EditViewHidden = true;
    m_Area = KeyboardRect{};
}

void KeyboardController::StartReorientation()
{
    if (m_Active)
        m_Rotating = true;
}

void KeyboardController::FinishReorientation()
{
    m_Rotating = false;
}

void KeyboardController::PositionInput(const KeyboardRect& frame)
{
    if (m_Multiline)
    {
        const double height = m_Input.ScreenDPI() > 300.0f ? 75.0 : 100.0;
        m_ViewToolbarFrame = KeyboardRect{0.0, frame.y - height, frame.width, height};
    }
    else
    {
        // For a keyboard at y 300 and 320 wide, the toolbar goes to y 260, its bottom on the
        // keyboard's top edge, and the field becomes 320 - 154 = 166 wide.
        m_FieldToolbarFrame = KeyboardRect{0.0, frame.y - 40.0, frame.width, 40.0};
        m_TextFieldFrame.width = frame.width - 54.0 - 100.0;
    }
    m_Area = frame;
    UpdateInputHidden();
}

void KeyboardController::UpdateInputHidden()
{
    if (s_InputHiddenPending)
    {
        ShouldHideInput(s_RequestedInputHidden);
        s_InputHiddenPending = false;
    }
    m_ReturnKey = m_InputHidden ? kPlatformReturnKeyDone : kPlatformReturnKeyDefault;
    // This is also what reveals the toolbar that ShowUI hid.
    m_EditViewHidden = m_InputHidden;
}

void KeyboardController::ShouldHideInput(bool hide)
{
    // Types 4, 5 and 6 refuse the request and keep their input visible.
    m_InputHidden = hide && (m_KeyboardType <= 3 || m_KeyboardType == 7);
}

bool KeyboardController::InsertText(const std::string& text)
{
    if (!m_FirstResponder)
        return false;
    // Tested before the first byte is appended, so a refused text is never half inserted.
    if (TextContainsEmoji(text))
        return false;
    std::string& current = CurrentText();
    // Going byte by byte cannot split a character: the bytes of a multi-byte UTF-8 sequence are
    // all 0x80 or above. A single-line field turns "ab\ncd" into "abcd".
    for (char c : text)
    {
        // A single-line field takes no line breaks.
        if (!m_Multiline && (c == '\n' || c == '\r'))
            continue;
        current.push_back(c);
    }
    return true;
}

void KeyboardController::DeleteBackward()
{
    if (!m_FirstResponder)
        return;
    std::string& current = CurrentText();
    std::vector<uint16_t> units;
    if (current.empty() || !DecodeUtf8Strict(current.data(), current.size(), units))
        return;
    // The walk goes forward from the start, because how regional indicators pair up depends on
    // those before them.
    size_t at = 0;
    size_t lastStart = 0;
    while (at < units.size())
    {
        lastStart = at;
        at += ComposedLength(units.data(), units.size(), at);
    }
    // Count the UTF-8 bytes of the units before the last sequence.
    size_t bytes = 0;
    // For "a", U+00E9 and U+1F44D the last sequence starts at unit 2, and 1 + 2 = 3 bytes are
    // kept. A surrogate pair counts as 4 bytes, and the extra step skips its second half.
    for (size_t i = 0; i < lastStart; ++i)
    {
        const uint16_t unit = units[i];
        if (IsHighSurrogate(unit))
        {
            bytes += 4;
            ++i;
        }
        else
            bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    }
    current.resize(bytes);
}

void KeyboardController::Return()
{
    if (!m_FirstResponder)
        return;
    if (m_Multiline)
        m_ViewText.push_back('\n');
    else
        Hide();
}

void KeyboardController::TextInputDone()
{
    Hide();
}

void KeyboardController::TextInputCancel()
{
    // Set before Hide calls out to the platform, so a GetText during that call already returns the
    // initial text. A cancelled session is also marked done.
    m_Canceled = true;
    Hide();
}

void InstallKeyboardController(KeyboardController* controller)
{
    // A delegate removed behind our back takes the controller with it.
    if (!HasKeyboardDelegate())
        s_Installed = nullptr;
    // Null passes this test and goes on to remove the current controller.
    if (controller != nullptr && s_Installed != nullptr)
    {
        // Installing again would reset the requests of the keyboard in use.
        ErrorString(s_Installed == controller ? "[KeyboardDelegate Initialize] called after creating keyboard"
                                              : "You can have only one instance of KeyboardDelegate");
        return;
    }
    // Set before the delegate is registered, since the delegates use it unchecked.
    s_Installed = controller;
    s_RequestedInputHidden = false;
    s_InputHiddenPending = false;
    SetKeyboardDelegate(controller != nullptr ? &kControllerDelegate : nullptr);
}

KeyboardController* GetInstalledKeyboardController()
{
    // Without a delegate the stored pointer may be left over from an earlier installation, so it
    // is not handed out.
    return HasKeyboardDelegate() ? s_Installed : nullptr;
}
