#include "Runtime/camera/settings/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/settings/BuiltinResourceManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(RenderSettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(RenderSettings)

namespace
{
const int kLinearColorSpace = 1;

InstanceID FindSoftSpotCookie()
{
    return GetBuiltinResourceManager().GetResourceInstanceID(FindTypeByClassID(ClassID::Texture2D), "Soft.psd");
}

void ScaleColor(ColorRGBAf& color, float factor)
{
    color.r *= factor;
    color.g *= factor;
    color.b *= factor;
    color.a *= factor;
}
} // namespace



FogValues CalculateFogValues(bool fog, int32_t mode, float density, float start, float end, const ColorRGBAf& color, bool linearColorSpace)
{
    FogValues out;
    out.mode = fog ? mode : kFogDisabled;
    if (out.mode == kFogDisabled)
    {
        start = 10000.0f;
        end = 20000.0f;
        density = 0.0f;
    }
    float r = 0.0f;
    if (out.mode == kFogLinear && std::fabs(end - start) > 0.0001f)
        r = 1.0f / (end - start);
    out.start = Vector4f(start, start, start, start);
    out.end = Vector4f(end, end, end, end);
    out.density = Vector4f(density, density, density, density);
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
    const float x = distance * density;
    return 1.0f - std::exp(-(x * x));
}

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    ResetFields();
    m_AmbientProbe.Clear();
}

RenderSettings::~RenderSettings() = default;

void RenderSettings::InitializeClass()
{
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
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
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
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
    return CalculateFogValues(m_Fog, m_FogMode, m_FogDensity, m_LinearFogStart, m_LinearFogEnd, m_FogColor, GetActiveColorSpace() == kLinearColorSpace);
}

void RenderSettings::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    if (mode == 0 && GetRenderSettings() == this)
        ApplyFog();
}

void RenderSettings::SetFogEnabled(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::ApplyFog()
{
    const FogValues fog = GetFogValues();
    if (IsGfxDeviceCreated())
    {
        static const char* const kNames[5] = {"norva_FogStart", "norva_FogEnd", "norva_FogDensity", "norva_FogParams", "norva_FogColor"};
        const Vector4f values[5] = {fog.start, fog.end, fog.density, fog.params, fog.color};
        Vector4f* builtins = GetGfxDevice().GetBuiltinVectors();
        for (int i = 0; i < 5; ++i)
        {
            int index = -1;
            if (FindBuiltinVectorParam(kNames[i], &index) && index >= 0)
                builtins[index] = values[i];
        }
    }
    if (GlobalShaderState* state = GetGlobalShaderState())
    {
        static const char* const kKeywords[3] = {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"};
        for (int mode = kFogLinear; mode <= kFogExp2; ++mode)
        {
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
    ResetFields();
    m_SpotCookie.instanceID = FindSoftSpotCookie();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

template<class TransferFunction>
void RenderSettings::UpgradeAfterConvertingRead(TransferFunction& transfer)
{
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        TransferRenderColor(transfer, m_AmbientSkyColor, "m_AmbientLight");
        m_AmbientEquatorColor = m_AmbientSkyColor;
        m_AmbientGroundColor = m_AmbientSkyColor;
        m_AmbientMode = kAmbientFlat;
    }
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        if (m_AmbientMode != kAmbientTrilight && GetActiveColorSpace() == kLinearColorSpace)
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        ScaleColor(m_AmbientSkyColor, m_AmbientIntensity);
        ScaleColor(m_AmbientEquatorColor, m_AmbientIntensity);
        ScaleColor(m_AmbientGroundColor, m_AmbientIntensity);
    }
}

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(m_Fog, "m_Fog");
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
    if constexpr (TransferFunction::kIsConverting)
        UpgradeAfterConvertingRead(transfer);
}

NORVA_IMPLEMENT_TRANSFER(RenderSettings)

RenderSettings* GetRenderSettings()
{
    return static_cast<RenderSettings*>(GetGameManager(kRenderSettingsIndex));
}
