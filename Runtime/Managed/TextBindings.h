#pragma once
// Fonts whose dynamic texture was rebuilt tell scripts through
// NorvaEngine.Font; installed while scripting runs.
void InstallFontTextureRebuiltListener();
void RemoveFontTextureRebuiltListener();
