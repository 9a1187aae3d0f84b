#pragma once
#include <string>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"

// The command-line store and its switch queries. A switch "name" matches an
// argument "-name", ignoring ASCII case.
void ParseCommandLine(int argc, const char* const* argv);
bool HasCommandLineArgument(const char* name);
std::vector<std::string> GetCommandLineValues(const char* name);
std::string GetFirstCommandLineValue(const char* name);
bool IsBatchMode();
void SetBatchMode(bool batchMode);
bool IsInteractiveSession();

// One parsed command line. The functions above use the process-wide instance;
// tests parse their own.
class CommandLineArguments
{
public:
    // Copies the arguments and derives the flags; stack-trace settings are left
    // to the caller (see GetStackTraceLogType).
    void Parse(int argc, const char* const* argv);

    bool Has(const char* name) const;
    // The arguments after the first "-name", up to the next one starting with '-'.
    std::vector<std::string> GetValues(const char* name) const;
    std::string GetFirstValue(const char* name) const;

    bool IsBatchMode() const { return m_BatchMode; }
    void SetBatchMode(bool batchMode) { m_BatchMode = batchMode; }
    bool IsRunningTests() const { return m_RunningTests; }
    bool IsAutomated() const { return m_Automated; }
    bool IsInteractiveSession() const { return !m_BatchMode && !m_Automated; }

    // The stack-trace type the "stackTraceLogType" switch asks for: "None",
    // "ScriptOnly" or "Full", exact case. False when absent or anything else.
    bool GetStackTraceLogType(StackTraceLogType& type) const;

private:
    // Index of the first argument matching "-name", or -1.
    int Find(const char* name) const;

    std::vector<std::string> m_Arguments;
    bool m_BatchMode = false;
    bool m_RunningTests = false;
    bool m_Automated = false;
};
