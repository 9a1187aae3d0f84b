#pragma once
// Blur by screen position: sharp in a band across the middle, in one pass
// or through a reduced texture that a second pass lays over the image.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class TiltShift : public CameraEffectBase
{
public:
    int32_t shiftMode = 0;
    int32_t sampleQuality = 1;
    float focusBand = 1.0f;
    float blurSize = 5.0f;
    int32_t downsampleShift = 0;
    NorvaEngine::Shader* tiltShader = nullptr;
    NorvaEngine::Material* tiltMaterial = nullptr;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(TiltShift, CameraEffectBase)
    TRX_FIELDS(shiftMode, sampleQuality, focusBand, blurSize, downsampleShift, tiltShader)
    TRX_PRIVATE_FIELDS(tiltMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<TiltShift> builder);
};
} // namespace ImageEffects
