// Native bodies of NorvaEngine.iOS.LocalNotification and
// NorvaEngine.iOS.RemoteNotification over the shell's notification records,
// and the conversion of user information between the records' platform
// values and managed collections.
#include <cstring>
#include <string>

#include "Libraries/NorvaEngine/Notifications.h"
#include "Libraries/NorvaEngine/NotificationCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Platform/Trevix/corlib/ObjectCollections.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/shell/Notifications.h"

namespace
{
// One message serves every refusal in both directions of the conversion: a bad key, an unsupported
// value and too deep a nesting.
constexpr const char* kInvalidType = "Invalid key/value type.";
// User information nests; deeper than this is refused rather than followed.
constexpr int kMaximumDepth = 64;

// Reads the record pointer that the managed object keeps in its first field after the header.
// Nothing checks that the pointer really is a Record, so the caller must name the type that its
// managed class stores. A null object raises, but a null record is returned, and callers have to
// handle it.
template<class Record>
Record* RecordOf(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    Record* record = nullptr;
    std::memcpy(&record, reinterpret_cast<char*>(self) + trx::kHeaderSize, sizeof(record));
    return record;
}

// Does not test self, so callers must have ruled out null first; they do so with RecordOf or with
// a check of their own. The old pointer is overwritten without being freed.
void SetNotificationRecordOf(ScriptingObjectPtr self, void* record)
{
    std::memcpy(reinterpret_cast<char*>(self) + trx::kHeaderSize, &record, sizeof(record));
}

// Null means either that the object has no record or that its record holds no notification. The
// pointer is borrowed: the record keeps ownership, so it must not be kept past the record's
// destruction.
PlatformLocalNotification* NotificationOf(ScriptingObjectPtr self)
{
    LocalNotificationData* data = RecordOf<LocalNotificationData>(self);
    return data != nullptr ? data->notification.get() : nullptr;
}

std::string Utf8(ScriptingStringPtr text)
{
    return static_cast<trx::String*>(text)->ToUtf8();
}

// Keeps "not set" apart from "set to empty": the first becomes a null string, the second an empty
// one. SetText makes the same distinction in the other direction.
ScriptingStringPtr ManagedOrNull(const std::optional<std::string>& text)
{
    return text ? NewManagedString(text->c_str()) : nullptr;
}

void SetText(std::optional<std::string>& field, ScriptingStringPtr text)
{
    if (text == nullptr)
        field.reset();
    else
        field = Utf8(text);
}

// The managed class follows from T alone, so callers spell T out to make sure that a script gets a
// bool, for example, and not an int.
template<class T>
trx::Object* Box(T value)
{
    return trx::BoxValue(trx::ClassOf<T>(), &value);
}

// Compares for the exact class, so nothing is widened: a boxed short is not an int32_t here, nor
// is a boxed enum, whose class is its own.
template<class T>
bool IsBoxed(trx::Object* object)
{
    return object != nullptr && object->GetClass() == trx::ClassOf<T>();
}

// Copies sizeof(T) bytes without looking at the object's class, so it may be called only after
// IsBoxed<T> has returned true for the same object.
template<class T>
T Unboxed(trx::Object* object)
{
    T value;
    std::memcpy(&value, trx::UnboxValue(object), sizeof(T));
    return value;
}

// Declared ahead because dictionaries and values convert each other recursively.
trx::Object* ToManaged(const PlatformValue& value, int depth);

// A missing dictionary becomes an empty table and not null, so scripts can read user information
// without a null check.
trx::Hashtable* DictionaryToManaged(const PlatformValue* dictionary, int depth)
{
    trx::Hashtable* table = trx::Hashtable::New();
    if (dictionary == nullptr)
        return table;
    // The outermost dictionary has depth 0 and each level adds 1. A container at depth 64 is still
    // converted and one at depth 65 raises, which bounds the recursion on the native stack. Plain
    // values are not checked, as they do not recurse.
    if (depth > kMaximumDepth)
        RaiseNorvaException("%s", kInvalidType);
    // Keys and values are parallel lists: values[i] belongs to keys[i].
    for (size_t i = 0; i < dictionary->keys.size(); ++i)
    {
        if (dictionary->keys[i].kind != PlatformValue::kString)
            RaiseNorvaException("%s", kInvalidType);
        // A null result means a number whose type letter is not known to ToManaged. Such an entry
        // is left out of the table, while a key that is not a string refuses the whole dictionary.
        trx::Object* converted = ToManaged(dictionary->values[i], depth + 1);
        if (converted != nullptr)
            table->Add(trx::String::FromUtf8(dictionary->keys[i].text), converted);
    }
    return table;
}

// Returns null just for numbers with an unknown type letter; the containers leave those out. A
// kind without a case raises instead.
trx::Object* ToManaged(const PlatformValue& value, int depth)
{
    switch (value.kind)
    {
        case PlatformValue::kDictionary: return DictionaryToManaged(&value, depth);
        case PlatformValue::kArray:
        {
            if (depth > kMaximumDepth)
                RaiseNorvaException("%s", kInvalidType);
            trx::ArrayList* list = trx::ArrayList::New();
            // Elements that convert to null are skipped, so the list can be shorter than the array
            // and later elements move down.
            for (const PlatformValue& element : value.values)
                if (trx::Object* converted = ToManaged(element, depth + 1))
                    list->Add(converted);
            return list;
        }
        case PlatformValue::kString: return trx::String::FromUtf8(value.text);
        case PlatformValue::kData:
        {
            // Bytes are boxed one by one as uint8_t, the form by which ToPlatform recognises data
            // when a script hands the list back.
            trx::ArrayList* list = trx::ArrayList::New();
            for (uint8_t byte : value.bytes)
                list->Add(Box<uint8_t>(byte));
            return list;
        }
        case PlatformValue::kDate:
        {
            trx::DateTime date;
            date._ticks = DateToTicks(value.seconds);
            return Box<trx::DateTime>(date);
        }
        case PlatformValue::kNumber:
            // The type letter chooses the managed type, so a script gets back the type that was
            // stored: "i" and "q" both read the integer member, but give a 32-bit and a 64-bit
            // box. ToPlatform writes the letters "i", "q", "f" and "d", and the two lists must
            // stay in step.
            if (value.numberType == "c")
                return Box<bool>(value.integer != 0);
            if (value.numberType == "d")
                return Box<double>(value.real);
            if (value.numberType == "f")
                return Box<float>(float(value.real));
            if (value.numberType == "i")
                return Box<int32_t>(int32_t(value.integer));
            if (value.numberType == "q")
                return Box<int64_t>(value.integer);
            return nullptr;
    }
    // Reached by kinds that have no case above.
    RaiseNorvaException("%s", kInvalidType);
}

// Declared ahead for the same mutual recursion as in the other direction.
bool ToPlatform(trx::Object* object, PlatformValue& out, int depth);

// Builds a new value and leaves the managed dictionary unchanged. The depth limit also ends the
// walk for a dictionary that contains itself, which would otherwise recurse without end.
PlatformValue DictionaryToPlatform(trx::IDictionary& dictionary, int depth)
{
    if (depth > kMaximumDepth)
        RaiseNorvaException("%s", kInvalidType);
    PlatformValue result = PlatformValue::Dictionary();
    // Keys and values are fetched as two lists and paired by index, so this relies on both being
    // in the same order.
    trx::ArrayList* keys = dictionary.get_Keys();
    trx::ArrayList* values = dictionary.get_Values();
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        // Keys must be strings; one of any other type, such as a boxed int, refuses the whole
        // dictionary.
        trx::String* key = trx::As<trx::String>(keys->get_Item(i));
        if (key == nullptr)
            RaiseNorvaException("%s", kInvalidType);
        PlatformValue converted;
        // An entry with a null value is dropped along with its key, while an unsupported value
        // raises from within the call.
        if (ToPlatform(values->get_Item(i), converted, depth + 1))
            result.Set(key->ToUtf8(), std::move(converted));
    }
    return result;
}

