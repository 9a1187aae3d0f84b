#pragma once
// Small steps the texture kinds with buffers of their own have in common.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"

class GfxDevice;

namespace TextureKinds
{
inline bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// The main device, or null before one exists (tests, tools).
GfxDevice* DeviceOrNull();

// Deletes the GPU texture when uploaded and clears the flag.
void DeleteUploaded(TextureID texture, bool& uploaded);

// Level 0 of the first image (width x height at data) into destination.
bool BlitFirstImage(const uint8_t* data, int width, int height, TextureFormat format, ImageRef& destination, BlitMode mode);

// Whether header values read from a stored texture can describe pixels at
// all: sides 1..maxSide, a known format and a mip count the size holds.
bool StoredSizeIsSane(int width, int height, int depth, int maxSide, int maxDepth, TextureFormat format, int mipCount, int mipDepth);
} // namespace TextureKinds
