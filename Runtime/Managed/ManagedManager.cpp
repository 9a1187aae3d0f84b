/*
 * Connects the engine's native types with the classes of the managed runtime. On load the manager
 * opens the assemblies it names, fills the class tables and from them builds two maps, one from
 * native type to managed class and one back. The free functions that map a native type to a class
 * reach the manager through the game manager table and answer null without one. Independent of the
 * manager, a fixed table under a lock counts how often each thread has attached to the runtime, so
 * that nested attach and detach calls pair up.
 */
#include "Runtime/Managed/ManagedManager.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(ManagedManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(ManagedManager)

namespace
{

// The namespaces of the engine's image that native class names are looked
// up in, first hit winning.
const char* const kEngineNamespaces[] = {"NorvaEngine", "NorvaEngine.Audio", "NorvaEngine.Experimental.Director", "NorvaEngine.AI", "NorvaEngine.Profiling",
                                         "NorvaEngine.VR"};

// "NorvaEngine" names "Folder/NorvaEngine.dll" as well as the name itself.
bool AssemblyNameMatches(std::string_view requested, std::string_view imageName)
{
    if (requested == imageName)
        return true;
    // Folder and extension are cut from the image name only, not from the request:
    // "NorvaEngine.dll" doesn't match "Folder/NorvaEngine.dll", though "NorvaEngine" does.
    const size_t slash = imageName.find_last_of('/');
    std::string_view bare = slash == std::string_view::npos ? imageName : imageName.substr(slash + 1);
    // Only the last extension goes, so "Game.Core.dll" becomes "Game.Core".
    const size_t dot = bare.find_last_of('.');
    if (dot != std::string_view::npos)
        bare = bare.substr(0, dot);
    return requested == bare;
}

bool IsCoreLibraryName(std::string_view name)
{
    return AssemblyNameMatches(name, "mscorlib.dll");
}

// A null on either side gives false, which is also what ends the walk in
// GetNativeTypeOfManagedClass once the parents run out.
bool IsEngineObjectClass(ScriptingClassPtr klass, ScriptingClassPtr objectClass)
{
    return klass != nullptr && objectClass != nullptr && IsManagedSubclassOf(klass, objectClass);
}

// --- the attach table ---
struct AttachEntry
{
    std::thread::id thread;
    trx::ManagedThread* managedThread = nullptr;
    // Zero marks a free slot; the other fields count only while this is above zero.
    int32_t count = 0;
    // The table attached the thread itself (it was not attached for its life
    // by the engine's thread start-up); only then does it detach it.
    bool attachedHere = false;
};

// The runtime's attach and detach and the error report run with this lock held. Being recursive,
// it lets the same thread come back into these functions from there.
std::recursive_mutex s_AttachLock;
AttachEntry s_AttachEntries[kManagedThreadAttachSlots];

// The hook this process installed, so a manager only removes its own.
bool s_HookInstalled = false;
} // namespace

ManagedManager::ManagedManager(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Lookups made while the manager awakens go through the table entry.
    if (mode == kCreateOnMainThread)
        SetGameManager(kManagedManagerIndex, this);
}

ManagedManager::~ManagedManager() = default;

void ManagedManager::CleanupBeforeDestroy()
{
    // The hook goes only when this manager is the one in the table; destroying a manager that has
    // been replaced leaves the hook to its successor.
    if (s_HookInstalled && GetManagedManager() == this)
    {
        SetStackTraceHook(nullptr);
        s_HookInstalled = false;
    }
    // The engine holds the address of this member, so it must be withdrawn before the member is
    // gone. Comparing addresses leaves a table set by another manager in place.
    if (&GetEngineValueClasses() == &m_ValueClasses)
        SetEngineValueClasses(nullptr);
    m_AssemblyImages.clear();
    m_TypeOfClass.clear();
    m_ClassOfType.clear();
    Super::CleanupBeforeDestroy();
}

