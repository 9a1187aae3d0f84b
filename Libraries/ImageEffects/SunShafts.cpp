/*
 * Adds light shafts around the sun's place on the screen. OnRenderImage first draws a reduced mask
 * of the image, told from the background by depth or by comparison with a drawn skybox. It then
 * blurs the mask in pairs of radial passes with a growing radius, and blends the result over the
 * source. The mask lives in temporaries passed from step to step, with each one released once it
 * has been read.
 */
#include "Libraries/ImageEffects/SunShafts.h"

#include <algorithm>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::SunShafts)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::RenderTexture;
using NorvaEngine::Vector3;
namespace N = PropertyNames;

namespace
{
// Pass indices in the shaft shader; they must follow the order of its passes.
constexpr int32_t kShaftCompositeScreen = 0;
constexpr int32_t kShaftRadialBlur = 1;
constexpr int32_t kShaftDepthMask = 2;
constexpr int32_t kShaftSkyboxMask = 3;
constexpr int32_t kShaftCompositeAdd = 4;
// RenderTextureFormat numbers of the skybox copy.
constexpr int32_t kShaftFormatDefault = 7;
constexpr int32_t kShaftFormatDefaultHdr = 9;
} // namespace

void SunShafts::TrxMore(trx::ClassBuilder<SunShafts> builder)
{
    static constexpr char kMenu[] = "Image Effects/Rendering/Sun Shafts";
    EffectAttributes<SunShafts, kMenu>(builder, true, {});
}

// Depth support is asked for only when shaftUseDepth is set, so the skybox path does not depend on
// it.
bool SunShafts::PrepareResources()
{
    VerifyPlatformSupport(shaftUseDepth);
    shaftMaterial = EnsureMaterial(shaftShader, shaftMaterial);
    clearMaterial = EnsureMaterial(clearShader, clearMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(shaftMaterial) && Exists(clearMaterial);
}

void SunShafts::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    NorvaEngine::Camera* camera = OwnCamera();
    if (!PrepareResources() || !Exists(camera))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Or-ed in, so depth modes already requested on the camera stay on.
    if (shaftUseDepth)
        camera->set_depthTextureMode(camera->get_depthTextureMode() | 1);
    // Resolution 1 divides each side by 2, 2 keeps full size and any other value divides by 4: the
    // default turns 1920 by 1080 into 960 by 540.
    const int32_t d = shaftResolution == 1 ? 2 : (shaftResolution == 2 ? 1 : 4);
    // Without a sun the shafts start at the centre of the screen, and the depth of 0 passes the
    // test for a sun in front of the camera.
    Vector3 s{0.5f, 0.5f, 0.0f};
    if (Exists(sunSource))
        s = camera->WorldToViewportPoint(sunSource->get_position());
    const int32_t w = source->get_width() / d, h = source->get_height() / d;
    RenderTexture* m = RenderTexture::GetTemporary(w, h, 0);

    Material* shafts = shaftMaterial;
    const int32_t radiusId = PropertyId(N::kBlurRadius4), sunId = PropertyId(N::kSunPosition);
    shafts->SetColor(radiusId, Color{1.0f, 1.0f, 0.0f, 0.0f} * shaftBlurRadius);
    shafts->SetColor(sunId, Color{s.x, s.y, s.z, shaftMaxRadius});
    shafts->SetColor(PropertyId(N::kSunThreshold), shaftThreshold);
    if (shaftUseDepth)
        Graphics::Blit(source, m, shafts, kShaftDepthMask);
    else
    {
        const int32_t format = camera->get_hdr() ? kShaftFormatDefaultHdr : kShaftFormatDefault;
        RenderTexture* t = RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0, format);
        RenderTexture::set_active(t);
        // The background first: a camera without a skybox draws none, and
        // the pooled texture would compare the image with stale pixels.
        NorvaEngine::GL::Clear(false, true, camera->get_backgroundColor());
        NorvaEngine::GL::ClearWithSkybox(false, camera);
        shafts->SetTexture(PropertyId(N::kSkybox), t);
        Graphics::Blit(source, m, shafts, kShaftSkyboxMask);
        RenderTexture::ReleaseTemporary(t);
    }
    // Done before the blur, so the radial passes read the strips along with the mask.
    DrawEdgeStrips(m, clearMaterial);

    // Written back to the field. At least one round runs, and at most four, which makes eight blur
    // passes.
    shaftBlurIterations = std::clamp(shaftBlurIterations, 1, 4);
    // The factor is 1/768. With a radius of 2.5 and two rounds the four passes use about 0.0033,
    // 0.0195, 0.0391 and 0.0586.
    float o = shaftBlurRadius * 0.0013020834f;
    shafts->SetColor(radiusId, Color{o, o, 0.0f, 0.0f});
    shafts->SetColor(sunId, Color{s.x, s.y, s.z, shaftMaxRadius});
    for (int32_t i = 0; i < shaftBlurIterations; ++i)
    {
        RenderTexture* b = RenderTexture::GetTemporary(w, h, 0);
        Graphics::Blit(m, b, shafts, kShaftRadialBlur);
        // m and b take turns: each is released after the other was filled from it, so after every
        // round m holds the newest blur and is the only one left to release.
        RenderTexture::ReleaseTemporary(m);
        o = shaftBlurRadius * float(2 * i + 1) * 6.0f / 768.0f;
        shafts->SetColor(radiusId, Color{o, o, 0.0f, 0.0f});
        m = RenderTexture::GetTemporary(w, h, 0);
        Graphics::Blit(b, m, shafts, kShaftRadialBlur);
        RenderTexture::ReleaseTemporary(b);
        o = shaftBlurRadius * float(2 * i + 2) * 6.0f / 768.0f;
        shafts->SetColor(radiusId, Color{o, o, 0.0f, 0.0f});
    }
    // A sun behind the camera casts no shafts.
    shafts->SetColor(PropertyId(N::kSunColor), s.z >= 0.0f ? shaftColour * shaftIntensity : Color{0.0f, 0.0f, 0.0f, 0.0f});
    shafts->SetTexture(PropertyId(N::kColorBuffer), m);
    // Only blend mode 0 uses the screen composite; all other values add.
    BlitPass(source, destination, shafts, shaftBlendMode == 0 ? kShaftCompositeScreen : kShaftCompositeAdd);
    RenderTexture::ReleaseTemporary(m);
}
} // namespace ImageEffects
