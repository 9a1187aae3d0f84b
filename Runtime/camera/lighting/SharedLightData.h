#pragma once
// The render-side description of one light, kept alive by its holders'
// references, and the process-wide scene light list culling walks. No light
// component class is registered in this runtime: the record carries what
// culling and shadows read, and the list stays empty unless code adds to it.
#include <cstdint>

#include "Runtime/camera/lighting/LightAttenuation.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

class Texture;

// How a texture is handed to a shader property: its ID (0: none), its
// dimension, texel size and decode values.
using TextureBindingRecord = TexturePropertyInfo;
// From the texture (null: only the ID, set to 0); the decode values follow
// its sRGB flag only in a linear-space project.
void FillTextureBindingRecord(TextureBindingRecord& record, const Texture* texture);

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

// Single bits, so that a mask of accepted kinds tests them.
enum LightBakeType : int32_t
{
    kLightBakeMixed = 1,
    kLightBakeBaked = 2,
    // Lit only at run time: the kind realtime GI bounces (its collection mask is 4).
    kLightBakeRealtime = 4,
};

struct VertexLightData
{
    Vector4f position = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    Vector4f spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    float range = 0.0f;
    float attenuation = 0.0f;
    float spotAngle = -1.0f;
    int32_t type = kLightDirectional;
};

// Events at which command buffers attached to a light run.
enum LightEvent
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventCount = 4
};

class RenderEventCommandBuffers;

// A light's settings and derived values: what a copy of the light (a
// particle light) takes over whole.
struct SharedLightSettings
{
    InstanceID instanceID = kInstanceIDNone;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t type = kLightDirectional;
    float intensity = 1.0f;
    // The share of the light realtime GI bounces; 0 keeps it out of GI.
    float bounceIntensity = 1.0f;
    float range = 10.0f;
    float areaSize[2] = {1.0f, 1.0f};
    float spotAngle = 30.0f;
    float cookieSize = 10.0f;
    float cotanHalfSpotAngle = 0.0f;
    float invCosHalfSpotAngle = 0.0f;
    int32_t renderMode = kLightRenderAuto;
    int32_t bakeType = kLightBakeMixed;
    bool hasCookie = false;
    bool drawHalo = false;
    int32_t bakedIndex = -1;
    InstanceID cookie = kInstanceIDNone;
    int32_t shadowType = 0;
    int32_t shadowResolution = -1;
    int32_t shadowCustomResolution = -1;
    float shadowStrength = 1.0f;
    float shadowBias = 0.05f;
    float shadowNormalBias = 0.4f;
    float shadowNearPlane = 0.2f;
    VertexLightData vertexLightData;
    ColorRGBAf linearColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float areaRange = 0.0f;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;

    // What the light component keeps beside its render data (its game
    // object's state and layer, its halo and flare): no light component is
    // registered in this runtime, so the record carries them, set by whoever
    // feeds the light. persistent: the light is an asset, not a scene
    // object; activeInHierarchy: its game object is active, whether or not
    // the light itself is enabled.
    bool activeAndEnabled = true;
    bool activeInHierarchy = true;
    bool persistent = false;
    uint32_t layer = 0;
    int32_t haloHandle = 0;   // 0: none
    int32_t flareHandle = -1; // -1: none
    InstanceID flare = kInstanceIDNone;
};

class SharedLightData : public ThreadSharedObject, public SharedLightSettings
{
public:
    SharedLightData() = default;

    // The derived fields, after any input changed.
    void Precalc();
    void CalculateVertexLightData(VertexLightData& out) const;
    // areaRange for an area light, range otherwise.
    float GetReach() const { return type == kLightArea ? areaRange : range; }
    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
    Vector3f GetForward() const { return localToWorld.GetAxisZ(); }

    // The buffers attached per light event, made on first use; they go
    // with the light.
    RenderEventCommandBuffers& GetCommandBuffers();
    // Null while nothing was attached.
    RenderEventCommandBuffers* FindCommandBuffers() const { return m_CommandBuffers; }

protected:
    ~SharedLightData() override;
    // A copy of other's settings and command buffers with a count of its own.
    explicit SharedLightData(const SharedLightData& other);

private:
    RenderEventCommandBuffers* m_CommandBuffers = nullptr;
};

// One particle's light: a copy of a template light (its settings and
// command buffers) with an identity of its own, placed and coloured by the
// particle lights module, linked into its system's list of live lights.
class ParticleLightNode : public SharedLightData
{
public:
    // Starts with one reference; release it under label.
    static ParticleLightNode* Create(const SharedLightData& templateLight, MemoryLabel label);
    explicit ParticleLightNode(const SharedLightData& templateLight) : SharedLightData(templateLight) {}

    ParticleLightNode* previous = nullptr;
    ParticleLightNode* next = nullptr;

protected:
    ~ParticleLightNode() override = default;
};

bool IsLightUsable(const SharedLightData& light, uint32_t cullingMask);
// intensity x (0.3 r + 0.59 g + 0.11 b).
float GetLightImportance(const SharedLightData& light);
// The most important light (x16 with shadows) that is not "not important";
// the earlier wins a tie; -1 when none qualifies.
int FindBrightestLightIndex(const SharedLightData* const* lights, int count);

// The scene light list: lights in the order they joined. Main thread only.
void CreateLightList();
void DestroyLightList();
// Null outside the render settings' lifetime.
dynamic_array<SharedLightData*>* GetLightList();
// The brightest directional light of the list (usable ones with all layers
// when asked); null when none.
SharedLightData* FindMainDirectionalLight(bool usableOnly);
