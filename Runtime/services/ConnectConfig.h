#pragma once
// The remote configuration of the connect client: one JSON document handed
// out section by section to whoever registered for a top-level member, the
// client's own "connect" record with its defaults, and the free "prefs"
// pairs kept for scripts.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace NorvaEngine
{
namespace Connect
{
// The largest configuration document taken; a bigger one is refused whole.
constexpr size_t kMaxConfigDocumentSize = 1024 * 1024;
// Deepest nesting a configuration document may have.
constexpr size_t kMaxConfigDepth = 64;

using ConfigDocument = rapidjson::Document;

// Parses text as a configuration document: iteratively, with a size cap and
// a nesting cap. False (document left null) for anything refused.
bool ParseConfigDocument(const std::string& text, ConfigDocument& document);

// Reads of the JSON read transfer: a number or a text holding a decimal
// number is taken (a fraction truncated); any other value gives 0, false or
// an empty text; a missing key leaves the field unchanged.
void ReadConfigField(const rapidjson::Value& object, const char* key, bool& field);
void ReadConfigField(const rapidjson::Value& object, const char* key, int32_t& field);
void ReadConfigField(const rapidjson::Value& object, const char* key, uint32_t& field);
void ReadConfigField(const rapidjson::Value& object, const char* key, int64_t& field);
void ReadConfigField(const rapidjson::Value& object, const char* key, std::string& field);

using ConfigSectionCallback = void (*)(void* userData, const char* section, const rapidjson::Value& root);

class ConfigSectionRegistry
{
public:
    static constexpr size_t kMaxCallback = 64;

    // Made with one reference.
    ConfigSectionRegistry() = default;
    ConfigSectionRegistry(const ConfigSectionRegistry&) = delete;
    ConfigSectionRegistry& operator=(const ConfigSectionRegistry&) = delete;

    void AddRef() { m_Refs.fetch_add(1); }
    void Release();

    bool Register(const std::string& section, ConfigSectionCallback callback, void* userData);
    void Unregister(const std::string& section, ConfigSectionCallback callback, void* userData);
    size_t CallbackCount(const std::string& section) const;

    // Every registered section present in the document, in name order, its
    // callbacks in registration order. The callbacks are copied first, so
    // one may unregister (itself or another) while called.
    void Dispatch(const std::string& text);
    void Dispatch(const rapidjson::Value& root);

private:
    ~ConfigSectionRegistry() = default;
    struct Entry
    {
        ConfigSectionCallback callback;
        void* userData;
    };
    mutable std::mutex m_Lock;
    std::map<std::string, std::vector<Entry>> m_Sections;
    std::atomic<int32_t> m_Refs{1};
};

struct GroupingConfig
{
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t minWaitNumInGroup = 1;
    uint32_t maxTimeoutInSec = 300;
    uint32_t archivedSessionExpiryTimeInSec = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeoutInSec = 60;
};

struct SessionConfig
{
    static constexpr size_t kMaxRetryDelays = 20;
    int32_t resumeTimeoutInSec = 1800;
    std::vector<int32_t> dispatchRetryInSec{1, 2, 30, 60, 120, 300};
    GroupingConfig grouping;
};

// The connect section. The three addresses start from settings that are
// empty on this build: an empty address sends nothing.
struct ConfigValue
{
    bool enabled = true;
    std::string eventsEndPoint;
    std::string eventsNewEndPoint;
    std::string configBase;
    int32_t protocolVersion = -1;
    uint32_t appRunningEventTimeoutInSec = 3600;
    SessionConfig session;
};

// Reads the "connect" member of root into config (only when it is an object).
// Event addresses that are not allowed service addresses are refused and
// keep the earlier value.
void ReadConnectSection(const rapidjson::Value& root, ConfigValue& config);

struct ConnectConfig
{
    bool registered = false;
    ConfigValue config;
};

struct RemoteSettingsValue
{
    enum Kind : int32_t
    {
        kInteger = 0,
        kNumber = 1,
        kBool = 2,
        kText = 3,
    };
    std::string key;
    int32_t kind = kInteger;
    int32_t integer = 0;
    double number = 0.0;
    bool boolean = false;
    std::string text;
};

// The "prefs" pairs of the last document that held them.
class RemoteSettingsStore
{
public:
    // Replaces the map from root's "prefs" object; false (map kept) when the
    // member is missing or not an object. Members of no kind (null, arrays,
    // objects, integers beyond 32 bits) are skipped.
    bool ReadPrefs(const rapidjson::Value& root);
    size_t Count() const;
    bool Get(const std::string& key, RemoteSettingsValue& out) const;

    bool registered = false;

private:
    mutable std::mutex m_Lock;
    std::map<std::string, RemoteSettingsValue> m_Values;
};
} // namespace Connect
} // namespace NorvaEngine
