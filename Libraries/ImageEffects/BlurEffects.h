#pragma once
// Blurs of the whole image: four-tap blits at a quarter of the size through
// one material all instances share, and a separable blur at a shifted size.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class Blur : public NorvaEngine::ManagedBehaviour
{
public:
    // Iterations after the downsampling, 0 to kMaxTapPasses.
    int32_t tapPasses = 3;
    float tapSpreadStep = 0.6f;
    NorvaEngine::Shader* tapShader = nullptr;

    static constexpr int32_t kMaxTapPasses = 10;
    static NorvaEngine::Material* sharedBlurMaterial;

    NorvaEngine::Material* SharedMaterial();
    void SpreadTaps(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination, int32_t iteration);
    void QuarterTaps(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    // Loaded settings outside the class's ranges are clamped, with one
    // warning (KeepStoredRanges).
    void Awake();
    void Start();
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(Blur, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(tapPasses, tapSpreadStep, tapShader)
    TRX_METHODS(Awake, Start, OnDisable, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<Blur> builder);
};

class BlurOptimized : public CameraEffectBase
{
public:
    int32_t sizeShift = 1;
    float blurStep = 3.0f;
    // Iterations of the separable blur; at most kMaxBlurPasses run.
    int32_t blurPassCount = 2;
    int32_t blurVariant = 0;
    NorvaEngine::Shader* separableShader = nullptr;
    NorvaEngine::Material* separableMaterial = nullptr;

    static constexpr int32_t kMaxBlurPasses = 4;

    bool PrepareResources() override;
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(BlurOptimized, CameraEffectBase)
    TRX_FIELDS(sizeShift, blurStep, blurPassCount, blurVariant, separableShader)
    TRX_PRIVATE_FIELDS(separableMaterial)
    TRX_METHODS(OnDisable, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<BlurOptimized> builder);
};
} // namespace ImageEffects
