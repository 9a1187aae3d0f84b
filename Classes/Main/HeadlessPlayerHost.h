#pragma once
// The player without a window: drives the engine entry points in the
// shell's order on the null graphics device, one frame per tick.
struct PlayerOptions;

// The process exit status.
int RunHeadlessPlayer(const PlayerOptions& options);
