/*
 * Changes the colours of the image through curves, a 3D lookup texture or a ramp texture.
 * ColorCorrectionCurves bakes its curves into small textures on the first successful render after
 * Start, then blits with the plain or the depth material, with an optional second blit for a key
 * colour. ColorCorrectionLookup holds a cube, built as an identity or unpacked from a strip by
 * ImportStrip, and recognises its own cubes by their hide flags. Both copy the source unchanged
 * when their resources are lacking.
 */
#include "Libraries/ImageEffects/ColorCorrection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

TRX_DEFINE_CLASS(ImageEffects::ColorCorrectionCurves)
TRX_DEFINE_CLASS(ImageEffects::ColorCorrectionLookup)
TRX_DEFINE_CLASS(ImageEffects::ColorCorrectionRamp)

namespace ImageEffects
{
using NorvaEngine::AnimationCurve;
using NorvaEngine::Color;
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::RenderTexture;
using NorvaEngine::Texture2D;
using NorvaEngine::Texture3D;
namespace N = PropertyNames;

namespace
{
constexpr int32_t kFormatRgba32 = 5;
// Strips beyond this many slices would make a lookup of more than 256^3.
constexpr int32_t kLargestLookup = 256;

// Takes the field by reference, so a curve made here is stored in its owner and made only once.
// The keys (0, 0) and (1, 1) keep both ends of the range where they are.
AnimationCurve* DefaultCurve(AnimationCurve*& curve)
{
    if (curve == nullptr)
    {
        auto* keys = trx::Array<NorvaEngine::Keyframe>::New(2);
        (*keys)[0] = NorvaEngine::Keyframe::Make(0.0f, 0.0f);
        (*keys)[1] = NorvaEngine::Keyframe::Make(1.0f, 1.0f);
        curve = trx::New<AnimationCurve>();
        curve->Construct(keys);
    }
    return curve;
}

Texture2D* CurveTexture(Texture2D* texture, int32_t height)
{
    // An existing texture is kept whatever its height; the height matters only when one is made.
    if (Exists(texture))
        return texture;
    auto* made = trx::New<Texture2D>();
    made->Construct(256, height, kFormatRgba32, false, true);
    return made;
}

void Grey(Texture2D* texture, int32_t x, int32_t y, float v)
{
    // The same value goes into red, green and blue, so any of these channels yields the curve.
    texture->SetPixel(x, y, Color{v, v, v, 1.0f});
}

float Clamped(AnimationCurve* curve, float t)
{
    // A curve can leave the range 0 to 1 between its keys, as steep tangents make it overshoot;
    // the textures take values within it.
    return std::clamp(curve->Evaluate(t), 0.0f, 1.0f);
}
} // namespace

// ---- ColorCorrectionCurves ---------------------------------------------------

void ColorCorrectionCurves::TrxMore(trx::ClassBuilder<ColorCorrectionCurves> builder)
{
    static constexpr char kMenu[] = "Image Effects/Color Adjustments/Color Correction (Curves, Saturation)";
    EffectAttributes<ColorCorrectionCurves, kMenu>(builder, true, {});
}

bool ColorCorrectionCurves::PrepareResources()
{
    VerifyPlatformSupport(curveMode == 1);
    curvesMaterial = EnsureMaterial(curvesShader, curvesMaterial);
    depthCurvesMaterial = EnsureMaterial(depthCurvesShader, depthCurvesMaterial);
    selectiveMaterial = EnsureMaterial(selectiveShader, selectiveMaterial);
    channelTexture = CurveTexture(channelTexture, 4);
    depthChannelTexture = CurveTexture(depthChannelTexture, 4);
    depthBlendTexture = CurveTexture(depthBlendTexture, 1);
    // The loop uses the textures without a test because CurveTexture returns an existing or a new
    // one.
    for (Texture2D* texture : {channelTexture, depthChannelTexture, depthBlendTexture})
    {
        texture->set_hideFlags(kHideFlagsUnsaved);
        texture->set_wrapMode(1);
    }
    if (!supported)
        WarnDisabled();
    // All three materials are required, even with depthCorrection and selectiveEnabled off, so one
    // missing shader turns the whole effect into a plain copy.
    return supported && Exists(curvesMaterial) && Exists(depthCurvesMaterial) && Exists(selectiveMaterial);
}

void ColorCorrectionCurves::Start()
{
    PrepareResources();
    // The curves are not baked here; the first render that gets past PrepareResources does it.
    rebuildPending = true;
}

void ColorCorrectionCurves::RebuildTextures()
{
    // The textures must exist before the loop writes to them, so this runs first even when called
    // from elsewhere than a render.
    PrepareResources();
    AnimationCurve* red = DefaultCurve(redCurve);
    AnimationCurve* green = DefaultCurve(greenCurve);
    AnimationCurve* blue = DefaultCurve(blueCurve);
    AnimationCurve* blend = DefaultCurve(depthBlendCurve);
    AnimationCurve* depthRed = DefaultCurve(depthRedCurve);
    AnimationCurve* depthGreen = DefaultCurve(depthGreenCurve);
    AnimationCurve* depthBlue = DefaultCurve(depthBlueCurve);
    // 256 steps of 1/255 in single precision: t ends just above 1.
    for (float t = 0.0f; t <= 1.0f; t += 0.003921569f)
    {
        // Rounds down to a texel: t = 0.5 gives 127.5 and so column 127.
        const int32_t column = int32_t(std::floor(t * 255.0f));
        // Rows 0, 1 and 2 hold red, green and blue in both channel textures, while the blend curve
        // has a texture with a single row.
        Grey(channelTexture, column, 0, Clamped(red, t));
        Grey(channelTexture, column, 1, Clamped(green, t));
        Grey(channelTexture, column, 2, Clamped(blue, t));
        Grey(depthBlendTexture, column, 0, Clamped(blend, t));
        Grey(depthChannelTexture, column, 0, Clamped(depthRed, t));
        Grey(depthChannelTexture, column, 1, Clamped(depthGreen, t));
        Grey(depthChannelTexture, column, 2, Clamped(depthBlue, t));
    }
    // Applied once per texture after the loop, when all its pixels are written, rather than for
    // each column.
    channelTexture->Apply();
    depthChannelTexture->Apply();
    depthBlendTexture->Apply();
}

void ColorCorrectionCurves::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Comes after the resource check, so a rebuild stays pending for as long as the resources are
    // missing.
    if (rebuildPending)
    {
        RebuildTextures();
        rebuildPending = false;
    }
    if (depthCorrection)
    {
        NorvaEngine::Camera* camera = OwnCamera();
        if (Exists(camera))
            camera->set_depthTextureMode(camera->get_depthTextureMode() | 1);
    }
    RenderTexture* target = destination;
    // The key-colour blit reads the result of the first one, so that result needs a texture of its
    // own; without it the first blit writes straight to the destination.
    if (selectiveEnabled)
        target = RenderTexture::GetTemporary(source->get_width(), source->get_height());
    Material* material = curvesMaterial;
    if (depthCorrection)
    {
        material = depthCurvesMaterial;
        material->SetTexture(PropertyId(N::kDepthBlendTex), depthBlendTexture);
        material->SetTexture(PropertyId(N::kDepthCurveTex), depthChannelTexture);
    }
    material->SetTexture(PropertyId(N::kCurveTex), channelTexture);
    // Both materials take the channel texture and the saturation; only the depth one gets the two
    // textures above as well.
    material->SetFloat(PropertyId(N::kSaturation), saturationAmount);
    Graphics::Blit(source, target, material);
    if (selectiveEnabled)
    {
        selectiveMaterial->SetColor(PropertyId(N::kSelectColor), keyColor);
        selectiveMaterial->SetColor(PropertyId(N::kTargetColor), replacementColor);
        Graphics::Blit(target, destination, selectiveMaterial);
        // Here target is the temporary taken above, never the caller's destination, and its last
        // read is done.
        RenderTexture::ReleaseTemporary(target);
    }
}

