#pragma once
// ImageRef: a view of one two-dimensional array of uncompressed pixels in one
// layout; Image: the same with a buffer of its own. Every CPU-side pixel job
// (conversion, scaling, mipmaps, pixel access, image files) passes pixels
// around as these. Row 0 is the first row in memory; images decoded from
// files hold the bottom row of the picture first.
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/textures/TextureFormat.h"

enum BlitMode : int32_t
{
    kBlitCopy = 0,
    kBlitPointScale = 1,
    kBlitBilinearScale = 2,
    kBlitFilteredResize = 3,
};

class ImageRef
{
public:
    ImageRef() = default;
    // The pointer is kept only for a positive size and an accepted format
    // (1-8, 13-21, 23, 1000); otherwise the view holds no pixels.
    ImageRef(int width, int height, int rowBytes, TextureFormat format, void* pixels);

    static bool IsAcceptedFormat(int format);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Pixels; }
    uint8_t* GetRowPtr(int y) const { return m_Pixels + int64_t(y) * m_RowBytes; }
    bool HasPixels() const { return m_Pixels != nullptr && m_Width > 0 && m_Height > 0; }

    // A view of the rectangle, clamped to the image.
    ImageRef ClipImage(int x, int y, int width, int height) const;
    // Copies source into this image with the mode (converting and, in modes
    // 1-3, scaling when the sizes differ).
    void BlitImage(const ImageRef& source, BlitMode mode = kBlitCopy);
    // Places source's row 0, column 0 at (x, y); only the overlap is copied.
    void BlitImageAt(int x, int y, const ImageRef& source);
    void FlipImageY();
    // channels bit 0: colour channels, bit 1: alpha. Half and float images are refused.
    void ClearImage(ColorRGBA32 color, int channels = 3);
    // Two-channel normal map (x in byte 3, y in byte 1) to a full one.
    void UnpackNormalMap();

protected:
    TextureFormat m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Pixels = nullptr;
};

class Image : public ImageRef
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Re-shapes; the buffer stays when it is large enough (or, exact, equal).
    // Contents are not kept across a new allocation.
    void SetImage(int width, int height, TextureFormat format, bool exactSize);
    void CopyFrom(const ImageRef& source, bool exactSize = false);
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode);

private:
    // Bytes a shape needs (pixels plus the spare after the last row); 0 when
    // the shape is refused or too large.
    static uint64_t BufferSizeFor(int width, int height, TextureFormat format, uint64_t spare);
    static uint8_t* AllocatePixels(uint64_t size);
    void FreePixels();
};

// The pixel mover behind BlitImage in modes 0-2 (and mode 3 between equal sizes).
void BlitImagePixels(const ImageRef& source, ImageRef& destination, BlitMode mode);
