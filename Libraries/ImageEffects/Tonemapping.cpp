/*
 * Maps a rendered frame to displayable range with one of seven operators, chosen afresh on each
 * call of OnRenderImage. PrepareResources comes first, since the material, and for operator 1 the
 * curve texture, may not exist yet; if it fails, the image is copied unchanged. Operators 0 to 4
 * set their shader values and draw in a single pass. The rest go to Adaptive, which shrinks the
 * frame's luminance to one texel and carries it from frame to frame in luminanceTexture. OnDisable
 * drops these objects, and the next frame builds them again.
 */
#include "Libraries/ImageEffects/Tonemapping.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

TRX_DEFINE_CLASS(ImageEffects::Tonemapping)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::Graphics;
using NorvaEngine::RenderTexture;
namespace N = PropertyNames;

namespace
{
constexpr int32_t kFormatHalf4 = 2;
constexpr int32_t kFormatHalf2 = 13;
// A reduction chain of a 2^30 square at most.
constexpr int32_t kMaxReductionSteps = 30;
} // namespace

// OnRenderImage is registered by hand because it carries an attribute marking its output as low
// dynamic range; the header's TRX_METHODS list therefore leaves it out.
void Tonemapping::TrxMore(trx::ClassBuilder<Tonemapping> builder)
{
    static constexpr char kMenu[] = "Image Effects/Color Adjustments/Tonemapping";
    EffectAttributes<Tonemapping, kMenu>(builder, true, {{"toneOperator", 0, kLastOperator}, {"adaptiveSize", kMinAdaptiveSize, kMaxAdaptiveSize}});
    builder.Method("OnRenderImage", &Tonemapping::OnRenderImage, trx::kMethodPublic,
                   {trx::AttributeUse(trx::ClassOf<NorvaEngine::ImageEffectTransformsToLDR>())});
}


bool Tonemapping::PrepareResources()
{
    VerifyPlatformSupport(false, true);
    toneMaterial = EnsureMaterial(toneShader, toneMaterial);
    // Made for operator 1 alone, and tested each frame, so switching to that operator at run time
    // or losing the texture is made good on the next image.
    if (!Exists(curveTexture) && toneOperator == 1)
    {
        curveTexture = trx::New<NorvaEngine::Texture2D>();
        curveTexture->Construct(256, 1, 5, false, true);
        curveTexture->set_filterMode(1);
        curveTexture->set_wrapMode(1);
        curveTexture->set_hideFlags(kHideFlagsUnsaved);
    }
    if (!supported)
        WarnDisabled();
    return supported && Exists(toneMaterial);
}

// Bakes the curve into the 256x1 texture and returns the factor that turns an input value into a
// texture coordinate. With a last key at time 2, the texel for b near 0.5 holds the curve at time
// 1, and the result is 0.5.
float Tonemapping::BuildCurveTexture()
{
    if (toneCurve == nullptr || toneCurve->get_length() == 0)
    {
        // A missing or empty curve is replaced in the field itself, so the straight line from (0,
        // 0) to (2, 1) stays in use on later frames.
        auto* keys = trx::Array<NorvaEngine::Keyframe>::New(2);
        (*keys)[0] = NorvaEngine::Keyframe::Make(0.0f, 0.0f);
        (*keys)[1] = NorvaEngine::Keyframe::Make(2.0f, 1.0f);
        toneCurve = trx::New<NorvaEngine::AnimationCurve>();
        toneCurve->Construct(keys);
    }
    const int32_t keys = toneCurve->get_length();
    float range = keys > 0 ? toneCurve->get_Item(keys - 1).get_time() : 1.0f;
    // A last key at time 0 (or before) has no range to spread over.
    if (!(range > 0.0f) || !std::isfinite(range))
        range = 1.0f;
    if (Exists(curveTexture))
    {
        for (float b = 0.0f; b <= 1.0f; b += 0.003921569f)
        {
            const float c = toneCurve->Evaluate(b * range);
            curveTexture->SetPixel(int32_t(std::floor(b * 255.0f)), 0, Color{c, c, c, 1.0f});
        }
        curveTexture->Apply();
    }
    return 1.0f / range;
}

// Answers true just when it made the texture, which tells Adaptive that there is no earlier
// luminance to adapt from. It also settles luminanceFormat, so it has to run before the
// temporaries of that format are taken.
bool Tonemapping::CreateLuminanceTexture()
{
    if (Exists(luminanceTexture))
        return false;
    luminanceFormat = NorvaEngine::SystemInfo::SupportsRenderTextureFormat(kFormatHalf2) ? kFormatHalf2 : kFormatHalf4;
    luminanceTexture = trx::New<RenderTexture>();
    luminanceTexture->Construct(1, 1, 0, luminanceFormat);
    luminanceTexture->set_hideFlags(kHideFlagsUnsaved);
    return true;
}

void Tonemapping::OnDisable()
{
    if (Exists(luminanceTexture))
        NorvaEngine::Object::DestroyImmediate(luminanceTexture);
    // Cleared so that the next enabled frame creates a new texture and starts adaption afresh
    // instead of from a stale value.
    luminanceTexture = nullptr;
    if (Exists(toneMaterial))
        NorvaEngine::Object::DestroyImmediate(toneMaterial);
    toneMaterial = nullptr;
    if (Exists(curveTexture))
        NorvaEngine::Object::DestroyImmediate(curveTexture);
    curveTexture = nullptr;
}

