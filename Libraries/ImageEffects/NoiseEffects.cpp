/*
 * Draws two kinds of film noise over the camera image. In both classes OnRenderImage repairs the
 * stored settings, gets its materials, sends the values and draws; if a material or noise texture
 * is missing it copies the source unchanged. NoiseAndGrain builds a grid of quads, each showing a
 * random noise texel, either straight into the destination or into a smaller temporary that a
 * second pass blends in. NoiseAndScratches needs one blit a frame, and keeps a scratch position
 * between frames until a timer runs out.
 */
#include "Libraries/ImageEffects/NoiseEffects.h"

#include <algorithm>
#include <cmath>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

TRX_DEFINE_CLASS(ImageEffects::NoiseAndGrain)
TRX_DEFINE_CLASS(ImageEffects::NoiseAndScratches)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::GL;
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::Random;
using NorvaEngine::RenderTexture;
namespace N = PropertyNames;

namespace
{

// A cell step that is no number or no step draws one cell that side.
float CellStep(float step)
{
    return step > 0.0f && std::isfinite(step) ? step : 1.0f;
}

float SafeRatio(float a, float b)
{
    // Zero, negative and NaN divisors give 0, so a texture without a size sends a scale of 0 and
    // not infinity.
    return b > 0.0f ? a / b : 0.0f;
}
} // namespace

// ---- NoiseAndGrain -----------------------------------------------------------

void NoiseAndGrain::TrxMore(trx::ClassBuilder<NoiseAndGrain> builder)
{
    // The path is a template argument, which must name an object with static storage; a string
    // literal cannot be passed there directly.
    static constexpr char kMenu[] = "Image Effects/Noise/Noise And Grain (Filmic)";
    EffectAttributes<NoiseAndGrain, kMenu>(builder, true, {});
}

// Tells whether the plain grain path can draw. A missing compute material does not fail the call,
// because OnRenderImage tests for it and falls back to grainMaterial.
bool NoiseAndGrain::PrepareResources()
{
    VerifyPlatformSupport(false);
    grainMaterial = EnsureMaterial(grainShader, grainMaterial);
    if (useComputeGrain && computeTierSupported)
        computeGrainMaterial = EnsureMaterial(computeGrainShader, computeGrainMaterial);
    if (!supported)
        WarnDisabled();
    return supported && Exists(grainMaterial);
}

