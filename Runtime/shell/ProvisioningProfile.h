#pragma once
// The provisioning profile a bundle may embed ("embedded.mobileprovision":
// a signed envelope around a property list), and the install mode it tells:
// 0 no profile, 1 a profile for neither listed nor all devices, 2 listed
// devices with debugging allowed ("get-task-allow"), 3 listed devices
// without it, 4 all devices.
#include <cstdint>
#include <optional>
#include <string>

#include "Runtime/shell/Notifications.h"

// The property list inside a profile's bytes: from "<plist" (which must not
// open the text: the signature comes first) to "</plist>" or the end. None
// for text without one, or one that is not a dictionary or nests deeper than
// a profile does.
std::optional<PlatformValue> ParseProvisioningProfile(const std::string& bytes);
// The bundle's profile, read once a process; none without a bundle or file.
const std::optional<PlatformValue>& ReadEmbeddedProvisioningProfile();
int32_t InstallModeForProfile(const std::optional<PlatformValue>& profile);

// Tests only: the next read looks at the bundle again.
void ResetEmbeddedProvisioningProfileForTesting();
