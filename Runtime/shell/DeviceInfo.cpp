/*
 * Answers questions about the device from the environment, uname, fixed tables and a small file in
 * the Library folder that holds the vendor identifier. Results build on one another: the model
 * gives the generation, which gives the density and the stylus answer, while the language gives
 * its number and the fallback fonts. These answers share one cache behind one non-recursive mutex,
 * so a query that needs another's answer fetches it before taking the lock itself. Text pointers
 * taken from the cache stay usable because the cache is not destroyed, until the testing reset
 * changes the strings behind them.
 */
#include "Runtime/shell/DeviceInfo.h"
#include "Runtime/shell/ProvisioningProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/text/FontFallback.h"

namespace
{
// Compares just the prefix's length, so a text shorter than the prefix fails at its terminator and
// is not read past.
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The number right after the prefix, read as atoi reads it.
int NumberAfter(const char* text, const char* prefix)
{
    // The caller must have matched the prefix first, or the offset could pass the end of the text.
    // "iPad4,7" after "iPad4," gives 7; no digits give 0.
    return std::atoi(text + std::strlen(prefix));
}

// The last resort for a model whose family is known but whose number has no rule: "iPhone10,3"
// gives 10001, which still has a density in the table below.
uint32_t GenericGeneration(const char* model)
{
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

// One mutex guards all fields. Where a real answer can be empty, a have flag tells "not asked yet"
// from "asked, nothing found"; the numeric fields use a value for it instead: 0 for generation, a
// negative one for dpi and systemLanguage.
struct Cache
{
    std::mutex mutex;
    bool haveModel = false;
    std::string model;
    uint32_t generation = 0;
    float dpi = -1.0f;
    std::string language;
    bool languageFound = false;
    int32_t systemLanguage = -1;
    bool haveFonts = false;
    std::vector<const char*> fonts;
    bool haveSystem = false;
    std::string systemName;
    std::string systemVersion;
    bool haveVendor = false;
    std::string vendor;
    bool gyroscopeFeature = false;
    bool stylusFeature = false;
};

Cache& GetCache()
{
    // Allocated once and not deleted, so the c_str pointers handed out stay valid even while
    // static objects are being destroyed at exit.
    static Cache* cache = new Cache();
    return *cache;
}

// A random UUID in the usual upper-case text form, version 4.
std::string NewRandomUUID()
{
    unsigned char bytes[16] = {};
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    size_t done = 0;
    while (fd >= 0 && done < sizeof(bytes))
    {
        // A read may deliver fewer bytes than asked for, so the loop continues from done until all
        // 16 are there.
        const ssize_t n = read(fd, bytes + done, sizeof(bytes) - done);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (fd >= 0)
        close(fd);
    // Without all 16 random bytes the answer is empty, as the rest of the array would still be
    // zeros and the identifier would not be random.
    if (done < sizeof(bytes))
        return std::string();
    // The high half of byte 6 carries the version, so 0xAB becomes 0x4B.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    // The top two bits of byte 8 carry the variant and become binary 10, so 0xFF becomes 0xBF.
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    // 32 hexadecimal digits, 4 dashes and the terminator make 37.
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12],
                  bytes[13], bytes[14], bytes[15]);
    return text;
}

// Accepts exactly the form NewRandomUUID writes. Lower-case digits are refused, so a file holding
// them counts as having no identifier.
bool LooksLikeUUID(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // strchr also finds the terminator of its digit list, so a zero byte inside the text needs
        // its own test to be refused.
        if (dash ? text[i] != '-' : std::strchr("0123456789ABCDEF", text[i]) == nullptr || text[i] == '\0')
            return false;
    }
    return true;
}

// Answers the stored identifier, or empty when the file is missing, unreadable or malformed. The
// caller treats these cases alike and makes a new identifier.
std::string ReadVendorFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        return std::string();
    char text[64] = {};
    // 40 bytes hold the 36 characters and a line end with a little to spare. Longer text stays
    // longer than 36 after trimming and fails the check.
    const size_t n = std::fread(text, 1, 40, file);
    std::fclose(file);
    std::string value(text, n);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return LooksLikeUUID(value) ? value : std::string();
}

