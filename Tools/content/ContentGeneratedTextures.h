#pragma once
// Pictures the camera effects read, made by code at build time instead of
// read from a file: "noise" (64x64 RGBA, four independent channels),
// "ramp" (256x1 grey, texel i = i/255), "ramp-inverted" (texel i = 1 - i/255),
// "strip" (256x16, the identity colour lookup: 16 slices of 16x16 red by
// green, blue by slice), "strip-swapped" (a lookup that swaps red and blue,
// green counted from the top row as a strip import reads it), "edgemask"
// (64x64, white inside, falling to black over the outer eighth), "scratch"
// (64x64, thin vertical lines) and "disc" (32x32, a white disc with a soft
// rim, transparent outside).
#include <string>

class Image;

// Fills picture with the named kind in RGBA32; false (with the reason) for
// a name that is none of them.
bool GenerateEffectPicture(const std::string& kind, Image& picture, std::string& error);
