/*
 * Declares three effects on two bases. Fisheye derives from CameraEffectBase and manages its own
 * shader and material, while Twirl and Vortex derive from SimpleEffectBase, which holds the shader
 * and makes the material on demand.
 */
#pragma once
// Effects that displace the image's texture coordinates: a fisheye bend,
// and a twirl and a vortex about a centre.
#include "Libraries/ImageEffects/EffectBases.h"

namespace ImageEffects
{
class Fisheye : public CameraEffectBase
{
public:
    float horizontalStrength = 0.05f;
    float verticalStrength = 0.05f;
    NorvaEngine::Shader* bendShader = nullptr;
    // Assigned by PrepareResources from bendShader, and listed as private because it is derived
    // from that shader.
    NorvaEngine::Material* bendMaterial = nullptr;

    bool PrepareResources() override;
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(Fisheye, CameraEffectBase)
    TRX_FIELDS(horizontalStrength, verticalStrength, bendShader)
    TRX_PRIVATE_FIELDS(bendMaterial)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<Fisheye> builder);
};

class Twirl : public SimpleEffectBase
{
public:
    NorvaEngine::Vector2 distortRadius{0.3f, 0.3f};
    // In degrees: ApplyDistortion converts it, so 50 reaches the shader as about 0.873 radians.
    float distortAngle = 50.0f;
    // A fraction of the image, not pixels. For an upside-down source ApplyDistortion uses 1 - y,
    // which leaves the default 0.5 where it is.
    NorvaEngine::Vector2 distortCenter{0.5f, 0.5f};

    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(Twirl, SimpleEffectBase)
    TRX_FIELDS(distortRadius, distortAngle, distortCenter)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<Twirl> builder);
};

class Vortex : public SimpleEffectBase
{
public:
    // Wider than Twirl's 0.3. It is also what a non-finite stored radius is reset to.
    NorvaEngine::Vector2 distortRadius{0.4f, 0.4f};
    float distortAngle = 50.0f;
    NorvaEngine::Vector2 distortCenter{0.5f, 0.5f};

    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(Vortex, SimpleEffectBase)
    TRX_FIELDS(distortRadius, distortAngle, distortCenter)
    TRX_METHODS(OnRenderImage)
    static void TrxMore(trx::ClassBuilder<Vortex> builder);
};
} // namespace ImageEffects
