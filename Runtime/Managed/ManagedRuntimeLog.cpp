/*
 * Forwards each message of the managed runtime to LogString, turning its level into a log mode;
 * levels other than Error and Warning become kLogModeLog.
 */
#include "Runtime/Managed/ManagedRuntimeLog.h"

#include "Platform/Trevix/Log.h"
#include "Runtime/core/logging/LogAssert.h"

namespace
{
void EngineLogSink(trx::LogLevel level, const char* message, const char* file, int line)
{
    const int mode = level == trx::LogLevel::Error ? kLogModeError : level == trx::LogLevel::Warning ? kLogModeWarning : kLogModeLog;
    LogString(message, 0, file, line, mode, 0, 0);
}
} // namespace

void InstallManagedRuntimeLogSink()
{
    trx::SetLogSink(&EngineLogSink);
}
