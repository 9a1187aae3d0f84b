/*
 * Keeps one process-wide list of VR device descriptors, fed by plug-ins through a function table
 * registered at start-up. A descriptor is identified by its leading name, compared without regard
 * to ASCII case, and is copied into the list only if the build enables that name.
 */
#include "Runtime/services/VRDeviceRegistration.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/settings/BuildSettings.h"

namespace NorvaEngine
{
namespace
{
struct VRDevices
{
    std::mutex lock;
    std::vector<VRDeviceDescriptor> descriptors;
};

VRDevices& Devices()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static VRDevices devices;
    return devices;
}

std::string Lowered(std::string text)
{
    // Changes only A to Z, so the result does not depend on the locale.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void RegisterDeviceEntry(const void* descriptor)
{
    RegisterVRDevice(descriptor);
}

// Nothing in this engine drives a VR device: there is nothing to forward to.
void ForwardToDeviceEntry() {}

const VRDeviceRegistrationInterface kInterface = {&RegisterDeviceEntry, &ForwardToDeviceEntry};

const InitCleanupRegistration s_VRDeviceEntry(
    [](void*) { RegisterPluginInterface(kVRDeviceRegistrationGUID, const_cast<VRDeviceRegistrationInterface*>(&kInterface)); }, nullptr);
} // namespace

std::string VRDeviceName(const void* descriptor)
{
    const char* text = static_cast<const char*>(descriptor);
    // The bound stops the read at 688 bytes when the name has no terminator.
    return std::string(text, strnlen(text, kVRDeviceDescriptorSize));
}

void RegisterVRDevice(const void* descriptor, const std::vector<std::string>& enabledDevices)
{
    if (descriptor == nullptr)
        return;
    const std::string name = Lowered(VRDeviceName(descriptor));
    // An empty enabled list rejects every descriptor, because none_of is true for an empty range.
    if (std::none_of(enabledDevices.begin(), enabledDevices.end(), [&](const std::string& enabled) { return Lowered(enabled) == name; }))
        return;
    VRDeviceDescriptor copy;
    // The caller must provide all 688 bytes; after this copy the list no longer depends on its
    // memory.
    std::memcpy(copy.data(), descriptor, copy.size());
    VRDevices& devices = Devices();
    std::lock_guard<std::mutex> guard(devices.lock);
    auto& list = devices.descriptors;
    const auto same = std::find_if(list.begin(), list.end(), [&](const VRDeviceDescriptor& d) { return Lowered(VRDeviceName(d.data())) == name; });
    // Registering A, B and then A again therefore leaves B, A.
    if (same != list.end())
        list.erase(same);
    list.push_back(copy);
}

void RegisterVRDevice(const void* descriptor)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings the list is empty, so nothing is registered.
    RegisterVRDevice(descriptor, build != nullptr ? build->enabledVRDevices : std::vector<std::string>());
}

const std::vector<VRDeviceDescriptor>& GetRegisteredVRDevices()
{
    return Devices().descriptors;
}

void ClearRegisteredVRDevices()
{
    VRDevices& devices = Devices();
    std::lock_guard<std::mutex> guard(devices.lock);
    devices.descriptors.clear();
}

const VRDeviceRegistrationInterface& GetVRDeviceRegistrationInterface()
{
    return kInterface;
}
} // namespace NorvaEngine
