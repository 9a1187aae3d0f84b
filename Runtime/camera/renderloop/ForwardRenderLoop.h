#pragma once
// The forward loop: draws one list of queue entries with forward lighting.
// For every entry it picks the sub-shader and the passes to draw, sorts one
// render entry per pass, and draws them through the draw batcher. No light
// can exist in this system, so objects are lit by their base pass alone.
#include <cstdint>

#include "Runtime/GI/LightmapTextureIDs.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/core/math/SphericalHarmonicsL2.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/utility/DynamicArray.h"

class GlobalShaderState;
class SharedLightmapSettingsData;
struct RenderNode;
struct LightProbes;
class RenderLoopContext;
struct RenderLoopCameraState;
struct RenderQueueEntry;
struct ForwardPassItem;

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
// The scene's lightmaps as the loops bind them: the lightmapping mode, the
// directional mode (0 non-directional, 1 combined, 2 separate), the static
// maps as {colour, directional} texture pairs and the realtime maps as
// {colour, directionality, normal} triples. The loops bind from the lightmap
// settings' snapshot they hold (the empty set without lightmap settings).
struct LightmapBindings
{
    int32_t mode = 0;
    int32_t directionalMode = 0;
    const LightmapTextureIDs* staticMaps = nullptr;
    uint32_t staticCount = 0;
    const DynamicLightmapTextures* realtimeMaps = nullptr;
    uint32_t realtimeCount = 0;
    // Off while the scene's realtime lightmaps are: realtime indices then
    // mean none.
    bool realtimeEnabled = true;
};
// The bindings of a snapshot; its lightmaps mode is the directional mode.
LightmapBindings GetLightmapBindings(const SharedLightmapSettingsData* data);

// A node's lightmap keywords and built-in lightmap textures: static index
// 65534 or 65535 and realtime index 65535 mean none, as does every realtime
// index while realtime lightmaps are off; an index past the maps
// still turns its keyword on and binds texture ID 0.
void SetupNodeLightmaps(const LightmapBindings& data, uint16_t lightmapIndex, uint16_t dynamicLightmapIndex, GlobalShaderState& state);
// "norva_Lightmap_HDR" and "norva_DynamicLightmap_HDR" on the pass context's
// properties.
void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& realtimeDecode, GlobalShaderState& state);
// The realtime lightmaps' decode vector: (5, 1 in linear colour space or
// 0.45454547 in gamma space, 0, 0).
Vector4f GetRealtimeLightmapDecodeValues(bool linearColorSpace);

// What the loops light objects with besides lights: the ambient probe, the
// weight of realtime probe coefficients and the scene's light probes (flag
// bit 0 the probe set has probes, bit 1 they are usable as well, from the
// scene's light probes; both clear without them).
struct LightingContext
{
    SphericalHarmonicsL2 ambient;
    float realtimeScale = 1.0f;
    uint8_t flags = 0;
    // The scene's probes when it has any (resolved on the main thread).
    const LightProbes* probes = nullptr;
};
void FillLightingContext(LightingContext& context);

// True for a node without static and realtime lightmaps that either has a
// light-probe usage and probes allowed, or carries probe data of its own
// and outside data allowed.
bool NodeUsesLightProbes(const RenderNode& node, bool probesAllowed, bool outsideData);

// The coefficients a forward draw of the light mode sends: the lighting
// context's ambient ones for a base pass of a node that is neither
// vertex-lit nor probe-lit, zero otherwise (no light adds to them here).
const SphericalHarmonicsL2& GetForwardDrawSH(const LightingContext& lighting, int32_t lightMode, bool vertexLit, bool probeLit);

// The skybox step between the opaque and transparent objects: draws the
// camera's skybox material when it clears with a skybox (kind 1).
void RenderCameraSkybox(const RenderLoopCameraState& camera);

// The device's projection and view matrices become the camera's.
void SetCameraMatrices(const RenderLoopCameraState& camera);

// What the forward loop chooses entries' passes by besides their shader,
// sub-shader and lightmap: the quality level's soft vegetation, the
// vertex-lit rendering path and the lighting context's probe bits.
struct ForwardItemSettings
{
    bool softVegetation = false;
    bool vertexLitMode = false;
    bool probesAllowed = false;
    bool outsideProbeData = false;
};

// One item per drawn pass of every entry, in entry order, and the sub-shader
// each entry is drawn with (-1 for an entry that is skipped). The entries
// are left unchanged: other passes of the render read them as built. Nodes
// are read only while the settings allow light probes. Answers whether the
// items as built are known to be in both forward orders: every entry drawn
// with one pass, and each entry alike with the one before it in every line
// the orders read (EntriesSortAlike), none with a NaN distance. A flat scene
// then needs no sort, and finding that here, while each entry is in cache
// anyway, costs far less than a walk of the sort over items and entries.
bool BuildForwardPassItems(const RenderQueueEntry* entries, uint32_t count, const RenderNode* nodes, const ForwardItemSettings& settings,
                           dynamic_array<ForwardPassItem>& items, dynamic_array<int16_t>& subShaders);

struct ForwardLoopStats
{
    uint32_t renderEntries = 0;
    uint32_t jobs = 0;
};

// Prepares, sorts and draws the list (its pass items are sorted; the list is
// left as it is). clearFirst clears the target with the camera's clear flags
// before drawing.
void RenderForwardLoop(RenderLoopContext& context, const dynamic_array<RenderQueueEntry>& list, bool opaque, bool dynamicBatchingOff,
                       bool clearFirst, ForwardLoopStats* stats = nullptr);

// The render-loop dispatcher of one camera render: splits the holder's
// context's nodes into opaque and transparent entries, draws the opaque ones
// (clearing first), the skybox, the image filters that run after the opaque
// objects, and then the transparent ones with the forward loop.
// Orthographic cameras and every path this system can run resolve to it.
void DoRenderLoop(struct CameraRenderLoop& holder);
