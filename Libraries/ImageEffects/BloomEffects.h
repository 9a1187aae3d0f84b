/*
 * Declares three glow effects for the camera image and the shared test for working in HDR. Each
 * class keeps its settings next to pairs of shader and material; PrepareResources turns the
 * shaders into materials, and OnRenderImage calls it first and copies the image if it fails. The
 * remaining methods are single drawing steps that OnRenderImage chains together, and they expect
 * those materials to exist. hdrActive is worked out anew for every image drawn, so setting it from
 * outside has no lasting effect.
 */
#pragma once
// Glow around the bright parts of the image: the bloom with its flares and
// high-dynamic-range choice, its cheap six-pass form, and the older bloom
// with separate materials for its flare steps.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
// One composite material serves shrinking, masking, adding and the final blend through different
// passes, so its properties are shared between those steps.
class Bloom : public CameraEffectBase
{
public:
    int32_t reservedMode = 0;
    // Pass of the final blend, 0 or 1; HDR overrides it with 1.
    int32_t blendPass = 1;
    // 0 decides from source and camera, 1 asks for HDR, and other values turn it off.
    int32_t hdrMode = 0;
    bool hdrActive = false;
    float blurSpread = 2.5f;
    // Above 0 selects the costlier path, with filtered shrinking and all blur iterations combined.
    int32_t chainQuality = 1;
    float glowStrength = 0.5f;
    // Multiplied into thresholdColor, so the two together set the limit for each channel.
    float brightThreshold = 0.5f;
    NorvaEngine::Color thresholdColor{1.0f, 1.0f, 1.0f, 1.0f};
    // Iterations of the bloom blur, kept within 1..kMaxBlurPasses.
    int32_t blurPassCount = 2;
    int32_t flareBlurIterations = 2;
    // Direction of the streaks in radians; flare mode 0 does not use it.
    float streakAngle = 0.0f;
    // 0 for tinted flares, 1 for streaks, anything else for both combined.
    int32_t flareMode = 1;
    float flareStretchWidth = 2.5f;
    // Also the switch for flares: at 0 the flare stage does not run.
    float flareIntensity = 0.0f;
    float flareThreshold = 0.3f;
    float flareSaturation = 0.75f;
    // The streaks take their colour from this first tint alone, while the tinted flares use all
    // four.
    NorvaEngine::Color flareTint0{0.4f, 0.4f, 0.8f, 0.75f};
    NorvaEngine::Color flareTint1{0.4f, 0.8f, 0.8f, 0.75f};
    NorvaEngine::Color flareTint2{0.8f, 0.4f, 0.8f, 0.75f};
    NorvaEngine::Color flareTint3{0.8f, 0.4f, 0.0f, 0.75f};
    // Optional; without it flares are not darkened towards the edges.
    NorvaEngine::Texture2D* flareEdgeMask = nullptr;
    NorvaEngine::Shader* flareShader = nullptr;
    NorvaEngine::Material* flareMaterial = nullptr;
    NorvaEngine::Shader* compositeShader = nullptr;
    NorvaEngine::Material* compositeMaterial = nullptr;
    NorvaEngine::Shader* blurShader = nullptr;
    NorvaEngine::Material* blurMaterial = nullptr;
    NorvaEngine::Shader* thresholdShader = nullptr;
    NorvaEngine::Material* thresholdMaterial = nullptr;

    static constexpr int32_t kMaxBlurPasses = 10;
    // Extra streak blurs past this would only cost time.
    static constexpr int32_t kMaxFlareBlurIterations = 32;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    void BrightPass(NorvaEngine::Color threshold, NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to);
    void BrightPass(float threshold, NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to);
    void EdgeMask(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to);
    void ApplyFlareColors(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to);
    void AddOnto(float scale, NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to);

    TRX_DECLARE_CLASS(Bloom, CameraEffectBase)
    TRX_FIELDS(reservedMode, blendPass, hdrMode, hdrActive, blurSpread, chainQuality, glowStrength, brightThreshold, thresholdColor, blurPassCount,
               flareBlurIterations, streakAngle, flareMode, flareStretchWidth, flareIntensity, flareThreshold, flareSaturation, flareTint0, flareTint1,
               flareTint2, flareTint3, flareEdgeMask, flareShader, compositeShader, blurShader, thresholdShader)
    TRX_PRIVATE_FIELDS(flareMaterial, compositeMaterial, blurMaterial, thresholdMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<Bloom> builder);

private:
    // Expects the finished bloom in its second argument and adds the flares there; the first is
    // scratch space whose contents are lost.
    void FlareChain(NorvaEngine::RenderTexture* quarter, NorvaEngine::RenderTexture* bloom, bool highQuality, float aspect);
};

