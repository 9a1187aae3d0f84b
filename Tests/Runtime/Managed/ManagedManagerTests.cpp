// The scripting manager: stored form, assemblies, class maps, the native
// type of managed classes, and the thread attach table.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Turns a type tree into text, one line per node, indented by one space for each level of depth.
// The version is written only when it isn't 1, so in the expected text below only the root has
// one. A whole layout can then be compared as a single string.
std::string DescribeTree(const TypeTree& tree)
{
    std::string text;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        text += std::string(size_t(node.GetNode().depth), ' ') + node.Type() + " " + node.Name();
        if (node.GetNode().version != 1)
            text += " v" + std::to_string(node.GetNode().version);
        text += "\n";
    }
    return text;
}

// Gives the installed handler's method only when exactly one handler is registered, and null for
// none or several. A second installation would therefore show up as null, not as a duplicate that
// goes unnoticed.
const trx::Method* CatcherMethod()
{
    trx::Delegate* handlers = trx::AppDomain::get_CurrentDomain()->UnhandledException;
    return handlers != nullptr && handlers->Count() == 1 ? handlers->At(0)->m_method : nullptr;
}
} // namespace

TEST(ManagedManagerStored, TypeTreeNamesTheSetOfScriptsAndTheAssemblyNames)
{
    LogCapture quiet;
    ScopedManagedManager manager({"NorvaEngine.dll"});
    const TypeTree tree = BuildTypeTree(manager.Get(), "ManagedManager");
    EXPECT_EQ(DescribeTree(tree),
              "ManagedManager Base v2\n"
              " set m_Scripts\n"
              "  Array Array\n"
              "   int size\n"
              "   PPtr<ManagedScript> data\n"
              "    int m_FileID\n"
              "    SInt64 m_PathID\n"
              " vector m_AssemblyNames\n"
              "  Array Array\n"
              "   int size\n"
              "   string data\n"
              "    Array Array\n"
              "     int size\n"
              "     char data\n");
}

