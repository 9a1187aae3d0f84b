// NorvaEngine.iOS.LocalNotification and RemoteNotification over the shell's
// records: the fire date against the reference date, the text and number
// properties, and user information converted both ways.
#include <gtest/gtest.h>

#include <string>

#include "Libraries/NorvaEngine/Notifications.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Platform/Trevix/corlib/ObjectCollections.h"
#include "Runtime/shell/Notifications.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

using NorvaEngine::iOS::LocalNotification;

namespace
{
// The parameter is a local copy, so its address holds for the length of the call. T alone picks
// the boxed class, which is why callers spell out int32_t, int64_t or uint8_t: the conversion
// under test depends on the exact class.
template<class T>
trx::Object* Box(T value)
{
    return trx::BoxValue(trx::ClassOf<T>(), &value);
}

// Compares the exact class as well as the value, so an int that came back as a 64-bit integer is
// reported as a mismatch even when the number is the same.
template<class T>
T Unbox(trx::Object* object)
{
    EXPECT_NE(object, nullptr);
    EXPECT_EQ(object->GetClass(), trx::ClassOf<T>());
    return *static_cast<T*>(trx::UnboxValue(object));
}

trx::String* NotificationText(const char* text)
{
    return trx::String::FromUtf8(text);
}

class NotificationApiTest : public EngineApiTest
{
};

TEST_F(NotificationApiTest, TheFireDateCountsFromTheReferenceDate)
{
    auto* notification = trx::New<LocalNotification>();
    notification->Construct();
    const trx::DateTime reference = trx::DateTime::FromParts(2001, 1, 1, 0, 0, 0, 0);
    // The managed constant must match both the calendar calculation and the engine's own constant,
    // since dates cross between the two sides as an offset from it.
    EXPECT_EQ(LocalNotification::referenceDateTicks, reference._ticks);
    EXPECT_EQ(LocalNotification::referenceDateTicks, kReferenceDateTicks);
    // Without a date: the reference date.
    EXPECT_EQ(notification->get_fireDate()._ticks, reference._ticks);
    // Half a second is part of the value on purpose: 90.5 s is 905,000,000 ticks of 100 ns, and
    // the exact comparison below fails if the round trip drops the fraction.
    trx::DateTime utc = reference.AddSeconds(90.5);
    utc._kind = 1;
    notification->set_fireDate(utc);
    EXPECT_EQ(notification->get_fireDate()._ticks, utc._ticks);
    // A second Destroy must be harmless; the handle then reads 0.
    notification->Destroy();
    notification->Destroy();
    EXPECT_EQ(notification->wrapperHandle.m_value, 0);
}

TEST_F(NotificationApiTest, PropertiesKeepWhatIsSetAndNullClearsTexts)
{
    auto* notification = trx::New<LocalNotification>();
    notification->Construct();
    EXPECT_EQ(notification->get_alertBody(), nullptr);
    EXPECT_TRUE(notification->get_hasAction());
    notification->set_alertBody(NotificationText("Come back"));
    notification->set_applicationIconBadgeNumber(4);
    notification->set_repeatCalendar(6);
    // The second value is expected to leave the property alone: the getter still answers 6.
    notification->set_repeatCalendar(11);
    notification->set_timeZone(NotificationText("UTC"));
    EXPECT_EQ(notification->get_alertBody()->ToUtf8(), "Come back");
    EXPECT_EQ(notification->get_applicationIconBadgeNumber(), 4);
    EXPECT_EQ(notification->get_repeatCalendar(), 6);
    EXPECT_EQ(notification->get_timeZone()->ToUtf8(), "UTC");
    notification->set_timeZone(nullptr);
    notification->set_alertBody(nullptr);
    EXPECT_EQ(notification->get_timeZone(), nullptr);
    EXPECT_EQ(notification->get_alertBody(), nullptr);
    // Only a non-empty answer is required, so the test does not depend on the name itself.
    EXPECT_FALSE(LocalNotification::get_defaultSoundName()->ToUtf8().empty());
    notification->Destroy();
}

TEST_F(NotificationApiTest, UserInformationConvertsBothWays)
{
    auto* notification = trx::New<LocalNotification>();
    notification->Construct();
    trx::Hashtable* info = trx::Hashtable::New();
    info->Add(NotificationText("id"), Box<int32_t>(7));
    // 1LL << 40 is 1,099,511,627,776, too large for 32 bits, so the entry is lost or cut if
    // integers are narrowed on the way.
    info->Add(NotificationText("big"), Box<int64_t>(1LL << 40));
    info->Add(NotificationText("on"), Box<bool>(true));
    info->Add(NotificationText("name"), NotificationText("Ada"));
    trx::ArrayList* bytes = trx::ArrayList::New();
    for (uint8_t b : {1, 2, 3})
        bytes->Add(Box<uint8_t>(b));
    info->Add(NotificationText("bytes"), bytes);
    // An empty list has no element to tell its kind by, and must still come back as a list with
    // count 0.
    info->Add(NotificationText("empty"), trx::ArrayList::New());
    trx::DateTime when = trx::DateTime::FromParts(2001, 1, 1, 0, 0, 0, 0);
    when._kind = 1;
    info->Add(NotificationText("when"), Box<trx::DateTime>(when));
    notification->set_userInfo(info);

    // The table read back is built from the notification's stored data, so the checks go by key
    // and value, not by object identity.
    auto* back = static_cast<trx::Hashtable*>(notification->get_userInfo());
    EXPECT_EQ(back->get_Count(), 7);
    EXPECT_EQ(Unbox<int32_t>(back->get_Item(NotificationText("id"))), 7);
    EXPECT_EQ(Unbox<int64_t>(back->get_Item(NotificationText("big"))), 1LL << 40);
    EXPECT_TRUE(Unbox<bool>(back->get_Item(NotificationText("on"))));
    EXPECT_EQ(static_cast<trx::String*>(back->get_Item(NotificationText("name")))->ToUtf8(), "Ada");
    EXPECT_EQ(static_cast<trx::ArrayList*>(back->get_Item(NotificationText("bytes")))->get_Count(), 3);
    EXPECT_EQ(static_cast<trx::ArrayList*>(back->get_Item(NotificationText("empty")))->get_Count(), 0);
    EXPECT_EQ(Unbox<trx::DateTime>(back->get_Item(NotificationText("when")))._ticks, 631139040000000000LL);

    trx::Hashtable* bad = trx::Hashtable::New();
    // The value is an ordinary string, so it is the boxed int key that makes the whole table be
    // refused.
    bad->Add(Box<int32_t>(1), NotificationText("one"));
    const Raised raised = RaisedBy([&] { notification->set_userInfo(bad); });
    EXPECT_EQ(raised.message, "Invalid key/value type.");
    // Null removes the seven entries set earlier, and reading afterwards gives an empty table, not
    // null.
    notification->set_userInfo(nullptr);
    EXPECT_EQ(static_cast<trx::Hashtable*>(notification->get_userInfo())->get_Count(), 0);
    notification->Destroy();
}
} // namespace
