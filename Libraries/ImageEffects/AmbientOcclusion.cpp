/*
 * Runs two full-screen ambient occlusion effects: each renders a term into a temporary texture,
 * can blur it along x and then y, and blits the source to the destination with the term bound.
 * When resources are missing the source is copied through, so the destination still gets an image.
 * The first effect prepares its resources in every frame; the second decides in Start, keeps the
 * answer in aoReady and rebuilds its material while rendering if OnDisable dropped it. Passes are
 * addressed by number, so the numbers here must match the order of the shaders' passes.
 */
#include "Libraries/ImageEffects/AmbientOcclusion.h"

#include <algorithm>
#include <cmath>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::ScreenSpaceAmbientObscurance)
TRX_DEFINE_CLASS(ImageEffects::ScreenSpaceAmbientOcclusion)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::Matrix4x4;
using NorvaEngine::RenderTexture;
using NorvaEngine::Shader;
namespace N = PropertyNames;

namespace
{
// Passes 0 to 2 are the sample levels, so aoSampleLevel doubles as a pass index; blur and
// composite follow at 3 and 4. Start compares this count with the material's, so adding a pass to
// the shader means changing these constants too.
constexpr int32_t kOcclusionPassCount = 5;
constexpr int32_t kOcclusionBlurPass = 3;
constexpr int32_t kOcclusionCompositePass = 4;
constexpr int32_t kOcclusionLastSampleLevel = 2;
constexpr int32_t kObscuranceLargestShift = 1;
constexpr int32_t kObscuranceMostIterations = 3;
} // namespace

// ---- ScreenSpaceAmbientObscurance ------------------------------------------------

void ScreenSpaceAmbientObscurance::TrxMore(trx::ClassBuilder<ScreenSpaceAmbientObscurance> builder)
{
    static constexpr char kMenu[] = "Image Effects/Rendering/Screen Space Ambient Obscurance";
    // OnRenderImage uses these two values directly as a shift and a loop count; the ranges keep
    // the shift at 0 or 1 and the blur at three rounds at most.
    EffectAttributes<ScreenSpaceAmbientObscurance, kMenu>(builder, true, {{"obscuranceDownsample", 0, kObscuranceLargestShift}, {"obscuranceBlurIterations", 0, kObscuranceMostIterations}});
    builder.Method("OnRenderImage", &ScreenSpaceAmbientObscurance::OnRenderImage, trx::kMethodPublic,
                   {trx::AttributeUse(trx::ClassOf<NorvaEngine::ImageEffectOpaque>())});
}


bool ScreenSpaceAmbientObscurance::PrepareResources()
{
    VerifyPlatformSupport(true);
    // The result goes back into the field, so the next frame hands in the same material, and the
    // first frame after OnDisable hands in null.
    obscuranceMaterial = EnsureMaterial(obscuranceShader, obscuranceMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(obscuranceMaterial);
}

void ScreenSpaceAmbientObscurance::OnDisable()
{
    if (Exists(obscuranceMaterial))
        NorvaEngine::Object::DestroyImmediate(obscuranceMaterial);
    obscuranceMaterial = nullptr;
}

void ScreenSpaceAmbientObscurance::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    NorvaEngine::Camera* camera = OwnCamera();
    if (!PrepareResources() || !Exists(camera))
    {
        Graphics::Blit(source, destination);
        return;
    }
    const Matrix4x4 p = camera->get_projectionMatrix();
    const Matrix4x4 pi = Matrix4x4::Inverse(p);
    const float screenW = float(NorvaEngine::Screen::get_width()), screenH = float(NorvaEngine::Screen::get_height());
    Material* m = obscuranceMaterial;
    // With a screen 1000 wide, m00 of 1 and m20 of 0, the first value is -0.002 and the third is
    // 1; the second and fourth do the same for the height.
    m->SetColor(PropertyId(N::kProjInfo), Color{-2.0f / (screenW * p.m00), -2.0f / (screenH * p.m11), (1.0f - p.m20) / p.m00, (1.0f + p.m21) / p.m11});
    m->SetMatrix(PropertyId(N::kProjectionInv), pi);
    m->SetTexture(PropertyId(N::kRandomTexture), obscuranceNoise);
    m->SetFloat(PropertyId(N::kRadius), obscuranceRadius);
    m->SetFloat(PropertyId(N::kRadius2), obscuranceRadius * obscuranceRadius);
    m->SetFloat(PropertyId(N::kIntensity), obscuranceIntensity);
    m->SetFloat(PropertyId(N::kBlurFilterDistance), obscuranceBlurDistance);

    const int32_t w = source->get_width(), h = source->get_height();
    // Within the class's ranges (KeepStoredRanges above).
    const int32_t shift = obscuranceDownsample;
    const int32_t iterations = obscuranceBlurIterations;
    // A shift of 1 turns 1920 by 1080 into 960 by 540, a quarter of the pixels to compute.
    RenderTexture* a = RenderTexture::GetTemporary(w >> shift, h >> shift, 0);
    Graphics::Blit(source, a, m, 0);
    // Brings a smaller term back to full size before the blur, so from here on a is w by h
    // whatever the shift.
    if (shift > 0)
    {
        RenderTexture* b = RenderTexture::GetTemporary(w, h, 0);
        Graphics::Blit(a, b, m, 4);
        RenderTexture::ReleaseTemporary(a);
        a = b;
    }
    // Each round blurs along x into b, then along y into a new a. A texture is released only after
    // the blit that reads it, and one temporary is held between rounds.
    for (int32_t i = 0; i < iterations; ++i)
    {
        m->SetColor(PropertyId(N::kAxis), Color{1.0f, 0.0f, 0.0f, 0.0f});
        RenderTexture* b = RenderTexture::GetTemporary(w, h, 0);
        Graphics::Blit(a, b, m, 1);
        RenderTexture::ReleaseTemporary(a);
        m->SetColor(PropertyId(N::kAxis), Color{0.0f, 1.0f, 0.0f, 0.0f});
        a = RenderTexture::GetTemporary(w, h, 0);
        Graphics::Blit(b, a, m, 1);
        RenderTexture::ReleaseTemporary(b);
    }
    m->SetTexture(PropertyId(N::kAOTex), a);
    Graphics::Blit(source, destination, m, 2);
    RenderTexture::ReleaseTemporary(a);
}

