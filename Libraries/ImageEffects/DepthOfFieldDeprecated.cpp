/*
 * Blurs the camera image in layers: the background first, then optionally the foreground.
 * OnRenderImage works out focus and curves, allocates the targets, runs the kLayeredWriteCoc pass
 * over the source, and mixes a medium and a low blurred copy into defocusTex. The foreground round
 * reuses those targets, so it must come second. BlurPasses and BlurFourPass work through the blur
 * material, Reduce through the main one, and AddSprites draws over an already blurred layer. These
 * helpers read texelScale and sourceAspect from fields, which OnRenderImage must set first.
 */
#include "Libraries/ImageEffects/DepthOfFieldDeprecated.h"

#include <algorithm>

#include "Libraries/ImageEffects/DepthOfField.h"
#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::DepthOfFieldDeprecated)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::GL;
using NorvaEngine::Graphics;
using NorvaEngine::RenderTexture;
namespace N = PropertyNames;

namespace
{
// The main shader's passes.
enum LayeredPass : int32_t
{
    // Indexes into the main material's passes, which must match the shader's order; unused indexes
    // are left out.
    kLayeredBackground = 0,
    kLayeredForegroundFocus = 1,
    kLayeredBackgroundFocus = 2,
    kLayeredWriteCoc = 3,
    kLayeredForeground = 4,
    kLayeredForegroundCoc = 5,
    kLayeredAddSprites = 8,
    kLayeredSpriteInfo = 11,
};
// A pass of the blur material, not the main one, so sharing the value 3 with kLayeredWriteCoc is
// no clash.
constexpr int32_t kLayeredBlurComposite = 3;
constexpr int32_t kLayeredFormatHalf4 = 2;
// Beyond this extra divider the sprite textures of a screen-sized image
// hold a handful of texels or none.
constexpr int32_t kLargestSpriteDivider = 16;
} // namespace

void DepthOfFieldDeprecated::TrxMore(trx::ClassBuilder<DepthOfFieldDeprecated> builder)
{
    static constexpr char kMenu[] = "Image Effects/Camera/Depth of Field (deprecated)";
    // The lower bound of 1 for spriteDownsample matters because AllocateTargets divides the image
    // size by it.
    EffectAttributes<DepthOfFieldDeprecated, kMenu>(builder, true, {{"blurIterations", 0, 3}, {"spriteDownsample", 1, kLargestSpriteDivider}});
}

// Refreshes spritesSupported whether or not sprites are wanted, because OnRenderImage reads it
// right after PrepareResources. The sprite material is made only when sprites are both wanted and
// supported.
void DepthOfFieldDeprecated::SetUpMaterials()
{
    blurMaterial = EnsureMaterial(blurShader, blurMaterial);
    mainMaterial = EnsureMaterial(mainShader, mainMaterial);
    spritesSupported = Exists(spriteShader) && spriteShader->get_isSupported();
    if (useSprites && spritesSupported && Exists(spriteShader))
        spriteMaterial = EnsureMaterial(spriteShader, spriteMaterial);
}

bool DepthOfFieldDeprecated::PrepareResources()
{
    VerifyPlatformSupport(true);
    SetUpMaterials();
    if (!supported)
        WarnDisabled();
    // The sprite material isn't required here: AddSprites returns early without it and the blur
    // still works.
    return supported && Exists(blurMaterial) && Exists(mainMaterial);
}

void DepthOfFieldDeprecated::OnEnable()
{
    cameraRef = OwnCamera();
    // ORs the bit in, leaving modes that other effects asked for in place.
    if (Exists(cameraRef))
        cameraRef->set_depthTextureMode(cameraRef->get_depthTextureMode() | 1);
}

void DepthOfFieldDeprecated::OnDisable()
{
    // Drops the meshes that AddSprites acquires through the cache.
    QuadMeshCache::Release();
}

// Divides the size of the medium and defocus targets. With LowDivider it turns reduction into a
// pair: 2 gives 1 and 2, 3 gives 2 and 2, 4 gives 2 and 4, and other values give 1 and 1.
int32_t DepthOfFieldDeprecated::Divider()
{
    return reduction == 3 || reduction == 4 ? 2 : 1;
}

