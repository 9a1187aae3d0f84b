/*
 * Carries a test's lights into the renderer by two routes and takes them out again. Add collects
 * lights, Start puts the directional ones in the scene light list and registers OfferLocalLights
 * for the rest, and culling then calls that handler with the feed as its user data. Stop undoes
 * both routes. The list and the handler work with plain pointers to the feed and its lights, so
 * Stop has to come before either goes away.
 */
#include "Tests/Tools/common/SceneLightFeed.h"

#include <algorithm>

#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/ShadowCulling.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"

SceneLightFeed::~SceneLightFeed()
{
    Stop();
    for (SharedLightData* light : m_Lights)
        light->Release(kMemRenderer);
}

// Lights are meant to be added before Start: a directional light added later is not in the scene
// list, and a local one has not been precalculated.
SharedLightData* SceneLightFeed::Add(int32_t type)
{
    SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
    light->type = type;
    m_Lights.push_back(light);
    return light;
}

bool SceneLightFeed::HasLocalLights() const
{
    return std::any_of(m_Lights.begin(), m_Lights.end(), [](const SharedLightData* light) { return light->type != kLightDirectional; });
}

bool SceneLightFeed::Start()
{
    if (m_Feeding)
        return true;
    for (SharedLightData* light : m_Lights)
    {
        // The inverse is derived here, so the caller only has to set localToWorld.
        Matrix4x4f::Invert_Full(light->localToWorld, light->worldToLocal);
        light->Precalc();
    }
    if (HasLocalLights())
    {
        // Registered before the scene list is touched, so a failure returns with no light handed
        // over.
        if (!GetGlobalCallbacks().setupLights.Register(&OfferLocalLights, this))
            return false;
        m_Registered = true;
    }
    for (SharedLightData* light : m_Lights)
    {
        if (light->type != kLightDirectional)
            continue;
        if (GetLightList() == nullptr)
        {
            CreateLightList();
            m_CreatedList = true;
        }
        GetLightList()->push_back(light);
    }
    m_Feeding = true;
    return true;
}

void SceneLightFeed::Stop()
{
    if (m_Registered)
        GetGlobalCallbacks().setupLights.Unregister(&OfferLocalLights, this);
    m_Registered = false;
    if (dynamic_array<SharedLightData*>* list = GetLightList())
    {
        for (SharedLightData* light : m_Lights)
            if (auto it = std::find(list->begin(), list->end(), light); it != list->end())
                list->erase(it);
        // A list that was there before, or that still holds someone else's lights, is left alone.
        if (m_CreatedList && list->empty())
            DestroyLightList();
    }
    m_CreatedList = false;
    m_Feeding = false;
}

// The lights of the asked type that reach the camera's screen, as on-screen
// lights, the way the particle lights module hands its lights over.
void SceneLightFeed::OfferLocalLights(void* userData, const LightViewPlane& view, CameraCullingData& data, ActiveLightList& list, uint64_t& counter,
                                      int32_t type)
{
    SceneLightFeed& feed = *static_cast<SceneLightFeed*>(userData);
    if (type != kLightPoint && type != kLightSpot)
        return;
    // Counts each request for point or spot lights, even if no light is then offered.
    ++feed.m_Offers;
    for (SharedLightData* light : feed.m_Lights)
    {
        if (light->type != type)
            continue;
        Rectf rect;
        if (!CalculateLightScreenRect(*data.shadowCullData, *light, rect))
            continue;
        const Vector3f p = light->GetPosition();
        // The rim of a spot's cone lies farther from its tip than its range: with a half angle of
        // 60 degrees the inverse cosine is 2, so range 10 gives radius 20.
        const float radius = type == kLightSpot ? light->range * light->invCosHalfSpotAngle : light->range;
        ActiveLight* entry = AddActiveLight(list);
        // No entry could be added, so the remaining lights are not offered either.
        if (entry == nullptr)
            return;
        FillLocalActiveLight(view, *data.shadowCullData, *light, Vector4f(p.x, p.y, p.z, radius), rect, true, 1.0f, *entry);
        ++counter;
    }
}
