#pragma once
// The lights that can affect one camera's view, gathered while the camera
// culls: the main directional light first, then the other directional
// lights, spot and point lights drawn on screen, then those only near the
// view. Each entry holds a reference to its light until the list is cleared.
#include <cstdint>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

class SharedLightData;
struct CameraCullingData;
struct LightShadowCasterCulling;
struct ShadowCullData;

enum { kMinLightsPerCullingJob = 16 };

struct ActiveLight
{
    SharedLightData* light = nullptr;
    int32_t shadowEntry = -1;
    bool castsShadowsInView = false;
    bool drawnAsPixelLight = false;
    int32_t lightmapMode = 0; // 0 real-time, 1 mixed, 2 baked or area
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    AABB bounds;
    Rectf screenRects[2];
    bool stereo = false;
    bool hasCookie = false;
    // The light's cookie as shaders get it (texture ID 0 without one).
    TexturePropertyInfo cookieBinding;
    int32_t renderMode = 0;
    int32_t type = 1;
    Vector4f boundingSphere = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float reach = 0.0f;
    float importance = 0.0f;
    bool offScreen = false;
    float fade = 1.0f;
};

struct ActiveLightList
{
    ActiveLightList();
    ~ActiveLightList();
    ActiveLightList(const ActiveLightList&) = delete;
    ActiveLightList& operator=(const ActiveLightList&) = delete;

    // Drops every entry's light reference and the shadow-caster work.
    void Clear();

    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    uint32_t directionalCount = 0;
    uint64_t spotOnScreen = 0;
    uint64_t pointOnScreen = 0;
    uint64_t spotOffScreen = 0;
    uint64_t pointOffScreen = 0;
    bool directionalShadows = false;
    // One caster culling per shadow entry, in entry order.
    dynamic_array<LightShadowCasterCulling*> shadowCasters;
};

// The view plane light culling measures depth from.
struct LightViewPlane
{
    Vector3f normal;
    float distance;
    float farPlane;
    bool shadowsPossible;
};

// x, y, width, height in viewport fractions of the light volume's image,
// clamped to the viewport; false (and a zero rect) when it covers nothing.
bool CalculateLightScreenRect(const ShadowCullData& camera, const SharedLightData& light, Rectf& rect);
// Classifies the sphere against the planes: 1 in view, 2 near it (nearness
// written), 0 dropped.
int ClassifyLightSphere(const Vector4f& sphere, const struct Plane* planes, int planeCount, float& nearness);
void FillDirectionalActiveLight(SharedLightData& light, ActiveLight& out);
void FillLocalActiveLight(const LightViewPlane& view, const ShadowCullData& camera, SharedLightData& light, const Vector4f& sphere, const Rectf& rect,
                          bool onScreen, float fade, ActiveLight& out);

// A new entry at the end of the list (null when out of memory).
ActiveLight* AddActiveLight(ActiveLightList& list);
// The light-culling handlers of the engine's callback lists for one light
// type; each adds its lights through AddActiveLight and FillLocalActiveLight
// and raises the counter.
void InvokeLightCullingCallbacks(const LightViewPlane& view, CameraCullingData& data, ActiveLightList& list, uint64_t& counter, int32_t type);

// Gathers the scene light list's lights for the cull into data.activeLights
// (made on demand), with the lights the light-culling handlers add, and
// schedules the shadow-caster culling of the entries
// that cast shadows. The cull must carry its shadow cull data.
void CullLights(CameraCullingData& data);
// Waits for every light's caster culling of the list (null: nothing).
void SyncShadowCasterCulling(ActiveLightList* list);
