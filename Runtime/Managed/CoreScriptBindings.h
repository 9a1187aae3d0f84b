#pragma once
// Native body of the internal call that the scripting host itself serves:
// the last line of defence for exceptions no script caught.

// "NorvaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler":
// on the main thread the process ends at once; elsewhere nothing happens.
void UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler();
