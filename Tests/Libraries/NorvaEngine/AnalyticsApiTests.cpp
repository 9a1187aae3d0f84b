// Scripts' custom events: the event's parameters (first value wins, size
// per kind), the service's limits and hourly window, and
// AnalyticsEvents.SendEvent turning a dictionary (enumerations by their
// names, other values by their type) into an event that reaches the
// installed queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Analytics.h"
#include "Libraries/NorvaEngine/AnalyticsTracker.h"
#include "Libraries/NorvaEngine/Audio.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"
#include "Runtime/analytics/Analytics.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

namespace
{
namespace A = NorvaEngine::Analytics;

template<class T>
trx::Object* Box(T value)
{
    return trx::BoxValue(trx::ClassOf<T>(), &value);
}

trx::String* Text(const char* text)
{
    return trx::String::FromUtf8(text);
}

// A queue that keeps what it is given, on a clock the test moves.
class AnalyticsApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        A::SetAnalyticsClock([this] { return m_Now; });
        Install({});
    }
    void TearDown() override
    {
        A::InstallAnalyticsEventQueue({});
        A::SetAnalyticsClock({});
        A::AnalyticsEvents::s_Handler = nullptr;
        EngineApiTest::TearDown();
    }
    void Install(A::AnalyticsLimits limits)
    {
        A::InstallAnalyticsEventQueue([this](const A::UserCustomEvent& event, int64_t) { m_Sent.push_back(event.ToJson()); }, limits);
        // The script's shared handler holds the service it was made with.
        A::AnalyticsEvents::s_Handler = nullptr;
    }

    int64_t m_Now = 1000;
    std::vector<std::string> m_Sent;
};

TEST_F(AnalyticsApiTest, AKeyKeepsItsFirstValueAndEveryKindAddsItsSize)
{
    A::UserCustomEvent event("round");
    EXPECT_TRUE(event.AddString("world", "Meadow"));
    EXPECT_FALSE(event.AddInt32("world", 4));
    EXPECT_TRUE(event.AddInt32("level", 1));
    EXPECT_TRUE(event.AddUInt32("u", 7));
    EXPECT_TRUE(event.AddInt64("big", 1LL << 40));
    EXPECT_TRUE(event.AddDouble("time", 12.5));
    EXPECT_TRUE(event.AddBool("done", true));
    EXPECT_EQ(event.Count(), 6u);
    // key lengths 5+5+1+3+4+4, values 6+4+4+8+8+1.
    EXPECT_EQ(event.Size(), 22u + 31u);
    EXPECT_EQ(event.ToJson(), "{\"name\":\"round\",\"custom_params\":{\"world\":\"Meadow\",\"level\":1,\"u\":7,\"big\":1099511627776,"
                              "\"time\":12.5,\"done\":true}}");
    EXPECT_EQ(A::UserCustomEvent("a\"b\n").ToJson(), "{\"name\":\"a\\\"b\\u000a\"}");
}

TEST_F(AnalyticsApiTest, TheServiceRefusesWhatItsLimitsForbid)
{
    A::NorvaAnalytics service([this](const A::UserCustomEvent& event, int64_t) { m_Sent.push_back(event.Name()); }, {});
    A::UserCustomEvent ten("ten");
    for (int i = 0; i < 10; ++i)
        ten.AddInt32("k" + std::to_string(i), i);
    EXPECT_EQ(service.SendCustomEvent(ten), A::CustomEventSendResult::kSent);
    ten.AddInt32("k10", 10);
    EXPECT_EQ(service.SendCustomEvent(ten), A::CustomEventSendResult::kTooManyParameters);
    A::UserCustomEvent large("large");
    large.AddString("text", std::string(8000, 'x'));
    EXPECT_EQ(service.SendCustomEvent(large), A::CustomEventSendResult::kTooLarge);
    A::NorvaAnalytics disabled({}, A::AnalyticsLimits{false});
    EXPECT_EQ(disabled.SendCustomEvent("x"), A::CustomEventSendResult::kDisabled);
    EXPECT_EQ(m_Sent, std::vector<std::string>{"ten"});
}

