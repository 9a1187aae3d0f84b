// The by-name method cache: found once per class and name, misses included,
// names compared as well as hashed.
#include <gtest/gtest.h>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/LazyScriptCache.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/math/MurmurHash.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"

namespace
{
// The cache is static state shared by every test in the process, so the fixture empties it before
// and after each one. Entry counts therefore start from zero, and no method found in one test is
// left for the next.
class LazyScriptCacheTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        LazyScriptCache::Clear();
    }
    void TearDown() override
    {
        LazyScriptCache::Clear();
        ScriptingTest::TearDown();
    }
};
} // namespace

TEST_F(LazyScriptCacheTest, AMethodIsFoundOnceAndAMissIsRemembered)
{
    ScriptingClassPtr mover = TestClass("", "Mover");
    ScriptingMethodPtr add = LazyScriptCache::FindMethod(mover, "Add");
    ASSERT_NE(add, nullptr);
    // The by-name lookup gives the same method as a direct search with any parameter count (-1)
    // and instance methods only.
    EXPECT_EQ(add, FindManagedMethodWithFlags(mover, "Add", -1, kMethodSearchInstanceOnly));
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 1u);
    EXPECT_EQ(LazyScriptCache::FindMethod(mover, "Add"), add);
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 1u);

    EXPECT_EQ(LazyScriptCache::FindMethod(mover, "NoSuchMethod"), nullptr);
    EXPECT_EQ(LazyScriptCache::FindMethod(mover, "NoSuchMethod"), nullptr);
    // Two entries: the hit for Add and one for the missing name. The second request for
    // NoSuchMethod added nothing.
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 2u);
    // Keyed by class: another class gets its own entry.
    EXPECT_EQ(LazyScriptCache::FindMethod(TestClass("", "Receiver"), "Add"), nullptr);
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 3u);
    // A null class gives null rather than failing.
    EXPECT_EQ(LazyScriptCache::FindMethod(nullptr, "Add"), nullptr);
}

TEST_F(LazyScriptCacheTest, BaseClassMethodsAreFoundNearestFirst)
{
    ScriptingClassPtr derived = TestClass("TestScripts", "Derived");
    ScriptingMethodPtr take = LazyScriptCache::FindMethod(derived, "Take");
    // Derived declares a Take with two parameters and Base one with a single parameter. A lookup
    // by name alone can't tell them apart, so the class nearest the start of the walk decides.
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(GetManagedMethodClass(take), derived);
}

TEST(LazyScriptCacheHash, NamesHashWithTheTableSeed)
{
    // The length 6 leaves out the terminating zero. Changing the seed or the hashed length breaks
    // this equality.
    EXPECT_EQ(LazyScriptCache::HashName("Update"), MurmurHash2("Update", 6, 0xD00DD00Du));
    EXPECT_NE(LazyScriptCache::HashName("Update"), LazyScriptCache::HashName("update"));
}

TEST_F(LazyScriptCacheTest, TheEngineResetEventEmptiesTheCache)
{
    ScriptingClassPtr mover = TestClass("", "Mover");
    ASSERT_NE(LazyScriptCache::FindMethod(mover, "Add"), nullptr);
    LazyScriptCache::FindMethod(mover, "NoSuchMethod");
    ASSERT_EQ(LazyScriptCache::GetEntryCount(), 2u);
    // Invoking the callback directly stands in for the engine's reset. Both the found method and
    // the remembered miss go, so the count falls from 2 to 0.
    GetGlobalCallbacks().registeredNeverInvoked1.Invoke();
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 0u);
    // Still usable after the reset.
    EXPECT_NE(LazyScriptCache::FindMethod(mover, "Add"), nullptr);
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 1u);
}