// Cell sizes come from the source, not the target, in the 0..1 space of LoadOrtho. A source of
// 1024 by 512 gives steps of 0.0625 and 0.125: 16 columns of 8 rows, 128 cells. If SetPass refuses
// the pass nothing is drawn and the count is 0.
int32_t NoiseAndGrain::TileNoise(RenderTexture* source, RenderTexture* target, Material* material, NorvaEngine::Texture2D* noise, int32_t pass)
{
    RenderTexture::set_active(target);
    const float n = float(noise->get_width());
    const float width = float(source->get_width()), height = float(source->get_height());
    const float cells = width / kTileDivisor;
    material->SetTexture(PropertyId(N::kMainTex), source);
    GL::PushMatrix();
    GL::LoadOrtho();
    // A source width of 0 makes the quotient infinite, which CellStep turns into a single column.
    const float sx = CellStep(1.0f / cells);
    const float sy = CellStep(sx * SafeRatio(width, height));
    // The size of one noise texel in texture coordinates, 1/64 for a noise 64 wide.
    const float d = n > 0.0f ? 1.0f / n : 1.0f;
    int32_t drawn = 0;
    if (material->SetPass(pass))
    {
        GL::Begin(GL::QUADS);
        // Index times step, not a running sum, so rounding errors do not build up across the
        // columns.
        for (int32_t i = 0; i < kMaxCellsPerSide && float(i) * sx < 1.0f; ++i)
        {
            const float x = float(i) * sx;
            int32_t j = 0;
            do
            {
                const float y = float(j) * sy;
                // Rounding down starts the cell on a texel edge: with n = 64 a random 0.3 gives
                // floor(19.2) / 64 = 19/64. The values are drawn anew in each call, so the grain
                // changes from frame to frame.
                const float u = std::floor(n * Random::Range(0.0f, 1.0f)) * d;
                const float v = std::floor(n * Random::Range(0.0f, 1.0f)) * d;
                // Coordinate 0 spans a single noise texel over the quad, while coordinate 1 runs
                // from 0 to 1 and marks the place inside the cell.
                GL::MultiTexCoord2(0, u, v);
                GL::MultiTexCoord2(1, 0.0f, 0.0f);
                GL::Vertex3(x, y, 0.1f);
                GL::MultiTexCoord2(0, u + d, v);
                GL::MultiTexCoord2(1, 1.0f, 0.0f);
                GL::Vertex3(x + sx, y, 0.1f);
                GL::MultiTexCoord2(0, u + d, v + d);
                GL::MultiTexCoord2(1, 1.0f, 1.0f);
                GL::Vertex3(x + sx, y + sy, 0.1f);
                GL::MultiTexCoord2(0, u, v + d);
                GL::MultiTexCoord2(1, 0.0f, 1.0f);
                GL::Vertex3(x, y + sy, 0.1f);
                ++drawn;
                ++j;
            } while (j < kMaxCellsPerSide && float(j) * sy < 1.0f);
        }
        GL::End();
    }
    // Outside the SetPass test, so the push above is matched even when nothing was drawn.
    GL::PopMatrix();
    return drawn;
}

// Sends what both grain shaders take. The default pivot of 0.2 goes out as 0.2, 1.25 and -5, and
// the default amounts as 0.125, 0.25 and 0.25. A pivot of 0 sends 0 in place of the division.
void NoiseAndGrain::SharedValues(Material* material)
{
    material->SetColor(PropertyId(N::kMidGrey), Color{greyPivot, StretchBelowOne(greyPivot), greyPivot != 0.0f ? -1.0f / greyPivot : 0.0f, 0.0f});
    material->SetColor(PropertyId(N::kNoiseAmount),
                       Color{overallAmount * amountScale, shadowAmount * amountScale, highlightAmount * amountScale, 0.0f});
}

// The caller gives the pass numbers because the two grain shaders order their passes differently.
void NoiseAndGrain::Grain(RenderTexture* source, RenderTexture* destination, Material* material, int32_t tilePass, int32_t softTilePass,
                          int32_t compositePass)
{
    if (grainSoftness > kFloatEpsilon)
    {
        // More softness means a smaller temporary, which the composite spreads over the whole
        // image: 0.5 on 1920 by 1080 gives 960 by 540.
        const int32_t w = int32_t(float(source->get_width()) * (1.0f - grainSoftness));
        const int32_t h = int32_t(float(source->get_height()) * (1.0f - grainSoftness));
        RenderTexture* t = RenderTexture::GetTemporary(w, h, 0);
        if (Exists(t))
            TileNoise(source, t, material, grainNoise, softTilePass);
        // This must follow TileNoise, which draws with grainNoise in the same slot. OnRenderImage
        // binds grainNoise again before the next draw.
        material->SetTexture(PropertyId(N::kNoiseTex), t);
        BlitPass(source, destination, material, compositePass);
        RenderTexture::ReleaseTemporary(t);
    }
    else
    {
        TileNoise(source, destination, material, grainNoise, tilePass);
    }
}