int32_t DepthOfFieldDeprecated::LowDivider()
{
    const int32_t divider = Divider();
    return reduction == 2 || reduction == 4 ? divider << 1 : divider;
}

float DepthOfFieldDeprecated::FocusDepth01(float worldDistance)
{
    return CameraFocusDepth01(Exists(cameraRef) ? cameraRef : OwnCamera(), worldDistance);
}

// Fills the target fields for one frame; ReleaseTargets must follow. The foreground image has the
// full source size and exists only when a foreground round will run.
void DepthOfFieldDeprecated::AllocateTargets(bool foreground, RenderTexture* source, int32_t divider, int32_t lowDivider)
{
    const int32_t w = source->get_width(), h = source->get_height();
    // Keeps the divisions below away from zero.
    divider = std::max(1, divider);
    lowDivider = std::max(1, lowDivider);
    foregroundTex = foreground ? RenderTexture::GetTemporary(w, h, 0) : nullptr;
    mediumTex = RenderTexture::GetTemporary(w / divider, h / divider, 0);
    defocusTex = RenderTexture::GetTemporary(w / divider, h / divider, 0);
    lowTex = RenderTexture::GetTemporary(w / lowDivider, h / lowDivider, 0);
    // Cleared first so that ReleaseTargets skips them when sprites are off.
    spriteAccumTex = spriteInfoTex = nullptr;
    if (useSprites)
    {
        // The dividers multiply: a low divider of 4 and a downsample of 16 make 64, which turns
        // 1920 by 1080 into 30 by 16.
        const int32_t spriteDivider = lowDivider * spriteDownsample;
        spriteAccumTex = RenderTexture::GetTemporary(w / spriteDivider, h / spriteDivider, 0, kLayeredFormatHalf4);
        spriteInfoTex = RenderTexture::GetTemporary(w / spriteDivider, h / spriteDivider, 0, kLayeredFormatHalf4);
        for (RenderTexture* texture : {spriteAccumTex, spriteInfoTex})
            if (Exists(texture))
                texture->set_filterMode(1);
        // Pooled images arrive with old contents, so the info image is cleared before use. This
        // changes the active render target.
        RenderTexture::set_active(spriteInfoTex);
        GL::Clear(false, true, Color{0.0f, 0.0f, 0.0f, 0.0f});
    }
    for (RenderTexture* texture : {source, defocusTex, mediumTex, lowTex, foregroundTex})
        if (Exists(texture))
            texture->set_filterMode(1);
}

// Goes through the addresses of the fields, so each one is null afterwards and a released image
// can't be used or released again.
void DepthOfFieldDeprecated::ReleaseTargets()
{
    for (RenderTexture** texture : {&foregroundTex, &mediumTex, &defocusTex, &lowTex, &spriteAccumTex, &spriteInfoTex})
    {
        if (*texture != nullptr)
            RenderTexture::ReleaseTemporary(*texture);
        *texture = nullptr;
    }
}

// Hands the shader the texel size of the image being written, not the one being read. The value
// stays on the material and replaces the source-sized one set in OnRenderImage.
void DepthOfFieldDeprecated::Reduce(RenderTexture* from, RenderTexture* to)
{
    const float w = float(to->get_width()), h = float(to->get_height());
    mainMaterial->SetColor(PropertyId(N::kInvRenderTargetSize), Color{w > 0.0f ? 1.0f / w : 0.0f, h > 0.0f ? 1.0f / h : 0.0f, 0.0f, 0.0f});
    BlitPass(from, to, mainMaterial, downsamplePass);
}

