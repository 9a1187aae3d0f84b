/*
 * Draws a texture overlay and a vignette with chromatic aberration as image effects. Each
 * OnRenderImage repairs stored settings, calls PrepareResources and copies the source if that
 * fails. The overlay then needs a single pass. The vignette may first blur a half-size copy and
 * darken the corners into a temporary, and its last pass reads that temporary or, if the prepass
 * was not needed, the source itself.
 */
#include "Libraries/ImageEffects/ScreenEffects.h"

#include <algorithm>
#include <cmath>

#include "Libraries/ImageEffects/ImageEffectNames.h"

TRX_DEFINE_CLASS(ImageEffects::ScreenOverlay)
TRX_DEFINE_CLASS(ImageEffects::VignetteAndChromaticAberration)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::Graphics;
using NorvaEngine::RenderTexture;
namespace N = PropertyNames;

namespace
{
// The smallest normal float, the script API's epsilon.

bool NonZero(float value)
{
    // NaN compares unequal to 0, so without the second test it would switch the prepass on.
    // Negative values count as set.
    return value != 0.0f && !std::isnan(value);
}

// 1 / (1 - v) - 1, with v kept below 1 so a full strength stays finite.
float Reciprocal(float value)
{
    // 0 stays 0 and 0.5 becomes 2 - 1 = 1, so the strength grows ever faster towards 1.
    return StretchBelowOne(value) - 1.0f;
}
} // namespace

void ScreenOverlay::TrxMore(trx::ClassBuilder<ScreenOverlay> builder)
{
    static constexpr char kMenu[] = "Image Effects/Other/Screen Overlay";
    // Gives overlayBlend the range 0 to kLastBlend, matching the blends that have a pass.
    EffectAttributes<ScreenOverlay, kMenu>(builder, true, {{"overlayBlend", 0, kLastBlend}});
}

bool ScreenOverlay::PrepareResources()
{
    VerifyPlatformSupport(false);
    blendMaterial = EnsureMaterial(blendShader, blendMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(blendMaterial);
}

void ScreenOverlay::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    blendMaterial->SetColor(PropertyId(N::kUvTransform), Color{1.0f, 0.0f, 0.0f, 1.0f});
    blendMaterial->SetFloat(PropertyId(N::kIntensity), overlayIntensity);
    blendMaterial->SetTexture(PropertyId(N::kOverlay), overlayTexture);
    // overlayBlend is the pass index itself, so the passes in the shader must keep the order
    // listed at kLastBlend.
    BlitPassOrCopy(source, destination, blendMaterial, overlayBlend, this, badPassReported);
}


void VignetteAndChromaticAberration::TrxMore(trx::ClassBuilder<VignetteAndChromaticAberration> builder)
{
    static constexpr char kMenu[] = "Image Effects/Camera/Vignette and Chromatic Aberration";
    EffectAttributes<VignetteAndChromaticAberration, kMenu>(builder, true, {});
}

// All three materials are required even when the blur is off. They are requested before the test,
// so one that is missing does not keep the others from being made.
bool VignetteAndChromaticAberration::PrepareResources()
{
    VerifyPlatformSupport(false);
    cornerMaterial = EnsureMaterial(cornerShader, cornerMaterial);
    vignetteBlurMaterial = EnsureMaterial(vignetteBlurShader, vignetteBlurMaterial);
    aberrationMaterial = EnsureMaterial(aberrationShader, aberrationMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(cornerMaterial) && Exists(vignetteBlurMaterial) && Exists(aberrationMaterial);
}

// color and half own the temporaries still held and stay null when their step is skipped. Both are
// released only after the last pass, which may read color.
void VignetteAndChromaticAberration::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    const int32_t width = source->get_width(), height = source->get_height();
    const bool prepass = NonZero(vignetteBlur) || NonZero(vignetteIntensity);
    RenderTexture* color = nullptr;
    RenderTexture* half = nullptr;
    if (prepass)
    {
        const float aspect = float(width) / float(height);
        const int32_t format = source->get_format();
        color = RenderTexture::GetTemporary(width, height, 0, format);
        if (NonZero(vignetteBlur))
        {
            const int32_t halfWidth = width / 2, halfHeight = height / 2;
            half = RenderTexture::GetTemporary(halfWidth, halfHeight, 0, format);
            // Pass 0 of the aberration shader only makes the small copy; passes 1 and 2 do the
            // final drawing.
            Graphics::Blit(source, half, aberrationMaterial, 0);
            const int32_t offsets = PropertyId(N::kOffsets);
            for (int round = 0; round < 2; ++round)
            {
                // The factor is 1/512, so a spread of 0.75 gives about 0.00146 of the image
                // height. The offset is set before each blit because both directions share one
                // property.
                vignetteBlurMaterial->SetColor(offsets, Color{0.0f, vignetteBlurSpread * 0.001953125f, 0.0f, 0.0f});
                RenderTexture* t = RenderTexture::GetTemporary(halfWidth, halfHeight, 0, format);
                Graphics::Blit(half, t, vignetteBlurMaterial);
                // half has been read into t and can go back to the pool; the horizontal pass then
                // fills a new one.
                RenderTexture::ReleaseTemporary(half);
                // Dividing by the aspect keeps both directions equally long in pixels: at 1920 by
                // 1080, 0.00146 of the height and 0.00082 of the width are both about 1.6 pixels.
                vignetteBlurMaterial->SetColor(offsets, Color{vignetteBlurSpread * 0.001953125f / aspect, 0.0f, 0.0f, 0.0f});
                half = RenderTexture::GetTemporary(halfWidth, halfHeight, 0, format);
                Graphics::Blit(t, half, vignetteBlurMaterial);
                RenderTexture::ReleaseTemporary(t);
            }
        }
        cornerMaterial->SetFloat(PropertyId(N::kIntensity), Reciprocal(vignetteIntensity));
        cornerMaterial->SetFloat(PropertyId(N::kVignetteBlur), Reciprocal(vignetteBlur));
        // With only the intensity set, half is null here and the blur strength sent is 0.
        cornerMaterial->SetTexture(PropertyId(N::kVignetteTex), half);
        Graphics::Blit(source, color, cornerMaterial, 0);
    }
    aberrationMaterial->SetFloat(PropertyId(N::kChromaticAberration), chromaticAmount);
    aberrationMaterial->SetFloat(PropertyId(N::kAxialAberration), axialAmount);
    aberrationMaterial->SetColor(PropertyId(N::kBlurDistance), Color{-aberrationBlurDistance, aberrationBlurDistance, 0.0f, 0.0f});
    // The default 0.25 gives 4. Zero and negative weights use the epsilon, and so does NaN,
    // because std::max returns its first argument when the comparison fails.
    aberrationMaterial->SetFloat(PropertyId(N::kLuminance), 1.0f / std::max(kFloatEpsilon, lumaWeighting));
    RenderTexture* read = prepass ? color : source;
    // Without the prepass this changes the wrap mode of the source texture itself.
    if (Exists(read))
        read->set_wrapMode(1);
    // Mode 1 takes pass 2, and every other value falls to pass 1.
    BlitPass(read, destination, aberrationMaterial, aberrationMode == 1 ? 2 : 1);
    RenderTexture::ReleaseTemporary(color);
    RenderTexture::ReleaseTemporary(half);
}
} // namespace ImageEffects