void NoiseAndGrain::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    const bool ready = PrepareResources();
    if (!ready || !Exists(grainNoise))
    {
        Graphics::Blit(source, destination);
        if (!Exists(grainNoise))
            NorvaEngine::Debug::LogWarningWithContext(trx::String::FromUtf8("Noise & Grain effect failing as noise texture is not assigned. please assign."),
                                                      get_transform());
        return;
    }
    // The upper limit keeps 1 - softness above 0 for the sizes in Grain. std::clamp passes NaN
    // through, since its comparisons are false, so NaN is tested afterwards and means no softness.
    grainSoftness = std::clamp(grainSoftness, 0.0f, 0.99f);
    if (std::isnan(grainSoftness))
        grainSoftness = 0.0f;
    const NorvaEngine::Vector3 channels = greyGrain ? NorvaEngine::Vector3{1.0f, 1.0f, 1.0f} : channelStrengths;
    // The compute tier draws through its own material; below it (an ES 3.0
    // context) the plain grain passes serve.
    if (useComputeGrain && computeTierSupported && Exists(computeGrainMaterial))
    {
        Material* m = computeGrainMaterial;
        m->SetTexture(PropertyId(N::kNoiseTex), grainNoise);
        m->SetColor(PropertyId(N::kNoisePerChannel), Color{channels.x, channels.y, channels.z, 0.0f});
        SharedValues(m);
        // In this shader grey grain has passes of its own, 1 and 3, beside 0 and 2 for coloured
        // grain.
        Grain(source, destination, m, greyGrain ? 1 : 0, greyGrain ? 3 : 2, 4);
        return;
    }
    Material* m = grainMaterial;
    // Wrap and filter modes belong to the texture, not the material, so anything else drawing with
    // grainNoise sees them too.
    grainNoise->set_wrapMode(0);
    grainNoise->set_filterMode(noiseFilterMode);
    m->SetTexture(PropertyId(N::kNoiseTex), grainNoise);
    m->SetColor(PropertyId(N::kNoisePerChannel), Color{channels.x, channels.y, channels.z, 0.0f});
    const NorvaEngine::Vector3 tiling = greyGrain ? NorvaEngine::Vector3{greyTiling, greyTiling, greyTiling} : channelTiling;
    m->SetColor(PropertyId(N::kNoiseTilingPerChannel), Color{tiling.x, tiling.y, tiling.z, 0.0f});
    SharedValues(m);
    // The same passes serve grey and coloured grain here; grey comes from equal strengths and
    // tilings in the three channels.
    Grain(source, destination, m, 0, 2, 1);
}

// ---- NoiseAndScratches -------------------------------------------------------

void NoiseAndScratches::TrxMore(trx::ClassBuilder<NoiseAndScratches> builder)
{
    static constexpr char kMenu[] = "Image Effects/Noise/Noise and Scratches";
    EffectAttributes<NoiseAndScratches, kMenu>(builder, true, {});
}

