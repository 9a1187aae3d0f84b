#pragma once
// Object: the root of every engine object, and the process-wide registry that
// maps an InstanceID to the live object.
//
// Layout is fixed: the virtual-table pointer, then m_InstanceID at offset 8
// (managed code reads identifiers straight out of native objects), then the
// packed word, the event list and the scripting wrapper fields. The virtual
// operations keep their order in every class; derived classes append theirs
// after SpareHook.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/object/ObjectDefines.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/scripting/ScriptingSeam.h"

template<class T>
class dynamic_array;

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PointerRemapTransfer;
class TypeTreeBuildTransfer;
class SwappedBinaryReadTransfer;
class ConvertingReadTransfer;
class JsonReadTransfer;
class JsonWriteTransfer;

// Called as (user data, object, kind). Kind 2 is raised while the object is
// being destroyed; renderers use 0 and 1, the animation system 3.
typedef void ObjectEventCallback(void* userData, Object* object, int kind);

enum ObjectEventKind
{
    kObjectEventRendererChanged0 = 0,
    kObjectEventRendererChanged1 = 1,
    kObjectEventDestroy = 2,
    kObjectEventAnimation = 3,
};

// One node of an object's event list; 32-byte blocks of the "EventManager" pool.
struct ObjectEventNode
{
    void* userData;
    ObjectEventNode* next;
    ObjectEventCallback* callback;
    int32_t referenceCount;  // 1 while in a list; raised during a walk
};

class Object
{
public:
    // Packed word layout.
    static constexpr uint32_t kMemoryLabelBits = 11;
    static constexpr uint32_t kMemoryLabelMask = (1u << kMemoryLabelBits) - 1;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7Fu << kHideFlagsShift;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeIndexShift = 21;
    static constexpr uint32_t kTypeIndexBits = 11;
    static constexpr uint32_t kTypeIndexUnset = (1u << kTypeIndexBits) - 1;
    static constexpr uint32_t kTypeIndexMask = kTypeIndexUnset << kTypeIndexShift;

    // Object is abstract: it has a record but no factory.
    static TypeRecord s_TypeRecord;
    static constexpr bool kIsAbstractClass = true;

    explicit Object(MemoryLabel label);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // --- virtual operations, in slot order ---
    virtual ~Object();
    // Main thread, while the object is being unregistered.
    virtual void CleanupBeforeDestroy();
    // Mode 3 after loading, 4 after instantiation or creation by code, 8 on activation.
    virtual void AwakeAfterLoad(int mode);
    // On the loading thread, after the object's data has been read.
    virtual void AwakeAfterLoadThreaded();
    virtual void CheckConsistency();
    virtual void Reset();
    virtual void ResetForNewObject();
    virtual const TypeRecord* GetTypeRecord() const;
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual bool ClassTraitA() const;
    virtual void SetHideFlags(uint32_t flags);
    virtual size_t GetExtraMemorySize() const;
    // A wrapper attaches it (with a new handle); null detaches the current one.
    virtual void SetScriptingObject(ScriptingObjectPtr wrapper);
    virtual bool ClassTraitB() const;
    // The entry points through which a transfer back-end reaches a class's
    // single transfer function.
    virtual void TransferWrite(BinaryWriteTransfer& transfer);
    virtual void TransferRead(BinaryReadTransfer& transfer);
    virtual void TransferRemap(PointerRemapTransfer& transfer);
    virtual void TransferTypeTree(TypeTreeBuildTransfer& transfer);
    virtual void TransferReadSwapped(SwappedBinaryReadTransfer& transfer);
    virtual void TransferConverting(ConvertingReadTransfer& transfer);
    virtual void TransferJsonRead(JsonReadTransfer& transfer);
    virtual void TransferJsonWrite(JsonWriteTransfer& transfer);
    virtual void SpareHook();

    // Object stores no fields; classes that do declare their own with
    // NORVA_DECLARE_TRANSFER and call Super::Transfer first.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}

