#pragma once
// The on-screen keyboard's state machine: one single-line field and one
// multi-line view, each with a toolbar carrying Done and Cancel; the input
// glued to the top edge of the system keyboard; the screen area the
// keyboard covers; the refusal of emoji; and whether input is active, done
// or cancelled. The system keyboard itself is the platform's: a
// KeyboardTextInput starts and stops text input and reports the keyboard's
// frame, and the platform's typed text, Return, Backspace and Escape come in
// through the user-input entry points. Installed, the controller serves the
// engine's keyboard functions (OnScreenKeyboard.h). Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/shell/OnScreenKeyboard.h"

// Points in the main view's coordinates, y down.
struct KeyboardRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const KeyboardRect& other) const = default;
};

class KeyboardTextInput
{
public:
    virtual ~KeyboardTextInput() = default;
    // The input became first responder: the system keyboard comes up and the
    // platform reports KeyboardDidShow when it is there.
    virtual void BeginTextInput() = 0;
    // The input resigned: the system keyboard goes (KeyboardWillHide).
    virtual void EndTextInput() = 0;
    // The screen's density, which sizes the multi-line toolbar.
    virtual float ScreenDPI() const = 0;
};

// Platform values the engine's requests map to.
enum
{
    kPlatformAutocorrectionDefault = 0,
    kPlatformAutocorrectionNo = 1,
    kPlatformAutocapitalizationNone = 0,
    kPlatformAutocapitalizationSentences = 2,
    kPlatformReturnKeyDefault = 0,
    kPlatformReturnKeyDone = 9,
};

class KeyboardController
{
public:
    explicit KeyboardController(KeyboardTextInput& input);

    // ---- What the engine asks ---------------------------------------------------
    void SetParams(const KeyboardParams& params);
    void Show();
    void Hide();
    void SetText(const std::string& text);
    std::string GetText() const;
    bool IsActive() const { return m_Active; }
    bool IsDone() const { return m_Done; }
    bool WasCanceled() const { return m_Canceled; }
    // The shell-wide hidden-input request; applied now when open, else at
    // the next positioning.
    void SetInputHidden(bool hidden);
    // The covered area: the keyboard's, joined with the toolbar's while it shows.
    KeyboardRect QueryArea() const;

    // ---- What the platform reports -----------------------------------------------
    void KeyboardDidShow(const KeyboardRect& frame);
    // A frame whose top edge is at or below the view's bottom is a hide.
    void KeyboardDidChangeFrame(const KeyboardRect& frame, double viewHeight);
    void KeyboardWillHide();
    void StartReorientation();
    void FinishReorientation();

    // ---- What the user does --------------------------------------------------------
    // Typed or pasted text (UTF-8); false, leaving the text unchanged, when it
    // holds an emoji or is not valid UTF-8.
    bool InsertText(const std::string& text);
    // Removes the last composed character.
    void DeleteBackward();
    // Ends a single-line input; a new line in a multi-line one.
    void Return();
    void TextInputDone();
    void TextInputCancel();

    // ---- The views, for the platform's drawing and for tests ------------------------
    bool IsTextInputActive() const { return m_FirstResponder; }
    bool IsMultiline() const { return m_Multiline; }
    bool IsInputHidden() const { return m_InputHidden; }
    bool IsEditViewHidden() const { return m_EditViewHidden; }
    KeyboardRect EditViewFrame() const { return m_Multiline ? m_ViewToolbarFrame : m_FieldToolbarFrame; }
    KeyboardRect InputViewFrame() const { return m_Multiline ? m_TextViewFrame : m_TextFieldFrame; }
    int64_t PlatformKeyboardType() const { return m_KeyboardType; }
    int64_t PlatformAutocorrection() const { return m_Autocorrection; }
    int64_t PlatformAppearance() const { return m_Appearance; }
    int64_t PlatformAutocapitalization() const { return m_Autocapitalization; }
    int64_t PlatformReturnKey() const { return m_ReturnKey; }
    bool IsSecure() const { return m_Secure; }
    const std::string& Placeholder() const { return m_Placeholder; }

private:
    void ShowUI();
    void HideUI();
    void SystemHideKeyboard();
    void PositionInput(const KeyboardRect& frame);
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);
    std::string& CurrentText() { return m_Multiline ? m_ViewText : m_FieldText; }
    const std::string& CurrentText() const { return m_Multiline ? m_ViewText : m_FieldText; }

    KeyboardTextInput& m_Input;
    std::string m_FieldText;
    std::string m_ViewText;
    std::string m_InitialText;
    std::string m_Placeholder;
    KeyboardRect m_TextFieldFrame{0, 0, 120, 30};
    KeyboardRect m_TextViewFrame{0, 480, 480, 30};
    KeyboardRect m_FieldToolbarFrame{0, 160, 320, 40};
    KeyboardRect m_ViewToolbarFrame{0, 160, 320, 40};
    KeyboardRect m_Area;
    int64_t m_KeyboardType = 0;
    int64_t m_Autocorrection = kPlatformAutocorrectionNo;
    int64_t m_Appearance = 0;
    int64_t m_Autocapitalization = kPlatformAutocapitalizationSentences;
    int64_t m_ReturnKey = kPlatformReturnKeyDefault;
    bool m_Secure = false;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
    bool m_EditViewHidden = true;
    bool m_FirstResponder = false;
};

// Whether any composed character sequence of the UTF-16 text is an emoji.
bool TextContainsEmoji(const uint16_t* units, size_t count);
// The same for UTF-8 text; invalid UTF-8 counts as containing one.
bool TextContainsEmoji(const std::string& text);

// Makes the controller the engine's keyboard (null removes it). A second
// controller while one is installed is refused with an error.
void InstallKeyboardController(KeyboardController* controller);
KeyboardController* GetInstalledKeyboardController();
