/*
 * Sharpens an image against its own blur, or stretches its contrast by a slowly followed
 * luminance. ContrastEnhance rebuilds its blurred copy every frame from temporaries.
 * ContrastStretch shrinks a luminance image to 1x1, lets Adapt combine it with the previous result
 * in one of two lasting textures, and applies the newer one to the source. Those textures are made
 * in OnEnable and destroyed in OnDisable along with the materials, which are made on first
 * request. Both effects copy the source unchanged when something they need is missing.
 */
#include "Libraries/ImageEffects/ContrastEffects.h"

#include <algorithm>
#include <cmath>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::ContrastEnhance)
TRX_DEFINE_CLASS(ImageEffects::ContrastStretch)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::RenderTexture;
using NorvaEngine::Shader;
namespace N = PropertyNames;

namespace
{
// Takes the material by reference, so the new one lands in the caller's field and later calls
// reuse it. With neither a material nor a shader it returns a plain nullptr, which lets
// MaterialsReady compare directly.
Material* HiddenMaterialOf(Shader* shader, Material*& material)
{
    if (!Exists(material) && Exists(shader))
    {
        material = trx::New<Material>();
        material->Construct(shader);
        material->set_hideFlags(kHideFlagsHiddenUnsaved);
    }
    return Exists(material) ? material : nullptr;
}
} // namespace

// ---- ContrastEnhance ---------------------------------------------------------

void ContrastEnhance::TrxMore(trx::ClassBuilder<ContrastEnhance> builder)
{
    static constexpr char kMenu[] = "Image Effects/Color Adjustments/Contrast Enhance (Unsharp Mask)";
    EffectAttributes<ContrastEnhance, kMenu>(builder, true, {});
}

// OnRenderImage calls this every frame and uses both materials unchecked afterwards, so true must
// mean that both exist.
bool ContrastEnhance::PrepareResources()
{
    VerifyPlatformSupport(false);
    compositeMaterial = EnsureMaterial(compositeShader, compositeMaterial);
    blurMaterial = EnsureMaterial(blurShader, blurMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(compositeMaterial) && Exists(blurMaterial);
}

// Halves the source twice, blurs vertically from a to b, then horizontally from b into a fresh a,
// and composites that with the source. Each temporary is released once the next has been drawn
// from it.
void ContrastEnhance::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    const int32_t w = source->get_width(), h = source->get_height();
    const int32_t offsets = PropertyId(N::kOffsets);
    RenderTexture* half = RenderTexture::GetTemporary(w / 2, h / 2, 0);
    Graphics::Blit(source, half);
    RenderTexture* a = RenderTexture::GetTemporary(w / 4, h / 4, 0);
    Graphics::Blit(half, a);
    RenderTexture::ReleaseTemporary(half);
    const int32_t quarterHeight = Exists(a) ? a->get_height() : 0;
    // The offset is blurStep texels as a fraction of the small copy: a source 1080 high gives 270
    // rows, so a step of 1 becomes 1/270, about 0.0037. A height of 0 gives no offset instead of a
    // division by zero.
    blurMaterial->SetColor(offsets, Color{0.0f, quarterHeight > 0 ? blurStep / float(quarterHeight) : 0.0f, 0.0f, 0.0f});
    RenderTexture* b = RenderTexture::GetTemporary(w / 4, h / 4, 0);
    Graphics::Blit(a, b, blurMaterial);
    RenderTexture::ReleaseTemporary(a);
    // The same material now blurs along x, so the offset must change between the two blits.
    blurMaterial->SetColor(offsets, Color{w / 4 > 0 ? blurStep / float(w / 4) : 0.0f, 0.0f, 0.0f, 0.0f});
    a = RenderTexture::GetTemporary(w / 4, h / 4, 0);
    Graphics::Blit(b, a, blurMaterial);
    RenderTexture::ReleaseTemporary(b);
    compositeMaterial->SetTexture(PropertyId(N::kBlurredTex), a);
    compositeMaterial->SetFloat(PropertyId(N::kIntensity), sharpenAmount);
    // The threshold shares the bloom cut's name, a vector: it rides in x.
    compositeMaterial->SetColor(PropertyId(N::kThreshold), Color{differenceThreshold, 0.0f, 0.0f, 0.0f});
    Graphics::Blit(source, destination, compositeMaterial);
    // The composite material reads this texture, so it can go back only after the final blit.
    RenderTexture::ReleaseTemporary(a);
}

// ---- ContrastStretch ---------------------------------------------------------

void ContrastStretch::TrxMore(trx::ClassBuilder<ContrastStretch> builder)
{
    static constexpr char kMenu[] = "Image Effects/Color Adjustments/Contrast Stretch";
    EffectAttributes<ContrastStretch, kMenu>(builder, false, {});
}

Material* ContrastStretch::LuminanceMaterial()
{
    return HiddenMaterialOf(luminanceShader, luminanceMaterial);
}

Material* ContrastStretch::ReduceMaterial()
{
    return HiddenMaterialOf(reduceShader, reduceMaterial);
}

Material* ContrastStretch::AdaptMaterial()
{
    return HiddenMaterialOf(adaptShader, adaptMaterial);
}

Material* ContrastStretch::ApplyMaterial()
{
    return HiddenMaterialOf(applyShader, applyMaterial);
}