// Blurs vertically, horizontally and along both diagonals, bouncing between scratch and the
// result. The first blit reads from and writes scratch, so from and to may be the same image;
// scratch must be a different one.
void DepthOfFieldDeprecated::BlurFourPass(RenderTexture* from, RenderTexture* to, int32_t pass, float spread, RenderTexture* scratch)
{
    const float t = texelScale, a = sourceAspect != 0.0f ? sourceAspect : 1.0f;
    const int32_t offsets = PropertyId(N::kOffsets);
    blurMaterial->SetColor(offsets, Color{0.0f, t * spread, 0.0f, 0.0f});
    BlitPass(from, scratch, blurMaterial, pass);
    // Dividing by the aspect keeps the blur round. With a spread of 1 and a scale of 1/512, a 1920
    // by 1080 image gets 0.0011 across and 0.00195 down, about 2.1 pixels each way.
    blurMaterial->SetColor(offsets, Color{spread / a * t, 0.0f, 0.0f, 0.0f});
    BlitPass(scratch, to, blurMaterial, pass);
    blurMaterial->SetColor(offsets, Color{spread / a * t, t * spread, 0.0f, 0.0f});
    BlitPass(to, scratch, blurMaterial, pass);
    blurMaterial->SetColor(offsets, Color{spread / a * t, -(t * spread), 0.0f, 0.0f});
    BlitPass(scratch, to, blurMaterial, pass);
}

// Up to 1 iteration, 0 included, gives one vertical and one horizontal pass; 2 gives the four of
// BlurFourPass; 3 or more gives those four and then the first two again. The result lands in to,
// which may also be from.
void DepthOfFieldDeprecated::BlurPasses(RenderTexture* from, RenderTexture* to, int32_t iterations, int32_t pass, float spread)
{
    const float t = texelScale, a = sourceAspect != 0.0f ? sourceAspect : 1.0f;
    const int32_t offsets = PropertyId(N::kOffsets);
    RenderTexture* scratch = RenderTexture::GetTemporary(to->get_width(), to->get_height(), 0);
    if (iterations > 1)
    {
        BlurFourPass(from, to, pass, spread, scratch);
        if (iterations == 2)
        {
            // This early way out has to give scratch back itself.
            RenderTexture::ReleaseTemporary(scratch);
            return;
        }
        blurMaterial->SetColor(offsets, Color{0.0f, t * spread, 0.0f, 0.0f});
        // Reads to, not from, because the four-pass result is already there.
        BlitPass(to, scratch, blurMaterial, pass);
    }
    else
    {
        blurMaterial->SetColor(offsets, Color{0.0f, t * spread, 0.0f, 0.0f});
        BlitPass(from, scratch, blurMaterial, pass);
    }
    blurMaterial->SetColor(offsets, Color{spread / a * t, 0.0f, 0.0f, 0.0f});
    BlitPass(scratch, to, blurMaterial, pass);
    RenderTexture::ReleaseTemporary(scratch);
}

void DepthOfFieldDeprecated::BlurForegroundPasses(RenderTexture* from, RenderTexture* to, int32_t iterations, int32_t pass, float spread)
{
    // The foreground passes also read the unblurred input through this second texture slot, so it
    // is bound before the first blit.
    blurMaterial->SetTexture(PropertyId(N::kTapHigh), from);
    BlurPasses(from, to, iterations, pass, spread);
}