// False for a null value, which is left out.
bool ToPlatform(trx::Object* object, PlatformValue& out, int depth)
{
    if (object == nullptr)
        return false;
    // Containers are tried first, dictionaries before lists, and the exact scalar types after
    // them.
    if (trx::IDictionary* dictionary = trx::As<trx::IDictionary>(object))
    {
        out = DictionaryToPlatform(*dictionary, depth);
        return true;
    }
    if (trx::IList* list = trx::As<trx::IList>(object))
    {
        if (depth > kMaximumDepth)
            RaiseNorvaException("%s", kInvalidType);
        const int32_t count = list->get_Count();
        // The first element decides what a list becomes. One that starts with a boxed byte is
        // data, while an empty list has no element to go by and becomes an empty array.
        if (count > 0 && IsBoxed<uint8_t>(list->get_Item(0)))
        {
            std::vector<uint8_t> bytes;
            for (int32_t i = 0; i < count; ++i)
            {
                trx::Object* element = list->get_Item(i);
                // Once the first element has made the list data, the rest must be bytes as well:
                // the bytes 1, 2, 3 give three bytes of data, but a byte followed by an int
                // raises.
                if (!IsBoxed<uint8_t>(element))
                    RaiseNorvaException("%s", kInvalidType);
                bytes.push_back(Unboxed<uint8_t>(element));
            }
            out = PlatformValue::Data(std::move(bytes));
            return true;
        }
        // A byte further down a list that does not start with one raises too, because the scalar
        // tests below have no branch for a single byte. Null elements are left out: "a", null, "b"
        // gives an array of two.
        std::vector<PlatformValue> elements;
        for (int32_t i = 0; i < count; ++i)
        {
            PlatformValue converted;
            if (ToPlatform(list->get_Item(i), converted, depth + 1))
                elements.push_back(std::move(converted));
        }
        out = PlatformValue::Array(std::move(elements));
        return true;
    }
    // The scalar tests match exact types, so the other numeric types, such as short or decimal,
    // end in the final branch and raise.
    if (trx::String* text = trx::As<trx::String>(object))
        out = PlatformValue::String(text->ToUtf8());
    else if (IsBoxed<trx::DateTime>(object))
    {
        trx::DateTime date = Unboxed<trx::DateTime>(object);
        // Kind 1 is UTC in .NET's DateTimeKind. Dates of the other kinds, unspecified included,
        // are taken as local time and moved to UTC.
        if (date._kind != 1)
        {
            // The two clocks are read one after the other, so their difference can be off from the
            // true offset by the ticks that pass between the reads.
            const int64_t offset = trx::DateTime::Now()._ticks - trx::DateTime::UtcNow()._ticks;
            // Rounds the offset to whole minutes to remove that error; a tick is 100 ns, so
            // 600000000 ticks are one minute. For one hour measured as 35999999990, adding half a
            // minute gives 36299999990, which divides to 60 minutes, exactly 36000000000 ticks.
            // Integer division truncates towards zero, so a negative offset needs the half minute
            // subtracted: -18000000010 gives -30 minutes.
            date._ticks -= (offset + (offset >= 0 ? 300000000LL : -300000000LL)) / 600000000LL * 600000000LL;
        }
        out = PlatformValue::Date(TicksToDate(date._ticks));
    }
    else if (IsBoxed<int32_t>(object))
        out = PlatformValue::Integer(Unboxed<int32_t>(object), "i");
    else if (IsBoxed<int64_t>(object))
        out = PlatformValue::Integer(Unboxed<int64_t>(object), "q");
    else if (IsBoxed<float>(object))
        out = PlatformValue::Real(Unboxed<float>(object), "f");
    else if (IsBoxed<double>(object))
        out = PlatformValue::Real(Unboxed<double>(object), "d");
    else if (IsBoxed<bool>(object))
        out = PlatformValue::Bool(Unboxed<bool>(object));
    else
        RaiseNorvaException("%s", kInvalidType);
    return true;
}
} // namespace

