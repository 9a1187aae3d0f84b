/*
 * Adds glow and lens flares to the camera image in three variants that share the small helpers at
 * the top. Each variant checks its materials, shrinks the source, keeps the parts above a
 * threshold, blurs them in alternating vertical and horizontal draws and blends the result over
 * the source. Bloom and BloomAndFlares can insert a flare stage before the final blend;
 * BloomOptimized has none. Work happens in pooled temporaries that are released before the image
 * call ends. Material properties persist between draws, so the order in which they are set matters
 * throughout.
 */
#include "Libraries/ImageEffects/BloomEffects.h"

#include <algorithm>
#include <cmath>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Camera.h"

TRX_DEFINE_CLASS(ImageEffects::Bloom)
TRX_DEFINE_CLASS(ImageEffects::BloomOptimized)
TRX_DEFINE_CLASS(ImageEffects::BloomAndFlares)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::GL;
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::RenderTexture;
namespace N = PropertyNames;

namespace
{
// The smallest normal float, the script API's epsilon.
// Blur spreads are in units of 1/512 of the image.
constexpr float kSpreadUnit = 0.001953125f;
// Format numbers passed to GetTemporary; the first is also the source format that BloomHdrActive
// looks for in automatic mode.
constexpr int32_t kFormatHalf = 2;
constexpr int32_t kFormatDefault = 7;
const Color kBlack{0.0f, 0.0f, 0.0f, 0.0f};

// Makes the texture the current render target and clears its colour but not its depth, so nothing
// from an earlier use shows through the next draw.
void ClearTarget(RenderTexture* texture)
{
    Graphics::SetRenderTarget(texture);
    GL::Clear(false, true, kBlack);
}

// Tells the device the contents are no longer needed. Call it only once the last draw reading them
// has been issued, or just before a draw that overwrites them all.
void Discard(RenderTexture* texture)
{
    if (Exists(texture))
        texture->DiscardContents();
}

// The counterpart of Discard: used before draws into a target whose earlier contents are meant to
// stay beneath the new ones.
void ExpectRestore(RenderTexture* texture)
{
    if (Exists(texture))
        texture->MarkRestoreExpected();
}

int32_t TextureHeight(RenderTexture* texture)
{
    return Exists(texture) ? texture->get_height() : 0;
}

int32_t TextureWidth(RenderTexture* texture)
{
    return Exists(texture) ? texture->get_width() : 0;
}

// Scales alpha along with the colour: (0.4, 0.4, 0.8, 0.75) by 0.5 gives (0.2, 0.2, 0.4, 0.375).
Color Scaled(Color c, float k)
{
    return Color{c.r * k, c.g * k, c.b * k, c.a * k};
}

void SetFlareColors(Material* material, const Color (&tints)[4], float intensity)
{
    material->SetColor(PropertyId(N::kFlareColorA), Scaled(tints[0], intensity));
    material->SetColor(PropertyId(N::kFlareColorB), Scaled(tints[1], intensity));
    material->SetColor(PropertyId(N::kFlareColorC), Scaled(tints[2], intensity));
    material->SetColor(PropertyId(N::kFlareColorD), Scaled(tints[3], intensity));
}

// Width over height, 1920 by 1080 giving about 1.78. The blurs divide their horizontal spread by
// it, so a step covers the same number of pixels both ways: a spread of 2.5 is 2.5 / 512 * 1080,
// about 5.3 pixels down, and 2.5 / 1.78 / 512 * 1920, again about 5.3 across. A zero height yields
// 1 rather than a division by zero.
float AspectOf(RenderTexture* source)
{
    const float h = float(source->get_height());
    return h > 0.0f ? float(source->get_width()) / h : 1.0f;
}
} // namespace

// Modes other than 0 and 1 leave the answer false. Mode 0 reads the source, which must therefore
// not be null, while a missing camera simply counts as not HDR.
bool BloomHdrActive(int32_t hdrMode, RenderTexture* source, NorvaEngine::Camera* camera, bool hdrTargetsSupported)
{
    bool hdr = false;
    if (hdrMode == 0)
        hdr = source->get_format() == kFormatHalf && Exists(camera) && camera->get_hdr();
    else if (hdrMode == 1)
        hdr = true;
    return hdr && hdrTargetsSupported;
}

