/*
 * Answers platform questions from fixed values and a constant table; only the capability bits
 * depend on what the caller passes in.
 */
#include "Runtime/player/application/PlatformIdentity.h"

int32_t GetRuntimePlatform() { return 8; }
const char* GetRuntimePlatformName() { return "iPhonePlayer"; }
int32_t GetOperatingSystemFamily() { return 0; }
bool SupportsDeviceInformationCapability1() { return true; }
bool SupportsDeviceInformationCapability2() { return true; }

// Gyroscope and touch pressure without multi-touch give 1 + 2 + 4 + 64 = 71. Bits 3 and 5 are left
// at zero.
uint32_t GetDeviceCapabilityBits(bool gyroAvailable, bool multiTouchEnabled, bool touchPressureSupported)
{
    uint32_t bits = 0;
    if (gyroAvailable)
        bits |= 1u;
    if (SupportsDeviceInformationCapability1())
        bits |= 1u << 1;
    if (SupportsDeviceInformationCapability2())
        bits |= 1u << 2;
    if (multiTouchEnabled)
        bits |= 16u;
    if (touchPressureSupported)
        bits |= 64u;
    return bits;
}

const char* SystemLanguageCode(int index)
{
    static const char* const kCodes[] = {
        "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl",
        "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
        "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro",
        "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
    };
    // The position in the table is the index, so inserting a code would shift those after it. With
    // 40 entries, 10 gives "en", 39 gives "vi", and -1 or 40 gives "".
    if (index < 0 || index >= static_cast<int>(sizeof(kCodes) / sizeof(kCodes[0])))
        return "";
    return kCodes[index];
}
