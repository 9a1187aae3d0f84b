/*
 * Keeps the process-wide registry of engine objects and carries each object from production to
 * destruction. Produce builds an object through its type's factory and sets its ID and type index;
 * registration then enters it in the ID table and in the list of its type, and Unregister takes it
 * out of both before the destructor runs. The creation mutex guards these changes, and some
 * lookups that miss go on to the persistent manager, which may load the object.
 * InitializeObjectSystem has to run before the first registration.
 */
#include "Runtime/core/object/Object.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/IPersistentObjects.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/MemoryPool.h"

namespace
{

// IDs the engine never hands out, kept out of the table: the loading
// queue's map keeps them as its empty and erased keys.
constexpr InstanceID kReservedInstanceIDEmpty = -1;
constexpr InstanceID kReservedInstanceIDErased = -2;

bool s_ObjectSystemInitialized = false;
// Holds the last ID handed out, not the next one: AllocateRuntimeInstanceID subtracts 2 first, so
// the first run-time object gets -12. Guarded by the creation mutex.
InstanceID s_LowestRuntimeInstanceID = -10;
std::atomic<uint32_t> s_DisableImmediateDestruction{0};

Mutex& GetCreationMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}

// Event nodes come from a fixed-block pool; the list is changed on the main thread only.
constexpr int kEventNodeBlockSize = 32;
constexpr int kEventPoolChunkSize = 4096;
static_assert(sizeof(ObjectEventNode) <= kEventNodeBlockSize, "event node must fit its pool block");
MemoryPool* s_EventPool = nullptr;

MemoryPool& GetEventPool()
{
    // Created on first use without a lock, which holds only because events are changed on the main
    // thread alone. CleanupObjectSystem deletes the pool.
    if (s_EventPool == nullptr)
        s_EventPool = NORVA_NEW(MemoryPool, kMemManager)(false, "EventManager", kEventNodeBlockSize, kEventPoolChunkSize, kMemManager, 16);
    return *s_EventPool;
}

void ReleaseEventNode(ObjectEventNode* node)
{
    // The list owns one count and each walk in InvokeEvent one more; whichever lets go last
    // returns the block to the pool.
    if (__atomic_sub_fetch(&node->referenceCount, 1, __ATOMIC_SEQ_CST) == 0)
        GetEventPool().Deallocate(node);
}

std::atomic<uint64_t> s_UnregisterCount{0};
} // namespace

// The registered objects of each runtime type index, changed wherever the ID
// map is, so a search by type visits only the objects of the types it asks
// for instead of every bucket of the map (sized for 65,000 objects).
struct ObjectTypeLists
{
    static constexpr uint32_t kNotListed = 0xFFFFFFFFu;
    // The type index has 11 bits, 0 to 2047, and 2047 means unset, which leaves lists for the
    // indices 0 to 2046.
    static constexpr uint32_t kTypeCount = Object::kTypeIndexUnset;

    static dynamic_array<dynamic_array<Object*>>* s_Lists;

    static void Add(Object* object)
    {
        // The type index must be written before this call. An object whose index is still unset
        // joins no list: it can be found by ID but not by type.
        const uint32_t index = object->GetRuntimeTypeIndex();
        if (index >= kTypeCount)
            return;
        if (s_Lists == nullptr)
            s_Lists = NORVA_NEW(dynamic_array<dynamic_array<Object*>>, kMemBaseObject)(kTypeCount, dynamic_array<Object*>(kMemBaseObject), kMemBaseObject);
        dynamic_array<Object*>& list = (*s_Lists)[index];
        object->m_TypeListSlot = static_cast<uint32_t>(list.size());
        list.push_back(object);
    }

    static void Remove(Object* object)
    {
        const uint32_t slot = object->m_TypeListSlot;
        if (slot == kNotListed || s_Lists == nullptr)
            return;
        // Relies on the type index being the one Add saw; changing it while the object is listed
        // would make this edit another type's list.
        dynamic_array<Object*>& list = (*s_Lists)[object->GetRuntimeTypeIndex()];
        // The last object fills the gap, so removal costs the same however long the list is. With
        // five objects and the one in slot 1 leaving, the one in slot 4 moves to slot 1 and
        // records that. When the object is itself the last, it is written over itself and popped,
        // and kNotListed has to be stored after the slot update to remain.
        Object* last = list.back();
        list[slot] = last;
        last->m_TypeListSlot = slot;
        list.pop_back();
        object->m_TypeListSlot = kNotListed;
    }

