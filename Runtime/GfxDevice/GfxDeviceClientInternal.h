#pragma once
// Helpers shared by the client's source files.
#include "Runtime/core/threads/ThreadedCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"

template<class T>
void GfxDeviceClient::Write(const T& value)
{
    static_assert(sizeof(T) % 4 == 0, "stream values take whole 4-byte units");
    m_CurrentStream->WriteValue(value);
}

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
