#pragma once
// What the player answers about the platform it runs on.
#include <cstdint>

int32_t GetRuntimePlatform();
const char* GetRuntimePlatformName();
int32_t GetOperatingSystemFamily();
// The two capability bits of the device-information report (1 and 2).
bool SupportsDeviceInformationCapability1();
bool SupportsDeviceInformationCapability2();
// The device-capability bits of the device-information report: gyroscope
// (bit 0), the two answers above (bits 1 and 2), multi-touch (16) and touch
// pressure (64). The callers pass what the sensors and the touch table say.
uint32_t GetDeviceCapabilityBits(bool gyroAvailable, bool multiTouchEnabled, bool touchPressureSupported);

// Two-letter code of a system-language index; "" for an unknown index.
const char* SystemLanguageCode(int index);
