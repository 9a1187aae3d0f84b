/*
 * Registers three holders in one table, each with its own creation mode, then runs the table's
 * init and cleanup passes and counts live objects through a static counter. The objects appear at
 * registration, at the init pass and at the first Get, and one cleanup pass frees them all.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/camera/StaticObjectHolder.h"

namespace
{
struct Singleton
{
    static int s_Alive;
    alignas(16) int value = 7;
    Singleton() { ++s_Alive; }
    ~Singleton() { --s_Alive; }
};
int Singleton::s_Alive = 0;
} // namespace

TEST(StaticObjectHolder, EachModeMakesItsObjectAtItsTimeAndCleanupFreesIt)
{
    auto table = std::make_unique<InitCleanupTable>();
    StaticObjectHolder<Singleton> now(kMemRenderer, 16), startup(kMemRenderer, 16), firstUse(kMemRenderer, 16);
    now.Register("Camera", "an object name far longer than thirty-one characters", kStaticObjectCreateNow, 0, *table);
    startup.Register("Lighting", nullptr, kStaticObjectCreateAtStartup, 0, *table);
    firstUse.Register("", "", kStaticObjectCreateOnFirstUse, 0, *table);
    EXPECT_STREQ(now.areaName, "Camera");
    // The name is cut to its first 31 characters, the last being the space after "than"; a null
    // name is stored as an empty string.
    EXPECT_STREQ(now.objectName, "an object name far longer than ");
    EXPECT_STREQ(startup.objectName, "");
    EXPECT_EQ(table->GetCount(), 3);

    EXPECT_NE(now.object, nullptr);
    EXPECT_EQ(startup.object, nullptr);
    table->RunInitEntries();
    ASSERT_NE(startup.object, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(startup.object) % 16, 0u);
    EXPECT_EQ(firstUse.object, nullptr);
    EXPECT_EQ(firstUse.Get().value, 7);
    EXPECT_EQ(Singleton::s_Alive, 3);

    table->RunCleanupEntries();
    EXPECT_EQ(now.object, nullptr);
    EXPECT_EQ(startup.object, nullptr);
    EXPECT_EQ(firstUse.object, nullptr);
    EXPECT_EQ(Singleton::s_Alive, 0);
}
