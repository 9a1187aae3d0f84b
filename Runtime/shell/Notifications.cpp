/*
 * Builds tagged values for notification data, turns a remote payload into a flat record, and backs
 * the script-side fields of a local notification. Arriving notifications are copied or parsed into
 * one process-wide store, which the Received and registration getters expose by reference or
 * pointer. The remote path runs from NorvaReceiveRemoteNotification through ParemoteNotification,
 * which leans on Find, BoolValue and IntValue to tolerate missing or oddly typed entries. There is
 * no locking, so callers must stay on one thread.
 */
#include "Runtime/shell/Notifications.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// The position is the script's calendar value, so 6 gives "NSJapaneseCalendar"; reordering entries
// changes what stored values mean. The array must stay as long as the count, because the lookup by
// identifier compares each slot as a string and a null slot would break it.
const char* const kCalendarIdentifiers[kCalendarIdentifierCount] = {
    "NSGregorianCalendar", "NSBuddhistCalendar",       "NSChineseCalendar", "NSHebrewCalendar", "NSIslamicCalendar", "NSIslamicCivilCalendar",
    "NSJapaneseCalendar",  "NSRepublicOfChinaCalendar", "NSPersianCalendar", "NSIndianCalendar", "NSISO8601Calendar",
};

struct Received
{
    // Held by pointer so that a record keeps its address when the vector grows.
    std::vector<std::unique_ptr<LocalNotificationData>> local;
    std::vector<std::unique_ptr<RemoteNotificationData>> remote;
    std::optional<std::vector<uint8_t>> token;
    std::string error;
};

Received& GetReceived()
{
    // Allocated once and never freed, so references handed out stay valid even while other statics
    // are destroyed at exit.
    static Received* received = new Received();
    return *received;
}

// A zone name the system's zone database holds: a relative path of plain
// names under /usr/share/zoneinfo, or "UTC"/"GMT".
bool IsKnownTimeZone(const char* name)
{
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > 128 || name[0] == '/')
        return false;
    if (std::strcmp(name, "UTC") == 0 || std::strcmp(name, "GMT") == 0)
        return true;
    // Names such as "Etc/GMT+5" pass. Dots and spaces do not, which keeps the path built below
    // under the zone directory.
    for (const char* c = name; *c != '\0'; ++c)
        if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '/' || *c == '_' || *c == '-' || *c == '+'))
            return false;
    if (std::strstr(name, "..") != nullptr)
        return false;
    struct stat info;
    const std::string path = std::string("/usr/share/zoneinfo/") + name;
    // Requiring a regular file turns down a region directory such as "America", which exists but
    // names no zone.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

PlatformValue PlatformValue::String(std::string text)
{
    PlatformValue value;
    value.kind = kString;
    value.text = std::move(text);
    return value;
}

PlatformValue PlatformValue::Integer(int64_t integer, const char* type)
{
    PlatformValue value;
    value.kind = kNumber;
    value.numberType = type;
    value.integer = integer;
    value.real = double(integer);
    return value;
}

PlatformValue PlatformValue::Real(double real, const char* type)
{
    PlatformValue value;
    value.kind = kNumber;
    value.numberType = type;
    value.real = real;
    // Converting a double outside the int64_t range is undefined, so NaN, infinities and
    // magnitudes from 9.2e18 up leave 0 here; real still holds the value given.
    value.integer = std::isfinite(real) && std::fabs(real) < 9.2e18 ? int64_t(real) : 0;
    return value;
}

PlatformValue PlatformValue::Bool(bool flag)
{
    // Type "c" makes BoolValue and IntValue read the integer member rather than real.
    return Integer(flag ? 1 : 0, "c");
}

PlatformValue PlatformValue::Date(double secondsSince2001)
{
    PlatformValue value;
    value.kind = kDate;
    value.seconds = secondsSince2001;
    return value;
}

PlatformValue PlatformValue::Data(std::vector<uint8_t> bytes)
{
    PlatformValue value;
    value.kind = kData;
    value.bytes = std::move(bytes);
    return value;
}

PlatformValue PlatformValue::Array(std::vector<PlatformValue> elements)
{
    PlatformValue value;
    value.kind = kArray;
    value.values = std::move(elements);
    return value;
}

PlatformValue PlatformValue::Dictionary()
{
    PlatformValue value;
    value.kind = kDictionary;
    return value;
}

