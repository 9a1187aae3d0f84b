/*
 * Keeps the pixels of an array texture on the CPU and sends them to the device as a whole.
 * InitTexture sets sizes and buffer for textures made in code, Transfer for stored ones; both drop
 * the device texture made from the earlier pixels. UploadTexture then sends the buffer, called
 * from AwakeAfterLoad, Apply or UploadToGfxDevice, and returns quietly when there is nothing to
 * send. All the parts rely on m_LayerSize: layer i starts at i times m_LayerSize, so it has to
 * change together with the buffer and the depth.
 */
#include "Runtime/textures/Texture2DArray.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureKindHelpers.h"
#include "Runtime/textures/image/ImageMipMap.h"

NORVA_IMPLEMENT_OBJECT(Texture2DArray)
NORVA_IMPLEMENT_OBJECT_FACTORY(Texture2DArray)

using namespace TextureKinds;

namespace
{
// Totals of this size or more are refused, which also keeps the layer size within the 32 bits of
// m_LayerSize.
constexpr uint64_t kTexture2DArrayTwoGigabytes = uint64_t(1) << 31;
} // namespace

Texture2DArray::Texture2DArray(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

Texture2DArray::~Texture2DArray()
{
    m_Pixels.Free();
    DeleteUploaded(m_TexID, m_Uploaded);
}

void Texture2DArray::CleanupBeforeDestroy()
{
    // The destructor repeats this call, so an object destroyed without this step still gives up
    // its device texture.
    DeleteUploaded(m_TexID, m_Uploaded);
    Super::CleanupBeforeDestroy();
}

void Texture2DArray::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // An object that has no pixels yet passes through here unharmed, because UploadTexture returns
    // on an empty buffer.
    UploadTexture();
}

void Texture2DArray::Reset()
{
    // Only the sampler settings return to their defaults; sizes, pixels and the device texture
    // stay.
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

bool Texture2DArray::CanReload() const
{
    // Either source is enough for UploadToGfxDevice: the CPU copy, or the stored object it can be
    // read from again.
    return !m_Pixels.Empty() || IsPersistentAndAvailable(*this);
}

void Texture2DArray::UnloadFromGfxDevice(bool force)
{
    // With m_NoReload set, UploadToGfxDevice would not bring the texture back, so only a forced
    // unload deletes it.
    if (m_NoReload && !force)
        return;
    DeleteUploaded(m_TexID, m_Uploaded);
}

void Texture2DArray::UploadToGfxDevice()
{
    if (m_NoReload)
        return;
    // The CPU copy is uploaded only when ReloadFromDisk reports false.
    if (!ReloadFromDisk(*this, false, m_IsReadable))
        UploadTexture();
}

bool Texture2DArray::ExtractImage(ImageRef& destination, BlitMode mode, bool, int)
{
    // The buffer starts with layer 0, level 0, so that is the image blitted; the requested mip and
    // image index are ignored.
    return BlitFirstImage(m_Pixels.Data(), m_Width, m_Height, m_Format, destination, mode);
}

// Every check and the allocation come before the first member is written, so a false return leaves
// the earlier sizes, pixels and device texture in place. After success the new pixels are on the
// CPU only, until Apply or UploadTexture runs.
bool Texture2DArray::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supports2DArrayTextures)
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture2DArray has non-power of two size", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for Texture2DArray", format), GetInstanceID());
        return false;
    }
    if (width <= 0 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize), GetInstanceID());
        return false;
    }
    if (height <= 0 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize), GetInstanceID());
        return false;
    }
    if (depth <= 0 || depth > caps.maxTextureArraySlices)
    {
        ErrorStringObject(Format("Texture2DArray has out of range depth (got %i max supported %i)", depth, caps.maxTextureArraySlices),
                          GetInstanceID());
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount(width, height, 1) : 1;
    // The offset of the level after the last one is the size of the whole chain. An 8 x 8 layer
    // with 4 bytes per pixel has 4 levels of 256, 64, 16 and 4 bytes, so 340 bytes; 6 such layers
    // take 2040.
    const uint64_t layerSize = ComputeMipLevelOffset(width, height, format, mipCount);
    const uint64_t total = layerSize * uint64_t(depth);
    // The product is formed in 64 bits so it can't wrap before this test. Two layers of 1 GB each
    // give exactly the limit and are refused.
    if (total >= kTexture2DArrayTwoGigabytes)
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    TexturePixelBuffer pixels;
    if (!pixels.Allocate(total, 0, 0xFF))
        return false;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Pixels.Swap(pixels);
    // The device texture still has the earlier size and format, so it can't stand for the new
    // pixels.
    DeleteUploaded(m_TexID, m_Uploaded);
    m_LayerSize = uint32_t(layerSize);
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture2DArray::Apply(bool updateMipMaps)
{
    // For a compressed format the rebuild only logs an error; the upload below still happens with
    // the levels as they are.
    if (updateMipMaps)
        RebuildMipMap();
    UploadTexture();
}

void Texture2DArray::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Pixels.Empty())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed 2DArray textures is not supported", GetInstanceID());
        return;
    }
    // Each layer holds the stored levels only.
    if (uint64_t(m_LayerSize) < ComputeMipLevelOffset(m_Width, m_Height, m_Format, m_MipCount) || uint64_t(m_LayerSize) * uint64_t(m_Depth) > m_Pixels.Size())
        return;
    // Layers are separate images, so each chain is built with a depth of 1 and never blends
    // neighbours. With 340-byte layers, layer 2 starts at byte 680.
    for (int layer = 0; layer < m_Depth; ++layer)
        CreateMipMapLevels(m_Pixels.Data() + uint64_t(layer) * m_LayerSize, m_Width, m_Height, 1, m_Format, m_MipCount);
}

