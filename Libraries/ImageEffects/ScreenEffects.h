/*
 * Declares the two effects with their settings and defaults. Both follow the same pattern on
 * CameraEffectBase: PrepareResources turns the assigned shaders into materials, and OnRenderImage
 * calls it on each frame before drawing. Shaders are listed in TRX_FIELDS with the settings, the
 * materials made from them in TRX_PRIVATE_FIELDS.
 */
#pragma once
// A texture blended over the image, and the vignette with its corner blur
// and chromatic aberration.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class ScreenOverlay : public CameraEffectBase
{
public:
    // The blend pass drawn with.
    int32_t overlayBlend = 3;
    float overlayIntensity = 1.0f;
    NorvaEngine::Texture2D* overlayTexture = nullptr;
    NorvaEngine::Shader* blendShader = nullptr;
    NorvaEngine::Material* blendMaterial = nullptr;

    // Blends 0..4: add-subtract, screen, multiply, overlay, alpha blend.
    static constexpr int32_t kLastBlend = 4;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(ScreenOverlay, CameraEffectBase)
    TRX_FIELDS(overlayBlend, overlayIntensity, overlayTexture, blendShader)
    TRX_PRIVATE_FIELDS(blendMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<ScreenOverlay> builder);
};

class VignetteAndChromaticAberration : public CameraEffectBase
{
public:
    // Only the value 1 is told apart; anything else draws like 0.
    int32_t aberrationMode = 0;
    // Sent as 1 / (1 - v) - 1, so the default 0.036 arrives as about 0.037. This or vignetteBlur
    // being nonzero turns the prepass on.
    float vignetteIntensity = 0.036f;
    float chromaticAmount = 0.2f;
    float axialAmount = 0.5f;
    float vignetteBlur = 0.0f;
    // Blur step in units of 1/512 of the image height.
    float vignetteBlurSpread = 0.75f;
    // The shader gets the inverse, so a smaller value here sends a larger number.
    float lumaWeighting = 0.25f;
    // Sent as a pair, negative and positive, which makes the range symmetric about 0.
    float aberrationBlurDistance = 2.5f;
    NorvaEngine::Shader* cornerShader = nullptr;
    NorvaEngine::Shader* vignetteBlurShader = nullptr;
    NorvaEngine::Shader* aberrationShader = nullptr;
    NorvaEngine::Material* cornerMaterial = nullptr;
    NorvaEngine::Material* vignetteBlurMaterial = nullptr;
    NorvaEngine::Material* aberrationMaterial = nullptr;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(VignetteAndChromaticAberration, CameraEffectBase)
    TRX_FIELDS(aberrationMode, vignetteIntensity, chromaticAmount, axialAmount, vignetteBlur, vignetteBlurSpread, lumaWeighting, aberrationBlurDistance,
               cornerShader, vignetteBlurShader, aberrationShader)
    TRX_PRIVATE_FIELDS(cornerMaterial, vignetteBlurMaterial, aberrationMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<VignetteAndChromaticAberration> builder);
};
} // namespace ImageEffects
