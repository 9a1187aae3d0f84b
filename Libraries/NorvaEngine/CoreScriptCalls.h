#pragma once
// The internal calls of UnhandledExceptionHandler: the one list both the
// script side and the engine's bodies
// (Runtime/Managed/CoreScriptBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

#define NORVA_CORE_SCRIPT_CALLS(X)                                            \
    X(UnhandledExceptionHandler, NativeUnhandledExceptionHandler, "()", void)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_CORE_SCRIPT_CALLS)
