#include <gtest/gtest.h>

#include <string>

#include "Platform/Trevix/InternalCalls.h"
#include "Platform/Trevix/ScriptingApi.h"

namespace
{
int FirstBody() { return 1; }
int SecondBody() { return 2; }
} // namespace

TEST(TrxInternalCalls, LookupWithParameterListFallsBackToRegisteredName)
{
    RegisterInternalCall("NorvaEngine.TestBehaviour::get_enabled", reinterpret_cast<ManagedInternalCall>(&FirstBody));
    EXPECT_EQ(ResolveManagedInternalCall("NorvaEngine.TestBehaviour::get_enabled()"), reinterpret_cast<ManagedInternalCall>(&FirstBody));
    EXPECT_EQ(ResolveManagedInternalCall("NorvaEngine.TestBehaviour::get_enabled"), reinterpret_cast<ManagedInternalCall>(&FirstBody));
    // Cut at the first "(" only, and compared byte by byte.
    EXPECT_EQ(ResolveManagedInternalCall("NorvaEngine.TestBehaviour::get_enabled(a(b))"), reinterpret_cast<ManagedInternalCall>(&FirstBody));
    EXPECT_EQ(ResolveManagedInternalCall("NorvaEngine.TestBehaviour::get_Enabled()"), nullptr);
    // No "(" and not registered: no answer.
    EXPECT_EQ(ResolveManagedInternalCall("NorvaEngine.TestBehaviour::get_enable"), nullptr);
    EXPECT_EQ(ResolveManagedInternalCall(""), nullptr);
}

TEST(TrxInternalCalls, RegisteringTwiceKeepsTheSecond)
{
    // A name of its own per run, so a repeated run starts from an absent name.
    static int run = 0;
    const std::string name = "NorvaEngine.TestTwice::Call" + std::to_string(run++);
    const size_t before = trx::GetInternalCallCount();
    RegisterInternalCall(name.c_str(), &FirstBody);
    RegisterInternalCall(name.c_str(), &SecondBody);
    EXPECT_EQ(ResolveManagedInternalCall((name + "(System.Int32)").c_str()), reinterpret_cast<ManagedInternalCall>(&SecondBody));
    EXPECT_EQ(trx::GetInternalCallCount(), before + 1);
}
