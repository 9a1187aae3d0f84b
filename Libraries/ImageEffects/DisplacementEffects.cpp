/*
 * Draws the three displacement effects, each as one Blit through a material. Every frame starts by
 * repairing the stored numbers, then settles whether the effect can draw, and otherwise copies the
 * source unchanged. Fisheye checks the platform and its material through PrepareResources, while
 * Twirl and Vortex test just for a shader and share DistortionMath::ApplyDistortion.
 */
#include "Libraries/ImageEffects/DisplacementEffects.h"

#include "Libraries/ImageEffects/ImageEffectNames.h"

TRX_DEFINE_CLASS(ImageEffects::Fisheye)
TRX_DEFINE_CLASS(ImageEffects::Twirl)
TRX_DEFINE_CLASS(ImageEffects::Vortex)

namespace ImageEffects
{
using NorvaEngine::Graphics;
using NorvaEngine::RenderTexture;

void Fisheye::TrxMore(trx::ClassBuilder<Fisheye> builder)
{
    // Static because the array's address is a template argument, which needs static storage.
    static constexpr char kMenu[] = "Image Effects/Displacement/Fisheye";
    EffectAttributes<Fisheye, kMenu>(builder, true, {});
}

bool Fisheye::PrepareResources()
{
    // The result can be ignored because the call also sets supported, which is read below once
    // EnsureMaterial has had its chance to clear it.
    VerifyPlatformSupport(false);
    bendMaterial = EnsureMaterial(bendShader, bendMaterial);
    if (!supported)
        WarnDisabled();
    // Both tests are needed: for a missing shader EnsureMaterial returns null but leaves supported
    // as it was.
    return supported && Exists(bendMaterial);
}

void Fisheye::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    constexpr float k = 0.15625f;
    const float a = float(source->get_width()) / float(source->get_height());
    // The horizontal strength is scaled by the aspect ratio. At 1920x1080 with both strengths
    // 0.05, x is 0.05 * 1.7778 * 0.15625 = 0.0139 and y is 0.0078.
    bendMaterial->SetColor(PropertyId(PropertyNames::kStrength), NorvaEngine::Color{horizontalStrength * a * k, verticalStrength * k,
                                                                                     horizontalStrength * a * k, verticalStrength * k});
    Graphics::Blit(source, destination, bendMaterial);
}

void Twirl::TrxMore(trx::ClassBuilder<Twirl> builder)
{
    static constexpr char kMenu[] = "Image Effects/Displacement/Twirl";
    EffectAttributes<Twirl, kMenu>(builder, true, {});
}

void Twirl::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    // EffectMaterial builds its material from the shader, so it is asked for once the shader is
    // known to exist. When it does not, the copy has already filled the destination.
    if (!CopiedWithoutShader(source, destination))
        DistortionMath::ApplyDistortion(EffectMaterial(), source, destination, distortAngle, distortCenter, distortRadius);
}

void Vortex::TrxMore(trx::ClassBuilder<Vortex> builder)
{
    static constexpr char kMenu[] = "Image Effects/Displacement/Vortex";
    EffectAttributes<Vortex, kMenu>(builder, true, {});
}

// Takes the same path as Twirl; what sets the two apart is the shader assigned and the default
// radius.
void Vortex::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!CopiedWithoutShader(source, destination))
        DistortionMath::ApplyDistortion(EffectMaterial(), source, destination, distortAngle, distortCenter, distortRadius);
}
} // namespace ImageEffects
