#include "Platform/TLSF/Tlsf.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

// The header is the first two words of a block; a free block also keeps its
// list links in the first 16 bytes of its payload, which is why no block is
// smaller than 16 bytes. The predecessor link is kept for every block (not
// only free ones) so that a pointer handed to Free can be checked against both
// physical neighbours before anything is written.
struct Tlsf::Block
{
    Block* prevPhysical;
    size_t sizeAndFlags;
    Block* nextFree;
    Block* prevFree;
};

namespace
{
using Block = Tlsf::Block;

constexpr size_t kHeaderSize = 2 * sizeof(void*);
static_assert(kHeaderSize == Tlsf::kMinAlignment, "a block header must keep payloads 16-byte aligned");

// A split-off remainder needs room for its own header and a minimum payload.
constexpr size_t kMinSplit = kHeaderSize + Tlsf::kMinBlockSize;

// Sizes are multiples of 16, which leaves four low bits: one says free, the
// other three hold a fixed pattern that a stray pointer rarely reproduces.
constexpr size_t kFreeBit = 0x1;
constexpr size_t kTagMask = 0xE;
constexpr size_t kTag = 0xA;
constexpr size_t kFlagMask = 0xF;

constexpr uint32_t kLiveMagic = 0x544C5346u;

// The largest block the index describes; larger ranges are cut to it.
constexpr size_t kMaxBlockSize = (size_t{1} << 36) - Tlsf::kMinAlignment;

constexpr uintptr_t AlignUp(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

size_t SizeOf(const Block* b)
{
    return b->sizeAndFlags & ~kFlagMask;
}

bool IsFree(const Block* b)
{
    return (b->sizeAndFlags & kFreeBit) != 0;
}

bool HasTag(const Block* b)
{
    return (b->sizeAndFlags & kTagMask) == kTag;
}

void SetHeader(Block* b, size_t size, bool free)
{
    b->sizeAndFlags = size | kTag | (free ? kFreeBit : 0);
}

char* Payload(const Block* b)
{
    return reinterpret_cast<char*>(const_cast<Block*>(b)) + kHeaderSize;
}

Block* FromPayload(const void* p)
{
    return reinterpret_cast<Block*>(Address(p) - kHeaderSize);
}

Block* Next(const Block* b)
{
    return reinterpret_cast<Block*>(Address(b) + kHeaderSize + SizeOf(b));
}

// 0 when the request can never fit a block.
size_t AdjustRequest(size_t size)
{
    if (size > kMaxBlockSize)
        return 0;
    return std::max<size_t>(Tlsf::kMinBlockSize, AlignUp(size, Tlsf::kMinAlignment));
}

bool NormaliseAlignment(size_t& alignment)
{
    if (alignment <= Tlsf::kMinAlignment)
    {
        alignment = Tlsf::kMinAlignment;
        return true;
    }
    return std::has_single_bit(alignment);
}
} // namespace

Tlsf* Tlsf::Create(void* memory, size_t bytes)
{
    if (memory == nullptr)
        return nullptr;
    const uintptr_t start = Address(memory);
    if (bytes > UINTPTR_MAX - start)
        return nullptr;
    const uintptr_t end = (start + bytes) & ~uintptr_t{kMinAlignment - 1};
    const uintptr_t control = AlignUp(start, kMinAlignment);
    const uintptr_t blocks = AlignUp(control + sizeof(Tlsf), kMinAlignment);
    // The first block's header, its minimum payload and the end marker.
    if (end < blocks || end - blocks < kMinSplit + kHeaderSize)
        return nullptr;

    const size_t blockSize = std::min(end - blocks - 2 * kHeaderSize, kMaxBlockSize);

    Tlsf* heap = new (reinterpret_cast<void*>(control)) Tlsf();
    heap->m_Magic = kLiveMagic;

    Block* first = reinterpret_cast<Block*>(blocks);
    first->prevPhysical = nullptr;
    SetHeader(first, blockSize, true);

    Block* marker = Next(first);
    marker->prevPhysical = first;
    SetHeader(marker, 0, false);

    heap->m_FirstBlock = first;
    heap->m_EndMarker = marker;
    heap->InsertFree(first);
    return heap;
}

size_t Tlsf::Overhead()
{
    return AlignUp(sizeof(Tlsf), kMinAlignment) + kHeaderSize;
}

void Tlsf::Destroy()
{
    m_Magic = 0;
    m_FirstBlock = nullptr;
    m_EndMarker = nullptr;
}

void Tlsf::Mapping(size_t size, unsigned& fl, unsigned& sl)
{
    if (size < (size_t{1} << kFirstLevelShift))
    {
        fl = 0;
        sl = static_cast<unsigned>(size >> kAlignShift);
        return;
    }
    const unsigned msb = static_cast<unsigned>(std::bit_width(size)) - 1;
    sl = static_cast<unsigned>(size >> (msb - kSecondLevelShift)) ^ kSecondLevelCount;
    fl = msb - kFirstLevelShift + 1;
}

void Tlsf::InsertFree(Block* block)
{
    unsigned fl, sl;
    Mapping(SizeOf(block), fl, sl);
    Block* head = m_FreeLists[fl][sl];
    block->prevFree = nullptr;
    block->nextFree = head;
    if (head != nullptr)
        head->prevFree = block;
    m_FreeLists[fl][sl] = block;
    m_SecondLevelBitmap[fl] |= 1u << sl;
    m_FirstLevelBitmap |= 1u << fl;
}

void Tlsf::RemoveFree(Block* block)
{
    unsigned fl, sl;
    Mapping(SizeOf(block), fl, sl);
    if (block->prevFree != nullptr)
        block->prevFree->nextFree = block->nextFree;
    else
        m_FreeLists[fl][sl] = block->nextFree;
    if (block->nextFree != nullptr)
        block->nextFree->prevFree = block->prevFree;

    if (m_FreeLists[fl][sl] == nullptr)
    {
        m_SecondLevelBitmap[fl] &= ~(1u << sl);
        if (m_SecondLevelBitmap[fl] == 0)
            m_FirstLevelBitmap &= ~(1u << fl);
    }
}

Tlsf::Block* Tlsf::LocateFree(size_t size)
{
    // Round up to the next class boundary so that any block of the class
    // found is big enough without walking a list.
    size_t rounded = size;
    if (size >= (size_t{1} << kFirstLevelShift))
    {
        const unsigned msb = static_cast<unsigned>(std::bit_width(size)) - 1;
        rounded += (size_t{1} << (msb - kSecondLevelShift)) - 1;
    }
    unsigned fl, sl;
    Mapping(rounded, fl, sl);

    Block* block = nullptr;
    uint32_t secondMap = fl < kFirstLevelCount ? m_SecondLevelBitmap[fl] & (~0u << sl) : 0;
    if (secondMap == 0 && fl + 1 < kFirstLevelCount)
    {
        const uint32_t firstMap = m_FirstLevelBitmap & (~0u << (fl + 1));
        if (firstMap != 0)
        {
            fl = static_cast<unsigned>(std::countr_zero(firstMap));
            secondMap = m_SecondLevelBitmap[fl];
        }
    }
    if (secondMap != 0)
    {
        block = m_FreeLists[fl][static_cast<unsigned>(std::countr_zero(secondMap))];
    }
    else
    {
        // Nothing in the larger classes: the head of the request's own class
        // may still fit, which matters when the pool is nearly full (or when
        // the request is the whole pool).
        Mapping(size, fl, sl);
        Block* head = m_FreeLists[fl][sl];
        if (head != nullptr && SizeOf(head) >= size)
            block = head;
    }
    if (block != nullptr)
        RemoveFree(block);
    return block;
}

Tlsf::Block* Tlsf::MergeWithNeighbours(Block* block)
{
    Block* prev = block->prevPhysical;
    if (prev != nullptr && IsFree(prev))
    {
        RemoveFree(prev);
        SetHeader(prev, SizeOf(prev) + kHeaderSize + SizeOf(block), true);
        Next(prev)->prevPhysical = prev;
        block = prev;
    }
    // The end marker is never free, so the last block stops here.
    Block* next = Next(block);
    if (IsFree(next))
    {
        RemoveFree(next);
        SetHeader(block, SizeOf(block) + kHeaderSize + SizeOf(next), true);
        Next(block)->prevPhysical = block;
    }
    return block;
}

void Tlsf::ReleaseTail(Block* block, size_t keep)
{
    const size_t size = SizeOf(block);
    if (size - keep < kMinSplit)
        return;
    Block* rest = reinterpret_cast<Block*>(Payload(block) + keep);
    rest->prevPhysical = block;
    SetHeader(rest, size - keep - kHeaderSize, true);
    SetHeader(block, keep, IsFree(block));
    Next(rest)->prevPhysical = rest;
    InsertFree(MergeWithNeighbours(rest));
}

bool Tlsf::HeaderInRange(const Block* block) const
{
    const uintptr_t at = Address(block);
    return (at & (kMinAlignment - 1)) == 0 && at >= Address(m_FirstBlock) && at <= Address(m_EndMarker);
}

Tlsf::Block* Tlsf::LiveBlock(const void* ptr) const
{
    if (ptr == nullptr || (Address(ptr) & (kMinAlignment - 1)) != 0 || Address(ptr) < kHeaderSize)
        return nullptr;
    Block* block = FromPayload(ptr);
    if (!HeaderInRange(block) || block == m_EndMarker)
        return nullptr;
    if (!HasTag(block) || IsFree(block))
        return nullptr;
    const size_t size = SizeOf(block);
    if (size < kMinBlockSize || size > Address(m_EndMarker) - Address(ptr))
        return nullptr;
    if (Next(block)->prevPhysical != block)
        return nullptr;

    const Block* prev = block->prevPhysical;
    if (block == m_FirstBlock)
        return prev == nullptr ? block : nullptr;
    if (prev == nullptr || !HeaderInRange(prev) || Address(prev) >= Address(block))
        return nullptr;
    if (SizeOf(prev) != Address(block) - Address(prev) - kHeaderSize)
        return nullptr;
    return block;
}

void* Tlsf::AllocateAligned(size_t size, size_t alignment)
{
    if (!NormaliseAlignment(alignment))
        return nullptr;
    const size_t adjusted = AdjustRequest(size);
    if (adjusted == 0)
        return nullptr;
    // Room to move the start up to the alignment while leaving a gap that
    // can stand as a free block of its own.
    const size_t slack = alignment > kMinAlignment ? alignment + kHeaderSize : 0;
    if (slack > kMaxBlockSize - adjusted)
        return nullptr;

    Block* block = LocateFree(adjusted + slack);
    if (block == nullptr)
        return nullptr;

    if (slack != 0)
    {
        const uintptr_t user = Address(Payload(block));
        uintptr_t aligned = AlignUp(user, alignment);
        if (aligned != user && aligned - user < kMinSplit)
            aligned = AlignUp(user + kMinSplit, alignment);
        const size_t gap = aligned - user;
        if (gap != 0)
        {
            Block* moved = FromPayload(reinterpret_cast<void*>(aligned));
            moved->prevPhysical = block;
            SetHeader(moved, SizeOf(block) - gap, false);
            Next(moved)->prevPhysical = moved;
            // The block came off a free list, so its predecessor is in use and
            // the gap has nothing to merge with.
            SetHeader(block, gap - kHeaderSize, true);
            InsertFree(block);
            block = moved;
        }
    }

    SetHeader(block, SizeOf(block), false);
    ReleaseTail(block, adjusted);
    return Payload(block);
}

bool Tlsf::Free(void* ptr)
{
    Block* block = LiveBlock(ptr);
    if (block == nullptr)
        return false;
    SetHeader(block, SizeOf(block), true);
    InsertFree(MergeWithNeighbours(block));
    return true;
}

void* Tlsf::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return AllocateAligned(size, alignment);
    if (!NormaliseAlignment(alignment))
        return nullptr;
    Block* block = LiveBlock(ptr);
    if (block == nullptr)
        return nullptr;
    const size_t adjusted = AdjustRequest(size);
    if (adjusted == 0)
        return nullptr;

