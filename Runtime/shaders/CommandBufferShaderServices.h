#pragma once
// What rendering command buffers use of materials, shaders, keywords and
// property sheets (global values included); installed at start-up.
void InstallShaderCommandBufferServices();
