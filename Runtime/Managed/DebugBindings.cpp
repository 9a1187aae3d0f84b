// Native bodies of NorvaEngine.DebugLogHandler: a script's log message or
// exception enters the engine's log here, naming its context object only on
// the main thread (other threads must not touch engine objects).
#include "Libraries/NorvaEngine/DebugCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/Thread.h"

namespace
{
// The script side's log types: Error, Assert, Warning, Log, Exception.
int LogModeOfScriptLogType(int32_t type)
{
    constexpr int kFromScript = 0x4000;
    switch (type)
    {
    case 0: return 0x100 | kFromScript;
    case 1: return 0x200000 | kFromScript;
    case 2: return 0x200 | kFromScript;
    case 3: return 0x400 | kFromScript;
    case 4: return 0x20000 | kFromScript;
    default: return 0x200000 | kFromScript;
    }
}

InstanceID ContextInstanceID(ScriptingObjectPtr context)
{
    return Thread::CurrentThreadIsMainThread() ? GetInstanceIDFromManaged(context) : kInstanceIDNone;
}
} // namespace

void DebugLogHandler_CUSTOM_Internal_Log(int32_t type, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const std::string text = ManagedStringToUtf8(message);
    LogString(text.c_str(), 0, "artifacts/generated/common/runtime/DebugBindings.gen", 51, LogModeOfScriptLogType(type), ContextInstanceID(context), 0);
}

void DebugLogHandler_CUSTOM_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogManagedException(exception, ContextInstanceID(context));
}

InternalCallBindingTable GetDebugBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_DEBUG_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
