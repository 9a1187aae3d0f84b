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
}

void TiltShift::TrxMore(trx::ClassBuilder<TiltShift> builder)
{
    static constexpr char kMenu[] = "Image Effects/Camera/Tilt Shift (Lens Blur)";
    EffectAttributes<TiltShift, kMenu>(builder, true);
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
    // A pass outside the shader's is the blit's to report.
    Graphics::Blit(source, target, tiltMaterial, sampleQuality * 2 + (shiftMode != 0 ? 1 : 0));
    if (downsampleShift > 0)
    {
        tiltMaterial->SetTexture(PropertyId(N::kBlurredTex), target);
        Graphics::Blit(source, destination, tiltMaterial, kTiltComposite);
    }
    if (target != destination)
        RenderTexture::ReleaseTemporary(target);
}
} // namespace ImageEffects
