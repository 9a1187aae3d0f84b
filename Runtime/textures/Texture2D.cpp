/*
 * Keeps a 2D texture's pixels in reference-counted SharedTextureData and turns them into device
 * textures. Pixels come from InitTexture, from Transfer, or from a stream file that
 * AwakeAfterLoadThreaded queues and AwakeAfterLoad waits for. UploadTexture lets
 * PrepareUploadCopies fit the pixels to a size the device accepts, then gives each result to
 * UploadCopy, which uses up one reference. A texture that is not readable drops its pixels after
 * the upload, so a later upload has to go back to its file. Pixel data may be shared, so code that
 * changes it calls UnshareTextureData first.
 */
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/AsyncUploadManager.h"
#include "Runtime/textures/TextureDecompression.h"
#include "Runtime/textures/image/ImageMipMap.h"

NORVA_IMPLEMENT_OBJECT(Texture2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(Texture2D)

const uint8_t kOversizedTexturePixel[4] = {255, 128, 128, 255};

namespace
{
bool IsTexture2DSizePowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

int NextPowerOfTwo(int v)
{
    // Rounds up: 5 becomes 8, 8 stays 8, and 0 becomes 1. The bound at 2^30 keeps the shift from
    // overflowing.
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

GfxDevice* Texture2DDeviceOrNull()
{
    return IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
}

// The device drops the reference once its commands ran; without the service
// that does it, the reference is dropped here, so no copy is ever left behind.
void HandToDevice(GfxDevice& device, SharedTextureData& data)
{
    if (GetGfxDeviceServices().releaseSharedObject != nullptr)
        device.ReleaseTextureData(&data);
    else
        data.Release(kMemTexture);
}

// Levels a chain of that size holds in its data.
int DataMipCount(const SharedTextureData& data)
{
    // The count given with the data may be longer than its size allows, so it is held between 1
    // and the full chain: 16x16 has at most 5 levels (16, 8, 4, 2, 1).
    return std::clamp(data.GetMipCount(), 1, std::max(1, CalculateMipMapCount(data.GetWidth(), data.GetHeight(), 1)));
}

SharedTextureData* NewTextureData(MemoryLabel label, int width, int height, TextureFormat format, uint64_t imageSize, int imageCount, int mipCount,
                                  bool allocate)
{
    // With allocate false the object carries only the size and format, which is how streamed
    // textures describe pixels that are still in their file.
    SharedTextureData* data = NORVA_NEW(SharedTextureData, kMemTexture)(label, width, height, format, imageSize, imageCount, mipCount, allocate);
    // A failed allocation becomes a null result, so callers need one test only. A request for zero
    // bytes does not count as a failure.
    if (data != nullptr && allocate && !data->HasStorage() && imageSize * uint64_t(imageCount) != 0)
    {
        data->Release(kMemTexture);
        return nullptr;
    }
    return data;
}

void SwapBigEndianPixels(uint8_t* bytes, uint64_t size, TextureFormat format)
{
    // Two-byte pixels swap in pairs, and floats reverse all four bytes: 01 02 03 04 becomes 04 03
    // 02 01. Other formats are left as they were read.
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (uint64_t i = 0; i + 2 <= size; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        for (uint64_t i = 0; i + 4 <= size; i += 4)
        {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
    }
}

int MipLevelForExtraction(int dataWidth, int dataHeight, int destinationWidth, int destinationHeight, int mipCount)
{
    auto ceilLog2 = [](int v) {
        int l = 0;
        while (l < 31 && (1 << l) < v)
            ++l;
        return l;
    };
    // The axis that must shrink more decides the level. From 256x256 to 60x60 the logarithms are 8
    // and 6, so level 2 (64x64) is taken. A destination larger than the source gives level 0, and
    // the last level held is the upper bound.
    int level = std::max({ceilLog2(dataWidth) - ceilLog2(destinationWidth), ceilLog2(dataHeight) - ceilLog2(destinationHeight), 0});
    return std::min(level, std::max(mipCount - 1, 0));
}
} // namespace

// ---- SharedTextureData ---------------------------------------------------------

SharedTextureData::SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format, uint64_t imageSize, int imageCount, int mipCount,
                                     bool allocate)
    : m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize), m_ImageCount(imageCount), m_MipCount(mipCount)
{
    // New pixels are always zeroed: stale heap bytes must never reach scripts or the GPU.
    // Without room the data holds no storage (HasStorage answers false).
    if (allocate && !m_Data.resize_initialized(size_t(imageSize * uint64_t(imageCount)) + size_t(GetTextureDataPaddingBytes(format))))
        m_Data.clear_and_free();
}

SharedTextureData::~SharedTextureData() = default;

SharedTextureData* SharedTextureData::Clone(MemoryLabel label) const
{
    SharedTextureData* copy = NORVA_NEW(SharedTextureData, kMemTexture)(label, m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount, m_MipCount, false);
    // Data that only describes streamed pixels has no bytes to copy, so its clone holds none
    // either.
    if (copy != nullptr && !m_Data.empty())
        copy->m_Data.assign(m_Data.begin(), m_Data.end());
    return copy;
}

// ---- Texture2D -------------------------------------------------------------------

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode), m_UnscaledTexID(CreateTextureIDForTexture())
{
}

Texture2D::~Texture2D()
{
    // Others may hold the same pixels, so the texture gives up its reference instead of deleting
    // them.
    if (m_TexData != nullptr)
        m_TexData->Release(kMemTexture);
}

