#pragma once
// Local and remote notifications as the engine keeps them: the record behind
// a script's LocalNotification (a notification of the shell's own, since no
// platform notification centre exists here), the record parsed from a
// remote notification's payload, the platform values their user
// information is made of, the calendar table, and the lists the
// application fills as notifications arrive. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A value of a notification's user information.
struct PlatformValue
{
    enum Kind
    {
        kDictionary,
        kArray,
        kString,
        kData,
        kDate,
        kNumber,
    };
    Kind kind = kString;
    std::string text;
    std::vector<uint8_t> bytes;
    double seconds = 0.0;  // a date: seconds since 2001-01-01 00:00 UTC
    // A number: its type code ("c" bool, "d" double, "f" float, "i" int,
    // "q" 64-bit int; anything else converts to nothing) and its value.
    std::string numberType;
    int64_t integer = 0;
    double real = 0.0;
    // A dictionary's keys and values side by side; an array's elements in values.
    std::vector<PlatformValue> keys;
    std::vector<PlatformValue> values;

    static PlatformValue String(std::string text);
    static PlatformValue Integer(int64_t value, const char* type = "q");
    static PlatformValue Real(double value, const char* type = "d");
    static PlatformValue Bool(bool value);
    static PlatformValue Date(double secondsSince2001);
    static PlatformValue Data(std::vector<uint8_t> bytes);
    static PlatformValue Array(std::vector<PlatformValue> elements);
    static PlatformValue Dictionary();
    // Dictionary: adds or replaces the value under a string key.
    void Set(const std::string& key, PlatformValue value);
    // Dictionary: the value under a string key, or null.
    const PlatformValue* Find(const std::string& key) const;
    bool BoolValue() const;
    int32_t IntValue() const;
};

// Ticks (100 ns from year 1) of 2001-01-01 00:00 UTC.
constexpr int64_t kReferenceDateTicks = 631139040000000000LL;
int64_t DateToTicks(double secondsSince2001);
double TicksToDate(int64_t ticks);

struct PlatformLocalNotification
{
    std::optional<double> fireDate;
    std::optional<std::string> timeZone;
    uint32_t repeatInterval = 0;
    std::optional<std::string> repeatCalendar;  // calendar identifier
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    bool hasAction = true;
    std::optional<std::string> alertLaunchImage;
    int32_t applicationIconBadgeNumber = 0;
    std::optional<std::string> soundName;
    std::optional<PlatformValue> userInfo;
};

struct LocalNotificationData
{
    // Null when notifications cannot be made; every accessor then answers
    // an empty value and ignores writes.
    std::unique_ptr<PlatformLocalNotification> notification;
};

struct RemoteNotificationData
{
    std::string alertBody;
    int32_t hasAction = 1;
    int32_t applicationIconBadgeNumber = 0;
    std::string soundName;
    std::optional<PlatformValue> userInfo;
};

RemoteNotificationData ParseRemoteNotification(const PlatformValue& payload);

// The calendar identifiers by the scripts' CalendarIdentifier value.
constexpr int32_t kCalendarIdentifierCount = 11;
// Null past the table.
const char* CalendarIdentifierForValue(int32_t value);
// 0 for an identifier the table lacks.
int32_t CalendarValueForIdentifier(const std::string& identifier);
// The device's calendar.
const char* CurrentCalendarIdentifier();

// Accessors behind the script's LocalNotification.
LocalNotificationData* NewLocalNotificationData();
void DestroyLocalNotificationData(LocalNotificationData* data);
double LocalNotificationGetFireDate(const LocalNotificationData& data);
void LocalNotificationSetFireDate(LocalNotificationData& data, double secondsSince2001);
// A time zone name that names no zone the system knows leaves none.
void LocalNotificationSetTimeZone(LocalNotificationData& data, const char* name);
int32_t LocalNotificationGetRepeatCalendar(const LocalNotificationData& data);
void LocalNotificationSetRepeatCalendar(LocalNotificationData& data, int32_t value);
const char* DefaultNotificationSoundName();

// What the application controller calls as notifications arrive.
void NorvaReceiveLocalNotification(const PlatformLocalNotification& notification);
void NorvaReceiveRemoteNotification(const PlatformValue& payload);
void NorvaRegisterDeviceToken(const std::vector<uint8_t>& token);
// Null for an error without a description.
void NorvaRemoteNotificationError(const char* description);

const std::vector<std::unique_ptr<LocalNotificationData>>& ReceivedLocalNotifications();
const std::vector<std::unique_ptr<RemoteNotificationData>>& ReceivedRemoteNotifications();
const std::vector<uint8_t>* RemoteNotificationDeviceToken();
const std::string& RemoteNotificationRegistrationError();

// Tests only: empty lists, no token, no error.
void ResetNotificationsForTesting();
