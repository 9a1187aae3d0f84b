#pragma once
// Connects the texture system to the device layer, the quality settings and
// the player loop: reloading every texture when the device asks, the
// asynchronous upload steps, and the quality level's anisotropy and master
// texture limit. The player's start-up installs it.
struct PlayerLoopServices;

void InstallTextureServices();
// Player-loop slot 1.
void InstallTexturePlayerLoopServices(PlayerLoopServices& services);
