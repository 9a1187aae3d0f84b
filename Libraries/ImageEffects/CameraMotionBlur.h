/*
 * Declares the camera motion blur with its settings, its materials and the camera state it carries
 * from frame to frame. The settings choose a mode and bound the velocities, PrepareResources makes
 * the materials, and OnRenderImage uses both. The matrices and vectors marked as previous describe
 * the last stored frame and are meaningful only after StorePreviousFrame has run.
 */
#pragma once
// Blur along the camera's motion between the remembered frame and this one,
// from each pixel's velocity reconstructed out of the depth texture.
#include "Libraries/ImageEffects/EffectBases.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"

namespace ImageEffects
{
class CameraMotionBlur : public CameraEffectBase
{
public:
    // The largest tile velocity of the reconstruction filters.
    static inline float RadiusCap = 10.0f;

    // 0 blurs the whole image along one direction; 2 and 4 filter by velocity tiles; 3 does so
    // with the compute-tier material or falls back to the path of 2; other values use a single
    // pass without tiles.
    int32_t blurMode = 2;
    bool simulateMotion = false;
    NorvaEngine::Vector3 simulatedMotion{1.0f, 1.0f, 1.0f};
    float translationWeight = 0.0f;
    float rotationWeight = 1.0f;
    // In velocity-texture pixels, and also the tile size. Rendering raises it to at least 2 and
    // may lower it to RadiusCap.
    float velocityLimit = 8.0f;
    float velocityFloor = 0.1f;
    float velocityFactor = 0.375f;
    float depthSoftness = 0.005f;
    // Divides the velocity texture's size: 2 turns 1920 x 1080 into 960 x 540.
    int32_t velocityDivider = 1;
    NorvaEngine::LayerMask clearedLayers;
    NorvaEngine::GameObject* exclusionCameraObject = nullptr;
    NorvaEngine::Shader* motionShader = nullptr;
    NorvaEngine::Shader* computeTierShader = nullptr;
    NorvaEngine::Shader* clearShader = nullptr;
    NorvaEngine::Material* motionMaterial = nullptr;
    NorvaEngine::Material* computeTierMaterial = nullptr;
    NorvaEngine::Texture2D* jitterNoise = nullptr;
    float jitterAmount = 0.05f;
    bool displayVelocity = false;
    float displayVelocityScale = 1.0f;
    NorvaEngine::Matrix4x4 currentViewProj;
    NorvaEngine::Matrix4x4 previousViewProj;
    // Frame number of the last store made at the end of a render, which keeps it to one per frame.
    int32_t previousFrameCount = 0;
    // Whether the object was active at the last render; a change to active resets the remembered
    // state.
    bool activeLastCall = false;
    NorvaEngine::Vector3 previousForward{0.0f, 0.0f, 1.0f};
    NorvaEngine::Vector3 previousUp{0.0f, 1.0f, 0.0f};
    NorvaEngine::Vector3 previousPosition{0.0f, 0.0f, 0.0f};
    NorvaEngine::Camera* cachedCamera = nullptr;

    bool PrepareResources() override;
    void UpdateViewProjection();
    void StorePreviousFrame();
    void EaseCameraPosition();
    static int32_t CeilDivide(int32_t x, int32_t d);
    NorvaEngine::Camera* ExclusionCamera();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

    TRX_DECLARE_CLASS(CameraMotionBlur, CameraEffectBase)
    TRX_FIELDS(blurMode, simulateMotion, simulatedMotion, translationWeight, rotationWeight, velocityLimit, velocityFloor, velocityFactor,
               depthSoftness, velocityDivider, clearedLayers, exclusionCameraObject, motionShader, computeTierShader, clearShader, jitterNoise,
               jitterAmount, displayVelocity, displayVelocityScale)
    TRX_PRIVATE_FIELDS(motionMaterial, computeTierMaterial, currentViewProj, previousViewProj, previousFrameCount, activeLastCall, previousForward,
                       previousUp, previousPosition, cachedCamera)
    TRX_METHODS(Start, OnEnable, OnDisable, OnRenderImage)
    static void TrxMore(trx::ClassBuilder<CameraMotionBlur> builder);

private:
    NorvaEngine::Camera* MotionCamera();
};
} // namespace ImageEffects