// ---- Bloom -------------------------------------------------------------------

void Bloom::TrxMore(trx::ClassBuilder<Bloom> builder)
{
    static constexpr char kMenu[] = "Image Effects/Bloom and Glow/Bloom";
    // blurPassCount is absent from this table because OnRenderImage clamps it itself.
    EffectAttributes<Bloom, kMenu>(builder, true, {{"blendPass", 0, 1}, {"flareBlurIterations", 0, kMaxFlareBlurIterations}});
}

// Runs for every image, before any material is touched. All four materials are required, even when
// flares are off, since the later steps use them without checking.
bool Bloom::PrepareResources()
{
    VerifyPlatformSupport(false);
    compositeMaterial = EnsureMaterial(compositeShader, compositeMaterial);
    flareMaterial = EnsureMaterial(flareShader, flareMaterial);
    blurMaterial = EnsureMaterial(blurShader, blurMaterial);
    thresholdMaterial = EnsureMaterial(thresholdShader, thresholdMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(compositeMaterial) && Exists(flareMaterial) && Exists(blurMaterial) && Exists(thresholdMaterial);
}

// Thresholds each channel separately, through pass 1. The float overload below writes the same
// property but draws with pass 0, so each call must set its threshold anew.
void Bloom::BrightPass(Color threshold, RenderTexture* from, RenderTexture* to)
{
    thresholdMaterial->SetColor(PropertyId(N::kThreshold), threshold);
    Graphics::Blit(from, to, thresholdMaterial, 1);
}

void Bloom::BrightPass(float threshold, RenderTexture* from, RenderTexture* to)
{
    thresholdMaterial->SetColor(PropertyId(N::kThreshold), Color{threshold, threshold, threshold, threshold});
    Graphics::Blit(from, to, thresholdMaterial, 0);
}

// Darkens with the mask texture if one is assigned. The two arguments may be the same texture, and
// the masked draw then takes a null source and pass 7, because a target should not be read while
// it is drawn to. Without a mask the image is copied, or left alone when it is already in place.
// It overwrites the composite material's colour buffer, which the caller must set again.
void Bloom::EdgeMask(RenderTexture* from, RenderTexture* to)
{
    if (Exists(flareEdgeMask))
    {
        compositeMaterial->SetTexture(PropertyId(N::kColorBuffer), flareEdgeMask);
        ExpectRestore(to);
        if (from == to)
            Graphics::Blit(nullptr, to, compositeMaterial, 7);
        else
            Graphics::Blit(from, to, compositeMaterial, 3);
    }
    else if (from != to)
    {
        ClearTarget(to);
        Graphics::Blit(from, to);
    }
}

void Bloom::ApplyFlareColors(RenderTexture* from, RenderTexture* to)
{
    SetFlareColors(flareMaterial, {flareTint0, flareTint1, flareTint2, flareTint3}, flareIntensity);
    ExpectRestore(to);
    Graphics::Blit(from, to, flareMaterial);
}

// Writes the same intensity property that the final blend uses, so the final value has to be set
// after this call.
void Bloom::AddOnto(float scale, RenderTexture* from, RenderTexture* to)
{
    compositeMaterial->SetFloat(PropertyId(N::kIntensity), scale);
    ExpectRestore(to);
    Graphics::Blit(from, to, compositeMaterial, 9);
}

void Bloom::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    hdrActive = BloomHdrActive(hdrMode, source, OwnCamera(), hdrTargetsSupported);
    const int32_t format = hdrActive ? kFormatHalf : kFormatDefault;
    // With HDR active the blend choice is ignored and pass 1 is used.
    const int32_t finalPass = hdrActive ? 1 : blendPass;
    const bool highQuality = chainQuality > 0;
    const int32_t w = source->get_width(), h = source->get_height();
    const float aspect = AspectOf(source);
    const int32_t offsets = PropertyId(N::kOffsets);

    RenderTexture* quarter = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
    RenderTexture* half = RenderTexture::GetTemporary(w / 2, h / 2, 0, format);
    // Low quality reaches quarter size with a plain copy and one filtered draw. High quality
    // filters at both reductions and once more at quarter size, which needs an extra temporary.
    // For 1920 by 1080 the sizes are 960 by 540 and 480 by 270.
    if (!highQuality)
    {
        Graphics::Blit(source, half);
        Graphics::Blit(half, quarter, compositeMaterial, 6);
    }
    else
    {
        Graphics::Blit(source, half, compositeMaterial, 2);
        RenderTexture* t = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
        Graphics::Blit(half, t, compositeMaterial, 2);
        Graphics::Blit(t, quarter, compositeMaterial, 6);
        RenderTexture::ReleaseTemporary(t);
    }
    RenderTexture::ReleaseTemporary(half);
    RenderTexture* bloom = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
    // The per-channel limit is colour times threshold: white at 0.5 gives 0.5 in all four
    // channels.
    BrightPass(Scaled(thresholdColor, brightThreshold), quarter, bloom);

    blurPassCount = std::clamp(blurPassCount, 1, kMaxBlurPasses);
    for (int32_t i = 0; i < blurPassCount; ++i)
    {
        // Each iteration reaches further: with a blurSpread of 2.5 the spreads are 2.5, 3.125,
        // 3.75 and so on.
        const float spread = (1.0f + float(i) * 0.25f) * blurSpread;
        RenderTexture* t = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
        blurMaterial->SetColor(offsets, Color{0.0f, spread * kSpreadUnit, 0.0f, 0.0f});
        Graphics::Blit(bloom, t, blurMaterial, 4);
        // The old buffer goes back to the pool before a new one is taken, so no more than two blur
        // buffers are held at a time. The variable bloom always names the live one, which is what
        // the final release relies on.
        RenderTexture::ReleaseTemporary(bloom);
        bloom = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
        blurMaterial->SetColor(offsets, Color{spread / aspect * kSpreadUnit, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(t, bloom, blurMaterial, 4);
        RenderTexture::ReleaseTemporary(t);
        if (!highQuality)
            continue;
        // In high quality, quarter collects the result of every iteration. The first replaces the
        // shrunken image it held until now, and later ones are drawn over it with pass 10, so its
        // contents must survive between iterations.
        if (i == 0)
        {
            ClearTarget(quarter);
            Graphics::Blit(bloom, quarter);
        }
        else
        {
            ExpectRestore(quarter);
            Graphics::Blit(bloom, quarter, compositeMaterial, 10);
        }
    }
    // The collected blurs become the bloom image, replacing the last iteration alone.
    if (highQuality)
    {
        ClearTarget(bloom);
        Graphics::Blit(quarter, bloom, compositeMaterial, 6);
    }

    // At the default intensity of 0 the whole flare stage is skipped. From here on quarter is only
    // scratch space, so FlareChain may overwrite it.
    if (flareIntensity > kFloatEpsilon)
        FlareChain(quarter, bloom, highQuality, aspect);

    // Both properties must be set after FlareChain: AddOnto leaves its own scale in the intensity,
    // and EdgeMask leaves the mask texture in the colour buffer.
    compositeMaterial->SetFloat(PropertyId(N::kIntensity), glowStrength);
    compositeMaterial->SetTexture(PropertyId(N::kColorBuffer), source);
    if (!highQuality)
    {
        BlitPass(bloom, destination, compositeMaterial, finalPass);
    }
    else
    {
        // High quality enlarges the bloom to half size before the final blend instead of going
        // straight from quarter size.
        RenderTexture* t = RenderTexture::GetTemporary(w / 2, h / 2, 0, format);
        Graphics::Blit(bloom, t);
        BlitPass(t, destination, compositeMaterial, finalPass);
        RenderTexture::ReleaseTemporary(t);
    }
    RenderTexture::ReleaseTemporary(quarter);
    RenderTexture::ReleaseTemporary(bloom);
}

// Derives flares from the finished bloom image and draws them back onto it, with quarter and one
// temporary as alternating buffers. Mode 0 gives tinted flares, mode 1 streaks, and other modes
// streaks that are also masked and tinted. The offsets property serves several blur passes, so it
// is rewritten before each draw that needs another value.
void Bloom::FlareChain(RenderTexture* quarter, RenderTexture* bloom, bool highQuality, float aspect)
{
    const int32_t offsets = PropertyId(N::kOffsets);
    const int32_t stretch = PropertyId(N::kStretchWidth);
    RenderTexture* flare = RenderTexture::GetTemporary(TextureWidth(bloom), TextureHeight(bloom), 0, Exists(bloom) ? bloom->get_format() : kFormatDefault);
    if (flareMode == 0)
    {
        BrightPass(flareThreshold, bloom, flare);
        if (highQuality)
        {
            const int32_t qh = TextureHeight(quarter), qw = TextureWidth(quarter);
            // One and a half texels of the quarter image: at 480 wide the horizontal offset is 1.5
            // / 480 = 0.003125. An empty dimension gives 0 instead of dividing by zero.
            blurMaterial->SetColor(offsets, Color{0.0f, qh > 0 ? 1.5f / float(qh) : 0.0f, 0.0f, 0.0f});
            ClearTarget(quarter);
            Graphics::Blit(flare, quarter, blurMaterial, 4);
            blurMaterial->SetColor(offsets, Color{qw > 0 ? 1.5f / float(qw) : 0.0f, 0.0f, 0.0f, 0.0f});
            ClearTarget(flare);
            Graphics::Blit(quarter, flare, blurMaterial, 4);
        }
        // Source and target are the same here, so with no mask texture this does nothing.
        EdgeMask(flare, flare);
        ApplyFlareColors(flare, bloom);
    }
    else
    {
        // The angle is in radians; 0 gives the direction (1, 0), a horizontal streak.
        const float x = std::cos(streakAngle), y = std::sin(streakAngle);
        blurMaterial->SetColor(offsets, Color{x, y, 0.0f, 0.0f});
        blurMaterial->SetColor(PropertyId(N::kThreshold), Color{flareThreshold, 1.0f, 0.0f, 0.0f});
        // The tint's alpha acts as a strength: with alpha 0.75 and intensity 1, a red of 0.4
        // becomes 0.3.
        blurMaterial->SetColor(PropertyId(N::kTintColor), Scaled(flareTint0, flareTint0.a * flareIntensity));
        blurMaterial->SetFloat(PropertyId(N::kSaturation), flareSaturation);
        // The streaks start from the blurred bright image: the flare buffer
        // is fresh from the pool and holds nothing of this frame.
        Discard(quarter);
        Graphics::Blit(bloom, quarter, blurMaterial, 2);
        Discard(flare);
        Graphics::Blit(quarter, flare, blurMaterial, 3);
        const float d = flareStretchWidth / aspect * kSpreadUnit;
        blurMaterial->SetColor(offsets, Color{x * d, y * d, 0.0f, 0.0f});
        // Three draws with the stretch doubled each time, 2.5, 5 and 10 at the default width,
        // lengthen the streak far more than three equal ones. Each reads the buffer the last one
        // wrote, and the result ends in quarter.
        blurMaterial->SetFloat(stretch, flareStretchWidth);
        Discard(quarter);
        Graphics::Blit(flare, quarter, blurMaterial, 1);
        blurMaterial->SetFloat(stretch, flareStretchWidth * 2.0f);
        Discard(flare);
        Graphics::Blit(quarter, flare, blurMaterial, 1);
        blurMaterial->SetFloat(stretch, flareStretchWidth * 4.0f);
        Discard(quarter);
        Graphics::Blit(flare, quarter, blurMaterial, 1);
        const int32_t iterations = flareBlurIterations;
        const float e = flareStretchWidth * 2.0f / aspect * kSpreadUnit;
        // Two draws per round bring the result back to quarter, so the code below can read it
        // there for any count, including 0.
        for (int32_t i = 0; i < iterations; ++i)
        {
            blurMaterial->SetColor(offsets, Color{x * e, y * e, 0.0f, 0.0f});
            Discard(flare);
            Graphics::Blit(quarter, flare, blurMaterial, 4);
            blurMaterial->SetColor(offsets, Color{x * e, y * e, 0.0f, 0.0f});
            Discard(quarter);
            Graphics::Blit(flare, quarter, blurMaterial, 4);
        }
        if (flareMode != 1)
        {
            EdgeMask(quarter, flare);
            ApplyFlareColors(flare, quarter);
        }
        AddOnto(1.0f, quarter, bloom);
    }
    RenderTexture::ReleaseTemporary(flare);
}

// ---- BloomOptimized ----------------------------------------------------------

void BloomOptimized::TrxMore(trx::ClassBuilder<BloomOptimized> builder)
{
    static constexpr char kMenu[] = "Image Effects/Bloom and Glow/Bloom (Optimized)";
    // Zero iterations are allowed here: the shrunken bright image is then blended without any
    // blur.
    EffectAttributes<BloomOptimized, kMenu>(builder, true, {{"blurPassCount", 0, kMaxBlurPasses}});
}

bool BloomOptimized::PrepareResources()
{
    VerifyPlatformSupport(false);
    bloomMaterial = EnsureMaterial(bloomShader, bloomMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(bloomMaterial);
}

// Frees the material this effect created; PrepareResources runs again before the next draw and
// sees to a new one.
void BloomOptimized::OnDisable()
{
    if (Exists(bloomMaterial))
        NorvaEngine::Object::DestroyImmediate(bloomMaterial);
}

void BloomOptimized::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    const bool high = resolutionMode != 0;
    // The two sizes differ by a factor of two, so the step is halved at quarter size to cover a
    // like share of the image.
    const float factor = high ? 1.0f : 0.5f;
    const int32_t divider = high ? 2 : 4;
    const int32_t parameter = PropertyId(N::kParameter);
    bloomMaterial->SetColor(parameter, Color{blurStep * factor, 0.0f, brightThreshold, glowStrength});
    source->set_filterMode(1);
    const int32_t w = source->get_width() / divider, h = source->get_height() / divider;
    const int32_t format = source->get_format();
    auto temporary = [&] {
        RenderTexture* t = RenderTexture::GetTemporary(w, h, 0, format);
        if (Exists(t))
            t->set_filterMode(1);
        return t;
    };
    RenderTexture* r = temporary();
    Graphics::Blit(source, r, bloomMaterial, 1);
    const int32_t passes = blurPassCount;
    // The variant selects a pair of passes, 2 and 3 or 4 and 5, one for each direction.
    const int32_t first = blurVariant != 0 ? 4 : 2;
    for (int32_t i = 0; i < passes; ++i)
    {
        // The step grows by a whole unit per iteration, not scaled by the factor: at quarter size
        // with a blurStep of 1 it runs 0.5, 1.5, 2.5. Threshold and strength are written again
        // because they share this property, and the final blend still reads it.
        bloomMaterial->SetColor(parameter, Color{blurStep * factor + float(i), 0.0f, brightThreshold, glowStrength});
        RenderTexture* t = temporary();
        BlitPass(r, t, bloomMaterial, first);
        RenderTexture::ReleaseTemporary(r);
        r = temporary();
        BlitPass(t, r, bloomMaterial, first + 1);
        RenderTexture::ReleaseTemporary(t);
    }
    bloomMaterial->SetTexture(PropertyId(N::kBloomTex), r);
    // The bloom texture is an input of this draw, so r is released only afterwards.
    Graphics::Blit(source, destination, bloomMaterial, 0);
    RenderTexture::ReleaseTemporary(r);
}

// ---- BloomAndFlares ----------------------------------------------------------

void BloomAndFlares::TrxMore(trx::ClassBuilder<BloomAndFlares> builder)
{
    static constexpr char kMenu[] = "Image Effects/Bloom and Glow/BloomAndFlares (3.5, Deprecated)";
    // blurPassCount has no lower bound here, as OnRenderImage raises it to 1 itself.
    EffectAttributes<BloomAndFlares, kMenu>(builder, true, {{"blendPass", 0, 1}, {"blurPassCount", kNoLowerBound, kMaxBlurPasses}, {"flareBlurIterations", 0, kMaxFlareBlurIterations}});
}

bool BloomAndFlares::PrepareResources()
{
    VerifyPlatformSupport(false);
    compositeMaterial = EnsureMaterial(compositeShader, compositeMaterial);
    flareMaterial = EnsureMaterial(flareShader, flareMaterial);
    edgeMaskMaterial = EnsureMaterial(edgeMaskShader, edgeMaskMaterial);
    blurMaterial = EnsureMaterial(blurShader, blurMaterial);
    addMaterial = EnsureMaterial(addShader, addMaterial);
    streakMaterial = EnsureMaterial(streakShader, streakMaterial);
    thresholdMaterial = EnsureMaterial(thresholdShader, thresholdMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(compositeMaterial) && Exists(flareMaterial) && Exists(edgeMaskMaterial) && Exists(blurMaterial) &&
           Exists(addMaterial) && Exists(streakMaterial) && Exists(thresholdMaterial);
}

// The second threshold component depends on hdrActive, which OnRenderImage must therefore settle
// before the first call. The weight applies to alpha: the main bright pass uses alphaWeight, the
// flare pass 0.
void BloomAndFlares::BrightPass(RenderTexture* from, RenderTexture* to, float value, float weight)
{
    thresholdMaterial->SetColor(PropertyId(N::kThreshold), Color{value, hdrActive ? 1.0f : StretchBelowOne(value), 0.0f, 0.0f});
    thresholdMaterial->SetFloat(PropertyId(N::kAlphaWeight), weight);
    Graphics::Blit(from, to, thresholdMaterial);
}

// An assigned mask texture takes precedence, and amount then has no effect. It also leaves the
// mask in the composite material's colour buffer. Unlike the version in Bloom, this one needs two
// different textures.
void BloomAndFlares::EdgeMask(RenderTexture* from, RenderTexture* to, float amount)
{
    if (Exists(flareEdgeMask))
    {
        compositeMaterial->SetTexture(PropertyId(N::kColorBuffer), flareEdgeMask);
        Graphics::Blit(from, to, compositeMaterial, 3);
    }
    else
    {
        edgeMaskMaterial->SetFloat(PropertyId(N::kMaskAmount), amount);
        Graphics::Blit(from, to, edgeMaskMaterial);
    }
}

void BloomAndFlares::ApplyFlareColors(RenderTexture* from, RenderTexture* to)
{
    SetFlareColors(flareMaterial, {flareTint0, flareTint1, flareTint2, flareTint3}, flareIntensity);
    Graphics::Blit(from, to, flareMaterial);
}

void BloomAndFlares::AddOnto(RenderTexture* from, RenderTexture* to, float scale)
{
    addMaterial->SetFloat(PropertyId(N::kIntensity), scale);
    Graphics::Blit(from, to, addMaterial);
}

void BloomAndFlares::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    hdrActive = BloomHdrActive(hdrMode, source, OwnCamera(), hdrTargetsSupported);
    const int32_t format = hdrActive ? kFormatHalf : kFormatDefault;
    const int32_t finalPass = hdrActive ? 1 : blendPass;
    const int32_t w = source->get_width(), h = source->get_height();
    const float aspect = AspectOf(source);
    const int32_t offsets = PropertyId(N::kOffsets);

    RenderTexture* half = RenderTexture::GetTemporary(w / 2, h / 2, 0, format);
    RenderTexture* last = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
    RenderTexture* bright = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
    RenderTexture* blur = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
    Graphics::Blit(source, half, compositeMaterial, 2);
    Graphics::Blit(half, last, compositeMaterial, 2);
    RenderTexture::ReleaseTemporary(half);
    BrightPass(last, bright, brightThreshold, alphaWeight);
    Discard(last);

    // At least one iteration is essential: last was just discarded and only the blur loop fills it
    // again with the bloom image.
    blurPassCount = std::clamp(blurPassCount, 1, kMaxBlurPasses);
    for (int32_t k = 0; k < blurPassCount; ++k)
    {
        const float spread = (1.0f + float(k) * 0.5f) * blurSpread;
        blurMaterial->SetColor(offsets, Color{0.0f, spread * kSpreadUnit, 0.0f, 0.0f});
        // The first iteration reads the bright pass, later ones the previous result, so last holds
        // the bloom after any count. With a blurSpread of 1.5 the spreads are 1.5, 2.25, 3.
        RenderTexture* from = k == 0 ? bright : last;
        Graphics::Blit(from, blur, blurMaterial);
        Discard(from);
        blurMaterial->SetColor(offsets, Color{spread / aspect * kSpreadUnit, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(blur, last, blurMaterial);
        Discard(blur);
    }

    if (flaresEnabled)
    {
        if (flareMode == 0)
        {
            BrightPass(last, blur, flareThreshold, 0.0f);
            Discard(last);
            EdgeMask(blur, bright, 0.975f);
            Discard(blur);
            ApplyFlareColors(bright, last);
        }
        else
        {
            streakMaterial->SetColor(PropertyId(N::kThreshold), Color{flareThreshold, StretchBelowOne(flareThreshold), 0.0f, 0.0f});
            streakMaterial->SetColor(PropertyId(N::kTintColor), Scaled(flareTint0, flareTint0.a * flareIntensity));
            Graphics::Blit(blur, bright, streakMaterial, 2);
            Discard(blur);
            Graphics::Blit(bright, blur, streakMaterial, 3);
            Discard(bright);
            streakMaterial->SetColor(offsets, Color{blurSpread / aspect * kSpreadUnit, 0.0f, 0.0f, 0.0f});
            const int32_t stretch = PropertyId(N::kStretchWidth);
            // Stretch widths double from draw to draw, 3.5, 7 and 14 at the default, and the
            // streak ends in bright.
            streakMaterial->SetFloat(stretch, flareStretchWidth);
            Graphics::Blit(blur, bright, streakMaterial, 1);
            Discard(blur);
            streakMaterial->SetFloat(stretch, flareStretchWidth * 2.0f);
            Graphics::Blit(bright, blur, streakMaterial, 1);
            Discard(bright);
            streakMaterial->SetFloat(stretch, flareStretchWidth * 4.0f);
            Graphics::Blit(blur, bright, streakMaterial, 1);
            Discard(blur);
            const int32_t iterations = flareBlurIterations;
            // These streaks run only horizontally, so the vertical part stays 0. A width of 3.5 at
            // 16:9 gives 7 / 1.78 / 512, about 0.0077 of the image.
            const Color along{flareStretchWidth * 2.0f / aspect * kSpreadUnit, 0.0f, 0.0f, 0.0f};
            for (int32_t i = 0; i < iterations; ++i)
            {
                blurMaterial->SetColor(offsets, along);
                Graphics::Blit(bright, blur, blurMaterial);
                Discard(bright);
                blurMaterial->SetColor(offsets, along);
                Graphics::Blit(blur, bright, blurMaterial);
                Discard(blur);
            }
            if (flareMode != 1)
            {
                EdgeMask(bright, blur, 1.0f);
                Discard(bright);
                ApplyFlareColors(blur, bright);
                Discard(blur);
            }
            // Uses addMaterial, so the composite material's intensity is untouched by the flares.
            AddOnto(bright, last, 1.0f);
        }
        Discard(bright);
    }

    compositeMaterial->SetFloat(PropertyId(N::kIntensity), glowStrength);
    // Set after the flare stage, because EdgeMask may have put the mask texture in this slot.
    compositeMaterial->SetTexture(PropertyId(N::kColorBuffer), source);
    BlitPass(last, destination, compositeMaterial, finalPass);
    RenderTexture::ReleaseTemporary(last);
    RenderTexture::ReleaseTemporary(bright);
    RenderTexture::ReleaseTemporary(blur);
}
} // namespace ImageEffects
