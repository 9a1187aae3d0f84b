/*
 * Offers two independent contrast components. ContrastEnhance builds on CameraEffectBase for its
 * support check and materials, while ContrastStretch sits directly on ManagedBehaviour and does
 * both itself. Shaders and tuning values are listed in TRX_FIELDS; materials and adaptation state
 * are made at run time and listed as private.
 */
#pragma once
// Contrast: an unsharp mask against a blurred quarter-size copy, and an
// adaptive stretch that follows the image's luminance over time.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class ContrastEnhance : public CameraEffectBase
{
public:
    float sharpenAmount = 0.5f;
    float differenceThreshold = 0.0f;
    NorvaEngine::Material* blurMaterial = nullptr;
    NorvaEngine::Material* compositeMaterial = nullptr;
    // Counted in texels of the quarter-size copy, so a step of 1 spans about four source pixels.
    float blurStep = 1.0f;
    NorvaEngine::Shader* blurShader = nullptr;
    NorvaEngine::Shader* compositeShader = nullptr;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(ContrastEnhance, CameraEffectBase)
    TRX_FIELDS(sharpenAmount, differenceThreshold, blurStep, blurShader, compositeShader)
    TRX_PRIVATE_FIELDS(blurMaterial, compositeMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<ContrastEnhance> builder);
};

// OnEnable must have made the texture pair before a frame can be stretched; until then
// OnRenderImage only copies.
class ContrastStretch : public NorvaEngine::ManagedBehaviour
{
public:
    // Step per 1/30 second, which AdaptStep scales to the frame length and holds between 0.01 and
    // 1.
    float adaptRate = 0.02f;
    // Handed to the adapt material together with upperLimit, in y and z beside the step in x.
    float lowerLimit = 0.2f;
    float upperLimit = 0.6f;
    // A pair of 1x1 textures owned by this component: one holds the previous result while the
    // other is written.
    trx::Array<NorvaEngine::RenderTexture*>* adaptTextures = nullptr;
    // The slot written last, so between frames it points at the newest result.
    int32_t currentAdaptIndex = 0;
    NorvaEngine::Shader* luminanceShader = nullptr;
    NorvaEngine::Material* luminanceMaterial = nullptr;
    NorvaEngine::Shader* reduceShader = nullptr;
    NorvaEngine::Material* reduceMaterial = nullptr;
    NorvaEngine::Shader* adaptShader = nullptr;
    NorvaEngine::Material* adaptMaterial = nullptr;
    NorvaEngine::Shader* applyShader = nullptr;
    NorvaEngine::Material* applyMaterial = nullptr;

    NorvaEngine::Material* LuminanceMaterial();
    NorvaEngine::Material* ReduceMaterial();
    NorvaEngine::Material* AdaptMaterial();
    NorvaEngine::Material* ApplyMaterial();
    // The step of one frame of the given length.
    float AdaptStep(float frameTime);
    // Call only after MaterialsReady has returned true.
    void Adapt(NorvaEngine::Texture* luminance);
    // Loaded settings that are not finite are repaired (KeepStoredRanges).
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(ContrastStretch, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(adaptRate, lowerLimit, upperLimit, luminanceShader, reduceShader, adaptShader, applyShader)
    TRX_PRIVATE_FIELDS(adaptTextures, currentAdaptIndex, luminanceMaterial, reduceMaterial, adaptMaterial, applyMaterial)
    TRX_METHODS(Awake, Start, OnEnable, OnDisable, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<ContrastStretch> builder);

private:
    bool MaterialsReady();
};
} // namespace ImageEffects
