/*
 * Runs image effects from OnRenderImage: each repairs its settings with KeepStoredRanges, stops if
 * CopiedWithoutShader has already dealt with the frame, and otherwise draws through
 * EffectMaterial. Grayscale and SepiaTone hold no picture between frames. MotionBlur does, in
 * historyTexture, which is made or remade while rendering and destroyed in OnDisable.
 */
#include "Libraries/ImageEffects/ColorEffects.h"

#include <algorithm>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::Grayscale)
TRX_DEFINE_CLASS(ImageEffects::SepiaTone)
TRX_DEFINE_CLASS(ImageEffects::MotionBlur)

namespace ImageEffects
{
using NorvaEngine::Graphics;
using NorvaEngine::RenderTexture;
namespace N = PropertyNames;

void Grayscale::TrxMore(trx::ClassBuilder<Grayscale> builder)
{
    static constexpr char kMenu[] = "Image Effects/Color Adjustments/Grayscale";
    EffectAttributes<Grayscale, kMenu>(builder, true, {});
}

void Grayscale::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (CopiedWithoutShader(source, destination))
        return;
    NorvaEngine::Material* material = EffectMaterial();
    material->SetTexture(PropertyId(N::kRampTex), rampTexture);
    material->SetFloat(PropertyId(N::kRampOffset), rampShift);
    Graphics::Blit(source, destination, material);
}

void SepiaTone::TrxMore(trx::ClassBuilder<SepiaTone> builder)
{
    static constexpr char kMenu[] = "Image Effects/Color Adjustments/Sepia Tone";
    EffectAttributes<SepiaTone, kMenu>(builder, true, {});
}

void SepiaTone::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!CopiedWithoutShader(source, destination))
        Graphics::Blit(source, destination, EffectMaterial());
}

void MotionBlur::TrxMore(trx::ClassBuilder<MotionBlur> builder)
{
    static constexpr char kMenu[] = "Image Effects/Blur/Motion Blur (Color Accumulation)";
    EffectAttributes<MotionBlur, kMenu>(builder, true, {});
}

void MotionBlur::Start()
{
    // Without render textures there is nowhere to keep the history, so the component turns itself
    // off and skips the base Start.
    if (!NorvaEngine::SystemInfo::get_supportsRenderTextures())
    {
        set_enabled(false);
        return;
    }
    SimpleEffectBase::Start();
}

void MotionBlur::OnDisable()
{
    SimpleEffectBase::OnDisable();
    // The field keeps its old pointer after this, so it must be tested with Exists before use, as
    // OnRenderImage does.
    if (Exists(historyTexture))
        NorvaEngine::Object::DestroyImmediate(historyTexture);
}

void MotionBlur::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (CopiedWithoutShader(source, destination))
        return;
    const int32_t width = source->get_width(), height = source->get_height();
    // The history must match the source size, so a resize drops the trail. The new texture is
    // seeded with the current frame, so blending starts from a real picture.
    if (!Exists(historyTexture) || historyTexture->get_width() != width || historyTexture->get_height() != height)
    {
        if (Exists(historyTexture))
            NorvaEngine::Object::DestroyImmediate(historyTexture);
        historyTexture = trx::New<RenderTexture>();
        historyTexture->Construct(width, height, 0);
        historyTexture->set_hideFlags(kHideFlagsHiddenUnsaved);
        Graphics::Blit(source, historyTexture);
    }
    // A trip through a quarter-size copy softens the history, for example 1920x1080 by way of
    // 480x270, before the new frame is mixed in.
    if (extraSmoothing)
    {
        RenderTexture* quarter = RenderTexture::GetTemporary(width / 4, height / 4, 0);
        historyTexture->MarkRestoreExpected();
        Graphics::Blit(historyTexture, quarter);
        Graphics::Blit(quarter, historyTexture);
        RenderTexture::ReleaseTemporary(quarter);
    }
    // NaN reads as no trail.
    trailAmount = trailAmount >= 0.0f ? std::min(trailAmount, kMaxTrail) : 0.0f;
    NorvaEngine::Material* material = EffectMaterial();
    material->SetTexture(PropertyId(N::kMainTex), historyTexture);
    // The default trail of 0.8 gives 0.2 here; the cap of 0.92 stops the value falling below about
    // 0.08.
    material->SetFloat(PropertyId(N::kAccumOrig), 1.0f - trailAmount);
    historyTexture->MarkRestoreExpected();
    Graphics::Blit(source, historyTexture, material);
    // The blend stays in the history for the next frame; the destination gets a copy.
    Graphics::Blit(historyTexture, destination);
}
} // namespace ImageEffects
