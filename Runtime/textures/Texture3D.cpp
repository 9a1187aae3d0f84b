/*
 * Holds a volume's pixels on the CPU, validates them and sends them to the graphics device.
 * Code-made volumes go through InitTexture, which allocates the whole mip chain, then SetPixels or
 * GetPixelData to fill it, then Apply to rebuild the lower levels and upload. Loaded volumes get
 * their fields and pixels in Transfer and are uploaded by AwakeAfterLoad. ComputeVolumeSize yields
 * both buffer sizes and level offsets, so these paths agree on one layout. UploadTexture frees the
 * buffer of an unreadable volume, after which a new upload depends on the stored copy.
 */
#include "Runtime/textures/Texture3D.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/TextureKindHelpers.h"
#include "Runtime/textures/image/ImageMipMap.h"
#include "Runtime/textures/image/ImagePixels.h"

NORVA_IMPLEMENT_OBJECT(Texture3D)
NORVA_IMPLEMENT_OBJECT_FACTORY(Texture3D)

using namespace TextureKinds;

namespace
{
// Kept in 64 bits, because 1 << 31 does not fit a signed int and the sizes compared with it are
// 64-bit sums.
constexpr uint64_t kTexture3DTwoGigabytes = uint64_t(1) << 31;
} // namespace

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

Texture3D::~Texture3D()
{
    m_Pixels.Free();
    DeleteUploaded(m_TexID, m_Uploaded);
}

void Texture3D::CleanupBeforeDestroy()
{
    DeleteUploaded(m_TexID, m_Uploaded);
    Super::CleanupBeforeDestroy();
}

void Texture3D::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // A volume produced from code also comes through here before InitTexture; its buffer is still
    // empty then, so UploadTexture returns without doing anything.
    UploadTexture();
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

bool Texture3D::CanReload() const
{
    // Pixels in memory are enough. Once UploadTexture has freed them, only an object that can be
    // read from storage again qualifies.
    return !m_Pixels.Empty() || IsPersistentAndAvailable(*this);
}

void Texture3D::UnloadFromGfxDevice(bool force)
{
    // UploadToGfxDevice refuses to bring such a texture back, so an unforced unload has to leave
    // the device copy in place.
    if (m_NoReload && !force)
        return;
    DeleteUploaded(m_TexID, m_Uploaded);
}

void Texture3D::UploadToGfxDevice()
{
    if (m_NoReload)
        return;
    // The pixels in memory serve only when the reload from disk reports failure, and UploadTexture
    // still skips an empty buffer.
    if (!ReloadFromDisk(*this, false, m_IsReadable))
        UploadTexture();
}

bool Texture3D::ExtractImage(ImageRef& destination, BlitMode mode, bool, int)
{
    // The blit starts at the first byte and knows only width and height, so it sees depth slice 0
    // of level 0. The mip and image arguments are ignored.
    return BlitFirstImage(m_Pixels.Data(), m_Width, m_Height, m_Format, destination, mode);
}

// Sums the levels in 64 bits. A 4x4x4 volume of 4-byte pixels takes 256 bytes for level 0, 32 for
// level 1 and 4 for level 2, 292 in all. Passing n as levelCount also gives the offset at which
// level n begins.
uint64_t Texture3D::ComputeVolumeSize(int width, int height, int depth, TextureFormat format, int levelCount)
{
    uint64_t size = 0;
    const uint64_t bytes = uint64_t(GetBytesPerPixel(format));
    // The bound of 32 keeps the shifts below defined for a 32-bit int, and the max keeps a side
    // that has shrunk to nothing at one pixel.
    for (int level = 0; level < levelCount && level < 32; ++level)
        size += bytes * uint64_t(std::max(width >> level, 1)) * uint64_t(std::max(height >> level, 1)) * uint64_t(std::max(depth >> level, 1));
    return size;
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        ErrorStringObject(Format("Texture3D has non-power of two size (%dx%dx%d)", width, height, depth), GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%d) for Texture3D", format), GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject(Format("Texture3D does not support compressed formats (format %d)", format), GetInstanceID());
        return false;
    }
    if (width > kMaxSize || height > kMaxSize || depth > kMaxSize)
    {
        ErrorStringObject(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, kMaxSize),
                          GetInstanceID());
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount(width, height, depth) : 1;
    const uint64_t size = ComputeVolumeSize(width, height, depth, format, mipCount);
    // The limit itself is refused: 2048x2048x128 with 4-byte pixels and no mips is exactly 2^31
    // bytes and fails.
    if (size >= kTexture3DTwoGigabytes)
    {
        ErrorStringObject(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth), GetInstanceID());
        return false;
    }
    // Allocated into a local first, so that a refused size or a failed allocation leaves the
    // current volume untouched; the members change only after every check has passed.
    TexturePixelBuffer pixels;
    if (!pixels.Allocate(size, uint32_t(GetBytesPerPixel(format)), 0xCD))
        return false;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Pixels.Swap(pixels);
    // The device copy still has the old size and format. Nothing replaces it until Apply or
    // another upload runs.
    DeleteUploaded(m_TexID, m_Uploaded);
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture3D::Apply(bool updateMipMaps)
{
    // Must come before the upload, which sends all levels and may then free the buffer they are
    // built from.
    if (updateMipMaps)
        RebuildMipMap();
    UploadTexture();
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Pixels.Empty())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Only the levels the buffer holds are rebuilt.
    if (m_Pixels.Size() < ComputeVolumeSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount))
        return;
    CreateMipMapLevels(m_Pixels.Data(), m_Width, m_Height, m_Depth, m_Format, m_MipCount);
}

