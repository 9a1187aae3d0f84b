// Reading and writing the CPU copy of a Texture2D: single pixels, rectangles,
// whole levels, bilinear samples, and pixels read back from the current
// render target. Nothing here uploads; Apply does.
#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureDecompression.h"
#include "Runtime/textures/image/ImagePixels.h"

namespace
{
// SetPixel reports this when the format is compressed, as single pixels can't be addressed there.
const char kWriteUnsupported[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

struct Level
{
    const uint8_t* data = nullptr;
    uint64_t bytes = 0;
    int width = 0;
    int height = 0;
};
} // namespace

// Gives a view straight into the stored pixels of one level, with no copy. It fails for compressed
// formats and for a level that doesn't fit in the buffer. The view must not outlive the current
// m_TexData.
bool Texture2D::GetImageReference(ImageRef& out, int imageIndex, int mip)
{
    if (m_TexData == nullptr || !m_TexData->HasStorage())
        return false;
    // Callers may write through the view, so the data is unshared first; otherwise device commands
    // still reading it could see the changes. This must come before any pointer is taken, as
    // m_TexData may be another object afterwards.
    UnshareTextureData();
    const TextureFormat format = m_TexData->GetFormat();
    if (IsCompressedTextureFormat(format))
        return false;
    // The level must lie within both the stored count and the full chain of the size. An 8 x 4
    // image has 4 levels, so mip 4 is refused even if a larger count was stored.
    if (imageIndex < 0 || imageIndex >= m_TexData->GetImageCount() || mip < 0 || mip >= std::max(1, m_TexData->GetMipCount()) ||
        mip >= CalculateMipMapCount(m_TexData->GetWidth(), m_TexData->GetHeight(), 1))
        return false;
    // The shorter side reaches zero first and is held at 1: 8 x 2 at mip 2 gives 2 x 1.
    const int width = std::max(1, m_TexData->GetWidth() >> mip), height = std::max(1, m_TexData->GetHeight() >> mip);
    if (uint64_t(GetRowBytesFromWidthAndFormat(width, format)) * uint64_t(height) > LevelBytesLeft(imageIndex, mip))
        return false;
    out = ImageRef(width, height, GetRowBytesFromWidthAndFormat(width, format), format, LevelData(imageIndex, mip));
    return out.HasPixels();
}

bool Texture2D::CheckReadable() const
{
    if (m_TexData != nullptr && m_TexData->HasStorage() && m_Width != 0 && m_Height != 0)
        return true;
    // The first test failed, so existing storage here means a zero side. Without storage,
    // m_IsReadable separates a texture that should have pixels from one that doesn't keep them.
    // Each message is logged once, so calls made every frame don't flood the log.
    if (m_TexData != nullptr && m_TexData->HasStorage())
        LogMessageOnce(Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_Width, m_Height), kLogModeError, GetInstanceID());
    else if (m_IsReadable)
        LogMessageOnce(Format("Texture '%s' has no data", GetName()), kLogModeError, GetInstanceID());
    else
        LogMessageOnce(Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                              "readable in the Texture Import Settings.",
                              GetName()),
                       kLogModeError, GetInstanceID());
    return false;
}