// Written to a temporary file of this process's own and linked into place, so
// a crash leaves no half-written file and, when two first runs race, the first
// one's identifier is the one both keep. Answers the identifier now stored.
std::string WriteVendorFile(const std::string& folder, const std::string& path, const std::string& value)
{
    // The folder and any missing parents, as the application's data folder
    // may not exist before the first run writes into it.
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1))
    {
        // Works from the outermost folder inwards: "/a/b" makes "/a" first, then "/a/b", where
        // find gives npos and substr takes the whole text. A folder that already exists is no
        // failure.
        const std::string prefix = folder.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return value;
        if (slash == std::string::npos)
            break;
    }
    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the X characters in the string itself, so temporary holds the real file
    // name afterwards. On failure the new value is still answered, but it is not stored.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return value;
    const std::string line = value + "\n";
    // A short write counts as a failure, and the data is flushed to disk before the final name is
    // linked to it, so that name does not appear ahead of its content.
    const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size()) && fsync(fd) == 0;
    close(fd);
    // link refuses to replace an existing file, where rename would overwrite it. That refusal is
    // what lets the first writer win.
    const bool linked = written && link(temporary.c_str(), path.c_str()) == 0;
    // errno must be read here, as the unlink below may change it.
    const bool lostRace = written && !linked && errno == EEXIST;
    unlink(temporary.c_str());
    if (linked)
        return value;
    if (lostRace)
    {
        // Another process stored its identifier first, so that one is adopted. If the file there
        // holds no valid identifier, the new value serves this run and the warning below is
        // logged.
        const std::string stored = ReadVendorFile(path);
        if (!stored.empty())
            return stored;
    }
    WarningString(Format("The device's vendor identifier could not be kept in '%s'; it changes with every run.", path.c_str()));
    return value;
}

} // namespace

// Rules are tried from top to bottom and the first match answers. Prefixes that end in a comma
// cover a whole model group, while the family fallback at the end takes what is left.
uint32_t DeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    if (std::strcmp(model, "iPhone2,1") == 0)
        return 3;
    if (StartsWith(model, "iPhone3,"))
        return 8;
    if (StartsWith(model, "iPhone4,"))
        return 11;
    // The number after the comma splits the group: "iPhone5,2" gives 13 and "iPhone5,3" gives 17.
    if (StartsWith(model, "iPhone5,"))
        return NumberAfter(model, "iPhone5,") > 2 ? 17 : 13;
    if (StartsWith(model, "iPhone6,"))
        return 18;
    if (StartsWith(model, "iPhone7,2"))
        return 21;
    if (StartsWith(model, "iPhone7,1"))
        return 22;
    if (StartsWith(model, "iPhone8,1"))
        return 25;
    if (StartsWith(model, "iPhone8,2"))
        return 26;
    if (StartsWith(model, "iPhone8,4"))
        return 29;
    if (StartsWith(model, "iPhone9,1") || StartsWith(model, "iPhone9,3"))
        return 31;
    if (StartsWith(model, "iPhone9,2") || StartsWith(model, "iPhone9,4"))
        return 32;
    if (std::strcmp(model, "iPod4,1") == 0)
        return 9;
    if (StartsWith(model, "iPod5,"))
        return 14;
    if (StartsWith(model, "iPod7,"))
        return 33;
    // "iPad2,4" gives 10 and "iPad2,5" gives 15.
    if (StartsWith(model, "iPad2,"))
        return NumberAfter(model, "iPad2,") > 4 ? 15 : 10;
    if (StartsWith(model, "iPad3,"))
        return NumberAfter(model, "iPad3,") > 3 ? 16 : 12;
    if (StartsWith(model, "iPad4,"))
    {
        const int n = NumberAfter(model, "iPad4,");
        // Numbers below 4 give 19, 4 to 6 give 20, and 7 upwards give 23.
        return n >= 7 ? 23 : n < 4 ? 19 : 20;
    }
    if (StartsWith(model, "iPad5,"))
    {
        const int n = NumberAfter(model, "iPad5,");
        // A number below 1 matches neither test here and drops through to the family fallback,
        // 10002.
        if (n == 1 || n == 2)
            return 28;
        if (n >= 3)
            return 24;
    }
    if (StartsWith(model, "iPad6,"))
    {
        // Numbers outside the two pairs are left to the family fallback: "iPad6,11" gives 10002.
        const int n = NumberAfter(model, "iPad6,");
        if (n == 7 || n == 8)
            return 27;
        if (n == 3 || n == 4)
            return 30;
    }
    return GenericGeneration(model);
}

