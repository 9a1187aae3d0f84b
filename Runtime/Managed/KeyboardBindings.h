#pragma once
// The script API's side of the shell's displays: the display list the shell
// publishes, rebuilt in the managed Display class, and the displays-updated
// notification of the player loop.
struct PlayerLoopServices;

void InstallDisplayListServices(PlayerLoopServices& services);
