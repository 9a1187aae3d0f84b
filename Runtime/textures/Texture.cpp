/*
 * Implements what all textures share: the device ID, the sampling settings and the process-wide
 * quality limits. A setter stores its value and calls ApplySettings, which ends in
 * ApplyTextureSettings, where wrap mode and anisotropy are fitted to the device and the global
 * limits. Because those limits are mixed in only at that point, changing the anisotropy mode walks
 * over the loaded textures and applies their settings again. A new master texture limit needs a
 * fresh upload instead, since it decides which mip levels are sent.
 */
#include "Runtime/textures/Texture.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"

NORVA_IMPLEMENT_OBJECT(Texture)

namespace
{
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
int gAnisoMode = 1;
int gMasterTextureLimit = 0;
const int kForcedMinAniso = 9;
const int kGlobalMaxAniso = 16;

bool IsTextureSizePowerOfTwo(int v)
{
    // A power of two has a single bit set: 8 & 7 is 0, while 12 & 11 is 8. Zero and negative sizes
    // are rejected first.
    return v > 0 && (v & (v - 1)) == 0;
}

// A snapshot of every loaded texture; the walks call out to textures that
// may do anything, so they work on the snapshot.
void CollectTextures(dynamic_array<Object*>& out)
{
    FindObjectsOfType(TypeOf<Texture>(), out, false);
}

// Procedural textures reload through their materials.
bool IsProceduralTexture(const Object& object)
{
    // The type is compared exactly, so a class derived from ProceduralTexture would not match.
    return object.GetTypeRecord() == TypeOf<ProceduralTexture>();
}
} // namespace

TextureID CreateTextureIDForTexture()
{
    if (IsGfxDeviceCreated())
        return GetRealGfxDeviceForResources().CreateTextureID();
    return AllocateTextureID();
}

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode), m_TexID(CreateTextureIDForTexture())
{
}

Texture::~Texture() = default;

void Texture::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Texture2D frees and clears this ID before it calls the base class, and the validity test
    // then prevents a second free.
    if (m_TexID.IsValid() && IsGfxDeviceCreated())
        GetRealGfxDeviceForResources().FreeTextureID(m_TexID);
    m_TexID = TextureID();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored settings can hold any number; a filter mode of 5 becomes 2. Anisotropy is limited
    // later, when the settings are applied.
    m_TextureSettings.m_FilterMode = std::clamp(m_TextureSettings.m_FilterMode, 0, 2);
    m_TextureSettings.m_WrapMode = std::clamp(m_TextureSettings.m_WrapMode, 0, 1);
}

void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = 0;
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(Texture)

int Texture::GetSRGBFlagForDevice() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    // The device's size counts here, not the data's: a padded texture may be a power of two on the
    // device only.
    const bool nonPowerOfTwo = !IsTextureSizePowerOfTwo(GetGPUWidth()) || !IsTextureSizePowerOfTwo(GetGPUHeight());
    ApplyTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), GetSRGBFlagForDevice(), GetShadowSamplingMode(), nonPowerOfTwo);
}

