/*
 * Pairs every call's script signature, as text, with the C++ return and parameter types of the
 * same call, in a table that is expanded by handing it a row macro. The rows cover creating and
 * destroying the engine side of an event or handler, adding one typed value to an event, and
 * sending by name or with event data. A record macro then puts the namespace before each class
 * name, and the table is declared through it.
 */
#pragma once
// The internal calls of NorvaEngine.Analytics.CustomEventData and
// NorvaEngine.Analytics.NorvaAnalyticsHandler: the one list both the script
// side and the engine's bodies (Runtime/Managed/AnalyticsBindings.cpp) are
// checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace trx
{
// The table uses these types only through pointers, so declaring them is enough and the corlib
// headers stay out.
class Object;
class String;
} // namespace trx

// A row holds class, method, script signature, return type, then C++ parameters. The first C++
// parameter is the script object itself, which the signature text leaves out: AddBool has two
// script parameters but three C++ ones. Text and types must change together.
#define NORVA_ANALYTICS_CALLS(X)                                                                                        \
    X(CustomEventData, InternalCreate, "(System.String)", void, trx::Object*, trx::String*)                             \
    X(CustomEventData, InternalDestroy, "()", void, trx::Object*)                                                       \
    X(CustomEventData, AddString, "(System.String,System.String)", bool, trx::Object*, trx::String*, trx::String*)      \
    X(CustomEventData, AddBool, "(System.String,System.Boolean)", bool, trx::Object*, trx::String*, bool)               \
    X(CustomEventData, AddChar, "(System.String,System.Char)", bool, trx::Object*, trx::String*, char16_t)              \
    X(CustomEventData, AddByte, "(System.String,System.Byte)", bool, trx::Object*, trx::String*, uint8_t)               \
    X(CustomEventData, AddSByte, "(System.String,System.SByte)", bool, trx::Object*, trx::String*, int8_t)              \
    X(CustomEventData, AddInt16, "(System.String,System.Int16)", bool, trx::Object*, trx::String*, int16_t)             \
    X(CustomEventData, AddUInt16, "(System.String,System.UInt16)", bool, trx::Object*, trx::String*, uint16_t)          \
    X(CustomEventData, AddInt32, "(System.String,System.Int32)", bool, trx::Object*, trx::String*, int32_t)             \
    X(CustomEventData, AddUInt32, "(System.String,System.UInt32)", bool, trx::Object*, trx::String*, uint32_t)          \
    X(CustomEventData, AddInt64, "(System.String,System.Int64)", bool, trx::Object*, trx::String*, int64_t)             \
    X(CustomEventData, AddUInt64, "(System.String,System.UInt64)", bool, trx::Object*, trx::String*, uint64_t)          \
    X(CustomEventData, AddDouble, "(System.String,System.Double)", bool, trx::Object*, trx::String*, double)            \
    X(NorvaAnalyticsHandler, InternalCreate, "()", void, trx::Object*)                                                  \
    X(NorvaAnalyticsHandler, InternalDestroy, "()", void, trx::Object*)                                                 \
    X(NorvaAnalyticsHandler, SendCustomEventName, "(System.String)", int32_t, trx::Object*, trx::String*)               \
    X(NorvaAnalyticsHandler, SendCustomEvent, "(NorvaEngine.Analytics.CustomEventData)", int32_t, trx::Object*, trx::Object*)

// Rows name the class without its namespace, so it is added here. The signature and types pass
// through as variadic arguments because their number differs from row to row.
#define NORVA_ANALYTICS_CALL_RECORD(Class, Method, ...) NORVA_INTERNAL_CALL_RECORD_IN("NorvaEngine.Analytics.", Class, Method, __VA_ARGS__)
NORVA_DECLARE_INTERNAL_CALLS_WITH(NORVA_ANALYTICS_CALLS, NORVA_ANALYTICS_CALL_RECORD)
