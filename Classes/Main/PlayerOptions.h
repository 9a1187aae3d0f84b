#pragma once
// The norva-player command line: the host's own options, with everything
// else handed on to the engine's command line.
#include <string>
#include <vector>

struct PlayerOptions
{
    std::string bundlePath;      // empty: the executable's own folder
    bool headless = false;
    int frames = -1;             // below 0: run until a quit is requested
    double fixedDeltaTime = 0.0; // 0: the real clock, paced at the frame interval
    std::vector<std::string> engineArguments;  // argv[0] first
};

// False with a message in error for a malformed option.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error);
const char* GetPlayerUsage();
