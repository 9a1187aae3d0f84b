// Scripts' custom events: the event's parameters (first value wins, size
// per kind), the service's limits and hourly window, and
// AnalyticsEvents.SendEvent turning a dictionary (enumerations by their
// names, other values by their type) into an event that reaches the
// connect client (held there: no cloud service runs in these tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Analytics.h"
#include "Libraries/NorvaEngine/AnalyticsTracker.h"
#include "Libraries/NorvaEngine/Audio.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/services/CloudClock.h"
#include "Runtime/services/NorvaAnalytics.h"
#include "Runtime/services/NorvaConnect.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

namespace
{
namespace A = NorvaEngine::Analytics;

// The template argument picks the boxed class, and SendEvent chooses its conversion from that
// class. A test must therefore name the kind it means: 200 boxed as uint8_t and 200 boxed as
// int32_t take different calls.
template<class T>
trx::Object* AnalyticsBox(T value)
{
    return trx::BoxValue(trx::ClassOf<T>(), &value);
}

trx::String* AnalyticsText(const char* text)
{
    return trx::String::FromUtf8(text);
}

// The event's own members ("name" onwards) of a written event text.
std::string Fields(const std::string& text)
{
    // Cutting at the name keeps whatever is written ahead of it out of the comparisons, and the
    // opening brace is put back so the rest reads as one object. Text without a name comes back
    // whole, so a failed comparison shows all of it.
    const size_t name = text.find("\"name\":");
    return name == std::string::npos ? text : "{" + text.substr(name);
}

std::string Fields(A::UserCustomEvent& event)
{
    std::string text;
    event.Write(text, 0);
    return Fields(text);
}

// The analytics manager of the project, its service queueing into the
// connect client, on a cloud clock the test moves.
class AnalyticsApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The clock is pinned before the manager is produced, so the tests' times come from m_Now
        // and not from the machine.
        NorvaEngine::CloudWebService::SetCloudClockForTests(m_Now);
        m_Manager = static_cast<NorvaAnalyticsManager*>(Object::Produce(TypeOf<NorvaAnalyticsManager>(), 0, kMemManager, kCreateOnMainThread));
        SetGameManager(kAnalyticsManagerIndex, m_Manager);
        // The handler is a static that outlives a test. Cleared here, it is made again on the
        // first SendEvent and takes its service from the manager just registered.
        A::AnalyticsEvents::s_Handler = nullptr;
    }
    void TearDown() override
    {
        // The order matters: the handler and the table slot let go of the manager before it is
        // destroyed, so neither is left pointing at a dead object. The connect client goes last,
        // which lets the next test count its held events from zero.
        A::AnalyticsEvents::s_Handler = nullptr;
        SetGameManager(kAnalyticsManagerIndex, nullptr);
        DestroyObject(m_Manager);
        NorvaEngine::Connect::DestroyNorvaConnectClient();
        NorvaEngine::CloudWebService::UseRealCloudClock();
        EngineApiTest::TearDown();
    }
    void Advance(int64_t ms)
    {
        // The clock takes an absolute time, so the step is added to m_Now first. Both are in
        // milliseconds.
        m_Now += ms;
        NorvaEngine::CloudWebService::SetCloudClockForTests(m_Now);
    }
    std::vector<std::string> Sent()
    {
        // This copies the held events without draining them, so counts add up over a whole test.
        std::vector<std::string> sent;
        for (const std::string& text : NorvaEngine::Connect::GetNorvaConnectClient().CopyHeldEventTexts())
            sent.push_back(Fields(text));
        return sent;
    }

    int64_t m_Now = 1700000000000;
    NorvaAnalyticsManager* m_Manager = nullptr;
};

