#pragma once
// Helpers shared by the client's source files.
#include "Runtime/GfxDevice/GfxDevice.h"

// Holds the API context on the main thread for one direct call.
class ScopedThreadOwnership
{
public:
    explicit ScopedThreadOwnership(GfxDevice& device) : m_Device(device) { m_Device.AcquireThreadOwnership(); }
    ~ScopedThreadOwnership() { m_Device.ReleaseThreadOwnership(); }
    ScopedThreadOwnership(const ScopedThreadOwnership&) = delete;
    ScopedThreadOwnership& operator=(const ScopedThreadOwnership&) = delete;

private:
    GfxDevice& m_Device;
};
