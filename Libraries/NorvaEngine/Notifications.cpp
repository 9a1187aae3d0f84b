/*
 * Implements the script-side notification classes as thin wrappers whose state lives in the
 * engine. Nearly every accessor forwards straight to the internal call of the same name, passing
 * the managed object so that the engine can find its record. The fire date is the exception:
 * scripts see a DateTime in ticks, the engine a double in seconds since 2001, and the two
 * accessors convert between them around referenceDateTicks. RegisterNotificationApi sets that
 * reference, so it has to run before a fire date is read or written. Both classes release their
 * record through Destroy, which their finalizers also use.
 */
#include "Libraries/NorvaEngine/Notifications.h"

#include <cmath>

#include "Libraries/NorvaEngine/FinalizeAfter.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/NotificationCalls.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
namespace iOS
{
// Stays 0 until RegisterNotificationApi runs; a conversion made before that would count from tick
// 0 instead of from 2001.
int64_t LocalNotification::referenceDateTicks = 0;

void LocalNotification::Construct()
{
    // No field is set here: the object is handed to the engine, which does the set-up for it.
    NORVA_CHECKED_CALL(LocalNotification, InitWrapper)(this);
}

trx::DateTime LocalNotification::get_fireDate()
{
    // Seconds counted from the 2001 reference, with fractions; negative values are earlier dates.
    const double seconds = NORVA_CHECKED_CALL(LocalNotification, GetFireDate)(this);
    trx::DateTime date;
    // A tick is 100 nanoseconds, so there are 10,000,000 to a second. A value of 1.5 gives
    // 15,000,000 ticks, which is half past the first second of 2001. Anything finer than a tick is
    // cut off toward zero.
    const double ticks = std::trunc(seconds * 10000000.0);
    // Converting a double that is NaN, infinite or beyond the range of int64_t is undefined in
    // C++, so such values count as 0 and the result is the reference date itself. The 2.0e18 limit
    // also leaves room for adding the reference without overflow.
    date._ticks = referenceDateTicks + (std::isfinite(ticks) && std::fabs(ticks) < 2.0e18 ? int64_t(ticks) : 0);
    date._kind = 0;
    return date;
}

// A date of kind 1 is taken as universal time already and skips the shift. The date is passed by
// value, so the shift does not reach the caller's copy.
void LocalNotification::set_fireDate(trx::DateTime date)
{
    // Local and unspecified times are shifted to universal time.
    if (date._kind != 1)
    {
        // The local offset is found as the difference between the two clocks. They are read one
        // right after the other, since any delay between the reads ends up in the difference.
        const trx::DateTime now = trx::DateTime::Now();
        const trx::DateTime utcNow = trx::DateTime::UtcNow();
        // Rounded below to the nearest minute, which is 600,000,000 ticks. Two hours ahead with 50
        // ticks lost between the reads gives 71,999,999,950; adding half a minute and dividing
        // gives 120, and multiplying back gives exactly 72,000,000,000. Integer division cuts
        // toward zero, so a negative offset has the half minute subtracted instead.
        const int64_t offset = now._ticks - utcNow._ticks;
        // Whole minutes: the two clock reads are a moment apart.
        date._ticks -= (offset + (offset >= 0 ? 300000000LL : -300000000LL)) / 600000000LL * 600000000LL;
    }
    // The subtraction is done on whole ticks and only the difference becomes a double, which keeps
    // precision for dates near the reference. One day after it is 864,000,000,000 ticks, sent as
    // 86400.0.
    NORVA_CHECKED_CALL(LocalNotification, SetFireDate)(this, double(date._ticks - referenceDateTicks) / 10000000.0);
}

// From here on the accessors keep no copy on the managed side: each read asks the engine again,
// and each write goes to it at once.
trx::String* LocalNotification::get_timeZone() { return NORVA_CHECKED_CALL(LocalNotification, get_timeZone)(this); }
void LocalNotification::set_timeZone(trx::String* name) { NORVA_CHECKED_CALL(LocalNotification, set_timeZone)(this, name); }
int32_t LocalNotification::get_repeatInterval() { return NORVA_CHECKED_CALL(LocalNotification, get_repeatInterval)(this); }
// The unit is the managed enum's number, passed on without a range check.
void LocalNotification::set_repeatInterval(int32_t unit) { NORVA_CHECKED_CALL(LocalNotification, set_repeatInterval)(this, unit); }
int32_t LocalNotification::get_repeatCalendar() { return NORVA_CHECKED_CALL(LocalNotification, get_repeatCalendar)(this); }
void LocalNotification::set_repeatCalendar(int32_t calendar) { NORVA_CHECKED_CALL(LocalNotification, set_repeatCalendar)(this, calendar); }
trx::String* LocalNotification::get_alertBody() { return NORVA_CHECKED_CALL(LocalNotification, get_alertBody)(this); }
void LocalNotification::set_alertBody(trx::String* text) { NORVA_CHECKED_CALL(LocalNotification, set_alertBody)(this, text); }
trx::String* LocalNotification::get_alertAction() { return NORVA_CHECKED_CALL(LocalNotification, get_alertAction)(this); }
void LocalNotification::set_alertAction(trx::String* text) { NORVA_CHECKED_CALL(LocalNotification, set_alertAction)(this, text); }
bool LocalNotification::get_hasAction() { return NORVA_CHECKED_CALL(LocalNotification, get_hasAction)(this); }
void LocalNotification::set_hasAction(bool value) { NORVA_CHECKED_CALL(LocalNotification, set_hasAction)(this, value); }
trx::String* LocalNotification::get_alertLaunchImage() { return NORVA_CHECKED_CALL(LocalNotification, get_alertLaunchImage)(this); }
void LocalNotification::set_alertLaunchImage(trx::String* text) { NORVA_CHECKED_CALL(LocalNotification, set_alertLaunchImage)(this, text); }
int32_t LocalNotification::get_applicationIconBadgeNumber() { return NORVA_CHECKED_CALL(LocalNotification, get_applicationIconBadgeNumber)(this); }
void LocalNotification::set_applicationIconBadgeNumber(int32_t value)
{
    NORVA_CHECKED_CALL(LocalNotification, set_applicationIconBadgeNumber)(this, value);
}
trx::String* LocalNotification::get_soundName() { return NORVA_CHECKED_CALL(LocalNotification, get_soundName)(this); }
void LocalNotification::set_soundName(trx::String* text) { NORVA_CHECKED_CALL(LocalNotification, set_soundName)(this, text); }
// Static, so the call takes no object, matching its row in the call table.
trx::String* LocalNotification::get_defaultSoundName() { return NORVA_CHECKED_CALL(LocalNotification, get_defaultSoundName)(); }
trx::Object* LocalNotification::get_userInfo() { return NORVA_CHECKED_CALL(LocalNotification, get_userInfo)(this); }
// The dictionary is passed as a general object; its type is fixed only by the managed signature
// "(System.Collections.IDictionary)".
void LocalNotification::set_userInfo(trx::Object* dictionary) { NORVA_CHECKED_CALL(LocalNotification, set_userInfo)(this, dictionary); }
// Also callable on its own, so the same object may come here again when it is finalized.
void LocalNotification::Destroy() { NORVA_CHECKED_CALL(LocalNotification, Destroy)(this); }

void LocalNotification::Finalize()
{
    // The release is handed to FinalizeAfter as a callable instead of being called directly. The
    // lambda holds a bare pointer to this object.
    FinalizeAfter(*this, [this]() { Destroy(); });
}

// A received notification is read-only for scripts: its accessors are all getters, and they go to
// RemoteNotification's own rows in the call table even where the names match those above.
trx::String* RemoteNotification::get_alertBody() { return NORVA_CHECKED_CALL(RemoteNotification, get_alertBody)(this); }
bool RemoteNotification::get_hasAction() { return NORVA_CHECKED_CALL(RemoteNotification, get_hasAction)(this); }
int32_t RemoteNotification::get_applicationIconBadgeNumber() { return NORVA_CHECKED_CALL(RemoteNotification, get_applicationIconBadgeNumber)(this); }
trx::String* RemoteNotification::get_soundName() { return NORVA_CHECKED_CALL(RemoteNotification, get_soundName)(this); }
trx::Object* RemoteNotification::get_userInfo() { return NORVA_CHECKED_CALL(RemoteNotification, get_userInfo)(this); }
void RemoteNotification::Destroy() { NORVA_CHECKED_CALL(RemoteNotification, Destroy)(this); }

void RemoteNotification::Finalize()
{
    // Same pattern as the local class, but the Destroy captured here releases a remote record.
    FinalizeAfter(*this, [this]() { Destroy(); });
}
} // namespace iOS

