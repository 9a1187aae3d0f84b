#pragma once
// The forward loop's shadows: which of its entries receive the main
// directional light's shadow, the light's map rendered over their bounds
// before the loop draws, and the map bound for the base passes that receive
// it.
#include <cstdint>

#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/shadows/ShadowMapRendering.h"
#include "Runtime/core/utility/DynamicArray.h"

class GlobalShaderState;
class RenderLoopContext;
struct ActiveLight;
struct RenderQueueEntry;

struct ForwardLightsBlock;
struct RenderNode;

// A shadowed light other than the main shadow light (a spot, point or
// further directional light): its map and the bounds of the objects whose
// additive passes receive it.
struct AdditionalForwardShadow
{
    const ActiveLight* light = nullptr;
    Vector3f receiverMin, receiverMax;
    ShadowMapResult map;
    Vector4f lightShadowData = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // The camera's shadow cache owns map.map.
    bool cached = false;
    // map.map is a directional light's screen-space mask.
    bool screenSpace = false;
};

struct ForwardShadows
{
    ForwardShadows() = default;
    ~ForwardShadows();
    ForwardShadows(const ForwardShadows&) = delete;
    ForwardShadows& operator=(const ForwardShadows&) = delete;

    const ActiveLight* light = nullptr;
    // The light tried as the main shadow light, drawn or not: never tried
    // again as another light's record.
    const ActiveLight* mainCandidate = nullptr;
    ShadowCullData cull;
    Vector3f receiverMin, receiverMax;
    ShadowMapResult map;
    Vector4f lightShadowData = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t shadowProjection = 1;
    bool softAllowed = false;
    // map.map is the light's screen-space mask, its cascaded map resolved.
    bool screenSpace = false;
    // The camera's shadow cache owns map.map.
    bool cached = false;
    // Filled between BeginAdditionalForwardShadows and
    // RenderAdditionalForwardShadows.
    ShadowCullData additionalCull;
    dynamic_array<AdditionalForwardShadow> additional{kMemTempJobAlloc};
};

// The current tier resolves directional shadows in screen space and the
// device and quality level allow shadows with a distance.
bool ScreenSpaceShadowsWanted();

// The camera's shadow record as the loop's state gives it.
void FillForwardShadowCullData(const RenderLoopContext& context, float qualityShadowDistance, ShadowCullData& out);

// Picks the main shadowed directional light and grows the receiver bounds
// over the entries whose nodes receive shadows within the shadow range;
// then renders its map, leaving the device's target as it found it. With
// the tier's cascaded maps the map's cascades are resolved into a
// screen-space mask the receivers read instead.
// False (nothing to bind) without such a light, receivers or casters.
bool RenderForwardShadows(RenderLoopContext& context, const RenderQueueEntry* entries, uint32_t count, ForwardShadows& out);

// Before a pass is drawn: the shadow keywords and values for a receiving
// pass (a base pass of a receiver) lit by the shadowed light, the keywords
// cleared for any other pass.
void ApplyForwardShadows(const ForwardShadows* shadows, const ActiveLight* mainLight, bool receivingPass, GlobalShaderState& state);

// The other shadowed lights, after the main light's map: Begin takes the
// camera's shadow range, Add takes an object whose additive passes receive
// shadows with its light block (its pixel lights other than the main
// shadow light that cast shadows in view, spot and point lights reaching
// within the shadow distance, get a record),
// Render draws each record's map from the light's culled casters. Lights
// without casters or a map get none.
void BeginAdditionalForwardShadows(const RenderLoopContext& context, ForwardShadows& shadows);
// An object whose base pass has a main light other than the main shadow
// light adds that light's record too; additiveReceives: the object's
// additive passes receive shadows.
void AddForwardShadowReceiver(ForwardShadows& shadows, const RenderNode& node, const ForwardLightsBlock& block, bool additiveReceives);
// The light's record (made on first use, receivers empty) when it is a
// directional light other than the main shadow light, or a spot or point
// light reaching within the shadow distance, that casts shadows in view;
// else null.
AdditionalForwardShadow* AddAdditionalForwardShadow(ForwardShadows& shadows, const ActiveLight& light);
void RenderAdditionalForwardShadows(RenderLoopContext& context, ForwardShadows& shadows);
// Before an additive pass for one pixel light: that light's shadow values
// and keywords when it has a map and the object receives shadows, else the
// shadow keywords cleared.
void ApplyForwardAddShadows(const ForwardShadows* shadows, const ActiveLight& light, bool receiving, GlobalShaderState& state);

// The maps go back to the pool and the global shadow keywords are cleared.
void ReleaseForwardShadows(ForwardShadows& shadows);
