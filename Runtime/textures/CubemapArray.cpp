/*
 * Keeps the faces of several cube maps in one buffer, where face i starts at i * m_FaceSize, and
 * uploads that buffer in a single call. InitTexture or a reading Transfer sets the sizes and
 * pixels together and removes the GPU texture made from the old ones. UploadTexture must run
 * afterwards; Apply does so after an optional mip rebuild, and AwakeAfterLoad does so after
 * loading. A face size of 0 marks contents that are not to be drawn, extracted or rebuilt.
 */
#include "Runtime/textures/CubemapArray.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureKindHelpers.h"
#include "Runtime/textures/image/ImageMipMap.h"

NORVA_IMPLEMENT_OBJECT(CubemapArray)
NORVA_IMPLEMENT_OBJECT_FACTORY(CubemapArray)

using namespace TextureKinds;

namespace
{
constexpr uint64_t kCubemapArrayTwoGigabytes = uint64_t(1) << 31;
constexpr int kFacesPerCube = 6;
// Far above any device's layer limit; only bounds what a stored header may claim.
constexpr int kMaxStoredCubemapCount = (1 << 16) / kFacesPerCube;
} // namespace

CubemapArray::CubemapArray(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

CubemapArray::~CubemapArray()
{
    m_Pixels.Free();
    DeleteUploaded(m_TexID, m_Uploaded);
}

void CubemapArray::CleanupBeforeDestroy()
{
    DeleteUploaded(m_TexID, m_Uploaded);
    Super::CleanupBeforeDestroy();
}

// The base class finishes its own loading step first; the upload then does nothing if there are no
// usable pixels or no support.
void CubemapArray::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    UploadTexture();
}

void CubemapArray::Reset()
{
    Super::Reset();
    m_TextureSettings = GLTextureSettings();
}

bool CubemapArray::CanReload() const
{
    // Either source will do: pixels still in memory, or a stored object that can be read again.
    return !m_Pixels.Empty() || IsPersistentAndAvailable(*this);
}

void CubemapArray::UnloadFromGfxDevice(bool force)
{
    // UploadToGfxDevice also returns early for m_NoReload, so a texture removed here would not be
    // brought back by it. Only force overrides this.
    if (m_NoReload && !force)
        return;
    DeleteUploaded(m_TexID, m_Uploaded);
}

void CubemapArray::UploadToGfxDevice()
{
    if (m_NoReload)
        return;
    // Memory is the fallback, used when ReloadFromDisk returns false.
    if (!ReloadFromDisk(*this, false, m_IsReadable))
        UploadTexture();
}

bool CubemapArray::ExtractImage(ImageRef& destination, BlitMode mode, bool, int)
{
    // A face size of 0 (a stored array without cube maps) leaves the bytes
    // unmeasured against the face width, so nothing is read from them.
    if (m_FaceSize == 0)
        return false;
    // Only the first face of the first cube is used; the mip and image arguments are ignored.
    return BlitFirstImage(m_Pixels.Data(), m_FaceWidth, m_FaceWidth, m_Format, destination, mode);
}

// Every check and the allocation come before the first member is changed, so a call that returns
// false leaves the previous texture intact.
bool CubemapArray::InitTexture(int width, int height, int count, TextureFormat format, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsCubeArrayTextures)
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("TextureCubeArray has non-power of two size", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for TextureCubeArray", format), GetInstanceID());
        return false;
    }
    if (width <= 0 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize), GetInstanceID());
        return false;
    }
    if (height <= 0 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize), GetInstanceID());
        return false;
    }
    // The product is widened to 64 bits so that a huge count cannot wrap past the check. With 2048
    // slices the limit is 341 cube maps, as 342 would need 2052.
    if (count <= 0 || int64_t(count) * kFacesPerCube > caps.maxTextureArraySlices)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range cubemap count (got %i max supported %i)", count,
                                 caps.maxTextureArraySlices / kFacesPerCube),
                          GetInstanceID());
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount(width, width, 1) : 1;
    // Asking for the offset after the last level gives the bytes of one full chain. Width 4 with
    // 4-byte pixels and 3 levels gives 84, so two cube maps take 84 * 12 = 1008 bytes.
    const uint64_t faceSize = ComputeMipLevelOffset(width, width, format, mipCount);
    const uint64_t total = faceSize * uint64_t(count) * kFacesPerCube;
    if (total >= kCubemapArrayTwoGigabytes)
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    // The new storage is built in a local buffer and swapped in only on success, so a failed
    // allocation does not lose the old pixels.
    TexturePixelBuffer pixels;
    if (!pixels.Allocate(total, 0, 0xFF))
        return false;
    m_FaceWidth = width;
    m_CubemapCount = count;
    m_Format = format;
    m_MipCount = mipCount;
    m_Pixels.Swap(pixels);
    // The GPU texture still has the old size and format, so it is removed; the new pixels reach
    // the device at the next upload.
    DeleteUploaded(m_TexID, m_Uploaded);
    // The total is below 2 GB, so the size of one face fits in 32 bits.
    m_FaceSize = uint32_t(faceSize);
    SetTexelSize(1.0f / float(width), 1.0f / float(width));
    return true;
}

