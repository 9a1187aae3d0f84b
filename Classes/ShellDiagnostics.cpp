/*
 * Passes shell errors to the engine's assertion log and flushes each lifecycle line immediately.
 */
#include "Classes/ShellDiagnostics.h"

#include <cstdio>

#include "Runtime/core/logging/LogAssert.h"

void ReportShellProgrammingError(const char* text)
{
    NORVA_LOG_WITH_MODE(text, kLogModeAssert, 0);
}

void PrintShellLifecycleLine(const char* text)
{
    std::puts(text);
    std::fflush(stdout);
}
