#pragma once
// The per-scene render settings: fog, ambient light, skybox, halos, flares,
// default reflection and sun. Only the stored form and its upgrades live
// here until the rendering side exists.
#include <cstdint>

#include "Runtime/camera/settings/RenderingStoredTypes.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/SphericalHarmonicsL2.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

enum AmbientMode
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

class RenderSettings : public LevelGameManager
{
    NORVA_DECLARE_OBJECT(RenderSettings, LevelGameManager)
    NORVA_DECLARE_TRANSFER(RenderSettings)
public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode);
    ~RenderSettings() override;

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }

    bool m_Fog;
    ColorRGBAf m_FogColor;
    int32_t m_FogMode;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    SphericalHarmonicsL2 m_AmbientProbe;
    MaterialReference m_SkyboxMaterial;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    Texture2DReference m_HaloTexture;
    Texture2DReference m_SpotCookie;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    float m_ReflectionIntensity;
    CubemapReference m_CustomReflection;
    CubemapReference m_GeneratedSkyboxReflection;
    LightReference m_Sun;
    ColorRGBAf m_IndirectSpecularColor;

private:
    void ResetFields();
    // Data of older versions, after all fields were read.
    template<class TransferFunction>
    void UpgradeAfterConvertingRead(TransferFunction& transfer);
};

// The active scene's manager (table index 25); null when no scene is loaded.
RenderSettings* GetRenderSettings();

// Per component: 0 at or below 0, the sRGB curve below 1, x^(1/2.2) above.
float LinearToGammaSpace(float value);
