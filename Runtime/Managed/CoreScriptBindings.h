#pragma once
// Native bodies of the internal calls that the scripting host itself serves:
// the last line of defence for exceptions no script caught, and logging a
// managed exception for a script.
#include "Runtime/Managed/ScriptingTypes.h"

// "NorvaEngine.DebugLogHandler::Internal_LogException": one exception entry
// for the exception, naming the context object when it is alive and the call
// runs on the main thread.
void DebugLogHandler_CUSTOM_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context);
// "NorvaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler":
// on the main thread the process ends at once; elsewhere nothing happens.
void UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler();
