/*
 * Deletes engine objects in batches, unregistering them on the calling side and destroying them on
 * a background thread. A batch is opened with BeginBatchDelete, filled through its slots and
 * closed with CommitBatchDelete. The thread receives it through a ring stream as a slot count
 * followed by that many object pointers, and a count of zero tells it to stop. While no thread
 * exists, the slots come from a static array and the commit destroys the objects itself.
 */
#include "Runtime/player/loading/BatchDelete.h"

#include <atomic>
#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/threads/ThreadedCommandStream.h"
#include "Runtime/serialize/persistent/PersistentManager.h"

namespace
{
constexpr uint32_t kRingSize = 0x100000;

// Thread and stream share one record, so the thread routine reaches its stream through the single
// pointer it is started with.
struct BatchDeleteThread
{
    Thread thread;
    ThreadedCommandStream stream;
};

BatchDeleteThread* s_BatchDelete = nullptr;
std::atomic<BatchDeleteMessageHook*> s_MessageHook{nullptr};
std::atomic<void*> s_MessageHookUserData{nullptr};

// Slots of a batch opened while no thread runs.
Object* s_LocalSlots[BatchDelete::kMaxBatchSize];

void* BatchDeleteThreadRoutine(void* userData)
{
    ThreadedCommandStream& stream = static_cast<BatchDeleteThread*>(userData)->stream;
    for (;;)
    {
        int32_t count = 0;
        if (!stream.ReadValue(count))
            return nullptr;
        if (count == 0)
        {
            if (BatchDeleteMessageHook* hook = s_MessageHook.load())
                hook(0, 0, s_MessageHookUserData.load());
            stream.ReadReleaseData();
            return nullptr;
        }
        // Size and alignment must match the writer's request in BeginBatchDelete, or the two sides
        // would disagree on where the next message starts.
        const void* data = stream.GetReadPointer(static_cast<uint32_t>(count) * sizeof(Object*), 8);
        if (data == nullptr)
            return nullptr;
        Object* const* objects = static_cast<Object* const*>(data);
        if (BatchDeleteMessageHook* hook = s_MessageHook.load())
        {
            int32_t filled = 0;
            for (int32_t i = 0; i < count; ++i)
                filled += objects[i] != nullptr ? 1 : 0;
            hook(count, filled, s_MessageHookUserData.load());
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // Empty slots are normal: unused ones and repeated objects arrive as null. The others
            // were unregistered at commit, so only destruction is left.
            if (objects[i] != nullptr)
                DeleteObjectWithoutUnregister(objects[i]);
        }
        // Released only now, because the pointers are read straight from the stream's memory and
        // the writer could otherwise reuse it.
        stream.ReadReleaseData();
    }
}
}

bool CreateBatchDeleteThread()
{
    if (s_BatchDelete != nullptr)
        return true;
    void* memory = AllocateMemory(sizeof(BatchDeleteThread), alignof(BatchDeleteThread), kMemGarbageCollector, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        ErrorString("Could not allocate the batch delete thread.");
        return false;
    }
    BatchDeleteThread* record = new (memory) BatchDeleteThread();
    // On failure the record is destroyed and its memory freed by hand, as it was built with
    // placement new. The global stays null, so deletion carries on without a thread.
    if (!record->stream.Create(ThreadedCommandStream::kModeRing, kRingSize))
    {
        record->~BatchDeleteThread();
        FreeMemory(memory, kMemGarbageCollector);
        return false;
    }
    record->thread.SetName("BatchDeleteObjects");
    record->thread.SetPriority(Thread::kBelowNormalPriority);
    record->thread.Run(&BatchDeleteThreadRoutine, record, 0, -1);
    s_BatchDelete = record;
    return true;
}

void ShutdownBatchDeleteThread()
{
    BatchDeleteThread* record = s_BatchDelete;
    if (record == nullptr)
        return;
    // The stop message queues behind the batches already submitted, so those are still deleted
    // before the thread ends.
    record->stream.WriteValue(int32_t(0));
    record->stream.WriteSubmitData();
    // The thread reads from the stream until it exits, so the stream and the record may only be
    // destroyed after this wait.
    record->thread.WaitForExit(true);
    s_BatchDelete = nullptr;
    record->stream.Destroy();
    record->~BatchDeleteThread();
    FreeMemory(record, kMemGarbageCollector);
}

bool IsBatchDeleteThreadRunning()
{
    return s_BatchDelete != nullptr;
}

void SetBatchDeleteMessageHook(BatchDeleteMessageHook* hook, void* userData)
{
    // The data is stored before the hook, and the thread loads them the other way round, so a
    // newly seen hook doesn't run with the data from before it was set.
    s_MessageHookUserData.store(userData);
    s_MessageHook.store(hook);
}

