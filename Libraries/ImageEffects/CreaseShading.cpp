/*
 * Darkens or marks creases by handing a material two versions of a depth copy, one sharp and one
 * blurred. OnRenderImage draws the source through depthCopyMaterial at full size, shrinks that to
 * half size, blurs the small one blurPassCount times and combines both with the source. Nothing
 * but the materials lasts beyond the frame, and if PrepareResources fails the source is copied
 * unchanged.
 */
#include "Libraries/ImageEffects/CreaseShading.h"

#include <algorithm>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::CreaseShading)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::Graphics;
using NorvaEngine::RenderTexture;
namespace N = PropertyNames;

namespace
{
// Upper end of the range registered for blurPassCount. Each pass costs two blits, so 32 passes
// already mean 64.
constexpr int32_t kCreaseMostBlurPasses = 32;
}

void CreaseShading::TrxMore(trx::ClassBuilder<CreaseShading> builder)
{
    static constexpr char kMenu[] = "Image Effects/Edge Detection/Crease Shading";
    EffectAttributes<CreaseShading, kMenu>(builder, true, {{"blurPassCount", 0, kCreaseMostBlurPasses}, {"blurStep", 0, kLargestBlurScale}});
}

bool CreaseShading::PrepareResources()
{
    VerifyPlatformSupport(true);
    separableMaterial = EnsureMaterial(separableShader, separableMaterial);
    depthCopyMaterial = EnsureMaterial(depthCopyShader, depthCopyMaterial);
    creaseMaterial = EnsureMaterial(creaseShader, creaseMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(separableMaterial) && Exists(depthCopyMaterial) && Exists(creaseMaterial);
}

void CreaseShading::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    const int32_t w = source->get_width(), h = source->get_height();
    // Dividing the horizontal offset by this makes the blur equally wide both ways. At 1920x1080
    // with a step of 1, 1/512 of the height is about 2.1 pixels, and 1/512/1.778 of the width is
    // the same.
    const float aspect = h > 0 ? float(w) / float(h) : 1.0f;
    constexpr float s = 0.001953125f;
    RenderTexture* sharp = RenderTexture::GetTemporary(w, h, 0);
    RenderTexture* low = RenderTexture::GetTemporary(w / 2, h / 2, 0);
    Graphics::Blit(source, sharp, depthCopyMaterial);
    Graphics::Blit(sharp, low);
    const int32_t offsets = PropertyId(N::kOffsets);
    // A stored count beyond any use would stall the frame.
    const int32_t passes = blurPassCount;
    // Each pass blurs low vertically into t, then t horizontally into a new low, so exactly one
    // low is left to release at the end. With 0 passes it stays the plain half-size copy.
    for (int32_t i = 0; i < passes; ++i)
    {
        RenderTexture* t = RenderTexture::GetTemporary(w / 2, h / 2, 0);
        separableMaterial->SetColor(offsets, Color{0.0f, blurStep * s, 0.0f, 0.0f});
        Graphics::Blit(low, t, separableMaterial);
        RenderTexture::ReleaseTemporary(low);
        low = RenderTexture::GetTemporary(w / 2, h / 2, 0);
        separableMaterial->SetColor(offsets, Color{blurStep * s / aspect, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(t, low, separableMaterial);
        RenderTexture::ReleaseTemporary(t);
    }
    creaseMaterial->SetTexture(PropertyId(N::kHrDepthTex), sharp);
    creaseMaterial->SetTexture(PropertyId(N::kLrDepthTex), low);
    creaseMaterial->SetFloat(PropertyId(N::kIntensity), shadeAmount);
    Graphics::Blit(source, destination, creaseMaterial);
    RenderTexture::ReleaseTemporary(sharp);
    RenderTexture::ReleaseTemporary(low);
}
} // namespace ImageEffects
