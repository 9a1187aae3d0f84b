// Provisional: plain stderr output until the full log dispatch lands.
#include "Runtime/core/logging/LogAssert.h"

#include <cstdio>

void LogString(const char* message, int, const char*, int, int, InstanceID, int)
{
    fprintf(stderr, "%s\n", message);
}

void SetStackTraceTypeForAll(StackTraceLogType) {}
void SetStackTraceType(LogType, StackTraceLogType) {}
