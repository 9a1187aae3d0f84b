/*
 * Turns a scene's stored fog, ambient, halo and reflection settings into the global values shaders
 * read. The free functions compute results from plain arguments, and the methods feed them the
 * fields and publish what comes back. ApplyRenderSettings is the main path, reached after loading
 * and when the active scene changes; it derives the effective probe and the indirect specular
 * colour, which stay stale until it runs again. SetupAmbient is a separate step that publishes the
 * ambient vectors, so it should follow ApplyRenderSettings to see a current specular colour. Old
 * data is converted during reading, before any of this.
 */
#include "Runtime/camera/settings/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/effects/FlareManager.h"
#include "Runtime/camera/effects/HaloManager.h"
#include "Runtime/camera/lighting/LightProbeProxyVolumes.h"
#include "Runtime/camera/lighting/ReflectionProbes.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/TextureBuiltins.h"

namespace
{
constinit const BuiltinVectorName kGlstateLightmodelAmbient("glstate_lightmodel_ambient");
constinit const BuiltinVectorName kNorvaAmbientEquator("norva_AmbientEquator");
constinit const BuiltinVectorName kNorvaAmbientGround("norva_AmbientGround");
constinit const BuiltinVectorName kNorvaAmbientSky("norva_AmbientSky");
constinit const BuiltinVectorName kNorvaFogColor("norva_FogColor");
constinit const BuiltinVectorName kNorvaFogDensity("norva_FogDensity");
constinit const BuiltinVectorName kNorvaFogEnd("norva_FogEnd");
constinit const BuiltinVectorName kNorvaFogParams("norva_FogParams");
constinit const BuiltinVectorName kNorvaFogStart("norva_FogStart");
constinit const BuiltinVectorName kNorvaIndirectSpecColor("norva_IndirectSpecColor");
} // namespace

NORVA_IMPLEMENT_OBJECT(RenderSettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(RenderSettings)

namespace
{
const int kGammaColorSpace = 0;
const int kSettingsLinearColorSpace = 1;

InstanceID FindSoftSpotCookie()
{
    return GetBuiltinResourceManager().GetResourceInstanceID(FindTypeByClassID(ClassID::Texture2D), "Soft.psd");
}

ColorRGBAf GammaToLinearRGB(const ColorRGBAf& c)
{
    // Alpha is carried over unchanged; only the three colour channels are gamma-encoded.
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// In linear colour space the colour's red, green and blue are linearised.
Vector4f ColorForColorSpace(const ColorRGBAf& c, bool linear)
{
    const ColorRGBAf out = linear ? GammaToLinearRGB(c) : c;
    return Vector4f(out.r, out.g, out.b, out.a);
}

// The manager of the scene that just became active.
void ApplyActiveSceneRenderSettings(NorvaScene*, NorvaScene*)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplyRenderSettings();
}

// Alpha is scaled as well, unlike in the colour space conversions.
void ScaleColor(ColorRGBAf& color, float factor)
{
    color.r *= factor;
    color.g *= factor;
    color.b *= factor;
    color.a *= factor;
}

// The brightest ambient value kept: ambient light this bright already
// washes every surface out. A stored 1e30 would become infinite once
// linearised (v^2.2) and black the ambient out instead, as NaN does.
constexpr float kBrightestAmbient = 16.0f;
// The ambient light of new settings; it also stands in for a stored NaN.
const ColorRGBAf kDefaultAmbientSky(0.212f, 0.227f, 0.259f, 1.0f);
const ColorRGBAf kDefaultAmbientEquator(0.114f, 0.125f, 0.133f, 1.0f);
const ColorRGBAf kDefaultAmbientGround(0.047f, 0.043f, 0.035f, 1.0f);
constexpr float kDefaultAmbientIntensity = 1.0f;

// Brings one stored ambient value into 0..kBrightestAmbient (fallback for
// NaN), saying what moved.
void KeepAmbientValue(float& value, float fallback, const char* name, std::string& moved)
{
    // Every comparison with NaN is false, so NaN fails this test and goes on to be replaced, as do
    // infinities and negative values.
    if (value >= 0.0f && value <= kBrightestAmbient)
        return;
    // NaN has to be caught before the clamp, which cannot order it. Otherwise the nearer bound is
    // taken: -1 becomes 0 and 1e30 becomes 16.
    const float used = std::isnan(value) ? fallback : std::clamp(value, 0.0f, kBrightestAmbient);
    char text[160];
    // Each correction is appended to the same string, with a separator from the second one on, so
    // that the caller can log a single warning. Text beyond the buffer is cut off by snprintf.
    std::snprintf(text, sizeof(text), "%s%s %g is used as %g", moved.empty() ? "" : "; ", name, double(value), double(used));
    moved += text;
    value = used;
}

void KeepAmbientColor(ColorRGBAf& color, const ColorRGBAf& fallback, const char* name, std::string& moved)
{
    // Pointers to the channels let the corrections land in the caller's colour. This order must
    // match that of the defaults and the channel names below.
    float* channels[4] = {&color.r, &color.g, &color.b, &color.a};
    const float defaults[4] = {fallback.r, fallback.g, fallback.b, fallback.a};
    static const char* const kChannels[4] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i)
        KeepAmbientValue(*channels[i], defaults[i], (std::string(name) + "." + kChannels[i]).c_str(), moved);
}
} // namespace



