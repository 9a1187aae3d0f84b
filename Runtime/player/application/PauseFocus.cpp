/*
 * Passes a pause or focus change on to audio, clock, cursor and scripts; the pause state itself is
 * kept behind GetPlayerPauseState and SetPlayerPauseState.
 */
#include "Runtime/player/application/PauseFocus.h"

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/IAudio.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/loop/TimeManager.h"

void InvokePauseCallbacks(CallbackArrayWith<bool>& list, bool paused)
{
    list.Invoke(paused);
}

void SetPlayerPause(int32_t state, bool notify)
{
    // Repeating the current state does nothing, so subscribers aren't told twice.
    if (state == GetPlayerPauseState())
        return;
    // Before the settings are loaded there is nothing to pause; the state is
    // left alone so that a later pause still runs every step.
    if (GetBuildSettingsPtr() == nullptr)
        return;

    // Every nonzero state pauses the audio, while the cursor steps below need exactly 2.
    if (IAudio* audio = GetIAudio())
        audio->SetApplicationPause(state != 0);
    if (TimeManager* time = GetTimeManager())
        time->MarkPause();
    if (state == 2)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
    }
    // Stored before the callbacks run, so a subscriber that reads the state sees the new one.
    // Going 0 to 2 raises the event with true, 2 to 0 with false.
    SetPlayerPauseState(state);

    if (notify && (state == 0 || state == 2))
        InvokePauseCallbacks(GetGlobalCallbacks().applicationPauseOrFocusChanged, state == 2);
}

// No earlier focus is kept, so two calls with the same value send two messages.
void SetPlayerFocus(bool focused)
{
    if (GetBuildSettingsPtr() == nullptr)
        return;
    MessageData data;
    data.SetBool(focused, Messages::kOnApplicationFocus.parameterType);
    SendMessageToAllActiveGameObjects(Messages::kOnApplicationFocus, data);
}
