// The engine and class-library class tables, the registry of module class
// caches, and the attribute questions asked of script classes.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

// Samples handles from the filled table instead of walking it, because the entries are plain named
// members. Every sampled class has to be non-null and come from the engine image.
TEST_F(ScriptingTest, TheEngineTableFindsTheHostsClassesAndMethods)
{
    // Pins the table's size, so adding or removing an entry means changing this number as well.
    EXPECT_EQ(GetCoreScriptingEntryCount(), 129);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    const ScriptingClassPtr classes[] = {core.object, core.component, core.managedBehaviour, core.scriptableObject, core.coroutine,
                                         core.norvaException, core.waitForSeconds, core.waitForFixedUpdate, core.waitForEndOfFrame,
                                         core.setupCoroutine, core.serializeField, core.serializePrivateVariables, core.formerlySerializedAsAttribute,
                                         core.serializationCallbackReceiver, core.stateMachineBehaviour, core.keyframe};
    for (ScriptingClassPtr klass : classes)
    {
        // This is an ASSERT so that a null class ends the test before the next line asks for its
        // image.
        ASSERT_NE(klass, nullptr);
        EXPECT_STREQ(GetManagedImageName(GetManagedClassImage(klass)), "NorvaEngine.dll");
    }
    const ScriptingMethodPtr methods[] = {core.extractStackTrace, core.postprocessStacktrace, core.extractStringFromExceptionInternal,
                                          core.setProjectFolder, core.registerUECatcher, core.setupCoroutineInvokeMoveNext,
                                          core.setupCoroutineInvokeMember, core.getDefaultExecutionOrderFor, core.getRequiredComponents,
                                          core.getParentTypeDisallowingMultipleInclusion, core.checkIsEditorScript, core.onBeforeSerialize};
    for (ScriptingMethodPtr method : methods)
        EXPECT_NE(method, nullptr);
    EXPECT_STREQ(GetManagedClassNamespace(core.formerlySerializedAsAttribute), "NorvaEngine.Serialization");
    // The engine image is loaded, yet this entry is null. A null handle is therefore a normal
    // state for some entries, and code that uses one has to check it first.
    EXPECT_EQ(core.androidJNIHelper, nullptr);
}

TEST_F(ScriptingTest, TheClassLibraryTableIsComplete)
{
    const CommonScriptingClasses& common = m_Manager->Get().GetCommonClasses();
    EXPECT_STREQ(GetManagedImageName(common.engineImage), "NorvaEngine.dll");
    const ScriptingClassPtr classes[] = {common.systemEnum, common.iEnumerator, common.systemObject, common.intPtr,    common.uInt16,
                                         common.uInt32,     common.uInt64,      common.int16,        common.int32,     common.int64,
                                         common.boolean,    common.multicastDelegate, common.hashtable, common.arrayList, common.dateTime,
                                         common.iDictionary, common.iList,      common.sByte,        common.byte,      common.character,
                                         common.string,     common.single,      common.floatArray,   common.doubleClass};
    for (ScriptingClassPtr klass : classes)
    {
        ASSERT_NE(klass, nullptr);
        // An array class is checked through its element type, so floatArray is judged by the image
        // of single.
        EXPECT_EQ(GetManagedClassImage(klass->IsArray() ? klass->elementClass : klass), GetCoreLibraryImage()) << GetManagedClassName(klass);
    }
    // Classes compare by pointer, so the array must refer to the very class object held in the
    // table.
    EXPECT_EQ(common.floatArray->elementClass, common.single);
    EXPECT_STREQ(GetManagedMethodName(common.iEnumeratorMoveNext), "MoveNext");
    EXPECT_STREQ(GetManagedMethodName(common.iEnumeratorGetCurrent), "get_Current");
    EXPECT_STREQ(GetManagedMethodName(common.iDisposableDispose), "Dispose");
}

TEST(ScriptingClassCaches, ABuildWithoutTheEngineImageReportsRequiredEntriesOnly)
{
    // These are plain TESTs without the fixture, so each one makes sure the runtime is running
    // before it builds a manager.
    ASSERT_TRUE(ScriptingStartedForTests());
    // The capture opens before the manager exists and is read after it is gone, so it covers the
    // whole awakening and teardown.
    LogCapture log;
    {
        // With only the script image named, lookups in NorvaEngine.dll fail and their entries stay
        // null.
        ScopedManagedManager manager({"TestScripts.dll"});
        EXPECT_EQ(GetCoreScriptingClasses().coroutine, nullptr);
    }
    // The count is exact: one missing entry gives one message, so a second lookup of the same
    // entry would fail here.
    EXPECT_EQ(log.Count("Unable to find type [NorvaEngine.dll]NorvaEngine.Coroutine"), 1u);
    EXPECT_EQ(log.Count("Unable to find method ExtractStackTrace in [NorvaEngine.dll]NorvaEngine.StackTraceUtility"), 1u);
    // AndroidJNIHelper and Vector3 are just as absent from this set of images, but their entries
    // are looked up without a report.
    EXPECT_EQ(log.Count("AndroidJNIHelper"), 0u);
    EXPECT_EQ(log.Count("NorvaEngine.Vector3"), 0u);
    // The next awakening with the engine image finds them again.
    {
        LogCapture quiet;
        ScopedManagedManager manager({"NorvaEngine.dll"});
        EXPECT_NE(GetCoreScriptingClasses().coroutine, nullptr);
    }
}

