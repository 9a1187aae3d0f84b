#pragma once
// A test build's switch for the realtime GI debug view: while enabled, the
// view shows the GI texture of the given type for the renderer on this
// script's game object; disabled or destroyed, the view shows nothing.
#include <cstdint>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class TestGIDebugView : public NorvaEngine::ManagedBehaviour
{
public:
    // 1 albedo, 2 emission, 3 and 4 the system's output rectangles, 7 its lit input points.
    int32_t textureType = 3;

    void OnEnable();
    void OnDisable();
    void OnDestroy();

    TRX_DECLARE_CLASS(TestGIDebugView, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(textureType)
    TRX_METHODS(OnEnable, OnDisable, OnDestroy)
};
} // namespace FirstRun
