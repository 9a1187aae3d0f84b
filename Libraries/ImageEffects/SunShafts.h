/*
 * Declares the sun shaft effect, its settings and the two shaders it needs. PrepareResources makes
 * a material from each shader, and OnRenderImage copies the image unchanged if either is missing.
 */
#pragma once
// Light shafts radiating from the sun's place on the screen, blurred from
// the bright sky around it.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class SunShafts : public CameraEffectBase
{
public:
    int32_t shaftResolution = 1;
    int32_t shaftBlendMode = 0;
    // May be left empty; the shafts then radiate from the middle of the screen.
    NorvaEngine::Transform* sunSource = nullptr;
    // Rounds of two blur passes, limited to 1..4 on drawing.
    int32_t shaftBlurIterations = 2;
    NorvaEngine::Color shaftColour{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaEngine::Color shaftThreshold{0.87f, 0.74f, 0.65f, 1.0f};
    float shaftBlurRadius = 2.5f;
    float shaftIntensity = 1.15f;
    float shaftMaxRadius = 0.75f;
    // Chooses the depth mask; otherwise a full-size skybox copy is drawn each frame.
    bool shaftUseDepth = true;
    NorvaEngine::Shader* shaftShader = nullptr;
    NorvaEngine::Material* shaftMaterial = nullptr;
    NorvaEngine::Shader* clearShader = nullptr;
    NorvaEngine::Material* clearMaterial = nullptr;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(SunShafts, CameraEffectBase)
    TRX_FIELDS(shaftResolution, shaftBlendMode, sunSource, shaftBlurIterations, shaftColour, shaftThreshold, shaftBlurRadius, shaftIntensity,
               shaftMaxRadius, shaftUseDepth, shaftShader, clearShader)
    TRX_PRIVATE_FIELDS(shaftMaterial, clearMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<SunShafts> builder);
};
} // namespace ImageEffects