// Draws a grid of sprites into the accumulation image, each sized and coloured by the shader from
// info, then adds the result to target. The meshes are acquired for the accumulation image's size.
// Without a sprite material the target stays as it was.
void DepthOfFieldDeprecated::AddSprites(RenderTexture* info, RenderTexture* accumulation, RenderTexture* target)
{
    if (!Exists(spriteMaterial))
        return;
    trx::Array<NorvaEngine::Mesh*>* meshes = QuadMeshCache::AcquireMeshes(accumulation->get_width(), accumulation->get_height());
    RenderTexture::set_active(accumulation);
    // Sprites from an earlier call, such as the background's, would otherwise be added again.
    GL::Clear(false, true, Color{0.0f, 0.0f, 0.0f, 0.0f});
    GL::PushMatrix();
    GL::LoadIdentity();
    // Mode 0 applies only while the sprites read info; the last line puts back the 1 that
    // AllocateTargets chose.
    info->set_filterMode(0);
    const float r = info->get_height() > 0 ? float(info->get_width()) / float(info->get_height()) : 1.0f;
    // The first term is one texel in clip space, which runs from -1 to 1: 2/480, or about 0.0042,
    // for a width of 480. The second grows with the blur settings. Multiplying by the aspect for
    // the height keeps sprites square.
    const float sc = (info->get_width() > 0 ? 2.0f / float(info->get_width()) : 0.0f) + spriteScale * blurSpread * spriteBlurBoost * texelScale;
    spriteMaterial->SetTexture(PropertyId(N::kSource), info);
    spriteMaterial->SetTexture(PropertyId(N::kMainTex), spriteTexture);
    spriteMaterial->SetColor(PropertyId(N::kSpriteScale), Color{sc, sc * r, 0.5f, r * 0.5f});
    spriteMaterial->SetFloat(PropertyId(N::kIntensity), spriteIntensity);
    spriteMaterial->SetPass(0);
    for (int32_t i = 0; meshes != nullptr && i < meshes->Length(); ++i)
        if (Exists((*meshes)[i]))
            Graphics::DrawMeshNow((*meshes)[i], NorvaEngine::Matrix4x4::identity());
    GL::PopMatrix();
    Graphics::Blit(accumulation, target, mainMaterial, kLayeredAddSprites);
    info->set_filterMode(1);
}

