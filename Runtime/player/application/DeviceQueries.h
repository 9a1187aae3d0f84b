#pragma once
// The device facts the engine reports and sizes its graphics by: the
// operating system, the processor architecture, the memory, the graphics
// memory estimate made from it, the model and the advertising identifier.
// On this machine they come from uname, sysconf and /proc/meminfo.
#include <cstdint>
#include <string>

// "<system name> <system version>" ("Linux 6.1.0"); a part the system does
// not answer is left empty.
std::string GetOperatingSystemName();
// The processor architecture's name ("x86_64"), or "UNKNOWN".
const char* GetProcessorTypeName();
// Physical memory in MB, computed once; 0 when no source answers.
uint32_t GetSystemMemoryMB();
// A quarter of the system memory rounded up to a power of two (1,024 MB
// gives 256; 3,000 gives 1,024); 0 with no memory figure.
uint32_t GetGraphicsMemoryEstimateMB();
uint32_t GraphicsMemoryEstimateForSystemMemory(uint32_t systemMemoryMB);
// Whether the device model's name starts with "iPhone".
bool IsIPhoneModel();

struct AdvertisingIdentifierInfo
{
    std::string identifier; // empty when the platform gives none
    bool trackingEnabled = false;
};
// Always answers true; without an advertising service the identifier is
// empty and tracking is off.
bool GetAdvertisingIdentifierInfo(AdvertisingIdentifierInfo& out);

// The /proc/meminfo text's total memory in MB; 0 when it names none.
uint32_t MemInfoTotalMB(const std::string& meminfo);

// Tests only: forgets the cached memory figure.
void ResetDeviceQueriesForTesting();
