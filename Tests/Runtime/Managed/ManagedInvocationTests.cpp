// Calling managed methods from native code: lookups, the call record, and
// how managed exceptions and stack traces reach the log.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Keeps whole entries (traces, instance IDs), which LogCapture does not.
class EntryCapture
{
public:
    // The member initialiser installs Record and keeps the observer it replaces, and the body then
    // drops entries left by an earlier capture. The entries are static, so two live captures would
    // share one list.
    EntryCapture() : m_Previous(SetLogEntryObserver(&Record)) { s_Entries.clear(); }
    // Puts back the observer found at construction, so captures must end in the reverse order of
    // their creation. Locals declared in one scope do that by themselves.
    ~EntryCapture() { SetLogEntryObserver(m_Previous); }
    const std::vector<LogEntry>& Entries() const { return s_Entries; }

private:
    // Static because the observer is installed as a plain function and gets no object. It stores a
    // copy first and then passes the entry on, if Chain has named an observer to receive it.
    static void Record(const LogEntry& entry)
    {
        s_Entries.push_back(entry);
        if (s_Chained != nullptr)
            s_Chained(entry);
    }
    static inline std::vector<LogEntry> s_Entries;
    // Null until Chain is called; without that call, the observer installed earlier sees nothing
    // while this one is in place.
    static inline LogEntryObserver s_Chained = nullptr;
    LogEntryObserver m_Previous;

public:
    // LogCapture keeps the console quiet; it observes behind this one.
    void Chain() { s_Chained = m_Previous; }
};

ScriptingMethodPtr ThrowerMethod(const char* name)
{
    // The count of -1 accepts a method with any number of parameters, so a name is enough here.
    return FindManagedMethod(TestClass("TestScripts", "Thrower"), name, -1);
}

trx::Object* NewMover()
{
    return NewManagedObject(TestClass("", "Mover"));
}
} // namespace

TEST_F(ScriptingTest, NestedClassesAreFoundOuterFirstAndOnlyRequireReports)
{
    // A slash separates the outer class from the nested one, and the class found reports only its
    // own name, without the outer part.
    ScriptingClassPtr inner = TestClass("TestScripts", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(GetManagedClassName(inner), "Inner");
    LogCapture log;
    // Plain lookups stay silent whether the inner or the outer part is missing. Callers that probe
    // for optional classes can rely on an empty log.
    EXPECT_EQ(TestClass("TestScripts", "Outer/Missing"), nullptr);
    EXPECT_EQ(TestClass("TestScripts", "Missing/Inner"), nullptr);
    EXPECT_TRUE(log.Messages().empty());
    // The Require forms return null just like the plain ones, but each failure also writes one
    // error naming the assembly, namespace and class.
    EXPECT_EQ(RequireManagedClass("TestScripts.dll", "TestScripts", "Outer/Missing"), nullptr);
    EXPECT_EQ(RequireManagedMethod("TestScripts.dll", "TestScripts", "Thrower", "Nope"), nullptr);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0].message, "Unable to find type [TestScripts.dll]TestScripts.Outer/Missing");
    EXPECT_EQ(log.Messages()[1].message, "Unable to find method Nope in [TestScripts.dll]TestScripts.Thrower");
    EXPECT_EQ(log.Messages()[1].mode, kLogModeError);
}

