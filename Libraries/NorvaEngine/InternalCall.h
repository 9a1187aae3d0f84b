#pragma once
// How a managed member reaches its native body: the body is bound by name
// before the runtime starts, and the member resolves it the first time it
// runs, keeping it in its own slot. A name nothing registered raises
// MissingMethodException with the full lookup name, every time.
#include <atomic>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/ScriptingApi.h"

namespace NorvaEngine
{
template<class Function>
Function ResolveInternalCallOrRaise(std::atomic<const void*>& slot, const char* lookupName)
{
    const void* function = slot.load(std::memory_order_relaxed);
    if (function == nullptr)
    {
        function = ResolveManagedInternalCall(lookupName);
        if (function == nullptr)
            trx::RaiseException("System", "MissingMethodException", lookupName);
        slot.store(function, std::memory_order_relaxed);
    }
    return reinterpret_cast<Function>(function);
}
} // namespace NorvaEngine