FogValues CalculateFogValues(bool fog, int32_t mode, float density, float start, float end, const ColorRGBAf& color, bool linearColorSpace)
{
    FogValues out;
    // Switching fog off overrides the stored mode, so the steps below only need to look at
    // out.mode.
    out.mode = fog ? mode : kFogDisabled;
    if (out.mode == kFogDisabled)
    {
        // Disabled fog gets a distant range and no density in place of the stored values, so a
        // shader that still reads them sees no fog at ordinary distances.
        start = 10000.0f;
        end = 20000.0f;
        density = 0.0f;
    }
    // r stays 0 when start and end practically coincide, which avoids a division by zero.
    // CheckConsistency lets the two be equal, so this can happen with valid settings.
    float r = 0.0f;
    if (out.mode == kFogLinear && std::fabs(end - start) > 0.0001f)
        r = 1.0f / (end - start);
    out.start = Vector4f(start, start, start, start);
    out.end = Vector4f(end, end, end, end);
    out.density = Vector4f(density, density, density, density);
    // For linear fog, distance * z + w is the part of the surface colour that remains. Start 0 and
    // end 300 give z = -1/300 and w = 1, hence 0.5 at distance 150. The factor 1.442695 equals 1 /
    // ln 2 and 1.2011224 is its square root, which lets a shader compute the e-based falloffs with
    // powers of two.
    if (out.mode == kFogDisabled)
        out.params = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    else if (out.mode == kFogLinear)
        out.params = Vector4f(density * 1.2011224f, density * 1.442695f, -r, end * r);
    else
        out.params = Vector4f(density * 1.2011224f, density * 1.442695f, 0.0f, 0.0f);
    if (linearColorSpace)
        out.color = Vector4f(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
    else
        out.color = Vector4f(color.r, color.g, color.b, color.a);
    return out;
}

float ComputeExp2FogAmount(float distance, float density)
{
    // The squared exponent keeps near distances almost clear: with density 0.01 the amount is
    // about 0.01 at distance 10 and about 0.63 at distance 100.
    const float x = distance * density;
    return 1.0f - std::exp(-(x * x));
}

SphericalHarmonicsL2 CalculateEffectiveAmbientProbe(int32_t mode, bool hasSkyboxMaterial, const SphericalHarmonicsL2& storedProbe, float intensity,
                                                   const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground)
{
    SphericalHarmonicsL2 probe;
    // The Add calls below accumulate, so the probe has to start from zero.
    probe.Clear();
    // The intensity is stored gamma-encoded and linearised before it scales the probe. Only this
    // branch uses it; custom probes and the colour modes ignore it.
    if (mode == kAmbientSkybox && hasSkyboxMaterial)
    {
        probe.AddWeighted(storedProbe, GammaToLinearSpace(intensity));
        return probe;
    }
    if (mode == kAmbientCustom)
        return storedProbe;
    // The colours are gamma-encoded whatever the colour space.
    const ColorRGBAf linearSky = GammaToLinearRGB(sky);
    // Skybox mode without a material gets here too and is treated as flat light in the sky colour.
    const bool flat = mode == kAmbientFlat || mode == kAmbientSkybox;
    const ColorRGBAf base = flat ? linearSky : GammaToLinearRGB(equator);
    const ColorRGBAf up = linearSky;
    const ColorRGBAf down = flat ? linearSky : GammaToLinearRGB(ground);
    // The base colour fills all directions, then one light from above and one from below add the
    // difference to sky and ground. In the three-colour mode a sky darker than the equator gives a
    // negative light, which is intended to subtract. In flat mode all three colours are equal, so
    // both lights are zero.
    probe.AddAmbient(base);
    probe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(up.r - base.r, up.g - base.g, up.b - base.b, up.a - base.a));
    probe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), ColorRGBAf(down.r - base.r, down.g - base.g, down.b - base.b, down.a - base.a));
    return probe;
}