    static void Destroy()
    {
        if (s_Lists != nullptr)
            NORVA_DELETE(s_Lists, kMemBaseObject);
        s_Lists = nullptr;
    }

    // The objects of the type and its descendants, in the ID map's own
    // table order (the same from one search to the next), or in
    // no particular order for a caller that sorts them itself.
    template<class Visit>
    static void ForEachOfType(const TypeRecord* type, bool mapOrder, Visit visit);
};

dynamic_array<dynamic_array<Object*>>* ObjectTypeLists::s_Lists = nullptr;

namespace
{

// How deep this thread is in unregistering objects. That runs under the
// creation lock, and the persistent manager's locks come before that lock
// (the loading thread takes them in that order), so no clean-up may load an
// object or look into the manager's queue: it would risk a deadlock, and an
// object of the same batch, already unregistered, would be read again from
// its file while it is being destroyed.
thread_local int t_CleanupDepth = 0;

struct CleanupScope
{
    // A depth rather than a flag, so that the end of a nested Unregister does not lift the ban on
    // loading for the outer one.
    CleanupScope() { ++t_CleanupDepth; }
    ~CleanupScope() { --t_CleanupDepth; }
    CleanupScope(const CleanupScope&) = delete;
    CleanupScope& operator=(const CleanupScope&) = delete;
};

// Takes no lock and never loads. The result can be relied on only while the caller keeps the
// object from being destroyed, usually by holding the creation mutex.
Object* LookupLiveObject(InstanceID id)
{
    return g_LiveObjects.Find(id);
}

uint32_t RuntimeTypeIndexOf(const Object* object)
{
    const TypeRecord* type = object->GetTypeRecord();
    return type != nullptr ? type->runtimeTypeIndex : kInvalidRuntimeTypeIndex;
}

void RunDestructorAndFree(Object* object)
{
    // The label is stored in the object's own packed word, so it has to be read before the
    // destructor ends the object's life.
    MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeMemory(object, label);
}

InitCleanupRegistration s_ObjectSystemRegistration([](void*) { InitializeObjectSystem(); },
                                                   [](void*) { CleanupObjectSystem(); }, 0);
} // namespace

TypeRecord Object::s_TypeRecord = {};

// The type index starts as unset: a virtual GetTypeRecord call in this constructor would answer
// for Object, not for the class being built. Produce and the registration functions write the real
// index once construction is complete.
Object::Object(MemoryLabel label)
    : m_InstanceID(kInstanceIDNone)
    , m_Bits((static_cast<uint32_t>(label) & kMemoryLabelMask) | kTypeIndexMask)
    , m_EventList(nullptr)
    , m_ScriptingHandle(kScriptingGCHandleNone)
    , m_TypeListSlot(ObjectTypeLists::kNotListed)
    , m_ScriptingObject(nullptr)
{
}

Object::~Object() = default;

void Object::CleanupBeforeDestroy() {}
void Object::AwakeAfterLoad(int) {}
void Object::AwakeAfterLoadThreaded() {}
void Object::CheckConsistency() {}
void Object::Reset() {}
void Object::ResetForNewObject() {}

const TypeRecord* Object::GetTypeRecord() const
{
    return &s_TypeRecord;
}

const char* Object::GetName() const
{
    return "";
}

void Object::SetName(const char*) {}

bool Object::ClassTraitA() const
{
    return false;
}

void Object::SetHideFlags(uint32_t flags)
{
    // Keeps the low 7 bits only, since an eighth would land on the persistent bit. For example,
    // 0x85 is stored as 0x05.
    m_Bits = (m_Bits & ~kHideFlagsMask) | ((flags & 0x7Fu) << kHideFlagsShift);
}

size_t Object::GetExtraMemorySize() const
{
    return 0;
}