void Texture2D::CleanupBeforeDestroy()
{
    // Forced, because a texture marked as not reloadable would otherwise keep its device textures.
    // This must run while the IDs are still valid.
    UnloadFromGfxDevice(true);
    if (GfxDevice* device = Texture2DDeviceOrNull())
    {
        device->FreeTextureID(m_UnscaledTexID);
        device->FreeTextureID(m_TexID);
    }
    // Cleared before the base class runs, which would otherwise free the main ID a second time.
    m_UnscaledTexID = TextureID();
    m_TexID = TextureID();
    Super::CleanupBeforeDestroy();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

Vector2f Texture2D::GetUnscaledTexelSize() const
{
    if (m_UnscaledUploaded && m_Width > 0 && m_Height > 0)
        return Vector2f(1.0f / float(m_Width), 1.0f / float(m_Height));
    return Vector2f(m_TexelSizeX, m_TexelSizeY);
}

int Texture2D::GetGPUSize(int size, bool hasMipMaps, TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int block = GetTextureFormatBlockWidth(format);
    // The size is rounded up to whole blocks first. With blocks 4 wide, 101 becomes 104, which
    // stays 104 on a device with full support and becomes 128 on one that needs powers of two.
    int s = (size + block - 1) / block * block;
    if (IsCompressedTextureFormat(format) && caps.npotSupport <= 1 && caps.compressedTexturesNeedPowerOfTwo)
        s = NextPowerOfTwo(s);
    // Support level 2 accepts such sizes with mip levels, level 1 only without them, and level 0
    // not at all.
    if ((hasMipMaps && caps.npotSupport == 2) || (!hasMipMaps && caps.npotSupport > 0))
        return s;
    return NextPowerOfTwo(s);
}

bool Texture2D::IsNonPowerOfTwoSizeSupported() const
{
    // These capability tests must agree with GetGPUSize. PrepareUploadCopies relies on the answer
    // to send the pixels unchanged, and a mismatch would give the upload a different size from
    // m_GPUWidth and m_GPUHeight.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotSupport == 0)
        return false;
    if (IsCompressedTextureFormat(GetTextureFormat()) && caps.npotSupport == 1 && caps.compressedTexturesNeedPowerOfTwo)
        return false;
    return HasMipMap() ? caps.npotSupport == 2 : caps.npotSupport > 0;
}

bool Texture2D::CanReload() const
{
    // This mark wins even while pixels are in memory, because UploadToGfxDevice refuses such a
    // texture as well.
    if (m_NoReload)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return IsPersistentAndAvailable(*this);
}

int Texture2D::GetMipCountForDataSize() const
{
    return HasMipMap() ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount, void* nativeTexture)
{
    // The size, format and byte count are checked before any member changes, so a texture refused
    // for one of them keeps its old contents. A failed allocation comes later, when the old pixels
    // are already gone.
    if (width < 0 || height < 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    switch (format)
    {
        // These formats pass only if the device's table lists them. Other valid formats are not
        // checked against the device here.
        case 15: case 16: case 17: case 18: case 19: case 20: case 21:
            if (GetGraphicsCaps().supportsTextureFormat[format] == 0)
            {
                ErrorStringObject(Format("TextureFormat %d is not supported on this platform", format), GetInstanceID());
                return false;
            }
            break;
        default:
            break;
    }
    if (imageCount < 0)
        return false;
    const bool mips = (flags & kMipMapsFlag) != 0;
    uint64_t imageSize;
    // A mip count of -1 asks for the full chain. Its length then follows the size the device will
    // use, while the byte size follows the data's own width and height.
    if (mipCount != -1)
        imageSize = mips ? ComputeMipChainSize(width, height, format) : ComputeTextureSize(width, height, format);
    else if (mips)
    {
        mipCount = CalculateMipMapCount(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1);
        imageSize = ComputeMipChainSize(width, height, format);
    }
    else
    {
        mipCount = 1;
        imageSize = ComputeTextureSize(width, height, format);
    }
    // The sum is done in 64 bits and must fit in 32, since Transfer stores the byte count as a
    // 32-bit value. Six images of 1 GiB each make 6,442,450,944 bytes, above the limit of
    // 4,294,967,295, and are refused.
    const uint64_t total = imageSize * uint64_t(imageCount);
    if (total > UINT32_MAX || total + uint64_t(GetTextureDataPaddingBytes(format)) > UINT32_MAX)
        return false;

    if (nativeTexture != nullptr)
    {
        if (GfxDevice* device = Texture2DDeviceOrNull())
            device->RegisterNativeTexture(m_TexID, nativeTexture);
        // This flag makes the code below skip the pixel storage, as the image already lives in the
        // native texture.
        flags |= kNativeTextureFlag;
    }

    // With the replace flag only the pixels are dropped and the device texture stays until the
    // next upload. Otherwise ReleaseTextureData unloads it from the device too.
    if (flags & kReplaceDataFlag)
    {
        if (m_TexData != nullptr)
            m_TexData->Release(kMemTexture);
        m_TexData = nullptr;
    }
    else
    {
        ReleaseTextureData();
    }
    m_CreationFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_GPUWidth = GetGPUSize(width, mips, format);
    m_GPUHeight = GetGPUSize(height, mips, format);
    m_MipCount = 1;
    // A count the device's chain cannot hold falls back to a single level instead of being
    // shortened: 10 levels for a 16x16 texture give 1.
    if (mipCount > 0 && mipCount <= CalculateMipMapCount(m_GPUWidth, m_GPUHeight, 1))
        m_MipCount = mipCount;
    if (!(flags & kNativeTextureFlag))
    {
        // Pixels of a texture made in the cache's memory are counted there too. UnshareTextureData
        // and NewImageData make the same choice.
        const MemoryLabel label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
        m_TexData = NewTextureData(label, width, height, format, imageSize, imageCount, m_MipCount, true);
        if (m_TexData == nullptr)
        {
            ErrorStringObject(Format("Texture of %dx%d could not be allocated", width, height), GetInstanceID());
            // With no pixels behind it, the texture must not go on claiming the size it was asked
            // for.
            m_Width = m_Height = 0;
            return false;
        }
    }
    // An empty texture gets a texel size of 1, which avoids a division by zero.
    m_TexelSizeX = m_GPUWidth > 0 ? 1.0f / float(m_GPUWidth) : 1.0f;
    m_TexelSizeY = m_GPUHeight > 0 ? 1.0f / float(m_GPUHeight) : 1.0f;
    m_PowerOfTwo = IsTexture2DSizePowerOfTwo(width) && IsTexture2DSizePowerOfTwo(height);
    return true;
}

void Texture2D::UnshareTextureData()
{
    // A sole owner may write in place. With three holders, this texture moves to its own clone and
    // the other two go on sharing the old pixels.
    if (m_TexData == nullptr || m_TexData->GetRefCount() <= 1)
        return;
    SharedTextureData* copy = m_TexData->Clone(GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture);
    if (copy == nullptr)
        return;
    m_TexData->Release(kMemTexture);
    m_TexData = copy;
}

void Texture2D::ReleaseTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->Release(kMemTexture);
    m_TexData = nullptr;
    // Not forced, so a texture marked as not reloadable keeps its device copy although its pixels
    // are released.
    UnloadFromGfxDevice(false);
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    if (m_NoReload && !force)
        return;
    GfxDevice* device = Texture2DDeviceOrNull();
    if (device == nullptr)
    {
        // With no device there is nothing to delete, but the flags must still say that nothing is
        // uploaded.
        m_Uploaded = m_UnscaledUploaded = false;
        return;
    }
    if ((m_CreationFlags & kNativeTextureFlag) && m_TexID.IsValid())
        device->UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
    {
        device->DeleteTexture(m_TexID);
        // Clearing the flag along with the delete makes a repeated unload harmless.
        m_Uploaded = false;
    }
    if (m_UnscaledUploaded)
    {
        device->DeleteTexture(m_UnscaledTexID);
        m_UnscaledUploaded = false;
    }
}

void Texture2D::UploadToGfxDevice()
{
    if (m_NoReload)
        return;
    bool reloaded = false;
    // The pixels were dropped after an earlier upload, so the file is the only source left. When
    // ReloadFromDisk returns true, UploadTexture is not called, as it would find no pixels here
    // and report an error.
    if (m_TexData == nullptr && !m_IsReadable)
        reloaded = ReloadFromDisk(*this, false, false);
    if (!reloaded)
        UploadTexture();
}

void Texture2D::ApplySettings()
{
    // The clamp works on the stored settings themselves, so a format the device cannot filter
    // leaves this texture with filter mode 0 from then on.
    ClampSettingsForTextureFormat(m_TextureSettings, GetStoredFormat());
    ApplyTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), GetSRGBFlagForDevice(), GetShadowSamplingMode(), !m_PowerOfTwo);
    // The second device texture shows the same image and needs the same sampling, but its ID has
    // something to configure only once it was uploaded.
    if (m_UnscaledUploaded)
        ApplyTextureSettings(m_TextureSettings, m_UnscaledTexID, GetDimension(), HasMipMap(), GetSRGBFlagForDevice(), GetShadowSamplingMode(),
                             !m_PowerOfTwo);
}