void PlatformValue::Set(const std::string& key, PlatformValue value)
{
    // A linear search that replaces in place keeps the first insertion order. Keys and values must
    // always grow together, since an index into one is used on the other.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (keys[i].kind == kString && keys[i].text == key)
        {
            values[i] = std::move(value);
            return;
        }
    }
    keys.push_back(String(key));
    values.push_back(std::move(value));
}

const PlatformValue* PlatformValue::Find(const std::string& key) const
{
    // Answering null for other kinds lets the payload parser call this on a value without checking
    // its kind first.
    if (kind != kDictionary)
        return nullptr;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].kind == kString && keys[i].text == key)
            return &values[i];
    return nullptr;
}

bool PlatformValue::BoolValue() const
{
    // Floating types test real, because 0.5 is true while its truncated integer is 0.
    if (kind == kNumber)
        return numberType == "d" || numberType == "f" ? real != 0.0 : integer != 0;
    if (kind == kString)
    {
        // Text reads as true when it starts with Y, y, T, t or a non-zero digit.
        const size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos)
            return false;
        // Only the first character after the blanks counts, so "01" and "-1" both read as false.
        const char c = text[start];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

int32_t PlatformValue::IntValue() const
{
    // Floating values truncate toward zero, 3.9 to 3, and those that are not finite or reach
    // 2147483648 in magnitude give 0. Integer types keep their low 32 bits, so 4294967301 reads as
    // 5.
    if (kind == kNumber)
        return numberType == "d" || numberType == "f" ? (std::isfinite(real) && std::fabs(real) < 2147483648.0 ? int32_t(real) : 0)
                                                      : int32_t(integer);
    if (kind == kString)
        return int32_t(std::strtol(text.c_str(), nullptr, 10));
    return 0;
}

int64_t DateToTicks(double secondsSince2001)
{
    // Ticks are 100 ns, so 1.5 seconds becomes 15000000 before the reference is added.
    const double ticks = std::trunc(secondsSince2001 * 10000000.0);
    // The limits keep the sum positive and well inside int64_t. Anything outside them, NaN
    // included, becomes the reference date itself.
    if (!std::isfinite(ticks) || ticks > 2.0e18 || ticks < -6.0e17)
        return kReferenceDateTicks;
    return int64_t(ticks) + kReferenceDateTicks;
}

double TicksToDate(int64_t ticks)
{
    // Subtracting as integers first keeps precision: a full tick count near 6.3e17 as a double
    // would be rounded to steps of 128 ticks.
    return double(ticks - kReferenceDateTicks) / 10000000.0;
}

// For example, {"aps": {"alert": "Hi", "badge": 3}, "id": 7} gives alertBody "Hi", badge number 3,
// hasAction still 1 and userInfo {"id": 7}. A payload that is no dictionary gives the defaults.
RemoteNotificationData ParseRemoteNotification(const PlatformValue& payload)
{
    RemoteNotificationData data;
    if (payload.kind != PlatformValue::kDictionary)
        return data;
    for (size_t i = 0; i < payload.keys.size(); ++i)
    {
        const PlatformValue& key = payload.keys[i];
        const PlatformValue& value = payload.values[i];
        if (key.kind == PlatformValue::kString && key.text == "aps")
        {
            if (const PlatformValue* alert = value.Find("alert"))
            {
                if (alert->kind == PlatformValue::kDictionary)
                {
                    if (const PlatformValue* body = alert->Find("body"); body != nullptr && body->kind == PlatformValue::kString)
                        data.alertBody = body->text;
                    if (const PlatformValue* showView = alert->Find("show-view"))
                        data.hasAction = showView->BoolValue() ? 1 : 0;
                }
                else if (alert->kind == PlatformValue::kString)
                    data.alertBody = alert->text;
            }
            if (const PlatformValue* badge = value.Find("badge"))
                data.applicationIconBadgeNumber = badge->IntValue();
            if (const PlatformValue* sound = value.Find("sound"); sound != nullptr && sound->kind == PlatformValue::kString)
                data.soundName = sound->text;
            // The "aps" entry never reaches userInfo, even when its value is no dictionary.
            continue;
        }
        // Created on the first other key, so userInfo stays unset when there is none.
        if (!data.userInfo)
            data.userInfo = PlatformValue::Dictionary();
        // Appended directly because Set takes string keys only, while a payload key may be of
        // another kind.
        data.userInfo->keys.push_back(key);
        data.userInfo->values.push_back(value);
    }
    return data;
}

const char* CalendarIdentifierForValue(int32_t value)
{
    return value >= 0 && value < kCalendarIdentifierCount ? kCalendarIdentifiers[value] : nullptr;
}

int32_t CalendarValueForIdentifier(const std::string& identifier)
{
    for (int32_t i = 0; i < kCalendarIdentifierCount; ++i)
        if (identifier == kCalendarIdentifiers[i])
            return i;
    // The same answer as for the first entry, so callers cannot tell an unknown identifier from
    // the Gregorian one.
    return 0;
}

const char* CurrentCalendarIdentifier()
{
    return kCalendarIdentifiers[0];
}

// The caller owns the result and must release it with DestroyLocalNotificationData. Records in the
// received list belong to that list and must not be passed there.
LocalNotificationData* NewLocalNotificationData()
{
    LocalNotificationData* data = new LocalNotificationData();
    data->notification = std::make_unique<PlatformLocalNotification>();
    return data;
}

void DestroyLocalNotificationData(LocalNotificationData* data)
{
    delete data;
}

double LocalNotificationGetFireDate(const LocalNotificationData& data)
{
    // An unset fire date reads as 0.0, the same as one set to the start of 2001.
    return data.notification != nullptr ? data.notification->fireDate.value_or(0.0) : 0.0;
}

void LocalNotificationSetFireDate(LocalNotificationData& data, double secondsSince2001)
{
    if (data.notification != nullptr)
        data.notification->fireDate = secondsSince2001;
}

void LocalNotificationSetTimeZone(LocalNotificationData& data, const char* name)
{
    if (data.notification == nullptr)
        return;
    if (name != nullptr && IsKnownTimeZone(name))
        data.notification->timeZone = std::string(name);
    else
        data.notification->timeZone.reset();
}

int32_t LocalNotificationGetRepeatCalendar(const LocalNotificationData& data)
{
    if (data.notification == nullptr)
        return 0;
    return CalendarValueForIdentifier(data.notification->repeatCalendar.value_or(CurrentCalendarIdentifier()));
}

void LocalNotificationSetRepeatCalendar(LocalNotificationData& data, int32_t value)
{
    if (data.notification == nullptr)
        return;
    // A value outside the table, such as 11 or -1, leaves the earlier calendar in place.
    if (const char* identifier = CalendarIdentifierForValue(value))
        data.notification->repeatCalendar = std::string(identifier);
}

const char* DefaultNotificationSoundName()
{
    return "UILocalNotificationDefaultSoundName";
}

void NorvaReceiveLocalNotification(const PlatformLocalNotification& notification)
{
    auto data = std::make_unique<LocalNotificationData>();
    data->notification = std::make_unique<PlatformLocalNotification>(notification);
    GetReceived().local.push_back(std::move(data));
}

void NorvaReceiveRemoteNotification(const PlatformValue& payload)
{
    GetReceived().remote.push_back(std::make_unique<RemoteNotificationData>(ParseRemoteNotification(payload)));
}

void NorvaRegisterDeviceToken(const std::vector<uint8_t>& token)
{
    // Replaces an earlier token but leaves a recorded error as it was, so both can be present.
    GetReceived().token = token;
}

void NorvaRemoteNotificationError(const char* description)
{
    GetReceived().error = description != nullptr ? description : "unknown error";
}

const std::vector<std::unique_ptr<LocalNotificationData>>& ReceivedLocalNotifications()
{
    return GetReceived().local;
}

const std::vector<std::unique_ptr<RemoteNotificationData>>& ReceivedRemoteNotifications()
{
    return GetReceived().remote;
}

const std::vector<uint8_t>* RemoteNotificationDeviceToken()
{
    // Null means no token has arrived; the pointer refers to the stored token, so a later
    // registration changes what it shows.
    return GetReceived().token ? &*GetReceived().token : nullptr;
}

const std::string& RemoteNotificationRegistrationError()
{
    return GetReceived().error;
}

void ResetNotificationsForTesting()
{
    Received& received = GetReceived();
    // Frees the records, so pointers to them taken earlier become invalid, while references to the
    // lists themselves remain good.
    received.local.clear();
    received.remote.clear();
    received.token.reset();
    received.error.clear();
}
