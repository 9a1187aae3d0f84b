#include "Libraries/ImageEffects/TiltShift.h"

#include <algorithm>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::TiltShift)

namespace ImageEffects
{
using NorvaEngine::Graphics;
using NorvaEngine::RenderTexture;
namespace N = PropertyNames;

namespace
{
constexpr int32_t kTiltComposite = 6;
// Qualities 0..2 select the blur passes 0..5 (two a quality).
constexpr int32_t kTiltBestQuality = 2;
// The largest blur size, the top of its editing range: a size of 0 or less
// is sent as 0 by the effect itself.
constexpr double kTiltLargestBlur = 25.0;
} // namespace


void TiltShift::TrxMore(trx::ClassBuilder<TiltShift> builder)
{
    static constexpr char kMenu[] = "Image Effects/Camera/Tilt Shift (Lens Blur)";
    EffectAttributes<TiltShift, kMenu>(builder, true, {{"sampleQuality", 0, kTiltBestQuality}, {"downsampleShift", 0, 1}, {"blurSize", kNoLowerBound, kTiltLargestBlur}});
}

bool TiltShift::PrepareResources()
{
    VerifyPlatformSupport(true);
    tiltMaterial = EnsureMaterial(tiltShader, tiltMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(tiltMaterial);
}

void TiltShift::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    tiltMaterial->SetFloat(PropertyId(N::kBlurSize), std::max(blurSize, 0.0f));
    tiltMaterial->SetFloat(PropertyId(N::kBlurArea), focusBand);
    source->set_filterMode(1);
    RenderTexture* target = destination;
    if (downsampleShift > 0)
    {
        // Shift counts wrap as 32-bit shifts do.
        const int32_t shift = int32_t(uint32_t(downsampleShift) & 31u);
        target = RenderTexture::GetTemporary(source->get_width() >> shift, source->get_height() >> shift, 0, source->get_format());
        if (Exists(target))
            target->set_filterMode(1);
    }
    // A quality scripts set outside the shader's passes draws the image
    // unblurred, said once.
    const bool known = sampleQuality >= 0 && sampleQuality <= kTiltBestQuality;
    const int32_t blurPass = known ? sampleQuality * 2 + (shiftMode != 0 ? 1 : 0) : -1;
    BlitPassOrCopy(source, target, tiltMaterial, blurPass, this, badPassReported);
    if (downsampleShift > 0)
    {
        tiltMaterial->SetTexture(PropertyId(N::kBlurredTex), target);
        BlitPassOrCopy(source, destination, tiltMaterial, kTiltComposite, this, badPassReported);
    }
    if (target != destination)
        RenderTexture::ReleaseTemporary(target);
}
} // namespace ImageEffects
