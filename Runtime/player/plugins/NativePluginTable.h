#pragma once
// Native plug-ins linked into the application hear of graphics-device events
// (0 initialise, 1 shutdown) and render events, and may offer audio effect
// definitions. Nothing in the player adds records, so the table stays empty
// and only the device-event callbacks registered through the graphics
// interface are reached; the walks work for any number of records. The table
// is only read once the player runs, so no lock guards it.
#include <cstdint>

struct NativePluginRecord
{
    void (*deviceEvent)(void* device, int32_t deviceType, int32_t eventType) = nullptr;
    void (*renderEvent)(int32_t eventID) = nullptr;
    int32_t (*audioEffectDefinitions)(void** definitions) = nullptr;
};

// Records the device type on event 0, raises GlobalCallbacks list 50, then
// tells every record in order.
void NotifyPluginsOfDeviceEvent(void* device, int32_t deviceType, int32_t eventType);
// With a graphics device: every record's render function, bracketed by the
// device's steps before and after a plug-in event.
void SendRenderEventToPlugins(int32_t eventID);
int32_t GetPluginCount();
// 0, with definitions untouched, past the table or without the function.
int32_t GetPluginAudioEffectDefinitions(int32_t index, void** definitions);
// The device type of the last initialise event; 4 (none) until one.
int32_t GetPluginDeviceType();

// How records come in: a host linking plug-ins adds them before start-up.
void AddNativePlugin(const NativePluginRecord& record);
// Tests only: an empty table and device type 4.
void ResetNativePluginTableForTesting();
