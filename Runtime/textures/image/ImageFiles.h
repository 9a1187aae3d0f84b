#pragma once
// PNG and JPEG: files held in memory decoded into Texture2D pixels (bottom
// row first), and images written as PNG data or files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/textures/TextureFormat.h"

class Texture2D;
class ImageRef;

// Replaces the texture's pixels with the decoded PNG (first byte 0x89, as
// ARGB32) or JPEG (first byte 0xFF, as RGB24). Data that cannot be decoded
// leaves the 8 x 8 placeholder picture (a red question mark) in the texture
// and answers false. compress is accepted and ignored: this engine has no
// encoder for compressed formats.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);
// LoadImageIntoTexture, then rebuild the mipmaps and upload when it succeeded.
bool LoadImageAndUpload(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);
// Makes the texture's storage fit the picture and hands back its level 0.
bool PrepareTextureForImage(Texture2D& texture, TextureFormat format, int width, int height, bool compress, ImageRef& image);

// A PNG's pixels as RGBA32, bottom row first, with the same limits as a
// texture's; false (and nothing kept) for data that are no PNG or broken.
bool DecodePNGImage(const uint8_t* data, size_t size, dynamic_array<uint8_t>& rgba, int& width, int& height);

// PNG data of an image appended to output: RGBA when the image's format has
// alpha, else RGB; the PNG's top row is the image's last row.
bool ConvertImageToPNGBuffer(const ImageRef& image, dynamic_array<uint8_t>& output);
bool ConvertImageToPNGFile(const ImageRef& image, const std::string& path);

// The placeholder picture: 8 x 8 RGB24, row 0 first.
extern const uint8_t kPlaceholderImage[192];
