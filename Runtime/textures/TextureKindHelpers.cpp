/*
 * Lets texture kinds delete GPU copies, copy out a first image and check stored sizes without
 * first asking whether a device, pixels or a usable format exist.
 */
#include "Runtime/textures/TextureKindHelpers.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace TextureKinds
{
GfxDevice* DeviceOrNull()
{
    return IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
}

void DeleteUploaded(TextureID texture, bool& uploaded)
{
    if (!uploaded)
        return;
    if (GfxDevice* device = DeviceOrNull())
        device->DeleteTexture(texture);
    uploaded = false;
}

bool BlitFirstImage(const uint8_t* data, int width, int height, TextureFormat format, ImageRef& destination, BlitMode mode)
{
    if (data == nullptr || IsCompressedTextureFormat(format))
        return false;
    // ImageRef holds a writable pointer, hence the cast; the view serves only as the blit source.
    const ImageRef source(width, height, GetRowBytesFromWidthAndFormat(width, format), format, const_cast<uint8_t*>(data));
    destination.BlitImage(source, mode);
    return true;
}

bool StoredSizeIsSane(int width, int height, int depth, int maxSide, int maxDepth, TextureFormat format, int mipCount, int mipDepth)
{
    // The tests run left to right, so the mip count is computed only for positive, bounded sides.
    return width >= 1 && height >= 1 && depth >= 1 && width <= maxSide && height <= maxSide && depth <= maxDepth && IsValidTextureFormat(format) &&
           mipCount >= 1 && mipCount <= CalculateMipMapCount(width, height, mipDepth);
}
} // namespace TextureKinds