namespace
{
// The hook is a bare function pointer with no user data, so the text it gathers has to live at
// file scope.
std::string s_Printed;
bool RecordConsole(int, const char* format, va_list arguments)
{
    // vsnprintf cuts a message after 16383 characters and still terminates it, so an overlong line
    // loses its tail but cannot overrun the buffer.
    char buffer[16384];
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    s_Printed += buffer;
    return false;
}
} // namespace

TEST(ScriptingClassCaches, TheEngineImageHoldsEveryEntryTheEngineLooksUp)
{
    // The engine image carries every class and method the engine looks up,
    // so a start names nothing it lacks and raises no error or trace.
    ASSERT_TRUE(ScriptingStartedForTests());
    LogCapture log;
    s_Printed.clear();
    // The old hook is kept and put back below. Checks made while the recorder is installed use
    // EXPECT, since a failing ASSERT would return early and leave the recorder in place for later
    // tests.
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&RecordConsole);
    {
        ScopedManagedManager manager({"NorvaEngine.dll"});
        EXPECT_NE(GetCoreScriptingClasses().coroutine, nullptr);
        EXPECT_NE(GetCoreScriptingClasses().doSendMouseEvents, nullptr);
        EXPECT_NE(GetCoreScriptingClasses().networkViewID, nullptr);
    }
    // Restored only after the manager's scope has closed, so output from its teardown is recorded
    // too.
    SetConsolePrintHook(previous);
    EXPECT_EQ(log.Count("Unable to find"), 0u);
    EXPECT_EQ(s_Printed.find("NorvaEngine.dll lacks "), std::string::npos) << s_Printed;
    EXPECT_EQ(s_Printed.find("Filename:"), std::string::npos) << s_Printed;
}

namespace
{
int s_Fills = 0;
void CountFill()
{
    ++s_Fills;
}
void DoNothing() {}
} // namespace

TEST(ScriptingClassCaches, ModuleCachesFillAtEveryAwakeningAndTheListIsBounded)
{
    ASSERT_TRUE(ScriptingStartedForTests());
    // The registration outlives the test. If the test is repeated in one process, a second
    // registration would add two fills per awakening and break the count below.
    static bool registered = false;
    if (!registered)
        RegisterScriptingClassCache(&CountFill, &DoNothing);
    registered = true;
    LogCapture log;
    // Compares against the count so far, because fills from earlier awakenings stay in the static
    // counter.
    const int before = s_Fills;
    {
        ScopedManagedManager manager({"NorvaEngine.dll"});
    }
    EXPECT_EQ(s_Fills, before + 1);
    // The list already holds CountFill, so 64 more must overflow it for the message to appear.
    // Raising kMaxCallback beyond that needs a longer loop. The list stays full for the rest of
    // the process.
    for (int i = 0; i < 64; ++i)
        RegisterScriptingClassCache(&DoNothing, &DoNothing);
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
}

TEST_F(ScriptingTest, AttributeQuestionsAreAnsweredByTheEngineImage)
{
    const ManagedAttributeManager* attributes = GetManagedAttributeManager();
    ASSERT_NE(attributes, nullptr);
    // Single and SingleChild both carry the attribute, and the answer is the base, not the nearest
    // class that has it.
    EXPECT_EQ(attributes->GetParentTypeDisallowingMultipleInclusion(TestClass("", "SingleChild")), TestClass("", "Single"));
    EXPECT_EQ(attributes->GetParentTypeDisallowingMultipleInclusion(TestClass("", "Mover")), nullptr);
    EXPECT_EQ(attributes->GetParentTypeDisallowingMultipleInclusion(nullptr), nullptr);

    // The result comes back as a general object and is cast without a check, which holds only
    // while the array's elements are type objects. A null result stays null through both casts.
    auto required = [&](const char* name) { return static_cast<trx::Array<trx::SystemType*>*>(static_cast<trx::ArrayBase*>(attributes->GetRequiredComponents(TestClass("", name)))); };
    trx::SystemType* transform = trx::GetTypeObject(EngineClass("Transform"));
    trx::SystemType* mover = trx::GetTypeObject(TestClass("", "Mover"));
    // Right below ManagedBehaviour with one attribute: its three slots.
    auto* direct = required("NeedsBody");
    ASSERT_NE(direct, nullptr);
    // RequiresBody fills only the first slot, so the answer is {Transform, null, null}, with the
    // unused slots kept.
    ASSERT_EQ(direct->Length(), 3);
    EXPECT_EQ((*direct)[0], transform);
    EXPECT_EQ((*direct)[1], nullptr);
    EXPECT_EQ((*direct)[2], nullptr);
    // Further down: the named types only, the class's own first.
    auto* twoDown = required("Wheel");
    ASSERT_NE(twoDown, nullptr);
    // Wheel uses the same attribute as NeedsBody but derives from Mover, so the empty slots are
    // dropped and one entry remains.
    ASSERT_EQ(twoDown->Length(), 1);
    EXPECT_EQ((*twoDown)[0], transform);
    auto* chain = required("Cart");
    ASSERT_NE(chain, nullptr);
    // Cart's own attribute names Mover in its second slot and leaves the first null. Skipping that
    // null and then adding the parent's Transform gives {Mover, Transform}.
    ASSERT_EQ(chain->Length(), 2);
    EXPECT_EQ((*chain)[0], mover);
    EXPECT_EQ((*chain)[1], transform);
    // A class with no requirement yields null, not an empty array, so callers must test before
    // asking for a length.
    EXPECT_EQ(required("Mover"), nullptr);

    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(TestClass("", "Early")), -100);
    // EarlyChild has no attribute of its own, so its -100 is inherited from Early. Mover has none
    // anywhere in its chain and gets 0.
    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(TestClass("", "EarlyChild")), -100);
    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(TestClass("", "Mover")), 0);
}