void Object::SetScriptingObject(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
    {
        if (m_ScriptingObject == nullptr)
            return;
        // The wrapper's link back to this object is cleared while the handle still holds the
        // wrapper; only then is the handle freed.
        SetManagedWrapperNativeObject(m_ScriptingObject, nullptr);
        FreeManagedGCHandle(m_ScriptingHandle);
        m_ScriptingHandle = kScriptingGCHandleNone;
        __atomic_store_n(&m_ScriptingObject, nullptr, __ATOMIC_RELEASE);
        return;
    }
    // Attaching the same wrapper again keeps its handle; a second handle would overwrite the
    // first, which could then no longer be freed.
    if (m_ScriptingObject == wrapper)
        return;
    // A replaced wrapper must not keep pointing at this object, nor stay
    // pinned by a handle nobody will free.
    if (m_ScriptingObject != nullptr)
    {
        SetManagedWrapperNativeObject(m_ScriptingObject, nullptr);
        FreeManagedGCHandle(m_ScriptingHandle);
    }
    // The handle is stored before the pointer is published, so a thread that acquires the new
    // pointer also sees the handle belonging to it.
    m_ScriptingHandle = NewManagedGCHandle(wrapper);
    // Released: a reader without the mutex sees the wrapper whole.
    __atomic_store_n(&m_ScriptingObject, wrapper, __ATOMIC_RELEASE);
}

bool Object::ClassTraitB() const
{
    return false;
}

void Object::TransferWrite(BinaryWriteTransfer&) {}
void Object::TransferRead(BinaryReadTransfer&) {}
void Object::TransferRemap(PointerRemapTransfer&) {}
void Object::TransferTypeTree(TypeTreeBuildTransfer&) {}
void Object::TransferReadSwapped(SwappedBinaryReadTransfer&) {}
void Object::TransferConverting(ConvertingReadTransfer&) {}
void Object::TransferJsonRead(JsonReadTransfer&) {}
void Object::TransferJsonWrite(JsonWriteTransfer&) {}
void Object::SpareHook() {}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~kPersistentBit;
}

void Object::SetRuntimeTypeIndex(uint32_t index)
{
    // The index is cut to 11 bits, so 0xFFFFFFFF is stored as 2047, which is kTypeIndexUnset and
    // keeps the object out of the type lists.
    m_Bits = (m_Bits & ~kTypeIndexMask) | ((index & kTypeIndexUnset) << kTypeIndexShift);
}

int32_t Object::GetClassID() const
{
    const TypeRecord* type = GetTypeRecord();
    return type != nullptr ? type->classID : -1;
}

const char* Object::GetClassName() const
{
    // Goes by the stored index, whereas GetClassID asks the virtual record, so the two can
    // disagree until the index has been written.
    const TypeRecord* type = GetTypeByRuntimeTypeIndex(GetRuntimeTypeIndex());
    if (type == nullptr || type->name == nullptr)
        return "";
    return type->name;
}

// --- production and registration ---

Object* Object::Produce(const TypeRecord* type, InstanceID id, MemoryLabel label, ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (id != kInstanceIDNone)
    {
        // Both values must be in place before registration: the ID selects the table slot and the
        // type index selects the list.
        object->SetInstanceIDInternal(id);
        object->SetRuntimeTypeIndex(RuntimeTypeIndexOf(object));
        // In the remaining modes the object leaves here unregistered, with its ID already set;
        // RegisterLoadedObjectUnlocked can enter it later under the mutex.
        if (mode == kCreateOnMainThread)
            RegisterInstanceID(object);
        else if (mode == kCreateWithLockHeld)
            RegisterInstanceIDUnlocked(object);
        // Returned even when registration turned it down, for instance because the ID was taken.
        // IsObjectStillRegistered tells whether this object holds the entry.
        return object;
    }

    // The caller owns the creation mutex in this mode, so the steps of
    // AllocateAndRegisterInstanceID are carried out here without its lock.
    if (mode == kCreateWithLockHeld)
    {
        object->SetInstanceIDInternal(AllocateRuntimeInstanceID());
        object->SetRuntimeTypeIndex(RuntimeTypeIndexOf(object));
        RegisterInstanceIDUnlocked(object);
    }
    else
    {
        AllocateAndRegisterInstanceID(object);
    }
    return object;
}

