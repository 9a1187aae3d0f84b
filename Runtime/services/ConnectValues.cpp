#include "Runtime/services/ConnectValues.h"

#include <mutex>

#include "Runtime/core/utility/GUID.h"
#include "Runtime/files/ApplicationDataPaths.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/services/CloudServiceEvent.h"
#include "Runtime/services/ConnectConfig.h"
#include "Runtime/shell/PlayerPrefs.h"

namespace NorvaEngine
{
namespace Connect
{
namespace
{
// A legacy values file is a few hundred bytes; anything far bigger is not one.
constexpr uint64_t kMaxLegacyFileSize = 64 * 1024;
constexpr const char* kLegacyKey = "\"userid\":\"";
constexpr const char* kNoUserId = "00000000000000000000000000000000";

void AppendMember(std::string& out, const char* key)
{
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void AppendTextMember(std::string& out, const char* key, const std::string& value)
{
    AppendMember(out, key);
    CloudWebService::AppendJsonEscaped(out, value);
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileOpenRead))
        return false;
    const uint64_t size = file.Size();
    if (size == 0 || size > kMaxLegacyFileSize)
        return true;
    out.resize(static_cast<size_t>(size));
    uint64_t got = 0;
    file.Read(size, out.data(), &got);
    out.resize(static_cast<size_t>(got));
    return true;
}

struct UserIdCopy
{
    std::mutex lock;
    std::string id;
};

UserIdCopy& Copy()
{
    static UserIdCopy copy;
    return copy;
}
} // namespace

void BasePersistentValues::Reset()
{
    config_etag.clear();
    app_info_hash = 0;
    app_installed = false;
}

bool BasePersistentValues::Read(const std::string& text)
{
    ConfigDocument document;
    if (!ParseConfigDocument(text, document))
        return false;
    ReadConfigField(document, "config_etag", config_etag);
    ReadConfigField(document, "app_info_hash", app_info_hash);
    ReadConfigField(document, "app_installed", app_installed);
    ReadConfigField(document, "engine_ver", engine_ver);
    ReadConfigField(document, "app_ver", app_ver);
    return true;
}

void BasePersistentValues::WriteBase(std::string& out) const
{
    AppendTextMember(out, "config_etag", config_etag);
    AppendMember(out, "app_info_hash");
    out += std::to_string(app_info_hash);
    AppendMember(out, "app_installed");
    out += app_installed ? "true" : "false";
    AppendTextMember(out, "engine_ver", engine_ver);
    AppendTextMember(out, "app_ver", app_ver);
}

std::string BasePersistentValues::Write() const
{
    std::string out = "{";
    WriteBase(out);
    out += '}';
    return out;
}

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    custom_event_time = 0;
    custom_event_count = 0;
}

bool PersistentValues::Read(const std::string& text)
{
    if (!BasePersistentValues::Read(text))
        return false;
    ConfigDocument document;
    ParseConfigDocument(text, document);
    ReadConfigField(document, "custom_event_time", custom_event_time);
    ReadConfigField(document, "custom_event_count", custom_event_count);
    return true;
}

std::string PersistentValues::Write() const
{
    std::string out = "{";
    WriteBase(out);
    AppendMember(out, "custom_event_time");
    out += std::to_string(custom_event_time);
    AppendMember(out, "custom_event_count");
    out += std::to_string(custom_event_count);
    out += '}';
    return out;
}

bool IsUsableLegacyUserId(const std::string& id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-'))
            return false;
    return true;
}

std::string ExtractLegacyUserId(const std::string& text)
{
    const size_t key = text.find(kLegacyKey);
    if (key == std::string::npos)
        return std::string();
    const size_t begin = key + std::char_traits<char>::length(kLegacyKey);
    const size_t end = text.find('"', begin);
    if (end == std::string::npos)
        return std::string();
    std::string id = text.substr(begin, end - begin);
    return IsUsableLegacyUserId(id) ? id : std::string();
}

std::string ReadLegacyUserId(const std::string& persistentPath, const std::string& cloudProjectId)
{
    if (persistentPath.empty() || (!cloudProjectId.empty() && !CloudWebService::IsValidServiceIdentifier(cloudProjectId)))
        return std::string();
    for (const char* folder : {"%s/Norva/%s/Analytics", "%s/Norva/%s/Cloud/Analytics"})
    {
        std::string path = folder;
        path.replace(path.find("%s"), 2, persistentPath);
        path.replace(path.find("%s"), 2, cloudProjectId);
        path += "/values";
        std::string text;
        if (ReadWholeFile(path, text))
            return ExtractLegacyUserId(text);
    }
    return std::string();
}

std::string GetCloudUserId()
{
    UserIdCopy& copy = Copy();
    std::lock_guard<std::mutex> guard(copy.lock);
    if (!copy.id.empty())
        return copy.id;
    std::string stored = PlayerPrefs::GetString(kCloudUserIdPreference);
    if (!stored.empty() && stored != kNoUserId)
    {
        copy.id = stored;
        return copy.id;
    }
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const std::string projectId = settings != nullptr ? settings->cloudProjectId : std::string();
    std::string legacy = ReadLegacyUserId(std::string(GetPersistentDataPath().c_str()), projectId);
    if (!legacy.empty())
    {
        PlayerPrefs::SetString(kCloudUserIdPreference, legacy);
        copy.id = legacy;
        return copy.id;
    }
    copy.id = GUIDToString(GenerateGUID());
    PlayerPrefs::SetString(kCloudUserIdPreference, copy.id);
    PlayerPrefs::Sync();
    return copy.id;
}

void ResetCloudUserIdCopy()
{
    UserIdCopy& copy = Copy();
    std::lock_guard<std::mutex> guard(copy.lock);
    copy.id.clear();
}
} // namespace Connect
} // namespace NorvaEngine
