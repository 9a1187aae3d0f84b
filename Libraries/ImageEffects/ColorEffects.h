#pragma once
// Grey levels through a ramp, sepia tone, and the accumulation motion blur
// that blends each frame into a persistent history.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class Grayscale : public SimpleEffectBase
{
public:
    NorvaEngine::Texture* rampTexture = nullptr;
    float rampShift = 0.0f;

    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(Grayscale, SimpleEffectBase)
    TRX_FIELDS(rampTexture, rampShift)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<Grayscale> builder);
};

class SepiaTone : public SimpleEffectBase
{
public:
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(SepiaTone, SimpleEffectBase)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<SepiaTone> builder);
};

class MotionBlur : public SimpleEffectBase
{
public:
    static constexpr float kMaxTrail = 0.92f;
    float trailAmount = 0.8f;
    bool extraSmoothing = false;
    // Made at run time, never stored.
    NorvaEngine::RenderTexture* historyTexture = nullptr;

    // Replace the base's handlers and call them.
    void Start();
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(MotionBlur, SimpleEffectBase)
    TRX_FIELDS(trailAmount, extraSmoothing)
    TRX_PRIVATE_FIELDS(historyTexture)
    TRX_METHODS(Start, OnDisable, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<MotionBlur> builder);
};
} // namespace ImageEffects