uint8_t* Texture2D::LevelData(int imageIndex, int mip)
{
    if (m_TexData == nullptr || !m_TexData->HasStorage())
        return nullptr;
    // The offset comes from the data's own size and format, which can differ from the device's.
    // The image index and level are not checked here; callers keep them in range.
    return m_TexData->GetImageData(imageIndex) + ComputeMipLevelOffset(m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(), mip);
}

uint64_t Texture2D::LevelBytesLeft(int imageIndex, int mip) const
{
    if (m_TexData == nullptr)
        return 0;
    // Counts the bytes from the start of the level to the end of its image. An 8x8 image with 4
    // bytes per pixel holds 256 + 64 + 16 + 4 = 340 bytes, so level 1 has 84 left. A level that
    // starts past the end gives 0 instead of wrapping round.
    const uint64_t start = m_TexData->GetImageSize() * uint64_t(imageIndex) +
                           ComputeMipLevelOffset(m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(), mip);
    const uint64_t end = m_TexData->GetImageSize() * uint64_t(imageIndex + 1);
    return start < end ? end - start : 0;
}

bool Texture2D::ExtractImage(ImageRef& destination, BlitMode mode, bool pickMip, int imageIndex)
{
    // Works from the pixels in memory only, so it fails once they were dropped after an upload,
    // and also while they are still being streamed.
    if (m_TexData == nullptr || !m_TexData->HasStorage())
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    if (imageIndex < 0 || imageIndex >= m_TexData->GetImageCount() || !destination.HasPixels())
        return false;
    const int width = m_TexData->GetWidth(), height = m_TexData->GetHeight();
    const TextureFormat format = m_TexData->GetFormat();
    // With pickMip the level closest to the destination's size is used, which keeps scaling steps
    // small; without it the full image is the source.
    const int level = pickMip ? MipLevelForExtraction(width, height, destination.GetWidth(), destination.GetHeight(), DataMipCount(*m_TexData)) : 0;
    const int levelWidth = std::max(1, width >> level), levelHeight = std::max(1, height >> level);
    ImageRef source;
    Image decoded;
    if (IsCompressedTextureFormat(format))
    {
        // Decoding writes whole 4x4 blocks, so the buffer is rounded up: a level of 10x6 needs
        // 12x8. The clip below then hides the surplus. The buffer is declared outside this branch
        // because source points into it until the blit is done.
        decoded.SetImage((levelWidth + 3) / 4 * 4, (levelHeight + 3) / 4 * 4, kTexFormatRGBA32, true);
        if (!decoded.HasPixels() || !DecompressTextureData(format, kTexFormatRGBA32, levelWidth, levelHeight, LevelData(imageIndex, level),
                                                          size_t(LevelBytesLeft(imageIndex, level)), decoded.GetWidth(), decoded.GetHeight(),
                                                          decoded.GetImageData()))
            return false;
        source = decoded.ClipImage(0, 0, levelWidth, levelHeight);
    }
    else
    {
        source = ImageRef(levelWidth, levelHeight, GetRowBytesFromWidthAndFormat(levelWidth, format), format, LevelData(imageIndex, level));
    }
    if (mode != kBlitCopy)
    {
        destination.BlitImage(source, mode);
    }
    else
    {
        destination.BlitImage(source, kBlitCopy);
        // A copy does not scale, so a larger destination is only partly covered. A 100x60 source
        // in a 128x64 destination covers 100x60, and the edges are extended from there.
        ExtendImageEdges(destination, std::min(source.GetWidth(), destination.GetWidth()), std::min(source.GetHeight(), destination.GetHeight()));
    }
    return true;
}

