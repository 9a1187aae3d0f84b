/*
 * Sets up the main thread's identity and memory before running the init entries, then optionally
 * registers types and silences the console. It also hands out one scratch folder per process,
 * whose path stays in s_ScratchFolder for the exit handler to delete.
 */
#include "fuzz/FuzzEngine.h"

#include <stdlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"

namespace
{
bool DropConsoleText(int, const char*, va_list)
{
    return false;
}

std::string s_ScratchFolder;

void RemoveScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(s_ScratchFolder, ignored);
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

std::string MakeScratchFolder(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    // A second call aborts as well, because only one path is remembered for removal. On success
    // mkdtemp has replaced the X characters in pattern with the real name.
    if (!s_ScratchFolder.empty() || mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("fuzz: no scratch folder");
        std::abort();
    }
    s_ScratchFolder = pattern;
    std::atexit(&RemoveScratchFolder);
    return s_ScratchFolder;
}
} // namespace fuzz
