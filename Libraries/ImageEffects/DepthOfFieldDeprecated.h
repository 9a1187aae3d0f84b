/*
 * Declares one camera effect that keeps its settings, its shader and material pairs and its
 * intermediate render targets together in a component. The settings and shaders go into the public
 * field list; the materials, targets and working values go into the private one. The base class's
 * Awake repairs the stored numbers and its Start calls PrepareResources, which this class
 * overrides.
 */
#pragma once
// The older, layered depth of field: the background (and optionally the
// foreground) defocused from reduced blurred copies of the image, with
// bright pixels splatted as sprites, one quad per pixel of a small image.
#include "Libraries/ImageEffects/EffectBases.h"
#include "Libraries/NorvaEngine/Camera.h"

namespace ImageEffects
{
class DepthOfFieldDeprecated : public CameraEffectBase
{
public:
    // Both statics belong to the class, not to a component, so a change reaches every instance.
    // Neither appears in the field lists below.
    static inline int32_t downsamplePass = 6;
    static inline float spriteBlurBoost = 2.0f;

    int32_t layerMode = 1;
    int32_t reduction = 4;
    bool simpleMode = true;
    // The float initialisers here are also repair values: KeepStoredRanges replaces a float that
    // is not finite with what a freshly allocated component holds. A NaN in focusPoint thus
    // becomes 1, and changing an initialiser changes the repair too.
    float focusPoint = 1.0f;
    float softness = 0.5f;
    float focusDepthDistance = 0.0f;
    float nearCurve = 1.0f;
    float farCurve = 1.0f;
    float activeNearCurve = 2.0f;
    float activeFarCurve = 2.0f;
    float focusDepth01 = 0.1f;
    NorvaEngine::Transform* focusTarget = nullptr;
    float focusWidth = 0.0f;
    int32_t blurIterations = 2;
    float blurSpread = 1.75f;
    float foregroundExtrude = 1.15f;
    NorvaEngine::Shader* blurShader = nullptr;
    NorvaEngine::Material* blurMaterial = nullptr;
    NorvaEngine::Shader* mainShader = nullptr;
    NorvaEngine::Material* mainMaterial = nullptr;
    bool showFocus = false;
    int32_t spriteTargets = 1;
    float sourceAspect = 1.25f;
    // Exactly 1/512, as the 1.25 above is 5/4.
    float texelScale = 0.001953125f;
    bool useSprites = false;
    bool spritesSupported = true;
    NorvaEngine::Shader* spriteShader = nullptr;
    NorvaEngine::Texture2D* spriteTexture = nullptr;
    float spriteScale = 2.4f;
    float spriteIntensity = 0.15f;
    float spriteContrastThreshold = 0.1f;
    float spriteLuminanceThreshold = 0.55f;
    int32_t spriteDownsample = 1;
    NorvaEngine::Material* spriteMaterial = nullptr;
    NorvaEngine::Camera* cameraRef = nullptr;
    // These six targets start null and are listed as private fields, apart from the settings.
    NorvaEngine::RenderTexture* foregroundTex = nullptr;
    NorvaEngine::RenderTexture* mediumTex = nullptr;
    NorvaEngine::RenderTexture* defocusTex = nullptr;
    NorvaEngine::RenderTexture* lowTex = nullptr;
    NorvaEngine::RenderTexture* spriteAccumTex = nullptr;
    NorvaEngine::RenderTexture* spriteInfoTex = nullptr;

    // Reached through the base's Start as well. The base version just warns that it was not
    // overridden and returns supported, so dropping this override would leave the materials unmade
    // at that point.
    bool PrepareResources() override;
    void SetUpMaterials();
    void OnEnable();
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    int32_t Divider();
    int32_t LowDivider();
    float FocusDepth01(float worldDistance);
    void AllocateTargets(bool foreground, NorvaEngine::RenderTexture* source, int32_t divider, int32_t lowDivider);
    void ReleaseTargets();
    void Reduce(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to);
    void BlurPasses(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to, int32_t iterations, int32_t pass, float spread);
    void BlurForegroundPasses(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to, int32_t iterations, int32_t pass, float spread);
    void BlurFourPass(NorvaEngine::RenderTexture* from, NorvaEngine::RenderTexture* to, int32_t pass, float spread,
                      NorvaEngine::RenderTexture* scratch);
    void AddSprites(NorvaEngine::RenderTexture* info, NorvaEngine::RenderTexture* accumulation, NorvaEngine::RenderTexture* target);

    // A float missing from both lists is not among the class's registered fields, so the repair of
    // non-finite values would pass it by.
    TRX_DECLARE_CLASS(DepthOfFieldDeprecated, CameraEffectBase)
    TRX_FIELDS(layerMode, reduction, simpleMode, focusPoint, softness, focusDepthDistance, nearCurve, farCurve, focusTarget, focusWidth,
               blurIterations, blurSpread, foregroundExtrude, blurShader, mainShader, showFocus, spriteTargets, useSprites, spriteShader,
               spriteTexture, spriteScale, spriteIntensity, spriteContrastThreshold, spriteLuminanceThreshold, spriteDownsample)
    TRX_PRIVATE_FIELDS(activeNearCurve, activeFarCurve, focusDepth01, blurMaterial, mainMaterial, sourceAspect, texelScale, spritesSupported,
                       spriteMaterial, cameraRef, foregroundTex, mediumTex, defocusTex, lowTex, spriteAccumTex, spriteInfoTex)
    TRX_METHODS(OnEnable, OnDisable, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<DepthOfFieldDeprecated> builder);
};
} // namespace ImageEffects