Object* Object::AllocateAndRegisterInstanceID(Object* object)
{
    // One lock spans the ID counter and the registration, because both are shared by all threads
    // that create objects.
    ObjectCreationLock lock;
    object->SetInstanceIDInternal(AllocateRuntimeInstanceID());
    object->SetRuntimeTypeIndex(RuntimeTypeIndexOf(object));
    RegisterInstanceIDUnlocked(object);
    return object;
}

void Object::RegisterInstanceID(Object* object)
{
    ObjectCreationLock lock;
    RegisterInstanceIDUnlocked(object);
}

void Object::RegisterInstanceIDUnlocked(Object* object)
{
    if (!s_ObjectSystemInitialized)
    {
        ErrorString("Object registered before the object system was initialized.");
        return;
    }
    InstanceID id = object->GetInstanceID();
    if (id == kInstanceIDNone || id == kReservedInstanceIDEmpty || id == kReservedInstanceIDErased)
    {
        ErrorString(Format("Cannot register an object with the reserved instance ID %d.", id));
        return;
    }
    // A second object under a taken ID stays out of the table, and so out of
    // the searches.
    if (g_LiveObjects.Find(id) != nullptr)
        return;
    // The ID was found free just above and the caller holds the mutex, so Insert can fail here
    // only for want of memory for a table block.
    if (!g_LiveObjects.Insert(id, object))
    {
        ErrorString(Format("Out of memory registering the object with instance ID %d.", id));
        return;
    }
    // Listed only once the table has accepted the object. Unregister mirrors this by leaving the
    // list only when Erase succeeds, which keeps the two in step.
    ObjectTypeLists::Add(object);
}

void Object::RegisterLoadedObjectUnlocked(Object* object)
{
    object->SetRuntimeTypeIndex(RuntimeTypeIndexOf(object));
    RegisterInstanceIDUnlocked(object);
}

void Object::Unregister(Object* object)
{
    // What the destroy callbacks and the clean-up look up must already be
    // loaded: see ResolvePPtrInstanceID.
    const CleanupScope cleanup;
    // Raised before any callback runs, so code that compares counts from inside a destroy handler
    // already sees a change.
    s_UnregisterCount.fetch_add(1, std::memory_order_acq_rel);
    if (object->m_EventList != nullptr)
    {
        // Callbacks run while the object still has its ID, its table entry and its wrapper, so a
        // handler can still look it up.
        object->InvokeEvent(kObjectEventDestroy);
        object->ReleaseAllEvents();
    }
    // Only the object's own entry: a different object registered under the
    // same ID keeps its place.
    if (g_LiveObjects.Erase(object->GetInstanceID(), object))
        ObjectTypeLists::Remove(object);
    // Lookups no longer find the object at this point, but its ID and wrapper remain readable for
    // the clean-up; both are dropped right after it. The destructor has not run, so the derived
    // class's version is called.
    object->CleanupBeforeDestroy();
    object->SetInstanceIDInternal(kInstanceIDNone);
    if (object->m_ScriptingObject != nullptr)
        object->SetScriptingObject(nullptr);
}

// --- events ---

void Object::AddEvent(ObjectEventCallback* callback, void* userData)
{
    // No search for an equal pair is made: a callback added twice with the same user data is
    // called twice and needs two RemoveEvent calls.
    void* block = GetEventPool().AllocateBlock();
    if (block == nullptr)
        return;
    ObjectEventNode* node = static_cast<ObjectEventNode*>(block);
    node->userData = userData;
    node->callback = callback;
    node->referenceCount = 1;
    node->next = m_EventList;
    m_EventList = node;
}

void Object::RemoveEvent(ObjectEventCallback* callback, void* userData)
{
    // Points at the field that leads to the current node, so removing the head needs no separate
    // case.
    ObjectEventNode** link = &m_EventList;
    for (ObjectEventNode* node = m_EventList; node != nullptr; link = &node->next, node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
        {
            // A walk that holds the node frees it when it passes it.
            *link = node->next;
            ReleaseEventNode(node);
            return;
        }
    }
}

