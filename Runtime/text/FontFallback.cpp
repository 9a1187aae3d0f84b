/*
 * Builds the ordered list of family names to try when a font lacks a character, and resolves a
 * family and style to a font file and face index. A lookup asks the cache first, then the
 * replaceable finder or fontconfig; the file named in the answer is scanned so that its scalable
 * faces enter the cache, and the result is read back from there. Misses are cached as empty
 * locations, so a key is asked about once until clean-up. The name list, the cache and fontconfig
 * start on first use and are dropped together by CleanupSystemFonts.
 */
#include "Runtime/text/FontFallback.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <strings.h>
#include <vector>

#include "Runtime/text/FreeTypeLibrary.h"

namespace TextRendering
{
namespace
{
// The names tried after a font's own, in order; the platform's own list sits
// before "LastResort". On Linux that list is the families Debian installs
// with the engine's fonts.
const char* const kFallbackFamilies[] = {
    "Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
    "Gulim", "Malgun Gothic", "MS Gothic", "Nirmala UI",
};
// The platform's own list, for a language without its own first choices.
const char* const kPlatformFallbackFamilies[] = {
    "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI",
    "AppleGothic", "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew",
    "Kohinoor Devanagari", "Kohinoor Bangla", "Kohinoor Telugu", "Lao Sangam MN", ".LastResort",
};
// Its first four for Korean and for Chinese.
const char* const kKoreanFirst[] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
// GetPlatformFontFallbacks copies exactly four names from this list and the Korean one, so neither
// may be shorter.
const char* const kChineseFirst[] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};
// Most of the platform's families are not installed on Linux, where
// fontconfig then answers nothing for them; the families Debian installs
// with the engine's fonts follow, so glyphs a game font lacks are found.
const char* const kInstalledFallbackFamilies[] = {"DejaVu Sans"};

// The user's language as the C library's locale variables name it, in
// their order of precedence; none for the plain C locale.
const char* PreferredLanguage()
{
    // An empty variable counts as unset and the next one is read.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value == nullptr || value[0] == 0)
            continue;
        // A plain C locale ends the search: LC_ALL=C gives no language even if LANG names one. The
        // prefix test covers forms such as "C.UTF-8".
        if (std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0 || std::strncmp(value, "C.", 2) == 0)
            return nullptr;
        return value;
    }
    return nullptr;
}

// Paths as long as this are refused, as the platform's path buffer would.
constexpr size_t kLongestFontPath = 256;

struct SystemFontCache
{
    // An entry with an empty path means the lookup was made and found nothing.
    std::map<FontFaceKey, SystemFontLocation, std::less<FontFaceKey>, FontAllocator<std::pair<const FontFaceKey, SystemFontLocation>>> faces;
    // Files already opened by LoadSystemFace, so that several styles answered from one file cost a
    // single scan.
    std::set<std::string, std::less<std::string>, FontAllocator<std::string>> scannedPaths;
};

FontNameList* s_FallbackFamilies = nullptr;
SystemFontCache* s_SystemFontCache = nullptr;
SystemFontFinder s_Finder = nullptr;
bool s_FontconfigStarted = false;
int s_QueryCount = 0;

int StyleOf(long styleFlags)
{
    return ((styleFlags & FT_STYLE_FLAG_ITALIC) != 0 ? kStyleItalic : 0) + ((styleFlags & FT_STYLE_FLAG_BOLD) != 0 ? kStyleBold : 0);
}

