#include "Runtime/services/ConnectConfig.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/services/CloudServiceEvent.h"

namespace NorvaEngine
{
namespace Connect
{
namespace
{
// The deepest bracket nesting of a JSON text, strings skipped; stops
// counting once past the cap.
size_t JsonNestingDepth(const std::string& text, size_t cap)
{
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            if (++depth > deepest)
                deepest = depth;
            if (deepest > cap)
                return deepest;
        }
        else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }
    return deepest;
}

bool NumberFromText(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// The value as a number: numbers as they are, texts holding a decimal
// number converted; anything else 0.
double NumberOf(const rapidjson::Value& value)
{
    if (value.IsNumber())
        return value.GetDouble();
    double number = 0.0;
    if (value.IsString() && NumberFromText(std::string(value.GetString(), value.GetStringLength()), number))
        return number;
    return 0.0;
}

template<class Integer>
Integer IntegerOf(const rapidjson::Value& value)
{
    if (value.IsInt64())
        return static_cast<Integer>(value.GetInt64());
    if (value.IsUint64())
        return static_cast<Integer>(value.GetUint64());
    const double number = std::trunc(NumberOf(value));
    if (number <= double(INT64_MIN) || number >= double(INT64_MAX))
        return 0;
    return static_cast<Integer>(static_cast<int64_t>(number));
}

const rapidjson::Value* Member(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    const auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}
} // namespace

bool ParseConfigDocument(const std::string& text, ConfigDocument& document)
{
    document.SetNull();
    if (text.size() > kMaxConfigDocumentSize)
    {
        WarningString("The remote configuration is too large and was refused");
        return false;
    }
    if (JsonNestingDepth(text, kMaxConfigDepth) > kMaxConfigDepth)
    {
        WarningString("The remote configuration is nested too deeply and was refused");
        return false;
    }
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject())
    {
        document.SetNull();
        return false;
    }
    return true;
}

void ReadConfigField(const rapidjson::Value& object, const char* key, bool& field)
{
    if (const rapidjson::Value* value = Member(object, key))
        field = value->IsBool() ? value->GetBool() : NumberOf(*value) != 0.0;
}

void ReadConfigField(const rapidjson::Value& object, const char* key, int32_t& field)
{
    if (const rapidjson::Value* value = Member(object, key))
        field = IntegerOf<int32_t>(*value);
}

void ReadConfigField(const rapidjson::Value& object, const char* key, uint32_t& field)
{
    if (const rapidjson::Value* value = Member(object, key))
        field = IntegerOf<uint32_t>(*value);
}

void ReadConfigField(const rapidjson::Value& object, const char* key, int64_t& field)
{
    if (const rapidjson::Value* value = Member(object, key))
        field = IntegerOf<int64_t>(*value);
}

void ReadConfigField(const rapidjson::Value& object, const char* key, std::string& field)
{
    if (const rapidjson::Value* value = Member(object, key))
        field = value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

// --- the section registry ---

void ConfigSectionRegistry::Release()
{
    if (m_Refs.fetch_sub(1) == 1)
        delete this;
}

bool ConfigSectionRegistry::Register(const std::string& section, ConfigSectionCallback callback, void* userData)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<Entry>& entries = m_Sections[section];
    if (entries.size() >= kMaxCallback)
    {
        ErrorString("Callback registration failed. Increase kMaxCallback.");
        return false;
    }
    entries.push_back({callback, userData});
    return true;
}

void ConfigSectionRegistry::Unregister(const std::string& section, ConfigSectionCallback callback, void* userData)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const auto found = m_Sections.find(section);
    if (found == m_Sections.end())
        return;
    std::vector<Entry>& entries = found->second;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->callback == callback && (userData == nullptr || it->userData == userData))
        {
            entries.erase(it);
            return;
        }
}

size_t ConfigSectionRegistry::CallbackCount(const std::string& section) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const auto found = m_Sections.find(section);
    return found == m_Sections.end() ? 0 : found->second.size();
}

void ConfigSectionRegistry::Dispatch(const std::string& text)
{
    ConfigDocument document;
    if (ParseConfigDocument(text, document))
        Dispatch(document);
}

void ConfigSectionRegistry::Dispatch(const rapidjson::Value& root)
{
    if (!root.IsObject())
        return;
    std::vector<std::pair<std::string, std::vector<Entry>>> calls;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (const auto& section : m_Sections)
            if (!section.second.empty() && root.HasMember(section.first.c_str()))
                calls.emplace_back(section.first, section.second);
    }
    for (const auto& section : calls)
        for (const Entry& entry : section.second)
            entry.callback(entry.userData, section.first.c_str(), root);
}