// Must cover each code DeviceGenerationForModel can return, the family codes from 10001 to 10003
// included. A code added there and not here gets density 0, the same as an unknown device.
float ScreenDPIForGeneration(uint32_t generation)
{
    switch (generation)
    {
        case 3: case 15: return 163.0f;
        case 10: return 132.0f;
        case 12: case 16: case 19: case 24: case 27: case 30: case 10002: return 264.0f;
        case 22: case 26: case 32: return 401.0f;
        case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28: case 29:
        case 31: case 33: case 10001: case 10003: return 326.0f;
        default: return 0.0f;
    }
}

int32_t MapLanguageCode(const char* language)
{
    if (language == nullptr)
        return kSystemLanguageUnknown;
    struct Entry
    {
        const char* code;
        int32_t number;
    };
    // Tried before the two-letter table, since "zh-Hant-TW" would otherwise stop at "zh" and give
    // 6 in place of 41.
    static const Entry kPrefixes[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
    for (const Entry& entry : kPrefixes)
        if (StartsWith(language, entry.code))
            return entry.number;
    static const Entry kTwoLetter[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},  {"da", 8},
        {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17},
        {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26},
        {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35},
        {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    // Both letters must exist before they are compared; an empty or one-letter text has no entry.
    if (language[0] == '\0' || language[1] == '\0')
        return kSystemLanguageUnknown;
    // Just the first two characters count, so a region makes no difference: "pt-BR" and "pt" both
    // give 28.
    for (const Entry& entry : kTwoLetter)
        if (language[0] == entry.code[0] && language[1] == entry.code[1])
            return entry.number;
    return kSystemLanguageUnknown;
}

std::string LanguageTagFromLocale(const char* locale)
{
    if (locale == nullptr)
        return std::string();
    // Cutting at the colon keeps the first entry of a preference list: "de_AT:en" becomes "de_AT"
    // here and "de-AT" below.
    std::string tag(locale, std::strcspn(locale, ".@:"));
    // The encoding is already gone at this point, so "C.UTF-8" is recognised as "C" too.
    if (tag.empty() || tag == "C" || tag == "POSIX")
        return std::string();
    for (char& c : tag)
        if (c == '_')
            c = '-';
    return tag;
}

const char* QueryDeviceModel()
{
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.haveModel)
    {
        const char* overridden = std::getenv("NORVA_DEVICE_MODEL");
        // An override that is empty or has 64 characters or more is ignored, and uname answers
        // instead.
        if (overridden != nullptr && overridden[0] != '\0' && std::strlen(overridden) < 64)
            cache.model = overridden;
        else
        {
            struct utsname name;
            if (uname(&name) == 0)
                cache.model = name.machine;
        }
        // Set even when uname failed: the model then stays an empty text, which gives generation
        // 0, and uname is not asked again.
        cache.haveModel = true;
    }
    return cache.model.c_str();
}

uint32_t GetDeviceGeneration()
{
    // Fetched before the lock is taken, because QueryDeviceModel locks the same mutex and a second
    // lock on this thread would hang.
    const char* model = QueryDeviceModel();
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Zero means both "not computed yet" and "unknown model", so an unknown model is looked up
    // again on each call, with the same result.
    if (cache.generation == 0)
        cache.generation = DeviceGenerationForModel(model);
    return cache.generation;
}

float QueryScreenDPI()
{
    const uint32_t generation = GetDeviceGeneration();
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Zero is a real answer here, for an unknown generation, so a negative value marks the density
    // as not computed yet.
    if (cache.dpi < 0.0f)
        cache.dpi = ScreenDPIForGeneration(generation);
    return cache.dpi;
}

bool QueryStylusDevice()
{
    const uint32_t generation = GetDeviceGeneration();
    // These codes come from the "iPad6," rule: numbers 7 and 8 give 27, 3 and 4 give 30. A model
    // that ends in the family fallback answers false.
    return generation == 27 || generation == 30;
}

bool IsIPhoneDevice()
{
    return StartsWith(QueryDeviceModel(), "iPhone");
}

int32_t QueryProcessorCount()
{
    return GetProcessorCount();
}

const char* QueryPreferredLanguage()
{
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Only a found language is kept. While none is found, later calls read the environment again.
    if (!cache.languageFound)
    {
        // LANGUAGE is a colon-separated list of preferences; the first counts.
        static const char* const kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        for (const char* variable : kVariables)
        {
            // A variable that is unset or names "C" or "POSIX" gives an empty tag and the next one
            // is tried: LC_ALL=C with LANG=de_DE.UTF-8 gives "de-DE".
            const std::string tag = LanguageTagFromLocale(std::getenv(variable));
            if (!tag.empty())
            {
                cache.language = tag;
                cache.languageFound = true;
                break;
            }
        }
    }
    return cache.languageFound ? cache.language.c_str() : nullptr;
}

int32_t GetSystemLanguage()
{
    const char* language = QueryPreferredLanguage();
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // The unknown number is kept as well, so a language that appears in the environment after the
    // first call does not change this answer.
    if (cache.systemLanguage < 0)
        cache.systemLanguage = language != nullptr ? MapLanguageCode(language) : kSystemLanguageUnknown;
    return cache.systemLanguage;
}

// The reference is to the cached vector itself, which is filled once, so callers may hold it
// without copying.
const std::vector<const char*>& QueryFontFallbackNames()
{
    const char* language = QueryPreferredLanguage();
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.haveFonts)
    {
        cache.fonts = TextRendering::GetPlatformFontFallbacks(language);
        cache.haveFonts = true;
    }
    return cache.fonts;
}