TEST_F(AnalyticsApiTest, AKeyKeepsItsFirstValueAndEveryKindAddsItsSize)
{
    A::UserCustomEvent event("round");
    EXPECT_TRUE(event.AddString("world", "Meadow"));
    // The key is taken whatever the kind of the second value. The refused add leaves count, size
    // and written text as they were.
    EXPECT_FALSE(event.AddInt32("world", 4));
    EXPECT_TRUE(event.AddInt32("level", 1));
    EXPECT_TRUE(event.AddUInt32("u", 7));
    // 2 to the power 40 does not fit in 32 bits, so a value narrowed on the way would show in the
    // written text.
    EXPECT_TRUE(event.AddInt64("big", 1LL << 40));
    EXPECT_TRUE(event.AddDouble("time", 12.5));
    EXPECT_TRUE(event.AddBool("done", true));
    EXPECT_EQ(event.Count(), 6u);
    // key lengths 5+5+1+3+4+4, values 6+4+4+8+8+1.
    EXPECT_EQ(event.Size(), 22u + 31u);
    EXPECT_EQ(Fields(event), "{\"name\":\"round\",\"custom_params\":{\"world\":\"Meadow\",\"level\":1,\"u\":7,\"big\":1099511627776,"
                              "\"time\":12.5,\"done\":true}}");
    // A quote and a line break in the name must come out escaped. With no parameters the
    // custom_params object is left out altogether.
    A::UserCustomEvent quoted("a\"b\n");
    EXPECT_EQ(Fields(quoted), "{\"name\":\"a\\\"b\\n\"}");
}

TEST_F(AnalyticsApiTest, TheServiceRefusesWhatItsLimitsForbid)
{
    A::NorvaAnalytics& service = *m_Manager->GetAnalytics();
    A::UserCustomEvent ten("ten");
    for (int i = 0; i < 10; ++i)
        ten.AddInt32("k" + std::to_string(i), i);
    EXPECT_EQ(service.SendCustomEvent(ten), A::CustomEventSendResult::kSent);
    // The eleventh parameter is still accepted by the event itself; the limit of ten is applied
    // only when the service sends.
    ten.AddInt32("k10", 10);
    EXPECT_EQ(service.SendCustomEvent(ten), A::CustomEventSendResult::kTooManyParameters);
    // Key and value together: 4 + 7996 bytes pass, one more does not.
    A::UserCustomEvent exact("exact");
    exact.AddString("text", std::string(7996, 'x'));
    EXPECT_EQ(service.SendCustomEvent(exact), A::CustomEventSendResult::kSent);
    A::UserCustomEvent large("large");
    large.AddString("text", std::string(7997, 'x'));
    EXPECT_EQ(service.SendCustomEvent(large), A::CustomEventSendResult::kTooLarge);
    // Only "ten" with its ten parameters and "exact" were queued. The two refused sends left
    // nothing behind.
    EXPECT_EQ(Sent().size(), 2u);

    // The configuration may switch the service off and change its limits.
    NorvaEngine::Connect::GetNorvaConnectClient().GetSectionRegistry().Dispatch(
        std::string(R"({"analytics":{"events":{"custom_event":{"max_num_of_items":1}}}})"));
    EXPECT_EQ(service.SendCustomEvent(ten), A::CustomEventSendResult::kTooManyParameters);
    NorvaEngine::Connect::GetNorvaConnectClient().GetSectionRegistry().Dispatch(std::string(R"({"analytics":{"enabled":false}})"));
    // Switched off, the service reports kDisabled for a custom event and plain false for a scene
    // event, and the held count stays at two.
    EXPECT_EQ(service.SendCustomEvent("x"), A::CustomEventSendResult::kDisabled);
    EXPECT_FALSE(service.SendSceneLoadEvent("Meadow", 1, 3));
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(AnalyticsApiTest, TheHundredAndFirstEventOfAnHourIsRefused)
{
    A::NorvaAnalytics& service = *m_Manager->GetAnalytics();
    const int64_t start = m_Now;
    for (int i = 0; i < 100; ++i)
    {
        // Each step moves the clock, so the hundred events lie between start + 10 and start +
        // 1000. That tells a window counted from the first event apart from one counted from the
        // last.
        Advance(10);
        ASSERT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kSent) << i;
    }
    EXPECT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kRateLimited);
    // The refused event is not counted: the value stays at 100.
    EXPECT_EQ(NorvaEngine::Connect::GetNorvaConnectClient().GetValues().custom_event_count, 100u);
    // The window began with the first event, 10 ms after the start.
    Advance(start + 10 + 3600000 - 1 - m_Now);
    // The clock now stands 3599999 ms after the first event, one short of the full hour, so the
    // old window still holds.
    EXPECT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kRateLimited);
    // At exactly 3600000 ms the window is over. The next event opens a new one and the count
    // restarts at 1.
    Advance(1);
    EXPECT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kSent);
    EXPECT_EQ(NorvaEngine::Connect::GetNorvaConnectClient().GetValues().custom_event_count, 1u);
    EXPECT_EQ(service.SendCustomEvent("e"), A::CustomEventSendResult::kSent);
    // 100 from the first window and 2 from the second; the refused sends add none.
    EXPECT_EQ(Sent().size(), 102u);
}