void BeginBatchDelete(BatchDelete& batch, uint32_t requested)
{
    // A request for 1000 gets 256 slots; the caller has to split the rest or use AddToBatchDelete.
    batch.capacity = requested < BatchDelete::kMaxBatchSize ? requested : BatchDelete::kMaxBatchSize;
    batch.used = 0;
    if (s_BatchDelete == nullptr)
    {
        // There is one such array, so only one batch may be open at a time while no thread runs.
        // CommitBatchDelete also recognises this case by the array's address.
        batch.slots = s_LocalSlots;
        return;
    }
    ThreadedCommandStream& stream = s_BatchDelete->stream;
    // The reader is told the capacity, not the number of slots finally used, because the count
    // goes into the stream before the batch is filled.
    stream.WriteValue(static_cast<int32_t>(batch.capacity));
    // The reader makes the same request, so an empty batch reserves nothing
    // on either side.
    batch.slots = static_cast<Object**>(stream.GetWritePointer(batch.capacity * sizeof(Object*), 8));
}

void AddToBatchDelete(Object* object, BatchDelete& batch)
{
    if (object == nullptr)
        return;
    // Done before the commit, since unregistering clears the instance ID that the persistent
    // manager is asked with.
    if (object->IsPersistent())
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    }
    if (batch.used == batch.capacity)
    {
        CommitBatchDelete(batch);
        BeginBatchDelete(batch, BatchDelete::kMaxBatchSize);
    }
    if (batch.slots == nullptr)
        return;
    batch.slots[batch.used++] = object;
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.slots == nullptr)
    {
        batch.capacity = batch.used = 0;
        return;
    }
    // The lock covers only the unregistering and the slot clean-up; destructors run after it is
    // released.
    LockObjectCreation();
    for (uint32_t i = 0; i < batch.used; ++i)
    {
        Object* object = batch.slots[i];
        if (object == nullptr)
            continue;
        // Unregistering clears the ID: an object listed twice is deleted once.
        if (object->GetInstanceID() == kInstanceIDNone)
            batch.slots[i] = nullptr;
        else
            Object::Unregister(object);
    }
    // The thread looks at every reserved slot. With 256 reserved and 3 used, the other 253 must be
    // null, or leftover memory would be taken for object pointers.
    for (uint32_t i = batch.used; i < batch.capacity; ++i)
        batch.slots[i] = nullptr;
    UnlockObjectCreation();

    if (batch.slots == s_LocalSlots)
    {
        for (uint32_t i = 0; i < batch.used; ++i)
        {
            if (batch.slots[i] != nullptr)
                DeleteObjectWithoutUnregister(batch.slots[i]);
        }
    }
    else if (s_BatchDelete != nullptr)
    {
        s_BatchDelete->stream.WriteSubmitData();
    }
    // The handle is emptied, so a second commit returns early. Slots must be reserved again before
    // it can be filled.
    batch.slots = nullptr;
    batch.used = 0;
    batch.capacity = 0;
}

void DeleteObjectsByInstanceID(const InstanceID* ids, int count)
{
    if (ids == nullptr)
        return;
    // Works in chunks of at most 256: 600 IDs go out as 256, 256 and 88.
    while (count > 0)
    {
        const uint32_t size = static_cast<uint32_t>(count) < BatchDelete::kMaxBatchSize ? static_cast<uint32_t>(count) : BatchDelete::kMaxBatchSize;
        BatchDelete batch;
        BeginBatchDelete(batch, size);
        if (batch.slots != nullptr)
        {
            // Only objects in the registry itself: one the persistent manager
            // has produced but not yet integrated is not ours to delete.
            InstanceID live[BatchDelete::kMaxBatchSize];
            for (uint32_t i = 0; i < size; ++i)
                live[i] = ids[i];
            // Entries that name a live object are set to none in the copy, while the caller's
            // array keeps the IDs for the lookup below. An ID that was none from the start must
            // therefore be excluded separately.
            ClearLiveInstanceIDs(live, static_cast<int>(size));
            for (uint32_t i = 0; i < size; ++i)
                batch.slots[i] = (ids[i] != kInstanceIDNone && live[i] == kInstanceIDNone) ? FindObjectByInstanceID(ids[i], true) : nullptr;
            // Counts skipped IDs as well; their slots are null and the commit passes over them.
            batch.used = size;
        }
        CommitBatchDelete(batch);
        ids += size;
        count -= static_cast<int>(size);
    }
}
