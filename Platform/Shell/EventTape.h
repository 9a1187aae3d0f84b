#pragma once
// The headless backend's scripted events: a text file of one event a line,
// each stamped with the frame before which it arrives.
//
//   # a comment; blank lines are ignored
//   FRAME touch ID began|moved|stationary|ended|cancelled X Y
//   FRAME key NAME down|up
//   FRAME pad INDEX button a|b|x|y|up|down|left|right|lshoulder|rshoulder|ltrigger|rtrigger|pause down|up
//   FRAME pad INDEX axis leftx|lefty|rightx|righty VALUE
//   FRAME pad INDEX disconnect
//   FRAME accel X Y Z
//   FRAME resign | activate | close
//   FRAME resize WIDTH HEIGHT
//   FRAME text TEXT
//
// FRAME counts from 1 (the first presented frame); the events of a frame
// arrive, in file order, just before that frame runs. Touch positions are in
// the view's points from its top-left corner; a touch ID names one finger
// from its began to its ended or cancelled. NAME is a key of the engine's key
// table ("space", "left shift", "a"). Pad axis values lie in -1..1, up and
// right positive; acceleration is in units of gravity in the device's frame.
// TEXT is the rest of the line after one space, UTF-8, typed into the
// on-screen keyboard when one is open (Return, Escape and Backspace keys then
// finish, cancel and delete in it instead of reaching the key state).
// A line that does not parse is reported with its line number and skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TapeEventKind : uint8_t
{
    Touch,
    Key,
    PadButton,
    PadAxis,
    PadDisconnect,
    Accel,
    Resign,
    Activate,
    Close,
    Resize,
    Text,
};

enum TapePadButton : int32_t
{
    kTapePadA, kTapePadB, kTapePadX, kTapePadY, kTapePadUp, kTapePadDown, kTapePadLeft, kTapePadRight,
    kTapePadLeftShoulder, kTapePadRightShoulder, kTapePadLeftTrigger, kTapePadRightTrigger, kTapePadPause,
    kTapePadButtonCount
};

enum TapePadAxis : int32_t
{
    kTapePadLeftX, kTapePadLeftY, kTapePadRightX, kTapePadRightY, kTapePadAxisCount
};

struct TapeEvent
{
    uint32_t frame = 0;
    TapeEventKind kind = TapeEventKind::Touch;
    int32_t index = 0;     // touch ID, key code, pad index
    int32_t code = 0;      // touch phase, pad button, pad axis
    bool pressed = false;  // key and pad button
    float values[3] = {};  // touch position, pad axis value, acceleration, resize size
    std::string text;      // typed text
};

// Limits on outside input.
constexpr size_t kMaximumTapeBytes = 16u * 1024u * 1024u;
constexpr size_t kMaximumTapeLineLength = 1024;
constexpr uint32_t kMaximumTapeFrame = 100000000u;
constexpr int32_t kMaximumTapeTouchID = 127;
constexpr int32_t kMaximumTapePads = 16;

// Parses the text (named for messages by source); the events come out in
// frame order, those of one frame in text order. Malformed lines are logged
// and left out.
std::vector<TapeEvent> ParseEventTape(const std::string& text, const std::string& source);
// Reads and parses a file; false with a message when it cannot be read.
bool LoadEventTape(const std::string& path, std::vector<TapeEvent>& events, std::string& error);