// Disables the component when it cannot draw at all. Both shaders must be assigned, even with
// greyOnly set, but an unsupported colour shader only sends ActiveMaterial to the primary one.
// Nothing in this class clears colourUnsupported again.
void NoiseAndScratches::Start()
{
    if (!NorvaEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    if (!Exists(primaryShader) || !Exists(colourShader))
    {
        NorvaEngine::Debug::Log(trx::String::FromUtf8("Noise shaders are not set up! Disabling noise effect."));
        set_enabled(false);
        return;
    }
    if (!primaryShader->get_isSupported())
        set_enabled(false);
    else if (!colourShader->get_isSupported())
        colourUnsupported = true;
}

// The fields keep their old pointers. ActiveMaterial tests them with Exists and builds new
// materials when the effect draws again.
void NoiseAndScratches::OnDisable()
{
    if (Exists(primaryMaterial))
        NorvaEngine::Object::DestroyImmediate(primaryMaterial);
    if (Exists(colourMaterial))
        NorvaEngine::Object::DestroyImmediate(colourMaterial);
}

// Builds whichever materials are missing on demand, then picks one. The result is nullptr when the
// chosen one could not be built, and the caller must then copy the image.
Material* NoiseAndScratches::ActiveMaterial()
{
    if (!Exists(primaryMaterial) && Exists(primaryShader))
    {
        primaryMaterial = trx::New<Material>();
        primaryMaterial->Construct(primaryShader);
        primaryMaterial->set_hideFlags(kHideFlagsHiddenUnsaved);
    }
    if (!Exists(colourMaterial) && !colourUnsupported && Exists(colourShader))
    {
        colourMaterial = trx::New<Material>();
        colourMaterial->Construct(colourShader);
        colourMaterial->set_hideFlags(kHideFlagsHiddenUnsaved);
    }
    Material* material = colourUnsupported || greyOnly ? primaryMaterial : colourMaterial;
    return Exists(material) ? material : nullptr;
}

// Writes the limits back into the fields. The low ends of scratchRate and grainCellSize matter
// most, because OnRenderImage divides by both.
void NoiseAndScratches::ClampSettings()
{
    // NaN reads as the range's low end.
    auto clamp = [](float& value, float low, float high) { value = std::isnan(value) ? low : std::clamp(value, low, high); };
    clamp(grainMin, 0.0f, 5.0f);
    clamp(grainMax, 0.0f, 5.0f);
    clamp(scratchMin, 0.0f, 5.0f);
    clamp(scratchMax, 0.0f, 5.0f);
    clamp(scratchRate, 1.0f, 30.0f);
    clamp(scratchWobble, 0.0f, 1.0f);
    clamp(grainCellSize, 0.1f, 50.0f);
}

void NoiseAndScratches::Awake()
{
    KeepStoredRanges(this);
}

void NoiseAndScratches::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    ClampSettings();
    // A NaN timer would fail the comparison on every frame and freeze the scratch, hence the
    // second test. At a rate of 10 the new wait is between 0 and 0.2 seconds.
    if (scratchTimer <= 0.0f || std::isnan(scratchTimer))
    {
        scratchTimer = Random::get_value() * 2.0f / scratchRate;
        scratchU = Random::get_value();
        scratchV = Random::get_value();
    }
    // Counted down before the material check, so time also passes on frames that only copy the
    // image.
    scratchTimer -= NorvaEngine::Time::get_deltaTime();
    Material* m = ActiveMaterial();
    if (m == nullptr || !Exists(grainImage) || !Exists(scratchImage))
    {
        Graphics::Blit(source, destination);
        return;
    }
    m->SetTexture(PropertyId(N::kGrainTex), grainImage);
    m->SetTexture(PropertyId(N::kScratchTex), scratchImage);
    const float g = 1.0f / grainCellSize;
    const float screenWidth = float(NorvaEngine::Screen::get_width()), screenHeight = float(NorvaEngine::Screen::get_height());
    const float r1 = Random::get_value(), r2 = Random::get_value();
    // A new random offset each frame, then the scale: a screen 1920 wide with a grain image of 128
    // and a cell size of 2 gives 15 * 0.5 = 7.5. Larger cells lower the scale.
    m->SetColor(PropertyId(N::kGrainOffsetScale),
                Color{r1, r2, SafeRatio(screenWidth, float(grainImage->get_width())) * g, SafeRatio(screenHeight, float(grainImage->get_height())) * g});
    const float r3 = Random::get_value(), r4 = Random::get_value();
    // The scratch stays near its stored place until the timer ends; the wobble of 0.01 moves it by
    // at most that much per axis.
    m->SetColor(PropertyId(N::kScratchOffsetScale),
                Color{scratchU + r3 * scratchWobble, scratchV + r4 * scratchWobble, SafeRatio(screenWidth, float(scratchImage->get_width())),
                      SafeRatio(screenHeight, float(scratchImage->get_height()))});
    // Strengths are picked anew each frame between their limits, which makes the noise flicker.
    m->SetColor(PropertyId(N::kNoiseIntensity), Color{Random::Range(grainMin, grainMax), Random::Range(scratchMin, scratchMax), 0.0f, 0.0f});
    Graphics::Blit(source, destination, m);
}
} // namespace ImageEffects