ColorRGBAf CalculateIndirectSpecularColor(bool hasSkyboxMaterial, const SphericalHarmonicsL2& storedProbe, float reflectionIntensity, bool gammaColorSpace)
{
    if (!hasSkyboxMaterial)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    float rgb[3];
    for (int c = 0; c < 3; ++c)
    {
        // Coefficient 0 is the constant term of the harmonics, so this takes the probe's overall
        // colour without any direction. The intensity is applied while the value is still linear,
        // before the conversion to gamma; swapping the two steps would change the result.
        rgb[c] = storedProbe.GetCoefficient(c, 0) * reflectionIntensity;
        if (gammaColorSpace)
            rgb[c] = LinearToGammaSpace(rgb[c]);
    }
    return ColorRGBAf(rgb[0], rgb[1], rgb[2], reflectionIntensity);
}

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Reset shares these defaults but leaves the stored probe alone, which is why the probes are
    // cleared here instead.
    ResetFields();
    m_AmbientProbe.Clear();
    m_EffectiveAmbientProbe.Clear();
}

RenderSettings::~RenderSettings() = default;

void RenderSettings::InitializeClass()
{
    // Data stored under the older names is then found under the newer ones. The first of these,
    // m_AmbientLight, is read only by the upgrade of version 1 data.
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    RegisterRenderingPropertyNames();
    CreateLightList();
    CreateReflectionProbes();
    CreateLightProbeProxyVolumeManager();
    // Once, however often the class is initialised.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.activeSceneChanged.Unregister(&ApplyActiveSceneRenderSettings);
    callbacks.activeSceneChanged.Register(&ApplyActiveSceneRenderSettings);
}

void RenderSettings::PostInitializeClass()
{
    // Materials that leave a texture empty sample these; they are made on the
    // device, so a start-up without graphics has none to make.
    if (IsGfxDeviceCreated())
        CreateBuiltinTextures();
}

void RenderSettings::CleanupClass()
{
    // The callback is removed before the light list and the probes are destroyed, because
    // ApplyRenderSettings, which it calls, uses both.
    GetGlobalCallbacks().activeSceneChanged.Unregister(&ApplyActiveSceneRenderSettings);
    DestroyLightList();
    DestroyReflectionProbes();
    DestroyLightProbeProxyVolumeManager();
}

