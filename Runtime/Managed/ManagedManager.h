#pragma once
// The scripting manager: the global manager (stored in the global managers
// file, table index 5) that lists the game's script assets and managed
// assemblies. Awakened once it has been read, it opens the assemblies, lets
// the engine's managed layer install its unhandled-exception catcher, fills
// the class caches, maps every native class to its managed class and back,
// and installs the hook that adds managed stack traces to log messages.
// Also here: the table through which threads other than the main thread
// attach to the runtime before they call managed code.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Managed/ManagedArrays.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/scripting/ScriptingTypes.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

namespace trx
{
struct Image;
struct Domain;
struct ManagedThread;
} // namespace trx


// Bounds on what the stored manager may name: more assemblies than a game
// links, or a name longer than any file name, is damaged data.
constexpr size_t kMaxManagedAssemblyCount = 256;
constexpr size_t kMaxManagedAssemblyNameLength = 1024;

class ManagedManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(ManagedManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(ManagedManager)
public:
    ManagedManager(MemoryLabel label, ObjectCreationMode mode);
    ~ManagedManager() override;

    void CleanupBeforeDestroy() override;
    // Opens the assemblies, registers the unhandled-exception catcher, fills
    // the class caches, builds the class maps, installs the stack-trace hook.
    void AwakeAfterLoad(int mode) override;

    // "mscorlib.dll" (or "mscorlib") is the core library; other names are
    // matched against the open images, whole or without folders and
    // extension ("NorvaEngine" matches "NorvaEngine.dll").
    ScriptingClassPtr FindClassInAssembly(const char* assembly, const char* nameSpace, const char* className) const;
    // -1 for an image that is not open here.
    int GetAssemblyIndex(const trx::Image* image) const;
    // Null for an index out of range.
    trx::Image* GetAssemblyImage(int index) const;
    int GetAssemblyCount() const { return static_cast<int>(m_AssemblyImages.size()); }

    // The managed class mapped to a native type (its own or its nearest base's).
    ScriptingClassPtr GetManagedClassOfNativeType(const TypeRecord* type) const;
    // The native type whose own name gave the class, or null.
    const TypeRecord* FindNativeTypeOfClass(ScriptingClassPtr klass) const;

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    // Stored: the script assets of the build and the assembly file names in
    // load order ("NorvaEngine.dll" first).
    std::set<PPtr<ManagedScript>> m_Scripts;
    std::vector<std::string> m_AssemblyNames;

private:
    void LoadAssemblies();
    void BuildClassMaps();

    CommonScriptingClasses m_CommonClasses;

    // The value classes engine code makes arrays of, installed while awake.

    EngineValueClasses m_ValueClasses;
    // By runtime type index: the managed class of each native type.
    std::vector<ScriptingClassPtr> m_ClassOfType;
    // {class, native type}, sorted by class, one pair per class.
    std::vector<std::pair<ScriptingClassPtr, const TypeRecord*>> m_TypeOfClass;
    // Parallel to m_AssemblyNames; null for an empty name or an assembly
    // that is not part of this build.
    std::vector<trx::Image*> m_AssemblyImages;
};

// Both name the manager at table index 5; null before it is loaded.
ManagedManager* GetManagedManager();
ManagedManager* GetScriptingManager();

// The managed class of a native type: its own entry or, when that is null,
// its nearest base's, stopping before Object's own record.
ScriptingClassPtr GetNearestManagedClass(const TypeRecord* type);
ScriptingClassPtr GetManagedClassOfNativeType(const TypeRecord* type);
// The native type that hosts instances of a managed class: a script class
// (under ManagedBehaviour or ScriptableObject) answers ManagedBehaviour.
const TypeRecord* GetNativeTypeOfManagedClass(ScriptingClassPtr klass);
// FindEngineClass: the class of that name in "NorvaEngine.dll" under the
// engine's namespaces, the first hit winning.
ScriptingClassPtr FindEngineClass(const char* name);

// --- threads attached to the runtime (at most four besides the main thread) ---
constexpr int kManagedThreadAttachSlots = 4;
// Non-null when the calling thread is attached (or already was); null when
// the table is full, and the caller must not call managed code.
const void* AttachCurrentThreadToManagedRuntime(trx::Domain* domain);
// True when the calling thread had an entry; the runtime detaches it when
// its last attachment ends.
bool DetachCurrentThreadFromManagedRuntime();
