/*
 * Checks command line parsing on short argument lists: switches matched by name, the values that
 * follow them, one option with fixed spellings, and the batch mode flag held for the whole
 * process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/core/utility/CommandLine.h"

namespace
{
// The pointer array is gone when this returns, so the result must not refer to it; the string
// literals live on.
CommandLineArguments Parse(std::vector<const char*> arguments)
{
    CommandLineArguments commandLine;
    commandLine.Parse(static_cast<int>(arguments.size()), arguments.data());
    return commandLine;
}
}

TEST(CommandLine, SwitchesIgnoreAsciiCase)
{
    const CommandLineArguments commandLine = Parse({"player", "-BatchMode", "-AUTOMATED"});
    EXPECT_TRUE(commandLine.Has("batchmode"));
    EXPECT_TRUE(commandLine.IsBatchMode());
    EXPECT_TRUE(commandLine.IsAutomated());
    EXPECT_FALSE(commandLine.IsInteractiveSession());
    // The leading program name has no dash and is no switch, and a name must match in full, so
    // "batch" does not find "-BatchMode".
    EXPECT_FALSE(commandLine.Has("player"));
    EXPECT_FALSE(commandLine.Has("batch"));

    const CommandLineArguments plain = Parse({"player", "-runEditorTests"});
    EXPECT_FALSE(plain.IsBatchMode());
    EXPECT_TRUE(plain.IsRunningTests());
    EXPECT_TRUE(plain.IsInteractiveSession());
}

TEST(CommandLine, ValuesFollowTheFirstMatchUpToTheNextSwitch)
{
    // "-a" occurs twice and only the first counts, so w is never returned.
    const CommandLineArguments commandLine = Parse({"player", "-a", "x", "y", "-b", "z", "-a", "w"});
    const struct
    {
        const char* name;
        std::vector<std::string> values;
        const char* first;
    } cases[] = {{"a", {"x", "y"}, "x"}, {"b", {"z"}, "z"}, {"c", {}, ""}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(commandLine.GetValues(c.name), c.values) << c.name;
        EXPECT_EQ(commandLine.GetFirstValue(c.name), c.first) << c.name;
    }
    EXPECT_EQ(Parse({"player", "-a", "-b"}).GetFirstValue("a"), "");
}

TEST(CommandLine, StackTraceLogTypeIsExactCase)
{
    const struct
    {
        const char* value;
        bool selected;
        StackTraceLogType type;
    } cases[] = {{"None", true, kStackTraceLogNone}, {"ScriptOnly", true, kStackTraceLogScriptOnly}, {"Full", true, kStackTraceLogFull},
                 {"full", false, kStackTraceLogNone}, {"-x", false, kStackTraceLogNone}};
    for (const auto& c : cases)
    {
        // Preset so that a refused value can be seen to leave the caller's variable untouched.
        // "-x" is refused because it reads as the next switch.
        StackTraceLogType type = kStackTraceLogScriptOnly;
        const bool selected = Parse({"player", "-stackTraceLogType", c.value}).GetStackTraceLogType(type);
        EXPECT_EQ(selected, c.selected) << c.value;
        if (c.selected)
            EXPECT_EQ(type, c.type) << c.value;
        else
            EXPECT_EQ(type, kStackTraceLogScriptOnly) << c.value;
    }
}

TEST(CommandLine, ProcessStoreBatchModeCanBeSet)
{
    // The flag is shared by the process, so it is put back for later tests. The checks are EXPECT
    // and not ASSERT, so a failure still reaches the restoring line.
    const bool saved = IsBatchMode();
    SetBatchMode(true);
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsInteractiveSession());
    SetBatchMode(saved);
}
