/*
 * Looks managed classes and methods up by name and keeps the results for native code.
 * GetCoreScriptingClasses builds the engine record on first use and registers routines to rebuild
 * and free it; FillCommonScriptingClasses runs the registered fill routines first and then looks
 * up the class-library entries. A rebuilt record replaces the old one through an atomic exchange,
 * and the old one is kept because callers may still hold references into it. The attribute manager
 * invokes helper methods found in the current record, so it follows each rebuild without being
 * told.
 */
#include "Runtime/Managed/ScriptingClassCaches.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/CallbackArray.h"

namespace
{
constexpr const char* kCoreLibrary = "mscorlib.dll";

// One lookup and the place its result goes. Class rows have a null methodName.
struct CoreEntry
{
    // Decides which pointer type BuildCore writes at offset, so it must agree with the member's
    // declared type. The two row macros below see to that.
    bool isMethod;
    const char* nameSpace; // below "NorvaEngine"
    const char* className;
    const char* methodName;
    bool optional;
    size_t offset;
};

// The member name gives the offset, and the same list declares the members, so reordering or
// inserting entries cannot send a result to the wrong field.
#define NORVA_CORE_CLASS_ROW(member, nameSpace, className, optional) {false, nameSpace, className, nullptr, optional, offsetof(CoreScriptingClasses, member)},
#define NORVA_CORE_METHOD_ROW(member, nameSpace, className, methodName, optional) \
    {true, nameSpace, className, methodName, optional, offsetof(CoreScriptingClasses, member)},
const CoreEntry kCoreEntries[] = {NORVA_CORE_SCRIPTING_ENTRIES(NORVA_CORE_CLASS_ROW, NORVA_CORE_METHOD_ROW)};
#undef NORVA_CORE_CLASS_ROW
#undef NORVA_CORE_METHOD_ROW
// Adding or removing a list entry stops the build here until the number is changed to match. The
// Game Center methods count too: 108 direct entries and 21 of those make 129.
static_assert(sizeof(kCoreEntries) / sizeof(kCoreEntries[0]) == 129, "the engine table holds 129 entries");

// The record in use, and the records it replaced: another attached thread
// may still read one of those, so they live until the table is freed.
std::atomic<CoreScriptingClasses*> s_Core{nullptr};
// Created when a record is first replaced, so a run that builds a single record does without it.
// FreeCore deletes it.
std::vector<CoreScriptingClasses*>* s_RetiredCore = nullptr;

// Constant initialisation makes both lists ready before any dynamic initialiser runs, so a
// registration made that early is not wiped out later.
constinit CallbackArrayWith<> s_FillRoutines;
constinit CallbackArrayWith<> s_ClearRoutines;

ManagedAttributeManager* s_AttributeManager = nullptr;

// The table stores what follows the root namespace: "iOS" becomes "NorvaEngine.iOS", and ""
// becomes plain "NorvaEngine" with no trailing dot.
std::string EngineNamespace(const char* below)
{
    return below[0] == '\0' ? std::string("NorvaEngine") : std::string("NorvaEngine.") + below;
}

CoreScriptingClasses* BuildCore()
{
    CoreScriptingClasses* core = NORVA_NEW(CoreScriptingClasses, kMemScriptManager)();
    // Without the engine image every required entry is an error of its own:
    // the game cannot run. With it, the entries it lacks belong to engine
    // features the image does not carry yet; they are named once, on one
    // plain line, so that a start stays quiet and cheap (each error would
    // print a native stack trace) and real errors stand out.
    const bool engineImageLoaded = FindManagedClass(kEngineAssembly, "NorvaEngine", "Object") != nullptr;
    std::string lacking;
    int lackingCount = 0;
    for (const CoreEntry& entry : kCoreEntries)
    {
        const std::string nameSpace = EngineNamespace(entry.nameSpace);
        char* slot = reinterpret_cast<char*>(core) + entry.offset;
        // True for a required entry when the engine image itself could not be found. With the
        // image present the plain lookups are used, and a missing required entry goes into the
        // summary instead.
        const bool report = !entry.optional && !engineImageLoaded;
        bool found;
        if (entry.isMethod)
        {
            ScriptingMethodPtr method = report ? RequireManagedMethod(kEngineAssembly, nameSpace.c_str(), entry.className, entry.methodName)
                                               : FindManagedMethodInAssembly(kEngineAssembly, nameSpace.c_str(), entry.className, entry.methodName);
            *reinterpret_cast<ScriptingMethodPtr*>(slot) = method;
            found = method != nullptr;
        }
        else
        {
            ScriptingClassPtr klass = report ? RequireManagedClass(kEngineAssembly, nameSpace.c_str(), entry.className)
                                             : FindManagedClass(kEngineAssembly, nameSpace.c_str(), entry.className);
            *reinterpret_cast<ScriptingClassPtr*>(slot) = klass;
            found = klass != nullptr;
        }
        // What gets past this is a required entry missing from an image that did load. Optional
        // entries are dropped silently, and without the image the required lookups have already
        // reported.
        if (found || entry.optional || !engineImageLoaded)
            continue;
        // The message ends in a colon directly before the list, so the first name brings a space
        // and later ones a comma: " NorvaEngine.BitStream, NorvaEngine.Camera::FireOnPreCull".
        lacking += lackingCount == 0 ? " " : ", ";
        lacking += nameSpace + "." + entry.className;
        if (entry.isMethod)
            lacking += std::string("::") + entry.methodName;
        ++lackingCount;
    }
    if (lackingCount != 0)
        PrintConsole("%s lacks %d of the classes and methods the engine looks up; what uses them stays off:%s\n", kEngineAssembly, lackingCount,
                     lacking.c_str());
    return core;
}

void PublishCore(CoreScriptingClasses* core)
{
    // The release half makes the filled record visible to threads that load the pointer with
    // acquire, so the record must be complete before it is published. The acquire half covers the
    // previous record taken out here.
    CoreScriptingClasses* previous = s_Core.exchange(core, std::memory_order_acq_rel);
    if (previous == nullptr)
        return;
    if (s_RetiredCore == nullptr)
        s_RetiredCore = NORVA_NEW(std::vector<CoreScriptingClasses*>, kMemScriptManager)();
    s_RetiredCore->push_back(previous);
}

void RebuildCore()
{
    PublishCore(BuildCore());
}

void FreeCore()
{
    // Frees the replaced records along with the current one, so no reference obtained from
    // GetCoreScriptingClasses may be used after this.
    NORVA_DELETE(s_Core.exchange(nullptr), kMemScriptManager);
    if (s_RetiredCore != nullptr)
    {
        for (CoreScriptingClasses* retired : *s_RetiredCore)
            NORVA_DELETE(retired, kMemScriptManager);
        NORVA_DELETE(s_RetiredCore, kMemScriptManager);
        s_RetiredCore = nullptr;
    }
}

ScriptingClassPtr CoreClass(const char* nameSpace, const char* name)
{
    return RequireManagedClass(kCoreLibrary, nameSpace, name);
}

// Calls a static helper with the class's type object as its one argument. A helper the engine
// image lacks, or a null class, gives null without any call.
ScriptingObjectPtr CallAttributeHelper(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ManagedInvocation invocation(method);
    invocation.AddObject(GetManagedClassTypeObject(klass));
    return invocation.Invoke();
}
} // namespace

