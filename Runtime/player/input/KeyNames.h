#pragma once
// The fixed names of the 570 key codes, and the map from name back to code
// that stored axes and scripts use.
#include <cstdint>
#include <string>

constexpr int32_t kKeyCodeCount = 570;
constexpr int32_t kMouseButtonKeyBase = 323;            // "mouse 0" to "mouse 6"
constexpr int32_t kAnyJoystickButtonKeyBase = 330;      // "joystick button 0" to "joystick button 19"
constexpr int32_t kJoystickButtonKeyBase = 350;         // "joystick 1 button 0" onwards
constexpr int32_t kButtonsPerJoystick = 20;

// 0 for an empty name and for a name no code carries; names are case-sensitive.
int32_t StringToKey(const char* name);
int32_t StringToKey(const std::string& name);
// The code's name (possibly empty); "" for codes outside 0-569.
std::string KeyToString(int32_t code);

// Built once when the input manager's class is registered and freed at its
// cleanup; StringToKey builds it on first use if it is asked earlier.
void BuildKeyNameMap();
void CleanupKeyNameMap();
