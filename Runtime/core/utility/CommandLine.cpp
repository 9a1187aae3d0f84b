/*
 * Stores the process's arguments in one shared object and answers queries about switches and their
 * values. ParseCommandLine fills it and applies the stack trace setting; the free functions at the
 * end forward to the same object. Until parsing has run, the list is empty and no switch is found.
 */
#include "Runtime/core/utility/CommandLine.h"

#include <cstring>

#include "Runtime/core/utility/StringUtility.h"

namespace
{
CommandLineArguments& GetProcessCommandLine()
{
    static CommandLineArguments arguments;
    return arguments;
}

// Names are passed without the dash and compared ignoring case: "-BatchMode" matches "batchmode",
// but "--batchmode" does not, as one dash is skipped.
bool MatchesSwitch(const std::string& argument, const char* name)
{
    return argument.size() > 0 && argument[0] == '-' && StrICmp(argument.c_str() + 1, name) == 0;
}
}

void CommandLineArguments::Parse(int argc, const char* const* argv)
{
    m_Arguments.clear();
    // A null entry becomes an empty string, which keeps indices in step with argv. A null argv
    // gives an empty list.
    for (int i = 0; argv != nullptr && i < argc; ++i)
        m_Arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    m_BatchMode = Has("batchmode");
    m_RunningTests = Has("runTests") || Has("runEditorTests");
    m_Automated = Has("automated");
}

int CommandLineArguments::Find(const char* name) const
{
    for (size_t i = 0; i < m_Arguments.size(); ++i)
    {
        if (MatchesSwitch(m_Arguments[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

bool CommandLineArguments::Has(const char* name) const
{
    return Find(name) >= 0;
}

std::vector<std::string> CommandLineArguments::GetValues(const char* name) const
{
    std::vector<std::string> values;
    const int found = Find(name);
    if (found < 0)
        return values;
    // Values run up to the next argument starting with a dash, so "-x a b -y" gives a and b for x.
    // A negative number such as "-5" also ends the run.
    for (size_t i = size_t(found) + 1; i < m_Arguments.size() && !BeginsWith(m_Arguments[i].c_str(), "-"); ++i)
        values.push_back(m_Arguments[i]);
    return values;
}

// An empty result can mean an absent switch or one without a value; Has tells them apart.
std::string CommandLineArguments::GetFirstValue(const char* name) const
{
    const int found = Find(name);
    if (found < 0 || size_t(found) + 1 >= m_Arguments.size() || BeginsWith(m_Arguments[found + 1].c_str(), "-"))
        return std::string();
    return m_Arguments[found + 1];
}

// The value is matched with exact case, unlike the switch name. On false, type is left unwritten,
// so callers must test the result before reading it.
bool CommandLineArguments::GetStackTraceLogType(StackTraceLogType& type) const
{
    if (!Has("stackTraceLogType"))
        return false;
    const std::string value = GetFirstValue("stackTraceLogType");
    if (value == "None")
        type = kStackTraceLogNone;
    else if (value == "ScriptOnly")
        type = kStackTraceLogScriptOnly;
    else if (value == "Full")
        type = kStackTraceLogFull;
    else
        return false;
    return true;
}

void ParseCommandLine(int argc, const char* const* argv)
{
    CommandLineArguments& arguments = GetProcessCommandLine();
    arguments.Parse(argc, argv);
    StackTraceLogType type;
    if (arguments.GetStackTraceLogType(type))
        SetStackTraceTypeForAll(type);
}

bool HasCommandLineArgument(const char* name) { return GetProcessCommandLine().Has(name); }
std::vector<std::string> GetCommandLineValues(const char* name) { return GetProcessCommandLine().GetValues(name); }
std::string GetFirstCommandLineValue(const char* name) { return GetProcessCommandLine().GetFirstValue(name); }
bool IsBatchMode() { return GetProcessCommandLine().IsBatchMode(); }
void SetBatchMode(bool batchMode) { GetProcessCommandLine().SetBatchMode(batchMode); }
bool IsInteractiveSession() { return GetProcessCommandLine().IsInteractiveSession(); }
