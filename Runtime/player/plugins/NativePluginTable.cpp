#include "Runtime/player/plugins/NativePluginTable.h"

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/InitCleanup.h"

namespace
{
std::vector<NativePluginRecord>& Table()
{
    static std::vector<NativePluginRecord>* table = new std::vector<NativePluginRecord>();
    return *table;
}

int32_t s_DeviceType = 4;

// The devices announce their lifetime to the device-event list, with the
// device object they hand plug-ins; the plug-in notification listens there.
void ForwardDeviceEvent(int eventType, GfxRendererType renderer, void* nativeDevice)
{
    NotifyPluginsOfDeviceEvent(nativeDevice, static_cast<int32_t>(renderer), eventType);
}

void ListenToDevices(void*)
{
    RegisterGfxDeviceEventCallback(&ForwardDeviceEvent);
}

const InitCleanupRegistration s_Listener(&ListenToDevices, nullptr, 0);
} // namespace

void NotifyPluginsOfDeviceEvent(void* device, int32_t deviceType, int32_t eventType)
{
    if (eventType == 0)
        s_DeviceType = deviceType;
    GetGlobalCallbacks().graphicsDeviceEvent.Invoke(eventType);
    for (const NativePluginRecord& record : Table())
        if (record.deviceEvent != nullptr)
            record.deviceEvent(device, deviceType, eventType);
}

void SendRenderEventToPlugins(int32_t eventID)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetRealGfxDevice();
    for (const NativePluginRecord& record : Table())
    {
        if (record.renderEvent == nullptr)
            continue;
        device.BeforePluginEvent();
        record.renderEvent(eventID);
        device.AfterPluginEvent();
    }
}

int32_t GetPluginCount()
{
    return static_cast<int32_t>(Table().size());
}

int32_t GetPluginAudioEffectDefinitions(int32_t index, void** definitions)
{
    if (index < 0 || index >= GetPluginCount())
        return 0;
    const NativePluginRecord& record = Table()[size_t(index)];
    return record.audioEffectDefinitions != nullptr ? record.audioEffectDefinitions(definitions) : 0;
}

int32_t GetPluginDeviceType()
{
    return s_DeviceType;
}

void AddNativePlugin(const NativePluginRecord& record)
{
    Table().push_back(record);
}

void ResetNativePluginTableForTesting()
{
    Table().clear();
    s_DeviceType = 4;
}