void Texture2D::PrepareUploadCopies(SharedTextureData*& upload, SharedTextureData*& unscaled)
{
    // Gives back two references, which the caller must release or hand to the device. Upload is
    // meant for the main ID and unscaled for the second one. Either can be null when memory for
    // its copy ran out.
    if (m_TextureDimension == kTexDimAny)
        m_TextureDimension = kTexDim2D;
    const TextureFormat format = m_TexData->GetFormat();
    const int block = GetTextureFormatBlockWidth(format);
    // The device can take these pixels as they are, so no copy is made. Both results name the same
    // data, and it is retained once for each because they are released separately.
    if (m_Width % block == 0 && m_Height % block == 0 && (m_PowerOfTwo || IsNonPowerOfTwoSizeSupported()))
    {
        m_TexData->Retain();
        m_TexData->Retain();
        upload = unscaled = m_TexData;
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
        return;
    }
    const bool mips = HasMipMap();
    const int gpuWidth = GetGPUSize(m_Width, mips, format), gpuHeight = GetGPUSize(m_Height, mips, format);
    const int gpuMips = mips ? CalculateMipMapCount(gpuWidth, gpuHeight, 1) : 1;
    const int imageCount = m_TexData->GetImageCount();
    // Both kinds of copy have the device's size and a full mip chain for it, whatever number of
    // levels the source holds.
    auto makeCopy = [&](TextureFormat copyFormat) {
        const uint64_t imageSize = mips ? ComputeMipChainSize(gpuWidth, gpuHeight, copyFormat) : ComputeTextureSize(gpuWidth, gpuHeight, copyFormat);
        return NewTextureData(kMemTexture, gpuWidth, gpuHeight, copyFormat, imageSize, imageCount, gpuMips, true);
    };
    const bool compressed = IsCompressedTextureFormat(format);
    SharedTextureData* scaled = nullptr;
    // In usage mode 6 the padded copy is the main one, so a scaled copy would go unused.
    if (m_UsageMode != 6)
    {
        // ExtractImage decodes compressed pixels to RGBA32 and they are not compressed again here,
        // so the scaled copy has to use that format.
        scaled = makeCopy(compressed ? kTexFormatRGBA32 : format);
        if (scaled != nullptr)
            for (int image = 0; image < imageCount; ++image)
                for (int level = 0; level < gpuMips; ++level)
                {
                    const int w = std::max(1, gpuWidth >> level), h = std::max(1, gpuHeight >> level);
                    uint8_t* pixels = scaled->GetImageData(image) + ComputeMipLevelOffset(gpuWidth, gpuHeight, scaled->GetFormat(), level);
                    ImageRef target(w, h, GetRowBytesFromWidthAndFormat(w, scaled->GetFormat()), scaled->GetFormat(), pixels);
                    // Each level is scaled from the source level nearest to its size, not from the
                    // copy's previous level, which keeps the texture's own mip levels.
                    ExtractImage(target, kBlitBilinearScale, true, image);
                }
    }
    SharedTextureData* padded = makeCopy(format);
    if (padded != nullptr)
        for (int image = 0; image < imageCount; ++image)
            for (int level = 0; level < gpuMips; ++level)
            {
                const int w = std::max(1, gpuWidth >> level), h = std::max(1, gpuHeight >> level);
                uint8_t* pixels = padded->GetImageData(image) + ComputeMipLevelOffset(gpuWidth, gpuHeight, format, level);
                // Compressed pixels are padded without decoding them, so this copy keeps the
                // compressed format and its small size.
                if (compressed)
                {
                    const int sourceLevel = MipLevelForExtraction(m_Width, m_Height, w, h, DataMipCount(*m_TexData));
                    const int sw = std::max(1, m_Width >> sourceLevel), sh = std::max(1, m_Height >> sourceLevel);
                    // The padded layout is never smaller than the source level.
                    PadCompressedImage(format, LevelData(image, sourceLevel), std::min(sw, w), std::min(sh, h), pixels, w, h, false);
                }
                else
                {
                    ImageRef target(w, h, GetRowBytesFromWidthAndFormat(w, format), format, pixels);
                    ExtractImage(target, kBlitCopy, true, image);
                }
            }
    if (m_UsageMode == 6)
    {
        upload = padded;
        // The original data goes out as the second result and needs its own reference, like a
        // fresh copy would have.
        m_TexData->Retain();
        unscaled = m_TexData;
    }
    else
    {
        upload = scaled;
        unscaled = padded;
    }
}