void Texture2DArray::UploadTexture()
{
    GfxDevice* device = DeviceOrNull();
    // Leaving here keeps m_Uploaded as it was, so IsUploaded doesn't report this attempt.
    if (device == nullptr || !GetGraphicsCaps().supports2DArrayTextures || m_Pixels.Empty() || m_LayerSize == 0)
        return;
    device->UploadTexture2DArray(m_TexID, m_Pixels.Data(), m_LayerSize, m_Width, m_Height, m_Depth, m_Format, m_MipCount, 0,
                                 GetSRGBFlagForDevice());
    // Settings and name are applied to the texture ID after the upload has given it contents. The
    // CPU copy is kept whatever m_IsReadable says.
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass visits the base class's fields only; sizes and pixels are left out.
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        // The format and mip count go through locals, so m_MipCount changes only once the pixels
        // have been accepted.
        int32_t format = m_Format;
        int32_t mipCount = m_MipCount;
        uint32_t dataSize = m_Pixels.Size();
        transfer.Transfer(m_Width, "m_Width", 16);
        transfer.Transfer(m_Height, "m_Height", 16);
        transfer.Transfer(m_Depth, "m_Depth", 16);
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Transfer(dataSize, "m_DataSize", 16);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            DeleteUploaded(m_TexID, m_Uploaded);
            m_Format = format;
            // Every layer must hold its whole chain before a byte is allocated.
            const bool sane = StoredSizeIsSane(m_Width, m_Height, m_Depth, Texture2D::kMaxTextureSize, 1 << 16, format, mipCount, 1);
            // The minimum is computed only from sizes that passed the check; otherwise it stays 0
            // and the pixels are refused by the flag passed below.
            const uint64_t minimum = sane ? ComputeMipLevelOffset(m_Width, m_Height, format, mipCount) * uint64_t(m_Depth) : 0;
            if (!TransferTexturePixels(transfer, m_Pixels, sane && minimum < kTexture2DArrayTwoGigabytes, minimum, 0))
                ErrorStringObject(Format("Texture2DArray '%s' has image data that does not match its size %dx%dx%d, format %d and %d mip levels; "
                                         "the pixels are dropped",
                                         GetName(), m_Width, m_Height, m_Depth, format, mipCount),
                                  GetInstanceID());
            if (m_Pixels.Empty())
            {
                // Without pixels the sizes go to zero too, so no later code computes a layer
                // address from sizes that have no bytes behind them.
                m_Width = m_Height = m_Depth = 0;
                m_MipCount = 1;
                m_LayerSize = 0;
                return;
            }
            m_MipCount = mipCount;
            // Taken from the bytes actually held, so it may exceed the chain size. The division
            // rounds down, so depth times m_LayerSize stays within the buffer: 192 bytes in 3
            // layers give 64 each.
            m_LayerSize = m_Pixels.Size() / uint32_t(m_Depth);
            SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
        }
        else
        {
            TransferTexturePixels(transfer, m_Pixels, true, 0, 0);
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(Texture2DArray)