// Gives the object a fresh record. Any record it already holds is destroyed first, so a second
// call does not leak the first one; settings made on the old record are lost.
void LocalNotification_CUSTOM_InitWrapper(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    DestroyLocalNotificationData(RecordOf<LocalNotificationData>(self));
    SetNotificationRecordOf(self, NewLocalNotificationData());
}

void LocalNotification_CUSTOM_Destroy(ScriptingObjectPtr self)
{
    LocalNotificationData* data = RecordOf<LocalNotificationData>(self);
    if (data == nullptr)
        return;
    // The field is cleared before the record goes away, so a second Destroy stops at the null test
    // above and later getters find no record instead of a dangling pointer.
    SetNotificationRecordOf(self, nullptr);
    DestroyLocalNotificationData(data);
}

// Sets the pattern for the properties below: on an object without a record, a getter returns a
// default and a setter does nothing. A null object still raises, through RecordOf.
double LocalNotification_CUSTOM_GetFireDate(ScriptingObjectPtr self)
{
    LocalNotificationData* data = RecordOf<LocalNotificationData>(self);
    return data != nullptr ? LocalNotificationGetFireDate(*data) : 0.0;
}

void LocalNotification_CUSTOM_SetFireDate(ScriptingObjectPtr self, double seconds)
{
    if (LocalNotificationData* data = RecordOf<LocalNotificationData>(self))
        LocalNotificationSetFireDate(*data, seconds);
}

