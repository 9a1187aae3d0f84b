#pragma once
// A made object read from a fuzzer's bytes as one block: through a binary
// reader (the byte-swapped one takes the object's swapped entry), or through
// the converting reader against a stored layout.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/typetree/TypeTree.h"

namespace fuzz
{
template<class Transfer, class T>
void ReadStoredObject(T& object, std::vector<uint8_t>& bytes)
{
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    Transfer transfer(kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    if constexpr (std::is_same_v<Transfer, SwappedBinaryReadTransfer>)
        object.TransferReadSwapped(transfer);
    else
        object.TransferRead(transfer);
    transfer.GetCachedReader().End();
}

template<class T>
void ConvertStoredObject(T& object, std::vector<uint8_t>& bytes, const TypeTree& layout)
{
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    ConvertingReadTransfer transfer;
    transfer.Setup(layout.Root(), 0, int64_t(bytes.size()), kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    object.TransferConverting(transfer);
    transfer.GetCachedReader().End();
}
} // namespace fuzz
