#pragma once
// Fonts installed on the machine: the fallback family names tried after a
// font's own, and the lookup of a family with bold and italic wishes to a
// font file and face index, through fontconfig. Every answer is remembered.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/text/Font.h"

namespace TextRendering
{
struct SystemFontLocation
{
    std::string path;  // empty: none
    int32_t faceIndex = 0;
};

struct SystemFontInfo
{
    std::string fontName;
    std::string familyName;
    std::string styleName;
    std::string path;
    int32_t faceIndex = 0;
    bool bold = false;
    bool italic = false;
};

// The platform's fallback families for the user's language (a locale name
// such as "ko_KR.UTF-8", or null): Korean and Chinese put their own first.
std::vector<const char*> GetPlatformFontFallbacks(const char* language);

SystemFontLocation LoadSystemFace(const FontFaceKey& key);
void ScanSystemFontFile(const std::string& path);
void RegisterSystemFace(const FontFaceKey& key, const std::string& path, int32_t faceIndex);
// The installed font of that family nearest the wishes; all empty when the
// family is not installed.
SystemFontInfo FindSystemFont(const std::string& familyName, bool bold, bool italic);

// The system lookup can be replaced (tests); null restores fontconfig.
typedef SystemFontInfo (*SystemFontFinder)(const std::string& familyName, bool bold, bool italic);
void SetSystemFontFinder(SystemFontFinder finder);

// Class start-up and clean-up.
void InitializeSystemFonts();
void CleanupSystemFonts();
// How many times the system was asked (tests of the cache).
int GetSystemFontQueryCount();
} // namespace TextRendering