// Returns an empty path when the family is not installed. The other fields describe the font
// fontconfig chose, whose weight and slant may differ from those requested.
SystemFontInfo FindThroughFontconfig(const std::string& familyName, bool bold, bool italic)
{
    SystemFontInfo info;
    if (!s_FontconfigStarted)
    {
        // The flag is set only on success, so a failed start is tried again at the next lookup.
        if (!FcInit())
            return info;
        s_FontconfigStarted = true;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return info;
    // The family name is a query value; it never becomes part of a path.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been applied to the pattern, configuration
    // first and defaults second.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return info;
    // fontconfig always answers with some font: the family must be the one asked for.
    bool familyMatches = false;
    FcChar8* value = nullptr;
    // A font may list several family names, for instance one per language, so each is compared,
    // ignoring case. The font's own spelling is kept, which is why LoadSystemFace handles a name
    // that differs from its key.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(value), familyName.c_str()) == 0)
        {
            familyMatches = true;
            info.familyName = reinterpret_cast<const char*>(value);
            break;
        }
    if (familyMatches)
    {
        // A path of 255 characters passes and one of 256 is left empty, which callers read as not
        // installed. The strings belong to the match, so they are copied before it is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch && std::strlen(reinterpret_cast<const char*>(value)) < kLongestFontPath)
            info.path = reinterpret_cast<const char*>(value);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            info.faceIndex = index;
        if (FcPatternGetString(match, FC_STYLE, 0, &value) == FcResultMatch)
            info.styleName = reinterpret_cast<const char*>(value);
        if (FcPatternGetString(match, FC_FULLNAME, 0, &value) == FcResultMatch)
            info.fontName = reinterpret_cast<const char*>(value);
        // These defaults stand when the match carries no weight or slant.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Weights heavier than bold count as bold, and any slant other than roman, oblique
        // included, counts as italic.
        info.bold = weight >= FC_WEIGHT_BOLD;
        info.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return info;
}

SystemFontCache& Cache()
{
    if (s_SystemFontCache == nullptr)
        s_SystemFontCache = NORVA_NEW(SystemFontCache, kMemFont)();
    return *s_SystemFontCache;
}
} // namespace

std::vector<const char*> GetPlatformFontFallbacks(const char* language)
{
    std::vector<const char*> names(std::begin(kPlatformFallbackFamilies), std::end(kPlatformFallbackFamilies));
    const char* const* first = nullptr;
    if (language != nullptr && std::strncmp(language, "ko", 2) == 0)
        first = kKoreanFirst;
    else if (language != nullptr && std::strncmp(language, "zh", 2) == 0)
        first = kChineseFirst;
    // Both lists reorder the platform's first four names, so overwriting those places neither
    // loses nor repeats a family.
    if (first != nullptr)
        for (size_t i = 0; i < 4; ++i)
            names[i] = first[i];
    names.insert(names.end(), std::begin(kInstalledFallbackFamilies), std::end(kInstalledFallbackFamilies));
    return names;
}

const FontNameList& GetFontFallbackFamilies()
{
    if (s_FallbackFamilies == nullptr)
        s_FallbackFamilies = NORVA_NEW(FontNameList, kMemFont)();
    // Tested apart from null because InitializeSystemFonts creates the list without names. The
    // locale is therefore read at the first request and not again until clean-up. The returned
    // reference is valid until then.
    if (s_FallbackFamilies->empty())
    {
        for (const char* name : kFallbackFamilies)
            s_FallbackFamilies->push_back(name);
        for (const char* name : GetPlatformFontFallbacks(PreferredLanguage()))
            s_FallbackFamilies->push_back(name);
        s_FallbackFamilies->push_back("LastResort");
    }
    return *s_FallbackFamilies;
}

void SetSystemFontFinder(SystemFontFinder finder)
{
    s_Finder = finder;
}

int GetSystemFontQueryCount()
{
    return s_QueryCount;
}

SystemFontInfo FindSystemFont(const std::string& familyName, bool bold, bool italic)
{
    // Cached answers never get here, so the count shows how often the cache was missed.
    ++s_QueryCount;
    return s_Finder != nullptr ? s_Finder(familyName, bold, italic) : FindThroughFontconfig(familyName, bold, italic);
}

void RegisterSystemFace(const FontFaceKey& key, const std::string& path, int32_t faceIndex)
{
    // emplace keeps an existing entry, so the first location stored for a family and style stays.
    Cache().faces.emplace(key, SystemFontLocation{path, faceIndex});
}

void ScanSystemFontFile(const std::string& path)
{
    FT_Library library = GetFreeTypeLibrary();
    if (library == nullptr)
        return;
    // The number of faces is known only once one is open. A file with 4 faces raises count to 4 on
    // the first pass; if face 0 fails to open, count stays 1 and the loop ends.
    long count = 1;
    for (long i = 0; i < count; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), i, &face) != 0)
            continue;
        // A collection names at most this many faces worth scanning.
        count = std::min<long>(face->num_faces, 256);
        // Faces without a family name cannot be keyed, and bitmap-only faces are left out.
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
            RegisterSystemFace(FontFaceKey{face->family_name, StyleOf(face->style_flags)}, path, int32_t(i));
        FT_Done_Face(face);
    }
}

SystemFontLocation LoadSystemFace(const FontFaceKey& key)
{
    SystemFontCache& cache = Cache();
    auto known = cache.faces.find(key);
    if (known != cache.faces.end())
        return known->second;
    const SystemFontInfo info = FindSystemFont(key.name, (key.style & kStyleBold) != 0, (key.style & kStyleItalic) != 0);
    if (info.path.empty())
    {
        cache.faces[key] = SystemFontLocation{};
        return SystemFontLocation{};
    }
    // insert reports true only for a new path, so the file is scanned once. The scan registers
    // faces under the names and styles FreeType reads, which is why the cache is searched again
    // below.
    if (cache.scannedPaths.insert(info.path).second)
        ScanSystemFontFile(info.path);
    // With the family as asked, only the exact style will do: a bold wish met by a regular file is
    // stored as a miss, and GetFaceForCharacter then retries with style 0.
    if (info.familyName == key.name)
    {
        auto found = cache.faces.find(key);
        if (found != cache.faces.end())
            return found->second;
        cache.faces[key] = SystemFontLocation{};
        return SystemFontLocation{};
    }
    // The answer is spelled differently, such as "DejaVu Sans" for "dejavu sans". The face is
    // looked up under the answered name and style, and the result is stored under the requested
    // key too, so the next request needs no query.
    const FontFaceKey other{info.familyName, (info.italic ? kStyleItalic : 0) + (info.bold ? kStyleBold : 0)};
    auto answered = cache.faces.find(other);
    if (answered != cache.faces.end())
    {
        cache.faces[key] = answered->second;
        return answered->second;
    }
    cache.faces[other] = SystemFontLocation{};
    cache.faces[key] = SystemFontLocation{};
    return SystemFontLocation{};
}

void InitializeSystemFonts()
{
    if (s_FallbackFamilies == nullptr)
        s_FallbackFamilies = NORVA_NEW(FontNameList, kMemFont)();
}

void CleanupSystemFonts()
{
    // The pointers are reset so that a later call builds the list and cache afresh. FcFini runs
    // only if FcInit succeeded here.
    if (s_SystemFontCache != nullptr)
        NORVA_DELETE(s_SystemFontCache, kMemFont);
    s_SystemFontCache = nullptr;
    if (s_FallbackFamilies != nullptr)
        NORVA_DELETE(s_FallbackFamilies, kMemFont);
    s_FallbackFamilies = nullptr;
    if (s_FontconfigStarted)
        FcFini();
    s_FontconfigStarted = false;
}
} // namespace TextRendering
