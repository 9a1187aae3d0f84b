// Scripting start-up as the player runs it, and the internal-call list.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Trevix/Runtime.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"

TEST(ScriptingStartup, StartsTheRuntimeWithTheLaunchArgumentsAndBindsEveryInternalCall)
{
    ASSERT_TRUE(ScriptingStartedForTests());
    EXPECT_TRUE(IsScriptingInitialized());
    ASSERT_NE(GetManagedDomain(), nullptr);
    EXPECT_EQ(trx::GetDomain()->name, "Trevix Root Domain");
    ASSERT_EQ(trx::GetCommandLineCount(), 1);
    EXPECT_EQ(trx::GetCommandLineArgument(0), "");
    EXPECT_EQ(trx::GetDataFolder(), ScriptingDataFolderForTests());
    EXPECT_EQ(trx::GetMetadataCheckAtStart(), trx::MetadataCheck::kMatch);

    // Wrappers resolve with the parameter list; the list registers without one.
    ASSERT_GT(GetInternalCallRegistrationCount(), 0);
    // Each listed name is looked up again with "()" added, which shows that the parameter list
    // does not have to match the registration. The call after the loop does the same with a real
    // parameter list.
    for (int i = 0; i < GetInternalCallRegistrationCount(); ++i)
    {
        const std::string name = GetInternalCallRegistrationName(i);
        EXPECT_EQ(name.find('('), std::string::npos) << name;
        EXPECT_NE(ResolveManagedInternalCall((name + "()").c_str()), nullptr) << name;
    }
    EXPECT_NE(ResolveManagedInternalCall("NorvaEngine.DebugLogHandler::Internal_LogException(System.Exception,NorvaEngine.Object)"), nullptr);
    // An index equal to the count is one past the last entry and gives null instead of reading
    // beyond the list.
    EXPECT_EQ(GetInternalCallRegistrationName(GetInternalCallRegistrationCount()), nullptr);
}

// A second start reports success but ignores its arguments: the domain pointer is unchanged and
// the data folder is still the first one, not "/elsewhere".
TEST(ScriptingStartup, StartingAgainKeepsTheRunningRuntime)
{
    trx::Domain* domain = GetManagedDomain();
    static const char* const kArguments[] = {""};
    EXPECT_TRUE(InitializeScripting("/elsewhere", "/elsewhere", 1, kArguments));
    EXPECT_EQ(GetManagedDomain(), domain);
    EXPECT_EQ(trx::GetDataFolder(), ScriptingDataFolderForTests());
}
