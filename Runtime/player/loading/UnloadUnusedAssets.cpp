/*
 * Builds a table of live objects, marks what the roots reach and deletes the entries left
 * unmarked. UnusedAssetMarker holds the table, an index from instance ID to the unmarked
 * candidates and a work stack, so references are followed by a loop instead of by recursion.
 * CollectUnusedAssets runs the phases in a fixed order: fill the table, mark the first roots,
 * index the rest, add further roots, scan, delete. The queued operation drops unused streams in
 * Perform and collects in IntegrateMainThread. Counts kept in AssetReferenceStorage act as
 * additional roots.
 */
#include "Runtime/player/loading/UnloadUnusedAssets.h"

#include <unordered_map>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/threads/PlatformTicks.h"
#include "Runtime/player/loading/AssetBundleLoadingSeam.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"

namespace
{
// The low 29 bits of ObjectEntry::bits hold the class ID and the top three hold flags, so a class
// must be read through this mask. Class 28 with the persistent bit is 0x4000001C; marking makes it
// 0x6000001C, and the mask still gives 28.
constexpr uint32_t kClassIDMask = (1u << 29) - 1;
constexpr uint32_t kMarkedBit = 1u << 29;
constexpr uint32_t kPersistentBit = 1u << 30;
constexpr uint32_t kHideFlag32Bit = 1u << 31;
constexpr uint32_t kDontUnloadUnusedAssetHideFlag = 32;

// The pointer is not owned and is valid only while nothing is destroyed, so the delete phase
// switches to instance IDs before it calls out.
struct ObjectEntry
{
    Object* object;
    uint32_t bits;
};

// Objects of these classes are marked but never scanned. Adding a class here means that assets
// referred to only by its objects get collected.
bool IsLeafClass(int32_t classID)
{
    switch (classID)
    {
        case 27: case 28: case 43: case 78: case 84: case 89: case 115: case 117:
        case 142: case 147: case 149: case 150: case 158: case 171: case 187: case 188:
            return true;
        default:
            return false;
    }
}

// Instance ID to reference count. The collection marks every key without looking at its count, so
// an entry must not stay once its count reaches zero.
std::unordered_map<InstanceID, int32_t> s_AssetReferences;

// The start must already be in nanoseconds, not raw ticks: a difference of 2,500,000 gives 2.5.
double MillisecondsSince(uint64_t startNs)
{
    return double(TicksToNanoseconds(GetPlatformTicks()) - startNs) * 1e-9 * 1000.0;
}
}

// Marks every object reference a scanned object stores.
class UnusedAssetMarker : public GenerateIDFunctor
{
public:
    std::vector<ObjectEntry> table;
    std::unordered_map<InstanceID, uint32_t> indexOfUnmarked;
    std::vector<uint32_t> workStack;

    // The bit is set before the push, so an object enters the work stack at most once and
    // reference cycles end.
    void Mark(uint32_t index)
    {
        ObjectEntry& entry = table[index];
        if ((entry.bits & kMarkedBit) != 0)
            return;
        entry.bits |= kMarkedBit;
        if (!IsLeafClass(int32_t(entry.bits & kClassIDMask)))
            workStack.push_back(index);
    }

    // Returning the ID unchanged leaves the scanned object's references as they were; the remap
    // transfer serves only to visit them.
    InstanceID GenerateInstanceID(InstanceID id, uint32_t /*metaFlags*/) override
    {
        MarkInstanceID(id, *this);
        return id;
    }

    // Marks direct references only; Drain follows the deeper ones. The table must not grow
    // meanwhile, since Mark holds a reference into it.
    void Scan(uint32_t index)
    {
        Object* object = table[index].object;
        PointerRemapTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        object->TransferRemap(transfer);
        // What the script's managed instance refers to is invisible to the
        // native transfer.
        if (int32_t(table[index].bits & kClassIDMask) == ClassID::ManagedBehaviour)
            ReportManagedScriptReferences(*object, &MarkReported, this);
    }

