#include "Runtime/serialize/transfer/CloneObjects.h"

#include <algorithm>
#include <vector>

#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/CacheWriter.h"

InstanceID RemapFunctorTempRemapTable::GenerateInstanceID(InstanceID id, uint32_t)
{
    const auto it = std::lower_bound(m_Table.begin(), m_Table.end(), id,
                                     [](const std::pair<InstanceID, InstanceID>& entry, InstanceID key) { return entry.first < key; });
    if (it != m_Table.end() && it->first == id)
        return it->second;
    return id;
}

void CloneObjectRead(Object& source, Object& copy)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write(kCloningObject);
    write.GetCachedWriter().InitWrite(memory);
    source.TransferWrite(write);
    write.GetCachedWriter().CompleteWriting();

    MemoryCacherReadBlocks blocks(memory.GetBlocks(), memory.GetLength(), BlockMemoryCacheWriter::kBlockSize);
    BinaryReadTransfer read(kCloningObject | kCloneReadPass, copy.GetMemoryLabel());
    read.GetCachedReader().InitRead(blocks, 0, memory.GetLength());
    copy.TransferRead(read);
    read.GetCachedReader().End();
}

void RemapClonedObject(Object& copy, RemapFunctorTempRemapTable& functor)
{
    PointerRemapTransfer remap(kCloningObject, true);
    remap.SetGenerateIDFunctor(&functor);
    copy.TransferRemap(remap);
}

void CloneObjects(TempRemapTable& table)
{
    std::sort(table.begin(), table.end());
    RemapFunctorTempRemapTable functor(table);
    // A script component's copy has its script instance only once its data
    // is read, so a copy remapped before a later one was read would lose its
    // references to it: every copy is read before any is remapped.
    std::vector<Object*> copies;
    copies.reserve(table.size());
    for (const auto& entry : table)
    {
        Object* source = FindObjectByInstanceID(entry.first);
        Object* copy = FindObjectByInstanceID(entry.second);
        if (source == nullptr || copy == nullptr)
            continue;
        CloneObjectRead(*source, *copy);
        copies.push_back(copy);
    }
    for (Object* copy : copies)
        RemapClonedObject(*copy, functor);
}