namespace
{
// Call with the cache's mutex held; it takes no lock itself. Name and version come from the same
// uname call, whichever of the two is asked for first.
void FillSystem(Cache& cache)
{
    if (cache.haveSystem)
        return;
    struct utsname name;
    if (uname(&name) == 0)
    {
        cache.systemName = ValidUtf8OrEmpty(name.sysname);
        cache.systemVersion = ValidUtf8OrEmpty(name.release);
    }
    // Set on failure too, which leaves both texts empty, and the queries answer null for an empty
    // text.
    cache.haveSystem = true;
}
} // namespace

const char* QuerySystemName()
{
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    FillSystem(cache);
    return cache.systemName.empty() ? nullptr : cache.systemName.c_str();
}

const char* QuerySystemVersion()
{
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    FillSystem(cache);
    return cache.systemVersion.empty() ? nullptr : cache.systemVersion.c_str();
}

// The file is read, and on a first run written, while the cache is locked, so other cached queries
// wait for it. The answer is not null, but it is empty when no random bytes could be read.
const char* QueryVendorID()
{
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.haveVendor)
    {
        const std::string folder = LibraryPath();
        // With no Library folder nothing is read or stored, and the new identifier lasts for this
        // run.
        const std::string path = folder.empty() ? std::string() : folder + "/NorvaVendorIdentifier";
        if (!path.empty())
            cache.vendor = ReadVendorFile(path);
        if (cache.vendor.empty())
        {
            cache.vendor = NewRandomUUID();
            // The answer replaces the new value because it may be the identifier another process
            // stored first.
            if (!path.empty() && !cache.vendor.empty())
                cache.vendor = WriteVendorFile(folder, path, cache.vendor);
        }
        cache.haveVendor = true;
    }
    return cache.vendor.c_str();
}

const char* QueryDeviceUniqueID()
{
    return QueryVendorID();
}

const char* QueryAdvertisingID()
{
    return nullptr;
}