    const size_t current = SizeOf(block);
    if (Address(ptr) % alignment == 0)
    {
        if (adjusted <= current)
        {
            ReleaseTail(block, adjusted);
            return ptr;
        }
        Block* next = Next(block);
        if (IsFree(next) && current + kHeaderSize + SizeOf(next) >= adjusted)
        {
            RemoveFree(next);
            SetHeader(block, current + kHeaderSize + SizeOf(next), false);
            Next(block)->prevPhysical = block;
            ReleaseTail(block, adjusted);
            return ptr;
        }
    }

    void* moved = AllocateAligned(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, ptr, std::min(current, adjusted));
    Free(ptr);
    return moved;
}

size_t Tlsf::BlockSize(const void* ptr) const
{
    const Block* block = LiveBlock(ptr);
    return block != nullptr ? SizeOf(block) : 0;
}

bool Tlsf::CheckIntegrity() const
{
    if (m_Magic != kLiveMagic)
        return false;

    // Physical order: headers chain from the first block to the end marker,
    // back-links agree and no two free blocks touch.
    const uintptr_t end = Address(m_EndMarker);
    const size_t maxBlocks = (end - Address(m_FirstBlock)) / kMinSplit + 1;
    size_t blocks = 0;
    size_t freeBlocks = 0;
    const Block* prev = nullptr;
    for (const Block* b = m_FirstBlock; b != m_EndMarker; b = Next(b))
    {
        if (++blocks > maxBlocks || !HeaderInRange(b) || !HasTag(b) || b->prevPhysical != prev)
            return false;
        const size_t size = SizeOf(b);
        if (size < kMinBlockSize || size > end - Address(Payload(b)))
            return false;
        if (IsFree(b))
        {
            if (prev != nullptr && IsFree(prev))
                return false;
            unsigned fl, sl;
            Mapping(size, fl, sl);
            if (b->prevFree != nullptr ? (!HeaderInRange(b->prevFree) || b->prevFree->nextFree != b)
                                       : m_FreeLists[fl][sl] != b)
                return false;
            if (b->nextFree != nullptr && (!HeaderInRange(b->nextFree) || b->nextFree->prevFree != b))
                return false;
            ++freeBlocks;
        }
        prev = b;
    }
    if (m_EndMarker->prevPhysical != prev || m_EndMarker->sizeAndFlags != kTag)
        return false;

    // Lists and bitmaps: each list holds only free blocks of its own class and
    // together they hold exactly the free blocks seen above.
    size_t listed = 0;
    for (unsigned fl = 0; fl < kFirstLevelCount; ++fl)
    {
        const bool firstBit = (m_FirstLevelBitmap >> fl) & 1u;
        if (firstBit != (m_SecondLevelBitmap[fl] != 0))
            return false;
        for (unsigned sl = 0; sl < kSecondLevelCount; ++sl)
        {
            const Block* head = m_FreeLists[fl][sl];
            const bool secondBit = (m_SecondLevelBitmap[fl] >> sl) & 1u;
            if (secondBit != (head != nullptr))
                return false;
            const Block* prevFree = nullptr;
            for (const Block* b = head; b != nullptr; b = b->nextFree)
            {
                if (++listed > freeBlocks || !HeaderInRange(b) || b == m_EndMarker || !HasTag(b) || !IsFree(b) ||
                    b->prevFree != prevFree)
                    return false;
                unsigned bf, bs;
                Mapping(SizeOf(b), bf, bs);
                if (bf != fl || bs != sl)
                    return false;
                prevFree = b;
            }
        }
    }
    if ((m_FirstLevelBitmap >> kFirstLevelCount) != 0)
        return false;
    return listed == freeBlocks;
}

void Tlsf::WalkPool(WalkCallback callback, void* user) const
{
    if (callback == nullptr || m_Magic != kLiveMagic)
        return;
    const uintptr_t end = Address(m_EndMarker);
    for (const Block* b = m_FirstBlock; b != m_EndMarker; b = Next(b))
    {
        if (!HeaderInRange(b) || !HasTag(b))
            return;
        const size_t size = SizeOf(b);
        if (size < kMinBlockSize || size > end - Address(Payload(b)))
            return;
        callback(Payload(b), size, !IsFree(b), user);
    }
}
