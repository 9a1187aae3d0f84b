#pragma once
// Texture: the abstract base of every texture asset. It owns what all of them
// share: the device texture ID, the sampling settings, the usage mode and
// stored colour space that select how the GPU decodes the pixels, the texel
// size and mip count that shaders read, and the virtual operations through
// which materials, render loops and the quality settings treat every texture
// alike. The process-wide anisotropy limits and master texture limit live
// here too, with the walks over all textures that re-apply or re-upload them.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/textures/image/Image.h"

// Sampling settings; stored as four 32-bit fields.
struct GLTextureSettings
{
    int32_t m_FilterMode = 1;  // 0 none, 1 within a level, 2 within and between levels
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0;  // 0 repeat, 1 clamp

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

class Texture : public NamedObject
{
    NORVA_DECLARE_ABSTRACT_OBJECT(Texture, NamedObject)
    NORVA_DECLARE_TRANSFER(Texture)
public:
    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    // Both start the global filtering and mip-limit settings from their
    // defaults, so a later start in the same process inherits nothing.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void Reset() override;
    bool ClassTraitA() const override { return true; }

    // ---- virtual operations, in slot order ----
    virtual void ApplySettings();
    // A texture may be uploaded a second time at its data's own size.
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    // The size the device holds it at (padded sizes differ from the data's).
    virtual int GetGPUWidth() const { return GetDataWidth(); }
    virtual int GetGPUHeight() const { return GetDataHeight(); }
    virtual Vector2f GetUnscaledTexelSize() const { return Vector2f(m_TexelSizeX, m_TexelSizeY); }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipmapCount() const { return m_MipCount; }
    // 2: not a shadow map.
    virtual int GetShadowSamplingMode() const { return 2; }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool IsNonPowerOfTwoSizeSupported() const { return false; }
    virtual bool CanReload() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetSliceCount() const { return 1; }
    virtual TextureDimension GetDimension() const = 0;
    // The per-texture word bound with it; 0 for all but render textures.
    virtual int32_t GetVRUsage() const { return 0; }
    virtual void UnloadFromGfxDevice(bool force) = 0;
    virtual void UploadToGfxDevice() = 0;
    // One level of one image into destination (scaled with the blit mode).
    virtual bool ExtractImage(ImageRef& destination, BlitMode mode, bool pickMip, int imageIndex) = 0;

    // ---- fields ----
    // The key under which the device holds the texture.
    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettingsForWrite() { return m_TextureSettings; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    // How the pixels decode (plain, lightmap or normal-map encodings).
    int32_t GetUsageMode() const { return m_UsageMode; }
    // 1 when the pixel data is sRGB-encoded.
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }

    // Each setter stores a changed value and applies the settings; an equal
    // value changes nothing.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapMode(int mode);
    void SetMipMapBias(float bias);
    void SetUsageMode(int mode);
    void SetStoredColorSpace(int colorSpace);
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }

    // The sRGB flag for the device: the stored colour space in linear projects, else 0.
    int GetSRGBFlagForDevice() const;

protected:
    TextureID m_TexID;
    GLTextureSettings m_TextureSettings;
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
};

// A new texture ID from the resource device (the process-wide counter while no device exists).
TextureID CreateTextureIDForTexture();

// Pushes settings to the device for one texture ID (wrap, anisotropy limits).
void ApplyTextureSettings(const GLTextureSettings& settings, TextureID texture, TextureDimension dimension, bool hasMipMaps, int sRGB,
                          int shadowSamplingMode, bool nonPowerOfTwo);
// Filtering the device cannot do for the format is turned off (copy only).
void ClampSettingsForTextureFormat(GLTextureSettings& settings, int textureFormat);
void ClampSettingsForRenderTextureFormat(GLTextureSettings& settings, int renderTextureFormat);

// ---- process-wide sampling limits (main thread) ----
void SetAnisotropicFilteringMode(int mode, bool force = false);
int GetAnisotropicFilteringMode();
void SetUserAnisoLimits(int minimum, int maximum);
void GetUserAnisoLimits(int& minimum, int& maximum);
void SetMasterTextureLimit(int limit, bool reload);
int GetMasterTextureLimit();
// Every loaded texture: unload and/or upload again (force passes through).
void ReloadAllTextures(bool unload, bool upload, bool force);
// Back to the start-up values (tests).
void ResetGlobalTextureSettings();

bool IsPersistentAndAvailable(const Texture& texture);
// Reads a texture that dropped its pixels again from its file.
bool ReloadFromDisk(Texture& texture, bool hasData, bool readable);

// The "_HDR" decode vector of a usage mode; sRGBInLinear picks the values for
// sRGB data in a linear-space project.
Vector4f GetTextureDecodeValues(int32_t usageMode, bool sRGBInLinear);
Vector4f GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool sRGBInLinear, bool intensityToLinear, float intensity);
