/*
 * Forwards keyboard calls through a table of function pointers and sound requests through a
 * separate pointer. The input-hidden flag and the pending show are kept here, so both work with no
 * delegate installed.
 */
#include "Runtime/shell/OnScreenKeyboard.h"

namespace
{
KeyboardDelegate s_Keyboard = {};
// Checked before every call through the table, whose entries are null while no delegate is
// installed.
bool s_HasKeyboard = false;
bool s_ShowPending = false;
bool s_InputHidden = false;
SystemSoundPlayer s_SoundPlayer = nullptr;
} // namespace

void SetKeyboardDelegate(const KeyboardDelegate* keyboard)
{
    s_HasKeyboard = keyboard != nullptr;
    // The table is copied, so the caller's struct need not outlive this call, but the functions it
    // points to must.
    s_Keyboard = keyboard != nullptr ? *keyboard : KeyboardDelegate{};
}

bool HasKeyboardDelegate()
{
    return s_HasKeyboard;
}

void KeyboardSetParams(const KeyboardParams& params)
{
    if (s_HasKeyboard)
        s_Keyboard.configure(params);
}

void KeyboardShow()
{
    if (s_HasKeyboard)
        s_Keyboard.show();
}

void KeyboardHide()
{
    if (s_HasKeyboard)
        s_Keyboard.hide();
}

void KeyboardSetText(const std::string& text)
{
    if (s_HasKeyboard)
        s_Keyboard.setText(text);
}

std::string KeyboardGetText()
{
    return s_HasKeyboard ? s_Keyboard.getText() : std::string();
}

bool KeyboardIsActive()
{
    return s_HasKeyboard && s_Keyboard.isActive();
}

bool KeyboardIsDone()
{
    return s_HasKeyboard && s_Keyboard.isDone();
}

bool KeyboardWasCanceled()
{
    return s_HasKeyboard && s_Keyboard.wasCanceled();
}

void KeyboardSetInputHidden(bool hidden)
{
    // Stored even without a delegate, so KeyboardIsInputHidden answers the last value set.
    s_InputHidden = hidden;
    if (s_HasKeyboard)
        s_Keyboard.setInputHidden(hidden);
}

bool KeyboardIsInputHidden()
{
    return s_InputHidden;
}

void MarkKeyboardShowPending()
{
    s_ShowPending = true;
}

bool ConsumeKeyboardShowRequest()
{
    // Read before clearing: two marks followed by two calls here answer true, then false.
    const bool pending = s_ShowPending;
    s_ShowPending = false;
    return pending;
}

void PlaySystemSound(uint32_t soundID)
{
    if (s_SoundPlayer != nullptr)
        s_SoundPlayer(soundID);
}

void SetSystemSoundPlayer(SystemSoundPlayer player)
{
    s_SoundPlayer = player;
}

void Vibrate()
{
    // Takes the same path as other sounds, so an installed player receives 4095.
    PlaySystemSound(kSystemSoundVibrate);
}

void ResetOnScreenKeyboardForTesting()
{
    SetKeyboardDelegate(nullptr);
    s_ShowPending = false;
    s_InputHidden = false;
    s_SoundPlayer = nullptr;
}