TEST_F(ScriptingTest, MethodSearchTakesCountAndFlagsThenTheParent)
{
    ScriptingClassPtr base = TestClass("TestScripts", "Base");
    ScriptingClassPtr derived = TestClass("TestScripts", "Derived");
    struct Case
    {
        ScriptingClassPtr klass;
        const char* name;
        // Parameters wanted; -1 matches any number.
        int32_t count;
        int32_t flags;
        ScriptingClassPtr foundIn; // null: not found
        int parameters;
    };
    // Take has two parameters in Derived and one in Base. Asking for 1 passes over Derived's and
    // reaches Base's, while -1 stops at Derived's. Starting at Base never looks down, so 2 finds
    // nothing there. Shared is an instance method in Derived and a static one in Base, so the flag
    // decides which class answers, and limiting the search to Derived leaves no static one.
    const Case cases[] = {
        {derived, "Take", 1, 0, base, 1},
        {derived, "Take", 2, 0, derived, 2},
        {derived, "Take", -1, 0, derived, 2},
        {base, "Take", 2, 0, nullptr, 0},
        {derived, "Take", -1, kMethodSearchNoParameters, nullptr, 0},
        {derived, "Shared", -1, kMethodSearchInstanceOnly, derived, 0},
        {derived, "Shared", -1, kMethodSearchStaticOnly, base, 0},
        {derived, "Shared", -1, kMethodSearchStaticOnly | kMethodSearchThisClassOnly, nullptr, 0},
        {derived, "Take", 1, kMethodSearchThisClassOnly, nullptr, 0},
        {nullptr, "Take", -1, 0, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        ScriptingMethodPtr method = FindManagedMethodWithFlags(c.klass, c.name, c.count, c.flags);
        // For a failed search the method is null, and its class is expected to be null too, so one
        // comparison covers both outcomes.
        EXPECT_EQ(GetManagedMethodClass(method), c.foundIn) << c.name << " " << c.count << " " << c.flags;
        if (method != nullptr)
        {
            EXPECT_EQ(GetManagedMethodParamCount(method), c.parameters) << c.name;
        }
    }
    EXPECT_EQ(FindManagedMethod(derived, "Take", 1), FindManagedMethodWithFlags(derived, "Take", 1, 0));
    // The search runs from the first class up to the second, which is itself left out. With
    // Derived as both ends the range is empty, so even its own Shared isn't found.
    EXPECT_EQ(FindManagedMethodBelow("Take", derived, base), FindManagedMethodWithFlags(derived, "Take", 2, 0));
    EXPECT_EQ(FindManagedMethodBelow("Shared", derived, derived), nullptr);
}

TEST_F(ScriptingTest, TypedArgumentsReachTheMethodAndResultsComeBack)
{
    trx::Object* mover = NewMover();
    ManagedInvocation setSpeed = ManagedInvocation::ManagedInvocationByName(mover, "SetSpeed");
    // The value goes into the record now and reaches the method only at Invoke. The field read
    // below shows it arrived as a float without conversion loss.
    setSpeed.AddFloat(20.5f);
    EXPECT_EQ(setSpeed.Invoke(), nullptr);
    EXPECT_FLOAT_EQ(static_cast<TestScripts::Mover*>(mover)->speed, 20.5f);
    EXPECT_TRUE(ManagedInvocation::ManagedInvocationByName(mover, "IsFast").InvokeBool());

    // The lookup asks for exactly two parameters, so the third argument added below is one too
    // many and has to be trimmed before the call.
    ManagedInvocation add = ManagedInvocation::ManagedInvocationOnObject(mover, FindManagedMethod(GetManagedObjectClass(mover), "Add", 2));
    add.AddInt(2);
    add.AddInt(3);
    add.AddInt(99);
    // More arguments than the method takes: the extra are dropped first.
    EXPECT_EQ(add.AdjustArgumentCount(), 2);
    EXPECT_EQ(add.GetArgumentCount(), 2);
    // Gives 2 + 3; the dropped 99 was the last one added, so the two wanted arguments keep their
    // places.
    EXPECT_EQ(add.InvokeInt(), 5);

    ScriptingObjectPtr filled = nullptr;
    ManagedInvocation fill = ManagedInvocation::ManagedInvocationInAssembly("TestScripts", "TestScripts", "Thrower", "Fill");
    // The record is given the address of the local, so the variable must stay alive until Invoke
    // has returned. Only then does it hold the string that the method wrote.
    fill.AddOutReference(&filled);
    fill.Invoke();
    EXPECT_EQ(ManagedStringToUtf8(static_cast<ScriptingStringPtr>(filled)), "filled");

    ManagedInvocation produce = ManagedInvocation::ManagedInvocationInClass(TestClass("TestScripts", "Thrower"), "Produce");
    produce.AddString("made");
    EXPECT_EQ(ManagedStringToUtf8(static_cast<ScriptingStringPtr>(produce.Invoke())), "made");
    // Clearing removes the arguments but keeps the method, so one record can serve several calls.
    // Without it the null below would become a second argument.
    produce.ClearArguments();
    // A null string is passed on as a null reference, not as an empty string, and Produce hands
    // the same null back.
    produce.AddString(nullptr);
    EXPECT_EQ(produce.Invoke(), nullptr);
}

TEST_F(ScriptingTest, ArgumentCountsAreCheckedAndBounded)
{
    // The call counter is static and shared with other tests, so each test that checks it starts
    // it from zero.
    TestScripts::Thrower::s_Calls = 0;
    ManagedInvocation twice(ThrowerMethod("Twice"));
    twice.AddInt(1);
    // A non-null marker that is never dereferenced. It shows that the checked call writes null to
    // the caller's variable even when it refuses to call the method.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
    // Fewer arguments than parameters: nothing is called.
    EXPECT_EQ(twice.InvokeChecked(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(TestScripts::Thrower::s_Calls, 0);
    // The refused call left the record intact: this second argument completes it, and the next
    // call goes through, taking the counter from 0 to 1.
    twice.AddInt(2);
    twice.InvokeChecked();
    EXPECT_EQ(TestScripts::Thrower::s_Calls, 1);

    LogCapture log;
    ManagedInvocation full(ThrowerMethod("Twice"));
    for (int i = 0; i < ManagedInvocation::kMaxArguments; ++i)
        EXPECT_TRUE(full.AddInt(i));
    // The loop filled the twelve places with 0 to 11, so this is the thirteenth argument. It and
    // the object after it are refused with false, the count stays at 12, and each refusal logs one
    // message.
    EXPECT_FALSE(full.AddInt(12));
    EXPECT_FALSE(full.AddObject(nullptr));
    EXPECT_EQ(full.GetArgumentCount(), ManagedInvocation::kMaxArguments);
    EXPECT_EQ(log.Count("A managed call takes at most 12 arguments; the argument is dropped."), 2u);

    // A record whose lookup failed calls nothing.
    ManagedInvocation missing = ManagedInvocation::ManagedInvocationInAssembly("TestScripts.dll", "TestScripts", "Thrower", "Nope");
    // The failed lookup still gives a usable record with a null method. Invoking it is harmless
    // and yields the empty value of each result type: null, false or 0.
    EXPECT_EQ(missing.method, nullptr);
    EXPECT_EQ(missing.Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(missing.InvokeBool());
    EXPECT_EQ(missing.InvokeInt(), 0);
}

TEST_F(ScriptingTest, AThrowingMethodGivesOneExceptionEntryWithMessageTraceAndContext)
{
    TestScripts::Thrower::s_Calls = 0;
    LogCapture quiet;
    EntryCapture entries;
    // The quiet capture was installed first, so it is the previous observer and still receives
    // each entry. Declared in this order, the locals are also undone in the right order.
    entries.Chain();
    ManagedInvocation call(ThrowerMethod("Throw"));
    call.AddString("boom");
    // The context ID travels with the record and comes out as the entry's instance ID, which ties
    // the logged exception to an object.
    call.contextInstanceID = 1234;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(call.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(GetManagedClassName(GetManagedObjectClass(exception)), "InvalidOperationException");
    // The method really ran, so the null result comes from the exception and not from a refused
    // call.
    EXPECT_EQ(TestScripts::Thrower::s_Calls, 1);

    ASSERT_EQ(entries.Entries().size(), 1u);
    const LogEntry& entry = entries.Entries()[0];
    EXPECT_EQ(entry.mode, 0x20104);
    EXPECT_EQ(entry.message, "InvalidOperationException: boom");
    EXPECT_EQ(entry.instanceID, 1234);
    // An exception entry has no source position of its own: the file holds this fixed text and the
    // line is -1.
    EXPECT_EQ(entry.file, "currently not available on trevix");
    EXPECT_EQ(entry.line, -1);
    // The processed trace starts at the managed method that raised and holds
    // no runtime machinery.
    EXPECT_EQ(entry.strippedStackTrace.rfind("TestScripts.Thrower:Throw(System.String)", 0), 0u) << entry.strippedStackTrace;
    EXPECT_EQ(entry.strippedStackTrace.find("trx."), std::string::npos) << entry.strippedStackTrace;
    // The unprocessed trace need only contain the method somewhere, since other frames may stand
    // before it.
    EXPECT_NE(entry.stackTrace.find("TestScripts.Thrower:Throw(System.String)"), std::string::npos);

    // With the flag cleared the caller gets the exception and the log nothing.
    ManagedInvocation quietCall(ThrowerMethod("Throw"));
    quietCall.AddString("hush");
    quietCall.logException = false;
    EXPECT_EQ(quietCall.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(entries.Entries().size(), 1u);
}

TEST_F(ScriptingTest, EngineLogsWhileManagedCodeRunsCarryItsTrace)
{
    LogCapture quiet;
    EntryCapture entries;
    entries.Chain();
    // Runs inside the managed Report method, so the first message has managed frames to show.
    // Joining the worker before returning fixes the order of the entries and keeps its write to
    // the unguarded static list from overlapping others.
    TestScripts::Reporter::s_Callback = [] {
        ErrorString("reported from engine code");
        NORVA_LOG_WITH_MODE("reported without a trace", kLogModeErrorNoStackTrace, 0);
        // A thread that is not attached gets no managed trace.
        std::thread([] { ErrorString("reported from a worker"); }).join();
    };
    ManagedInvocation(FindManagedMethod(TestClass("TestScripts", "Reporter"), "Report", 0)).Invoke();
    // The callback is static; clearing it keeps a later call of Report from running this test's
    // messages.
    TestScripts::Reporter::s_Callback = nullptr;
    ErrorString("reported outside managed code");

    ASSERT_EQ(entries.Entries().size(), 4u);
    // The entries come in call order: inside managed code, the mode without a trace, the worker
    // thread, and the call after Report returned. Only this first one may carry a trace.
    const LogEntry& inside = entries.Entries()[0];
    EXPECT_EQ(inside.stackTrace.rfind("TestScripts.Reporter:Report()", 0), 0u) << inside.stackTrace;
    // Engine messages name their own file and line after the trace.
    EXPECT_NE(inside.stackTrace.find("\n[" + inside.file + " line " + std::to_string(inside.line) + "]"), std::string::npos) << inside.stackTrace;
    EXPECT_EQ(inside.strippedStackTrace.rfind("TestScripts.Reporter:Report()", 0), 0u) << inside.strippedStackTrace;
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_TRUE(entries.Entries()[i].stackTrace.empty()) << entries.Entries()[i].message;
        EXPECT_TRUE(entries.Entries()[i].strippedStackTrace.empty()) << entries.Entries()[i].message;
    }
}

// In the last trace the Internal_Log frame goes, and Debug:Log stays but loses its parameters and
// source position. The unknown frame and the blank line are dropped, and the output ends at the
// coroutine's InvokeMoveNext, so Game.Below beneath it is missing too.
TEST_F(ScriptingTest, TracesArePostprocessedByTheEngineImage)
{
    // An empty trace stays empty, while a trace with frames ends in a newline even if the input
    // had none. Backslashes in file paths become forward slashes.
    EXPECT_EQ(PostprocessStackTrace(""), "");
    EXPECT_EQ(PostprocessStackTrace("Game.Player:Update() (at C:\\Game\\Player.cpp:3)"), "Game.Player:Update() (at C:/Game/Player.cpp:3)\n");
    // Of the engine's logging frames only the call the script made stays.
    EXPECT_EQ(PostprocessStackTrace("NorvaEngine.DebugLogHandler:Internal_Log(System.String)\nNorvaEngine.Debug:Log(System.Object) (at Debug.cpp:9)\n"
                                    "Game.Player:Update()\n(unknown) 0x1\n\nNorvaEngine.SetupCoroutine:InvokeMoveNext(x)\nGame.Below:Hidden()"),
              "NorvaEngine.Debug:Log\nGame.Player:Update()\n");
}

TEST_F(ScriptingTest, EngineCallsByNameReachTheRuntimeThroughTheSeam)
{
    // What the scene manager and the initialise-on-load manager use.
    ScriptingClassPtr thrower = GetManagedClassByName("TestScripts.dll", "TestScripts", "Thrower");
    // Both routes must give the same class pointer, not merely classes of equal name, because
    // classes are compared by address throughout.
    EXPECT_EQ(thrower, TestClass("TestScripts", "Thrower"));
    TestScripts::Thrower::s_Calls = 0;
    ManagedInvocation twice(FindManagedMethod(thrower, "Twice", 2));
    twice.AddInt(1);
    twice.AddInt(2);
    twice.Invoke();
    EXPECT_EQ(TestScripts::Thrower::s_Calls, 1);
}
