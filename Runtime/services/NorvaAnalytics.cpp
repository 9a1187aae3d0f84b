#include "Runtime/services/NorvaAnalytics.h"

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/player/loading/LoadSceneOperation.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/services/CloudClock.h"
#include "Runtime/services/ConnectConfig.h"
#include "Runtime/services/NorvaConnect.h"

namespace NorvaEngine
{
namespace Analytics
{
namespace
{
// The "custom_params" object: one member per parameter, by its kind.
struct CustomParams
{
    const UserCustomEvent* event;
    static const char* GetTypeString() { return "CustomParams"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        event->ForEachParameter([&](const std::string& key, const UserCustomEvent::Parameter& p) {
            switch (p.type)
            {
            case CustomParameterType::kInt32:
            {
                int32_t value = static_cast<int32_t>(p.integer);
                transfer.Transfer(value, key.c_str());
                break;
            }
            case CustomParameterType::kUInt32:
            {
                uint32_t value = static_cast<uint32_t>(p.integer);
                transfer.Transfer(value, key.c_str());
                break;
            }
            case CustomParameterType::kInt64:
            {
                int64_t value = p.integer;
                transfer.Transfer(value, key.c_str());
                break;
            }
            case CustomParameterType::kDouble:
            {
                double value = p.real;
                transfer.Transfer(value, key.c_str());
                break;
            }
            case CustomParameterType::kBool:
            {
                bool value = p.integer != 0;
                transfer.Transfer(value, key.c_str());
                break;
            }
            case CustomParameterType::kString:
            {
                std::string value = p.text;
                transfer.Transfer(value, key.c_str());
                break;
            }
            }
        });
    }
};

UserCustomEvent::Parameter MakeParameter(CustomParameterType type, int64_t integer, double real, std::string text)
{
    UserCustomEvent::Parameter parameter;
    parameter.type = type;
    parameter.integer = integer;
    parameter.real = real;
    parameter.text = std::move(text);
    return parameter;
}

void OnSceneLoadedForAnalytics(void* userData, int32_t handle, AwakeAfterLoadQueue&, int32_t)
{
    const NorvaScene* scene = GetRuntimeSceneManager().FindSceneByHandle(handle);
    if (scene == nullptr)
        return;
    const BuildSettings* build = GetBuildSettingsPtr();
    const uint32_t total = build != nullptr ? static_cast<uint32_t>(build->scenes.size()) : 0;
    static_cast<NorvaAnalytics*>(userData)->SendSceneLoadEvent(scene->GetName(), scene->GetBuildIndex(), total);
}

// The timing receivers take no user data: the one analytics object of the
// run registers them.
NorvaAnalytics* s_TimingReceiver = nullptr;

void OnSceneLoadTiming(const float* timings, const char* debugName)
{
    if (s_TimingReceiver != nullptr && timings != nullptr)
        s_TimingReceiver->SendSceneLoadTime(timings, debugName != nullptr ? debugName : "");
}

} // namespace

bool UserCustomEvent::Add(const std::string& key, Parameter parameter, size_t size)
{
    if (!m_Keys.insert(key).second)
        return false;
    m_Ordered.emplace_back(key, std::move(parameter));
    m_Size += key.size() + size;
    ++m_Count;
    return true;
}

bool UserCustomEvent::AddInt32(const std::string& key, int32_t value)
{
    return Add(key, MakeParameter(CustomParameterType::kInt32, value, 0.0, {}), 4);
}

bool UserCustomEvent::AddUInt32(const std::string& key, uint32_t value)
{
    return Add(key, MakeParameter(CustomParameterType::kUInt32, int64_t(value), 0.0, {}), 4);
}

bool UserCustomEvent::AddInt64(const std::string& key, int64_t value)
{
    return Add(key, MakeParameter(CustomParameterType::kInt64, value, 0.0, {}), 8);
}

bool UserCustomEvent::AddDouble(const std::string& key, double value)
{
    return Add(key, MakeParameter(CustomParameterType::kDouble, 0, value, {}), 8);
}

bool UserCustomEvent::AddBool(const std::string& key, bool value)
{
    return Add(key, MakeParameter(CustomParameterType::kBool, value ? 1 : 0, 0.0, {}), 1);
}

bool UserCustomEvent::AddString(const std::string& key, const std::string& value)
{
    return Add(key, MakeParameter(CustomParameterType::kString, 0, 0.0, value), value.size());
}

void UserCustomEvent::WriteFields(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::WriteFields(transfer);
    transfer.Transfer(m_EventName, "name");
    if (m_Count == 0)
        return;
    CustomParams params{this};
    transfer.Transfer(params, "custom_params");
}

PerfEvent::PerfEvent(std::string sceneName, const float* timings)
    : CloudServiceEvent("sceneLoadingTime", 0), scene_name(std::move(sceneName)), background_time(timings[0]), integrate_time(timings[1]),
      ts_integrate_time(timings[2]), total_time(timings[3])
{
}

void PerfEvent::WriteFields(JsonWriteTransfer& transfer)
{
    CloudServiceEvent::WriteFields(transfer);
    transfer.Transfer(scene_name, "scene_name");
    transfer.Transfer(background_time, "background_time");
    transfer.Transfer(integrate_time, "integrate_time");
    transfer.Transfer(ts_integrate_time, "ts_integrate_time");
    transfer.Transfer(total_time, "total_time");
}

// --- the service ---

NorvaAnalytics::NorvaAnalytics(Connect::BaseNorvaConnectClient& client) : m_Client(client)
{
    Enable();
}

NorvaAnalytics::~NorvaAnalytics()
{
    Disable();
}

void NorvaAnalytics::Release()
{
    if (m_Refs.fetch_sub(1) == 1)
        delete this;
}

bool NorvaAnalytics::IsEnabled() const
{
    std::lock_guard<std::mutex> guard(m_ConfigLock);
    return m_Config.enabled;
}

AnalyticsConfig NorvaAnalytics::GetConfig() const
{
    std::lock_guard<std::mutex> guard(m_ConfigLock);
    return m_Config;
}

void NorvaAnalytics::Enable()
{
    if (m_Registered)
        return;
    m_Registered = true;
    GetGlobalCallbacks().sceneLoaded.Register(&OnSceneLoadedForAnalytics, this);
    if (s_TimingReceiver == nullptr && RegisterSceneLoadTimingCallback(&OnSceneLoadTiming))
        s_TimingReceiver = this;
    if (m_ConfigStore == nullptr)
    {
        m_ConfigStore = &m_Client.GetSectionRegistry();
        m_ConfigStore->AddRef();
    }
    std::lock_guard<std::mutex> guard(m_ConfigLock);
    if (!m_Config.handlerRegistered)
        m_Config.handlerRegistered = m_ConfigStore->Register("analytics", &ReadAnalyticsSection, this);
}

void NorvaAnalytics::Disable()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    GetGlobalCallbacks().sceneLoaded.Unregister(&OnSceneLoadedForAnalytics, this);
    if (s_TimingReceiver == this)
    {
        UnregisterSceneLoadTimingCallback(&OnSceneLoadTiming);
        s_TimingReceiver = nullptr;
    }
    if (m_ConfigStore != nullptr)
    {
        bool registered = false;
        {
            std::lock_guard<std::mutex> guard(m_ConfigLock);
            registered = m_Config.handlerRegistered;
            m_Config.handlerRegistered = false;
        }
        if (registered)
            m_ConfigStore->Unregister("analytics", &ReadAnalyticsSection, this);
        m_ConfigStore->Release();
        m_ConfigStore = nullptr;
    }
}

void NorvaAnalytics::ReadAnalyticsSection(void* userData, const char*, const rapidjson::Value& root)
{
    auto* self = static_cast<NorvaAnalytics*>(userData);
    const auto section = root.FindMember("analytics");
    if (section == root.MemberEnd() || !section->value.IsObject())
        return;
    std::lock_guard<std::mutex> guard(self->m_ConfigLock);
    AnalyticsConfig& config = self->m_Config;
    Connect::ReadConfigField(section->value, "enabled", config.enabled);
    const auto events = section->value.FindMember("events");
    if (events == section->value.MemberEnd() || !events->value.IsObject())
        return;
    const auto custom = events->value.FindMember("custom_event");
    if (custom == events->value.MemberEnd() || !custom->value.IsObject())
        return;
    Connect::ReadConfigField(custom->value, "max_event_per_hour", config.maxEventsPerHour);
    Connect::ReadConfigField(custom->value, "max_num_of_items", config.maxParameters);
    Connect::ReadConfigField(custom->value, "max_total_items_size", config.maxTotalSize);
}

CustomEventSendResult NorvaAnalytics::SendCustomEvent(const std::string& name)
{
    UserCustomEvent event(name);
    return SendCustomEvent(event);
}

CustomEventSendResult NorvaAnalytics::SendCustomEvent(UserCustomEvent& event)
{
    const AnalyticsConfig config = GetConfig();
    if (!config.enabled)
        return CustomEventSendResult::kDisabled;
    if (event.Count() > config.maxParameters)
        return CustomEventSendResult::kTooManyParameters;
    if (event.Size() > config.maxTotalSize)
        return CustomEventSendResult::kTooLarge;
    if (!CheckHourlyLimit())
        return CustomEventSendResult::kRateLimited;
    m_Client.QueueEvent(event, m_Client.GetPrefix(), m_Client.GetProtocolVersion(), 0);
    return CustomEventSendResult::kSent;
}

bool NorvaAnalytics::SendSceneLoadEvent(const std::string& sceneName, int32_t buildIndex, uint32_t totalLevels)
{
    if (!IsEnabled() || sceneName.empty())
        return false;
    UserCustomEvent event("norva.sceneLoad");
    event.AddString("level_name", sceneName);
    event.AddInt32("level_num", buildIndex);
    event.AddUInt32("total_levels", totalLevels);
    return m_Client.QueueEvent(event, m_Client.GetPrefix(), m_Client.GetProtocolVersion(), 0);
}

bool NorvaAnalytics::SendSceneLoadTime(const float* timings, const std::string& sceneName)
{
    if (!IsEnabled())
        return false;
    PerfEvent event(sceneName, timings);
    return m_Client.QueueEvent(event, m_Client.GetPrefix(), m_Client.GetProtocolVersion(), 0);
}

bool NorvaAnalytics::CheckHourlyLimit()
{
    Connect::PersistentValues& values = m_Client.GetValues();
    const int64_t now = CloudWebService::CloudNowMilliseconds();
    const uint32_t limit = GetConfig().maxEventsPerHour;
    if (now - values.custom_event_time < kWindowMs && now >= values.custom_event_time)
    {
        if (values.custom_event_count + 1 > limit)
            return false;
        ++values.custom_event_count;
        return true;
    }
    values.custom_event_time = now;
    values.custom_event_count = 1;
    return true;
}
} // namespace Analytics
} // namespace NorvaEngine