// What construction and Object::Reset share; the probe and the skybox
// material are only set by the constructor.
void RenderSettings::ResetFields()
{
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = 3;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = kDefaultAmbientSky;
    m_AmbientEquatorColor = kDefaultAmbientEquator;
    m_AmbientGroundColor = kDefaultAmbientGround;
    m_AmbientIntensity = kDefaultAmbientIntensity;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = Texture2DReference();
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = CubemapReference();
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

FogValues RenderSettings::GetFogValues() const
{
    // The fog colour is converted here according to the active colour space, so the values have to
    // be computed again if that changes.
    return CalculateFogValues(m_Fog, m_FogMode, m_FogDensity, m_LinearFogStart, m_LinearFogEnd, m_FogColor, GetActiveColorSpace() == kSettingsLinearColorSpace);
}

void RenderSettings::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // Settings that are not the current manager must not overwrite the global shader state when
    // they load; they are applied when their scene becomes active.
    if (mode == 0 && GetRenderSettings() == this)
        ApplyRenderSettings();
}

bool RenderSettings::HasSkyboxMaterial() const
{
    // The type is checked as well, so a reference that resolves to some other kind of object
    // counts as no skybox.
    Object* material = ResolvePPtrInstanceID(m_SkyboxMaterial.instanceID);
    return material != nullptr && material->Is<Material>();
}

