/*
 * Turns values into bytes and back without files. WriteValue yields the bytes, and ReadValueWith
 * feeds them to a chosen reader through TestBlockSource. For data of another layout, BuildTypeTree
 * describes the stored form and ConvertValue reads the bytes by that tree. The options should
 * match between writing and reading.
 */
#pragma once
// Helpers that run a value type's transfer function through one back-end
// over a byte vector, so tests can compare bytes and read them back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"

typedef std::vector<uint8_t> Bytes;

// Contiguous bytes served in blocks of any size.
class TestBlockSource : public CacheReaderBase
{
public:
    TestBlockSource(const Bytes& bytes, size_t blockSize, const char* path = "test.bytes")
        : m_Bytes(bytes), m_BlockSize(blockSize), m_Path(path)
    {
        // Pads the copy to whole blocks: 300 bytes with block size 256 become 512. Until SetLength
        // is called the padding counts as data, so the helpers below set the real length first.
        m_Bytes.resize((bytes.size() / blockSize + 1) * blockSize);
    }
    void ReadRange(void* buffer, size_t position, size_t size) override { ReadThroughBlocks(buffer, position, size); }
    void AcquireBlock(int block, uint8_t*& begin, uint8_t*& end) override
    {
        const size_t start = size_t(block) * m_BlockSize;
        const size_t length = GetLength();
        if (start >= length)
        {
            begin = end = nullptr;
            return;
        }
        begin = m_Bytes.data() + start;
        // The last block ends at the length, not at the block size: with length 300 and block size
        // 256, block 1 holds 44 bytes. A block that starts at or beyond the length is null and is
        // not counted.
        end = begin + (length - start < m_BlockSize ? length - start : m_BlockSize);
        ++m_Acquired;
    }
    // Blocks point straight into m_Bytes, so there is nothing to give back.
    void ReleaseBlock(int) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetSourcePath() const override { return m_Path; }
    size_t GetLength() const override { return m_Length == SIZE_MAX ? m_Bytes.size() : m_Length; }
    void SetLength(size_t length) { m_Length = length; }
    int AcquiredCount() const { return m_Acquired; }

private:
    Bytes m_Bytes;
    size_t m_BlockSize;
    std::string m_Path;
    size_t m_Length = SIZE_MAX;
    int m_Acquired = 0;
};

template<class T>
Bytes WriteValue(T& value, uint32_t options = 0)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().InitWrite(memory);
    value.Transfer(transfer);
    // Completing the write comes before the copy, so that bytes still held by the cached writer
    // reach the memory.
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    return Bytes(out.begin(), out.end());
}

template<class Transfer, class T>
size_t ReadValueWith(const Bytes& bytes, T& value, uint32_t options = 0, size_t blockSize = 256)
{
    TestBlockSource source(bytes, blockSize);
    source.SetLength(bytes.size());
    Transfer transfer(options, kMemTempAlloc);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    value.Transfer(transfer);
    return transfer.GetCachedReader().End();
}

template<class T>
TypeTree BuildTypeTree(T& value, const char* typeName, uint32_t options = 0)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(options, tree);
    transfer.SetObjectRange(&value, sizeof(T));
    transfer.BeginTransfer("Base", typeName, &value, 0);
    value.Transfer(transfer);
    transfer.EndTransfer();
    return tree;
}

// Reads value (of any layout) from bytes stored with the stored tree.
template<class T>
void ConvertValue(const Bytes& bytes, const TypeTree& stored, T& value, const char* typeName, uint32_t options = 0)
{
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    ConvertingReadTransfer transfer;
    transfer.Setup(stored.Root(), 0, int64_t(bytes.size()), options, kMemTempAlloc);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    // If the stored root does not match, the value keeps what it held before.
    if (transfer.BeginTransfer("Base", typeName, nullptr, true) > 0)
    {
        value.Transfer(transfer);
        transfer.EndTransfer();
    }
    transfer.GetCachedReader().End();
}

inline uint32_t ReadU32(const Bytes& b, size_t at)
{
    // Copying avoids an unaligned read. The bytes are taken in the machine's own order, and the
    // caller must leave four of them after the offset.
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
inline int64_t ReadI64(const Bytes& b, size_t at)
{
    int64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