    // Marks a candidate as a root of the scan.
    void AddRoot(InstanceID id, std::vector<uint32_t>& roots)
    {
        // Unlike Mark, this puts the object in the root list even when its class is a leaf. The
        // marked bit keeps an object reached by several providers from being listed twice.
        auto found = indexOfUnmarked.find(id);
        if (found == indexOfUnmarked.end() || (table[found->second].bits & kMarkedBit) != 0)
            return;
        table[found->second].bits |= kMarkedBit;
        roots.push_back(found->second);
    }

    static void MarkReported(const int32_t* ids, size_t count, void* context)
    {
        UnusedAssetMarker& marker = *static_cast<UnusedAssetMarker*>(context);
        for (size_t i = 0; i < count; ++i)
            MarkInstanceID(ids[i], marker);
    }

    void Drain()
    {
        while (!workStack.empty())
        {
            const uint32_t index = workStack.back();
            workStack.pop_back();
            Scan(index);
        }
    }
};

void MarkInstanceID(InstanceID id, UnusedAssetMarker& marker)
{
    if (id == kInstanceIDNone)
        return;
    // An ID missing from the index belongs to an early root, to an object left out of the table or
    // to nothing live, and is passed over without loading anything.
    auto found = marker.indexOfUnmarked.find(id);
    if (found == marker.indexOfUnmarked.end())
        return;
    marker.Mark(found->second);
}