TEST(ManagedManagerStored, AssemblyNamesAreCountedAlignedStrings)
{
    LogCapture quiet;
    ScopedManagedManager manager({"Ab", ""});
    // Counts and lengths take four bytes, lowest byte first: 0 scripts, 2 names, length 2, then A
    // and b with two bytes of padding, then length 0. That makes 20 bytes; the empty name needs no
    // padding.
    const Bytes bytes = WriteValue(manager.Get());
    // No scripts; two names: "Ab" padded to 4, then the empty one.
    const Bytes expected = {0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 'A', 'b', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST(ManagedManagerStored, CountsFromDamagedDataAreBounded)
{
    LogCapture log;
    ScopedManagedManager manager({});
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Each case puts the bad number at a different stage of reading. The later ones begin with a
    // valid script count of 0 so that reading gets as far as the names. FE FF FF FF is -2 as a
    // signed number, and the long name claims 0x0FFFFFFF bytes with a single one present.
    const Case cases[] = {
        // Two billion scripts claimed by a few bytes.
        {"scripts", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}},
        // Two billion names claimed by a few bytes.
        {"names", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}},
        // A negative count.
        {"negative", {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        // A name claiming more bytes than there are.
        {"long name", {0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 'x'}},
    };
    for (const Case& c : cases)
    {
        // A known name is in place before each read, so the manager never starts from what the
        // previous case left behind.
        manager->m_AssemblyNames = {"kept"};
        ReadValueWith<BinaryReadTransfer>(c.bytes, manager.Get());
        // The bound allows the old name, no name or one partly read name. What matters is that a
        // claimed count doesn't size the list; the exact remains are left open.
        EXPECT_LE(manager->m_AssemblyNames.size(), 1u) << c.what;
        EXPECT_TRUE(manager->m_Scripts.empty()) << c.what;
    }

    // More names than any game links: the first 256 are kept, with an error.
    std::vector<std::string> many(300, "X.dll");
    // Of the 300 names, the last 44 are dropped. The stored list and the opened assemblies are
    // both cut to 256, so their indices still agree.
    ScopedManagedManager crowded(many);
    EXPECT_EQ(crowded->m_AssemblyNames.size(), kMaxManagedAssemblyCount);
    EXPECT_EQ(crowded->GetAssemblyCount(), int(kMaxManagedAssemblyCount));
    EXPECT_TRUE(log.Contains("The scripting manager names 300 assemblies; only the first 256 are opened."));
}

TEST(ManagedManagerAwake, OpensEachNamedAssemblySkippingEmptyAndUnknownNames)
{
    // The domain outlives single tests and may already hold a catcher. Emptying the list first
    // means that the one checked below was installed by this manager.
    trx::AppDomain::get_CurrentDomain()->UnhandledException = nullptr;
    LogCapture log;
    ScopedManagedManager manager({"NorvaEngine.dll", "", "TestScripts.dll", "../../Game.dll", "../../Game.dll"});
    // Each name keeps its place even if it is empty or can't be opened. An assembly's index is
    // thus its position in the stored list, with null images in the gaps.
    ASSERT_EQ(manager->GetAssemblyCount(), 5);
    // A named assembly whose classes this build never registered is
    // reported once, however often it is named.
    EXPECT_EQ(log.Count("The scripting manager names the assembly '../../Game.dll', which this build does not hold: no class of it is registered."), 1u);
    // The shorter text would match a report about any assembly, so a count of one also shows that
    // the empty name was passed over silently.
    EXPECT_EQ(log.Count("which this build does not hold"), 1u);
    EXPECT_STREQ(GetManagedImageName(manager->GetAssemblyImage(0)), "NorvaEngine.dll");
    EXPECT_EQ(manager->GetAssemblyImage(1), nullptr);
    EXPECT_STREQ(GetManagedImageName(manager->GetAssemblyImage(2)), "TestScripts.dll");
    EXPECT_EQ(manager->GetAssemblyImage(3), nullptr);
    // Index 5 is one past the last of the five places and gives null, the same answer as a gap.
    EXPECT_EQ(manager->GetAssemblyImage(5), nullptr);
    EXPECT_EQ(manager->GetAssemblyIndex(manager->GetAssemblyImage(2)), 2);
    // Places 1, 3 and 4 hold no image, yet a null image isn't matched to one of them; the answer
    // is -1.
    EXPECT_EQ(manager->GetAssemblyIndex(nullptr), -1);
    EXPECT_EQ(GetManagedManager(), &manager.Get());
    EXPECT_EQ(GetScriptingManager(), &manager.Get());

    // The managed layer installed its unhandled-exception catcher, once
    // however often a manager awakens.
    const trx::Method* catcher = CatcherMethod();
    ASSERT_NE(catcher, nullptr);
    EXPECT_EQ(catcher->name, "HandleUnhandledException");
    EXPECT_STREQ(GetManagedClassName(catcher->klass), "UnhandledExceptionHandler");
    ScopedManagedManager again({"NorvaEngine.dll"});
    // The second manager awakens while the first is still alive. Had it added another handler, the
    // helper would return null and this comparison would fail.
    EXPECT_EQ(CatcherMethod(), catcher);
}

// Engine code (the mesh arrays of the script API) makes arrays of the
// engine's value types through the classes an awake manager installs.
TEST(ManagedManagerAwake, InstallsTheValueClassesOfEngineArraysWhileItLives)
{
    LogCapture quiet;
    {
        ScopedManagedManager manager({"NorvaEngine.dll"});
        const EngineValueClasses& classes = GetEngineValueClasses();
        const std::pair<ScriptingClassPtr, const char*> expected[] = {{classes.int32, "Int32"},     {classes.vector2, "Vector2"},
                                                                      {classes.vector3, "Vector3"}, {classes.vector4, "Vector4"},
                                                                      {classes.color, "Color"},     {classes.color32, "Color32"}};
        for (const auto& [klass, name] : expected)
        {
            ASSERT_NE(klass, nullptr) << name;
            EXPECT_STREQ(GetManagedClassName(klass), name);
        }
        // Makes an array of three vectors through the installed class, as engine code would, so
        // the pointer is shown to be usable and not just correctly named.
        EXPECT_NE(NewManagedArray(classes.vector3, 3), nullptr);
    }
    // When the manager goes, the installed classes are cleared. Engine code must therefore fetch
    // them again and not hold on to a pointer across managers.
    EXPECT_EQ(GetEngineValueClasses().vector3, nullptr);
}

TEST_F(ScriptingTest, AssemblyNamesMatchWholeOrWithoutFoldersAndExtension)
{
    struct Case
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
        bool found;
    };
    // The name must equal the image name in full or without its extension. A partial extension
    // such as .dl fails, and so does different letter case. The class is looked for only in the
    // named assembly: String is in mscorlib and isn't found through TestScripts.dll.
    const Case cases[] = {
        {"NorvaEngine.dll", "NorvaEngine", "Object", true},
        {"NorvaEngine", "NorvaEngine", "Object", true},
        {"NorvaEngine.dl", "NorvaEngine", "Object", false},
        {"norvaengine", "NorvaEngine", "Object", false},
        {"TestScripts", "", "Mover", true},
        {"NorvaEngine.dll", "", "Mover", false},
        {"mscorlib", "System", "String", true},
        {"mscorlib.dll", "System", "String", true},
        {"TestScripts.dll", "System", "String", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Manager->Get().FindClassInAssembly(c.assembly, c.nameSpace, c.name) != nullptr, c.found) << c.assembly << " " << c.name;
    EXPECT_EQ(m_Manager->Get().FindClassInAssembly("mscorlib", "System", "String"), FindManagedClassInImage(GetCoreLibraryImage(), "System", "String"));
}

TEST_F(ScriptingTest, NativeClassesMapToTheManagedClassOfTheirNameOrNearestBase)
{
    struct Case
    {
        int32_t classID;
        const char* managed; // null: no managed class
        // True if the managed class leads back to this same native type. BoxCollider2D borrows the
        // class of Collider2D, so the way back doesn't end at BoxCollider2D and the flag is false.
        bool ownName;
    };
    const Case cases[] = {
        {ClassID::Object, "Object", true},
        {ClassID::Transform, "Transform", true},
        {ClassID::GameObject, "GameObject", true},
        {ClassID::ManagedBehaviour, "ManagedBehaviour", true},
        // No managed class of its own: its nearest base's, and no pair.
        {ClassID::BoxCollider2D, "Collider2D", false},
        {ClassID::RectTransform, "RectTransform", true},
        {ClassID::Texture2D, "Texture2D", true},
        {ClassID::Cubemap, "Texture2D", false},
        // Below Object only managers: the walk stops before Object.
        {ClassID::TimeManager, nullptr, false},
    };
    for (const Case& c : cases)
    {
        const TypeRecord* type = FindTypeByClassID(c.classID);
        ASSERT_NE(type, nullptr) << c.classID;
        ScriptingClassPtr klass = GetManagedClassOfNativeType(type);
        EXPECT_EQ(klass, c.managed != nullptr ? EngineClass(c.managed) : nullptr) << type->name;
        // The manager's lookup and the free function must agree, including on null for a type
        // without any managed class.
        EXPECT_EQ(GetNearestManagedClass(type), klass) << type->name;
        if (klass != nullptr)
        {
            // Checks the opposite direction. Several native types can share one managed class, but
            // the class is paired with only one of them: Cubemap maps to Texture2D's class, which
            // isn't paired with Cubemap.
            EXPECT_EQ(m_Manager->Get().FindNativeTypeOfClass(klass) == type, c.ownName) << type->name;
        }
    }
    // Pairs of the pseudo types come from the class-library table.
    EXPECT_EQ(m_Manager->Get().FindNativeTypeOfClass(FindManagedClass("mscorlib.dll", "System", "Int32")), TypeRegistry::FindByName("int"));
    EXPECT_EQ(m_Manager->Get().FindNativeTypeOfClass(FindManagedClass("mscorlib.dll", "System", "Single")), TypeRegistry::FindByName("float"));
    // A script class has no pair of its own. The hosting lookup in the next test answers
    // ManagedBehaviour for the same class, so the two functions can't replace each other.
    EXPECT_EQ(m_Manager->Get().FindNativeTypeOfClass(TestClass("", "Mover")), nullptr);
}

TEST_F(ScriptingTest, ManagedClassesAreHostedByTheirNativeTypeOrByManagedBehaviour)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const TypeRecord* native;
    };
    // Engine classes with a native type of their own are hosted by that type. ScriptableObject and
    // the script classes fall back to ManagedBehaviour, even the script class named Camera, so a
    // name shared with an engine type doesn't decide the host.
    const Case cases[] = {
        {EngineClass("Transform"), TypeOf<Transform>()},
        {EngineClass("GameObject"), TypeOf<GameObject>()},
        {EngineClass("ManagedBehaviour"), TypeOf<ManagedBehaviour>()},
        {EngineClass("ScriptableObject"), TypeOf<ManagedBehaviour>()},
        // Script classes, whatever their own names say.
        {TestClass("", "Mover"), TypeOf<ManagedBehaviour>()},
        {TestClass("", "Settings"), TypeOf<ManagedBehaviour>()},
        {TestClass("", "Camera"), TypeOf<ManagedBehaviour>()},
        // Outside the engine's Object family.
        {FindManagedClass("mscorlib.dll", "System", "String"), nullptr},
        {TestClass("TestScripts", "Thrower"), nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNativeTypeOfManagedClass(c.klass), c.native) << GetManagedClassName(c.klass);
}

TEST(ManagedThreadAttach, AThreadIsDetachedAtItsLastDetach)
{
    // This test uses no fixture, so it has to make sure itself that the runtime is started before
    // any thread attaches.
    ASSERT_TRUE(ScriptingStartedForTests());
    std::thread worker([] {
        EXPECT_EQ(GetCurrentManagedThread(), nullptr);
        const void* first = AttachCurrentThreadToManagedRuntime(GetManagedDomain());
        // Attaching again returns the same thread object and raises its count to 2. The first
        // detach brings it to 1 and leaves the thread attached, the second ends the attachment,
        // and a third has nothing to undo and returns false.
        const void* second = AttachCurrentThreadToManagedRuntime(GetManagedDomain());
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(first, second);
        EXPECT_TRUE(DetachCurrentThreadFromManagedRuntime());
        EXPECT_NE(GetCurrentManagedThread(), nullptr);
        EXPECT_TRUE(DetachCurrentThreadFromManagedRuntime());
        EXPECT_EQ(GetCurrentManagedThread(), nullptr);
        EXPECT_FALSE(DetachCurrentThreadFromManagedRuntime());
    });
    worker.join();
    // A thread the engine attached for its life stays attached.
    EXPECT_NE(AttachCurrentThreadToManagedRuntime(GetManagedDomain()), nullptr);
    // This only undoes the attach just above. The engine's own attachment remains, which is why
    // the thread is still known afterwards.
    EXPECT_TRUE(DetachCurrentThreadFromManagedRuntime());
    EXPECT_NE(GetCurrentManagedThread(), nullptr);
}

TEST(ManagedThreadAttach, AFifthThreadIsRefusedAndAThreadKeepsItsOwnEntry)
{
    ASSERT_TRUE(ScriptingStartedForTests());
    LogCapture log;
    std::mutex lock;
    std::condition_variable changed;
    // One counter, guarded by the mutex, orders all the threads. Steps 0 to 4 pass the turn while
    // four threads attach, 5 lets the first detach, 6 says it has, 7 says the fourth has attached
    // again, and 8 releases the rest.
    int step = 0;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> guard(lock);
        // Waits for at least the wanted step, so a thread that arrives late goes straight on, and
        // a spurious wake-up changes nothing.
        changed.wait(guard, [&] { return step >= wanted; });
    };
    auto advance = [&] {
        std::lock_guard<std::mutex> guard(lock);
        ++step;
        // Waiters are after different steps, so all are woken and each checks its own; waking a
        // single one could pick a thread whose step hasn't come.
        changed.notify_all();
    };
    std::atomic<int> attached{0};
    std::vector<std::thread> holders;
    // Four threads take the four entries, in turn, and hold them.
    for (int i = 0; i < 4; ++i)
    {
        // The index is captured by value because the loop variable changes while the thread runs.
        // The other locals are captured by reference and must outlive the threads.
        holders.emplace_back([&, i] {
            // Thread i starts at step i, so the entries are taken in a known order, with thread 0
            // holding the first.
            waitFor(i);
            if (AttachCurrentThreadToManagedRuntime(GetManagedDomain()) != nullptr)
                ++attached;
            // Moves on even if attaching failed, so that a failure shows in the count checked
            // below instead of leaving the other threads waiting.
            advance();
            if (i == 0)
            {
                // The first leaves early, freeing the entry ahead of the others.
                waitFor(5);
                EXPECT_TRUE(DetachCurrentThreadFromManagedRuntime());
                advance();
                return;
            }
            if (i == 3)
            {
                // With the first entry free, the fourth still finds its own.
                waitFor(6);
                EXPECT_NE(AttachCurrentThreadToManagedRuntime(GetManagedDomain()), nullptr);
                advance();
                waitFor(8);
                // Undoes only the second attach, taking this thread's count from 2 to 1. The
                // shared code below then makes the last detach, after which the thread is no
                // longer known.
                EXPECT_TRUE(DetachCurrentThreadFromManagedRuntime());
                EXPECT_NE(GetCurrentManagedThread(), nullptr);
            }
            waitFor(8);
            EXPECT_TRUE(DetachCurrentThreadFromManagedRuntime());
            EXPECT_EQ(GetCurrentManagedThread(), nullptr);
        });
    }
    waitFor(4);
    EXPECT_EQ(attached.load(), 4);
    auto attachOnce = [](bool expected) {
        // A fresh thread has no entry yet, so attaching needs a free one. If it is refused, the
        // detach must report false as well, since there is nothing to undo.
        std::thread other([expected] {
            EXPECT_EQ(AttachCurrentThreadToManagedRuntime(GetManagedDomain()) != nullptr, expected);
            EXPECT_EQ(DetachCurrentThreadFromManagedRuntime(), expected);
            EXPECT_EQ(GetCurrentManagedThread(), nullptr);
        });
        other.join();
    };
    // All four entries are held at this point, so the fifth thread is turned away; this is the
    // refusal whose message is counted at the end.
    attachOnce(false);
    advance(); // 5: the first detaches
    // At step 7 the first entry is free and the fourth thread has attached again. Had that thread
    // taken the free entry instead of finding its own, the table would be full and the next attach
    // would be refused.
    waitFor(7);
    // The freed entry is there for another thread.
    attachOnce(true);
    advance(); // 8: the others detach
    // The holders use the mutex, condition and counter of this function by reference, so they must
    // finish before it returns.
    for (std::thread& holder : holders)
        holder.join();
    // Exactly one message: neither the fourth thread's repeated attach nor the later thread in the
    // freed entry was refused.
    EXPECT_EQ(log.Count("No more than 4 threads can attach to the managed runtime"), 1u);
}
