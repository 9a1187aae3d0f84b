#pragma once

// Two-level segregated-fit heap over one caller-given memory range.
//
// Free blocks are kept in lists indexed by a first level (power of two) and a
// second level (32 linear steps within it); two bitmaps find a fitting
// non-empty list in constant time. Every block carries a header with its size
// and a link to its physical predecessor, so freed blocks merge with free
// neighbours at once and the pool never holds two adjacent free blocks.
//
// The heap allocates nothing itself: its control data sits at the start of
// the range and every block lives inside it. It is not thread-safe; the owner
// serialises access.

#include <cstddef>
#include <cstdint>

class Tlsf
{
public:
    // Every block starts and ends on this boundary; smaller alignments are
    // raised to it.
    static constexpr size_t kMinAlignment = 16;
    static constexpr size_t kMinBlockSize = 16;

    // Builds a heap over [memory, memory + bytes). Answers null when the range
    // is null or too small for the control data and one minimum block. Ranges
    // larger than the biggest block the index can describe are only used up
    // to that size.
    static Tlsf* Create(void* memory, size_t bytes);

    // Bytes of a range that go to the control data and the end marker rather
    // than to blocks (each block adds a further 16-byte header).
    static size_t Overhead();

    // The memory stays the caller's; the handle is dead afterwards.
    void Destroy();

    // Null when the alignment is not a power of two or no free block fits.
    // A size of 0 gets a minimum block.
    void* AllocateAligned(size_t size, size_t alignment);
    void* Allocate(size_t size) { return AllocateAligned(size, kMinAlignment); }

    // True when the pointer was a live block of this heap and is now free.
    // Null, foreign pointers, pointers into the middle of a block and blocks
    // already free are refused with false and leave the heap untouched.
    bool Free(void* ptr);

    // Grows or shrinks in place when the block, plus a free block right after
    // it, is big enough and the pointer meets the alignment; otherwise moves
    // within this heap, keeping the old contents. Null when the heap has no
    // room or the pointer is not a live block; the old block then stays valid.
    // A null pointer allocates; a size of 0 keeps a minimum block.
    void* Reallocate(void* ptr, size_t size, size_t alignment = kMinAlignment);

    // Usable bytes of a live block (at least what was asked for); 0 for a
    // pointer that is not a live block of this heap.
    size_t BlockSize(const void* ptr) const;

    // Walks the physical blocks and the free lists and answers whether every
    // header, link, list and bitmap agrees.
    bool CheckIntegrity() const;

    // Calls back for every block in address order with its user pointer,
    // usable size and whether it is in use. Stops early at a damaged header.
    using WalkCallback = void (*)(void* ptr, size_t size, bool used, void* user);
    void WalkPool(WalkCallback callback, void* user) const;

    Tlsf(const Tlsf&) = delete;
    Tlsf& operator=(const Tlsf&) = delete;

    // Opaque here; the layout lives with the code that reads it.
    struct Block;

private:

    static constexpr unsigned kSecondLevelShift = 5;
    static constexpr unsigned kSecondLevelCount = 1u << kSecondLevelShift;
    // Blocks must stay below 2^kFirstLevelMax bytes (64 GiB).
    static constexpr unsigned kFirstLevelMax = 36;
    static constexpr unsigned kAlignShift = 4;
    static constexpr unsigned kFirstLevelShift = kSecondLevelShift + kAlignShift;
    static constexpr unsigned kFirstLevelCount = kFirstLevelMax - kFirstLevelShift + 1;

    Tlsf() = default;

    static void Mapping(size_t size, unsigned& fl, unsigned& sl);
    Block* LocateFree(size_t size);
    void InsertFree(Block* block);
    void RemoveFree(Block* block);
    Block* MergeWithNeighbours(Block* block);
    void ReleaseTail(Block* block, size_t keep);
    Block* LiveBlock(const void* ptr) const;
    bool HeaderInRange(const Block* block) const;

    uint32_t m_Magic = 0;
    uint32_t m_FirstLevelBitmap = 0;
    uint32_t m_SecondLevelBitmap[kFirstLevelCount] = {};
    Block* m_FreeLists[kFirstLevelCount][kSecondLevelCount] = {};
    Block* m_FirstBlock = nullptr;
    // Zero-size used header after the last block, so every block has a
    // physical successor.
    Block* m_EndMarker = nullptr;
};
