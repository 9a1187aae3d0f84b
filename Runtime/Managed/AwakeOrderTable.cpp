/*
 * Answers the awake queue's questions about bucket and order from a single table held in s_Table.
 * The queue is given kHooks, whose two functions forward to GetBucketOverride and GetOrder, and
 * these look up a class by its runtime type index through EntryOf. CreateAwakeOrderTable builds
 * the table before it installs the hooks, and DestroyAwakeOrderTable removes the hooks before it
 * deletes the table, so the queue is not left calling into freed memory.
 */
#include "Runtime/Managed/AwakeOrderTable.h"

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"

namespace
{
AwakeOrderTable* s_Table = nullptr;

int BucketOverrideHook(const TypeRecord* type)
{
    return s_Table != nullptr ? s_Table->GetBucketOverride(type) : AwakeOrderTable::kNoBucketOverride;
}

int ExecutionOrderHook(Object* object, const TypeRecord* type)
{
    return s_Table != nullptr ? s_Table->GetOrder(object, type) : 0;
}

const AwakeOrderHooks kHooks = {&BucketOverrideHook, &ExecutionOrderHook};
} // namespace

AwakeOrderTable::AwakeOrderTable() : m_Entries(kMemDynamicArray)
{
    // Sized once from the type count at this moment; a class registered later gets no entry.
    m_Entries.resize_filled(GetRuntimeTypeCount(), Entry());
}

const AwakeOrderTable::Entry* AwakeOrderTable::EntryOf(const TypeRecord* type) const
{
    // With 200 entries the last valid index is 199. Index 200 or a null type yields no entry, and
    // the getters then answer kNoBucketOverride and 0.
    if (type == nullptr || type->runtimeTypeIndex >= m_Entries.size())
        return nullptr;
    return &m_Entries[type->runtimeTypeIndex];
}

int32_t AwakeOrderTable::GetBucketOverride(const TypeRecord* type) const
{
    const Entry* entry = EntryOf(type);
    return entry != nullptr ? entry->bucketOverride : kNoBucketOverride;
}

int32_t AwakeOrderTable::GetOrder(Object* object, const TypeRecord* type) const
{
    // Asked before the class entry, because one entry per native class could not tell two scripts
    // apart.
    if (object != nullptr && object->Is<ManagedBehaviour>())
        return static_cast<ManagedBehaviour*>(object)->GetExecutionOrder();
    const Entry* entry = EntryOf(type);
    return entry != nullptr ? entry->order : 0;
}

void CreateAwakeOrderTable()
{
    // A repeated call keeps the existing table and its hooks.
    if (s_Table != nullptr)
        return;
    s_Table = NORVA_NEW(AwakeOrderTable, kMemBaseObject)();
    SetAwakeOrderHooks(&kHooks);
}

void DestroyAwakeOrderTable()
{
    if (s_Table == nullptr)
        return;
    SetAwakeOrderHooks(nullptr);
    NORVA_DELETE(s_Table, kMemBaseObject);
    s_Table = nullptr;
}

AwakeOrderTable* GetAwakeOrderTable()
{
    return s_Table;
}