void UploadTexture2DWithLimit(GfxDevice& device, TextureID texture, const uint8_t* data, uint64_t dataSize, int width, int height,
                              TextureFormat format, int mipCount, uint32_t uploadFlags, int usageMode, int sRGB, int masterTextureLimit)
{
    // The quality limit drops the largest levels, but at least one level always remains.
    int skip = std::max(0, std::min(masterTextureLimit, mipCount - 1));
    // Neither side is taken below 8 by the limit. For 256x32 with a limit of 3, the height would
    // be 4, so 2 levels are skipped and the upload starts at 64x8.
    while (skip > 0 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    uint64_t offset = 0;
    int skipped = 0;
    auto skipLevel = [&]() {
        // The offset must move on by the level's size before that size is halved, or the data
        // pointer would miss the start of the next level.
        offset += ComputeTextureSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++skipped;
    };
    while (skipped < skip)
        skipLevel();
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // Levels the device cannot hold are skipped on top of those above. With a maximum of 4096, an
    // 8192x8192 chain starts at its second level.
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize))
        skipLevel();
    // A texture still too large, such as one without mip levels, is replaced by a single pixel, so
    // its ID has a valid texture on the device.
    if (width > maxSize || height > maxSize || offset > dataSize)
    {
        device.UploadTexture2D(texture, kTexDim2D, kOversizedTexturePixel, sizeof(kOversizedTexturePixel), 1, 1, kTexFormatARGB32, 1, uploadFlags,
                               usageMode, sRGB);
        return;
    }
    device.UploadTexture2D(texture, kTexDim2D, data + offset, size_t(dataSize - offset), width, height, format, mipCount - skipped, uploadFlags,
                           usageMode, sRGB);
}

void Texture2D::UploadCopy(SharedTextureData& copy, TextureID id, uint32_t uploadFlags)
{
    GfxDevice& device = GetGfxDevice();
    // The copy may hold fewer levels than the device's size allows, and asking for more would read
    // past its end.
    const int mips = std::min(HasMipMap() ? CalculateMipMapCount(m_GPUWidth, m_GPUHeight, 1) : 1, DataMipCount(copy));
    UploadTexture2DWithLimit(device, id, copy.GetData(), copy.GetDataSize(), copy.GetWidth(), copy.GetHeight(), copy.GetFormat(), mips, uploadFlags,
                             m_UsageMode, GetSRGBFlagForDevice(), GetMasterTextureLimit());
    // The wrap rule is judged by the copy's size, as that is what the device now holds under this
    // ID.
    ApplyTextureSettings(m_TextureSettings, id, GetDimension(), mips > 1, GetSRGBFlagForDevice(), GetShadowSamplingMode(),
                         !IsTexture2DSizePowerOfTwo(copy.GetWidth()) || !IsTexture2DSizePowerOfTwo(copy.GetHeight()));
    // This gives up the caller's reference and may free the copy, so it must stay the last use of
    // it.
    HandToDevice(device, copy);
}

void Texture2D::UploadTexture()
{
    if (m_TexData == nullptr || !m_TexData->HasStorage())
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    // An empty texture is not an error; it also must not reach PrepareUploadCopies, which divides
    // by the size.
    if (m_Width == 0 || m_Height == 0)
        return;
    GfxDevice* device = Texture2DDeviceOrNull();
    if (device == nullptr)
        return;
    SharedTextureData* upload = nullptr;
    SharedTextureData* unscaled = nullptr;
    PrepareUploadCopies(upload, unscaled);
    if (upload == nullptr)
    {
        // The main copy could not be made. The other one still holds a reference, which would leak
        // if it were not released here.
        if (unscaled != nullptr)
            unscaled->Release(kMemTexture);
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    // The padded copy is the main texture in this mode, so the device size and the texel size have
    // to follow it.
    if (m_UsageMode == 6)
    {
        m_GPUWidth = upload->GetWidth();
        m_GPUHeight = upload->GetHeight();
        m_TexelSizeX = 1.0f / float(m_GPUWidth);
        m_TexelSizeY = 1.0f / float(m_GPUHeight);
    }
    const uint32_t uploadFlags = 1u | (m_IsReadable ? 16u : 0u);
    UploadCopy(*upload, m_TexID, uploadFlags);
    m_Uploaded = true;
    // The second texture is needed only when the device's size differs from the data's. Otherwise
    // its reference is released below, as no upload uses it up.
    if ((m_Width != m_GPUWidth || m_Height != m_GPUHeight) && m_UsageMode != 6 && unscaled != nullptr)
    {
        m_UnscaledUploaded = true;
        UploadCopy(*unscaled, m_UnscaledTexID, 1u);
    }
    else if (unscaled != nullptr)
    {
        unscaled->Release(kMemTexture);
    }
    device->SetTextureName(m_TexID, GetName());
    // The device has what it needs, so the texture gives up its own reference to save memory.
    // References already handed over are not affected.
    if (!m_IsReadable)
    {
        m_TexData->Release(kMemTexture);
        m_TexData = nullptr;
    }
}

void Texture2D::RebuildMipMap()
{
    if (!(m_CreationFlags & kMipMapsFlag) && !HasMipMap())
        return;
    if (m_TexData == nullptr || !m_TexData->HasStorage())
        return;
    const TextureFormat format = m_TexData->GetFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // The levels are written in place, so another holder of the same pixels would see them change
    // without this.
    UnshareTextureData();
    // Only the levels the data holds are built.
    const int levels = DataMipCount(*m_TexData);
    // The offset of the level after the last one is the size of the whole chain. For 4x4 with 4
    // bytes per pixel and 3 levels that is 64 + 16 + 4 = 84 bytes, and a smaller image is left
    // alone because the writes would run past it.
    if (levels < 2 || ComputeMipLevelOffset(m_TexData->GetWidth(), m_TexData->GetHeight(), format, levels) > m_TexData->GetImageSize())
        return;
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
        CreateMipMapLevels(m_TexData->GetImageData(image), m_TexData->GetWidth(), m_TexData->GetHeight(), 1, format, levels);
}

void Texture2D::ApplyWithMipMaps()
{
    RebuildMipMap();
    UploadTexture();
}

void Texture2D::ApplyWithoutMipMaps()
{
    UploadTexture();
}

void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        // Both flags are set before the upload: UploadTexture then drops the pixels, and the
        // second flag keeps the device copy from being unloaded without force, since it is the
        // last one.
        m_IsReadable = false;
        m_NoReload = true;
    }
    const TextureFormat format = GetTextureFormat();
    // Levels cannot be rebuilt for compressed formats, so such a texture is uploaded with the
    // levels it already holds.
    if (IsCompressedTextureFormat(format) || IsASTCTextureFormat(format) || !updateMipMaps)
        ApplyWithoutMipMaps();
    else
        ApplyWithMipMaps();
}

