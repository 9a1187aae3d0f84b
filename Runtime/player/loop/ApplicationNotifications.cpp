/*
 * Keeps four one-shot flags that the request functions raise and
 * DeliverPendingApplicationNotifications turns into service calls or pause messages. Repeated
 * requests before a delivery merge into one.
 */
#include "Runtime/player/loop/ApplicationNotifications.h"

#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace
{
bool s_DisplaysChanged = false;
bool s_SecondDisplay = false;
bool s_PauseTrue = false;
bool s_PauseFalse = false;
}

void RequestDisplaysChangedNotification()
{
    s_DisplaysChanged = true;
}

void RequestSecondDisplayNotification()
{
    s_SecondDisplay = true;
}

// Each value has its own flag, so a pause and a resume requested between two deliveries both
// arrive. True goes out first, whichever was requested first.
void RequestApplicationPauseNotification(bool paused)
{
    (paused ? s_PauseTrue : s_PauseFalse) = true;
}

// Bypasses the flags: a pending request stays pending and is still delivered later.
void SendApplicationPauseMessage(bool paused)
{
    MessageData data;
    data.SetBool(paused, Messages::kOnApplicationPause.parameterType);
    SendMessageToAllActiveGameObjects(Messages::kOnApplicationPause, data);
}

void DeliverPendingApplicationNotifications()
{
    const PlayerLoopServices& services = GetPlayerLoopServices();
    // Each flag is cleared before its delivery, so a handler that raises it
    // again is heard at the next frame instead of being lost.
    if (s_DisplaysChanged)
    {
        s_DisplaysChanged = false;
        // Without a handler the notification is dropped, as its flag is already cleared.
        if (services.deliverDisplaysChanged != nullptr)
            services.deliverDisplaysChanged();
    }
    if (s_SecondDisplay)
    {
        s_SecondDisplay = false;
        if (services.deliverSecondDisplayNotification != nullptr)
            services.deliverSecondDisplayNotification();
    }
    if (s_PauseTrue)
    {
        s_PauseTrue = false;
        SendApplicationPauseMessage(true);
    }
    if (s_PauseFalse)
    {
        s_PauseFalse = false;
        SendApplicationPauseMessage(false);
    }
}
