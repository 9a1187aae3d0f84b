/*
 * Draws the chosen antialiasing mode from the source image to the destination. For each image the
 * stored settings are first brought into range, then PrepareResources refreshes the material of
 * every mode, and CurrentMaterial picks the one that aaMode names. If support or that material is
 * missing, the image is copied unchanged, so the destination is always written. Otherwise the
 * mode's settings go into its material just before the draw.
 */
#include "Libraries/ImageEffects/Antialiasing.h"

#include "Libraries/ImageEffects/ImageEffectNames.h"

TRX_DEFINE_CLASS(ImageEffects::Antialiasing)

namespace ImageEffects
{
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::RenderTexture;

void Antialiasing::TrxMore(trx::ClassBuilder<Antialiasing> builder)
{
    static constexpr char kMenu[] = "Image Effects/Other/Antialiasing";
    EffectAttributes<Antialiasing, kMenu>(builder, true, {{"aaMode", 0, 6}});
}

// Materials are made for all modes, not just the current one, so aaMode can change between images
// without further setup. The result depends on the mode-5 shader even when another mode is
// selected.
bool Antialiasing::PrepareResources()
{
    VerifyPlatformSupport(false);
    mode2Material = MakeMaterial(mode2Shader, mode2Material);
    mode3Material = MakeMaterial(mode3Shader, mode3Material);
    mode0Material = MakeMaterial(mode0Shader, mode0Material);
    mode1Material = MakeMaterial(mode1Shader, mode1Material);
    mode4Material = MakeMaterial(mode4Shader, mode4Material);
    mode5Material = MakeMaterial(mode5Shader, mode5Material);
    mode6Material = MakeMaterial(mode6Shader, mode6Material);
    // The mode-5 shader decides support. Without it (MakeMaterial has said
    // it is missing) the image is copied rather than raising out of the
    // image call and leaving the destination unwritten.
    if (!Exists(mode5Shader))
        return false;
    if (!mode5Shader->get_isSupported())
    {
        DisableUnsupported();
        WarnDisabled();
    }
    return supported;
}

Material* Antialiasing::CurrentMaterial()
{
    switch (aaMode)
    {
    case 0: return mode0Material;
    case 1: return mode1Material;
    case 2: return mode2Material;
    case 3: return mode3Material;
    case 4: return mode4Material;
    case 5: return mode5Material;
    case 6: return mode6Material;
    // A null here makes OnRenderImage fall back to the plain copy.
    default: return nullptr;
    }
}

void Antialiasing::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    namespace N = PropertyNames;
    Material* material = CurrentMaterial();
    // The material is read again after PrepareResources, because that call may just have created
    // or replaced it; the pointer read above could still be null on the first image.
    if (!PrepareResources() || (material = CurrentMaterial(), !Exists(material)))
    {
        Graphics::Blit(source, destination);
        return;
    }
    switch (aaMode)
    {
    case 1:
        material->SetFloat(PropertyId(N::kEdgeThresholdMin), mode1ValueA);
        material->SetFloat(PropertyId(N::kEdgeThreshold), mode1ValueB);
        material->SetFloat(PropertyId(N::kEdgeSharpness), mode1ValueC);
        Graphics::Blit(source, destination, material);
        break;
    case 2:
        source->set_anisoLevel(4);
        Graphics::Blit(source, destination, material);
        // The source leaves this mode at level 0, the level modes 4 and 6 also set before they
        // draw.
        source->set_anisoLevel(0);
        break;
    case 4:
        source->set_anisoLevel(0);
        material->SetFloat(PropertyId(N::kOffsetScale), mode4ValueA);
        material->SetFloat(PropertyId(N::kBlurRadius), mode4ValueB);
        BlitPass(source, destination, material, mode4AlternatePass ? 1 : 0);
        break;
    case 6:
    {
        source->set_anisoLevel(0);
        RenderTexture* temporary = RenderTexture::GetTemporary(source->get_width(), source->get_height());
        Graphics::Blit(source, temporary, material, 0);
        // Pass 0 has filled the temporary, which this pass reads, so it can be released only after
        // this draw.
        BlitPass(temporary, destination, material, mode6AlternatePass ? 2 : 1);
        RenderTexture::ReleaseTemporary(temporary);
        break;
    }
    // Modes 0, 3 and 5 have no settings to hand over.
    default:
        Graphics::Blit(source, destination, material);
        break;
    }
}
} // namespace ImageEffects
