/*
 * Clones in two passes over a table of ID pairs: each source is serialized into temporary blocks
 * from which its copy is read, then each copy's references go through a functor that looks them up
 * in the same table. Pairs with an object that cannot be found are passed over in both passes.
 */
#include "Runtime/serialize/transfer/CloneObjects.h"

#include <algorithm>

#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/CacheWriter.h"

InstanceID RemapFunctorTempRemapTable::GenerateInstanceID(InstanceID id, uint32_t)
{
    const auto it = std::lower_bound(m_Table.begin(), m_Table.end(), id,
                                     [](const std::pair<InstanceID, InstanceID>& entry, InstanceID key) { return entry.first < key; });
    // On a miss the search stops at the next larger source ID, so the match must be checked: with
    // sources 10 and 30, ID 20 lands on 30 and comes back unchanged.
    if (it != m_Table.end() && it->first == id)
        return it->second;
    return id;
}

void CopyObjectData(Object& source, Object& copy)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write(kCloningObject);
    write.GetCachedWriter().InitWrite(memory);
    source.TransferWrite(write);
    // Must come before GetLength is read below: this hands the sink the written length, which
    // bounds the read.
    write.GetCachedWriter().CompleteWriting();

    MemoryCacherReadBlocks blocks(memory.GetBlocks(), memory.GetLength(), BlockMemoryCacheWriter::kBlockSize);
    BinaryReadTransfer read(kCloningObject | kCloneReadPass, copy.GetMemoryLabel());
    read.GetCachedReader().InitRead(blocks, 0, memory.GetLength());
    copy.TransferRead(read);
    read.GetCachedReader().End();
}

void RemapClonedReferences(Object& copy, RemapFunctorTempRemapTable& functor)
{
    PointerRemapTransfer remap(kCloningObject, true);
    remap.SetGenerateIDFunctor(&functor);
    copy.TransferRemap(remap);
}

void CloneObjectPairs(const TempRemapTable& pairs, RemapFunctorTempRemapTable& functor)
{
    for (const auto& pair : pairs)
    {
        Object* source = FindObjectByInstanceID(pair.first, true);
        Object* copy = FindObjectByInstanceID(pair.second, true);
        if (source != nullptr && copy != nullptr)
            CopyObjectData(*source, *copy);
    }
    for (const auto& pair : pairs)
    {
        Object* source = FindObjectByInstanceID(pair.first, true);
        Object* copy = FindObjectByInstanceID(pair.second, true);
        if (source != nullptr && copy != nullptr)
            RemapClonedReferences(*copy, functor);
    }
}

void CloneObjects(TempRemapTable& table)
{
    std::sort(table.begin(), table.end());
    // The functor keeps a reference to the table and searches it by binary search, so the table
    // must be sorted by now and stay unchanged while the functor is in use.
    RemapFunctorTempRemapTable functor(table);
    CloneObjectPairs(table, functor);
}
