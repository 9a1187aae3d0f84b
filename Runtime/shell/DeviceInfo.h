#pragma once
// What the engine knows about the device: the hardware model and its
// generation code, the screen density, the user's language as the engine's
// system-language number, the fallback fonts for that language, the system
// name and version and the identifiers. Answers are made on first use and
// kept for the process.
//
// On this machine the model comes from NORVA_DEVICE_MODEL (so a run can be
// an "iPhone9,2") or else from uname's machine name, which no table knows
// (generation 0, density 0). The language comes from LANGUAGE, LC_ALL,
// LC_MESSAGES or LANG ("pt_BR.UTF-8" reads as "pt-BR"). The vendor
// identifier is a random UUID kept in the application's Library folder;
// there is no advertising identifier.
#include <cstdint>
#include <string>
#include <vector>

// ---- Pure tables ----------------------------------------------------------------
// The generation code of a hardware model text; 0 for a model no rule knows.
uint32_t DeviceGenerationForModel(const char* model);
// Dots per inch of a generation; 0 for an unknown one.
float ScreenDPIForGeneration(uint32_t generation);
// The engine's system-language number of a language text (case-sensitive);
// 42 when no entry matches.
int32_t MapLanguageCode(const char* language);
constexpr int32_t kSystemLanguageUnknown = 42;
// A POSIX locale name ("pt_BR.UTF-8@euro") as a language tag ("pt-BR");
// empty for "C", "POSIX" and empty names.
std::string LanguageTagFromLocale(const char* locale);

// ---- Device answers (cached) ---------------------------------------------------
const char* QueryDeviceModel();
uint32_t GetDeviceGeneration();
float QueryScreenDPI();
bool QueryStylusDevice();
bool IsIPhoneDevice();
int32_t QueryProcessorCount();
// Null when the user names no language.
const char* QueryPreferredLanguage();
int32_t GetSystemLanguage();
// The system fallback fonts for the user's language (the text module's
// list: Korean and Chinese put their own first).
const std::vector<const char*>& QueryFontFallbackNames();
const char* QuerySystemName();
const char* QuerySystemVersion();
const char* QueryVendorID();
const char* QueryDeviceUniqueID();
// No advertising service exists here: null, and tracking is off.
const char* QueryAdvertisingID();
bool QueryAdvertisingTrackingEnabled();
// The install mode the bundle's embedded provisioning profile tells (0
// without one), read once.
int32_t QueryInstallMode();
// "Apple Store" for mode 1, else "".
const char* InstallStoreForMode(int32_t mode);

// The two feature flags program entry resets; nothing sets them.
void ResetShellFeatureFlags();
bool IsGyroscopeFeatureEnabled();
bool IsPreciseStylusLocationEnabled();

// ---- Forwarders the engine calls -------------------------------------------------
const char* GetDeviceModel();
const char* GetDeviceUniqueIdentifier();
const char* GetSystemName();
const char* GetSystemVersion();
// Fresh copies of the folders.
std::string GetDocumentsPath();
std::string GetCachesPath();
// The text when it is valid UTF-8, else empty; null gives empty.
std::string ValidUtf8OrEmpty(const char* text);
// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF)
// into UTF-16 units, surrogate pairs for the planes above the first; false
// for malformed input.
bool DecodeUtf8Strict(const char* text, size_t length, std::vector<uint16_t>& units);

// Tests only: forgets every cached answer.
void ResetDeviceInfoForTesting();
