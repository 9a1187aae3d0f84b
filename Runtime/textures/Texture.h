#pragma once
// The texture base as far as shader property sheets see it when a texture is
// assigned to a property: its identifier, shape, texel size and decoding.
// The asset side of textures (stored form, sampling settings, uploads) builds
// on this class.
#include <cstdint>

#include "Runtime/core/math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture
{
public:
    virtual ~Texture() {}

    // The key under which the device holds the texture.
    TextureID GetTextureID() const { return m_TexID; }
    // A texture may be uploaded a second time at its data's own size.
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    // The size the device holds it at (padded sizes differ from the data's).
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual TextureDimension GetDimension() const = 0;
    // The per-texture word bound with it; 0 for all but render textures.
    virtual int32_t GetVRUsage() const { return 0; }

    // 1 / width and 1 / height as uploaded; the vertical one is negative for
    // textures sampled upside down.
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    // How the pixels decode (plain, lightmap or normal-map encodings).
    int32_t GetUsageMode() const { return m_UsageMode; }
    // 1 when the pixel data is sRGB-encoded.
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }

protected:
    TextureID m_TexID;
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
};

// The "_HDR" decode vector of a usage mode; sRGBInLinear picks the values for
// sRGB data in a linear-space project.
Vector4f GetTextureDecodeValues(int32_t usageMode, bool sRGBInLinear);
