/*
 * Checks the table that runs init callbacks by ascending key and cleanup callbacks in reverse, and
 * the lazily created objects that register with it. Each test gets its own table, while the call
 * log and the construction counters are static because plain function callbacks and constructors
 * have to reach them. Tests therefore reset them before use.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/LazyStaticObject.h"

namespace
{
// A fresh table per test, so the process-wide one is left alone.
struct InitCleanupFixture : testing::Test
{
    std::unique_ptr<InitCleanupTable> table = std::make_unique<InitCleanupTable>();
    static std::vector<int> s_Calls;
    void SetUp() override { s_Calls.clear(); }
};
std::vector<int> InitCleanupFixture::s_Calls;

struct Record
{
    int key;
};

void RecordInit(void* owner) { InitCleanupFixture::s_Calls.push_back(static_cast<Record*>(owner)->key); }
// Offset so that cleanup calls can be told from init calls: key 5 logs 5 on init and -105 on
// cleanup, and key -1 logs -99.
void RecordCleanup(void* owner) { InitCleanupFixture::s_Calls.push_back(-100 - static_cast<Record*>(owner)->key); }

struct Counted
{
    static int s_Constructed;
    static int s_Destroyed;
    int value = 7;
    Counted() { ++s_Constructed; }
    ~Counted() { ++s_Destroyed; }
};
int Counted::s_Constructed = 0;
int Counted::s_Destroyed = 0;
}

TEST_F(InitCleanupFixture, InitRunsAscendingAndCleanupRunsBackwards)
{
    // The table is given the addresses of these records, so they must live until the last pass has
    // run.
    Record five{5}, minusOne{-1}, three{3};
    table->Add(RecordInit, RecordCleanup, 5, &five);
    table->Add(RecordInit, RecordCleanup, -1, &minusOne);
    table->Add(RecordInit, RecordCleanup, 3, &three);
    // An entry without callbacks is accepted and leaves no trace in either pass.
    table->Add(nullptr, nullptr, 0, nullptr);

    table->RunInitEntries();
    EXPECT_EQ(s_Calls, (std::vector<int>{-1, 3, 5}));
    s_Calls.clear();
    table->RunInitEntries();
    EXPECT_TRUE(s_Calls.empty()) << "a second pass runs only new entries";

    table->RunCleanupEntries();
    // Keys run 5, 3, -1 here, the reverse of the init order.
    EXPECT_EQ(s_Calls, (std::vector<int>{-105, -103, -99}));
}

namespace
{
// Lets the plain callback reach the table under test. It is set for one test and cleared at its
// end, because the table dies with the fixture.
InitCleanupTable* g_TableUnderTest = nullptr;
Record g_Late{42};
void RegisterAnother(void*)
{
    InitCleanupFixture::s_Calls.push_back(1);
    g_TableUnderTest->Add(RecordInit, nullptr, -50, &g_Late);
}
}

TEST_F(InitCleanupFixture, EntryRegisteredDuringInitRunsInTheSamePass)
{
    g_TableUnderTest = table.get();
    Record two{2};
    table->Add(RegisterAnother, nullptr, 1, nullptr);
    table->Add(RecordInit, nullptr, 2, &two);
    table->RunInitEntries();
    // The late entry runs after the sorted ones even though its key is lower.
    EXPECT_EQ(s_Calls, (std::vector<int>{1, 2, 42}));
    g_TableUnderTest = nullptr;
}

TEST_F(InitCleanupFixture, FullTableIsFatalWithAMessage)
{
    // The statement runs in a child process, so the entries added there never reach this process's
    // table. Its loop uses <= to add one entry more than fits, and that last Add must end the
    // process with code 255.
    EXPECT_EXIT(
        {
            for (int i = 0; i <= InitCleanupTable::kMaxEntries; ++i)
                table->Add(nullptr, nullptr, 0, nullptr);
        },
        testing::ExitedWithCode(255), "^   [^ ].*init/cleanup table is full");
    // The table here is still empty, so exactly the maximum fits without an error.
    for (int i = 0; i < InitCleanupTable::kMaxEntries; ++i)
        table->Add(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(table->GetCount(), 400);
}

TEST_F(InitCleanupFixture, LazyObjectCreatedEarlyIsNotCreatedAgain)
{
    // The counters are static and still hold what other tests left in them.
    Counted::s_Constructed = Counted::s_Destroyed = 0;
    LazyStatic<Counted> holder("A holder name well over thirty-one characters", "Tests", kMemUtility, 16, LazyStaticObject::kCreateAtInit, 0, *table);
    // The name is cut to 31 characters.
    EXPECT_STREQ(holder.GetName(), "A holder name well over thirty-");
    EXPECT_FALSE(holder.Exists());

    // Asking for the object before the init pass creates it at once. The pass must then find it
    // and not construct a second one, which would replace the pointer already handed out.
    Counted* early = holder.Get();
    ASSERT_NE(early, nullptr);
    table->RunInitEntries();
    EXPECT_EQ(Counted::s_Constructed, 1);
    EXPECT_EQ(holder.Get(), early);

    table->RunCleanupEntries();
    EXPECT_EQ(Counted::s_Destroyed, 1);
    EXPECT_FALSE(holder.Exists());
}

TEST_F(InitCleanupFixture, LazyObjectModes)
{
    Counted::s_Constructed = Counted::s_Destroyed = 0;
    LazyStatic<Counted> now("Now", "Tests", kMemUtility, 16, LazyStaticObject::kCreateNow, 0, *table);
    LazyStatic<Counted> atInit("AtInit", "Tests", kMemUtility, 16, LazyStaticObject::kCreateAtInit, 0, *table);
    EXPECT_TRUE(now.Exists());
    EXPECT_FALSE(atInit.Exists());
    table->RunInitEntries();
    EXPECT_TRUE(atInit.Exists());
    EXPECT_EQ(atInit->value, 7);
    // One construction each: the init pass created the second holder's object and left the first,
    // made in its holder's constructor, alone.
    EXPECT_EQ(Counted::s_Constructed, 2);
    // Cleanup destroys both objects, whichever way they were created.
    table->RunCleanupEntries();
    EXPECT_EQ(Counted::s_Destroyed, 2);
}