// The scene event carries the scene's name, build index and the build's
// scene count; a scene without a name sends none.
TEST_F(AnalyticsApiTest, ASceneLoadSendsItsLevelEvent)
{
    A::NorvaAnalytics& service = *m_Manager->GetAnalytics();
    EXPECT_FALSE(service.SendSceneLoadEvent("", 0, 2));
    EXPECT_TRUE(service.SendSceneLoadEvent("Meadow", 1, 2));
    // The four times are written in this order: background, integrate, ts_integrate, total. Each
    // is an exact binary fraction, so its text carries no rounding digits.
    const float timings[4] = {1.5f, 2.0f, 0.25f, 4.0f};
    EXPECT_TRUE(service.SendSceneLoadTime(timings, "Meadow"));
    const std::vector<std::string> sent = NorvaEngine::Connect::GetNorvaConnectClient().CopyHeldEventTexts();
    // Two texts for three calls: the scene without a name queued nothing.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Fields(sent[0]), R"({"name":"norva.sceneLoad","custom_params":{"level_name":"Meadow","level_num":1,"total_levels":2}})");
    EXPECT_NE(sent[1].find(R"("scene_name":"Meadow","background_time":1.5,"integrate_time":2.0,"ts_integrate_time":0.25,"total_time":4.0)"),
              std::string::npos)
        << sent[1];
}

TEST_F(AnalyticsApiTest, AScriptsDictionaryReachesTheQueueAsOneEvent)
{
    auto* data = trx::Dictionary<trx::String*, trx::Object*>::New();
    data->Add(AnalyticsText("world"), AnalyticsText("Meadow"));
    data->Add(AnalyticsText("level"), AnalyticsBox<int32_t>(3));
    // 0.1f widened to a double would print as 0.10000000149011612. The expected text is 0.1, so
    // the float must not be passed on by plain widening.
    data->Add(AnalyticsText("time"), AnalyticsBox<float>(0.1f));
    data->Add(AnalyticsText("finished"), AnalyticsBox<bool>(false));
    // A null value is not skipped: it arrives as the text "null", in quotes.
    data->Add(AnalyticsText("none"), nullptr);
    data->Add(AnalyticsText("window"), AnalyticsBox<NorvaEngine::FFTWindow>(NorvaEngine::FFTWindow::Hamming));
    // A struct with no conversion of its own is sent as its full type name, so the three
    // components do not reach the event.
    data->Add(AnalyticsText("at"), AnalyticsBox<NorvaEngine::Vector3>(NorvaEngine::Vector3{1, 2, 3}));
    const Raised raised = RaisedBy([&] { EXPECT_EQ(A::AnalyticsEvents::SendEvent(AnalyticsText("roundEnd"), data), A::kAnalyticsSent); });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "{\"name\":\"roundEnd\",\"custom_params\":{\"world\":\"Meadow\",\"level\":3,\"time\":0.1,\"finished\":false,"
                         "\"none\":\"null\",\"window\":\"Hamming\",\"at\":\"NorvaEngine.Vector3\"}}");
    // A null dictionary is allowed and gives an event with a name alone.
    EXPECT_EQ(A::AnalyticsEvents::SendEvent(AnalyticsText("named"), nullptr), A::kAnalyticsSent);
    EXPECT_EQ(Sent().back(), "{\"name\":\"named\"}");
}

