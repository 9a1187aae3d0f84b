#pragma once
// The forward loop: draws one list of queue entries with forward lighting.
// For every entry it picks the sub-shader and the passes to draw, sorts one
// render entry per pass, and draws them through the draw batcher. No light
// can exist in this system, so objects are lit by their base pass alone.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"

class GlobalShaderState;
class RenderLoopContext;
struct RenderLoopCameraState;
struct RenderQueueEntry;

// Whether the forward loop draws a pass of the light mode (the pass types
// "ALWAYS" 0 ... "FORWARDADD" 5).
bool IsForwardPassUsed(bool softVegetation, uint32_t passFlags, int32_t lightMode, bool lightmapped, bool rgbmLightmaps, bool vertexLit,
                       bool hasAdditionalPixelLights);

// Clears the camera's target the way its clear flags ask; colourOnly keeps
// only the colour bit of the mask. Answers the mask cleared.
uint32_t ClearCamera(const RenderLoopCameraState& camera, bool colourOnly);
// Bits 0 colour, 1 depth, 2 stencil: kind 1 with a skybox material gives 6
// (7 on devices that ask for full clears), kind 3 gives 6, kind 4 nothing,
// any other kind 7.
uint32_t GetCameraClearMask(int32_t clearKind, bool hasSkyboxMaterial, bool fullClearCaps);

// No main light and no vertex lights: "_WorldSpaceLightPos0" and
// "_LightColor0" zero, "VERTEXLIGHT_ON" cleared.
void SetupForwardBaseLightsWithoutLights(GlobalShaderState& state);
// The eight vertex-lit lights cleared.
void SetVertexLitLightConstantsWithoutLights(GlobalShaderState& state);
// The lightmap keywords of a node; without lightmap data in the scene the
// textures stay as they are.
void SetupNodeLightmaps(uint16_t lightmapIndex, uint16_t dynamicLightmapIndex, GlobalShaderState& state);

// The skybox step between the opaque and transparent objects: draws the
// camera's skybox material when it clears with a skybox (kind 1).
void RenderCameraSkybox(const RenderLoopCameraState& camera);

// The device's projection and view matrices become the camera's.
void SetCameraMatrices(const RenderLoopCameraState& camera);

struct ForwardLoopStats
{
    uint32_t renderEntries = 0;
    uint32_t jobs = 0;
};

// Prepares, sorts and draws the list (a copy is sorted). clearFirst clears
// the target with the camera's clear flags before drawing.
void RenderForwardLoop(RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& list, bool opaque, bool dynamicBatchingOff,
                       bool clearFirst, ForwardLoopStats* stats = nullptr);

// The render-loop dispatcher of one camera render: splits the holder's
// context's nodes into opaque and transparent entries, draws the opaque ones
// (clearing first) and then the transparent ones with the forward loop.
// Orthographic cameras and every path this system can run resolve to it.
void DoRenderLoop(struct CameraRenderLoop& holder);