ScriptingStringPtr LocalNotification_CUSTOM_get_timeZone(ScriptingObjectPtr self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? ManagedOrNull(notification->timeZone) : nullptr;
}

void LocalNotification_CUSTOM_set_timeZone(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The UTF-8 text is a temporary that lives until the end of this statement, so the pointer is
    // valid for the duration of the call and no longer. A null name is passed on as a null
    // pointer.
    if (LocalNotificationData* data = RecordOf<LocalNotificationData>(self))
        LocalNotificationSetTimeZone(*data, name != nullptr ? Utf8(name).c_str() : nullptr);
}

int32_t LocalNotification_CUSTOM_get_repeatInterval(ScriptingObjectPtr self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? int32_t(notification->repeatInterval) : 0;
}

void LocalNotification_CUSTOM_set_repeatInterval(ScriptingObjectPtr self, int32_t unit)
{
    // Stored as unsigned and cast back by the getter, so a script reads the same int that it
    // wrote.
    if (PlatformLocalNotification* notification = NotificationOf(self))
        notification->repeatInterval = uint32_t(unit);
}

// The calendar goes through the shell's functions on the whole record, unlike the interval above,
// which is a plain field of the notification.
int32_t LocalNotification_CUSTOM_get_repeatCalendar(ScriptingObjectPtr self)
{
    LocalNotificationData* data = RecordOf<LocalNotificationData>(self);
    return data != nullptr ? LocalNotificationGetRepeatCalendar(*data) : 0;
}

void LocalNotification_CUSTOM_set_repeatCalendar(ScriptingObjectPtr self, int32_t calendar)
{
    if (LocalNotificationData* data = RecordOf<LocalNotificationData>(self))
        LocalNotificationSetRepeatCalendar(*data, calendar);
}

// Defines the getter and setter of one text property; Name is the script's property and field the
// notification's member. An unset text reads as null, and assigning null unsets it.
#define NORVA_NOTIFICATION_TEXT(Name, field)                                                 \
    ScriptingStringPtr LocalNotification_CUSTOM_get_##Name(ScriptingObjectPtr self)          \
    {                                                                                        \
        PlatformLocalNotification* notification = NotificationOf(self);                      \
        return notification != nullptr ? ManagedOrNull(notification->field) : nullptr;       \
    }                                                                                        \
    void LocalNotification_CUSTOM_set_##Name(ScriptingObjectPtr self, ScriptingStringPtr text) \
    {                                                                                        \
        if (PlatformLocalNotification* notification = NotificationOf(self))                  \
            SetText(notification->field, text);                                              \
    }
NORVA_NOTIFICATION_TEXT(alertBody, alertBody)
NORVA_NOTIFICATION_TEXT(alertAction, alertAction)
NORVA_NOTIFICATION_TEXT(alertLaunchImage, alertLaunchImage)
NORVA_NOTIFICATION_TEXT(soundName, soundName)
#undef NORVA_NOTIFICATION_TEXT

bool LocalNotification_CUSTOM_get_hasAction(ScriptingObjectPtr self)
{
    // False can also mean that there is no notification to ask.
    PlatformLocalNotification* notification = NotificationOf(self);
    return notification != nullptr && notification->hasAction;
}

