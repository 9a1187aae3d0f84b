#pragma once
// The textures the engine makes from code instead of loading: neutral
// defaults for empty material slots, one default per texture dimension,
// lookup tables (attenuation, halo, specular), a random-rotation texture and
// dither masks. They are made once per run, after the graphics device exists,
// and handed to the device's built-in texture parameters.
#include <cstdint>

#include "Runtime/textures/TextureFormat.h"

class Texture;
class Texture2D;

// Writes the pixel at (x, y) of level 0; pixel points at its bytes.
typedef void (*BuiltinPixelFunction)(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);

// Makes every built-in texture; every later call returns at once.
void CreateBuiltinTextures();

// A hidden 2D texture from code, its pixels written by pixelFunction and
// applied (with mip maps when asked for).
Texture2D* CreateBuiltinTexture(const char* name, int width, int height, TextureFormat format, BuiltinPixelFunction pixelFunction,
                                int colorSpace, bool mipMaps);
// The same for 2-byte pixels (format 9).
Texture2D* CreateBuiltinTexture16(const char* name, int width, int height, BuiltinPixelFunction pixelFunction, int colorSpace, bool mipMaps);
// Calls pixelFunction for every pixel of level 0, row by row.
void FillTexturePixels(Texture2D& texture, BuiltinPixelFunction pixelFunction);

// A built-in texture by its name ("NorvaWhite", ...), or null when it was not made.
Texture* FindBuiltinTexture(const char* name);

// Destroys the built-in textures so that the next CreateBuiltinTextures makes
// them again (tests that change the device's capabilities between runs).
void DestroyBuiltinTexturesForTests();
