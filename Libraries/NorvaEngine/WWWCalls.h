#pragma once
// The internal calls of WWW: the one list both the script side and the
// engine's bodies (Runtime/Managed/WWWBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

#define NORVA_WWW_CALLS(X)                                                                                                  \
    X(WWW, InitWWW, "(System.String,System.Byte[],System.String[])", void, trx::Object*, trx::String*, trx::ArrayBase*,   \
      trx::ArrayBase*)                                                                                                      \
    X(WWW, InitWWWWithBounds, "(System.String,System.Byte[],System.String[],System.Int32,System.Single,System.Boolean)",    \
      void, trx::Object*, trx::String*, trx::ArrayBase*, trx::ArrayBase*, int32_t, float, bool)                             \
    X(WWW, DestroyWWW, "(System.Boolean)", void, trx::Object*, bool)                                                        \
    X(WWW, get_isDone, "()", bool, trx::Object*)                                                                            \
    X(WWW, get_error, "()", trx::String*, trx::Object*)                                                                     \
    X(WWW, get_responseHeadersString, "()", trx::String*, trx::Object*)                                                     \
    X(WWW, get_bytes, "()", trx::ArrayBase*, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_WWW_CALLS)
