#pragma once
// Writes a tree of plain structures linked by offset pointers into one
// position-independent byte blob: every structure and array is appended in
// the order the transfer visits it, and every pointer is stored as the
// distance from its own slot to its target (0 for null). The blob can be
// copied to any 16-byte-aligned address and used in place.
//
// Blob types' transfer functions drive it field by field: a field that is the
// first thing of a new pointee opens a block (ReserveArrayData), each value
// is aligned and written, a non-null offset pointer is followed by its
// pointee's block, and every opened block is closed with PopContext.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Runtime/core/utility/DynamicArray.h"

struct BlobContext
{
    int64_t blockStart;
    int64_t cursor;
    const void* source;
    int64_t blockSize;
};

// Filled when a pointer is written; the sharing step needs it.
struct OffsetPointerRecord
{
    static constexpr int64_t kNull = 0xfffff;

    int64_t slotPosition = kNull;
    int64_t targetStart = kNull;
    int64_t outputLengthBeforeTarget = kNull;
};

class OffsetBlobWriter
{
public:
    static constexpr uint32_t kSwapEndianFlag = 1u << 9;

    // The caller owns output (normally empty). Flag bit 9 swaps byte order;
    // target platforms -2, 19, 24 and 25 use 8-byte offsets, others 4.
    OffsetBlobWriter(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform);
    OffsetBlobWriter(const OffsetBlobWriter&) = delete;
    OffsetBlobWriter& operator=(const OffsetBlobWriter&) = delete;

    // Opens a zero-filled block of size bytes at the next multiple of alignment.
    void ReserveArrayData(int64_t size, const void* source, int alignment);
    // Closes the block that the current field opened.
    void PopContext();
    void Align(int alignment);
    void PrepareValue() {}
    // 1, 2, 4 or 8 bytes at the cursor, swapped when the blob is.
    void WriteValue(const void* value, int size);
    template<class T>
    void WriteValue(const T& value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "plain values only");
        WriteValue(&value, static_cast<int>(sizeof(T)));
    }
    // Stores the slot of an offset pointer whose pointee (when nonNull) is
    // reserved next at the given alignment.
    void WriteOffsetPointer(bool nonNull, OffsetPointerRecord* record, int targetAlignment);
    // With sharing on, points the slot at an earlier copy of the bytes just
    // written and drops them from the output.
    void ShareIdenticalData(const OffsetPointerRecord& record, int step);

    bool HasDebugPointers() const { return false; }
    bool OpensBlock() const { return m_OpensBlock; }
    bool UsesEightBytePointers() const { return m_EightBytePointers; }
    int PointerSize() const { return m_EightBytePointers ? 8 : 4; }
    void SetShareIdenticalData(bool share) { m_ShareIdenticalData = share; }
    size_t GetContextDepth() const { return m_Contexts.size(); }

private:
    int64_t OutputLength() const { return static_cast<int64_t>(m_Output->size()); }
    void StoreBytes(int64_t position, const void* value, int size);
    void StoreOffset(int64_t slot, int64_t offset);

    dynamic_array<uint8_t>* m_Output;
    bool m_OpensBlock;
    bool m_ShareIdenticalData;
    bool m_EightBytePointers;
    bool m_SwapBytes;
    std::deque<BlobContext> m_Contexts;
};