// ---- ColorCorrectionLookup ---------------------------------------------------

void ColorCorrectionLookup::TrxMore(trx::ClassBuilder<ColorCorrectionLookup> builder)
{
    static constexpr char kMenu[] = "Image Effects/Color Adjustments/Color Correction (3D Lookup Texture)";
    EffectAttributes<ColorCorrectionLookup, kMenu>(builder, true, {});
}

bool ColorCorrectionLookup::PrepareResources()
{
    VerifyPlatformSupport(false);
    lookupMaterial = EnsureMaterial(lookupShader, lookupMaterial);
    // Missing 3D textures cause the warning but do not change the result below, so OnRenderImage
    // tests for them itself.
    if (!supported || !NorvaEngine::SystemInfo::get_supports3DTextures())
        WarnDisabled();
    return supported && Exists(lookupMaterial);
}

void ColorCorrectionLookup::DropOwnLookup()
{
    // The hide flags mark cubes made by ReplaceLookup, which are destroyed. A texture assigned
    // from elsewhere with other flags is only let go, as this class does not own it.
    if (Exists(lookupTexture) && lookupTexture->get_hideFlags() == kHideFlagsUnsaved)
        NorvaEngine::Object::DestroyImmediate(lookupTexture);
    lookupTexture = nullptr;
}

void ColorCorrectionLookup::ReplaceLookup(int32_t size, trx::Array<Color>* colors)
{
    // The old cube goes before the field is overwritten; otherwise nothing here could destroy it
    // later.
    DropOwnLookup();
    lookupTexture = trx::New<Texture3D>();
    lookupTexture->Construct(size, size, size, kFormatRgba32, false);
    lookupTexture->set_hideFlags(kHideFlagsUnsaved);
    lookupTexture->SetPixels(colors);
    lookupTexture->Apply();
}

