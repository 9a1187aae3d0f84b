// "CloudAnalyticsScripts.dll": a behaviour that sends two custom events at
// its start (one with a character, a short and an unsigned 64-bit value, one
// with a name only) and says what the analytics service answered.
#include <cstdint>
#include <cstdio>

#include "Libraries/CloudAnalyticsScripts/CloudAnalyticsImage.h"
#include "Libraries/NorvaEngine/Analytics.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"

namespace CloudAnalytics
{
class EventSender : public NorvaEngine::ManagedBehaviour
{
public:
    void Start()
    {
        using Data = trx::Dictionary<trx::String*, trx::Object*>;
        Data* data = Data::New();
        data->Add(trx::String::FromUtf8("grade"), Box<char16_t>(u'B'));
        data->Add(trx::String::FromUtf8("lives"), Box<int16_t>(-3));
        data->Add(trx::String::FromUtf8("seed"), Box<uint64_t>(18446744073709551615ull));
        data->Add(trx::String::FromUtf8("mode"), trx::String::FromUtf8("demo"));
        Report("demoStart", NorvaEngine::Analytics::AnalyticsEvents::SendEvent(trx::String::FromUtf8("demoStart"), data));
        Report("demoPing", NorvaEngine::Analytics::AnalyticsEvents::SendEvent(trx::String::FromUtf8("demoPing"), nullptr));
    }

private:
    template<class T>
    static trx::Object* Box(T value)
    {
        return trx::BoxValue(trx::ClassOf<T>(), &value);
    }
    static void Report(const char* name, int32_t result)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "Analytics event %s answered %d", name, static_cast<int>(result));
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
    }

    TRX_DECLARE_CLASS(EventSender, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace CloudAnalytics

TRX_DEFINE_CLASS(CloudAnalytics::EventSender)