// ---- stored form -----------------------------------------------------------------

bool Texture2D::ImageDataMatches(int width, int height, int completeImageSize, TextureFormat format, int mipCount, int imageCount,
                                 uint64_t byteCount) const
{
    // These values come from a file, so they are checked before storage is sized by them. The
    // basic ranges come first because the level sizes below can only be computed for a valid size
    // and format.
    bool valid = width >= 1 && height >= 1 && width <= kMaxTextureSize && height <= kMaxTextureSize && IsValidTextureFormat(format) &&
                 imageCount >= 1 && imageCount <= 6 && completeImageSize > 0;
    if (valid)
    {
        // An image may be larger than its mip chain, but the total must match exactly: a 4x4 image
        // with 4 bytes per pixel and 3 levels needs at least 84 bytes, and two images of 84 need a
        // byte count of 168.
        valid = mipCount >= 1 && mipCount <= CalculateMipMapCount(width, height, 1) &&
                uint64_t(completeImageSize) >= ComputeMipLevelOffset(width, height, format, mipCount) &&
                uint64_t(completeImageSize) * uint64_t(imageCount) == byteCount;
    }
    if (!valid)
        ErrorStringObject(Format("Texture '%s' has image data (%llu bytes) that does not match its size %dx%d, format %d, %d mip levels and %d "
                                 "images; the pixels are dropped",
                                 GetName(), static_cast<unsigned long long>(byteCount), width, height, format, mipCount, imageCount),
                          GetInstanceID());
    return valid;
}

SharedTextureData* Texture2D::NewImageData(int width, int height, int completeImageSize, TextureFormat format, int mipCount, int imageCount,
                                           bool allocate) const
{
    const MemoryLabel label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
    // The size is cast to unsigned, so it must be positive. The callers make sure of that with
    // ImageDataMatches.
    return NewTextureData(label, width, height, format, uint64_t(completeImageSize), imageCount, mipCount, allocate);
}

