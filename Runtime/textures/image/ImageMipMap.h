#pragma once
// Mip chains on the CPU: building the lower levels of an uncompressed chain
// from level 0, and placing data into a buffer laid out for a larger size.
#include <cstdint>

#include "Runtime/textures/TextureFormat.h"

class ImageRef;

// Fills levels 1 .. n-1 of an uncompressed chain whose level 0 is filled.
void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format);
// As CreateMipMap for a chain that stops after levelCount levels: stored
// textures may keep fewer levels than the full chain, and their buffers end there.
void CreateMipMapLevels(uint8_t* data, int width, int height, int depth, TextureFormat format, int levelCount);
// Copies block-compressed data into a buffer laid out for a larger size.
void PadCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                        int destinationWidth, int destinationHeight, bool zeroFill);
// Fills the part outside the first validWidth columns of the first
// validHeight rows by repeating the edge pixels.
void ExtendImageEdges(ImageRef& image, int validWidth, int validHeight);