bool QueryAdvertisingTrackingEnabled()
{
    return false;
}

int32_t QueryInstallMode()
{
    // A static local is initialised once even when threads race for it. It lies outside the cache,
    // so the testing reset does not touch it.
    static const int32_t mode = InstallModeForProfile(ReadEmbeddedProvisioningProfile());
    return mode;
}

const char* InstallStoreForMode(int32_t mode)
{
    return mode == 1 ? "Apple Store" : "";
}

void ResetShellFeatureFlags()
{
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.gyroscopeFeature = false;
    cache.stylusFeature = false;
}

bool IsGyroscopeFeatureEnabled()
{
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.gyroscopeFeature;
}

bool IsPreciseStylusLocationEnabled()
{
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.stylusFeature;
}

const char* GetDeviceModel()
{
    return QueryDeviceModel();
}

const char* GetDeviceUniqueIdentifier()
{
    return QueryDeviceUniqueID();
}

const char* GetSystemName()
{
    return QuerySystemName();
}

const char* GetSystemVersion()
{
    return QuerySystemVersion();
}

std::string GetDocumentsPath()
{
    return std::string(DocumentsPath());
}

std::string GetCachesPath()
{
    return std::string(CachesPath());
}

// Decodes one code point per pass and stops at the first malformed byte. On false, units holds
// what was decoded up to there, so callers must go by the result.
bool DecodeUtf8Strict(const char* text, size_t length, std::vector<uint16_t>& units)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const size_t n = length;
    units.clear();
    // No sequence gives more units than it has bytes (four bytes give two units), so the vector
    // does not grow during the loop.
    units.reserve(n);
    for (size_t i = 0; i < n;)
    {
        const unsigned char c = s[i];
        uint32_t codePoint = c;
        size_t extra = 0;
        // The smallest code point a sequence of this length may carry. C0 80 decodes to 0, below
        // the 0x80 of two-byte forms, and is refused as overlong.
        uint32_t minimum = 0;
        if (c >= 0x80)
        {
            if ((c & 0xE0) == 0xC0)
                extra = 1, minimum = 0x80, codePoint = c & 0x1F;
            else if ((c & 0xF0) == 0xE0)
                extra = 2, minimum = 0x800, codePoint = c & 0x0F;
            else if ((c & 0xF8) == 0xF0)
                extra = 3, minimum = 0x10000, codePoint = c & 0x07;
            else
                return false;
            // The last continuation byte must lie inside the text; this is tested before any of
            // them is read.
            if (i + extra >= n)
                return false;
            for (size_t k = 1; k <= extra; ++k)
            {
                if ((s[i + k] & 0xC0) != 0x80)
                    return false;
                // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82 and
                // ends as 0x20AC.
                codePoint = (codePoint << 6) | (s[i + k] & 0x3F);
            }
            if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return false;
        }
        i += extra + 1;
        if (codePoint >= 0x10000)
        {
            // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower
            // ten, 0x200, give 0xDE00.
            units.push_back(uint16_t(0xD800 + ((codePoint - 0x10000) >> 10)));
            units.push_back(uint16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        }
        else
            units.push_back(uint16_t(codePoint));
    }
    return true;
}

std::string ValidUtf8OrEmpty(const char* text)
{
    if (text == nullptr)
        return std::string();
    const size_t length = std::strlen(text);
    std::vector<uint16_t> units;
    return DecodeUtf8Strict(text, length, units) ? std::string(text, length) : std::string();
}

// Text pointers obtained before this call must not be used after it, because the strings behind
// them are cleared here or assigned again by the next query.
void ResetDeviceInfoForTesting()
{
    Cache& cache = GetCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.haveModel = false;
    cache.model.clear();
    cache.generation = 0;
    cache.dpi = -1.0f;
    cache.languageFound = false;
    cache.language.clear();
    cache.systemLanguage = -1;
    cache.haveFonts = false;
    cache.haveSystem = false;
    cache.haveVendor = false;
    cache.vendor.clear();
    cache.gyroscopeFeature = false;
    cache.stylusFeature = false;
}
