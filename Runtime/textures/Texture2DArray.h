/*
 * An array made in code goes through InitTexture, then writes through GetPixelData, then Apply; a
 * stored one is read by its transfer and uploaded on awake. Writes to the pixels reach the device
 * only with the next upload.
 */
#pragma once
// Texture2DArray: layers of one size and format, each with its own mip chain,
// kept one after the other in a buffer the object owns and uploaded as one
// GPU array texture when the device has them.
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/TexturePixelBuffer.h"

class Texture2DArray : public Texture
{
    NORVA_DECLARE_OBJECT(Texture2DArray, Texture)
    NORVA_DECLARE_TRANSFER(Texture2DArray)
public:
    Texture2DArray(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2DArray() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void Reset() override;
    size_t GetExtraMemorySize() const override { return m_Pixels.Size(); }

    bool CanReload() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetSliceCount() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageRef& destination, BlitMode mode, bool pickMip, int imageIndex) override;

    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    void Apply(bool updateMipMaps);
    void RebuildMipMap();
    void UploadTexture();

    TextureFormat GetFormat() const { return m_Format; }
    // The pointer must be fetched again after InitTexture or a read, since both replace the
    // buffer's contents.
    uint8_t* GetPixelData() { return m_Pixels.Data(); }
    uint32_t GetDataSize() const { return m_Pixels.Size(); }
    // The distance in bytes from one layer to the next, covering all mip levels of a layer.
    uint32_t GetLayerSize() const { return m_LayerSize; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsReadable() const { return m_IsReadable; }

private:
    void DeleteGPUTexture();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    TexturePixelBuffer m_Pixels;
    uint32_t m_LayerSize = 0;
    // Set at the end of a completed upload and handed to DeleteUploaded together with the texture
    // ID.
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    // Blocks unforced unloading and makes UploadToGfxDevice do nothing.
    bool m_NoReload = false;
};
