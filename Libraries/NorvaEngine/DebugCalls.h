#pragma once
// The internal calls of DebugLogHandler: the one list both the script side
// and the engine's bodies (Runtime/Managed/DebugBindings.cpp) are checked
// against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

#define NORVA_DEBUG_CALLS(X)                                                                                           \
    X(DebugLogHandler, Internal_Log, "(NorvaEngine.LogType,System.String,NorvaEngine.Object)", void, int32_t, trx::String*, trx::Object*) \
    X(DebugLogHandler, Internal_LogException, "(System.Exception,NorvaEngine.Object)", void, trx::Exception*, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_DEBUG_CALLS)