void ColorCorrectionLookup::BuildIdentityLookup()
{
    const int32_t n = kIdentitySize;
    auto* colors = trx::Array<Color>::New(n * n * n);
    // Red varies fastest, then green, then blue. The factor is one fifteenth, so index 3 stands
    // for 0.2 and index 15 for 1, and each entry holds its own coordinates as a colour.
    for (int32_t b = 0; b < n; ++b)
        for (int32_t g = 0; g < n; ++g)
            for (int32_t r = 0; r < n; ++r)
                (*colors)[r + n * g + n * n * b] = Color{float(r) * 0.06666667f, float(g) * 0.06666667f, float(b) * 0.06666667f, 1.0f};
    ReplaceLookup(n, colors);
    lookupSource = trx::String::FromUtf8("");
}

bool ColorCorrectionLookup::IsValidStrip(Texture2D* strip)
{
    if (!Exists(strip))
        return false;
    // The rounding lets some inexact widths through: 256 x 16 passes, but so does 300 x 17, since
    // the root of 300 is about 17.3. ImportStrip therefore also compares the width with the exact
    // square.
    return strip->get_height() == int32_t(std::floor(std::sqrt(float(strip->get_width()))));
}

void ColorCorrectionLookup::ImportStrip(Texture2D* strip, trx::String* path)
{
    if (!Exists(strip))
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("A colour lookup needs a strip texture to be made from"));
        return;
    }
    // The upper limit is tested before n * n is computed, so a huge height cannot overflow it. At
    // the limit of 256 the cube has 16777216 entries, which still fits an int32_t.
    const int32_t n = strip->get_height();
    // A strip whose width is not its height squared cannot hold n slices of
    // n x n: the lookup it was made from stays.
    const bool sized = n >= 2 && n <= kLargestLookup && strip->get_width() == n * n;
    if (!IsValidStrip(strip) || !sized)
    {
        trx::String* name = strip->get_name();
        NorvaEngine::Debug::LogWarning(trx::String::FromUtf8("The texture " + (name != nullptr ? name->ToUtf8() : std::string()) +
                                                             " is not a colour lookup strip: it must be n slices of n x n side by side"));
        lookupSource = trx::String::FromUtf8("");
        return;
    }
    trx::Array<Color>* src = strip->GetPixels();
    // Too few pixels end the import with both the current lookup and its recorded source
    // untouched.
    if (src == nullptr || src->Length() < n * n * n)
        return;
    auto* dst = trx::Array<Color>::New(n * n * n);
    // Slices lie side by side, so blue picks the slice and red the column in it, while green
    // counts rows from the opposite end. For n = 2, the entry r = 1, g = 0, b = 1 goes to index 5
    // and is read from column 3 of row 1, index 7.
    for (int32_t b = 0; b < n; ++b)
        for (int32_t g = 0; g < n; ++g)
            for (int32_t r = 0; r < n; ++r)
                (*dst)[r + n * g + n * n * b] = (*src)[(b * n + r) + (n - 1 - g) * n * n];
    // The old cube is dropped only here, once the new colours are complete.
    ReplaceLookup(n, dst);
    lookupSource = path;
}

void ColorCorrectionLookup::OnDisable()
{
    // Only the material goes; the lookup survives until OnDestroy, so an imported strip is still
    // there when the effect is enabled again.
    if (Exists(lookupMaterial))
        NorvaEngine::Object::DestroyImmediate(lookupMaterial);
    lookupMaterial = nullptr;
}

void ColorCorrectionLookup::OnDestroy()
{
    DropOwnLookup();
}

void ColorCorrectionLookup::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources() || !NorvaEngine::SystemInfo::get_supports3DTextures())
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Guarantees a cube for the lines below, which read its width and divide by it.
    if (!Exists(lookupTexture))
        BuildIdentityLookup();
    const float size = float(lookupTexture->get_width());
    lookupTexture->set_wrapMode(1);
    // Scale and offset map 0 and 1 to the centres of the first and last texels. For size 16 they
    // are 0.9375 and 0.03125, so the coordinates run from 0.03125 to 0.96875.
    lookupMaterial->SetFloat(PropertyId(N::kLookupScale), (size - 1.0f) / size);
    lookupMaterial->SetFloat(PropertyId(N::kLookupOffset), 1.0f / (2.0f * size));
    lookupMaterial->SetTexture(PropertyId(N::kClutTex), lookupTexture);
    const int32_t pass = NorvaEngine::QualitySettings::get_activeColorSpace() == 1 ? 1 : 0;
    BlitPass(source, destination, lookupMaterial, pass);
}

// ---- ColorCorrectionRamp -----------------------------------------------------

void ColorCorrectionRamp::TrxMore(trx::ClassBuilder<ColorCorrectionRamp> builder)
{
    static constexpr char kMenu[] = "Image Effects/Color Adjustments/Color Correction (Ramp)";
    EffectAttributes<ColorCorrectionRamp, kMenu>(builder, true, {});
}

void ColorCorrectionRamp::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    // This must come first: the material fetched below is used without a test of its own.
    if (CopiedWithoutShader(source, destination))
        return;
    Material* material = EffectMaterial();
    material->SetTexture(PropertyId(N::kRampTex), rampTexture);
    Graphics::Blit(source, destination, material);
}
} // namespace ImageEffects
