#pragma once
// The texture IDs a lightmap settings snapshot hands to the render loops.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// One baked lightmap: its colour map and its directional map.
struct LightmapTextureIDs
{
    TextureID lightmap;
    TextureID indirectLightmap;
};

// One realtime atlas: colour, directionality and normal outputs.
struct DynamicLightmapTextures
{
    TextureID textures[3];
};
