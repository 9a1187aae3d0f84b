#pragma once
// Connects the texture system to the device layer, the quality settings and
// the player loop: reloading every texture when the device asks, the
// asynchronous upload steps, and the quality level's anisotropy and master
// texture limit, and the temporary render-texture pool's life and per-frame
// expiry. The player's start-up installs it.
struct PlayerLoopServices;

void InstallTextureServices();
// Player-loop slots 1 and 20.
void InstallTexturePlayerLoopServices(PlayerLoopServices& services);
