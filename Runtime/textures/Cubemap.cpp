/*
 * Adds the rules of six square faces to Texture2D, which keeps the pixels and the texture ID.
 * InitTexture checks the shape and asks the base for six images; RebuildMipMap then fills the
 * smaller levels in place, and UploadTexture or FillAsyncUploadCommand hands all faces over as one
 * block. Once an unreadable cubemap is uploaded its pixels are gone, so later rebuilds or uploads
 * from memory report an error.
 */
#include "Runtime/textures/Cubemap.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/AsyncUploadManager.h"
#include "Runtime/textures/TextureKindHelpers.h"
#include "Runtime/textures/image/ImageMipMap.h"

NORVA_IMPLEMENT_OBJECT(Cubemap)
NORVA_IMPLEMENT_OBJECT_FACTORY(Cubemap)

using namespace TextureKinds;

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode), m_SourceTextures(kMemTexture)
{
    m_SourceTextures.resize_initialized(6);
}

Cubemap::~Cubemap() = default;

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int, int mipCount, void* nativeTexture)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, 6, mipCount, nativeTexture);
}

void Cubemap::UploadTexture()
{
    // Without a device nothing changes, and the pixels stay for a later upload.
    GfxDevice* device = DeviceOrNull();
    if (device == nullptr)
        return;
    const bool sixFaces = m_TexData != nullptr && m_TexData->HasStorage() && m_TexData->GetImageCount() == 6;
    if (GetGPUWidth() != GetGPUHeight() || !sixFaces)
        ErrorStringObject("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", GetInstanceID());
    // Six face sizes from fewer images (or none) would be read past the data.
    if (!sixFaces)
        return;
    UnshareTextureData();
    const uint64_t faceSize = m_TexData->GetImageSize();
    // This extra reference covers the upload and is given back below, through the device when a
    // shared-object release service is installed, otherwise directly.
    m_TexData->Retain();
    device->UploadTextureCube(m_TexID, m_TexData->GetData(), size_t(6 * faceSize), size_t(faceSize), GetGPUWidth(), m_TexData->GetFormat(),
                              m_MipCount, 1, GetSRGBFlagForDevice());
    if (GetGfxDeviceServices().releaseSharedObject != nullptr)
        device->ReleaseTextureData(m_TexData);
    else
        m_TexData->Release(kMemTexture);
    // The wrap mode is set before ApplySettings so that the clamped mode is the one applied.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
    {
        // This drops the object's own reference, separate from the one taken for the upload.
        m_TexData->Release(kMemTexture);
        m_TexData = nullptr;
    }
}

void Cubemap::FillAsyncUploadCommand(AsyncUploadRequest& request)
{
    using namespace AsyncUploadSettings;
    // The six faces travel as one image: with faces of 1000 bytes, faceSize is 1000, imageSize
    // 6000 and imageCount 1. m_TexData must not be null here.
    request.faceSize = uint32_t(m_TexData->GetImageSize());
    request.imageSize = m_TexData->GetImageSize() * uint64_t(m_TexData->GetImageCount());
    request.imageCount = 1;
    request.width = GetGPUWidth();
    request.height = GetGPUHeight();
    m_TextureSettings.m_WrapMode = 1;
    request.settings = WithWrapMode(request.settings, 1) & ~(kNeedsConversion | kHasSecondTexture);
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (m_TexData != nullptr && IsCompressedTextureFormat(m_TexData->GetFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_TexData == nullptr || !m_TexData->HasStorage() || m_TexData->GetImageCount() != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    // The levels are written in place, so the data is unshared before any pointer into it is
    // taken.
    UnshareTextureData();
    // Only the levels each face holds are rebuilt.
    const int width = m_TexData->GetWidth();
    const int levels = std::clamp(m_TexData->GetMipCount(), 1, std::max(1, CalculateMipMapCount(width, width, 1)));
    // The offset just past the last level is the size of the whole chain. A 4 x 4 face with 4-byte
    // pixels and 3 levels needs 64 + 16 + 4 = 84 bytes; a smaller face is left alone.
    if (ComputeMipLevelOffset(width, width, m_TexData->GetFormat(), levels) > m_TexData->GetImageSize())
        return;
    for (int face = 0; face < 6; ++face)
        CreateMipMapLevels(m_TexData->GetImageData(face), width, width, 1, m_TexData->GetFormat(), levels);
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

NORVA_IMPLEMENT_TRANSFER(Cubemap)
