#include "Runtime/core/object/GlobalCallbacks.h"

#include <cstddef>

// Every list has the same layout whatever its argument types, so positions in
// the record are indices.
static_assert(sizeof(CallbackArrayWith<const char*, const char*, LogType, bool>) == sizeof(CallbackArray));
static_assert(sizeof(CallbackArrayWith<bool>) == sizeof(CallbackArray));
static_assert(sizeof(GlobalCallbacks) == GlobalCallbacks::kListCount * sizeof(CallbackArray));
static_assert(offsetof(GlobalCallbacks, connectSessionState) == 17 * sizeof(CallbackArray));
static_assert(offsetof(GlobalCallbacks, applicationPauseOrFocusChanged) == 24 * sizeof(CallbackArray));
static_assert(offsetof(GlobalCallbacks, registeredNeverInvoked31) == 31 * sizeof(CallbackArray));
static_assert(offsetof(GlobalCallbacks, sceneUnloaded) == 2 * sizeof(CallbackArray));
static_assert(offsetof(GlobalCallbacks, cameraAndShadowRenderingSecond) == 36 * sizeof(CallbackArray));
static_assert(offsetof(GlobalCallbacks, particleGeometryGeneration) == 43 * sizeof(CallbackArray));
static_assert(offsetof(GlobalCallbacks, logMessage) == 46 * sizeof(CallbackArray));
static_assert(offsetof(GlobalCallbacks, graphicsDeviceEvent) == 50 * sizeof(CallbackArray));

namespace
{
// Constant initialisation runs before any dynamic initialiser, so no module's
// static registration can be wiped by a later clearing pass.
constinit GlobalCallbacks s_GlobalCallbacks;
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}

void ClearGlobalCallbacks()
{
    s_GlobalCallbacks = GlobalCallbacks{};
}