// Every integral kind goes through its own call: a character as its code,
// the narrow integers as 32-bit ones, an unsigned 64-bit value as the same
// 64 bits.
TEST_F(AnalyticsApiTest, EachIntegralKindOfADictionaryArrivesAsANumber)
{
    auto* data = trx::Dictionary<trx::String*, trx::Object*>::New();
    data->Add(AnalyticsText("char"), AnalyticsBox<char16_t>(u'A'));
    data->Add(AnalyticsText("byte"), AnalyticsBox<uint8_t>(200));
    data->Add(AnalyticsText("sbyte"), AnalyticsBox<int8_t>(-5));
    data->Add(AnalyticsText("short"), AnalyticsBox<int16_t>(-300));
    // 60000 is above the signed 16-bit maximum of 32767; read as signed it would arrive as -5536.
    // The byte 200 does the same job for 8 bits, where it would become -56.
    data->Add(AnalyticsText("ushort"), AnalyticsBox<uint16_t>(60000));
    // 2^63 + 1 is 9223372036854775809. The same bits read as signed are that number minus 2^64,
    // which gives the -9223372036854775807 expected below.
    data->Add(AnalyticsText("ulong"), AnalyticsBox<uint64_t>((uint64_t(1) << 63) + 1));
    EXPECT_EQ(A::AnalyticsEvents::SendEvent(AnalyticsText("kinds"), data), A::kAnalyticsSent);
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "{\"name\":\"kinds\",\"custom_params\":{\"char\":65,\"byte\":200,\"sbyte\":-5,\"short\":-300,\"ushort\":60000,"
                         "\"ulong\":-9223372036854775807}}");

    // The size counts 4 bytes for each narrow kind and 8 for the wide one.
    auto* event = trx::New<A::CustomEventData>();
    event->Construct(AnalyticsText("e"));
    EXPECT_TRUE(event->AddChar(AnalyticsText("c"), u'x'));
    EXPECT_TRUE(event->AddByte(AnalyticsText("b"), 1));
    EXPECT_TRUE(event->AddSByte(AnalyticsText("s"), 1));
    EXPECT_TRUE(event->AddInt16(AnalyticsText("h"), 1));
    EXPECT_TRUE(event->AddUInt16(AnalyticsText("u"), 1));
    EXPECT_TRUE(event->AddUInt64(AnalyticsText("l"), 1));
    EXPECT_FALSE(event->AddUInt64(AnalyticsText("l"), 2));
    // Six one-letter keys, five narrow values of 4 bytes and one of 8 make 34; the refused second
    // "l" adds nothing. The size is read through the native pointer, so this has to come before
    // Dispose.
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
        made->parameterName = AnalyticsText(parameter);
        made->target = target;
        made->memberPath = AnalyticsText(path);
        return made;
    };
    X::TrackedField* mode = field("mode", nullptr, "");
    mode->useStaticValue = true;
    mode->staticValue = AnalyticsText("endless");
    // A field with a path but no target and no static value yields no parameter: "orphan" is
    // missing from the sent text.
    X::TrackedField* orphan = field("orphan", nullptr, "name");
    auto* tracker = trx::New<X::AnalyticsTracker>();
    tracker->Construct();
    tracker->set_eventName(AnalyticsText("tracked"));
    tracker->trigger = X::AnalyticsTracker::kTriggerStart;
    auto* fields = trx::List<X::TrackedField*>::New();
    fields->Add(mode);
    fields->Add(field("crate", box, "name"));
    // The path is followed one member at a time: the name gives "Crate", its Length gives 5. The
    // tracker stores the result as text, hence "5" in quotes.
    fields->Add(field("letters", box, "name.Length"));
    fields->Add(orphan);
    tracker->get_trackedProperty()->fields = fields;

    // The trigger is set to Start, so neither of these two calls may send.
    tracker->HandleTrigger1();
    tracker->OnDestroy();
    EXPECT_TRUE(Sent().empty());
    const Raised raised = RaisedBy([&] { tracker->Start(); });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], "{\"name\":\"tracked\",\"custom_params\":{\"mode\":\"endless\",\"crate\":\"Crate\",\"letters\":\"5\"}}");

    // The same list keeps its entries; a new list starts afresh.
    tracker->parameters->set_Item(AnalyticsText("extra"), AnalyticsText("kept"));
    tracker->RefreshParameters();
    // "mode", "crate" and "letters" are read again and the extra entry survives, which makes four.
    EXPECT_EQ(tracker->parameters->get_Count(), 4);
    auto* shorter = trx::List<X::TrackedField*>::New();
    shorter->Add(mode);
    tracker->get_trackedProperty()->fields = shorter;
    // Sending refreshes the parameters itself. The new list empties them first, so "crate",
    // "letters" and "extra" are gone from the text.
    EXPECT_EQ(tracker->SendTrackedEvent(), A::kAnalyticsSent);
    EXPECT_EQ(Sent().back(), "{\"name\":\"tracked\",\"custom_params\":{\"mode\":\"endless\"}}");

    // A member that is neither a property nor a field is a null reference.
    shorter->Add(field("bad", box, "name.NoSuchMember"));
    EXPECT_EQ(RaisedBy([&] { tracker->SendTrackedEvent(); }).className, "System.NullReferenceException");
}