TEST_F(AnalyticsApiTest, TheHundredAndFirstEventOfAnHourIsRefused)
{
    A::NorvaAnalytics service([this](const A::UserCustomEvent& event, int64_t) { m_Sent.push_back(event.Name()); }, {});
    for (int i = 0; i < 100; ++i)
    {
        m_Now += 10;
        ASSERT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kSent) << i;
    }
    EXPECT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kRateLimited);
    // The window began with the first event, 10 ms after the start.
    m_Now = 1000 + 10 + 3600000 - 1;
    EXPECT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kRateLimited);
    m_Now += 1;
    EXPECT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kSent);
    EXPECT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kSent);
    EXPECT_EQ(m_Sent.size(), 102u);
}

TEST_F(AnalyticsApiTest, AScriptsDictionaryReachesTheQueueAsOneEvent)
{
    auto* data = trx::Dictionary<trx::String*, trx::Object*>::New();
    data->Add(Text("world"), Text("Meadow"));
    data->Add(Text("level"), Box<int32_t>(3));
    data->Add(Text("time"), Box<float>(0.1f));
    data->Add(Text("finished"), Box<bool>(false));
    data->Add(Text("none"), nullptr);
    data->Add(Text("window"), Box<NorvaEngine::FFTWindow>(NorvaEngine::FFTWindow::Hamming));
    data->Add(Text("at"), Box<NorvaEngine::Vector3>(NorvaEngine::Vector3{1, 2, 3}));
    const Raised raised = RaisedBy([&] { EXPECT_EQ(A::AnalyticsEvents::SendEvent(Text("roundEnd"), data), A::kAnalyticsSent); });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    ASSERT_EQ(m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent[0], "{\"name\":\"roundEnd\",\"custom_params\":{\"world\":\"Meadow\",\"level\":3,\"time\":0.1,\"finished\":false,"
                         "\"none\":\"null\",\"window\":\"Hamming\",\"at\":\"NorvaEngine.Vector3\"}}");
    EXPECT_EQ(A::AnalyticsEvents::SendEvent(Text("named"), nullptr), A::kAnalyticsSent);
    EXPECT_EQ(m_Sent.back(), "{\"name\":\"named\"}");
}

// Every integral kind goes through its own call: a character as its code,
// the narrow integers as 32-bit ones, an unsigned 64-bit value as the same
// 64 bits.
TEST_F(AnalyticsApiTest, EachIntegralKindOfADictionaryArrivesAsANumber)
{
    auto* data = trx::Dictionary<trx::String*, trx::Object*>::New();
    data->Add(Text("char"), Box<char16_t>(u'A'));
    data->Add(Text("byte"), Box<uint8_t>(200));
    data->Add(Text("sbyte"), Box<int8_t>(-5));
    data->Add(Text("short"), Box<int16_t>(-300));
    data->Add(Text("ushort"), Box<uint16_t>(60000));
    data->Add(Text("ulong"), Box<uint64_t>((uint64_t(1) << 63) + 1));
    EXPECT_EQ(A::AnalyticsEvents::SendEvent(Text("kinds"), data), A::kAnalyticsSent);
    ASSERT_EQ(m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent[0], "{\"name\":\"kinds\",\"custom_params\":{\"char\":65,\"byte\":200,\"sbyte\":-5,\"short\":-300,\"ushort\":60000,"
                         "\"ulong\":-9223372036854775807}}");

    // The size counts 4 bytes for each narrow kind and 8 for the wide one.
    auto* event = trx::New<A::CustomEventData>();
    event->Construct(Text("e"));
    EXPECT_TRUE(event->AddChar(Text("c"), u'x'));
    EXPECT_TRUE(event->AddByte(Text("b"), 1));
    EXPECT_TRUE(event->AddSByte(Text("s"), 1));
    EXPECT_TRUE(event->AddInt16(Text("h"), 1));
    EXPECT_TRUE(event->AddUInt16(Text("u"), 1));
    EXPECT_TRUE(event->AddUInt64(Text("l"), 1));
    EXPECT_FALSE(event->AddUInt64(Text("l"), 2));
    EXPECT_EQ(reinterpret_cast<A::UserCustomEvent*>(event->m_Ptr.m_value)->Size(), 6u + 5u * 4u + 8u);
    event->Dispose();
}