void CubemapArray::Apply(bool updateMipMaps)
{
    // The rebuild comes first because the upload sends whatever levels the buffer holds at that
    // moment.
    if (updateMipMaps)
        RebuildMipMap();
    UploadTexture();
}

void CubemapArray::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Pixels.Empty())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed CubemapArray textures is not supported", GetInstanceID());
        return;
    }
    // Each face holds the stored levels only.
    const uint64_t faces = uint64_t(std::max(m_CubemapCount, 0)) * kFacesPerCube;
    // These tests keep the writes inside the buffer: a face must have room for its whole chain,
    // and all faces together must fit in the stored bytes. A negative count is taken as no faces.
    if (m_FaceSize == 0 || uint64_t(m_FaceSize) < ComputeMipLevelOffset(m_FaceWidth, m_FaceWidth, m_Format, m_MipCount) ||
        uint64_t(m_FaceSize) * faces > m_Pixels.Size())
        return;
    for (int face = 0; face < m_CubemapCount * kFacesPerCube; ++face)
        CreateMipMapLevels(m_Pixels.Data() + uint64_t(face) * m_FaceSize, m_FaceWidth, m_FaceWidth, 1, m_Format, m_MipCount);
}

void CubemapArray::UploadTexture()
{
    GfxDevice* device = DeviceOrNull();
    if (device == nullptr || !GetGraphicsCaps().supportsCubeArrayTextures || m_Pixels.Empty() || m_FaceSize == 0)
        return;
    // The pixels stay in memory after this call, so the upload can be repeated.
    device->UploadTextureCubeArray(m_TexID, m_Pixels.Data(), m_FaceSize, m_FaceWidth, m_CubemapCount, m_Format, m_MipCount, 0,
                                   GetSRGBFlagForDevice());
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

// The order of the calls is the stored layout and must be the same for reading and writing. Remap
// passes stop after the base class.
template<class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        // The mip count is read into a local and reaches the member only once the pixels are
        // accepted.
        int32_t format = m_Format;
        int32_t mipCount = m_MipCount;
        uint32_t dataSize = m_Pixels.Size();
        transfer.Transfer(m_FaceWidth, "m_Width", 16);
        transfer.Transfer(m_CubemapCount, "m_CubemapCount", 16);
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Transfer(dataSize, "m_DataSize", 16);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            // The old GPU texture no longer matches the fields just read, so it goes before the
            // new pixels arrive.
            DeleteUploaded(m_TexID, m_Uploaded);
            m_Format = format;
            // An array without cube maps keeps its bytes but never uploads
            // them; otherwise every face must hold its whole chain before a
            // byte is allocated.
            bool sane = m_CubemapCount == 0;
            uint64_t minimum = 0;
            if (!sane)
            {
                sane = StoredSizeIsSane(m_FaceWidth, m_FaceWidth, m_CubemapCount, Texture2D::kMaxTextureSize, kMaxStoredCubemapCount, format,
                                        mipCount, 1);
                // The minimum is worked out only from values that passed the size check. Width 4,
                // 4-byte pixels, 3 levels and 2 cube maps need at least 1008 bytes.
                minimum = sane ? ComputeMipLevelOffset(m_FaceWidth, m_FaceWidth, format, mipCount) * uint64_t(m_CubemapCount) * kFacesPerCube : 0;
            }
            if (!TransferTexturePixels(transfer, m_Pixels, sane && minimum < kCubemapArrayTwoGigabytes, minimum, 0))
                ErrorStringObject(Format("CubemapArray '%s' has image data that does not match its face size %d, %d cube maps, format %d and %d "
                                         "mip levels; the pixels are dropped",
                                         GetName(), m_FaceWidth, m_CubemapCount, format, mipCount),
                                  GetInstanceID());
            // Without pixels, the sizes are set back to an empty array so that no later call
            // trusts the stored header.
            if (m_Pixels.Empty())
            {
                m_FaceWidth = m_CubemapCount = 0;
                m_MipCount = 1;
                m_FaceSize = 0;
                return;
            }
            m_MipCount = mipCount;
            // The face size comes from the bytes really held: 1008 bytes for 2 cube maps give 1008
            // / 12 = 84. The test for 0 cube maps also avoids a division by zero.
            m_FaceSize = m_CubemapCount > 0 ? m_Pixels.Size() / uint32_t(m_CubemapCount * kFacesPerCube) : 0;
            // An array without cube maps may have a width of 0, which must not be divided by.
            if (m_FaceWidth > 0)
                SetTexelSize(1.0f / float(m_FaceWidth), 1.0f / float(m_FaceWidth));
        }
        else
        {
            TransferTexturePixels(transfer, m_Pixels, true, 0, 0);
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(CubemapArray)
