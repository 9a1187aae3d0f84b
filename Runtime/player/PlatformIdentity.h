#pragma once
// What the player answers about the platform it runs on.
#include <cstdint>

int32_t GetRuntimePlatform();
const char* GetRuntimePlatformName();
int32_t GetOperatingSystemFamily();
// The two capability bits of the device-information report (1 and 2).
bool SupportsDeviceInformationCapability1();
bool SupportsDeviceInformationCapability2();

// Two-letter code of a system-language index; "" for an unknown index.
const char* SystemLanguageCode(int index);