void Texture::SetFilterMode(int mode)
{
    if (mode == m_TextureSettings.m_FilterMode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (level == m_TextureSettings.m_Aniso)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (mode == m_TextureSettings.m_WrapMode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (bias == m_TextureSettings.m_MipBias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (mode == m_UsageMode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (colorSpace == m_ColorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void ApplyTextureSettings(const GLTextureSettings& settings, TextureID texture, TextureDimension dimension, bool hasMipMaps, int sRGB,
                          int shadowSamplingMode, bool nonPowerOfTwo)
{
    if (!IsGfxDeviceCreated())
        return;
    int wrap = settings.m_WrapMode;
    // Without full support for such sizes, a 2D texture is clamped whatever it asked for. Only the
    // local copy changes, so the texture keeps its own wrap mode.
    if (nonPowerOfTwo && dimension == kTexDim2D && GetGraphicsCaps().npotSupport < 2)
        wrap = 1;
    int aniso;
    // Unfiltered textures and level 0 stay out of anisotropy even when a minimum is forced. With
    // limits 9 and 16, level 4 becomes 9 and level 0 becomes 1; with limits 1 and 1, level 8
    // becomes 1.
    if (settings.m_FilterMode == 0 || settings.m_Aniso == 0)
        aniso = 1;
    else if (settings.m_Aniso < gUserMinAniso)
        aniso = gUserMinAniso;
    else
        aniso = std::min(settings.m_Aniso, gUserMaxAniso);
    GetGfxDevice().SetTextureParams(texture, dimension, settings.m_FilterMode, wrap, wrap, wrap, aniso, settings.m_MipBias, hasMipMaps, sRGB,
                                    shadowSamplingMode);
}

void ClampSettingsForTextureFormat(GLTextureSettings& settings, int textureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool halfUnfilterable = IsHalfTextureFormat(textureFormat) && !caps.gles.hasHalfFloatFiltering;
    const bool floatUnfilterable = IsFloatTextureFormat(textureFormat) && !caps.gles.hasFloatFiltering;
    if (halfUnfilterable || floatUnfilterable)
        settings.m_FilterMode = 0;
}

void ClampSettingsForRenderTextureFormat(GLTextureSettings& settings, int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool half = format == 1 || format == 2 || format == 3 || format == 13 || format == 15;
    const bool floating = format == 11 || format == 12 || format == 14;
    // The capabilities hold no separate depth-filtering flag: depth format 1
    // follows the half-float rule it is listed under.
    if ((half && !caps.gles.hasHalfFloatFiltering) || (floating && !caps.gles.hasFloatFiltering))
        settings.m_FilterMode = 0;
}

void SetUserAnisoLimits(int minimum, int maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    // Limits out of range are reported but still take effect.
    if (minimum < 1)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void GetUserAnisoLimits(int& minimum, int& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}

int GetAnisotropicFilteringMode()
{
    return gAnisoMode;
}

void SetAnisotropicFilteringMode(int mode, bool force)
{
    // The force argument applies the current mode again, which also restores limits that
    // SetUserAnisoLimits changed directly.
    if (mode == gAnisoMode && !force)
        return;
    gAnisoMode = mode;
    // Mode 0 holds anisotropy at 1, mode 1 lets each texture choose up to 16, and any other mode
    // raises filtered textures with a nonzero level to at least 9.
    if (mode == 0)
        SetUserAnisoLimits(1, 1);
    else if (mode == 1)
        SetUserAnisoLimits(1, kGlobalMaxAniso);
    else
        SetUserAnisoLimits(kForcedMinAniso, kGlobalMaxAniso);
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectTextures(textures);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

int GetMasterTextureLimit()
{
    return gMasterTextureLimit;
}

void SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == gMasterTextureLimit)
        return;
    gMasterTextureLimit = limit;
    // Without a reload the new limit still counts for each Texture2D uploaded from now on, because
    // UploadCopy reads it every time.
    if (!reload)
        return;
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectTextures(textures);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        // A texture that cannot get its pixels back must keep its device copy, as unloading it
        // would lose the image.
        if (IsProceduralTexture(*texture) || !texture->CanReload())
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    ReloadAllProceduralMaterials(true, true);
    MarkAllSpriteUVsDirty();
}

void ReloadAllTextures(bool unload, bool upload, bool force)
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectTextures(textures);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        if (IsProceduralTexture(*texture))
            continue;
        // CanReload is not asked here. The texture decides for itself: Texture2D ignores an unload
        // without force when it is marked as not reloadable.
        if (unload)
            texture->UnloadFromGfxDevice(force);
        if (upload)
            texture->UploadToGfxDevice();
    }
    ReloadAllProceduralMaterials(unload, upload);
    MarkAllSpriteUVsDirty();
}

void ResetGlobalTextureSettings()
{
    // Only the values change; loaded textures keep what was last applied to them.
    gUserMinAniso = 1;
    gUserMaxAniso = 16;
    gAnisoMode = 1;
    gMasterTextureLimit = 0;
}

void Texture::InitializeClass()
{
    ResetGlobalTextureSettings();
}

void Texture::CleanupClass()
{
    ResetGlobalTextureSettings();
}

bool IsPersistentAndAvailable(const Texture& texture)
{
    if (!texture.IsPersistent())
        return false;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsObjectAvailable(texture.GetInstanceID());
}

bool ReloadFromDisk(Texture& texture, bool hasData, bool readable)
{
    // False tells the caller that the pixels are at hand and it should upload them itself. True
    // means this path was taken, and Texture2D::UploadToGfxDevice then skips its own upload.
    if (hasData || readable)
        return false;
    // Reading the file again overwrites the settings, so changes made at run time are saved here
    // and put back afterwards.
    const GLTextureSettings settings = texture.GetSettings();
    if (texture.IsPersistent())
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(texture);
    texture.GetSettingsForWrite() = settings;
    texture.ApplySettings();
    return true;
}

Vector4f GetTextureDecodeValues(int32_t usageMode, bool sRGBInLinear)
{
    switch (usageMode)
    {
        // Lightmap encodings: 2 (2^2.2 for sRGB data).
        case 1:
        case 7: return sRGBInLinear ? Vector4f(4.5947938f, 1.0f, 0.0f, 0.0f) : Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
        // RGBM: 5 (5^2.2 for sRGB data).
        case 2:
        case 5: return sRGBInLinear ? Vector4f(34.493244f, 2.2f, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
        case 4: return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

Vector4f GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool sRGBInLinear, bool intensityToLinear, float intensity)
{
    // This value serves the cases without sRGB data; the sRGB cases convert the intensity
    // themselves, whatever intensityToLinear says.
    const float adjusted = intensityToLinear ? GammaToLinearSpace(intensity) : intensity;
    switch (usageMode)
    {
        case 0: return Vector4f(adjusted, 1.0f, 0.0f, 0.0f);
        case 1:
        // For sRGB data the factor 2 is converted together with the intensity: 0.5 gives
        // GammaToLinearSpace(1), which is 1.
        case 7: return sRGBInLinear ? Vector4f(GammaToLinearSpace(2.0f * intensity), 1.0f, 0.0f, 0.0f) : Vector4f(2.0f * intensity, 1.0f, 0.0f, 0.0f);
        case 2:
        case 5:
            // Here the factor is already in linear form, so only the intensity is converted.
            // Without sRGB data or conversion, intensity 2 gives 5 * 2 = 10.
            return sRGBInLinear ? Vector4f(34.493244f * GammaToLinearSpace(intensity), 2.2f, 0.0f, 1.0f) : Vector4f(5.0f * adjusted, 1.0f, 0.0f, 1.0f);
        case 4: return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}
