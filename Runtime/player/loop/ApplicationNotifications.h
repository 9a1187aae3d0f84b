#pragma once
// Application notifications raised outside a frame (by the shell) and handed
// to scripts at the next frame begin: one-shot flags, delivered in a fixed
// order and cleared as they are delivered.

void RequestDisplaysChangedNotification();
void RequestSecondDisplayNotification();
// Asks for "OnApplicationPause" with this value to reach every active game object.
void RequestApplicationPauseNotification(bool paused);

// Displays changed, the second display flag, "OnApplicationPause" true, then
// "OnApplicationPause" false. The two display handlers come from the player
// loop's services.
void DeliverPendingApplicationNotifications();

// "OnApplicationPause" with the value to every active game object, now.
void SendApplicationPauseMessage(bool paused);
