/*
 * Lists the ping calls once, with script signatures beside native types, and declares them from
 * that list.
 */
#pragma once
// The internal calls of Ping, checked on both sides (Ping.cpp and
// Runtime/Managed/PingBindings.cpp).
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/Ping.h"

// After the signature comes the return type, then the ping object: get_ip takes a trx::Object* and
// yields a trx::String*.
#define NORVA_PING_CALLS(X)                                                        \
    X(Ping, Internal_Ping, "(System.String)", void, trx::Object*, trx::String*)    \
    X(Ping, DestroyPing, "()", void, trx::Object*)                                 \
    X(Ping, get_isDone, "()", bool, trx::Object*)                                  \
    X(Ping, get_time, "()", int32_t, trx::Object*)                                 \
    X(Ping, get_ip, "()", trx::String*, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_PING_CALLS)