void Texture3D::UploadTexture()
{
    GfxDevice* device = DeviceOrNull();
    // Leaving early keeps the pixels and does not set m_Uploaded, so a later call can still upload
    // them.
    if (device == nullptr || !GetGraphicsCaps().supports3DTextures || m_Pixels.Empty())
        return;
    device->UploadTexture3D(m_TexID, m_Pixels.Data(), m_Pixels.Size(), m_Width, m_Height, m_Depth, m_Format, m_MipCount, 0);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    // From here on SetPixels reports that there is no data, and RebuildMipMap does nothing.
    if (!m_IsReadable)
        m_Pixels.Free();
}

bool Texture3D::SetPixels(int count, const ColorRGBAf* colors, int mipLevel)
{
    if (colors == nullptr || count == 0)
        return false;
    if (m_Pixels.Empty())
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    // The levels before mipLevel add up to its offset: level 1 of a 4x4x4 volume with 4-byte
    // pixels starts at byte 256 and is written as an image 2 wide and 4 rows high.
    const uint64_t offset = ComputeVolumeSize(m_Width, m_Height, m_Depth, m_Format, mipLevel);
    const int width = std::max(m_Width >> mipLevel, 1);
    const int rows = std::max(m_Height >> mipLevel, 1) * std::max(m_Depth >> mipLevel, 1);
    return SetImagePixels(m_Pixels.Data() + offset, width, rows, m_Format, 0, 0, width, rows, count, colors);
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    // The order of the fields from here on is the stored layout, so reordering them breaks
    // existing data.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        // Stored values land in locals, so the mip count reaches its member only after the pixels
        // have been accepted.
        int32_t format = m_Format;
        int32_t mipCount = m_MipCount;
        uint32_t dataSize = m_Pixels.Size();
        transfer.Transfer(m_Width, "m_Width", 16);
        transfer.Transfer(m_Height, "m_Height", 16);
        transfer.Transfer(m_Depth, "m_Depth", 16);
        transfer.Transfer(format, "m_Format");
        bool oldForm = false;
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                // Version 1 stored a flag in place of the level count. The count is derived from
                // the three sizes, which therefore have to be read before it.
                oldForm = true;
                bool mipMap = false;
                transfer.Transfer(mipMap, "m_MipMap");
                mipCount = mipMap ? CalculateMipMapCount(m_Width, m_Height, m_Depth) : 1;
            }
        }
        if (!oldForm)
            transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Align();
        transfer.Transfer(dataSize, "m_DataSize", 16);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            DeleteUploaded(m_TexID, m_Uploaded);
            m_Format = format;
            // The volume's whole chain must be present before a byte is allocated.
            const bool sane = StoredSizeIsSane(m_Width, m_Height, m_Depth, kMaxSize, kMaxSize, format, mipCount, m_Depth) &&
                              !IsCompressedTextureFormat(format) && GetBytesPerPixel(format) > 0;
            // Zero for fields that failed the check, so that the size is not computed from
            // unchecked values.
            const uint64_t minimum = sane ? ComputeVolumeSize(m_Width, m_Height, m_Depth, format, mipCount) : 0;
            if (!TransferTexturePixels(transfer, m_Pixels, sane && minimum < kTexture3DTwoGigabytes, minimum, sane ? uint32_t(GetBytesPerPixel(format)) : 0))
                ErrorStringObject(Format("Texture3D '%s' has image data that does not match its size %dx%dx%d, format %d and %d mip levels; "
                                         "the pixels are dropped",
                                         GetName(), m_Width, m_Height, m_Depth, format, mipCount),
                                  GetInstanceID());
            if (m_Pixels.Empty())
            {
                // Sizes of zero keep the object consistent with its empty buffer, and returning
                // here avoids the divisions by width and height below.
                m_Width = m_Height = m_Depth = 0;
                m_MipCount = 1;
                return;
            }
            m_MipCount = mipCount;
            SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
        }
        else
        {
            TransferTexturePixels(transfer, m_Pixels, true, 0, 0);
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(Texture3D)
