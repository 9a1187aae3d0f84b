#pragma once
// Darkening of creases and contact areas from the camera's depth: ambient
// obscurance from reconstructed view positions, and ambient occlusion from
// the depth-and-normals texture. Both run after the opaque objects.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class ScreenSpaceAmbientObscurance : public CameraEffectBase
{
public:
    float obscuranceIntensity = 0.5f;
    float obscuranceRadius = 0.2f;
    int32_t obscuranceBlurIterations = 1;
    float obscuranceBlurDistance = 1.25f;
    int32_t obscuranceDownsample = 0;
    NorvaEngine::Texture2D* obscuranceNoise = nullptr;
    NorvaEngine::Shader* obscuranceShader = nullptr;
    NorvaEngine::Material* obscuranceMaterial = nullptr;

    bool PrepareResources() override;
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(ScreenSpaceAmbientObscurance, CameraEffectBase)
    TRX_FIELDS(obscuranceIntensity, obscuranceRadius, obscuranceBlurIterations, obscuranceBlurDistance, obscuranceDownsample, obscuranceNoise,
               obscuranceShader)
    TRX_PRIVATE_FIELDS(obscuranceMaterial)
    TRX_METHODS(OnDisable)
    static void TrxMore(trx::ClassBuilder<ScreenSpaceAmbientObscurance> builder);
};

class ScreenSpaceAmbientOcclusion : public NorvaEngine::ManagedBehaviour
{
public:
    float aoRadius = 0.4f;
    int32_t aoSampleLevel = 1;
    float aoIntensity = 1.5f;
    int32_t aoBlur = 2;
    int32_t aoDownsample = 2;
    float aoAttenuation = 1.0f;
    float aoMinDepth = 0.01f;
    NorvaEngine::Shader* aoShader = nullptr;
    NorvaEngine::Material* aoMaterial = nullptr;
    NorvaEngine::Texture2D* aoNoiseTexture = nullptr;
    bool aoReady = false;

    void Start();
    void OnEnable();
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    void BuildMaterial();
    static NorvaEngine::Material* MakeHiddenMaterial(NorvaEngine::Shader* shader);
    static void DropMaterial(NorvaEngine::Material* material);
    // Loaded settings outside their class's ranges are clamped, with one
    // warning (KeepStoredRanges).
    void Awake();

    TRX_DECLARE_CLASS(ScreenSpaceAmbientOcclusion, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(aoRadius, aoSampleLevel, aoIntensity, aoBlur, aoDownsample, aoAttenuation, aoMinDepth, aoShader, aoNoiseTexture)
    TRX_PRIVATE_FIELDS(aoMaterial, aoReady)
    TRX_METHODS(Awake, Start, OnEnable, OnDisable)
    static void TrxMore(trx::ClassBuilder<ScreenSpaceAmbientOcclusion> builder);

private:
    // A shader that exists and runs here; a missing one never does.
    bool ShaderUsable();
    // Whether a pass the material lacks has been said (BlitPassOrCopy).
    bool badPassReported = false;
};
} // namespace ImageEffects