void CollectUnusedAssets()
{
    const size_t liveBefore = GetLiveObjectCount();
    const uint64_t start = TicksToNanoseconds(GetPlatformTicks());

    UnusedAssetMarker marker;
    std::vector<uint32_t> roots;

    // --- find the live objects ---
    const uint64_t findStart = TicksToNanoseconds(GetPlatformTicks());
    {
        dynamic_array<Object*> live(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Object>(), live);
        marker.table.reserve(live.size());
        const TypeRecord* componentType = TypeOf<Norva::Component>();
        for (Object* object : live)
        {
            const int32_t classID = object->GetClassID();
            const bool persistent = object->IsPersistent();
            // Objects skipped here and just below get no table entry, so this collection neither
            // deletes nor scans them. What a scene's game objects use is reached through their
            // components, which are roots.
            if (!persistent && (classID == ClassID::GameObject || classID == ClassID::Transform))
                continue;
            if (classID == ClassID::AssetBundle)
                continue;
            uint32_t bits = uint32_t(classID) & kClassIDMask;
            if (persistent)
                bits |= kPersistentBit;
            if ((object->GetHideFlags() & kDontUnloadUnusedAssetHideFlag) != 0)
                bits |= kHideFlag32Bit;
            // Two things make a root at this stage: the hide flag, or being a non-persistent
            // component. The exception is a ManagedBehaviour without a game object, which must be
            // reached like any asset.
            bool root = (bits & kHideFlag32Bit) != 0;
            if (!persistent && object->IsDerivedFrom(componentType))
            {
                // A script asset made at run time has no game object and stays
                // a candidate, unless its flags keep it.
                root = root || classID != ClassID::ManagedBehaviour || static_cast<Norva::Component*>(object)->GetGameObjectPtr() != nullptr;
            }
            marker.table.push_back(ObjectEntry{object, bits});
            if (root)
                roots.push_back(uint32_t(marker.table.size() - 1));
        }
    }
    const double findMs = MillisecondsSince(findStart);

    // --- the index map of the candidates ---
    const uint64_t mapStart = TicksToNanoseconds(GetPlatformTicks());
    // Early roots are marked before the index is built, so the index holds only objects whose fate
    // is still open and later lookups cannot add a root again.
    for (uint32_t root : roots)
        marker.table[root].bits |= kMarkedBit;
    marker.indexOfUnmarked.reserve(marker.table.size());
    for (uint32_t i = 0; i < marker.table.size(); ++i)
    {
        if ((marker.table[i].bits & kMarkedBit) == 0)
            marker.indexOfUnmarked.emplace(marker.table[i].object->GetInstanceID(), i);
    }
    const double mapMs = MillisecondsSince(mapStart);

    // --- mark ---
    const uint64_t markStart = TicksToNanoseconds(GetPlatformTicks());
    // From here on the index exists, which AddRoot and MarkInstanceID both need; called earlier
    // they would find nothing.
    for (int index = 0; index < kGlobalManagerCount; ++index)
    {
        if (Object* manager = GetGameManagerPtr(index))
            marker.AddRoot(manager->GetInstanceID(), roots);
    }
    {
        std::vector<InstanceID> neededByBundles;
        CollectIDsNeededByLoadingBundles(neededByBundles);
        for (InstanceID id : neededByBundles)
            marker.AddRoot(id, roots);
    }
    ReportLiveManagedWrappers(&UnusedAssetMarker::MarkReported, &marker);
    for (const auto& held : s_AssetReferences)
        MarkInstanceID(held.first, marker);
    GetGlobalCallbacks().collectUnusedAssetRoots.Invoke(marker);
    // The root list is complete by now, as scanning pushes only to the work stack. Draining after
    // each root keeps that stack short.
    for (size_t i = roots.size(); i-- > 0;)
    {
        // A leaf root is kept but what it refers to is not kept through it:
        // the resources folder's table would otherwise hold every resource.
        if (!IsLeafClass(int32_t(marker.table[roots[i]].bits & kClassIDMask)))
            marker.Scan(roots[i]);
        marker.Drain();
    }
    // Matters when there are no roots at all: objects marked by the wrappers, held references or
    // callbacks are then still waiting on the stack.
    marker.Drain();
    const double markMs = MillisecondsSince(markStart);

    // The table was filled before marking, so an object created since has no entry. A changed
    // count is logged and the collection goes on.
    if (GetLiveObjectCount() != liveBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    // --- delete ---
    const uint64_t deleteStart = TicksToNanoseconds(GetPlatformTicks());
    // IDs are gathered in full before the first script callback, because a callback may destroy
    // objects and leave the table's pointers stale.
    std::vector<InstanceID> unused;
    std::vector<InstanceID> unusedScripts;
    for (const ObjectEntry& entry : marker.table)
    {
        if ((entry.bits & kMarkedBit) != 0)
            continue;
        unused.push_back(entry.object->GetInstanceID());
        if (int32_t(entry.bits & kClassIDMask) == ClassID::ManagedBehaviour)
            unusedScripts.push_back(entry.object->GetInstanceID());
    }
    // The scripts are told before the batch delete starts, so one script's callback does not run
    // after that delete has removed the others.
    for (InstanceID id : unusedScripts)
    {
        // An earlier before-unload call may have destroyed it.
        if (Object* script = FindObjectByInstanceID(id, true))
            CallManagedBeforeUnload(*script);
    }
    if (!unused.empty())
        DeleteObjectsByInstanceID(unused.data(), int(unused.size()));
    const double deleteMs = MillisecondsSince(deleteStart);
    const double totalMs = MillisecondsSince(start);

    const size_t liveAfter = GetLiveObjectCount();
    // The counts are unsigned, so a rise must not be subtracted: 500 before and 520 after prints 0
    // instead of a wrapped value.
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 int(liveBefore > liveAfter ? liveBefore - liveAfter : 0), int(liveAfter));
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n", totalMs, findMs,
                 mapMs, markMs, deleteMs);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::Create()
{
    UnloadUnusedAssetsOperation* operation = NORVA_NEW(UnloadUnusedAssetsOperation, kAsyncOperationLabel)();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsOperation::Perform()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    CollectUnusedAssets();
    SetProgress(1.0f);
}

void AssetReferenceStorage::Release(InstanceID id)
{
    // With a count of 2 the first release leaves 1 and the asset stays a root; the second erases
    // the entry, and the next collection no longer marks it from here.
    auto found = s_AssetReferences.find(id);
    if (id == kInstanceIDNone || found == s_AssetReferences.end())
        return;
    if (--found->second <= 0)
        s_AssetReferences.erase(found);
}

int32_t AssetReferenceStorage::GetCount(InstanceID id)
{
    // Uses find because operator[] would insert a zero entry, which the collection would then
    // treat as a root.
    auto found = s_AssetReferences.find(id);
    return found != s_AssetReferences.end() ? found->second : 0;
}
