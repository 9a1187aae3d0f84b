/*
 * Softens the camera image in two ways. Blur shrinks it to a quarter of its width and height, then
 * runs four-tap blits with growing offsets between two temporary textures, using one static
 * material shared by its instances. BlurOptimized shrinks by a power of two and runs a pair of
 * shader passes per iteration with a material of its own. Both render methods bring their settings
 * into range first, copy the image unchanged when no material is available, and give each
 * temporary back after its last read.
 */
#include "Libraries/ImageEffects/BlurEffects.h"

#include <algorithm>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::Blur)
TRX_DEFINE_CLASS(ImageEffects::BlurOptimized)

namespace ImageEffects
{
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::RenderTexture;
using NorvaEngine::Vector2;

Material* Blur::sharedBlurMaterial = nullptr;

namespace
{
void MultiTap(RenderTexture* source, RenderTexture* destination, Material* material, float offset)
{
    // The taps are the corners of a square centred on the pixel: an offset of 1.1 gives (-1.1,
    // -1.1), (-1.1, 1.1), (1.1, 1.1) and (1.1, -1.1).
    auto* offsets = trx::Array<Vector2>::New(4);
    (*offsets)[0] = {-offset, -offset};
    (*offsets)[1] = {-offset, offset};
    (*offsets)[2] = {offset, offset};
    (*offsets)[3] = {offset, -offset};
    Graphics::BlitMultiTap(source, destination, material, offsets);
}
// A size of 0 gets what the pool gives, which may be none.
void Bilinear(RenderTexture* texture)
{
    if (Exists(texture))
        texture->set_filterMode(1);
}
} // namespace

void Blur::TrxMore(trx::ClassBuilder<Blur> builder)
{
    static constexpr char kMenu[] = "Image Effects/Blur/Blur";
    EffectAttributes<Blur, kMenu>(builder, false, {{"tapPasses", 0, kMaxTapPasses}, {"tapSpreadStep", 0, kLargestBlurScale}});
    builder.StaticField("sharedBlurMaterial", &Blur::sharedBlurMaterial, trx::kFieldPrivate);
}

void Blur::Awake()
{
    KeepStoredRanges(this);
}

Material* Blur::SharedMaterial()
{
    // Made on first use, and again after an instance's OnDisable has destroyed it. While it
    // exists, the caller's own tapShader plays no part. Callers must test the result with Exists,
    // since a missing shader leaves nothing to build from.
    if (!Exists(sharedBlurMaterial) && Exists(tapShader))
    {
        sharedBlurMaterial = trx::New<Material>();
        sharedBlurMaterial->Construct(tapShader);
        sharedBlurMaterial->set_hideFlags(kHideFlagsUnsaved);
    }
    return sharedBlurMaterial;
}

void Blur::SpreadTaps(RenderTexture* source, RenderTexture* destination, int32_t iteration)
{
    // With the default step of 0.6, iterations 0, 1 and 2 use offsets 0.5, 1.1 and 1.7, so later
    // passes reach further.
    MultiTap(source, destination, SharedMaterial(), 0.5f + float(iteration) * tapSpreadStep);
}

void Blur::QuarterTaps(RenderTexture* source, RenderTexture* destination)
{
    MultiTap(source, destination, SharedMaterial(), 1.0f);
}

void Blur::Start()
{
    if (!NorvaEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // The shared material may come from another instance's shader, since
    // destroyed: that counts as unsupported too.
    NorvaEngine::Shader* shader = Exists(tapShader) && Exists(SharedMaterial()) ? SharedMaterial()->get_shader() : nullptr;
    if (!Exists(shader) || !shader->get_isSupported())
        set_enabled(false);
}

void Blur::OnDisable()
{
    // Other enabled instances lose the material too; their next render gets a new one from
    // SharedMaterial, provided their tapShader exists.
    if (Exists(sharedBlurMaterial))
        NorvaEngine::Object::DestroyImmediate(sharedBlurMaterial);
}

void Blur::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    // No material (a missing shader before Start disabled the effect): the
    // image goes through unchanged.
    if (!Exists(SharedMaterial()))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // 1920 x 1080 becomes 480 x 270; the division drops remainders.
    const int32_t w4 = source->get_width() / 4, h4 = source->get_height() / 4;
    RenderTexture* a = RenderTexture::GetTemporary(w4, h4, 0);
    QuarterTaps(source, a);
    const int32_t passes = tapPasses;
    for (int32_t i = 0; i < passes; ++i)
    {
        RenderTexture* b = RenderTexture::GetTemporary(w4, h4, 0);
        SpreadTaps(a, b, i);
        // The blit above was the last read of a, so it goes back before b takes its place and no
        // more than two temporaries are held. With zero passes the quarter-size image goes
        // straight to the final blit.
        RenderTexture::ReleaseTemporary(a);
        a = b;
    }
    Graphics::Blit(a, destination);
    RenderTexture::ReleaseTemporary(a);
}

void BlurOptimized::TrxMore(trx::ClassBuilder<BlurOptimized> builder)
{
    static constexpr char kMenu[] = "Image Effects/Blur/Blur (Optimized)";
    EffectAttributes<BlurOptimized, kMenu>(builder, true, {{"sizeShift", 0, 2}, {"blurStep", 0, kLargestBlurScale}, {"blurPassCount", 0, kMaxBlurPasses}});
}

bool BlurOptimized::PrepareResources()
{
    VerifyPlatformSupport(false);
    separableMaterial = EnsureMaterial(separableShader, separableMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(separableMaterial);
}

void BlurOptimized::OnDisable()
{
    if (Exists(separableMaterial))
        NorvaEngine::Object::DestroyImmediate(separableMaterial);
}

void BlurOptimized::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    // The mask keeps the shift count within 0 to 31; a 32-bit shift by any other count is
    // undefined.
    const int32_t shift = sizeShift & 31;
    // A sizeShift of 1 gives 0.5, so a blurStep of 3 becomes 1.5 on the halved texture.
    const float factor = 1.0f / float(int32_t(uint32_t(1) << shift));
    const int32_t parameter = PropertyId(PropertyNames::kParameter);
    separableMaterial->SetColor(parameter, NorvaEngine::Color{blurStep * factor, -blurStep * factor, 0.0f, 0.0f});
    source->set_filterMode(1);
    const int32_t w = source->get_width() >> shift, h = source->get_height() >> shift;
    const int32_t format = source->get_format();
    RenderTexture* r = RenderTexture::GetTemporary(w, h, 0, format);
    Bilinear(r);
    Graphics::Blit(source, r, separableMaterial, 0);
    const int32_t passes = blurPassCount;
    for (int32_t i = 0; i < passes; ++i)
    {
        const float offset = float(i);
        // Widens by one per iteration: from a scaled step of 1.5, the first two iterations use 1.5
        // and 2.5.
        separableMaterial->SetColor(parameter, NorvaEngine::Color{blurStep * factor + offset, -blurStep * factor - offset, 0.0f, 0.0f});
        RenderTexture* t = RenderTexture::GetTemporary(w, h, 0, format);
        Bilinear(t);
        // blurVariant picks a pair of passes, 3 and 4 or else 1 and 2; this blit and the one below
        // must take theirs from the same pair.
        BlitPass(r, t, separableMaterial, blurVariant != 0 ? 3 : 1);
        RenderTexture::ReleaseTemporary(r);
        r = RenderTexture::GetTemporary(w, h, 0, format);
        Bilinear(r);
        BlitPass(t, r, separableMaterial, blurVariant != 0 ? 4 : 2);
        RenderTexture::ReleaseTemporary(t);
    }
    Graphics::Blit(r, destination);
    RenderTexture::ReleaseTemporary(r);
}
} // namespace ImageEffects
