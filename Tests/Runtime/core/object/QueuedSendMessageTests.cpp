/*
 * Sends queued messages to game objects found by name, with a fake scripting host in place of a
 * real one. The fixture installs a seam that turns arguments into fake values and records each
 * call, plus a console hook that gathers printed lines. Tests queue requests, run a delivery, then
 * compare the recorded calls, the console text and the count still queued. The records are globals
 * because the captureless lambdas and the hook function have no object to hold them, so SetUp
 * empties them before each test.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/QueuedSendMessage.h"
#include "Tests/Runtime/core/object/ComponentTestClasses.h"

namespace
{
// Managed values of the fake scripting host.
struct FakeValue
{
    int kind = 0;
    int32_t intValue = 0;
    std::string text;
    std::vector<FakeValue*> elements;
};

struct FakeCall
{
    std::string target;
    std::string method;
    FakeValue* argument;
};

// A deque, since emplace_back leaves pointers to its earlier elements valid. Converted arguments,
// array slots and recorded calls point into it until the next SetUp clears it; growth of a vector
// could leave them dangling.
std::deque<FakeValue> g_Values;
std::vector<FakeCall> g_QueuedCalls;
std::vector<std::string> g_Console;
bool g_QueueAnotherWhileDelivering = false;

FakeValue* NewValue(int kind)
{
    g_Values.emplace_back();
    g_Values.back().kind = kind;
    return &g_Values.back();
}

ScriptingObjectPtr ToManaged(FakeValue* value) { return reinterpret_cast<ScriptingObjectPtr>(value); }
FakeValue* FromManaged(ScriptingObjectPtr value) { return reinterpret_cast<FakeValue*>(value); }

// Filled by position, so the lambdas must stay in the order of the seam's members.
const SendMessageScriptingSeam kSendMessageFakeSeam = {
    [](int32_t value) {
        FakeValue* boxed = NewValue(SendMessageArgument::kInt);
        boxed->intValue = value;
        return ToManaged(boxed);
    },
    [](float) { return ToManaged(NewValue(SendMessageArgument::kFloat)); },
    [](const char* text, int32_t length) {
        FakeValue* string = NewValue(SendMessageArgument::kString);
        // Copies exactly length bytes, so the text need not end in a terminator.
        string->text.assign(text, static_cast<size_t>(length));
        return ToManaged(string);
    },
    [](int32_t length) {
        FakeValue* array = NewValue(SendMessageArgument::kArray);
        // Slots start as null, so an element that is never stored reads the same as one that
        // converted to null.
        array->elements.resize(static_cast<size_t>(length), nullptr);
        return ToManaged(array);
    },
    [](ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value) { FromManaged(array)->elements[static_cast<size_t>(index)] = FromManaged(value); },
    [](GameObject& target, const char* method, ScriptingObjectPtr argument) {
        // Recorded before the result is chosen, so a call to "Unknown" is in the list even though
        // it reports no receiver.
        g_QueuedCalls.push_back({target.GetName(), method, FromManaged(argument)});
        if (g_QueueAnotherWhileDelivering)
        {
            // Lowered before queueing so that raising it once yields one extra request; left up,
            // delivering "Again" would queue yet another.
            g_QueueAnotherWhileDelivering = false;
            QueueSendMessage(target.GetName(), "Again", SendMessageArgument());
        }
        return std::string(method) != "Unknown";
    },
};

bool RecordConsole(int, const char* format, va_list arguments)
{
    char buffer[512];
    // Keeps at most 511 characters of a message plus the terminator; longer ones are cut.
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    g_Console.push_back(buffer);
    return false;
}

class QueuedSendMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Values.clear();
        g_QueuedCalls.clear();
        g_Console.clear();
        SetSendMessageScriptingSeam(&kSendMessageFakeSeam);
        m_PreviousHook = GetConsolePrintHook();
        SetConsolePrintHook(&RecordConsole);
    }
    void TearDown() override
    {
        SetConsolePrintHook(m_PreviousHook);
        SetSendMessageScriptingSeam(nullptr);
    }

    TestScene scene;

private:
    ConsolePrintHook m_PreviousHook = nullptr;
};

// The integer counts as a level of its own: 1 gives a bare 7, 3 gives [[7]].
SendMessageArgument NestedArgument(int levels)
{
    SendMessageArgument argument;
    argument.kind = SendMessageArgument::kInt;
    argument.intValue = 7;
    for (int level = 1; level < levels; ++level)
    {
        SendMessageArgument array;
        array.kind = SendMessageArgument::kArray;
        array.elements.push_back(argument);
        argument = array;
    }
    return argument;
}

TEST_F(QueuedSendMessageTest, ArgumentsNestDeeperThanTenLevelsConvertToNull)
{
    struct Case
    {
        int levels;
        bool innermostReached;
    };
    // With 10 levels, nine arrays wrap the 7, which sits on the tenth level and survives. With 11,
    // all ten arrays still convert and just the integer inside the last one becomes null.
    for (const Case& c : {Case{10, true}, Case{11, false}})
    {
        SCOPED_TRACE(c.levels);
        FakeValue* value = FromManaged(ConvertSendMessageArgument(NestedArgument(c.levels)));
        for (int level = 1; level < c.levels; ++level)
        {
            ASSERT_NE(value, nullptr);
            ASSERT_EQ(value->kind, SendMessageArgument::kArray);
            value = value->elements[0];
        }
        if (c.innermostReached)
        {
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->intValue, 7);
        }
        else
        {
            EXPECT_EQ(value, nullptr);
        }
    }
}

TEST_F(QueuedSendMessageTest, DeliveryReachesNamedGameObjectsAndReportsTheRest)
{
    scene.Add("Receiver");
    SendMessageArgument text;
    text.kind = SendMessageArgument::kString;
    text.text = "hello";
    QueueSendMessage("Receiver", "Greet", text);
    QueueSendMessage("Nobody", "Greet", text);
    QueueSendMessage("Receiver", "Unknown", SendMessageArgument());

    DeliverQueuedSendMessages();

    // Three requests were queued, but "Nobody" fails the name lookup and so never reaches the
    // seam.
    ASSERT_EQ(g_QueuedCalls.size(), 2u);
    EXPECT_EQ(g_QueuedCalls[0].target, "Receiver");
    EXPECT_EQ(g_QueuedCalls[0].method, "Greet");
    ASSERT_NE(g_QueuedCalls[0].argument, nullptr);
    EXPECT_EQ(g_QueuedCalls[0].argument->text, "hello");
    EXPECT_EQ(g_QueuedCalls[1].argument, nullptr);
    EXPECT_EQ(g_Console, (std::vector<std::string>{"SendMessage: object Nobody not found!\n",
                                                   "SendMessage: object Receiver does not have receiver for function Unknown!\n"}));
    EXPECT_EQ(GetQueuedSendMessageCount(), 0u);
}

TEST_F(QueuedSendMessageTest, RequestQueuedDuringDeliveryWaitsForTheNextOne)
{
    scene.Add("Receiver");
    g_QueueAnotherWhileDelivering = true;
    QueueSendMessage("Receiver", "First", SendMessageArgument());

    DeliverQueuedSendMessages();
    ASSERT_EQ(g_QueuedCalls.size(), 1u);
    // "Again" was queued while "First" was being delivered, so it stays for the second delivery.
    EXPECT_EQ(GetQueuedSendMessageCount(), 1u);

    DeliverQueuedSendMessages();
    ASSERT_EQ(g_QueuedCalls.size(), 2u);
    EXPECT_EQ(g_QueuedCalls[1].method, "Again");
}
}
