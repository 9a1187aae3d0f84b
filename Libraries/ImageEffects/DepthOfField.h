#pragma once
// Lens blur by each pixel's distance from a focus plane: a focus view, a
// scatter of bright pixels as sprites (devices of the compute tier) and a
// disc blur at half or full size.
#include "Libraries/ImageEffects/EffectBases.h"
#include "Libraries/NorvaEngine/Camera.h"

namespace ImageEffects
{
// The z of the viewport position of the point worldDistance ahead of the
// camera (less its near plane) over the depth between its clip planes: a
// focus distance as 0..1 camera depth.
float CameraFocusDepth01(NorvaEngine::Camera* camera, float worldDistance);

class DepthOfField : public CameraEffectBase
{
public:
    bool showFocus = false;
    float focusDistance = 10.0f;
    float focusRange = 0.05f;
    float apertureAmount = 0.5f;
    NorvaEngine::Transform* focusTarget = nullptr;
    float maxBlur = 2.0f;
    bool fullResolution = false;
    int32_t blurMethod = 0;
    int32_t sampleQuality = 2;
    bool blurForeground = false;
    float foregroundSpread = 1.0f;
    NorvaEngine::Shader* mainShader = nullptr;
    NorvaEngine::Material* mainMaterial = nullptr;
    NorvaEngine::Shader* scatterShader = nullptr;
    NorvaEngine::Material* scatterMaterial = nullptr;
    float scatterThreshold = 0.5f;
    float spawnThreshold = 0.0875f;
    NorvaEngine::Texture2D* scatterTexture = nullptr;
    float scatterScale = 1.2f;
    float scatterIntensity = 2.5f;
    float focusPoint01 = 10.0f;
    NorvaEngine::ComputeBuffer* drawArgsBuffer = nullptr;
    NorvaEngine::ComputeBuffer* pointBuffer = nullptr;
    float blurWidth = 1.0f;
    NorvaEngine::Camera* cameraRef = nullptr;

    bool PrepareResources() override;
    void OnEnable();
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);
    float FocusDepth01(float worldDistance);
    void WriteBlurRadius(NorvaEngine::RenderTexture* image, bool dilateForeground);
    void CreateBuffers();
    void ReleaseBuffers();

    TRX_DECLARE_CLASS(DepthOfField, CameraEffectBase)
    TRX_FIELDS(showFocus, focusDistance, focusRange, apertureAmount, focusTarget, maxBlur, fullResolution, blurMethod, sampleQuality,
               blurForeground, foregroundSpread, mainShader, scatterShader, scatterThreshold, spawnThreshold, scatterTexture, scatterScale,
               scatterIntensity)
    TRX_PRIVATE_FIELDS(mainMaterial, scatterMaterial, focusPoint01, drawArgsBuffer, pointBuffer, blurWidth, cameraRef)
    TRX_METHODS(OnEnable, OnDisable, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<DepthOfField> builder);

private:
    void ScatterBlur(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination, NorvaEngine::RenderTexture*& w1,
                     NorvaEngine::RenderTexture*& w2);
    void DiscBlur(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination, NorvaEngine::RenderTexture*& w1,
                  NorvaEngine::RenderTexture*& w2);
    void SetScatterValues(NorvaEngine::RenderTexture* blurred, NorvaEngine::RenderTexture* foregroundMask);
    // The foreground mask blurred down and across (through scratch) and
    // laid into the working image.
    void SpreadForeground(NorvaEngine::RenderTexture* mask, NorvaEngine::RenderTexture* scratch, NorvaEngine::RenderTexture* into, float spread);
    void Splat(NorvaEngine::RenderTexture* target, int32_t pass);
};
} // namespace ImageEffects
