#include "Runtime/Managed/InternalCallRegistry.h"

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/CoreScriptBindings.h"

namespace
{
// Grouped by class, the classes of one engine module together; the script
// API's groups join this list as their bodies are built.
void Register_NorvaEngine_UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    RegisterInternalCall("NorvaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler", &UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler);
}

void Register_NorvaEngine_DebugLogHandler_Internal_LogException()
{
    RegisterInternalCall("NorvaEngine.DebugLogHandler::Internal_LogException", &DebugLogHandler_CUSTOM_Internal_LogException);
}

struct Registration
{
    const char* name;
    void (*registerCall)();
};

const Registration kRegistrations[] = {
    {"NorvaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler", &Register_NorvaEngine_UnhandledExceptionHandler_NativeUnhandledExceptionHandler},
    {"NorvaEngine.DebugLogHandler::Internal_LogException", &Register_NorvaEngine_DebugLogHandler_Internal_LogException},
};
constexpr int kRegistrationCount = static_cast<int>(sizeof(kRegistrations) / sizeof(kRegistrations[0]));
} // namespace

void RegisterInternalCalls()
{
    for (const Registration& registration : kRegistrations)
        registration.registerCall();
}

int GetInternalCallRegistrationCount()
{
    return kRegistrationCount;
}

const char* GetInternalCallRegistrationName(int index)
{
    return index >= 0 && index < kRegistrationCount ? kRegistrations[index].name : nullptr;
}
