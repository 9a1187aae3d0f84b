// Remote payload parsing, the date ticks, the calendar table and the local
// notification record's accessors.
#include <gtest/gtest.h>

#include "Runtime/shell/Notifications.h"

namespace
{
TEST(NotificationsTest, APayloadParsesIntoItsFieldsAndTheRestIsUserInfo)
{
    PlatformValue aps = PlatformValue::Dictionary();
    aps.Set("alert", PlatformValue::String("Hi"));
    aps.Set("badge", PlatformValue::Integer(3, "i"));
    PlatformValue payload = PlatformValue::Dictionary();
    // "aps" is read into the named fields and left out of userInfo, which keeps the one other key,
    // "id". A missing sound reads as an empty text, and an alert given as plain text has an
    // action.
    payload.Set("aps", aps);
    payload.Set("id", PlatformValue::Integer(7, "i"));
    const RemoteNotificationData data = ParseRemoteNotification(payload);
    EXPECT_EQ(data.alertBody, "Hi");
    EXPECT_EQ(data.hasAction, 1);
    EXPECT_EQ(data.applicationIconBadgeNumber, 3);
    EXPECT_EQ(data.soundName, "");
    // Asserted, not expected, because the lines below reach into the optional.
    ASSERT_TRUE(data.userInfo.has_value());
    ASSERT_EQ(data.userInfo->keys.size(), 1u);
    EXPECT_EQ(data.userInfo->Find("id")->integer, 7);

    // The alert may also be a dictionary: its body becomes the text, and a false "show-view" turns
    // hasAction to 0.
    PlatformValue alert = PlatformValue::Dictionary();
    alert.Set("body", PlatformValue::String("B"));
    alert.Set("show-view", PlatformValue::Bool(false));
    PlatformValue aps2 = PlatformValue::Dictionary();
    aps2.Set("alert", alert);
    aps2.Set("sound", PlatformValue::String("ding.caf"));
    PlatformValue payload2 = PlatformValue::Dictionary();
    payload2.Set("aps", aps2);
    const RemoteNotificationData data2 = ParseRemoteNotification(payload2);
    EXPECT_EQ(data2.alertBody, "B");
    EXPECT_EQ(data2.hasAction, 0);
    EXPECT_EQ(data2.soundName, "ding.caf");
    // Nothing stood beside "aps", so userInfo is absent rather than an empty dictionary.
    EXPECT_FALSE(data2.userInfo.has_value());

    // A payload without "aps" is still accepted: the fields keep their empty values and both keys
    // go to userInfo.
    PlatformValue plain = PlatformValue::Dictionary();
    plain.Set("a", PlatformValue::String("x"));
    plain.Set("b", PlatformValue::Date(0));
    const RemoteNotificationData data3 = ParseRemoteNotification(plain);
    EXPECT_EQ(data3.alertBody, "");
    EXPECT_EQ(data3.applicationIconBadgeNumber, 0);
    EXPECT_EQ(data3.userInfo->keys.size(), 2u);
}

TEST(NotificationsTest, DatesBecomeTicksAndBack)
{
    // Date 0 is the reference date, not tick 0. A second has ten million ticks, so 1.5 adds
    // 15000000.
    EXPECT_EQ(DateToTicks(0.0), 631139040000000000LL);
    EXPECT_EQ(TicksToDate(631139040000000000LL), 0.0);
    EXPECT_EQ(DateToTicks(1.5), 631139040015000000LL);
    // A quarter second is exact both as a double and in ticks, so the way there and back may be
    // compared for equality.
    EXPECT_EQ(TicksToDate(DateToTicks(86400.25)), 86400.25);
    // Out of the range of ticks: the reference date, not an overflow.
    EXPECT_EQ(DateToTicks(1e300), kReferenceDateTicks);
}

TEST(NotificationsTest, TheCalendarTableAndTheRecordsAccessors)
{
    // 10 has an entry and 11 has none. An unknown value gives null, and an unknown name gives 0.
    EXPECT_STREQ(CalendarIdentifierForValue(10), "NSISO8601Calendar");
    EXPECT_EQ(CalendarIdentifierForValue(11), nullptr);
    EXPECT_EQ(CalendarValueForIdentifier("NSJapaneseCalendar"), 6);
    EXPECT_EQ(CalendarValueForIdentifier("NSMartianCalendar"), 0);

    // The caller owns the record and must hand it back to DestroyLocalNotificationData, as this
    // test does below.
    LocalNotificationData* data = NewLocalNotificationData();
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(*data), 0);
    LocalNotificationSetRepeatCalendar(*data, 6);
    // Values outside the table, above or below, are ignored and do not clear the setting: the 6
    // stays.
    LocalNotificationSetRepeatCalendar(*data, 11);
    LocalNotificationSetRepeatCalendar(*data, -1);
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(*data), 6);
    EXPECT_EQ(LocalNotificationGetFireDate(*data), 0.0);
    // 0.0 is a real date and also the answer when none is set, so the test looks at the optional
    // to tell the two apart.
    LocalNotificationSetFireDate(*data, 0.0);
    EXPECT_TRUE(data->notification->fireDate.has_value());
    LocalNotificationSetTimeZone(*data, "UTC");
    EXPECT_EQ(data->notification->timeZone, std::optional<std::string>("UTC"));
    // Null clears the zone. The path on the following call names no time zone, so the field stays
    // empty.
    LocalNotificationSetTimeZone(*data, nullptr);
    EXPECT_FALSE(data->notification->timeZone.has_value());
    LocalNotificationSetTimeZone(*data, "../../etc/passwd");
    EXPECT_FALSE(data->notification->timeZone.has_value());
    DestroyLocalNotificationData(data);

    // Without a platform notification every accessor answers empty.
    LocalNotificationData empty;
    LocalNotificationSetFireDate(empty, 5.0);
    EXPECT_EQ(LocalNotificationGetFireDate(empty), 0.0);
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(empty), 0);
}

TEST(NotificationsTest, ArrivalsAreKeptInOrder)
{
    // The arrivals are kept for the whole process, so the test starts from a reset and ends with
    // one.
    ResetNotificationsForTesting();
    PlatformLocalNotification local;
    local.alertBody = std::string("wake up");
    NorvaReceiveLocalNotification(local);
    // An empty payload still counts as an arrival.
    NorvaReceiveRemoteNotification(PlatformValue::Dictionary());
    NorvaRegisterDeviceToken({1, 2, 3});
    // An error without a description is kept under a fixed text.
    NorvaRemoteNotificationError(nullptr);
    ASSERT_EQ(ReceivedLocalNotifications().size(), 1u);
    EXPECT_EQ(ReceivedLocalNotifications()[0]->notification->alertBody, std::optional<std::string>("wake up"));
    EXPECT_EQ(ReceivedRemoteNotifications().size(), 1u);
    EXPECT_EQ(RemoteNotificationDeviceToken()->size(), 3u);
    EXPECT_EQ(RemoteNotificationRegistrationError(), "unknown error");
    ResetNotificationsForTesting();
    // No token is told by a null pointer, not by an empty list.
    EXPECT_EQ(RemoteNotificationDeviceToken(), nullptr);
}
} // namespace