bool Object::HasEvent(ObjectEventCallback* callback, void* userData) const
{
    for (const ObjectEventNode* node = m_EventList; node != nullptr; node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(int kind)
{
    // The walk holds every node it will visit, so a callback may unlink any of
    // them (itself included): an unlinked node keeps only the walk's count,
    // is skipped and goes back to the pool when the walk passes it. Nodes
    // added meanwhile go to the front and are not visited.
    constexpr size_t kInlineNodes = 16;
    // Up to 16 nodes are held on the stack. From 17 on the array comes from temporary memory, and
    // if that cannot be had no callback is called.
    ObjectEventNode* inlineNodes[kInlineNodes];
    dynamic_array<ObjectEventNode*> heapNodes(kMemTempAlloc);
    size_t count = 0;
    for (ObjectEventNode* node = m_EventList; node != nullptr; node = node->next)
        ++count;
    ObjectEventNode** nodes = inlineNodes;
    if (count > kInlineNodes)
    {
        if (!heapNodes.resize_filled(count, nullptr))
            return;
        nodes = heapNodes.data();
    }
    size_t held = 0;
    // Every count is taken before the first callback runs; otherwise a removed node's block could
    // be reused while the array still points to it. With nodes A, B and C, if A's callback removes
    // B, B's count falls from 2 to 1, so the loop below skips B, frees it and goes on to C.
    for (ObjectEventNode* node = m_EventList; node != nullptr && held < count; node = node->next)
    {
        __atomic_add_fetch(&node->referenceCount, 1, __ATOMIC_SEQ_CST);
        nodes[held++] = node;
    }

    for (size_t i = 0; i < held; ++i)
    {
        ObjectEventNode* node = nodes[i];
        // A count of 1 means only this walk still holds a node that was removed.
        if (__atomic_load_n(&node->referenceCount, __ATOMIC_SEQ_CST) > 1)
            node->callback(node->userData, this, kind);
        ReleaseEventNode(node);
    }
}

size_t GetLiveObjectEventNodeCount()
{
    return s_EventPool != nullptr ? s_EventPool->GetLiveBlockCount() : 0;
}

void Object::ReleaseAllEvents()
{
    ObjectEventNode* node = m_EventList;
    // The list is emptied first, so HasEvents is already false while nodes are released. A node
    // held by a walk in progress outlives this loop and is freed by that walk.
    m_EventList = nullptr;
    while (node != nullptr)
    {
        // Read before the release, which may give the node's block back to the pool.
        ObjectEventNode* next = node->next;
        ReleaseEventNode(node);
        node = next;
    }
}

// --- the creation mutex and run-time IDs ---

void LockObjectCreation()
{
    GetCreationMutex().Lock();
}

void UnlockObjectCreation()
{
    GetCreationMutex().Unlock();
}

InstanceID AllocateRuntimeInstanceID()
{
    // Past the last even negative value the counter would run into the
    // positive identifiers of file objects: two objects would share one.
    if (s_LowestRuntimeInstanceID < std::numeric_limits<InstanceID>::min() + 2)
    {
        LogString("The run-time instance IDs are used up; the engine cannot create further objects.", 0, __FILE__, __LINE__,
                  kLogModeFatalError, 0, 0);
        std::abort();
    }
    // From -2147483646 this step still gives -2147483648, the last ID; the call after that one
    // takes the fatal branch above.
    s_LowestRuntimeInstanceID -= 2;
    return s_LowestRuntimeInstanceID;
}

void SetRuntimeInstanceIDCounterForTesting(InstanceID value)
{
    s_LowestRuntimeInstanceID = value;
}

// --- lookup ---

constinit InstanceIDTable g_LiveObjects;

bool InstanceIDTable::Insert(InstanceID id, Object* object)
{
    // The key is split in three: the top bits choose a middle block, the next bits a leaf, and the
    // lowest bits the slot. Blocks are created on demand, and one made before a later allocation
    // fails stays in place for the next insert.
    const uint32_t key = KeyOf(id);
    std::atomic<Middle*>& top = m_Top[key >> kTopShift];
    // Relaxed loads are enough here because writers are serialized by the creation mutex.
    Middle* middle = top.load(std::memory_order_relaxed);
    if (middle == nullptr)
    {
        middle = NORVA_NEW(Middle, kMemBaseObject)();
        if (middle == nullptr)
            return false;
        // The release store publishes the block only after its construction, for the sake of
        // lookups made without the mutex, such as the one in DoesObjectWithInstanceIDExist.
        top.store(middle, std::memory_order_release);
    }
    std::atomic<Leaf*>& leafEntry = middle->leaves[(key >> kLeafBits) & kMiddleMask];
    Leaf* leaf = leafEntry.load(std::memory_order_relaxed);
    if (leaf == nullptr)
    {
        leaf = NORVA_NEW(Leaf, kMemBaseObject)();
        if (leaf == nullptr)
            return false;
        leafEntry.store(leaf, std::memory_order_release);
    }
    std::atomic<Object*>& slot = leaf->slots[key & kLeafMask];
    if (slot.load(std::memory_order_relaxed) != nullptr)
        return false;
    slot.store(object, std::memory_order_release);
    m_Size.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool InstanceIDTable::Erase(InstanceID id, const Object* object)
{
    const uint32_t key = KeyOf(id);
    Middle* middle = m_Top[key >> kTopShift].load(std::memory_order_relaxed);
    Leaf* leaf = middle != nullptr ? middle->leaves[(key >> kLeafBits) & kMiddleMask].load(std::memory_order_relaxed) : nullptr;
    // The slot must hold this very object. One that was refused at registration thus leaves the
    // rightful holder's entry alone.
    if (leaf == nullptr || leaf->slots[key & kLeafMask].load(std::memory_order_relaxed) != object)
        return false;
    // Only the slot is emptied. The leaf and middle blocks remain until Clear, so a lookup running
    // without the mutex cannot step into a freed block.
    leaf->slots[key & kLeafMask].store(nullptr, std::memory_order_release);
    m_Size.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void InstanceIDTable::Clear()
{
    // Frees the table's blocks, not the objects they point to. No other thread may be looking up
    // IDs meanwhile.
    for (std::atomic<Middle*>& top : m_Top)
    {
        Middle* middle = top.exchange(nullptr, std::memory_order_relaxed);
        if (middle == nullptr)
            continue;
        for (std::atomic<Leaf*>& leaf : middle->leaves)
            NORVA_DELETE(leaf.load(std::memory_order_relaxed), kMemBaseObject);
        NORVA_DELETE(middle, kMemBaseObject);
    }
    m_Size.store(0, std::memory_order_relaxed);
}

Object* ResolveUnlistedInstanceID(InstanceID id)
{
    // During a clean-up a miss is final, because loading would take the manager's locks after the
    // creation mutex.
    if (id == kInstanceIDNone || t_CleanupDepth > 0)
        return nullptr;
    return LoadPersistentObject(id);
}

Object* FindLiveObject(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    ObjectCreationLock creationLock;
    return LookupLiveObject(id);
}

Object* FindObjectByInstanceID(InstanceID id, bool lock)
{
    if (!lock)
        return ResolvePPtrInstanceID(id);
    if (id == kInstanceIDNone)
        return nullptr;
    {
        // Held for this look only. The manager's locks come before the creation mutex, so it has
        // to be released before the manager is asked below.
        ObjectCreationLock creationLock;
        Object* object = LookupLiveObject(id);
        if (object != nullptr || t_CleanupDepth > 0)
            return object;
    }
    IPersistentObjects* manager = GetIPersistentObjects();
    if (manager == nullptr)
        return nullptr;
    if (Object* queued = manager->GetCompletedQueuedObject(id))
        return queued;
    // The main thread may have taken it off the queue since the first look:
    // taking it registers it under the queue's lock, so it is live by now.
    ObjectCreationLock creationLock;
    return LookupLiveObject(id);
}

bool IsObjectStillRegistered(InstanceID id, const Object* object)
{
    if (object == nullptr)
        return false;
    if (id == kInstanceIDNone)
        return true;
    ObjectCreationLock creationLock;
    // Only the pointer value is compared, never what it points to, since the object may already
    // have been freed.
    return LookupLiveObject(id) == object;
}

uint64_t GetObjectUnregisterCount()
{
    return s_UnregisterCount.load(std::memory_order_acquire);
}

Object* LoadPersistentObject(InstanceID id)
{
    // A run-time object that is not in the map no longer exists; there is no
    // file to load it from.
    if (id <= 0)
        return nullptr;
    IPersistentObjects* manager = GetIPersistentObjects();
    return manager != nullptr ? manager->LoadObject(id) : nullptr;
}

Object* ResolveInstanceIDForRead(InstanceID id, bool deferred)
{
    if (!deferred)
        return ResolvePPtrInstanceID(id);
    if (id == kInstanceIDNone)
        return nullptr;
    IPersistentObjects* manager = GetIPersistentObjects();
    if (manager != nullptr)
        return manager->PreallocateObject(id);
    // Without a manager nothing can be produced, so only an object that is already live can be the
    // answer.
    ObjectCreationLock lock;
    return LookupLiveObject(id);
}

bool DoesObjectWithInstanceIDExist(InstanceID id)
{
    if (id == kInstanceIDNone)
        return false;
    if (LookupLiveObject(id) != nullptr)
        return true;
    IPersistentObjects* manager = GetIPersistentObjects();
    return manager != nullptr && manager->IsObjectAvailable(id);
}

void ClearLiveInstanceIDs(InstanceID* ids, int count)
{
    if (ids == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // What remains are the IDs without a live object, each at its old position: with 5 live
        // and 7 not, {5, 7} becomes {0, 7}.
        if (ids[i] != kInstanceIDNone && LookupLiveObject(ids[i]) != nullptr)
            ids[i] = kInstanceIDNone;
    }
}

void InstanceIDToSerializedReference(InstanceID id, SerializedObjectReference& out)
{
    // Zero in both fields is the null reference. Writing it first gives a defined result when
    // there is no manager.
    out.fileID = 0;
    out.pathID = 0;
    if (id == kInstanceIDNone)
        return;
    IPersistentObjects* manager = GetIPersistentObjects();
    if (manager != nullptr)
        manager->InstanceIDToFileReference(id, out);
}

void SerializedReferenceToInstanceID(const SerializedObjectReference& reference, InstanceID& out)
{
    out = kInstanceIDNone;
    // Both fields have to be zero for a null reference; fileID 0 with a nonzero pathID still goes
    // to the manager.
    if (reference.fileID == 0 && reference.pathID == 0)
        return;
    IPersistentObjects* manager = GetIPersistentObjects();
    if (manager != nullptr)
        out = manager->FileReferenceToInstanceID(reference);
}

// --- searching by type ---

template<class Visit>
void ObjectTypeLists::ForEachOfType(const TypeRecord* type, bool mapOrder, Visit visit)
{
    if (s_Lists == nullptr || type->runtimeTypeIndex >= kTypeCount)
        return;
    // A type and its descendants occupy consecutive indices. For index 40 and a descendantCount of
    // 3 the lists 40, 41 and 42 are walked, so the count has to include the type itself.
    const uint32_t end = std::min<uint32_t>(kTypeCount, type->runtimeTypeIndex + type->descendantCount);
    if (!mapOrder)
    {
        // This walks the live lists directly, so visit must not register or unregister objects.
        for (uint32_t index = type->runtimeTypeIndex; index < end; ++index)
            for (Object* object : (*s_Lists)[index])
                visit(object);
        return;
    }
    struct Found
    {
        uint32_t key;
        Object* object;
    };
    // The objects are gathered with their keys before the first visit, so the sort compares stored
    // numbers and visit runs over a copy of the lists.
    dynamic_array<Found> found(kMemTempAlloc);
    for (uint32_t index = type->runtimeTypeIndex; index < end; ++index)
        for (Object* object : (*s_Lists)[index])
            found.push_back(Found{InstanceIDTable::KeyOf(object->GetInstanceID()), object});
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.key < b.key; });
    for (const Found& entry : found)
        visit(entry.object);
}

void FindObjectIDsOfType(const TypeRecord* type, dynamic_array<InstanceID>& out, bool sorted)
{
    if (type == nullptr || !s_ObjectSystemInitialized)
        return;
    // The caller's array may already hold entries; only those appended from here on are sorted.
    size_t first = out.size();
    // Map order is requested only for an unsorted result, since the sort by ID below would undo
    // it.
    ObjectTypeLists::ForEachOfType(type, !sorted, [&](Object* object) { out.push_back(object->GetInstanceID()); });
    if (sorted)
        std::sort(out.begin() + first, out.end());
}

void FindObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& out, bool sorted)
{
    if (type == nullptr || !s_ObjectSystemInitialized)
        return;
    size_t first = out.size();
    ObjectTypeLists::ForEachOfType(type, !sorted, [&](Object* object) { out.push_back(object); });
    if (sorted)
    {
        std::sort(out.begin() + first, out.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
}

// --- destruction ---

void DestroyObjectInternal(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        // Done before DestroyObject takes the creation mutex, in keeping with the order in which
        // the manager's locks come first.
        IPersistentObjects* manager = GetIPersistentObjects();
        if (manager != nullptr)
            manager->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    }
    DestroyObject(object);
}

void DestroyObject(Object* object)
{
    if (object == nullptr)
        return;
    // Held until the memory is freed, so a lookup under the mutex on another thread cannot return
    // an object that is halfway through destruction.
    ObjectCreationLock lock;
    DestroyObjectUnlocked(object);
}

void DestroyObjectUnlocked(Object* object)
{
    if (object == nullptr)
        return;
    // Must come before the destructor: the callbacks and the virtual clean-up need the complete
    // object.
    Object::Unregister(object);
    RunDestructorAndFree(object);
}

void DestroyObjectByInstanceID(InstanceID id)
{
    if (id == kInstanceIDNone)
        return;
    IPersistentObjects* manager = GetIPersistentObjects();
    if (manager != nullptr)
        manager->MakeObjectUnpersistent(id, 0);
    // An ID that is not live gives null here, and DestroyObject then does nothing.
    DestroyObject(LookupLiveObject(id));
}

void DeleteObjectWithoutUnregister(Object* object)
{
    if (object == nullptr)
        return;
    // No destroy event is raised and no clean-up runs. A registered object passed here would leave
    // dangling pointers in the ID table and in its type list.
    RunDestructorAndFree(object);
}

// --- other ---

int GetInstanceIDOffsetInObject()
{
    // Has to match the layout of Object: on a 64-bit platform the virtual-table pointer takes the
    // first 8 bytes and m_InstanceID follows it.
    return 8;
}

uint32_t SetDisableImmediateDestruction(uint32_t value)
{
    // Replaces the whole word rather than adding bits, and returns the old value so that the
    // caller can put it back.
    return s_DisableImmediateDestruction.exchange(value);
}

uint32_t IsImmediateDestructionDisabled()
{
    return s_DisableImmediateDestruction.load();
}

size_t GetLiveObjectCount()
{
    return g_LiveObjects.Size();
}

void InitializeObjectSystem()
{
    // The registry has to exist before RegisterType is called below.
    CreateTypeRegistry();
    s_ObjectSystemInitialized = true;

    TypeRegistrationDescriptor d = {};
    // Object is the root of the type tree, so it has no base. Without a factory, Produce answers
    // null for it.
    d.base = nullptr;
    d.factory = nullptr;
    d.name = "Object";
    d.nameSpace = "";
    d.classID = ClassID::Object;
    d.size = static_cast<int32_t>(sizeof(Object));
    d.runtimeTypeIndex = kInvalidRuntimeTypeIndex;
    d.isAbstract = true;
    d.record = &Object::s_TypeRecord;
    TypeRegistry::RegisterType(d);
}

void CleanupObjectSystem()
{
    // Objects still registered are not destroyed, they only drop out of the table. An Unregister
    // after this finds no entry and so does not touch the type lists deleted below.
    g_LiveObjects.Clear();
    s_ObjectSystemInitialized = false;
    ObjectTypeLists::Destroy();
    if (s_EventPool != nullptr)
    {
        // The nodes of every event list live in this pool, so objects with callbacks must be gone
        // before it is deleted.
        NORVA_DELETE(s_EventPool, kMemManager);
        s_EventPool = nullptr;
    }
    DestroyTypeRegistry();
}