// Changes the source along the way. Both early conditions copy the image through before a target
// is allocated, so there is nothing to release on that path.
void DepthOfFieldDeprecated::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    NorvaEngine::Camera* camera = Exists(cameraRef) ? cameraRef : OwnCamera();
    if (!PrepareResources() || !Exists(camera))
    {
        Graphics::Blit(source, destination);
        return;
    }
    if (softness < 0.1f)
        softness = 0.1f;
    // Has to follow PrepareResources, which sets spritesSupported, and precede AllocateTargets,
    // which reads useSprites.
    useSprites = useSprites && spritesSupported;
    const float boost = useSprites ? spriteBlurBoost : 1.0f;
    const float n = camera->get_nearClipPlane(), f = camera->get_farClipPlane();
    const bool target = Exists(focusTarget);
    const float targetDepth = target && f != 0.0f ? camera->WorldToViewportPoint(focusTarget->get_position()).z / f : 0.0f;
    // Simple mode derives both curves from the focus depth and softness, while the other mode
    // takes them from the settings. A live target replaces the distance in either mode.
    if (simpleMode)
    {
        focusDepth01 = target ? targetDepth : FocusDepth01(focusPoint);
        activeNearCurve = activeFarCurve = focusDepth01 * softness;
    }
    else
    {
        focusDepth01 = target ? targetDepth : FocusDepth01(focusDepthDistance);
        activeNearCurve = nearCurve;
        activeFarCurve = farCurve;
    }
    const bool foreground = layerMode >= 2 && focusPoint > n + kFloatEpsilon;
    sourceAspect = source->get_height() > 0 ? float(source->get_width()) / float(source->get_height()) : 1.0f;
    texelScale = 1.0f / 512.0f;

    mainMaterial->SetFloat(PropertyId(N::kForegroundBlurExtrude), foregroundExtrude);
    // Simple mode's curves are depth ranges and are inverted into slopes: a depth of 0.01 with
    // softness 0.5 gives 0.005, and so 200. The other mode's values are passed as they are. A zero
    // range gives 0 instead of a division by zero.
    const float nearValue = simpleMode ? (activeNearCurve != 0.0f ? 1.0f / activeNearCurve : 0.0f) : activeNearCurve;
    const float farValue = simpleMode ? (activeFarCurve != 0.0f ? 1.0f / activeFarCurve : 0.0f) : activeFarCurve;
    // The third value is half the focus width as a share of the clip range: 2 units over a range
    // of 1000 gives 0.001.
    mainMaterial->SetColor(PropertyId(N::kCurveParams), Color{nearValue, farValue, f - n != 0.0f ? focusWidth / (f - n) * 0.5f : 0.0f, focusDepth01});
    mainMaterial->SetColor(PropertyId(N::kInvRenderTargetSize), Color{1.0f / float(std::max(1, source->get_width())), 1.0f / float(std::max(1, source->get_height())), 0.0f, 0.0f});

    AllocateTargets(foreground, source, Divider(), LowDivider());
    // Into itself: the engine's blit draws through a copy.
    Graphics::Blit(source, source, mainMaterial, kLayeredWriteCoc);
    Reduce(source, mediumTex);
    // Blurring in place works because BlurPasses goes through its own scratch image.
    BlurPasses(mediumTex, mediumTex, 1, 4, blurSpread);
    const bool sprites = useSprites && (spriteTargets & 2) != 0;
    const int32_t threshold = PropertyId(N::kThreshold);
    if (sprites)
    {
        mainMaterial->SetColor(threshold, Color{spriteContrastThreshold, spriteLuminanceThreshold, 0.95f, 0.0f});
        // The sprite info is taken from the medium image, before the low copy is made, and stays
        // in spriteInfoTex until AddSprites reads it.
        Graphics::Blit(mediumTex, spriteInfoTex, mainMaterial, kLayeredSpriteInfo);
        Graphics::Blit(mediumTex, lowTex);
        BlurPasses(lowTex, lowTex, blurIterations, 0, blurSpread * boost);
    }
    else
    {
        Reduce(mediumTex, lowTex);
        BlurPasses(lowTex, lowTex, blurIterations, 0, blurSpread);
    }
    blurMaterial->SetTexture(PropertyId(N::kTapLow), lowTex);
    blurMaterial->SetTexture(PropertyId(N::kTapMedium), mediumTex);
    // There is no source image: the pass reads the low and medium copies bound just above.
    Graphics::Blit(nullptr, defocusTex, blurMaterial, kLayeredBlurComposite);
    // The sprites must be in defocusTex before the background pass below reads it.
    if (sprites)
        AddSprites(spriteInfoTex, spriteAccumTex, defocusTex);
    mainMaterial->SetTexture(PropertyId(N::kTapLowBackground), defocusTex);
    mainMaterial->SetTexture(PropertyId(N::kTapMedium), mediumTex);
    // With a foreground round to come, the finished background goes to foregroundTex instead of
    // the destination.
    BlitPass(source, foreground ? foregroundTex : destination, mainMaterial, showFocus ? kLayeredBackgroundFocus : kLayeredBackground);
    if (foreground)
    {
        // Puts the background result back into the source with the foreground pass applied, so the
        // steps below can repeat the reduce and blur on it.
        Graphics::Blit(foregroundTex, source, mainMaterial, kLayeredForegroundCoc);
        Reduce(source, mediumTex);
        BlurForegroundPasses(mediumTex, mediumTex, 1, 2, blurSpread);
        if (sprites)
        {
            // The foreground uses half the contrast threshold: a setting of 0.2 becomes 0.1.
            mainMaterial->SetColor(threshold, Color{spriteContrastThreshold * 0.5f, spriteLuminanceThreshold, 0.0f, 0.0f});
            Graphics::Blit(mediumTex, spriteInfoTex, mainMaterial, kLayeredSpriteInfo);
            Graphics::Blit(mediumTex, lowTex);
            BlurForegroundPasses(lowTex, lowTex, blurIterations, 1, blurSpread * boost);
        }
        else
            BlurForegroundPasses(mediumTex, lowTex, blurIterations, 1, blurSpread);
        // The background no longer needs defocusTex, so it is reused to hold the foreground blur.
        Graphics::Blit(lowTex, defocusTex);
        mainMaterial->SetTexture(PropertyId(N::kTapLowForeground), defocusTex);
        BlitPass(source, destination, mainMaterial, showFocus ? kLayeredForegroundFocus : kLayeredForeground);
        // Sprites of this round go straight onto the finished picture, so this must follow the
        // blit into destination.
        if (sprites)
            AddSprites(spriteInfoTex, spriteAccumTex, destination);
    }
    ReleaseTargets();
}
} // namespace ImageEffects
