/*
 * Checks which callbacks a CallbackArray runs, in what order, and how it copes with being changed
 * while it is being walked. The plain callbacks append a letter to g_Calls, so the expected
 * strings are call sequences. Callbacks that edit the array reach it through g_Array, which the
 * fixture points at its own array for the length of a test. The last two tests cover the variant
 * with arguments and the global callback lists.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/core/object/CallbackArray.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Shared by all callbacks here, so it has to be cleared before a sequence is compared. Invoked
// does that.
std::string g_Calls;
// Plain function pointers carry no state, so RemoveSelf, RemoveA and RegisterC find the array
// under test through this pointer. It is null outside a test.
CallbackArray* g_Array = nullptr;

void CallA() { g_Calls += "A"; }
void CallB() { g_Calls += "B"; }
void CallC() { g_Calls += "C"; }
void CallTagged(void* userData) { g_Calls += *static_cast<const char*>(userData); }

void RemoveSelf()
{
    g_Calls += "R";
    g_Array->Unregister(RemoveSelf);
}

void RemoveA()
{
    g_Calls += "X";
    g_Array->Unregister(CallA);
}

void RegisterC()
{
    g_Calls += "+";
    g_Array->Register(CallC);
}

class CallbackArrayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        g_Array = &array;
    }
    void TearDown() override { g_Array = nullptr; }

    std::string Invoked()
    {
        g_Calls.clear();
        array.Invoke();
        return g_Calls;
    }

    CallbackArray array;
};
}

TEST_F(CallbackArrayTest, The65thRegistrationIsRefusedWithAnError)
{
    LogCapture capture;
    // The same function may fill every slot: registering does not look for duplicates.
    for (uint32_t i = 0; i < CallbackArray::kMaxCallback; ++i)
        EXPECT_TRUE(array.Register(CallA));
    EXPECT_TRUE(capture.Messages().empty());

    EXPECT_FALSE(array.Register(CallB));
    EXPECT_EQ(capture.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(array.GetCount(), 64u);
    EXPECT_EQ(Invoked(), std::string(64, 'A'));
}

TEST_F(CallbackArrayTest, UnregisterKeepsTheOrderOfTheRest)
{
    array.Register(CallA);
    array.Register(CallB);
    array.Register(CallC);
    array.Unregister(CallB);
    EXPECT_EQ(Invoked(), "AC");

    array.Unregister(CallB); // no longer there: nothing changes
    EXPECT_EQ(Invoked(), "AC");
}

TEST_F(CallbackArrayTest, PlainCallbackRegisteredTwiceRunsTwiceAndLeavesOneAtATime)
{
    array.Register(CallA);
    array.Register(CallB);
    array.Register(CallA);
    EXPECT_EQ(Invoked(), "ABA");
    // Removes the first match only, so "ABA" becomes "BA" and the later registration stays.
    array.Unregister(CallA);
    EXPECT_EQ(Invoked(), "BA");
}

TEST_F(CallbackArrayTest, UserDataSelectsTheEntryToUnregister)
{
    char x = 'x', y = 'y';
    array.Register(CallTagged, &x);
    array.Register(CallTagged, &y);
    // The three-argument form with a null plain callback adds the same kind of entry as the two
    // calls above.
    array.Register(nullptr, CallTagged, &x);
    EXPECT_EQ(Invoked(), "xyx");

    array.Unregister(CallTagged, &y);
    EXPECT_EQ(Invoked(), "xx");
    char z = 'z';
    // Function and user data must both match. No entry was registered with &z, so nothing is
    // removed.
    array.Unregister(CallTagged, &z);
    EXPECT_EQ(Invoked(), "xx");
}

TEST_F(CallbackArrayTest, RemovalDuringInvokeSkipsNothing)
{
    struct Case { void (*middle)(); const char* first; const char* second; };
    const Case cases[] = {
        {RemoveSelf, "ARC", "AC"}, // the entry that moves into the freed slot still runs
        {RemoveA, "AXC", "XC"},    // an entry before the walk's position: nothing runs twice
    };
    for (const Case& c : cases)
    {
        array.Clear();
        array.Register(CallA);
        array.Register(c.middle);
        array.Register(CallC);
        EXPECT_EQ(Invoked(), c.first);
        EXPECT_EQ(Invoked(), c.second);
    }
}

TEST_F(CallbackArrayTest, CallbackRegisteredDuringInvokeRunsInTheSameWalk)
{
    array.Register(RegisterC);
    // The walk notices entries added behind its position. A second Invoke would register CallC
    // once more, so the test invokes only once.
    EXPECT_EQ(Invoked(), "+C");
    EXPECT_EQ(array.GetCount(), 2u);
}

TEST_F(CallbackArrayTest, RegistrationWithoutAFunctionIsRefused)
{
    LogCapture capture;
    EXPECT_FALSE(array.Register(nullptr, nullptr, nullptr));
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(capture.Messages().size(), 1u);
}

TEST(CallbackArray, TypedVariantPassesArgumentsAfterUserData)
{
    // Static because a lambda passed as a plain function pointer cannot capture. Clearing it keeps
    // a repeated run of the test correct.
    static std::string seen;
    seen.clear();
    CallbackArrayWith<int, const char*> typed;
    typed.Register([](int n, const char* s) { seen += std::to_string(n) + s + ";"; });
    int tag = 7;
    typed.Register([](void* userData, int n, const char* s) {
        seen += std::to_string(*static_cast<int*>(userData)) + ":" + std::to_string(n) + s + ";";
    }, &tag);
    typed.Invoke(3, "x");
    EXPECT_EQ(seen, "3x;7:3x;");
}

TEST(GlobalCallbacks, ClearEmptiesEveryList)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_EQ(&callbacks, &GetGlobalCallbacks());
    // Work on a copy so registrations of the running engine stay untouched.
    static GlobalCallbacks saved;
    // The checks below are EXPECTs, which do not leave the test, so the copy is always put back at
    // the end.
    saved = callbacks;
    callbacks.sceneLoaded.Register([](int32_t, AwakeAfterLoadQueue&, int32_t) {});
    callbacks.graphicsDeviceEvent.Register([](int) {});
    ClearGlobalCallbacks();
    EXPECT_EQ(callbacks.sceneLoaded.GetCount(), 0u);
    EXPECT_EQ(callbacks.graphicsDeviceEvent.GetCount(), 0u);
    callbacks = saved;
}
