#pragma once
// The platform's on-screen keyboard as the engine sees it, and the
// vibration request. One keyboard exists for the whole application; scripts
// configure it, show and hide it and poll its text and state through these
// functions. The platform part is a keyboard delegate that a shell backend
// may install; without one (this machine's windows and the headless shell
// have no on-screen keyboard) shows and hides do nothing, the state
// queries answer false and the text is empty. Main thread only.
#include <cstdint>
#include <string>

struct KeyboardParams
{
    int32_t type = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    std::string text;
    std::string placeholder;
};

// What a platform keyboard offers. Every entry is required.
struct KeyboardDelegate
{
    void (*configure)(const KeyboardParams& params);
    void (*show)();
    void (*hide)();
    void (*setText)(const std::string& text);
    std::string (*getText)();
    bool (*isActive)();
    bool (*isDone)();
    bool (*wasCanceled)();
    void (*setInputHidden)(bool hidden);
};
// Null removes the delegate.
void SetKeyboardDelegate(const KeyboardDelegate* keyboard);
bool HasKeyboardDelegate();

// Hands the configuration of the next keyboard to the delegate.
void KeyboardSetParams(const KeyboardParams& params);
void KeyboardShow();
void KeyboardHide();
void KeyboardSetText(const std::string& text);
std::string KeyboardGetText();
bool KeyboardIsActive();
bool KeyboardIsDone();
bool KeyboardWasCanceled();
// Remembered and handed to the delegate, which applies it at once to an
// open keyboard and otherwise when the next one is positioned.
void KeyboardSetInputHidden(bool hidden);
bool KeyboardIsInputHidden();

// A keyboard configured since the last repaint is shown once at the next.
void MarkKeyboardShowPending();
// Answers and clears the pending show.
bool ConsumeKeyboardShowRequest();

// The platform's vibration system sound.
constexpr uint32_t kSystemSoundVibrate = 4095;
// Asks the platform to play a system sound. This machine has neither a
// vibration motor nor system sounds, so without an installed player the
// request is dropped without a message.
void PlaySystemSound(uint32_t soundID);
typedef void (*SystemSoundPlayer)(uint32_t soundID);
// Tests and backends with sounds install one; null drops requests again.
void SetSystemSoundPlayer(SystemSoundPlayer player);
void Vibrate();

// Tests only: no delegate, nothing pending, input shown.
void ResetOnScreenKeyboardForTesting();