namespace
{
void OnSessionStateForManager(void* userData, int32_t state, uint64_t, uint64_t)
{
    static_cast<NorvaAnalyticsManager*>(userData)->OnSessionState(state);
}
} // namespace

NORVA_IMPLEMENT_OBJECT(NorvaAnalyticsManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(NorvaAnalyticsManager)

NorvaAnalyticsManager* GetNorvaAnalyticsManagerPtr()
{
    Object* manager = GetGameManagerPtr(kAnalyticsManagerIndex);
    return manager != nullptr && manager->Is<NorvaAnalyticsManager>() ? static_cast<NorvaAnalyticsManager*>(manager) : nullptr;
}

NorvaAnalyticsManager::NorvaAnalyticsManager(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_SessionHandlerRegistered = GetGlobalCallbacks().connectSessionState.Register(&OnSessionStateForManager, this);
}

NorvaAnalyticsManager::~NorvaAnalyticsManager()
{
    if (m_SessionHandlerRegistered)
        GetGlobalCallbacks().connectSessionState.Unregister(&OnSessionStateForManager, this);
    if (m_Analytics != nullptr)
    {
        m_Analytics->Release();
        m_Analytics = nullptr;
    }
}

void NorvaAnalyticsManager::OnSessionState(int32_t state)
{
    if (state == NorvaEngine::Connect::kSessionStarted && m_Analytics == nullptr)
        GetAnalytics();
}

NorvaEngine::Analytics::NorvaAnalytics* NorvaAnalyticsManager::GetAnalytics()
{
    if (m_Analytics == nullptr)
        m_Analytics = new NorvaEngine::Analytics::NorvaAnalytics(NorvaEngine::Connect::GetNorvaConnectClient());
    return m_Analytics;
}

template<class TransferFunction>
void NorvaAnalyticsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(NorvaAnalyticsManager)