TEST_F(AnalyticsApiTest, BadNamesAndValuesRaiseAndNoServiceSendsNothing)
{
    auto* data = trx::Dictionary<trx::String*, trx::Object*>::New();
    EXPECT_EQ(RaisedBy([&] { A::AnalyticsEvents::SendEvent(AnalyticsText(""), data); }).className, "System.ArgumentException");
    EXPECT_EQ(RaisedBy([&] { A::AnalyticsEvents::SendEvent(nullptr, data); }).className, "System.ArgumentException");
    // A dictionary as a value is refused with an exception, unlike the struct that is sent by its
    // type name.
    data->Add(AnalyticsText("list"), trx::Dictionary<trx::String*, trx::Object*>::New());
    const Raised wrongType = RaisedBy([&] { A::AnalyticsEvents::SendEvent(AnalyticsText("e"), data); });
    EXPECT_EQ(wrongType.className, "System.ArgumentException");
    EXPECT_NE(wrongType.message.find("Invalid type"), std::string::npos) << wrongType.message;

    // Without the analytics manager a handler holds no service.
    SetGameManager(kAnalyticsManagerIndex, nullptr);
    // The handler must be dropped after the slot is emptied, since one made earlier would still
    // hold its service.
    A::AnalyticsEvents::s_Handler = nullptr;
    EXPECT_EQ(A::AnalyticsEvents::SendEvent(AnalyticsText("e"), trx::Dictionary<trx::String*, trx::Object*>::New()), A::kAnalyticsNoHandler);
    auto* event = trx::New<A::CustomEventData>();
    event->Construct(AnalyticsText("e"));
    event->Dispose();
    // After Dispose the event raises on use instead of reaching for its native part.
    EXPECT_EQ(RaisedBy([&] { event->AddInt32(AnalyticsText("k"), 1); }).message, "UserCustomEvent has already been destroyed");
    EXPECT_TRUE(Sent().empty());
    SetGameManager(kAnalyticsManagerIndex, m_Manager);
}
} // namespace
