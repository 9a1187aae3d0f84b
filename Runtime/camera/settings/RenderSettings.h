#pragma once
// The per-scene render settings: fog, ambient light, skybox, halos, flares,
// default reflection and sun. Only the stored form and its upgrades live
// and what applying them puts into the global shader state.
#include <cstdint>

#include "Runtime/camera/settings/RenderingStoredTypes.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Vector4.h"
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

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

// The fog values the device's built-in parameters carry.
struct FogValues
{
    int32_t mode;
    Vector4f start;   // "norva_FogStart"
    Vector4f end;     // "norva_FogEnd"
    Vector4f density; // "norva_FogDensity"
    Vector4f params;  // "norva_FogParams"
    Vector4f color;   // "norva_FogColor"
};
// Fog off gives start 10000, end 20000 and everything else 0.
FogValues CalculateFogValues(bool fog, int32_t mode, float density, float start, float end, const ColorRGBAf& color, bool linearColorSpace);
// 1 - e^(-(distance x density)^2).
float ComputeExp2FogAmount(float distance, float density);

// The ambient probe lighting uses: the stored probe (scaled by the intensity)
// for a skybox with a material, the stored probe as it is for custom, else
// the three colours (linear) as a constant and an up and a down term.
SphericalHarmonicsL2 CalculateEffectiveAmbientProbe(int32_t mode, bool hasSkyboxMaterial, const SphericalHarmonicsL2& storedProbe, float intensity,
                                                   const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground);
// (0, 0, 0, 1) without a skybox material; else the probe's constant terms
// times the reflection intensity (gamma-encoded in gamma colour space), and
// the intensity as alpha.
ColorRGBAf CalculateIndirectSpecularColor(bool hasSkyboxMaterial, const SphericalHarmonicsL2& storedProbe, float reflectionIntensity, bool gammaColorSpace);

// The ambient values the device's built-in parameters carry.
struct AmbientValues
{
    Vector4f lightModelAmbient; // "glstate_lightmodel_ambient"
    Vector4f sky;               // "norva_AmbientSky"
    Vector4f equator;           // "norva_AmbientEquator"
    Vector4f ground;            // "norva_AmbientGround"
    Vector4f indirectSpecular;  // "norva_IndirectSpecColor"
};

class SharedLightData;

class RenderSettings : public LevelGameManager
{
    NORVA_DECLARE_OBJECT(RenderSettings, LevelGameManager)
    NORVA_DECLARE_TRANSFER(RenderSettings)
public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode);
    ~RenderSettings() override;

    static void InitializeClass();
    // The built-in textures, once the graphics device exists.
    static void PostInitializeClass();
    static void CleanupClass();

    void Reset() override;
    // Also makes the stored ambient light finite (KeepAmbientFinite).
    void CheckConsistency() override;
    // Ambient colours and intensity that are not finite or lie outside what
    // lighting can use (0..16) are brought into it, with one warning: GI
    // linearises them into its environment and the forward ambient takes
    // them as they are, so a NaN or a 1e30 would black the ambient out.
    void KeepAmbientFinite();
    // The active scene's manager applies its settings when loaded.
    void AwakeAfterLoad(int mode) override;

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    int32_t GetAmbientMode() const { return m_AmbientMode; }
    // Tools and tests set the ambient light directly; SetupAmbient applies it.
    void SetAmbientLight(int32_t mode, const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground)
    {
        m_AmbientMode = mode;
        m_AmbientSkyColor = sky;
        m_AmbientEquatorColor = equator;
        m_AmbientGroundColor = ground;
    }

    // Default light textures and values, spot cookie, ambient probe, fog,
    // halo falloff, every light's halo and flare, the default reflection,
    // and the indirect specular colour, in that order.
    void ApplyRenderSettings();
    // The stored sun, else the brightest directional light of the scene
    // light list (usable or not); null when there is none.
    SharedLightData* GetSun() const;
    // The ambient built-ins for the forward loop.
    void SetupAmbient();
    AmbientValues GetAmbientValues() const;
    // Valid after ApplyRenderSettings.
    const SphericalHarmonicsL2& GetEffectiveAmbientProbe() const { return m_EffectiveAmbientProbe; }
    // The cookie of spot lights without their own.
    InstanceID GetSpotCookie() const { return m_SpotCookie.instanceID; }

    // Fog values onto the device's built-in parameters and the fog keyword
    // (one of "FOG_LINEAR", "FOG_EXP", "FOG_EXP2") onto the global keywords.
    void ApplyFog();
    void SetFogEnabled(bool fog);
    FogValues GetFogValues() const;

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
    bool HasSkyboxMaterial() const;
    SphericalHarmonicsL2 m_EffectiveAmbientProbe;

    void ResetFields();
    // Data of older versions, after all fields were read.
    template<class TransferFunction>
    void UpgradeAfterConvertingRead(TransferFunction& transfer);
};

// The active scene's manager (table index 25); null when no scene is loaded.
RenderSettings* GetRenderSettings();
