#pragma once
// A high-dynamic-range image brought into displayable range: fixed
// operators, one from a curve, and two that adapt to the image's
// luminance over time.
#include "Libraries/ImageEffects/EffectBases.h"

namespace NorvaEngine
{
class AnimationCurve;
}

namespace ImageEffects
{
class Tonemapping : public CameraEffectBase
{
public:
    int32_t toneOperator = 3;
    // Side of the square the adaptive operators reduce from, kept within
    // 2..kMaxAdaptiveSize (and the device's largest render texture).
    int32_t adaptiveSize = 256;
    NorvaEngine::AnimationCurve* toneCurve = nullptr;
    NorvaEngine::Texture2D* curveTexture = nullptr;
    float exposure = 1.5f;
    float middleGreyLevel = 0.4f;
    float whiteLevel = 2.0f;
    float adaptionRate = 1.5f;
    NorvaEngine::Shader* toneShader = nullptr;
    NorvaEngine::Material* toneMaterial = nullptr;
    NorvaEngine::RenderTexture* luminanceTexture = nullptr;
    int32_t luminanceFormat = 2;

    static constexpr int32_t kMinAdaptiveSize = 2;
    // A square past a 1280x720 frame's larger side samples nothing the
    // average would miss; a stored million would cost gigabytes a frame.
    static constexpr int32_t kMaxAdaptiveSize = 1024;
    static constexpr int32_t kLastOperator = 6;

    bool PrepareResources() override;
    float BuildCurveTexture();
    bool CreateLuminanceTexture();
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(Tonemapping, CameraEffectBase)
    TRX_FIELDS(toneOperator, adaptiveSize, toneCurve, exposure, middleGreyLevel, whiteLevel, adaptionRate, toneShader)
    TRX_PRIVATE_FIELDS(curveTexture, toneMaterial, luminanceTexture, luminanceFormat)
    TRX_METHODS(OnDisable)
    static void TrxMore(trx::ClassBuilder<Tonemapping> builder);

private:
    void Adaptive(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
};
} // namespace ImageEffects
