#pragma once
// Colour remapping through lookup textures: a curve per channel baked into a
// strip (with a depth variant and a selective pass), a three-dimensional
// lookup made from the identity or from a strip of slices, and a ramp.
#include "Libraries/ImageEffects/EffectBases.h"

namespace NorvaEngine
{
class AnimationCurve;
}

namespace ImageEffects
{
class ColorCorrectionCurves : public CameraEffectBase
{
public:
    // Unset curves read as the default two keys, (0, 0) and (1, 1).
    NorvaEngine::AnimationCurve* redCurve = nullptr;
    NorvaEngine::AnimationCurve* greenCurve = nullptr;
    NorvaEngine::AnimationCurve* blueCurve = nullptr;
    bool depthCorrection = false;
    NorvaEngine::AnimationCurve* depthBlendCurve = nullptr;
    NorvaEngine::AnimationCurve* depthRedCurve = nullptr;
    NorvaEngine::AnimationCurve* depthGreenCurve = nullptr;
    NorvaEngine::AnimationCurve* depthBlueCurve = nullptr;
    NorvaEngine::Material* curvesMaterial = nullptr;
    NorvaEngine::Material* depthCurvesMaterial = nullptr;
    NorvaEngine::Material* selectiveMaterial = nullptr;
    NorvaEngine::Texture2D* channelTexture = nullptr;
    NorvaEngine::Texture2D* depthChannelTexture = nullptr;
    NorvaEngine::Texture2D* depthBlendTexture = nullptr;
    float saturationAmount = 1.0f;
    bool selectiveEnabled = false;
    NorvaEngine::Color keyColor{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaEngine::Color replacementColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t curveMode = 0;
    bool storedUpdateFlag = true;
    NorvaEngine::Shader* depthCurvesShader = nullptr;
    NorvaEngine::Shader* curvesShader = nullptr;
    NorvaEngine::Shader* selectiveShader = nullptr;
    bool rebuildPending = true;

    bool PrepareResources() override;
    void Start();
    void RebuildTextures();
    void RefreshTextures() { RebuildTextures(); }
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(ColorCorrectionCurves, CameraEffectBase)
    TRX_FIELDS(redCurve, greenCurve, blueCurve, depthCorrection, depthBlendCurve, depthRedCurve, depthGreenCurve, depthBlueCurve, saturationAmount,
               selectiveEnabled, keyColor, replacementColor, curveMode, storedUpdateFlag, depthCurvesShader, curvesShader, selectiveShader)
    TRX_PRIVATE_FIELDS(curvesMaterial, depthCurvesMaterial, selectiveMaterial, channelTexture, depthChannelTexture, depthBlendTexture, rebuildPending)
    TRX_METHODS(Start, RebuildTextures, RefreshTextures, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<ColorCorrectionCurves> builder);
};

class ColorCorrectionLookup : public CameraEffectBase
{
public:
    NorvaEngine::Shader* lookupShader = nullptr;
    NorvaEngine::Material* lookupMaterial = nullptr;
    // Stored: a scene keeps the lookup it was given (a content volume or
    // one a script converted).
    NorvaEngine::Texture3D* lookupTexture = nullptr;
    // The strip the lookup was made from; empty for the identity.
    trx::String* lookupSource = nullptr;

    static constexpr int32_t kIdentitySize = 16;

    bool PrepareResources() override;
    void BuildIdentityLookup();
    static bool IsValidStrip(NorvaEngine::Texture2D* strip);
    void ImportStrip(NorvaEngine::Texture2D* strip, trx::String* path);
    void OnDisable();
    void OnDestroy();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(ColorCorrectionLookup, CameraEffectBase)
    TRX_FIELDS(lookupShader, lookupTexture, lookupSource)
    TRX_PRIVATE_FIELDS(lookupMaterial)
    TRX_METHODS(BuildIdentityLookup, IsValidStrip, ImportStrip, OnDisable, OnDestroy, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<ColorCorrectionLookup> builder);

private:
    void ReplaceLookup(int32_t size, trx::Array<NorvaEngine::Color>* colors);
    // Destroys the lookup when this component made it; a loaded one is an
    // asset others may share.
    void DropOwnLookup();
};

class ColorCorrectionRamp : public SimpleEffectBase
{
public:
    NorvaEngine::Texture* rampTexture = nullptr;

    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(ColorCorrectionRamp, SimpleEffectBase)
    TRX_FIELDS(rampTexture)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<ColorCorrectionRamp> builder);
};
} // namespace ImageEffects
