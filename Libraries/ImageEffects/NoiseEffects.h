/*
 * Declares the two noise effects with their settings and defaults. NoiseAndGrain builds on
 * CameraEffectBase and gets its materials through PrepareResources, while NoiseAndScratches
 * derives from ManagedBehaviour and handles its own support checks, materials and clean-up. In
 * both, each data field is named in TRX_FIELDS or, for the materials, in TRX_PRIVATE_FIELDS, so a
 * change to a field has to be carried into those lists.
 */
#pragma once
// Animated film noise: grain tiled over the image in cells of 64 pixels, and
// grain with scratches at random places.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class NoiseAndGrain : public CameraEffectBase
{
public:
    // Multiplies the three amounts below before they reach the shader.
    float amountScale = 0.25f;
    float overallAmount = 0.5f;
    float shadowAmount = 1.0f;
    float highlightAmount = 1.0f;
    float greyPivot = 0.2f;
    // A request only: without compute support or its material the plain grain passes draw.
    bool useComputeGrain = false;
    // Limited to 0..0.99 when drawing. At 0 the grain goes straight to the destination without a
    // temporary.
    float grainSoftness = 0.0f;
    bool greyGrain = false;
    NorvaEngine::Vector3 channelStrengths{1.0f, 1.0f, 1.0f};
    // Not read when greyGrain is set, which sends greyTiling for all three channels, nor on the
    // compute path.
    NorvaEngine::Vector3 channelTiling{64.0f, 64.0f, 64.0f};
    float greyTiling = 64.0f;
    int32_t noiseFilterMode = 1;
    NorvaEngine::Texture2D* grainNoise = nullptr;
    NorvaEngine::Shader* grainShader = nullptr;
    NorvaEngine::Material* grainMaterial = nullptr;
    NorvaEngine::Shader* computeGrainShader = nullptr;
    NorvaEngine::Material* computeGrainMaterial = nullptr;

    static constexpr float kTileDivisor = 64.0f;
    // Cells a side past this are not drawn: a source can be no wider.
    static constexpr int32_t kMaxCellsPerSide = 1024;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    // Draws the noise over the target in cells; returns the cells drawn.
    static int32_t TileNoise(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* target, NorvaEngine::Material* material,
                             NorvaEngine::Texture2D* noise, int32_t pass);

    TRX_DECLARE_CLASS(NoiseAndGrain, CameraEffectBase)
    TRX_FIELDS(amountScale, overallAmount, shadowAmount, highlightAmount, greyPivot, useComputeGrain, grainSoftness, greyGrain, channelStrengths,
               channelTiling, greyTiling, noiseFilterMode, grainNoise, grainShader, computeGrainShader)
    TRX_PRIVATE_FIELDS(grainMaterial, computeGrainMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<NoiseAndGrain> builder);

private:
    void SharedValues(NorvaEngine::Material* material);
    void Grain(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination, NorvaEngine::Material* material, int32_t tilePass,
               int32_t softTilePass, int32_t compositePass);
};

class NoiseAndScratches : public NorvaEngine::ManagedBehaviour
{
public:
    bool greyOnly = true;
    // Set by Start, and makes ActiveMaterial choose the primary material whatever greyOnly says.
    bool colourUnsupported = false;
    float grainMin = 0.1f;
    float grainMax = 0.2f;
    // Divides the texture scale, so a larger value gives coarser grain.
    float grainCellSize = 2.0f;
    float scratchMin = 0.05f;
    float scratchMax = 0.25f;
    // Roughly the number of new scratch places a second, as the wait is random between 0 and 2 /
    // scratchRate seconds.
    float scratchRate = 10.0f;
    float scratchWobble = 0.01f;
    NorvaEngine::Texture* grainImage = nullptr;
    NorvaEngine::Texture* scratchImage = nullptr;
    NorvaEngine::Shader* primaryShader = nullptr;
    NorvaEngine::Shader* colourShader = nullptr;
    NorvaEngine::Material* primaryMaterial = nullptr;
    NorvaEngine::Material* colourMaterial = nullptr;
    // Seconds left for the present scratch place. Starting at 0 makes the first frame choose one.
    float scratchTimer = 0.0f;
    float scratchU = 0.0f;
    float scratchV = 0.0f;

    // Loaded settings that are not finite are repaired (KeepStoredRanges).
    void Awake();
    void Start();
    void OnDisable();
    NorvaEngine::Material* ActiveMaterial();
    void ClampSettings();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(NoiseAndScratches, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(greyOnly, colourUnsupported, grainMin, grainMax, grainCellSize, scratchMin, scratchMax, scratchRate, scratchWobble, grainImage,
               scratchImage, primaryShader, colourShader, scratchTimer, scratchU, scratchV)
    TRX_PRIVATE_FIELDS(primaryMaterial, colourMaterial)
    TRX_METHODS(Awake, Start, OnDisable, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<NoiseAndScratches> builder);
};
} // namespace ImageEffects