void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadable())
        return;
    // The image count is 0 without pixel data, so no index gets past this test then.
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(Format("SetPixel called on an undefined image (valid values are 0 - %d", GetImageCount() - 1), GetInstanceID());
        return;
    }
    ImageRef image;
    if (!GetImageReference(image, imageIndex, 0))
    {
        ErrorStringObject(IsCompressedTextureFormat(GetTextureFormat()) ? kWriteUnsupported : "Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // Only level 0 changes; smaller levels keep their old colours until the mips are rebuilt.
    SetImagePixel(image, x, y, m_TextureSettings.m_WrapMode == 1, color);
}

void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip, int imageIndex)
{
    // An empty rectangle returns before the readable check, so it logs nothing even on an
    // unreadable texture.
    if (width == 0 || height == 0 || !CheckReadable())
        return;
    if (mip < 0 || mip >= m_TexData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(Format("SetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1), GetInstanceID());
        return;
    }
    // Has to follow the checks, which prove m_TexData is not null, and precede LevelData, whose
    // pointer would otherwise lead into the shared bytes.
    UnshareTextureData();
    const TextureFormat format = m_TexData->GetFormat();
    const int levelWidth = std::max(1, m_Width >> mip), levelHeight = std::max(1, m_Height >> mip);
    // Row bytes describe uncompressed pixels only, so compressed formats skip this test and go on
    // to SetImagePixels.
    if (!IsCompressedTextureFormat(format) &&
        uint64_t(GetRowBytesFromWidthAndFormat(levelWidth, format)) * uint64_t(levelHeight) > LevelBytesLeft(imageIndex, mip))
        return;
    SetImagePixels(LevelData(imageIndex, mip), levelWidth, levelHeight, format, x, y, width, height, colorCount, colors);
}

ColorRGBAf Texture2D::GetPixelBilinear(int imageIndex, float u, float v)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckReadable())
        return white;
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d", GetImageCount() - 1), GetInstanceID());
        return white;
    }
    // Samples level 0 and doesn't unshare, because nothing is written. Each failure above returns
    // opaque white, so a caller can't tell it from a white pixel.
    return GetImagePixelBilinear(LevelData(imageIndex, 0), size_t(LevelBytesLeft(imageIndex, 0)), m_Width, m_Height, m_TexData->GetFormat(),
                                 m_TextureSettings.m_WrapMode == 1, u, v);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int imageIndex)
{
    // An empty rectangle counts as success and leaves colors untouched, even when the texture
    // isn't readable.
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable())
        return false;
    if (mip < 0 || mip >= m_TexData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(Format("GetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1), GetInstanceID());
        return false;
    }
    // The bytes left from this level on are passed along with the level size, which gives the
    // helper the end of the buffer. A level of a 20 x 5 texture at mip 3 is 2 x 1.
    return GetImagePixels(LevelData(imageIndex, mip), size_t(LevelBytesLeft(imageIndex, mip)), std::max(1, m_Width >> mip),
                          std::max(1, m_Height >> mip), m_TexData->GetFormat(), x, y, width, height, colors);
}

bool Texture2D::GetPixels32Rect(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int imageIndex)
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable())
        return false;
    if (mip < 0 || mip >= m_TexData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(Format("GetPixels called on an undefined image (valid values are 0 - %d", GetImageCount() - 1), GetInstanceID());
        return false;
    }
    // Takes the same path as GetPixels, including success for empty rectangles, but delivers 8-bit
    // colours.
    return GetImagePixels32(LevelData(imageIndex, mip), size_t(LevelBytesLeft(imageIndex, mip)), std::max(1, m_Width >> mip),
                            std::max(1, m_Height >> mip), m_TexData->GetFormat(), x, y, width, height, colors);
}

void Texture2D::GetPixels32(int mip, ColorRGBA32* colors, int colorCount)
{
    ImageRef source;
    // Works on image 0 only. Compressed formats end here without a message, since
    // GetImageReference refuses them.
    if (colors == nullptr || !GetImageReference(source, 0, mip))
        return;
    // The count must match the level exactly, not just be large enough: mip 1 of an 8 x 4 texture
    // needs 8. On a mismatch colors stays untouched.
    if (int64_t(colorCount) != int64_t(source.GetWidth()) * source.GetHeight())
        return;
    ImageRef destination(source.GetWidth(), source.GetHeight(), source.GetWidth() * 4, kTexFormatRGBA32, colors);
    destination.BlitImage(source, kBlitCopy);
}