// Sets the reference date and registers both classes. The managed names given here are what
// scripts bind to, so a C++ method can be renamed freely but its string cannot.
void RegisterNotificationApi()
{
    using namespace iOS;
    const char* image = kNorvaEngineImageName;
    // The class initialiser's value: 2001-01-01 00:00:00 UTC.
    LocalNotification::referenceDateTicks = trx::DateTime::FromParts(2001, 1, 1, 0, 0, 0, 0)._ticks;
    // wrapperHandle and Destroy are public in C++ so that they can be named here, yet are marked
    // private for managed code.
    trx::RegisterClass<LocalNotification>(image, "NorvaEngine.iOS", "LocalNotification")
        .Flags(trx::kTypeSealed)
        .Field("wrapperHandle", &LocalNotification::wrapperHandle, trx::kFieldPrivate)
        .StaticField("referenceDateTicks", &LocalNotification::referenceDateTicks, trx::kFieldPrivate)
        .Constructor(&LocalNotification::Construct)
        .Method("get_fireDate", &LocalNotification::get_fireDate)
        .Method("set_fireDate", &LocalNotification::set_fireDate)
        .Method("get_timeZone", &LocalNotification::get_timeZone)
        .Method("set_timeZone", &LocalNotification::set_timeZone)
        .Method("get_repeatInterval", &LocalNotification::get_repeatInterval)
        .Method("set_repeatInterval", &LocalNotification::set_repeatInterval)
        .Method("get_repeatCalendar", &LocalNotification::get_repeatCalendar)
        .Method("set_repeatCalendar", &LocalNotification::set_repeatCalendar)
        .Method("get_alertBody", &LocalNotification::get_alertBody)
        .Method("set_alertBody", &LocalNotification::set_alertBody)
        .Method("get_alertAction", &LocalNotification::get_alertAction)
        .Method("set_alertAction", &LocalNotification::set_alertAction)
        .Method("get_hasAction", &LocalNotification::get_hasAction)
        .Method("set_hasAction", &LocalNotification::set_hasAction)
        .Method("get_alertLaunchImage", &LocalNotification::get_alertLaunchImage)
        .Method("set_alertLaunchImage", &LocalNotification::set_alertLaunchImage)
        .Method("get_applicationIconBadgeNumber", &LocalNotification::get_applicationIconBadgeNumber)
        .Method("set_applicationIconBadgeNumber", &LocalNotification::set_applicationIconBadgeNumber)
        .Method("get_soundName", &LocalNotification::get_soundName)
        .Method("set_soundName", &LocalNotification::set_soundName)
        .Method("get_defaultSoundName", &LocalNotification::get_defaultSoundName)
        .Method("get_userInfo", &LocalNotification::get_userInfo)
        .Method("set_userInfo", &LocalNotification::set_userInfo)
        .Method("Destroy", &LocalNotification::Destroy, trx::kMethodPrivate)
        .Finalizer();
    // No constructor is registered, unlike for LocalNotification.
    trx::RegisterClass<RemoteNotification>(image, "NorvaEngine.iOS", "RemoteNotification")
        .Flags(trx::kTypeSealed)
        .Field("wrapperHandle", &RemoteNotification::wrapperHandle, trx::kFieldPrivate)
        .Method("get_alertBody", &RemoteNotification::get_alertBody)
        .Method("get_hasAction", &RemoteNotification::get_hasAction)
        .Method("get_applicationIconBadgeNumber", &RemoteNotification::get_applicationIconBadgeNumber)
        .Method("get_soundName", &RemoteNotification::get_soundName)
        .Method("get_userInfo", &RemoteNotification::get_userInfo)
        .Method("Destroy", &RemoteNotification::Destroy, trx::kMethodPrivate)
        .Finalizer();
}
} // namespace NorvaEngine
