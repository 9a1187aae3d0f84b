/*
 * Holds the settings, shaders and run-time materials of a single effect that prepares itself again
 * on every frame.
 */
#pragma once
// Shading of the scene's creases: the sharp depth against a blurred
// half-resolution copy of it.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class CreaseShading : public CameraEffectBase
{
public:
    float shadeAmount = 0.5f;
    // Number of vertical and horizontal blur pairs, registered with a range from 0 to 32; 0 leaves
    // the half-size copy unblurred.
    int32_t blurPassCount = 1;
    // Offset in units of 1/512 of the image height, so the blur covers the same share of the
    // picture at any resolution.
    float blurStep = 1.0f;
    NorvaEngine::Shader* separableShader = nullptr;
    NorvaEngine::Material* separableMaterial = nullptr;
    NorvaEngine::Shader* depthCopyShader = nullptr;
    NorvaEngine::Material* depthCopyMaterial = nullptr;
    NorvaEngine::Shader* creaseShader = nullptr;
    NorvaEngine::Material* creaseMaterial = nullptr;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(CreaseShading, CameraEffectBase)
    TRX_FIELDS(shadeAmount, blurPassCount, blurStep, separableShader, depthCopyShader, creaseShader)
    TRX_PRIVATE_FIELDS(separableMaterial, depthCopyMaterial, creaseMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<CreaseShading> builder);
};
} // namespace ImageEffects
