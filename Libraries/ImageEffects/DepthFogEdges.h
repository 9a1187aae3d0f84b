#pragma once
// Distance and height fog from the camera's depth, and edge outlines found
// in depth, normals or luminance. Both run after the opaque objects.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class GlobalFog : public CameraEffectBase
{
public:
    bool useDistanceFog = true;
    bool skipFarPixels = true;
    bool measureRadially = false;
    bool useHeightFog = true;
    float fogTopHeight = 1.0f;
    float fogHeightDensity = 2.0f;
    float fogStartOffset = 0.0f;
    NorvaEngine::Shader* hazeShader = nullptr;
    NorvaEngine::Material* hazeMaterial = nullptr;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    // One quad whose corners carry the row of the frustum-corner matrix in z.
    static void DrawCornerQuad(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination, NorvaEngine::Material* material,
                               int32_t pass);

    TRX_DECLARE_CLASS(GlobalFog, CameraEffectBase)
    TRX_FIELDS(useDistanceFog, skipFarPixels, measureRadially, useHeightFog, fogTopHeight, fogHeightDensity, fogStartOffset, hazeShader)
    TRX_PRIVATE_FIELDS(hazeMaterial)
    static void TrxMore(trx::ClassBuilder<GlobalFog> builder);
};

class EdgeDetection : public CameraEffectBase
{
public:
    int32_t edgeMode = 3;
    float depthSensitivity = 1.0f;
    float normalSensitivity = 1.0f;
    float luminanceThreshold = 0.2f;
    float edgeExponent = 1.0f;
    float sampleDistance = 1.0f;
    float edgesOnlyAmount = 0.0f;
    NorvaEngine::Color edgesOnlyColour{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaEngine::Shader* edgeShader = nullptr;
    NorvaEngine::Material* edgeMaterial = nullptr;
    int32_t previousMode = 3;

    // Modes 0..4, one pass each.
    static constexpr int32_t kLastMode = 4;

    bool PrepareResources() override;
    // Asks the camera for the texture the mode reads; never clears a bit.
    void ApplyCameraMode();
    void Start();
    void OnEnable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(EdgeDetection, CameraEffectBase)
    TRX_FIELDS(edgeMode, depthSensitivity, normalSensitivity, luminanceThreshold, edgeExponent, sampleDistance, edgesOnlyAmount, edgesOnlyColour,
               edgeShader)
    TRX_PRIVATE_FIELDS(edgeMaterial, previousMode)
    TRX_METHODS(Start, OnEnable)
    static void TrxMore(trx::ClassBuilder<EdgeDetection> builder);
};
} // namespace ImageEffects
