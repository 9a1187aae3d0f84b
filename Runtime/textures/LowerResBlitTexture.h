#pragma once
// LowerResBlitTexture: stands for the colour buffer a display surface renders
// at a reduced resolution, so that the copy to the screen can bind it like any
// texture. It owns no pixels: the display code gives it the rendered image's
// size and enters its texture ID in the device's texture table for the
// surface's colour texture.
#include "Runtime/textures/Texture.h"

class LowerResBlitTexture : public Texture
{
    NORVA_DECLARE_OBJECT(LowerResBlitTexture, Texture)
public:
    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode);
    ~LowerResBlitTexture() override;

    // The texture table entry belongs to the surface's texture: only the
    // entry goes, the ID is not given back to the device.
    void CleanupBeforeDestroy() override;

    void ApplySettings() override {}
    // 2: not a shadow map.
    int GetShadowSamplingMode() const override { return 2; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetSliceCount() const override { return 1; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageRef&, BlitMode, bool, int) override { return false; }

    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    void SetTextureID(TextureID id) { m_TexID = id; }

private:
    int m_Width = 0;
    int m_Height = 0;
};