// Copies a whole level of image 0 as RGBA32, and unlike GetPixels32 also handles compressed
// formats and larger buffers. Uncompressed levels are blitted, compressed ones decoded straight
// into the buffer or, if the size isn't made of whole blocks, through a temporary image.
// bufferSize counts pixels, not bytes.
bool Texture2D::GetPixels32ForSprite(int mip, ColorRGBA32* buffer, int bufferSize)
{
    if (m_TexData == nullptr || !m_TexData->HasStorage() || buffer == nullptr)
        return false;
    if (m_Width == 0 || m_Height == 0)
    {
        ErrorStringObject(Format("GetPixels32 called on a degenerate image (dimensions %dx%d)", m_Width, m_Height), GetInstanceID());
        return false;
    }
    if (mip < 0 || mip >= std::max(1, m_TexData->GetMipCount()))
        return false;
    const TextureFormat format = m_TexData->GetFormat();
    const int levelWidth = std::max(1, m_Width >> mip), levelHeight = std::max(1, m_Height >> mip);
    if (!IsCompressedTextureFormat(format))
    {
        if (int64_t(bufferSize) < int64_t(levelWidth) * levelHeight)
        {
            ErrorString(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", bufferSize, levelWidth, levelHeight));
            return false;
        }
        if (uint64_t(GetRowBytesFromWidthAndFormat(levelWidth, format)) * uint64_t(levelHeight) > LevelBytesLeft(0, mip))
            return false;
        ImageRef source(levelWidth, levelHeight, GetRowBytesFromWidthAndFormat(levelWidth, format), format, LevelData(0, mip));
        ImageRef destination(levelWidth, levelHeight, levelWidth * 4, kTexFormatRGBA32, buffer);
        destination.BlitImage(source, kBlitCopy);
        return source.HasPixels();
    }
    // A compressed level never covers less than the format's minimum size. With a minimum of 4, a
    // 2 x 2 level is delivered as 4 x 4, so the buffer must hold 16 pixels rather than 4.
    const int minimum = GetTextureFormatMinimumSize(format);
    const int w = std::max(levelWidth, minimum), h = std::max(levelHeight, minimum);
    if (int64_t(bufferSize) < int64_t(w) * h)
    {
        ErrorString(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", bufferSize, w, h));
        return false;
    }
    const size_t available = size_t(LevelBytesLeft(0, mip));
    if (w % minimum == 0 && h % minimum == 0)
        return DecompressTextureData(format, kTexFormatRGBA32, w, h, LevelData(0, mip), available, w, h, reinterpret_cast<uint8_t*>(buffer));
    // Sides are rounded up to whole multiples of the minimum: with 4, a side of 6 becomes (6 + 3)
    // / 4 * 4 = 8. Decoding 8 x 8 pixels straight into a buffer sized for 6 x 6 would run past its
    // end.
    Image decoded((w + minimum - 1) / minimum * minimum, (h + minimum - 1) / minimum * minimum, kTexFormatRGBA32);
    if (!decoded.HasPixels() ||
        !DecompressTextureData(format, kTexFormatRGBA32, w, h, LevelData(0, mip), available, decoded.GetWidth(), decoded.GetHeight(), decoded.GetImageData()))
        return false;
    ImageRef destination(w, h, w * 4, kTexFormatRGBA32, buffer);
    // Clipping drops the padding columns and rows, and the blit packs the rest into rows of w
    // pixels.
    destination.BlitImage(decoded.ClipImage(0, 0, w, h), kBlitCopy);
    return true;
}

// Copies a rectangle of the current render target into level 0 of one image, then optionally flips
// it and rebuilds the mips. The result is on the CPU only; Apply has to follow before it can be
// drawn.
void Texture2D::ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destX, int destY, int flags)
{
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // This logs an error but doesn't stop the read.
    if (!device.IsInsideFrame() && device.GetActiveRenderColorSurface(0) == device.GetBackBufferColorSurface())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", GetInstanceID());
    if (imageIndex < 0 || imageIndex >= GetImageCount())
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex, GetImageCount() - 1), GetInstanceID());
        return;
    }
    const TextureFormat format = GetTextureFormat();
    const GfxRendererType renderer = device.GetRenderer();
    const bool alphaAccepted = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal;
    // Format 1 is accepted only on the OpenGL ES and Metal renderers; the others listed are
    // accepted everywhere.
    const bool accepted = format == 3 || format == 4 || format == 5 || format == 6 || format == 17 || format == 20 || (format == 1 && alphaAccepted);
    if (!accepted)
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf", GetInstanceID());
        return;
    }
    ImageRef image;
    if (!GetImageReference(image, imageIndex, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // A negative source start cuts off the part outside the target: sourceX -3 with width 10
    // leaves 7, read from column 0 by the max in the call below.
    if (sourceX < 0)
        width += sourceX;
    // The rectangle must also end inside the texture: at destX 60 in a 64-wide texture at most 4
    // columns remain.
    width = std::min(width, m_Width - destX);
    if (sourceY < 0)
        height += sourceY;
    height = std::min(height, m_Height - destY);
    // Clipping can leave nothing, for example sourceX -10 with width 10; that is no error.
    if (width <= 0 || height <= 0)
        return;
    device.ReadbackImage(image, std::max(sourceX, 0), std::max(sourceY, 0), width, height, destX, destY);
    if (flags & 0xFF)
    {
        // The flip covers only the rectangle just read, so the pixels around it keep their places.
        ImageRef rectangle = image.ClipImage(destX, destY, width, height);
        rectangle.FlipImageY();
    }
    // Comes after the flip, because the smaller levels are derived from the final pixels of level
    // 0. Flags 0x0101 ask for both steps; a texture without mips skips this one.
    if ((flags & 0xFF00) && ((m_CreationFlags & kMipMapsFlag) || HasMipMap()))
        RebuildMipMap();
}