    // --- fields ---
    InstanceID GetInstanceID() const { return m_InstanceID; }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Bits & kMemoryLabelMask); }
    uint32_t GetHideFlags() const { return (m_Bits & kHideFlagsMask) >> kHideFlagsShift; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // kTypeIndexUnset until the object is registered or produced.
    uint32_t GetRuntimeTypeIndex() const { return (m_Bits & kTypeIndexMask) >> kTypeIndexShift; }
    // An acquiring read: wrappers are linked under the creation mutex and the
    // per-frame script calls read a linked one without taking it.
    ScriptingObjectPtr GetScriptingObject() const { return __atomic_load_n(&m_ScriptingObject, __ATOMIC_ACQUIRE); }
    ScriptingGCHandle GetScriptingHandle() const { return m_ScriptingHandle; }

    // --- type queries (range tests on the runtime type index) ---
    bool IsDerivedFrom(const TypeRecord* type) const { return type != nullptr && type->IsBaseOfRuntimeTypeIndex(GetRuntimeTypeIndex()); }
    template<class T>
    bool Is() const { return IsDerivedFrom(TypeOf<T>()); }
    int32_t GetClassID() const;
    // The name of the object's class; "" when unknown.
    const char* GetClassName() const;

    // --- production and registration ---
    // Null for a missing type, a type without a factory or a failed factory.
    // id 0 gives the object a new run-time ID and registers it in every mode.
    static Object* Produce(const TypeRecord* type, InstanceID id, MemoryLabel label, ObjectCreationMode mode);
    // Assigns the next run-time ID, writes the type index and registers (locks).
    static Object* AllocateAndRegisterInstanceID(Object* object);
    static void RegisterInstanceID(Object* object);
    // The caller holds the creation mutex. An ID already present keeps its entry.
    static void RegisterInstanceIDUnlocked(Object* object);
    // For objects produced on the loading thread; the caller holds the mutex.
    static void RegisterLoadedObjectUnlocked(Object* object);
    // Destroy event, map removal, CleanupBeforeDestroy, ID cleared, wrapper
    // detached. The caller holds the creation mutex.
    static void Unregister(Object* object);

    // --- events ---
    // The newest callback runs first.
    void AddEvent(ObjectEventCallback* callback, void* userData);
    // Unlinks the first node with both the same callback and the same user data.
    void RemoveEvent(ObjectEventCallback* callback, void* userData);
    bool HasEvent(ObjectEventCallback* callback, void* userData) const;
    // Callbacks may remove themselves or any other node during the walk.
    void InvokeEvent(int kind);
    bool HasEvents() const { return m_EventList != nullptr; }

protected:
    // Used by the type-index writes of production and registration.
    void SetRuntimeTypeIndex(uint32_t index);

private:
    void SetInstanceIDInternal(InstanceID id) { m_InstanceID = id; }
    void ReleaseAllEvents();

    InstanceID m_InstanceID;
    uint32_t m_Bits;
    ObjectEventNode* m_EventList;
    ScriptingGCHandle m_ScriptingHandle;
    // Where the object sits in the list of registered objects of its type
    // (the searches by type walk those lists); kNotListed when in none.
    uint32_t m_TypeListSlot;
    ScriptingObjectPtr m_ScriptingObject;

    friend struct ObjectTypeLists;
};

// --- the object-creation mutex ---
void LockObjectCreation();
void UnlockObjectCreation();

class ObjectCreationLock
{
public:
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};

// -12, -14, -16, ...; the caller holds the creation mutex. When the negative
// range is used up the process ends with a fatal error.
InstanceID AllocateRuntimeInstanceID();
// Tests only: moves the counter (the last value handed out).
void SetRuntimeInstanceIDCounterForTesting(InstanceID value);

// --- lookup ---
// lock false: as PPtr<Object> (may load). lock true: the map under the mutex,
// then an object the persistent manager already produced (never loads).
Object* FindObjectByInstanceID(InstanceID id, bool lock = false);
// The object the table holds under the ID, or null: never loads and never
// asks the persistent manager, so code that runs under the creation lock
// (an object's clean-up before it is destroyed) may call it without taking
// the persistent manager's locks after the creation lock.
Object* FindLiveObject(InstanceID id);
// Null for 0 and for run-time IDs; otherwise asks the persistent manager to load.
Object* LoadPersistentObject(InstanceID id);
// Used by read back-ends: with deferred (the transfer's deferred-reference
// bit) the persistent manager finds or produces the object without awakening it.
Object* ResolveInstanceIDForRead(InstanceID id, bool deferred);
bool DoesObjectWithInstanceIDExist(InstanceID id);
// True while id still names object in the registry. Code that calls out to
// handlers (which may destroy anything) asks this before touching object
// again; an object that was never registered (id 0) counts as alive.
bool IsObjectStillRegistered(InstanceID id, const Object* object);
// How many times an object has left the registry. Code that calls out to
// handlers reads it before and after: while it is unchanged, every object
// the code held is still alive, with no lookup under the creation mutex.
uint64_t GetObjectUnregisterCount();
// Sets to 0 every ID that is alive.
void ClearLiveInstanceIDs(InstanceID* ids, int count);

// Stored form of an object reference in a serialized file.
struct SerializedObjectReference
{
    int32_t fileID;
    int64_t pathID;
};
void InstanceIDToSerializedReference(InstanceID id, SerializedObjectReference& out);
void SerializedReferenceToInstanceID(const SerializedObjectReference& reference, InstanceID& out);

// --- searching by type (main thread) ---
void FindObjectIDsOfType(const TypeRecord* type, dynamic_array<InstanceID>& out, bool sorted = false);
// Sorted: ascending InstanceID, so run-time objects (newest first) precede loaded ones.
void FindObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& out, bool sorted = false);

// --- destruction ---
// Detaches a persistent object from its file (adding it to the removed list),
// then unregisters, destroys and frees it under the mutex.
void DestroyObjectInternal(Object* object);
void DestroyObject(Object* object);
// The caller holds the creation mutex (shutdown).
void DestroyObjectUnlocked(Object* object);
void DestroyObjectByInstanceID(InstanceID id);
// For objects that never reached the registry.
void DeleteObjectWithoutUnregister(Object* object);

// --- other ---
// Offset of m_InstanceID inside every object.
int GetInstanceIDOffsetInObject();
// Destruction restriction word: bit 0 refuses immediate destruction, bit 2
// marks game objects being awakened after load. Returns the previous value.
uint32_t SetDisableImmediateDestruction(uint32_t value);
uint32_t IsImmediateDestructionDisabled();

// Start-up and shutdown of the registry and the type registry; registered in
// the init/cleanup table.
void InitializeObjectSystem();
void CleanupObjectSystem();

// Number of entries in the instance-ID map (live registered objects).
size_t GetLiveObjectCount();
// Event-list nodes taken from their pool and not yet given back.
size_t GetLiveObjectEventNodeCount();

template<class T>
Object* ConstructObjectInPlace(MemoryLabel label, ObjectCreationMode mode)
{
    void* memory = AllocateMemory(sizeof(T), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode);
}