// ---- ScreenSpaceAmbientOcclusion -------------------------------------------------

void ScreenSpaceAmbientOcclusion::TrxMore(trx::ClassBuilder<ScreenSpaceAmbientOcclusion> builder)
{
    static constexpr char kMenu[] = "Image Effects/Rendering/Screen Space Ambient Occlusion";
    // The limits matter to OnRenderImage: it divides by aoDownsample and aoAttenuation, which must
    // stay above 0, and aoSampleLevel must not reach 3, the blur pass.
    EffectAttributes<ScreenSpaceAmbientOcclusion, kMenu>(builder, true, {{"aoSampleLevel", 0, kOcclusionLastSampleLevel}, {"aoDownsample", 1, 6}, {"aoRadius", 0.05, 1.0}, {"aoMinDepth", 0.00001, 0.5}, {"aoIntensity", 0.5, 4.0}, {"aoAttenuation", 0.2, 2.0}, {"aoBlur", 0, 4}});
    builder.Method("OnRenderImage", &ScreenSpaceAmbientOcclusion::OnRenderImage, trx::kMethodPublic,
                   {trx::AttributeUse(trx::ClassOf<NorvaEngine::ImageEffectOpaque>())});
}

void ScreenSpaceAmbientOcclusion::Awake()
{
    KeepStoredRanges(this);
}

Material* ScreenSpaceAmbientOcclusion::MakeHiddenMaterial(Shader* shader)
{
    if (!Exists(shader))
        return nullptr;
    auto* material = trx::New<Material>();
    material->Construct(shader);
    material->set_hideFlags(kHideFlagsHiddenUnsaved);
    return material;
}

// The pointer comes by value, so the caller must clear its own field, as OnDisable does.
void ScreenSpaceAmbientOcclusion::DropMaterial(Material* material)
{
    if (Exists(material))
        NorvaEngine::Object::DestroyImmediate(material);
}

bool ScreenSpaceAmbientOcclusion::ShaderUsable()
{
    return Exists(aoShader) && aoShader->get_isSupported();
}

void ScreenSpaceAmbientOcclusion::BuildMaterial()
{
    // An existing material is kept, which makes this cheap to call in each frame; the noise
    // texture is bound only when a new one is made. An unusable shader makes none, so callers test
    // aoMaterial afterwards.
    if (Exists(aoMaterial))
        return;
    if (!ShaderUsable())
        return;
    aoMaterial = MakeHiddenMaterial(aoShader);
    aoMaterial->SetTexture(PropertyId(N::kRandomTexture), aoNoiseTexture);
}

void ScreenSpaceAmbientOcclusion::Start()
{
    if (NorvaEngine::SystemInfo::get_supportsImageEffects() && NorvaEngine::SystemInfo::SupportsRenderTextureFormat(1))
    {
        BuildMaterial();
        if (Exists(aoMaterial) && aoMaterial->get_passCount() == kOcclusionPassCount)
        {
            aoReady = true;
            return;
        }
    }
    // With aoReady false, a component that is enabled again copies one frame in OnRenderImage and
    // is switched off again.
    aoReady = false;
    set_enabled(false);
}

