/*
 * Collects a script's custom event into named parameters, checks it against a set of limits and
 * hands it to the installed queue. GetNorvaAnalytics makes the current service from the queue and
 * limits held in one process-wide state; SendCustomEvent then tests the event, stamps it with
 * NowMs and calls the queue. That state is guarded by a single non-recursive mutex, which is let
 * go before the clock runs or a log file is opened. A service copies the queue and limits when it
 * is made, so a later installation reaches only services made after it.
 */
#include "Runtime/analytics/Analytics.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/services/CloudServiceEvent.h"

namespace NorvaEngine::Analytics
{
namespace
{
void AppendJsonString(std::string& out, const std::string& text)
{
    CloudWebService::AppendJsonEscaped(out, text);
}

void AppendDouble(std::string& out, double value)
{
    // JSON has no NaN or infinity.
    if (!std::isfinite(value))
    {
        out += "null";
        return;
    }
    char text[32];
    // to_chars writes the shortest digits that read back as the same double, ignores the locale
    // and adds no terminator, hence the append up to result.ptr. The longest such text has 24
    // characters, so 32 are enough.
    const auto result = std::to_chars(text, text + sizeof(text), value);
    out.append(text, result.ptr);
}

struct ServiceState
{
    std::mutex lock;
    AnalyticsEventQueue queue;
    AnalyticsLimits limits;
    std::shared_ptr<NorvaAnalytics> service;
    // Services a new queue replaced: a script's handle may still point at
    // one, so they stay until the process ends (a test installs a few).
    std::vector<std::shared_ptr<NorvaAnalytics>> retired;
    bool commandLineRead = false;
    std::function<int64_t()> clock;
};

ServiceState& State()
{
    static ServiceState state;
    return state;
}

int64_t NowMs()
{
    std::function<int64_t()> clock;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        // The clock is copied under the lock and called after its release: a clock that itself
        // reached the state would otherwise lock the same mutex twice on one thread.
        clock = State().clock;
    }
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The event log of a test run: one JSON line per accepted event.
AnalyticsEventQueue FileQueue(const std::string& path)
{
    auto file = std::make_shared<std::ofstream>(path, std::ios::out | std::ios::trunc);
    if (!*file)
    {
        ErrorString("Analytics: the event log '" + path + "' cannot be written");
        return {};
    }
    // A std::function must be copyable and a stream is not, so the copies share one stream, which
    // closes with the last of them. The flush after each line keeps the log complete while the
    // process still runs.
    return [file](const UserCustomEvent& event, int64_t) {
        *file << event.ToJson() << '\n';
        file->flush();
    };
}
} // namespace

// The size counts the key's bytes as well as the value's: AddInt32 with the key "level" adds 5 + 4
// = 9. A repeated key changes neither count nor size. m_Order numbers the keys from 1, because the
// parameter map is sorted by key and would lose the order of insertion.
bool UserCustomEvent::Add(const std::string& key, Parameter parameter, size_t size)
{
    if (m_Parameters.count(key) != 0)
        return false;
    m_Parameters.emplace(key, std::move(parameter));
    m_Size += key.size() + size;
    ++m_Count;
    m_Order.emplace(m_Count, key);
    return true;
}

UserCustomEvent::Parameter UserCustomEvent::Make(CustomParameterType type, int64_t integer, double real, std::string text)
{
    Parameter parameter;
    parameter.type = type;
    parameter.integer = integer;
    parameter.real = real;
    parameter.text = std::move(text);
    return parameter;
}

bool UserCustomEvent::AddInt32(const std::string& key, int32_t value)
{
    return Add(key, Make(CustomParameterType::kInt32, value, 0.0, {}), 4);
}

bool UserCustomEvent::AddUInt32(const std::string& key, uint32_t value)
{
    // Widened to 64 bits so that values above 2147483647 stay positive when ToJson prints them.
    return Add(key, Make(CustomParameterType::kUInt32, int64_t(value), 0.0, {}), 4);
}

bool UserCustomEvent::AddInt64(const std::string& key, int64_t value)
{
    return Add(key, Make(CustomParameterType::kInt64, value, 0.0, {}), 8);
}

bool UserCustomEvent::AddDouble(const std::string& key, double value)
{
    return Add(key, Make(CustomParameterType::kDouble, 0, value, {}), 8);
}

bool UserCustomEvent::AddBool(const std::string& key, bool value)
{
    return Add(key, Make(CustomParameterType::kBool, value ? 1 : 0, 0.0, {}), 1);
}

bool UserCustomEvent::AddString(const std::string& key, const std::string& value)
{
    return Add(key, Make(CustomParameterType::kString, 0, 0.0, value), value.size());
}

std::string UserCustomEvent::ToJson() const
{
    std::string out = "{\"name\":";
    AppendJsonString(out, m_Name);
    if (m_Count != 0)
    {
        out += ",\"custom_params\":{";
        bool first = true;
        for (const auto& [number, key] : m_Order)
        {
            const Parameter& parameter = m_Parameters.at(key);
            if (!first)
                out += ',';
            first = false;
            AppendJsonString(out, key);
            out += ':';
            switch (parameter.type)
            {
            case CustomParameterType::kInt32:
            case CustomParameterType::kUInt32:
            case CustomParameterType::kInt64:
                out += std::to_string(parameter.integer);
                break;
            case CustomParameterType::kDouble:
                AppendDouble(out, parameter.real);
                break;
            case CustomParameterType::kBool:
                out += parameter.integer != 0 ? "true" : "false";
                break;
            case CustomParameterType::kString:
                AppendJsonString(out, parameter.text);
                break;
            }
        }
        out += '}';
    }
    out += '}';
    return out;
}

CustomEventSendResult NorvaAnalytics::SendCustomEvent(const std::string& name)
{
    return SendCustomEvent(UserCustomEvent(name));
}

CustomEventSendResult NorvaAnalytics::SendCustomEvent(const UserCustomEvent& event)
{
    // These three refusals come before the hourly window is touched, so an event refused here uses
    // up none of the hour's allowance.
    if (!m_Limits.enabled)
        return CustomEventSendResult::kDisabled;
    if (event.Count() > m_Limits.maxParameters)
        return CustomEventSendResult::kTooManyParameters;
    if (event.Size() > m_Limits.maxTotalSize)
        return CustomEventSendResult::kTooLarge;
    const int64_t now = NowMs();
    // The window is fixed, not sliding: an accepted event opens it and it lasts kWindowMs. Opened
    // at 1000 ms, it still holds an event at 3600999, while one at 3601000 opens a new window.
    // With a limit of 100, the 101st event inside it is refused and leaves the count as it is.
    if (m_WindowOpen && now - m_WindowStart < kWindowMs)
    {
        if (m_WindowCount + 1 > m_Limits.maxEventsPerHour)
            return CustomEventSendResult::kRateLimited;
        ++m_WindowCount;
    }
    else
    {
        m_WindowOpen = true;
        m_WindowStart = now;
        m_WindowCount = 1;
    }
    if (m_Queue)
        m_Queue(event, now);
    return CustomEventSendResult::kSent;
}

std::shared_ptr<NorvaAnalytics> GetNorvaAnalytics()
{
    std::string logPath;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (State().service != nullptr)
            return State().service;
        if (!State().commandLineRead)
        {
            // Set before the file is tried, so the option is looked up once and a log that cannot
            // be opened is not tried again on each request.
            State().commandLineRead = true;
            if (!State().queue)
                logPath = GetFirstCommandLineValue("analyticsEventLog");
        }
    }
    if (!logPath.empty())
        if (AnalyticsEventQueue queue = FileQueue(logPath))
        {
            std::lock_guard<std::mutex> guard(State().lock);
            // The file was opened without the lock, so another thread may have installed a queue
            // meanwhile; that one is kept.
            if (!State().queue)
                State().queue = std::move(queue);
        }
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().service == nullptr && State().queue)
        State().service = std::make_shared<NorvaAnalytics>(State().queue, State().limits);
    return State().service;
}

AnalyticsEventQueue InstallAnalyticsEventQueue(AnalyticsEventQueue queue, AnalyticsLimits limits)
{
    std::lock_guard<std::mutex> guard(State().lock);
    AnalyticsEventQueue previous = std::move(State().queue);
    State().queue = std::move(queue);
    State().limits = limits;
    if (State().service != nullptr)
        State().retired.push_back(std::move(State().service));
    State().service.reset();
    // An explicit queue replaces whatever the command line would have asked for.
    State().commandLineRead = true;
    return previous;
}

std::function<int64_t()> SetAnalyticsClock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> guard(State().lock);
    std::function<int64_t()> previous = std::move(State().clock);
    State().clock = std::move(clock);
    return previous;
}
} // namespace NorvaEngine::Analytics
