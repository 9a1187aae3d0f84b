#include "Runtime/Managed/CoreScriptBindings.h"

#include <cstdio>
#include <cstdlib>

#include "Libraries/NorvaEngine/CoreScriptCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/core/threads/Thread.h"

void UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler()
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    // The exception has been logged; nothing of the game may run after an
    // exception escaped every managed handler on the main thread.
    std::fflush(nullptr);
    std::abort();
}

void RaiseWrongNativeObjectClass(const Object& object, const TypeRecord* expected)
{
    RaiseInvalidCastException("Cannot cast from source type NorvaEngine.%s to destination type NorvaEngine.%s.", object.GetClassName(),
                              expected != nullptr ? expected->name : "");
}

InternalCallBindingTable GetCoreScriptBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_CORE_SCRIPT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
