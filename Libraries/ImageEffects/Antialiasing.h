/*
 * Holds the settings, shaders and materials of the antialiasing effect, with one shader and one
 * material for each value of aaMode. The shaders are assigned from outside, while PrepareResources
 * fills the materials from them, so a material should be read only after that call.
 */
#pragma once
// Edge smoothing in one of seven ways, one shader a way; mode 6 draws twice
// through a temporary.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class Antialiasing : public CameraEffectBase
{
public:
    // Selects the shader and material pair, 0 to 6; the range is enforced at the start of
    // OnRenderImage.
    int32_t aaMode = 1;
    // Mode 4 draws with pass 1 of its shader when set, else pass 0.
    bool mode4AlternatePass = false;
    float mode4ValueA = 0.2f;
    float mode4ValueB = 18.0f;
    float mode1ValueA = 0.05f;
    float mode1ValueB = 0.2f;
    float mode1ValueC = 4.0f;
    // Chooses the second draw of mode 6: pass 2 when set, else pass 1. The first draw is pass 0
    // either way.
    bool mode6AlternatePass = false;
    NorvaEngine::Shader* mode5Shader = nullptr;
    NorvaEngine::Material* mode5Material = nullptr;
    NorvaEngine::Shader* mode6Shader = nullptr;
    NorvaEngine::Material* mode6Material = nullptr;
    NorvaEngine::Shader* mode4Shader = nullptr;
    NorvaEngine::Material* mode4Material = nullptr;
    NorvaEngine::Shader* mode2Shader = nullptr;
    NorvaEngine::Material* mode2Material = nullptr;
    NorvaEngine::Shader* mode3Shader = nullptr;
    NorvaEngine::Material* mode3Material = nullptr;
    NorvaEngine::Shader* mode0Shader = nullptr;
    NorvaEngine::Material* mode0Material = nullptr;
    NorvaEngine::Shader* mode1Shader = nullptr;
    NorvaEngine::Material* mode1Material = nullptr;

    // False means OnRenderImage copies the image instead of smoothing it.
    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    // The current mode's material; null for a mode outside 0 to 6.
    NorvaEngine::Material* CurrentMaterial();

    TRX_DECLARE_CLASS(Antialiasing, CameraEffectBase)
    TRX_FIELDS(aaMode, mode4AlternatePass, mode4ValueA, mode4ValueB, mode1ValueA, mode1ValueB, mode1ValueC, mode6AlternatePass, mode5Shader,
               mode6Shader, mode4Shader, mode2Shader, mode3Shader, mode0Shader, mode1Shader)
    TRX_PRIVATE_FIELDS(mode5Material, mode6Material, mode4Material, mode2Material, mode3Material, mode0Material, mode1Material)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<Antialiasing> builder);
};
} // namespace ImageEffects
