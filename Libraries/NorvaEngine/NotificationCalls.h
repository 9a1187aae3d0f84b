/*
 * Holds a table of native calls as a macro, so that one list can be expanded into whatever form is
 * needed. NORVA_NOTIFICATION_CALLS applies its argument X to each row, and the last two lines
 * expand it with a record macro that puts the "NorvaEngine.iOS." prefix in front of the class
 * name. Notifications.cpp then reaches the rows by class and method name through
 * NORVA_CHECKED_CALL.
 */
#pragma once
// The internal calls of NorvaEngine.iOS.LocalNotification and
// NorvaEngine.iOS.RemoteNotification: the one list both the script side and
// the engine's bodies (Runtime/Managed/NotificationBindings.cpp) are checked
// against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace trx
{
// Declared without their definitions, which is enough because the rows use these types as pointers
// only.
class Object;
class String;
} // namespace trx

// Each row gives the class, the method, the managed parameter list as text, the C++ return type
// and then the C++ parameter types. For an instance call the first C++ parameter is the object
// itself, which the text leaves out: SetFireDate has "(System.Double)" but takes trx::Object* and
// double. The static get_defaultSoundName has no such parameter. Managed enums such as
// CalendarUnit travel as int32_t, and the dictionary of set_userInfo as a plain trx::Object*. Each
// row but the last must end in a backslash, or the macro stops there.
#define NORVA_NOTIFICATION_CALLS(X)                                                                                 \
    X(LocalNotification, InitWrapper, "()", void, trx::Object*)                                                     \
    X(LocalNotification, Destroy, "()", void, trx::Object*)                                                         \
    X(LocalNotification, GetFireDate, "()", double, trx::Object*)                                                   \
    X(LocalNotification, SetFireDate, "(System.Double)", void, trx::Object*, double)                                \
    X(LocalNotification, get_timeZone, "()", trx::String*, trx::Object*)                                            \
    X(LocalNotification, set_timeZone, "(System.String)", void, trx::Object*, trx::String*)                         \
    X(LocalNotification, get_repeatInterval, "()", int32_t, trx::Object*)                                           \
    X(LocalNotification, set_repeatInterval, "(NorvaEngine.iOS.CalendarUnit)", void, trx::Object*, int32_t)         \
    X(LocalNotification, get_repeatCalendar, "()", int32_t, trx::Object*)                                           \
    X(LocalNotification, set_repeatCalendar, "(NorvaEngine.iOS.CalendarIdentifier)", void, trx::Object*, int32_t)   \
    X(LocalNotification, get_alertBody, "()", trx::String*, trx::Object*)                                           \
    X(LocalNotification, set_alertBody, "(System.String)", void, trx::Object*, trx::String*)                        \
    X(LocalNotification, get_alertAction, "()", trx::String*, trx::Object*)                                         \
    X(LocalNotification, set_alertAction, "(System.String)", void, trx::Object*, trx::String*)                      \
    X(LocalNotification, get_hasAction, "()", bool, trx::Object*)                                                   \
    X(LocalNotification, set_hasAction, "(System.Boolean)", void, trx::Object*, bool)                               \
    X(LocalNotification, get_alertLaunchImage, "()", trx::String*, trx::Object*)                                    \
    X(LocalNotification, set_alertLaunchImage, "(System.String)", void, trx::Object*, trx::String*)                 \
    X(LocalNotification, get_applicationIconBadgeNumber, "()", int32_t, trx::Object*)                               \
    X(LocalNotification, set_applicationIconBadgeNumber, "(System.Int32)", void, trx::Object*, int32_t)             \
    X(LocalNotification, get_soundName, "()", trx::String*, trx::Object*)                                           \
    X(LocalNotification, set_soundName, "(System.String)", void, trx::Object*, trx::String*)                        \
    X(LocalNotification, get_defaultSoundName, "()", trx::String*)                                                  \
    X(LocalNotification, get_userInfo, "()", trx::Object*, trx::Object*)                                            \
    X(LocalNotification, set_userInfo, "(System.Collections.IDictionary)", void, trx::Object*, trx::Object*)        \
    X(RemoteNotification, get_alertBody, "()", trx::String*, trx::Object*)                                          \
    X(RemoteNotification, get_hasAction, "()", bool, trx::Object*)                                                  \
    X(RemoteNotification, get_applicationIconBadgeNumber, "()", int32_t, trx::Object*)                              \
    X(RemoteNotification, get_soundName, "()", trx::String*, trx::Object*)                                          \
    X(RemoteNotification, get_userInfo, "()", trx::Object*, trx::Object*)                                           \
    X(RemoteNotification, Destroy, "()", void, trx::Object*)

// Class and Method are picked out by name and the rest of the row passes through as __VA_ARGS__.
// The SetFireDate row thus becomes a record with the prefix, LocalNotification, SetFireDate,
// "(System.Double)", void, trx::Object*, double.
#define NORVA_NOTIFICATION_CALL_RECORD(Class, Method, ...) NORVA_INTERNAL_CALL_RECORD_IN("NorvaEngine.iOS.", Class, Method, __VA_ARGS__)
// Expands the whole table, so a row added above needs no further edit in this header.
NORVA_DECLARE_INTERNAL_CALLS_WITH(NORVA_NOTIFICATION_CALLS, NORVA_NOTIFICATION_CALL_RECORD)
