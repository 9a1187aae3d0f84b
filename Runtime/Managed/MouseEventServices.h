#pragma once
// The player loop's mouse-message step: while the build's scripts handle
// mouse messages, the managed SendMouseEvents pass runs once a frame.
struct PlayerLoopServices;

void InstallMouseEventServices(PlayerLoopServices& services);
