#pragma once
// Decoding of block-compressed texture data into RGBA32 rows on the CPU:
// DXT1/3/5, PVRTC, ETC1, ETC2 (RGB, RGB with 1-bit alpha, RGBA) and ASTC. Any thread
// may call these at the same time.
#include <cstddef>
#include <cstdint>

#include "Runtime/textures/TextureFormat.h"

// Decodes width x height pixels of src (sourceSize bytes) into dst, whose
// rows are destWidth pixels apart and which holds destHeight rows. False for
// formats outside the decoded families and for source data shorter than the
// blocks the size needs (nothing is written then).
bool DecompressTextureData(TextureFormat format, TextureFormat requestedFormat, int width, int height, const uint8_t* src, size_t sourceSize,
                           int destWidth, int destHeight, uint8_t* dst);

// Sides up to this keep every byte offset of the decoders in range.
constexpr int kMaxDecompressionSide = 65536;

// Bytes of source data the decoder reads for an image of that size; 0 for
// formats it does not decode and for sides outside 1 to kMaxDecompressionSide
// (so the decoders refuse them).
uint64_t GetDecompressionSourceSize(TextureFormat format, int width, int height);

// True for compressed formats the device does not sample natively.
bool IsUnsupportedCompressedFormat(TextureFormat format);
void PrintTextureDecompressionWarning(TextureFormat format);

// Decodes one ETC2 / EAC alpha block into the alpha bytes of the pixels at
// destination (one byte every 4 along a row, rows rowPitch bytes apart).
void DecodeEACAlphaBlock(uint64_t block, uint8_t* destination, int rowPitch, int columns, int rows);

// PVRTC, 2 or 4 bits per pixel; width and height must be powers of two.
bool DecompressPVRTC(bool twoBitsPerPixel, int width, int height, const uint8_t* src, int destWidth, uint8_t* dst);