const CoreScriptingClasses& GetCoreScriptingClasses()
{
    // The usual path is one atomic load. A reference kept across a rebuild stays readable but
    // shows the old lookups, so callers should ask again rather than store it.
    if (CoreScriptingClasses* core = s_Core.load(std::memory_order_acquire))
        return *core;
    PublishCore(BuildCore());
    // Done when the first record is built, so that later fills refresh it; a fill that happened
    // before this point had no engine record to rebuild.
    RegisterScriptingClassCache(&RebuildCore, &FreeCore);
    return *s_Core.load(std::memory_order_acquire);
}

int GetCoreScriptingEntryCount()
{
    return static_cast<int>(sizeof(kCoreEntries) / sizeof(kCoreEntries[0]));
}

void RegisterScriptingClassCache(ScriptingClassCacheRoutine fill, ScriptingClassCacheRoutine clear)
{
    s_FillRoutines.Register(fill);
    s_ClearRoutines.Register(clear);
}

void FillCommonScriptingClasses(CommonScriptingClasses& classes)
{
    // Must come first: the engine record may date from before the assemblies loaded, and the next
    // statement reads its object entry.
    s_FillRoutines.Invoke();

    classes.engineImage = GetManagedClassImage(GetCoreScriptingClasses().object);
    classes.systemEnum = CoreClass("System", "Enum");
    classes.iEnumerator = CoreClass("System.Collections", "IEnumerator");
    classes.systemObject = CoreClass("System", "Object");
    classes.intPtr = CoreClass("System", "IntPtr");
    classes.uInt16 = CoreClass("System", "UInt16");
    classes.uInt32 = CoreClass("System", "UInt32");
    classes.uInt64 = CoreClass("System", "UInt64");
    classes.int16 = CoreClass("System", "Int16");
    classes.int32 = CoreClass("System", "Int32");
    classes.int64 = CoreClass("System", "Int64");
    classes.boolean = CoreClass("System", "Boolean");
    classes.multicastDelegate = CoreClass("System", "MulticastDelegate");
    classes.hashtable = CoreClass("System.Collections", "Hashtable");
    classes.arrayList = CoreClass("System.Collections", "ArrayList");
    classes.dateTime = CoreClass("System", "DateTime");
    classes.iDictionary = CoreClass("System.Collections", "IDictionary");
    classes.iList = CoreClass("System.Collections", "IList");
    classes.sByte = CoreClass("System", "SByte");
    classes.byte = CoreClass("System", "Byte");
    classes.character = CoreClass("System", "Char");
    classes.string = CoreClass("System", "String");
    classes.single = CoreClass("System", "Single");
    // Built from the element class rather than looked up by name, so single must be set before it.
    // The second argument is the rank: 1 gives float[]. Without the element class the field stays
    // null.
    classes.floatArray = classes.single != nullptr ? GetManagedArrayClass(const_cast<trx::Class*>(classes.single), 1) : nullptr;
    classes.doubleClass = CoreClass("System", "Double");
    classes.iEnumeratorMoveNext = RequireManagedMethod(kCoreLibrary, "System.Collections", "IEnumerator", "MoveNext");
    classes.iEnumeratorGetCurrent = RequireManagedMethod(kCoreLibrary, "System.Collections", "IEnumerator", "get_Current");
    classes.iDisposableDispose = RequireManagedMethod(kCoreLibrary, "System", "IDisposable", "Dispose");
}

ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) const
{
    return GetClassFromSystemType(CallAttributeHelper(GetCoreScriptingClasses().getParentTypeDisallowingMultipleInclusion, klass));
}