// Uses a single material, with thresholds and strength packed into one colour property, and works
// in the source's own format instead of choosing HDR.
class BloomOptimized : public CameraEffectBase
{
public:
    float brightThreshold = 0.25f;
    float glowStrength = 0.75f;
    // Blur step of the first iteration, halved at quarter size.
    float blurStep = 1.0f;
    // 0 works at a quarter of the source's width and height, other values at half.
    int32_t resolutionMode = 0;
    // Iterations of the blur, at most kMaxBlurPasses.
    int32_t blurPassCount = 1;
    int32_t blurVariant = 0;
    NorvaEngine::Shader* bloomShader = nullptr;
    NorvaEngine::Material* bloomMaterial = nullptr;

    static constexpr int32_t kMaxBlurPasses = 4;

    bool PrepareResources() override;
    // Destroys the material, so drawing again depends on PrepareResources.
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(BloomOptimized, CameraEffectBase)
    TRX_FIELDS(brightThreshold, glowStrength, blurStep, resolutionMode, blurPassCount, blurVariant, bloomShader)
    TRX_PRIVATE_FIELDS(bloomMaterial)
    TRX_METHODS(OnDisable, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<BloomOptimized> builder);
};

// Unlike Bloom, it has separate materials for masking, streaks and adding, an explicit switch for
// flares, and streaks that run only horizontally.
class BloomAndFlares : public CameraEffectBase
{
public:
    int32_t reservedMode = 0;
    int32_t blendPass = 1;
    int32_t hdrMode = 0;
    bool hdrActive = false;
    float blurSpread = 1.5f;
    // Weight of the alpha channel in the main bright pass; the flare pass uses 0 instead.
    float alphaWeight = 0.5f;
    float glowStrength = 1.0f;
    float brightThreshold = 0.5f;
    // Iterations of the bloom blur, raised to 1 and kept at most
    // kMaxBlurPasses so a stored value cannot stall a frame.
    int32_t blurPassCount = 2;
    bool flaresEnabled = false;
    int32_t flareBlurIterations = 2;
    int32_t flareMode = 1;
    float flareStretchWidth = 3.5f;
    float flareIntensity = 1.0f;
    float flareThreshold = 0.3f;
    NorvaEngine::Color flareTint0{0.4f, 0.4f, 0.8f, 0.75f};
    NorvaEngine::Color flareTint1{0.4f, 0.8f, 0.8f, 0.75f};
    NorvaEngine::Color flareTint2{0.8f, 0.4f, 0.8f, 0.75f};
    NorvaEngine::Color flareTint3{0.8f, 0.4f, 0.0f, 0.75f};
    // Optional; without it the edge mask material darkens the edges by a given amount.
    NorvaEngine::Texture2D* flareEdgeMask = nullptr;
    NorvaEngine::Shader* flareShader = nullptr;
    NorvaEngine::Material* flareMaterial = nullptr;
    NorvaEngine::Shader* edgeMaskShader = nullptr;
    NorvaEngine::Material* edgeMaskMaterial = nullptr;
    NorvaEngine::Shader* blurShader = nullptr;
    NorvaEngine::Material* blurMaterial = nullptr;
    NorvaEngine::Shader* addShader = nullptr;
    NorvaEngine::Material* addMaterial = nullptr;
    NorvaEngine::Shader* compositeShader = nullptr;
    NorvaEngine::Material* compositeMaterial = nullptr;
    NorvaEngine::Shader* streakShader = nullptr;
    NorvaEngine::Material* streakMaterial = nullptr;
    NorvaEngine::Shader* thresholdShader = nullptr;
    NorvaEngine::Material* thresholdMaterial = nullptr;

    // Much higher than in the other two classes, so larger stored counts are kept as they are.
    static constexpr int32_t kMaxBlurPasses = 64;
    static constexpr int32_t kMaxFlareBlurIterations = 32;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    void BrightPass(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to, float value, float weight);
    // The two textures must differ; amount counts only when no mask texture is assigned.
    void EdgeMask(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to, float amount);
    void ApplyFlareColors(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to);
    void AddOnto(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to, float scale);

    TRX_DECLARE_CLASS(BloomAndFlares, CameraEffectBase)
    TRX_FIELDS(reservedMode, blendPass, hdrMode, hdrActive, blurSpread, alphaWeight, glowStrength, brightThreshold, blurPassCount, flaresEnabled,
               flareBlurIterations, flareMode, flareStretchWidth, flareIntensity, flareThreshold, flareTint0, flareTint1, flareTint2, flareTint3,
               flareEdgeMask, flareShader, edgeMaskShader, blurShader, addShader, compositeShader, streakShader, thresholdShader)
    TRX_PRIVATE_FIELDS(flareMaterial, edgeMaskMaterial, blurMaterial, addMaterial, compositeMaterial, streakMaterial, thresholdMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<BloomAndFlares> builder);
};

// Whether the image is worked in four half-float channels: asked for
// (mode 1), or automatic (mode 0) for a half-float source of an HDR camera;
// never where the device cannot render them.
bool BloomHdrActive(int32_t hdrMode, NorvaEngine::RenderTexture* source, NorvaEngine::Camera* camera, bool hdrTargetsSupported);
} // namespace ImageEffects
