#pragma once
// The norva-player command line: the host's own options, with everything
// else handed on to the engine's command line.
#include <cstdint>
#include <string>
#include <vector>

struct PlayerOptions
{
    std::string bundlePath;      // empty: the executable's own folder
    bool headless = false;
    int frames = -1;             // below 0: run until a quit is requested
    double fixedDeltaTime = 0.0; // 0: the real clock, paced at the frame interval
    int32_t width = 800;         // the window or virtual screen, in points
    int32_t height = 600;
    std::string eventsPath;      // the scripted event tape of a headless run
    std::string screenshotDir;   // empty: no screenshots
    std::vector<uint32_t> screenshotFrames;  // sorted; empty with screenshotEvery 0: frame 1
    uint32_t screenshotEvery = 0;            // every Nth frame when not 0
    bool logTouches = false;     // prints the touches each frame publishes
    bool noTouchScreen = false;  // headless: the virtual screen is a desktop's, with a mouse and no touch screen
    std::string moviePath;       // a movie played full screen after the first frame (a test hook)
    bool movieMediaPlayer = false;  // that movie through the MediaPlayer-style playback, not the AVKit-style one
    std::vector<std::string> engineArguments;  // argv[0] first
};

// False with a message in error for a malformed option.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error);
const char* GetPlayerUsage();
// Whether the options ask for a screenshot of this frame.
bool IsScreenshotFrame(const PlayerOptions& options, uint32_t frame);
