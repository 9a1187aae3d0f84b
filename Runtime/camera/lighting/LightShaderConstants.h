#pragma once
// A light's values in the shaders' built-in parameters and keywords: the
// forward base pass (main directional light and up to four vertex lights),
// each additive pixel light, the vertex-lit path's eight lights, the light
// matrix and texture, and the scissor rectangle of a pixel light.
#include <cstdint>

#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Rect.h"

class GfxDevice;
class GlobalShaderState;
struct ActiveLight;
struct ForwardLightsBlock;
struct ShaderKeywordSet;

namespace LightKeywords
{
enum : int
{
    kSpot = 0,
    kDirectional = 1,
    kDirectionalCookie = 2,
    kPoint = 3,
    kPointCookie = 4,
};
} // namespace LightKeywords

// Into "norva_WorldToLight": scaled by the range for point and spot lights
// (with the cone's projection for spot lights), by the cookie size for a
// directional light with a cookie; otherwise out is left as it is.
void CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& out);
void SetLightKeywords(const SharedLightData& light, ShaderKeywordSet& keywords);
// "_LightColor0" (times fade) and "_LightTexture0": the cookie, the
// attenuation texture for a point light, the default spot cookie for a spot
// light, nothing for a directional light without a cookie.
void SetLightColorAndTexture(const ActiveLight& light, GlobalShaderState& state, const TextureBindingRecord& spotCookie,
                             const TextureBindingRecord& attenuation, float fade);
void SetupForwardAddLight(const ActiveLight& light, GlobalShaderState& state, const TextureBindingRecord& spotCookie,
                          const TextureBindingRecord& attenuation, float fade);
void SetupForwardBaseLights(const ForwardLightsBlock& block, GlobalShaderState& state, const TextureBindingRecord& spotCookie,
                            const TextureBindingRecord& attenuation);
// Up to eight lights, their colours times their fades, in view space.
void SetupVertexLitLights(int count, const ActiveLight* const* lights, GlobalShaderState& state);
void SetVertexLitLightConstants(int count, const VertexLightData* records, GlobalShaderState& state);

// The light's rectangle (of eye 0, or of the current eye with stereo) in the
// camera's pixel rectangle, rounded, as the device's scissor rectangle;
// flag bit 0 leaves the camera's offset out.
void SetLightScissorRect(const Rectf* rects, bool stereo, int eye, const Rectf& cameraRect, uint32_t flags, GfxDevice& device);
void SetScissorEnabled(bool enable, const RectInt& rect, GfxDevice& device);
