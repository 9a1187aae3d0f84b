#pragma once
// CubemapArray: a number of cube maps of one square face size, every face with
// its own mip chain, kept one after the other (cube by cube, six faces each)
// in a buffer the object owns and uploaded as one GPU cube-map array when the
// device has them. Only code creates these (the built-in default); no stored
// file produces one.
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/TexturePixelBuffer.h"

class CubemapArray : public Texture
{
    NORVA_DECLARE_OBJECT(CubemapArray, Texture)
    NORVA_DECLARE_TRANSFER(CubemapArray)
public:
    CubemapArray(MemoryLabel label, ObjectCreationMode mode);
    ~CubemapArray() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void Reset() override;
    size_t GetExtraMemorySize() const override { return m_Pixels.Size(); }

    bool CanReload() const override;
    int GetDataWidth() const override { return m_FaceWidth; }
    int GetDataHeight() const override { return m_FaceWidth; }
    int GetSliceCount() const override { return m_CubemapCount * 6; }
    TextureDimension GetDimension() const override { return kTexDimCubeArray; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageRef& destination, BlitMode mode, bool pickMip, int imageIndex) override;

    int GetCubemapCount() const { return m_CubemapCount; }

    // Empty storage (every byte 0xFF) for count cube maps of width x width
    // faces; height only takes part in the checks.
    bool InitTexture(int width, int height, int count, TextureFormat format, bool mipMaps);
    void Apply(bool updateMipMaps);
    void RebuildMipMap();
    void UploadTexture();

    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetPixelData() { return m_Pixels.Data(); }
    uint32_t GetDataSize() const { return m_Pixels.Size(); }
    // Bytes of one face with its mip chain.
    uint32_t GetFaceSize() const { return m_FaceSize; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsReadable() const { return m_IsReadable; }

private:
    int32_t m_FaceWidth = 0;
    int32_t m_CubemapCount = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    TexturePixelBuffer m_Pixels;
    uint32_t m_FaceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_NoReload = false;
};
