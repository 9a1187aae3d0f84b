#pragma once
// A test build's light driver, not a light component (the system has none):
// its fields describe one light, its transform places and turns it, and while
// the script is enabled the renderer sees that light (a directional one in
// the scene light list, a point or spot one through the light-culling
// handlers). Disabled or destroyed, it takes the light back.
#include <cstdint>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"

class SceneLightFeed;

namespace FirstRun
{
class TestLightFeed : public NorvaEngine::ManagedBehaviour
{
public:
    // 0 spot, 1 directional, 2 point: the renderer's own light types.
    int32_t lightType = 2;
    NorvaEngine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    bool shadows = false;
    // With shadows: soft ones (filtered edges) instead of hard ones.
    bool softShadows = false;
    // 1 mixed, 2 baked, 4 realtime: realtime GI bounces realtime lights only.
    int32_t bakeType = 1;
    // The share of the light realtime GI bounces.
    float bounceIntensity = 1.0f;

    void OnEnable();
    void OnDisable();
    void OnDestroy();

    TRX_DECLARE_CLASS(TestLightFeed, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(lightType, color, intensity, range, spotAngle, shadows, softShadows, bakeType, bounceIntensity)
    TRX_METHODS(OnEnable, OnDisable, OnDestroy)

private:
    void TakeBack();

    SceneLightFeed* m_Feed = nullptr;
};
} // namespace FirstRun