void RenderSettings::ApplyRenderSettings()
{
    using namespace LightingPropertyNames;
    RegisterRenderingPropertyNames();
    GlobalShaderState* state = GetGlobalShaderState();
    if (state != nullptr)
    {
        // Neutral defaults for shaders that read light properties before any light has set them:
        // white or built-in textures, black light and no lightmap decoding values.
        ShaderPropertySheet& sheet = state->GetProperties();
        sheet.SetTexture(kLightTextureB0, GetBuiltinAttenuationTexture());
        sheet.SetTexture(kLightTexture0, GetBuiltinWhiteTexture());
        sheet.SetTexture(kShadowMapTexture, GetBuiltinWhiteTexture());
        sheet.SetFloat(kLightAsQuad, 0.0f);
        sheet.SetVector(kLightPos, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        sheet.SetVector(kLightDir, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        sheet.SetVector(kLightColor, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        sheet.SetVector(kLightmapHDR, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        sheet.SetVector(kDynamicLightmapHDR, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // Only a cookie that does not resolve is replaced, and the replacement is written to the
    // field, so it would also be stored by a later save.
    if (ResolvePPtrInstanceID(m_SpotCookie.instanceID) == nullptr)
        m_SpotCookie.instanceID = FindSoftSpotCookie();
    const bool skybox = HasSkyboxMaterial();
    // The result goes to a field of its own, and m_AmbientProbe keeps the stored data. Applying
    // twice therefore does not scale the probe by the intensity twice.
    m_EffectiveAmbientProbe = CalculateEffectiveAmbientProbe(m_AmbientMode, skybox, m_AmbientProbe, m_AmbientIntensity, m_AmbientSkyColor,
                                                             m_AmbientEquatorColor, m_AmbientGroundColor);
    ApplyFog();
    if (state != nullptr)
    {
        Object* halo = ResolvePPtrInstanceID(m_HaloTexture.instanceID);
        // A halo reference that is unset, missing or not a texture falls back to the built-in one.
        const Texture* falloff = halo != nullptr && halo->Is<Texture>() ? static_cast<Texture*>(halo) : GetBuiltinHaloTexture();
        state->GetProperties().SetTexture(kHaloFalloff, falloff);
    }
    if (dynamic_array<SharedLightData*>* lights = GetLightList())
        for (SharedLightData* light : *lights)
        {
            // Halo and flare strength are scene-wide but are set up per light, so each light in
            // the list has to be visited again when they may have changed.
            SetupHalo(*light, m_HaloStrength);
            SetupFlare(*light, m_FlareStrength, m_FlareFadeSpeed);
        }
    if (ReflectionProbes* probes = GetReflectionProbes())
    {
        // Mode 0 uses the reflection generated from the skybox, any other mode the custom cubemap.
        // The default is set before the rebuild so that the rebuilt data can include it.
        probes->SetDefaultReflection(m_DefaultReflectionMode != 0 ? m_CustomReflection.instanceID : m_GeneratedSkyboxReflection.instanceID,
                                     m_ReflectionIntensity);
        probes->RebuildProbeData();
    }
    // Replaces the colour read from storage. It starts from the stored probe, not the effective
    // one, so the ambient intensity has no influence on reflections.
    m_IndirectSpecularColor = CalculateIndirectSpecularColor(skybox, m_AmbientProbe, m_ReflectionIntensity, GetActiveColorSpace() == kGammaColorSpace);
}

SharedLightData* RenderSettings::GetSun() const
{
    // No light component class is registered in this runtime, so a stored
    // sun never resolves to a light: the scene's brightest directional
    // light stands in, as it does for an unset one.
    return FindMainDirectionalLight(false);
}

AmbientValues RenderSettings::GetAmbientValues() const
{
    const bool linear = GetActiveColorSpace() == kSettingsLinearColorSpace;
    AmbientValues out;
    out.sky = ColorForColorSpace(m_AmbientSkyColor, linear);
    // Half the sky colour, taken after the conversion and including alpha: in gamma space a sky
    // red of 0.212 gives 0.106.
    out.lightModelAmbient = out.sky * 0.5f;
    out.equator = ColorForColorSpace(m_AmbientEquatorColor, linear);
    out.ground = ColorForColorSpace(m_AmbientGroundColor, linear);
    // Already in the active colour space since ApplyRenderSettings computed it, so it must not be
    // converted again.
    const ColorRGBAf& spec = m_IndirectSpecularColor;
    out.indirectSpecular = Vector4f(spec.r, spec.g, spec.b, spec.a);
    return out;
}

void RenderSettings::SetupAmbient()
{
    const AmbientValues values = GetAmbientValues();
    SetBuiltinVectorValue(kGlstateLightmodelAmbient, values.lightModelAmbient);
    SetBuiltinVectorValue(kNorvaAmbientSky, values.sky);
    SetBuiltinVectorValue(kNorvaAmbientEquator, values.equator);
    SetBuiltinVectorValue(kNorvaAmbientGround, values.ground);
    SetBuiltinVectorValue(kNorvaIndirectSpecColor, values.indirectSpecular);
}

void RenderSettings::SetFogEnabled(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::ApplyFog()
{
    const FogValues fog = GetFogValues();
    SetBuiltinVectorValue(kNorvaFogStart, fog.start);
    SetBuiltinVectorValue(kNorvaFogEnd, fog.end);
    SetBuiltinVectorValue(kNorvaFogDensity, fog.density);
    SetBuiltinVectorValue(kNorvaFogParams, fog.params);
    SetBuiltinVectorValue(kNorvaFogColor, fog.color);
    if (GlobalShaderState* state = GetGlobalShaderState())
    {
        // Indexed by mode - 1, which relies on the three modes being numbered 1 to 3 in this
        // order.
        static const char* const kKeywords[3] = {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"};
        for (int mode = kFogLinear; mode <= kFogExp2; ++mode)
        {
            // All three keywords are visited, not just the wanted one, so the keyword of the
            // previous mode is switched off. With fog disabled none of them matches and all end up
            // off. A keyword that gets no index is skipped.
            const int32_t keyword = ShaderKeywordRegistry::GetOrCreate(kKeywords[mode - 1]);
            if (keyword < 0)
                continue;
            if (fog.mode == mode)
                state->GetKeywords().Enable(keyword);
            else
                state->GetKeywords().Disable(keyword);
        }
    }
}

void RenderSettings::Reset()
{
    Super::Reset();
    // The new values reach the shaders only with the next ApplyRenderSettings. The spot cookie is
    // looked up here because ResetFields does not set it.
    ResetFields();
    m_SpotCookie.instanceID = FindSoftSpotCookie();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Comes first because the clamps below do not cover the ambient fields, and those need their
    // own handling of NaN.
    KeepAmbientFinite();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // Only a reversed range is corrected: start 50 with end 20 becomes end 50.01, while equal
    // values are left for CalculateFogValues to handle.
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::KeepAmbientFinite()
{
    // Collects the corrections of all thirteen values, so a badly damaged scene gives one warning
    // rather than a flood. Nothing is logged when every value was in range.
    std::string moved;
    KeepAmbientColor(m_AmbientSkyColor, kDefaultAmbientSky, "m_AmbientSkyColor", moved);
    KeepAmbientColor(m_AmbientEquatorColor, kDefaultAmbientEquator, "m_AmbientEquatorColor", moved);
    KeepAmbientColor(m_AmbientGroundColor, kDefaultAmbientGround, "m_AmbientGroundColor", moved);
    KeepAmbientValue(m_AmbientIntensity, kDefaultAmbientIntensity, "m_AmbientIntensity", moved);
    if (!moved.empty())
        WarningString(("RenderSettings: the stored ambient light is not finite or out of 0.." + std::to_string(int(kBrightestAmbient)) + ": " + moved + ".")
                          .c_str());
}

template<class TransferFunction>
void RenderSettings::UpgradeAfterConvertingRead(TransferFunction& transfer)
{
    // The steps run from the oldest version to the newest and each builds on the one before, so
    // data of version 1 passes through all of them. They must stay in this order.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Version 1 had a single ambient colour; copying it to all three fields and choosing the
        // flat mode keeps its even light.
        TransferRenderColor(transfer, m_AmbientSkyColor, "m_AmbientLight");
        m_AmbientEquatorColor = m_AmbientSkyColor;
        m_AmbientGroundColor = m_AmbientSkyColor;
        m_AmbientMode = kAmbientFlat;
    }
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // CalculateEffectiveAmbientProbe now linearises the intensity, so an older value is
        // encoded first and comes out there as it was. This has to precede the scaling below,
        // which uses the converted intensity.
        if (m_AmbientMode != kAmbientTrilight && GetActiveColorSpace() == kSettingsLinearColorSpace)
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        // The colour modes no longer read the intensity, so it is multiplied into the colours
        // once: a sky red of 0.4 with intensity 0.5 becomes 0.2. The intensity itself keeps its
        // value, since skybox mode still applies it.
        ScaleColor(m_AmbientSkyColor, m_AmbientIntensity);
        ScaleColor(m_AmbientEquatorColor, m_AmbientIntensity);
        ScaleColor(m_AmbientGroundColor, m_AmbientIntensity);
    }
}

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // One above the highest version that UpgradeAfterConvertingRead tests for. A new conversion
    // step needs this number raised with it, or current data would be converted again.
    transfer.SetVersion(7);
    transfer.Transfer(m_Fog, "m_Fog");
    // Pads after the single bool so that the colour starts on an aligned position; it is part of
    // the stored layout, like the order of the fields.
    transfer.Align();
    TransferRenderColor(transfer, m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    TransferRenderColor(transfer, m_AmbientSkyColor, "m_AmbientSkyColor");
    TransferRenderColor(transfer, m_AmbientEquatorColor, "m_AmbientEquatorColor");
    TransferRenderColor(transfer, m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    StoredSphericalHarmonicsL2 probe{m_AmbientProbe};
    transfer.Transfer(probe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    TransferRenderColor(transfer, m_IndirectSpecularColor, "m_IndirectSpecularColor");
    // Decided at compile time, so transfers that do not convert contain no upgrade code. It runs
    // last because the upgrade works on fields that were read above.
    if constexpr (TransferFunction::kIsConverting)
        UpgradeAfterConvertingRead(transfer);
}

NORVA_IMPLEMENT_TRANSFER(RenderSettings)

RenderSettings* GetRenderSettings()
{
    // The slot can be empty or hold an object of another type; both answer null, so callers have
    // to check the result.
    Object* manager = GetGameManager(kRenderSettingsIndex);
    return manager != nullptr && manager->Is<RenderSettings>() ? static_cast<RenderSettings*>(manager) : nullptr;
}
