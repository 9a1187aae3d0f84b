#pragma once
// Lights handed to the renderer by a test, since the system has no light
// component: directional lights join the scene light list (the main light and
// its shadows come only from there), point and spot lights are offered to
// every camera's light culling through the engine's light-culling handlers.
// The draw tests and the test-build light-feed script both drive lights
// through this one feed.
#include <cstdint>
#include <vector>

struct ActiveLightList;
struct CameraCullingData;
struct LightViewPlane;
class SharedLightData;

class SceneLightFeed
{
public:
    SceneLightFeed() = default;
    SceneLightFeed(const SceneLightFeed&) = delete;
    SceneLightFeed& operator=(const SceneLightFeed&) = delete;
    // Stops feeding and releases the lights.
    ~SceneLightFeed();

    // A new white light of that type, owned by the feed; its settings and
    // transform are the caller's to set before Start.
    SharedLightData* Add(int32_t type);
    // Hands the lights over (precalculated again); false when a handler could
    // not be registered, nothing fed then. Starting twice changes nothing.
    bool Start();
    // Takes every light back: none stays in the list or behind a handler.
    void Stop();

    bool IsFeeding() const { return m_Feeding; }
    // How often a camera's light culling asked for local lights.
    int Offers() const { return m_Offers; }
    const std::vector<SharedLightData*>& Lights() const { return m_Lights; }

private:
    static void OfferLocalLights(void* userData, const LightViewPlane& view, CameraCullingData& data, ActiveLightList& list,
                                 uint64_t& counter, int32_t type);
    bool HasLocalLights() const;

    std::vector<SharedLightData*> m_Lights;
    bool m_Feeding = false;
    bool m_Registered = false;
    bool m_CreatedList = false;
    int m_Offers = 0;
};
