#include "fuzz/FuzzEngine.h"

#include <cstdarg>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"

namespace
{
bool DropConsoleText(int, const char*, va_list)
{
    return false;
}
} // namespace

namespace fuzz
{
void InitializeEngine(bool withTypes)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    if (withTypes)
        InitializeEngineTypesForTests();
    SetConsolePrintHook(&DropConsoleText);
}
} // namespace fuzz
