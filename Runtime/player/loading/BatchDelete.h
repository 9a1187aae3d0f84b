#pragma once
// Deleting engine objects in two halves: the main thread takes them out of
// the object registry (so nothing can find them any more), and the
// "BatchDeleteObjects" thread runs their destructors and frees their memory,
// keeping that cost off the main thread.
#include <cstdint>

#include "Runtime/core/object/InstanceID.h"

class Object;

// The writer's handle of one open batch.
struct BatchDelete
{
    static constexpr uint32_t kMaxBatchSize = 256;

    uint32_t capacity = 0;
    uint32_t used = 0;
    Object** slots = nullptr;
};

// Once, at engine start-up. False (logged) when the thread can't be had.
bool CreateBatchDeleteThread();
// Once, at engine clean-up, after the last deletion.
void ShutdownBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// Reserves min(requested, 256) slots. Without the thread (before start-up,
// after shutdown) objects are deleted on the main thread at commit instead.
void BeginBatchDelete(BatchDelete& batch, uint32_t requested);
// Commits and begins a new batch of 256 when the batch is full.
void AddToBatchDelete(Object* object, BatchDelete& batch);
// Unregisters the batch's objects under the creation lock, then hands them
// to the thread.
void CommitBatchDelete(BatchDelete& batch);

// IDs that name no live object are skipped.
void DeleteObjectsByInstanceID(const InstanceID* ids, int count);

// Called on the batch-delete thread for every message it reads, before it
// deletes anything: the slot count (0 for the stop message) and how many
// slots hold an object.
typedef void BatchDeleteMessageHook(int32_t count, int32_t filled, void* userData);
void SetBatchDeleteMessageHook(BatchDeleteMessageHook* hook, void* userData);
