#include "Runtime/GfxDevice/GfxDeviceEvents.h"

namespace
{
// Constant-initialised: usable before any dynamic initialiser runs.
constinit CallbackArray gDeviceEventLists[kGfxDeviceEventListCount];
} // namespace

CallbackArray* GetGfxDeviceEventCallbacks(int list)
{
    return list >= 0 && list < kGfxDeviceEventListCount ? &gDeviceEventLists[list] : nullptr;
}