// The tracker reads its fields' values (static texts, properties and
// fields along a member path) into its parameters and sends them at its
// trigger; a changed field list empties the parameters first.
TEST_F(AnalyticsApiTest, ATrackerSendsTheValuesItsFieldsReadAtItsTrigger)
{
    namespace X = NorvaEngine::Analytics::Extension;
    NorvaEngine::GameObject* box = NewGameObject("Crate");
    auto field = [](const char* parameter, NorvaEngine::Object* target, const char* path) {
        auto* made = trx::New<X::TrackedField>();
        made->parameterName = Text(parameter);
        made->target = target;
        made->memberPath = Text(path);
        return made;
    };
    X::TrackedField* mode = field("mode", nullptr, "");
    mode->useStaticValue = true;
    mode->staticValue = Text("endless");
    X::TrackedField* orphan = field("orphan", nullptr, "name");
    auto* tracker = trx::New<X::AnalyticsTracker>();
    tracker->Construct();
    tracker->set_eventName(Text("tracked"));
    tracker->trigger = X::AnalyticsTracker::kTriggerStart;
    auto* fields = trx::List<X::TrackedField*>::New();
    fields->Add(mode);
    fields->Add(field("crate", box, "name"));
    fields->Add(field("letters", box, "name.Length"));
    fields->Add(orphan);
    tracker->get_trackedProperty()->fields = fields;

    tracker->HandleTrigger1();
    tracker->OnDestroy();
    EXPECT_TRUE(m_Sent.empty());
    const Raised raised = RaisedBy([&] { tracker->Start(); });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    ASSERT_EQ(m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent[0], "{\"name\":\"tracked\",\"custom_params\":{\"mode\":\"endless\",\"crate\":\"Crate\",\"letters\":\"5\"}}");

    // The same list keeps its entries; a new list starts afresh.
    tracker->parameters->set_Item(Text("extra"), Text("kept"));
    tracker->RefreshParameters();
    EXPECT_EQ(tracker->parameters->get_Count(), 4);
    auto* shorter = trx::List<X::TrackedField*>::New();
    shorter->Add(mode);
    tracker->get_trackedProperty()->fields = shorter;
    EXPECT_EQ(tracker->SendTrackedEvent(), A::kAnalyticsSent);
    EXPECT_EQ(m_Sent.back(), "{\"name\":\"tracked\",\"custom_params\":{\"mode\":\"endless\"}}");

    // A member that is neither a property nor a field is a null reference.
    shorter->Add(field("bad", box, "name.NoSuchMember"));
    EXPECT_EQ(RaisedBy([&] { tracker->SendTrackedEvent(); }).className, "System.NullReferenceException");
}

TEST_F(AnalyticsApiTest, BadNamesAndValuesRaiseAndNoServiceSendsNothing)
{
    auto* data = trx::Dictionary<trx::String*, trx::Object*>::New();
    EXPECT_EQ(RaisedBy([&] { A::AnalyticsEvents::SendEvent(Text(""), data); }).className, "System.ArgumentException");
    EXPECT_EQ(RaisedBy([&] { A::AnalyticsEvents::SendEvent(nullptr, data); }).className, "System.ArgumentException");
    data->Add(Text("list"), trx::Dictionary<trx::String*, trx::Object*>::New());
    const Raised wrongType = RaisedBy([&] { A::AnalyticsEvents::SendEvent(Text("e"), data); });
    EXPECT_EQ(wrongType.className, "System.ArgumentException");
    EXPECT_NE(wrongType.message.find("Invalid type"), std::string::npos) << wrongType.message;

    A::InstallAnalyticsEventQueue({});
    A::AnalyticsEvents::s_Handler = nullptr;
    EXPECT_EQ(A::AnalyticsEvents::SendEvent(Text("e"), trx::Dictionary<trx::String*, trx::Object*>::New()), A::kAnalyticsNoHandler);
    auto* event = trx::New<A::CustomEventData>();
    event->Construct(Text("e"));
    event->Dispose();
    EXPECT_EQ(RaisedBy([&] { event->AddInt32(Text("k"), 1); }).message, "UserCustomEvent has already been destroyed");
    EXPECT_TRUE(m_Sent.empty());
}
} // namespace
