#pragma once
// The analytics service: scripts' custom events, checked against the
// service's limits (parameters, size, events per hour) and handed to the
// event queue that carries them off the device. No queue is built into
// the engine: the service exists only once one is installed (the player
// installs one that writes each event as a JSON line when its command line
// names a file with -analyticsEventLog); without one a send answers
// NoHandler and nothing leaves the process.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace NorvaEngine::Analytics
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

// One custom event of a script: its name and its parameters in the order
// they were added. A key already present keeps its first value.
class UserCustomEvent
{
public:
    explicit UserCustomEvent(std::string name) : m_Name(std::move(name)) {}

    bool AddInt32(const std::string& key, int32_t value);
    bool AddUInt32(const std::string& key, uint32_t value);
    bool AddInt64(const std::string& key, int64_t value);
    bool AddDouble(const std::string& key, double value);
    bool AddBool(const std::string& key, bool value);
    bool AddString(const std::string& key, const std::string& value);

    const std::string& Name() const { return m_Name; }
    size_t Count() const { return m_Count; }
    size_t Size() const { return m_Size; }
    // {"name":...,"custom_params":{...}}, the parameters in insertion order;
    // "custom_params" only when there are any. Numbers in the "." form
    // whatever the locale.
    std::string ToJson() const;

private:
    struct Parameter
    {
        CustomParameterType type = CustomParameterType::kInt32;
        int64_t integer = 0;
        double real = 0.0;
        std::string text;
    };
    static Parameter Make(CustomParameterType type, int64_t integer, double real, std::string text);
    bool Add(const std::string& key, Parameter parameter, size_t size);

    std::string m_Name;
    std::map<std::string, Parameter> m_Parameters;
    std::map<size_t, std::string> m_Order;
    size_t m_Count = 0;
    size_t m_Size = 0;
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

// Where accepted events go, with the milliseconds they were stamped at.
using AnalyticsEventQueue = std::function<void(const UserCustomEvent& event, int64_t timestampMs)>;

struct AnalyticsLimits
{
    bool enabled = true;
    int32_t maxEventsPerHour = 100;
    size_t maxParameters = 10;
    size_t maxTotalSize = 8000;
};

class NorvaAnalytics
{
public:
    NorvaAnalytics(AnalyticsEventQueue queue, AnalyticsLimits limits) : m_Queue(std::move(queue)), m_Limits(limits) {}

    bool IsEnabled() const { return m_Limits.enabled; }
    CustomEventSendResult SendCustomEvent(const std::string& name);
    CustomEventSendResult SendCustomEvent(const UserCustomEvent& event);

private:
    static constexpr int64_t kWindowMs = 3600000;

    AnalyticsEventQueue m_Queue;
    AnalyticsLimits m_Limits;
    bool m_WindowOpen = false;
    int64_t m_WindowStart = 0;
    int32_t m_WindowCount = 0;
};

// The service scripts send through: made on the first request once a queue
// is installed (or the engine command line names an event log file); null
// while there is none.
std::shared_ptr<NorvaAnalytics> GetNorvaAnalytics();
// Installs (or, with an empty queue, removes) the event queue; the service
// is made anew on the next request. Answers the previous queue.
AnalyticsEventQueue InstallAnalyticsEventQueue(AnalyticsEventQueue queue, AnalyticsLimits limits = {});
// The clock events are stamped and rate-limited by (milliseconds; the
// steady clock unless replaced). Answers the previous clock.
std::function<int64_t()> SetAnalyticsClock(std::function<int64_t()> clock);
} // namespace NorvaEngine::Analytics