template<class TransferFunction>
void ManagedManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    if constexpr (TransferFunction::kIsReading)
    {
        // Checked on reading only. Cutting the tail leaves the index of each kept assembly
        // unchanged.
        if (m_AssemblyNames.size() > kMaxManagedAssemblyCount)
        {
            ErrorString(Format("The scripting manager names %zu assemblies; only the first %zu are opened.", m_AssemblyNames.size(), kMaxManagedAssemblyCount));
            m_AssemblyNames.resize(kMaxManagedAssemblyCount);
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(ManagedManager)

void ManagedManager::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // The constructor registers the manager only in main-thread mode; one created in another mode
    // enters the table here, before the lookups below ask for it.
    SetGameManager(kManagedManagerIndex, this);
    // Without a domain the function ends before the images, maps and hook are set up, so a newly
    // created manager finds no class outside the core library.
    if (GetManagedDomain() == nullptr)
    {
        ErrorString("The scripting manager was loaded before scripting started; scripts are unavailable.");
        return;
    }
    // The handler lookup and BuildClassMaps search the opened images, so this step comes first.
    LoadAssemblies();

    ManagedInvocation catcher =
        ManagedInvocation::ManagedInvocationInAssembly(kEngineAssembly, "NorvaEngine", "UnhandledExceptionHandler", "RegisterUECatcher");
    catcher.contextInstanceID = kInstanceIDNone;
    // If the handler class or method isn't found, the record has no method and this does nothing.
    catcher.Invoke();

    FillCommonScriptingClasses(m_CommonClasses);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    m_ValueClasses = EngineValueClasses{m_CommonClasses.int32, core.vector2, core.vector3, core.vector4, core.color, core.color32};
    SetEngineValueClasses(&m_ValueClasses);
    // Reads m_CommonClasses for the bool, int and float pairs, so it has to follow the fill.
    BuildClassMaps();

    // Set last, because from here on logging on any attached thread may run the hook, which reads
    // the class table without a lock.
    SetStackTraceHook(&ManagedStackTraceHook);
    s_HookInstalled = true;
}

void ManagedManager::LoadAssemblies()
{
    // One slot for each name, null where nothing opened, so an index into the names is also the
    // index of the image.
    m_AssemblyImages.assign(m_AssemblyNames.size(), nullptr);
    trx::Domain* domain = GetManagedDomain();
    // Keeps a name that is listed twice from being reported twice. Empty and overlong names leave
    // a null slot with no report at all.
    std::unordered_set<std::string> reported;
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const std::string& name = m_AssemblyNames[i];
        // Only images built into the player open; a name is never a path to load.
        if (!name.empty() && name.size() <= kMaxManagedAssemblyNameLength)
            m_AssemblyImages[i] = GetManagedAssemblyImage(OpenManagedAssembly(domain, name.c_str()));
        // An image this build doesn't link (or whose classes never
        // registered) would leave its scripts silently missing.
        if (m_AssemblyImages[i] == nullptr && !name.empty() && name.size() <= kMaxManagedAssemblyNameLength && reported.insert(name).second)
            ErrorString("The scripting manager names the assembly '" + name +
                        "', which this build does not hold: no class of it is registered. An image is a folder under Libraries whose classes register themselves; its scripts are missing.");
    }
}