ScriptingArrayPtr ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass) const
{
    ScriptingObjectPtr result = CallAttributeHelper(GetCoreScriptingClasses().getRequiredComponents, klass);
    // The array check protects the cast: a null result or an object of another kind comes back as
    // null instead of being read as an array.
    ScriptingClassPtr resultClass = GetManagedObjectClass(result);
    return resultClass != nullptr && resultClass->IsArray() ? reinterpret_cast<ScriptingArrayPtr>(result) : nullptr;
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrderFor(ScriptingClassPtr klass) const
{
    // Does not go through CallAttributeHelper because the answer is a number, read with InvokeInt.
    // With no helper or no class the order is 0.
    ScriptingMethodPtr method = GetCoreScriptingClasses().getDefaultExecutionOrderFor;
    if (method == nullptr || klass == nullptr)
        return 0;
    ManagedInvocation invocation(method);
    invocation.AddObject(GetManagedClassTypeObject(klass));
    return invocation.InvokeInt();
}

void CreateManagedAttributeManager()
{
    // A repeated call keeps the existing manager instead of leaking it.
    if (s_AttributeManager == nullptr)
        s_AttributeManager = NORVA_NEW(ManagedAttributeManager, kMemManagedAttributeManager)();
}

void ReleaseManagedAttributeManager()
{
    NORVA_DELETE(s_AttributeManager, kMemManagedAttributeManager);
    // Reset so that GetManagedAttributeManager returns null from here on and a later create makes
    // a new one.
    s_AttributeManager = nullptr;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return s_AttributeManager;
}
