/*
 * Declares the two managed notification classes, whose fields are a handle to an engine record
 * and, for the local one, a shared reference date. Everything else is read and written through
 * internal calls made by the methods.
 */
#pragma once
// NorvaEngine.iOS.LocalNotification and NorvaEngine.iOS.RemoteNotification:
// a script's notification records over the shell's notification records.
#include <cstdint>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace trx
{
class String;
}

namespace NorvaEngine
{
namespace iOS
{
// A notification that a script builds: Construct sets up the engine's record, the setters fill it,
// and Destroy or the finalizer lets it go.
class LocalNotification : public trx::Object
{
public:
    // The native record; 0 once destroyed.
    trx::IntPtr wrapperHandle;
    // Ticks of 2001-01-01 00:00:00 UTC.
    static int64_t referenceDateTicks;

    void Construct();
    trx::DateTime get_fireDate();
    void set_fireDate(trx::DateTime date);
    trx::String* get_timeZone();
    void set_timeZone(trx::String* name);
    int32_t get_repeatInterval();
    // Takes a NorvaEngine.iOS.CalendarUnit as its number; set_repeatCalendar does the same with
    // CalendarIdentifier.
    void set_repeatInterval(int32_t unit);
    int32_t get_repeatCalendar();
    void set_repeatCalendar(int32_t calendar);
    trx::String* get_alertBody();
    void set_alertBody(trx::String* text);
    trx::String* get_alertAction();
    void set_alertAction(trx::String* text);
    bool get_hasAction();
    void set_hasAction(bool value);
    trx::String* get_alertLaunchImage();
    void set_alertLaunchImage(trx::String* text);
    int32_t get_applicationIconBadgeNumber();
    void set_applicationIconBadgeNumber(int32_t value);
    trx::String* get_soundName();
    void set_soundName(trx::String* text);
    static trx::String* get_defaultSoundName();
    trx::Object* get_userInfo();
    void set_userInfo(trx::Object* dictionary);
    void Destroy();
    void Finalize() override;
};

// A notification that scripts can read but not build or alter, as it has no Construct and no
// setters.
class RemoteNotification : public trx::Object
{
public:
    trx::IntPtr wrapperHandle;

    trx::String* get_alertBody();
    bool get_hasAction();
    int32_t get_applicationIconBadgeNumber();
    trx::String* get_soundName();
    trx::Object* get_userInfo();
    void Destroy();
    void Finalize() override;
};
} // namespace iOS

void RegisterNotificationApi();
} // namespace NorvaEngine