void Texture2D::AfterRead(bool byteSwapped)
{
    if (m_TextureDimension == kTexDimAny)
        m_TextureDimension = kTexDim2D;
    if (m_TexData == nullptr)
    {
        // The stored size means nothing without pixels, so the texture becomes an empty one.
        m_Width = m_Height = 0;
        return;
    }
    // Only pixels read along with the object are swapped here. Streamed data has no storage yet.
    if (byteSwapped && m_TexData->HasStorage())
        SwapBigEndianPixels(m_TexData->GetData(), m_TexData->GetDataSize(), m_TexData->GetFormat());
    m_Width = m_TexData->GetWidth();
    m_Height = m_TexData->GetHeight();
    m_TextureFormat = m_TexData->GetFormat();
    m_MipCount = m_TexData->GetMipCount();
    if (m_TextureDimension == kTexDimNone)
        m_TextureDimension = kTexDim2D;
    const bool mips = m_MipCount > 1;
    // The device size is not stored but worked out on each read, because it depends on the device
    // the texture is loaded for.
    m_GPUWidth = GetGPUSize(m_Width, mips, m_TextureFormat);
    m_GPUHeight = GetGPUSize(m_Height, mips, m_TextureFormat);
    m_TexelSizeX = 1.0f / float(m_GPUWidth);
    m_TexelSizeY = 1.0f / float(m_GPUHeight);
    m_PowerOfTwo = IsTexture2DSizePowerOfTwo(m_Width) && IsTexture2DSizePowerOfTwo(m_Height);
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // A remap pass ends after the base class, so it neither clones shared pixels nor touches the
    // fields below.
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        UnshareTextureData();
        // The stored fields pass through locals taken from the pixel data. A read fills the same
        // locals, and they replace the members only after they were checked against the byte
        // count.
        int32_t width = m_TexData != nullptr ? m_TexData->GetWidth() : 0;
        int32_t height = m_TexData != nullptr ? m_TexData->GetHeight() : 0;
        int32_t completeImageSize = m_TexData != nullptr ? int32_t(m_TexData->GetImageSize()) : 0;
        int32_t format = m_TexData != nullptr ? m_TexData->GetFormat() : m_TextureFormat;
        int32_t mipCount = m_TexData != nullptr ? m_TexData->GetMipCount() : 1;
        int32_t imageCount = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
        int32_t dimension = m_TextureDimension;
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(height, "m_Height", 16);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", 16);
        transfer.Transfer(format, "m_TextureFormat", kMetaReferenceMember);
        bool oldMipMapFlag = false;
        bool oldForm = false;
        if constexpr (TransferFunction::kIsConverting)
        {
            // Version 1 stored a yes-or-no mip flag where the level count is now; the count is
            // worked out from it below.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                oldForm = true;
                transfer.Transfer(oldMipMapFlag, "m_MipMap");
            }
        }
        if (!oldForm)
            transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", 16);
        transfer.Transfer(dimension, "m_TextureDimension", kMetaReferenceMember);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_UsageMode, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");

        if constexpr (TransferFunction::kIsReading)
        {
            // The shorter of the two chains is taken, so the count never exceeds the levels in the
            // data. At 100x100 on a device that needs 128x128, the device's chain has 8 levels and
            // the data's has 7, so 7 is used.
            if (oldForm)
                mipCount = oldMipMapFlag ? std::min(CalculateMipMapCount(GetGPUSize(width, true, format), GetGPUSize(height, true, format), 1),
                                                    std::max(1, CalculateMipMapCount(width, height, 1)))
                                         : 1;
            m_TextureDimension = TextureDimension(dimension);
            // The old pixels can go now, since the locals above already hold what was needed from
            // them.
            if (m_TexData != nullptr)
                m_TexData->Release(kMemTexture);
            m_TexData = nullptr;
        }

        // The pixel bytes: typeless data in the binary forms, a byte array in JSON.
        if constexpr (requires(uint32_t& size) { transfer.TransferTypelessDataHeader(size, "image data"); })
        {
            uint32_t byteCount = m_TexData != nullptr && m_TexData->HasStorage() ? uint32_t(m_TexData->GetDataSize()) : 0;
            transfer.TransferTypelessDataHeader(byteCount, "image data");
            if constexpr (TransferFunction::kIsReading)
            {
                // Checked against the header before anything is sized by it.
                SharedTextureData* data = nullptr;
                if (byteCount > 0 && ImageDataMatches(width, height, completeImageSize, format, mipCount, imageCount, byteCount))
                    data = NewImageData(width, height, completeImageSize, format, mipCount, imageCount, true);
                // The byte count is passed on even when the check rejected the pixels, because
                // m_StreamData follows them in the stored order.
                transfer.TransferTypelessData(byteCount, data != nullptr ? data->GetData() : nullptr);
                m_TexData = data;
            }
            else
            {
                transfer.TransferTypelessData(byteCount, m_TexData != nullptr ? m_TexData->GetData() : nullptr);
            }
        }
        else
        {
            std::vector<uint8_t> bytes;
            if constexpr (!TransferFunction::kIsReading)
                if (m_TexData != nullptr && m_TexData->HasStorage())
                    bytes.assign(m_TexData->GetData(), m_TexData->GetData() + m_TexData->GetDataSize());
            transfer.Transfer(bytes, "image data");
            if constexpr (TransferFunction::kIsReading)
            {
                // The check proves that the byte count equals the storage about to be made, so the
                // copy below fits exactly.
                if (!bytes.empty() && ImageDataMatches(width, height, completeImageSize, format, mipCount, imageCount, bytes.size()))
                {
                    m_TexData = NewImageData(width, height, completeImageSize, format, mipCount, imageCount, true);
                    if (m_TexData != nullptr)
                        std::memcpy(m_TexData->GetData(), bytes.data(), bytes.size());
                }
            }
        }

        transfer.Transfer(m_StreamData, "m_StreamData");

        if constexpr (TransferFunction::kIsReading)
        {
            // Pixels kept in a separate file get data without storage. AwakeAfterLoadThreaded
            // reads the size and format from it to queue the upload.
            if (m_TexData == nullptr && !m_StreamData.path.empty() &&
                ImageDataMatches(width, height, completeImageSize, format, mipCount, imageCount, m_StreamData.size))
                m_TexData = NewImageData(width, height, completeImageSize, format, mipCount, imageCount, false);
            // AfterRead takes the format from the pixel data, so without any the stored value has
            // to be kept here.
            if (m_TexData == nullptr)
                m_TextureFormat = format;
            AfterRead(transfer.IsDataByteSwapped());
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(Texture2D)

// ---- loading ---------------------------------------------------------------------

void Texture2D::FillAsyncUploadCommand(AsyncUploadRequest& request)
{
    using namespace AsyncUploadSettings;
    // Describes for the upload manager the work that UploadTexture does itself for pixels in
    // memory. The sizes and the choice of textures must follow the same rules, or streamed and
    // stored textures would end up different.
    request.faceSize = 0;
    request.imageSize = m_TexData->GetImageSize();
    request.imageCount = uint32_t(m_TexData->GetImageCount());
    request.width = m_TexData->GetWidth();
    request.height = m_TexData->GetHeight();
    request.settings = WithWrapMode(request.settings, uint32_t(m_TextureSettings.m_WrapMode));
    const TextureFormat format = m_TexData->GetFormat();
    const int block = GetTextureFormatBlockWidth(format);
    // The opposite of the test in PrepareUploadCopies: broken blocks or an unsupported size mean
    // that the pixels cannot be sent as they are.
    const bool padding = (m_Width % block) != 0 || (m_Height % block) != 0 || (!m_PowerOfTwo && !IsNonPowerOfTwoSizeSupported());
    const bool mips = (request.settings & kHasMipMaps) != 0;
    if (padding)
    {
        request.settings |= kNeedsConversion;
        const int gpuWidth = GetGPUSize(m_Width, mips, format), gpuHeight = GetGPUSize(m_Height, mips, format);
        // As in PrepareUploadCopies, a compressed texture is scaled as RGBA32, while its padded
        // copy keeps the format.
        request.scaled.format = IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
        request.padded.format = format;
        for (AsyncUploadCopy* copy : {&request.scaled, &request.padded})
        {
            copy->width = gpuWidth;
            copy->height = gpuHeight;
            copy->imageSize = mips ? ComputeMipChainSize(gpuWidth, gpuHeight, copy->format) : ComputeTextureSize(gpuWidth, gpuHeight, copy->format);
            copy->imageCount = int32_t(request.imageCount);
        }
        if (m_UsageMode == 6)
        {
            m_GPUWidth = gpuWidth;
            m_GPUHeight = gpuHeight;
        }
    }
    else
    {
        request.settings &= ~kNeedsConversion;
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
    const int mipCount = HasMipMap() ? CalculateMipMapCount(m_GPUWidth, m_GPUHeight, 1) : 1;
    request.scaled.mipCount = request.padded.mipCount = mipCount;
    // Pixels sent unchanged can supply only the levels they hold. Converted copies get the full
    // chain of the device's size.
    if (!padding)
        request.settings = WithMipCount(request.settings, uint32_t(std::min(mipCount, DataMipCount(*m_TexData))));
    else
        request.settings = WithMipCount(request.settings, uint32_t(mipCount));
    if (m_Width == m_GPUWidth && m_Height == m_GPUHeight)
    {
        request.settings &= ~kHasSecondTexture;
    }
    else if (m_UsageMode != 6)
    {
        request.settings |= kHasSecondTexture;
        // Set before the upload has run, so that an unload also deletes the second texture.
        m_UnscaledUploaded = true;
        request.secondTextureID = GetUnscaledTextureID();
    }
    else
    {
        m_TexelSizeX = 1.0f / float(m_GPUWidth);
        m_TexelSizeY = 1.0f / float(m_GPUHeight);
    }
}

void Texture2D::AwakeAfterLoadThreaded()
{
    Super::AwakeAfterLoadThreaded();
    // Only streamed textures have work here. Pixels stored with the object are uploaded later by
    // AwakeAfterLoad.
    if (m_StreamData.path.empty() || m_TexData == nullptr)
        return;
    PersistentManager* manager = GetPersistentManagerPtr();
    const std::string path = manager != nullptr ? manager->ResolveDataFilePath(m_StreamData.path) : std::string();
    // An empty result means the path was not accepted or no manager exists. No request is queued
    // then, and AwakeAfterLoad finds a null pointer and reports the missing data.
    if (path.empty())
    {
        ErrorStringObject(Format("Texture '%s': refusing to read its pixels from '%s': only relative paths inside the data folder are allowed.",
                                 GetName(), m_StreamData.path.c_str()),
                          GetInstanceID());
        return;
    }
    using namespace AsyncUploadSettings;
    AsyncUploadManager* uploads = GetAsyncUploadManager();
    if (uploads == nullptr)
    {
        ErrorStringObject(Format("Texture '%s' cannot be streamed: the texture upload manager is not running.", GetName()), GetInstanceID());
        return;
    }
    AsyncUploadRequest* request = uploads->AcquireRequest();
    if (request == nullptr)
        return;
    request->path = path;
    request->textureName = GetName();
    request->fileOffset = m_StreamData.offset;
    request->width = m_Width;
    request->height = m_Height;
    request->format = m_TexData->GetFormat();
    request->padded.format = m_TexData->GetFormat();
    request->owner = GetInstanceID();
    request->settings = Make(uint32_t(GetMipmapCount()), 0, uint32_t(GetDimension()), uint32_t(m_UsageMode), 0, 0, uint32_t(GetSRGBFlagForDevice()));
    if (m_TexData->GetMipCount() > 1)
        request->settings |= kHasMipMaps;
    FillAsyncUploadCommand(*request);
    // Anisotropy goes into bits 8 to 13 and the filter mode into bits 22 to 24, after the old bits
    // are cleared. Level 16 becomes 0x1000 and filter 2 becomes 0x800000. The clamps to 63 and 7
    // keep a large value from spilling into neighbouring fields.
    request->settings = (request->settings & ~((0x3Fu << 8) | (0x7u << 22))) | ((uint32_t(std::clamp(m_TextureSettings.m_Aniso, 0, 63))) << 8) |
                        ((uint32_t(std::clamp(m_TextureSettings.m_FilterMode, 0, 7))) << 22);
    request->mipBias = m_TextureSettings.m_MipBias;
    m_Uploaded = true;
    request->textureID = m_TexID;
    // The handle is kept because AwakeAfterLoad needs it to wait for the upload.
    m_AsyncUpload = uploads->QueueRequest(request);
}

void Texture2D::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // With this bit set only the base class part runs, without an upload or a wait.
    if (mode & 32)
        return;
    if (m_StreamData.path.empty())
    {
        if (m_TexData != nullptr && m_TexData->HasStorage())
            UploadTexture();
        return;
    }
    // No request was queued for this object, so there is nothing to wait for and no pixels to
    // upload.
    if (m_AsyncUpload.pointer == nullptr)
    {
        ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.", GetInstanceID());
        return;
    }
    // The texture must be complete before it is used, so a request still under way is finished
    // here, through the device if there is one and directly otherwise.
    if (!AsyncUploadManager::IsRequestDone(m_AsyncUpload))
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        const int bufferSize = quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : 4;
        if (GfxDevice* device = Texture2DDeviceOrNull())
            device->WaitForAsyncTextureUpload(int(m_TexID.m_ID), m_AsyncUpload, bufferSize);
        else
            FinishAsyncUpload(m_TexID, m_AsyncUpload, bufferSize);
    }
    // This data only described the size for the request and holds no pixels. With it gone, a later
    // upload of a texture that is not readable goes to ReloadFromDisk.
    if (m_TexData != nullptr)
        m_TexData->Release(kMemTexture);
    m_TexData = nullptr;
}

Texture2D* NewTexture2D(int awakeMode, MemoryLabel label)
{
    Object* object = Object::Produce(TypeOf<Texture2D>(), kInstanceIDNone, label, kCreateOnMainThread);
    if (object == nullptr)
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(object);
    // Reset puts the default settings in place before the awake step, which may already apply
    // them. The new texture has no pixels until InitTexture is called.
    texture->Reset();
    texture->AwakeAfterLoad(awakeMode);
    return texture;
}
