#pragma once
// The shader property names of the camera and lighting code, each turned
// into its identifier once, when the Camera class is registered, and never
// while rendering. A name listed twice gets the same identifier twice.
#include "Runtime/shaders/FastPropertyName.h"

namespace CameraPropertyNames
{
extern FastPropertyName kCameraDepthTexture;
extern FastPropertyName kCameraDepthNormalsTexture;
extern FastPropertyName kLastCameraDepthTexture;
extern FastPropertyName kLastCameraDepthNormalsTexture;
extern FastPropertyName kReflection;
extern FastPropertyName kCubemapMainTex;
extern FastPropertyName kTexel;
extern FastPropertyName kLevel;
extern FastPropertyName kScale;
extern FastPropertyName kRadius;
extern FastPropertyName kTexA;
extern FastPropertyName kTexB;
extern FastPropertyName kValue;
extern FastPropertyName kFlareTexture;
extern FastPropertyName kBlitMainTex;
} // namespace CameraPropertyNames

namespace LightingPropertyNames
{
extern FastPropertyName kLightTextureB0;
extern FastPropertyName kLightTexture0;
extern FastPropertyName kShadowMapTexture;
extern FastPropertyName kHaloFalloff;
extern FastPropertyName kLightPos;
extern FastPropertyName kLightDir;
extern FastPropertyName kLightColor;
extern FastPropertyName kLightAsQuad;
extern FastPropertyName kLightmapHDR;
extern FastPropertyName kDynamicLightmapHDR;
// The render loops' own copies.
extern FastPropertyName kLoopLightmapHDR;
extern FastPropertyName kLoopDynamicLightmapHDR;
extern FastPropertyName kScreenSpaceShadowMapTexture;
} // namespace LightingPropertyNames

namespace DeferredPropertyNames
{
extern FastPropertyName kLightBuffer;
extern FastPropertyName kStencilNonBackground;
extern FastPropertyName kCameraNormalsTexture;
extern FastPropertyName kLastCameraNormalsTexture;
extern FastPropertyName kCameraReflectionsTexture;
extern FastPropertyName kCameraGBufferTexture[4];
extern FastPropertyName kSrcBlend;
extern FastPropertyName kDstBlend;
extern FastPropertyName kHasLastPositionData;
extern FastPropertyName kForceNoMotion;
extern FastPropertyName kPreviousM;
extern FastPropertyName kPreviousVP;
extern FastPropertyName kNonJitteredVP;
extern FastPropertyName kMotionVectorDepthBias;
extern FastPropertyName kCameraMotionVectorsTexture;
} // namespace DeferredPropertyNames

// The tables, in their order; later calls change nothing.
void RegisterRenderingPropertyNames();
