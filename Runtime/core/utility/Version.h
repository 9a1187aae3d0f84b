#pragma once
// Engine version text "major.minor.fix<type>patch" (2017.1.0b3) and its record.
#include <cstdint>

enum VersionReleaseType : int32_t
{
    kReleaseAlpha = 0,
    kReleaseBeta = 1,
    kReleaseFinal = 2,
    kReleasePatch = 3,
    kReleaseExperimental = 4,
};

struct VersionRecord
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t fix = 0;
    int32_t releaseType = 0;
    int32_t patch = 0;
};

// Fields missing at the end stay 0 (release type 'f' when only the numbers
// are given); malformed text is reported and the fields read so far count.
VersionRecord ParseVersion(const char* text);
// The five fields in order; the first difference decides.
bool IsVersionLess(const VersionRecord& a, const VersionRecord& b);

// The engine's version text: stamped into serialized files and checked when
// they are opened.
const char* GetNorvaVersionText();

// The running engine's version, parsed once at start-up.
const VersionRecord& GetEngineVersionRecord();