ScriptingClassPtr ManagedManager::FindClassInAssembly(const char* assembly, const char* nameSpace, const char* className) const
{
    if (assembly == nullptr || nameSpace == nullptr || className == nullptr)
        return nullptr;
    // The core library is answered from its own image, whether or not the assembly list names it.
    if (IsCoreLibraryName(assembly))
        return FindManagedClassInImage(GetCoreLibraryImage(), nameSpace, className);
    for (const trx::Image* image : m_AssemblyImages)
    {
        if (image == nullptr || !AssemblyNameMatches(assembly, GetManagedImageName(image)))
            continue;
        // Several images can match one short name, so a miss goes on to the next image; the first
        // in list order that holds the class wins.
        if (ScriptingClassPtr klass = FindManagedClassInImage(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

int ManagedManager::GetAssemblyIndex(const trx::Image* image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    {
        // The null test matters because assemblies that did not open leave null slots, which a
        // null image would otherwise match.
        if (image != nullptr && m_AssemblyImages[i] == image)
            return static_cast<int>(i);
    }
    return -1;
}

trx::Image* ManagedManager::GetAssemblyImage(int index) const
{
    // An index of -1, as GetAssemblyIndex gives for an unknown image, answers null, as does the
    // slot of an assembly that did not open.
    return index >= 0 && static_cast<size_t>(index) < m_AssemblyImages.size() ? m_AssemblyImages[static_cast<size_t>(index)] : nullptr;
}

ScriptingClassPtr ManagedManager::GetManagedClassOfNativeType(const TypeRecord* type) const
{
    // The map is empty until BuildClassMaps has run, so until then the range test answers null for
    // every type.
    if (type == nullptr || type->runtimeTypeIndex >= m_ClassOfType.size())
        return nullptr;
    return m_ClassOfType[type->runtimeTypeIndex];
}

const TypeRecord* ManagedManager::FindNativeTypeOfClass(ScriptingClassPtr klass) const
{
    // The binary search relies on the order by class pointer that BuildClassMaps leaves behind. It
    // finds the first pair not below the key, so equality still has to be tested.
    auto found = std::lower_bound(m_TypeOfClass.begin(), m_TypeOfClass.end(), klass,
                                  [](const std::pair<ScriptingClassPtr, const TypeRecord*>& pair, ScriptingClassPtr key) { return pair.first < key; });
    return found != m_TypeOfClass.end() && found->first == klass ? found->second : nullptr;
}

void ManagedManager::BuildClassMaps()
{
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    FindAllDerivedTypes(TypeOf<Object>(), types, false);
    m_ClassOfType.assign(GetRuntimeTypeCount(), nullptr);
    m_TypeOfClass.clear();

    ScriptingClassPtr objectClass = FindManagedClass(kEngineAssembly, "NorvaEngine", "Object");
    const TypeRecord* objectType = TypeOf<Object>();
    for (const TypeRecord* type : types)
    {
        ScriptingClassPtr klass = nullptr;
        // True only in the first round of the walk, while the name being tried is the type's own
        // and not a base's.
        bool ownName = true;
        // A type without a managed class takes that of its nearest base. If native B derives from
        // A and only A has a managed class, both types map to class A, but class A maps back to
        // type A alone.
        for (const TypeRecord* walk = type; walk != nullptr; walk = walk->base, ownName = false)
        {
            // The walk ends at Object's own record, which only Object itself names.
            if (walk == objectType && type != objectType)
                break;
            ScriptingClassPtr candidate = FindEngineClass(walk->name);
            // A class that merely shares the name and is no engine object is passed over, and the
            // walk goes on to the base.
            if (IsEngineObjectClass(candidate, objectClass))
            {
                klass = candidate;
                break;
            }
        }
        if (type->runtimeTypeIndex < m_ClassOfType.size())
            m_ClassOfType[type->runtimeTypeIndex] = klass;
        if (klass != nullptr && ownName)
            m_TypeOfClass.emplace_back(klass, type);
    }

    // These pairs go into the class-to-type map only and skip the engine object test;
    // m_ClassOfType gets nothing from them. A missing class or type record is left out quietly.
    auto addPseudo = [this](ScriptingClassPtr klass, const char* typeName) {
        const TypeRecord* type = TypeRegistry::FindByName(typeName);
        if (klass != nullptr && type != nullptr)
            m_TypeOfClass.emplace_back(klass, type);
    };
    addPseudo(FindEngineClass("Collision"), "Collision");
    addPseudo(FindEngineClass("Collision2D"), "Collision2D");
    addPseudo(m_CommonClasses.boolean, "bool");
    addPseudo(m_CommonClasses.int32, "int");
    addPseudo(m_CommonClasses.single, "float");

    // The first pair appended for a class stays.
    std::stable_sort(m_TypeOfClass.begin(), m_TypeOfClass.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // unique drops only neighbours, so it needs the sort above; the stable sort keeps pairs of one
    // class in the order they were appended.
    m_TypeOfClass.erase(std::unique(m_TypeOfClass.begin(), m_TypeOfClass.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                        m_TypeOfClass.end());
}

ManagedManager* GetManagedManager()
{
    // The cast is unchecked, so this slot must hold nothing but a ManagedManager.
    return static_cast<ManagedManager*>(GetGameManager(kManagedManagerIndex));
}

ManagedManager* GetScriptingManager()
{
    return GetManagedManager();
}

ScriptingClassPtr GetManagedClassOfNativeType(const TypeRecord* type)
{
    const ManagedManager* manager = GetManagedManager();
    return manager != nullptr ? manager->GetManagedClassOfNativeType(type) : nullptr;
}

ScriptingClassPtr GetNearestManagedClass(const TypeRecord* type)
{
    const ManagedManager* manager = GetManagedManager();
    if (manager == nullptr)
        return nullptr;
    const TypeRecord* objectType = TypeOf<Object>();
    // For a type in the map the first round already gives its nearest base's class, since
    // BuildClassMaps stored it. The further rounds serve types that were not gathered there.
    for (const TypeRecord* walk = type; walk != nullptr; walk = walk->base)
    {
        // Object's class is the answer for Object alone; a type with no closer class gets null.
        if (walk == objectType && type != objectType)
            break;
        if (ScriptingClassPtr klass = manager->GetManagedClassOfNativeType(walk))
            return klass;
    }
    return nullptr;
}

const TypeRecord* GetNativeTypeOfManagedClass(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Starts at the class itself and climbs until a native type fits, so a script class without a
    // native type of its own can end at the type of a parent.
    for (; IsEngineObjectClass(klass, core.object); klass = GetManagedClassParent(klass))
    {
        // ScriptableObject is looked up under the native name ManagedBehaviour, not its own.
        const bool scriptableObject = std::string_view(GetManagedClassName(klass)) == "ScriptableObject" &&
                                      std::string_view(GetManagedClassNamespace(klass)) == "NorvaEngine";
        const TypeRecord* type = TypeRegistry::FindByName(scriptableObject ? "ManagedBehaviour" : GetManagedClassName(klass));
        if (type == nullptr)
            continue;
        const bool scriptClass = IsEngineObjectClass(klass, core.managedBehaviour) || IsEngineObjectClass(klass, core.scriptableObject);
        const bool hostsScripts = type->IsDerivedFrom(TypeOf<ManagedBehaviour>());
        // Both sides must agree. A script class that happens to be named like a native type that
        // hosts no scripts is passed over and its parent tried, and a class that is no script
        // doesn't get a type that hosts them.
        if (hostsScripts == scriptClass)
            return type;
    }
    return nullptr;
}

ScriptingClassPtr FindEngineClass(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const char* nameSpace : kEngineNamespaces)
    {
        if (ScriptingClassPtr klass = FindManagedClass(kEngineAssembly, nameSpace, name))
            return klass;
    }
    return nullptr;
}

// Each answer other than null needs one detach on the same thread: two attaches give a count of 2,
// the first detach lowers it to 1 and the second frees the slot.
const void* AttachCurrentThreadToManagedRuntime(trx::Domain* domain)
{
    std::lock_guard<std::recursive_mutex> guard(s_AttachLock);
    const std::thread::id self = std::this_thread::get_id();
    // The whole table is searched for this thread before a free slot is taken; otherwise a slot
    // freed nearer the front would give the thread a second entry with its own count.
    for (AttachEntry& entry : s_AttachEntries)
    {
        if (entry.count > 0 && entry.thread == self)
        {
            ++entry.count;
            return entry.managedThread;
        }
    }
    for (AttachEntry& entry : s_AttachEntries)
    {
        if (entry.count != 0)
            continue;
        trx::ManagedThread* existing = GetCurrentManagedThread();
        trx::ManagedThread* attached = existing != nullptr ? existing : AttachManagedThread(domain);
        // The slot hasn't been written yet, so a failed attach leaves it free.
        if (attached == nullptr)
            return nullptr;
        entry.thread = self;
        entry.managedThread = attached;
        entry.count = 1;
        // Remembers whether the runtime knew the thread beforehand; such a thread stays attached
        // after its last detach here.
        entry.attachedHere = existing == nullptr;
        return attached;
    }
    // Managed code on a thread the collector does not know would corrupt
    // memory: the caller must skip its managed call.
    ErrorString(Format("No more than %d threads can attach to the managed runtime; the managed call on this thread is skipped.", kManagedThreadAttachSlots));
    return nullptr;
}

bool DetachCurrentThreadFromManagedRuntime()
{
    std::lock_guard<std::recursive_mutex> guard(s_AttachLock);
    const std::thread::id self = std::this_thread::get_id();
    for (AttachEntry& entry : s_AttachEntries)
    {
        if (entry.count <= 0 || entry.thread != self)
            continue;
        if (--entry.count == 0)
        {
            if (entry.attachedHere)
                DetachManagedThread(entry.managedThread);
            // The fresh entry has count 0, which frees the slot for another thread.
            entry = AttachEntry();
        }
        // True means that an entry was found, not that the thread has left the runtime: it is also
        // the answer while outer attaches remain.
        return true;
    }
    // A detach without a matching attach changes nothing.
    return false;
}