// --- the connect section ---

void ReadConnectSection(const rapidjson::Value& root, ConfigValue& config)
{
    const rapidjson::Value* connect = Member(root, "connect");
    if (connect == nullptr || !connect->IsObject())
        return;
    ReadConfigField(*connect, "enabled", config.enabled);
    // A document may name other event addresses, but only ones events may go to.
    for (const auto& address : {std::make_pair("events_end_point", &config.eventsEndPoint),
                                std::make_pair("events_new_end_point", &config.eventsNewEndPoint)})
    {
        std::string url;
        if (Member(*connect, address.first) == nullptr)
            continue;
        ReadConfigField(*connect, address.first, url);
        if (CloudWebService::IsAllowedServiceUrl(url))
            *address.second = url;
        else
            WarningString("The remote configuration names an events address that is not allowed; it was ignored");
    }
    ReadConfigField(*connect, "protocol_version", config.protocolVersion);
    ReadConfigField(*connect, "app_running_event_timeout_in_sec", config.appRunningEventTimeoutInSec);

    const rapidjson::Value* session = Member(*connect, "session");
    if (session == nullptr || !session->IsObject())
        return;
    int32_t resumeTimeout = 0;
    ReadConfigField(*session, "resume_timeout_in_sec", resumeTimeout);
    if (resumeTimeout != 0)
        config.session.resumeTimeoutInSec = resumeTimeout;
    if (const rapidjson::Value* delays = Member(*session, "dispatch_retry_in_sec"); delays != nullptr && delays->IsArray())
    {
        std::vector<int32_t> taken;
        const rapidjson::SizeType count = std::min<rapidjson::SizeType>(delays->Size(), SessionConfig::kMaxRetryDelays);
        for (rapidjson::SizeType i = 0; i < count; ++i)
            if (const int32_t delay = IntegerOf<int32_t>((*delays)[i]); delay != 0)
                taken.push_back(delay);
        if (!taken.empty())
            config.session.dispatchRetryInSec = std::move(taken);
    }
    const rapidjson::Value* grouping = Member(*session, "grouping");
    if (grouping == nullptr || !grouping->IsObject())
        return;
    GroupingConfig& g = config.session.grouping;
    ReadConfigField(*grouping, "max_num_in_queue", g.maxNumInQueue);
    ReadConfigField(*grouping, "max_num_in_group", g.maxNumInGroup);
    ReadConfigField(*grouping, "min_wait_num_in_group", g.minWaitNumInGroup);
    ReadConfigField(*grouping, "max_timeout_in_sec", g.maxTimeoutInSec);
    ReadConfigField(*grouping, "archived_session_expiry_time_in_sec", g.archivedSessionExpiryTimeInSec);
    ReadConfigField(*grouping, "max_continuous_request", g.maxContinuousRequest);
    ReadConfigField(*grouping, "max_continuous_request_timeout_in_sec", g.maxContinuousRequestTimeoutInSec);
}

// --- remote settings ---

bool RemoteSettingsStore::ReadPrefs(const rapidjson::Value& root)
{
    const rapidjson::Value* prefs = Member(root, "prefs");
    if (prefs == nullptr || !prefs->IsObject())
        return false;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Values.clear();
    for (auto member = prefs->MemberBegin(); member != prefs->MemberEnd(); ++member)
    {
        RemoteSettingsValue value;
        value.key.assign(member->name.GetString(), member->name.GetStringLength());
        const rapidjson::Value& v = member->value;
        if (v.IsInt())
        {
            value.kind = RemoteSettingsValue::kInteger;
            value.integer = v.GetInt();
        }
        else if (v.IsDouble())
        {
            value.kind = RemoteSettingsValue::kNumber;
            value.number = v.GetDouble();
        }
        else if (v.IsBool())
        {
            value.kind = RemoteSettingsValue::kBool;
            value.boolean = v.GetBool();
        }
        else if (v.IsString())
        {
            value.kind = RemoteSettingsValue::kText;
            value.text.assign(v.GetString(), v.GetStringLength());
        }
        else
            continue;
        m_Values.emplace(value.key, std::move(value));
    }
    return true;
}

size_t RemoteSettingsStore::Count() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Values.size();
}

bool RemoteSettingsStore::Get(const std::string& key, RemoteSettingsValue& out) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const auto found = m_Values.find(key);
    if (found == m_Values.end())
        return false;
    out = found->second;
    return true;
}
} // namespace Connect
} // namespace NorvaEngine