void LocalNotification_CUSTOM_set_hasAction(ScriptingObjectPtr self, bool value)
{
    if (PlatformLocalNotification* notification = NotificationOf(self))
        notification->hasAction = value;
}

int32_t LocalNotification_CUSTOM_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? notification->applicationIconBadgeNumber : 0;
}

void LocalNotification_CUSTOM_set_applicationIconBadgeNumber(ScriptingObjectPtr self, int32_t value)
{
    if (PlatformLocalNotification* notification = NotificationOf(self))
        notification->applicationIconBadgeNumber = value;
}

// Belongs to the class and not to an instance, so it takes no object and needs no record.
ScriptingStringPtr LocalNotification_CUSTOM_get_defaultSoundName()
{
    return NewManagedString(DefaultNotificationSoundName());
}

ScriptingObjectPtr LocalNotification_CUSTOM_get_userInfo(ScriptingObjectPtr self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    // Each read converts the information again into a new table. A script that changes the table
    // has to assign it back for the notification to see the change.
    return DictionaryToManaged(notification != nullptr && notification->userInfo ? &*notification->userInfo : nullptr, 0);
}

void LocalNotification_CUSTOM_set_userInfo(ScriptingObjectPtr self, ScriptingObjectPtr dictionary)
{
    // Without a notification the call returns before the argument is looked at, so even an
    // unsuitable object raises nothing then.
    PlatformLocalNotification* notification = NotificationOf(self);
    if (notification == nullptr)
        return;
    // Null clears the information.
    if (dictionary == nullptr)
    {
        notification->userInfo.reset();
        return;
    }
    trx::IDictionary* managed = trx::As<trx::IDictionary>(dictionary);
    if (managed == nullptr)
        RaiseNorvaException("%s", kInvalidType);
    // The conversion finishes before the assignment starts, so if it raises on a bad key or value,
    // the notification keeps its former information.
    notification->userInfo = DictionaryToPlatform(*managed, 0);
}

// A remote notification's texts are plain strings with no unset state, so scripts get an empty
// string where a local notification would give null.
ScriptingStringPtr RemoteNotification_CUSTOM_get_alertBody(ScriptingObjectPtr self)
{
    RemoteNotificationData* data = RecordOf<RemoteNotificationData>(self);
    return NewManagedString(data != nullptr ? data->alertBody.c_str() : "");
}

bool RemoteNotification_CUSTOM_get_hasAction(ScriptingObjectPtr self)
{
    RemoteNotificationData* data = RecordOf<RemoteNotificationData>(self);
    // The record holds this flag as a number, and any nonzero value counts as true.
    return data != nullptr && data->hasAction != 0;
}

int32_t RemoteNotification_CUSTOM_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    RemoteNotificationData* data = RecordOf<RemoteNotificationData>(self);
    return data != nullptr ? data->applicationIconBadgeNumber : 0;
}

ScriptingStringPtr RemoteNotification_CUSTOM_get_soundName(ScriptingObjectPtr self)
{
    RemoteNotificationData* data = RecordOf<RemoteNotificationData>(self);
    return NewManagedString(data != nullptr ? data->soundName.c_str() : "");
}

// Uses the same conversion as local notifications, with an empty table when there is no record or
// no information. There is no setter on this side.
ScriptingObjectPtr RemoteNotification_CUSTOM_get_userInfo(ScriptingObjectPtr self)
{
    RemoteNotificationData* data = RecordOf<RemoteNotificationData>(self);
    return DictionaryToManaged(data != nullptr && data->userInfo ? &*data->userInfo : nullptr, 0);
}

void RemoteNotification_CUSTOM_Destroy(ScriptingObjectPtr self)
{
    RemoteNotificationData* data = RecordOf<RemoteNotificationData>(self);
    if (data == nullptr)
        return;
    // Cleared before the delete for the same reason as in the local version: a repeated call finds
    // null and returns.
    SetNotificationRecordOf(self, nullptr);
    // This record is freed with a plain delete, whereas local records go through
    // DestroyLocalNotificationData; the two must not be swapped.
    delete data;
}

InternalCallBindingTable GetNotificationBindings()
{
    // Static because the table returned below refers to the array after the call.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_NOTIFICATION_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
