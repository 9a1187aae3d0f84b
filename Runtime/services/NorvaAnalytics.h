#pragma once
// The analytics service: scripts' custom events, checked against limits the
// remote configuration may change (parameters, size, events per hour), and
// the engine's own scene events, all queued through the connect client.
// NorvaAnalyticsManager owns it from the first session start.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/serialize/transfer/TransferMacros.h"
#include "Runtime/services/CloudServiceEvent.h"

class AwakeAfterLoadQueue;

namespace NorvaEngine
{
namespace Connect
{
class BaseNorvaConnectClient;
class ConfigSectionRegistry;
} // namespace Connect

namespace Analytics
{
enum class CustomParameterType : int32_t
{
    kInt32 = 0,
    kUInt32 = 1,
    kInt64 = 2,
    kDouble = 3,
    kBool = 4,
    kString = 5,
};

enum class CustomEventSendResult : int32_t
{
    kSent = 0,
    kNoHandler = 1,
    kDisabled = 2,
    kTooManyParameters = 3,
    kTooLarge = 4,
    kRateLimited = 5,
};

// One custom event: its name and its parameters in the order they were
// added. A key already present keeps its first value.
class UserCustomEvent : public CloudWebService::CloudServiceEvent
{
public:
    explicit UserCustomEvent(std::string eventName) : CloudServiceEvent("custom", 0), m_EventName(std::move(eventName)) {}

    bool AddInt32(const std::string& key, int32_t value);
    bool AddUInt32(const std::string& key, uint32_t value);
    bool AddInt64(const std::string& key, int64_t value);
    bool AddDouble(const std::string& key, double value);
    bool AddBool(const std::string& key, bool value);
    bool AddString(const std::string& key, const std::string& value);

    const std::string& Name() const { return m_EventName; }
    size_t Count() const { return m_Count; }
    size_t Size() const { return m_Size; }
    // "name", then "custom_params" in insertion order when there are any.
    void WriteFields(JsonWriteTransfer& transfer) override;

    struct Parameter
    {
        CustomParameterType type = CustomParameterType::kInt32;
        int64_t integer = 0;
        double real = 0.0;
        std::string text;
    };
    template<class Visitor>
    void ForEachParameter(Visitor&& visit) const
    {
        for (const auto& entry : m_Ordered)
            visit(entry.first, entry.second);
    }

private:
    bool Add(const std::string& key, Parameter parameter, size_t size);

    std::string m_EventName;
    // In the order added; the key set refuses a second use of a name.
    std::vector<std::pair<std::string, Parameter>> m_Ordered;
    std::set<std::string> m_Keys;
    size_t m_Count = 0;
    size_t m_Size = 0;
};

// A scene load's timings.
class PerfEvent : public CloudWebService::CloudServiceEvent
{
public:
    PerfEvent(std::string sceneName, const float* timings);
    void WriteFields(JsonWriteTransfer& transfer) override;

    std::string scene_name;
    double background_time;
    double integrate_time;
    double ts_integrate_time;
    double total_time;
};

struct AnalyticsConfig
{
    bool handlerRegistered = false;
    bool enabled = true;
    uint32_t maxEventsPerHour = 100;
    uint32_t maxParameters = 10;
    uint32_t maxTotalSize = 8000;
};

class BaseNorvaAnalytics
{
public:
    virtual ~BaseNorvaAnalytics() = default;
    virtual bool IsEnabled() const = 0;
};

class NorvaAnalytics : public BaseNorvaAnalytics
{
public:
    static constexpr int64_t kWindowMs = 3600000;

    // Made with one reference, enabled at once.
    explicit NorvaAnalytics(Connect::BaseNorvaConnectClient& client);
    ~NorvaAnalytics() override;
    NorvaAnalytics(const NorvaAnalytics&) = delete;
    NorvaAnalytics& operator=(const NorvaAnalytics&) = delete;

    void AddRef() { m_Refs.fetch_add(1); }
    void Release();

    bool IsEnabled() const override;
    CustomEventSendResult SendCustomEvent(const std::string& name);
    CustomEventSendResult SendCustomEvent(UserCustomEvent& event);
    // "norva.sceneLoad" for a scene with a name; the limits do not apply.
    bool SendSceneLoadEvent(const std::string& sceneName, int32_t buildIndex, uint32_t totalLevels);
    bool SendSceneLoadTime(const float* timings, const std::string& sceneName);
    bool CheckHourlyLimit();
    AnalyticsConfig GetConfig() const;

    void Enable();
    void Disable();
    bool IsRegistered() const { return m_Registered; }

private:
    static void ReadAnalyticsSection(void* userData, const char* section, const rapidjson::Value& root);

    Connect::BaseNorvaConnectClient& m_Client;
    std::string m_Name = "analytics";
    std::atomic<int32_t> m_Refs{1};
    bool m_Registered = false;
    Connect::ConfigSectionRegistry* m_ConfigStore = nullptr;
    mutable std::mutex m_ConfigLock;
    AnalyticsConfig m_Config;
};
} // namespace Analytics
} // namespace NorvaEngine

class NorvaAnalyticsManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(NorvaAnalyticsManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(NorvaAnalyticsManager)
public:
    NorvaAnalyticsManager(MemoryLabel label, ObjectCreationMode mode);
    ~NorvaAnalyticsManager() override;

    // Made on first use (callers that keep it add their own reference).
    NorvaEngine::Analytics::NorvaAnalytics* GetAnalytics();
    NorvaEngine::Analytics::NorvaAnalytics* GetAnalyticsIfMade() const { return m_Analytics; }
    void OnSessionState(int32_t state);

private:
    NorvaEngine::Analytics::NorvaAnalytics* m_Analytics = nullptr;
    bool m_SessionHandlerRegistered = false;
};

// The loaded manager, or null.
NorvaAnalyticsManager* GetNorvaAnalyticsManagerPtr();