// The getters create missing materials, so this check also prepares them. Once it returns true,
// OnRenderImage and Adapt use the materials and both texture slots without testing them again.
bool ContrastStretch::MaterialsReady()
{
    return LuminanceMaterial() != nullptr && ReduceMaterial() != nullptr && AdaptMaterial() != nullptr && ApplyMaterial() != nullptr &&
           adaptTextures != nullptr && adaptTextures->Length() == 2 && Exists((*adaptTextures)[0]) && Exists((*adaptTextures)[1]);
}

// The steps form a chain through all four shaders, so a single unusable one turns the whole
// component off.
void ContrastStretch::Start()
{
    if (!NorvaEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // A missing shader counts as unsupported.
    for (Shader* shader : {adaptShader, applyShader, luminanceShader, reduceShader})
        if (!Exists(shader) || !shader->get_isSupported())
        {
            set_enabled(false);
            return;
        }
}

void ContrastStretch::OnEnable()
{
    // Textures that still exist are kept and only the missing slots are filled. One pixel is
    // enough, since each holds the result for the whole image.
    if (adaptTextures == nullptr || adaptTextures->Length() != 2)
        adaptTextures = trx::Array<RenderTexture*>::New(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        if (Exists((*adaptTextures)[i]))
            continue;
        auto* texture = trx::New<RenderTexture>();
        texture->Construct(1, 1, 0);
        texture->set_hideFlags(kHideFlagsHiddenUnsaved);
        (*adaptTextures)[i] = texture;
    }
}

void ContrastStretch::OnDisable()
{
    // Clearing each slot makes the next OnEnable create a new texture for it.
    if (adaptTextures != nullptr)
        for (int32_t i = 0; i < adaptTextures->Length(); ++i)
        {
            if (Exists((*adaptTextures)[i]))
                NorvaEngine::Object::DestroyImmediate((*adaptTextures)[i]);
            (*adaptTextures)[i] = nullptr;
        }
    // The material fields keep their old pointers; HiddenMaterialOf tests them with Exists before
    // reuse.
    for (Material* material : {luminanceMaterial, reduceMaterial, adaptMaterial, applyMaterial})
        if (Exists(material))
            NorvaEngine::Object::DestroyImmediate(material);
}

// Treats adaptRate as a step per 1/30 second and converts it to the frame's length. At 0.02, a
// frame of 1/30 s gives 1 - 0.98 = 0.02, and one of 1/60 s gives 1 - 0.98^0.5, about 0.01005, so
// two short frames add up to one long one. At 1/120 s the raw 0.005 is raised to the floor of
// 0.01, so very short frames adapt faster than the rate asks.
float ContrastStretch::AdaptStep(float frameTime)
{
    const float step = 1.0f - std::pow(1.0f - adaptRate, 30.0f * frameTime);
    // NaN (a rate above 1 with a fractional power) takes the full step.
    return std::isnan(step) ? 1.0f : std::clamp(step, 0.01f, 1.0f);
}

void ContrastStretch::Adapt(NorvaEngine::Texture* luminance)
{
    // The two textures swap roles on each call, 0 to 1 and back, because the result cannot be read
    // and written in the same texture. The mask keeps the index at 0 or 1.
    const int32_t previous = currentAdaptIndex & 1;
    currentAdaptIndex = (previous + 1) % 2;
    Material* material = AdaptMaterial();
    material->SetTexture(PropertyId(N::kCurTex), luminance);
    material->SetColor(PropertyId(N::kAdaptParams), Color{AdaptStep(NorvaEngine::Time::get_deltaTime()), lowerLimit, upperLimit, 0.0f});
    RenderTexture* target = (*adaptTextures)[currentAdaptIndex];
    Graphics::SetRenderTarget(target);
    NorvaEngine::GL::Clear(false, true, Color{0.0f, 0.0f, 0.0f, 0.0f});
    Graphics::Blit((*adaptTextures)[previous], target, material);
}

void ContrastStretch::Awake()
{
    KeepStoredRanges(this);
}

void ContrastStretch::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!MaterialsReady())
    {
        Graphics::Blit(source, destination);
        return;
    }
    RenderTexture* l = RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0);
    Graphics::Blit(source, l, LuminanceMaterial());
    // Halving each side down to 1 takes at most 31 steps a side.
    while (Exists(l) && (l->get_width() > 1 || l->get_height() > 1))
    {
        // The shorter side stays at 1 while the longer one goes on halving, so no size reaches 0.
        // A 1920x1080 image takes ten steps: 960x540, 480x270 and so on down to 3x2 and 1x1.
        RenderTexture* n = RenderTexture::GetTemporary(std::max(1, l->get_width() / 2), std::max(1, l->get_height() / 2), 0);
        Graphics::Blit(l, n, ReduceMaterial());
        RenderTexture::ReleaseTemporary(l);
        l = n;
    }
    // Adapt moves currentAdaptIndex to the slot it writes, so it must run before that slot is
    // bound below.
    Adapt(l);
    ApplyMaterial()->SetTexture(PropertyId(N::kAdaptTex), (*adaptTextures)[currentAdaptIndex]);
    Graphics::Blit(source, destination, ApplyMaterial());
    RenderTexture::ReleaseTemporary(l);
}
} // namespace ImageEffects
