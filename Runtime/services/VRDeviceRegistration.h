#pragma once
// The interface native plug-ins announce VR devices through: a descriptor
// of a device the build enables is kept (a later one of the same name
// replaces it at the end of the list).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/player/plugins/PluginInterfaceRegistry.h"

namespace NorvaEngine
{
constexpr PluginInterfaceGUID kVRDeviceRegistrationGUID = {0x3C1FEEFF22F14E65ULL, 0x80CCBA4F19682DF3ULL};
constexpr size_t kVRDeviceDescriptorSize = 688;

struct VRDeviceRegistrationInterface
{
    void (*RegisterDevice)(const void* descriptor);
    void (*ForwardToDevice)();
};

using VRDeviceDescriptor = std::array<uint8_t, kVRDeviceDescriptorSize>;

// Against the enabled device names given (the build settings' list in the
// player).
void RegisterVRDevice(const void* descriptor, const std::vector<std::string>& enabledDevices);
void RegisterVRDevice(const void* descriptor);
const std::vector<VRDeviceDescriptor>& GetRegisteredVRDevices();
void ClearRegisteredVRDevices();
// The name a descriptor leads with (at most its whole size).
std::string VRDeviceName(const void* descriptor);
const VRDeviceRegistrationInterface& GetVRDeviceRegistrationInterface();
} // namespace NorvaEngine
