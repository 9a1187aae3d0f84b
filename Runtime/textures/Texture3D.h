#pragma once
// Texture3D: a volume texture. Its mip levels follow each other in a buffer
// the object owns, each a whole volume of the halved sizes; unreadable
// volumes drop the CPU copy once uploaded.
#include "Runtime/core/math/Color.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/TexturePixelBuffer.h"

class Texture3D : public Texture
{
    NORVA_DECLARE_OBJECT(Texture3D, Texture)
    NORVA_DECLARE_TRANSFER(Texture3D)
public:
    static constexpr int kMaxSize = 2048;

    Texture3D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture3D() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void Reset() override;
    size_t GetExtraMemorySize() const override { return m_Pixels.Size(); }

    bool CanReload() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetSliceCount() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim3D; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageRef& destination, BlitMode mode, bool pickMip, int imageIndex) override;

    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    void Apply(bool updateMipMaps);
    void RebuildMipMap();
    void UploadTexture();
    // Writes one whole mip level, seen as an image of the level's width and
    // height x depth rows.
    bool SetPixels(int count, const ColorRGBAf* colors, int mipLevel);

    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetPixelData() { return m_Pixels.Data(); }
    uint32_t GetDataSize() const { return m_Pixels.Size(); }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

    // Bytes of levels 0 to levelCount - 1 of a volume.
    static uint64_t ComputeVolumeSize(int width, int height, int depth, TextureFormat format, int levelCount);

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    TexturePixelBuffer m_Pixels;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_NoReload = false;
};