void Tonemapping::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Written back to the field: a zero or negative exposure becomes 0.001 for later frames too.
    exposure = std::max(exposure, 0.001f);
    const int32_t exposureId = PropertyId(N::kExposureAdjustment);
    switch (toneOperator)
    {
        case 0:
            toneMaterial->SetFloat(exposureId, exposure);
            Graphics::Blit(source, destination, toneMaterial, 6);
            return;
        case 1:
            toneMaterial->SetFloat(PropertyId(N::kRangeScale), BuildCurveTexture());
            toneMaterial->SetTexture(PropertyId(N::kToneCurve), curveTexture);
            Graphics::Blit(source, destination, toneMaterial, 4);
            return;
        case 2:
            toneMaterial->SetFloat(exposureId, exposure);
            Graphics::Blit(source, destination, toneMaterial, 5);
            return;
        case 3:
            toneMaterial->SetFloat(exposureId, exposure);
            Graphics::Blit(source, destination, toneMaterial, 8);
            return;
        case 4:
            toneMaterial->SetFloat(exposureId, exposure * 0.5f);
            Graphics::Blit(source, destination, toneMaterial, 7);
            return;
        // Takes 5 and 6, and also a number outside the known operators, which Adaptive reports and
        // answers with a plain copy.
        default:
            Adaptive(source, destination);
            return;
    }
}

void Tonemapping::Adaptive(RenderTexture* source, RenderTexture* destination)
{
    const bool fresh = CreateLuminanceTexture();
    // Below 2 there is nothing to reduce to; a script's write past the
    // stored range costs what the range's end does, and above the device's
    // largest render texture the square could not be made.
    const int32_t largest = std::clamp(NorvaEngine::SystemInfo::get_maxRenderTextureSize(), kMinAdaptiveSize, kMaxAdaptiveSize);
    // The bounds stay in order because largest is itself never below kMinAdaptiveSize, as
    // std::clamp requires. On a device limited to 512, a size of 1024 is stored back as 512.
    adaptiveSize = std::clamp(adaptiveSize, kMinAdaptiveSize, largest);
    RenderTexture* square = RenderTexture::GetTemporary(adaptiveSize, adaptiveSize, 0, luminanceFormat);
    // The log luminance is taken from the source's three channels: the
    // square may keep only two, and a copy into it first would weigh a blue
    // scene as dark.
    Graphics::Blit(source, square, toneMaterial, 1);
    const int32_t side = Exists(square) ? square->get_width() : adaptiveSize;
    // Number of halvings down to one texel, at least 1 so that steps[0] and steps[n - 1] exist. A
    // side of 300 gives 8: 150, 75, 37, 18, 9, 4, 2, 1.
    const int32_t n = std::clamp(int32_t(NorvaEngine::Mathf::Log(float(side), 2.0f)), 1, kMaxReductionSteps);
    RenderTexture* steps[kMaxReductionSteps] = {};
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t s = std::max(1, side >> (i + 1));
        steps[i] = RenderTexture::GetTemporary(s, s, 0, luminanceFormat);
    }
    Graphics::Blit(square, steps[0]);
    // Operator 6 reduces with its own shader pass, while 5 relies on the plain copy between sizes.
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        if (toneOperator == 6)
            Graphics::Blit(steps[i], steps[i + 1], toneMaterial, 9);
        else if (toneOperator == 5)
            Graphics::Blit(steps[i], steps[i + 1]);
    }
    RenderTexture* lum = steps[n - 1];
    adaptionRate = std::max(0.001f, adaptionRate);
    toneMaterial->SetFloat(PropertyId(N::kAdaptionSpeed), adaptionRate);
    // The texture's content from the last frame is wanted here, so drawing over it without a clear
    // is intended.
    luminanceTexture->MarkRestoreExpected();
    // Pass 3 is for a texture made this frame, which holds nothing to adapt from; later frames use
    // pass 2.
    BlitPass(lum, luminanceTexture, toneMaterial, fresh ? 3 : 2);
    middleGreyLevel = std::max(0.001f, middleGreyLevel);
    // The white level travels squared in the fourth component: 2 is sent as 4.
    toneMaterial->SetColor(PropertyId(N::kHdrParams), Color{middleGreyLevel, middleGreyLevel, middleGreyLevel, whiteLevel * whiteLevel});
    toneMaterial->SetTexture(PropertyId(N::kSmallTex), luminanceTexture);
    if (toneOperator == 6)
        Graphics::Blit(source, destination, toneMaterial, 10);
    else if (toneOperator == 5)
        Graphics::Blit(source, destination, toneMaterial, 0);
    else
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("Tonemapping has no operator " + std::to_string(toneOperator) + ": the image is copied"));
        Graphics::Blit(source, destination);
    }
    for (int32_t i = 0; i < n; ++i)
        RenderTexture::ReleaseTemporary(steps[i]);
    RenderTexture::ReleaseTemporary(square);
}
} // namespace ImageEffects
