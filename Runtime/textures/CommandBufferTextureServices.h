#pragma once
// What rendering command buffers use of render textures: the active
// target, temporaries, filtering and shadow-map sampling; installed at
// start-up.
void InstallTextureCommandBufferServices();
