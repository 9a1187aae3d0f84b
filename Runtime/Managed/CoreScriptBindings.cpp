#include "Runtime/Managed/CoreScriptBindings.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/threads/Thread.h"

void DebugLogHandler_CUSTOM_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    const InstanceID contextID = Thread::CurrentThreadIsMainThread() ? GetInstanceIDFromManaged(context) : kInstanceIDNone;
    LogManagedException(exception, contextID);
}

void UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler()
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    // The exception has been logged; nothing of the game may run after an
    // exception escaped every managed handler on the main thread.
    std::fflush(nullptr);
    std::abort();
}