void ScreenSpaceAmbientOcclusion::OnEnable()
{
    NorvaEngine::Camera* camera = NorvaEngine::GetComponent<NorvaEngine::Camera>(this);
    // The flag is added to the current mode, so flags already set on this camera stay set.
    if (Exists(camera))
        camera->set_depthTextureMode(camera->get_depthTextureMode() | 2);
}

void ScreenSpaceAmbientOcclusion::OnDisable()
{
    // aoReady is left as it is: once enabled again, OnRenderImage makes a new material through
    // BuildMaterial without another Start.
    DropMaterial(aoMaterial);
    aoMaterial = nullptr;
}

void ScreenSpaceAmbientOcclusion::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    NorvaEngine::Camera* camera = NorvaEngine::GetComponent<NorvaEngine::Camera>(this);
    // Not ready, the frame still shows the camera's image: the source is
    // copied before the effect turns itself off.
    if (!aoReady || !ShaderUsable() || !Exists(camera))
    {
        Graphics::Blit(source, destination);
        set_enabled(false);
        return;
    }
    BuildMaterial();
    if (!Exists(aoMaterial))
    {
        Graphics::Blit(source, destination);
        set_enabled(false);
        return;
    }

    const int32_t sw = source->get_width(), sh = source->get_height();
    Material* m = aoMaterial;
    RenderTexture* r = RenderTexture::GetTemporary(sw / aoDownsample, sh / aoDownsample, 0);
    const float far = camera->get_farClipPlane();
    // Half the height of the view at the far plane. With a field of view of 60 degrees and a far
    // plane at 1000, y is about 577, and an aspect of 2 makes x about 1155.
    const float y = std::tan(camera->get_fieldOfView() * 0.0174532924f * 0.5f) * far;
    const float x = y * camera->get_aspect();
    m->SetColor(PropertyId(N::kFarCorner), Color{x, y, far, 0.0f});
    const bool noise = Exists(aoNoiseTexture);
    const float nw = noise ? float(aoNoiseTexture->get_width()) : 1.0f, nh = noise ? float(aoNoiseTexture->get_height()) : 1.0f;
    const float rw = Exists(r) ? float(r->get_width()) : 0.0f, rh = Exists(r) ? float(r->get_height()) : 0.0f;
    // How often the noise texture fits across the target: 960 over a noise 64 wide gives 15. A
    // missing noise counts as 1 by 1, and a zero size gives scale 0 instead of a division by zero.
    m->SetColor(PropertyId(N::kNoiseScale), Color{nw > 0.0f ? rw / nw : 0.0f, nh > 0.0f ? rh / nh : 0.0f, 0.0f, 0.0f});
    m->SetColor(PropertyId(N::kOcclusionParams), Color{aoRadius, aoMinDepth, 1.0f / aoAttenuation, aoIntensity});

    const bool blur = aoBlur > 0;
    BlitPassOrCopy(blur ? nullptr : source, r, m, aoSampleLevel, this, badPassReported);
    if (blur)
    {
        RenderTexture* b = RenderTexture::GetTemporary(sw, sh, 0);
        // aoBlur pixels as a fraction of the width: 2 / 1920 is about 0.001. This pass offsets
        // along x only and the next along y only.
        m->SetColor(PropertyId(N::kTexelOffsetScale), Color{float(aoBlur) / float(sw), 0.0f, 0.0f, 0.0f});
        m->SetTexture(PropertyId(N::kSSAOTex), r);
        Graphics::Blit(nullptr, b, m, kOcclusionBlurPass);
        RenderTexture::ReleaseTemporary(r);
        // The first r may be smaller than the source; its replacement has the source's size.
        r = RenderTexture::GetTemporary(sw, sh, 0);
        m->SetColor(PropertyId(N::kTexelOffsetScale), Color{0.0f, float(aoBlur) / float(sh), 0.0f, 0.0f});
        // The first blur blit has no source and takes the term from this property, so it is bound
        // anew before each blit that needs another texture.
        m->SetTexture(PropertyId(N::kSSAOTex), b);
        Graphics::Blit(source, r, m, kOcclusionBlurPass);
        RenderTexture::ReleaseTemporary(b);
    }
    m->SetTexture(PropertyId(N::kSSAOTex), r);
    Graphics::Blit(source, destination, m, kOcclusionCompositePass);
    RenderTexture::ReleaseTemporary(r);
}
} // namespace ImageEffects
