#pragma once
// The player through the application shell: in an SDL2 window where a
// display exists, otherwise (or with --headless) on a virtual screen through
// EGL; the engine's entry points driven by the application controller.
struct PlayerOptions;

// The process exit status.
int RunShellPlayer(const PlayerOptions& options);
