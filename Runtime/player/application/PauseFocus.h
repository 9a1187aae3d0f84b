#pragma once
// The player's pause state and focus as the shell changes them: a pause
// change pauses the audio, keeps the paused time out of the frame clock,
// drops the cursor lock and tells the subscribers of the pause event; a focus
// change is told to the scripts.
#include <cstdint>

#include "Runtime/core/object/CallbackArray.h"

// state 0 running, 2 paused. With notify, a change to 0 or 2 raises the
// engine's pause event with (state == 2).
void SetPlayerPause(int32_t state, bool notify);
// Sends "OnApplicationFocus" once the settings are loaded.
void SetPlayerFocus(bool focused);
// Every entry in registration order; entries with user data get it first.
void InvokePauseCallbacks(CallbackArrayWith<bool>& list, bool paused);
