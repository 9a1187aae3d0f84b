/*
 * Exercises a heap that manages a caller's memory range: alignment, splitting and merging,
 * reallocation, exhaustion, refused pointers and damaged headers. The fixture owns the buffer, and
 * Make builds a fresh heap in it, which each test does before anything else. Tests watch the heap
 * through CheckIntegrity and through a walk over its blocks; many end by freeing everything and
 * expecting one free block across the pool, which shows that nothing leaked and every gap merged.
 * The last test compares a long random run with a separate record of the live blocks.
 */
#include "Platform/TLSF/Tlsf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace
{
// A copy of what the pool walk reports, so tests can count and compare blocks after the walk is
// over.
struct WalkedBlock
{
    void* ptr;
    size_t size;
    bool used;
};

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

class TlsfHeap : public testing::Test
{
protected:
    // The buffer is over-allocated so tests can start the range at any offset.
    Tlsf* Make(size_t bytes, size_t offset = 0)
    {
        // The heap's own control data lies in this buffer, so a further Make wipes the old heap,
        // and pointers from it must not be used again. The 64 spare bytes let tests form addresses
        // just past the range that are still inside the buffer.
        m_Memory.assign(bytes + offset + 64, 0);
        m_Begin = m_Memory.data() + offset;
        m_Bytes = bytes;
        m_Heap = Tlsf::Create(m_Begin, bytes);
        return m_Heap;
    }

    std::vector<WalkedBlock> Walk() const
    {
        std::vector<WalkedBlock> blocks;
        // The walk takes a plain callback, so the lambda captures nothing and gets the vector
        // through the user pointer.
        m_Heap->WalkPool(
            [](void* ptr, size_t size, bool used, void* user) {
                static_cast<std::vector<WalkedBlock>*>(user)->push_back({ptr, size, used});
            },
            &blocks);
        return blocks;
    }

    // A fresh 16-aligned heap is one free block of this size.
    size_t WholePoolBlock() const { return m_Bytes - Tlsf::Overhead() - 16; }

    void ExpectOneFreeBlockSpanningPool() const
    {
        // Finding one block is not enough: its size must equal the whole pool, or some bytes were
        // lost on the way. The ASSERT leaves only this helper, not the test that called it.
        const std::vector<WalkedBlock> blocks = Walk();
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_FALSE(blocks[0].used);
        EXPECT_EQ(blocks[0].size, WholePoolBlock());
    }

    bool InPool(const void* p, size_t size) const
    {
        // The end may equal the end of the range, since a block covers the bytes before its end
        // address.
        return Address(p) >= Address(m_Begin) && Address(p) + size <= Address(m_Begin) + m_Bytes;
    }

    std::vector<unsigned char> m_Memory;
    unsigned char* m_Begin = nullptr;
    size_t m_Bytes = 0;
    Tlsf* m_Heap = nullptr;
};

TEST_F(TlsfHeap, CreateRefusesNullAndTooSmallRanges)
{
    EXPECT_EQ(Tlsf::Create(nullptr, 4096), nullptr);
    EXPECT_EQ(Make(Tlsf::Overhead() + 16), nullptr);

    // With 32 bytes beyond the overhead, 16 go to bookkeeping and one block of 16 is left. The
    // first allocation takes all of it, so even one more byte must fail. With only 16 beyond the
    // overhead no block would remain, hence the refusal above.
    ASSERT_NE(Make(Tlsf::Overhead() + 32), nullptr);
    EXPECT_TRUE(m_Heap->CheckIntegrity());
    ExpectOneFreeBlockSpanningPool();
    void* p = m_Heap->Allocate(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_Heap->Allocate(1), nullptr);
    EXPECT_TRUE(m_Heap->Free(p));
}

TEST_F(TlsfHeap, UnalignedRangeStillGivesAlignedBlocksInside)
{
    // Starting 3 bytes in puts the range off any 16-byte boundary, so the heap has to round its
    // start up without passing the end.
    ASSERT_NE(Make(8192, 3), nullptr);
    for (int i = 0; i < 8; ++i)
    {
        void* p = m_Heap->Allocate(40);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(p) % 16, 0u);
        EXPECT_TRUE(InPool(p, m_Heap->BlockSize(p)));
    }
    EXPECT_TRUE(m_Heap->CheckIntegrity());
}

// The orders reach different merges: last-in first-out mostly joins the free space behind a block,
// first-in first-out the block before it, and odd then even first leaves isolated holes and then
// closes them from both sides.
enum class FreeOrder
{
    Lifo,
    Fifo,
    OddThenEven
};

class TlsfFreeOrder : public TlsfHeap, public testing::WithParamInterface<FreeOrder>
{
};

TEST_P(TlsfFreeOrder, PatternsKeepIntegrityAndCoalesceBackToOneBlock)
{
    ASSERT_NE(Make(256 * 1024), nullptr);
    std::vector<void*> blocks;
    for (size_t i = 0; i < 96; ++i)
    {
        // Spreads sizes over 1 to 2500 without a random source: i = 1 gives 398, and i = 7 gives 1
        // + 2779 % 2500 = 280.
        const size_t size = 1 + (i * 397) % 2500;
        void* p = m_Heap->Allocate(size);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(m_Heap->BlockSize(p), size);
        // Writes every requested byte, so a block shorter than promised would overwrite the next
        // header and fail the integrity check.
        std::memset(p, static_cast<int>(i), size);
        blocks.push_back(p);
        ASSERT_TRUE(m_Heap->CheckIntegrity()) << "after allocation " << i;
    }

    std::vector<size_t> order;
    for (size_t i = 0; i < blocks.size(); ++i)
        order.push_back(i);
    // First-in first-out is the order as built, so it has no branch here.
    if (GetParam() == FreeOrder::Lifo)
        std::reverse(order.begin(), order.end());
    else if (GetParam() == FreeOrder::OddThenEven)
        std::stable_partition(order.begin(), order.end(), [](size_t i) { return i % 2 == 1; });

    for (size_t i : order)
    {
        ASSERT_TRUE(m_Heap->Free(blocks[i]));
        ASSERT_TRUE(m_Heap->CheckIntegrity()) << "after freeing " << i;
    }
    ExpectOneFreeBlockSpanningPool();
}

INSTANTIATE_TEST_SUITE_P(Orders, TlsfFreeOrder,
                         testing::Values(FreeOrder::Lifo, FreeOrder::Fifo, FreeOrder::OddThenEven));

TEST_F(TlsfHeap, FreedBlocksMergeWithBothNeighbours)
{
    ASSERT_NE(Make(16384), nullptr);
    void* a = m_Heap->Allocate(100);
    void* b = m_Heap->Allocate(200);
    void* c = m_Heap->Allocate(300);
    void* d = m_Heap->Allocate(400);
    ASSERT_TRUE(a && b && c && d);
    ASSERT_EQ(Walk().size(), 5u); // four used and the free rest

    // Both neighbours of b are in use, so nothing merges and the count stays at 5; b just turns
    // from used to free. Each later free removes one block, and the last removes two, since c has
    // free space on both sides.
    ASSERT_TRUE(m_Heap->Free(b));
    EXPECT_EQ(Walk().size(), 5u);
    ASSERT_TRUE(m_Heap->Free(d)); // joins the free rest
    EXPECT_EQ(Walk().size(), 4u);
    ASSERT_TRUE(m_Heap->Free(a)); // joins b
    EXPECT_EQ(Walk().size(), 3u);
    ASSERT_TRUE(m_Heap->Free(c)); // joins both sides
    EXPECT_TRUE(m_Heap->CheckIntegrity());
    ExpectOneFreeBlockSpanningPool();
}

class TlsfAlignment : public TlsfHeap, public testing::WithParamInterface<size_t>
{
};

TEST_P(TlsfAlignment, BlocksMeetTheAlignmentAndGapsStayUsable)
{
    const size_t alignment = GetParam();
    ASSERT_NE(Make(512 * 1024, 16), nullptr);
    std::vector<void*> blocks;
    for (size_t i = 0; i < 24; ++i)
    {
        // Small unaligned blocks in between push each aligned request off
        // its natural boundary.
        void* filler = m_Heap->Allocate(16 + 16 * (i % 5));
        // Sizes run through 16, 32, 48, 64 and 80, so the next free address keeps shifting against
        // the larger alignments.
        ASSERT_NE(filler, nullptr);
        blocks.push_back(filler);

        const size_t size = 1 + (i * 211) % 3000;
        void* p = m_Heap->AllocateAligned(size, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(p) % alignment, 0u);
        ASSERT_GE(m_Heap->BlockSize(p), size);
        EXPECT_TRUE(InPool(p, m_Heap->BlockSize(p)));
        std::memset(p, 0x5A, size);
        blocks.push_back(p);
        ASSERT_TRUE(m_Heap->CheckIntegrity());
    }
    for (void* p : blocks)
        ASSERT_TRUE(m_Heap->Free(p));
    // An aligned block often starts further in than the free block it came from. The space skipped
    // must have become a free block of its own, or the merged pool would come out too small.
    ExpectOneFreeBlockSpanningPool();
}

INSTANTIATE_TEST_SUITE_P(Alignments, TlsfAlignment, testing::Values(16, 64, 256, 4096));

TEST_F(TlsfHeap, AlignmentThatIsNotAPowerOfTwoIsRefused)
{
    ASSERT_NE(Make(8192), nullptr);
    // 48 is a multiple of 16 and still no power of two, so checking divisibility by 16 would not
    // be enough.
    EXPECT_EQ(m_Heap->AllocateAligned(32, 48), nullptr);
    EXPECT_EQ(m_Heap->AllocateAligned(32, 100), nullptr);
    // Alignments up to 16 are all served at 16.
    for (size_t alignment : {0, 1, 8})
    {
        void* p = m_Heap->AllocateAligned(32, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(p) % 16, 0u);
    }
    EXPECT_TRUE(m_Heap->CheckIntegrity());
}

TEST_F(TlsfHeap, ReallocateGrowsAndShrinksInPlace)
{
    ASSERT_NE(Make(16384), nullptr);
    unsigned char* a = static_cast<unsigned char*>(m_Heap->Allocate(128));
    void* b = m_Heap->Allocate(512);
    // This block keeps b from merging with the free rest once b is freed, so a can only grow into
    // b's space. The 128 and 512 bytes together cover the 600 asked for.
    void* c = m_Heap->Allocate(64);
    ASSERT_TRUE(a && b && c);
    for (int i = 0; i < 128; ++i)
        a[i] = static_cast<unsigned char>(i);
    ASSERT_TRUE(m_Heap->Free(b));

    // The freed neighbour is taken over without a move.
    EXPECT_EQ(m_Heap->Reallocate(a, 600), a);
    EXPECT_GE(m_Heap->BlockSize(a), 600u);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(a[i], i);
    // 128 + 472 = 600: writes the whole new part, which now covers the place where b's header was.
    std::memset(a + 128, 0xEE, 472);
    EXPECT_TRUE(m_Heap->CheckIntegrity());

    // Shrinking hands the tail back as a free block.
    EXPECT_EQ(m_Heap->Reallocate(a, 64), a);
    EXPECT_EQ(m_Heap->BlockSize(a), 64u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(a[i], i);
    const std::vector<WalkedBlock> blocks = Walk();
    ASSERT_GE(blocks.size(), 2u);
    // The walk goes in address order, so the second block is the tail just cut off behind a.
    EXPECT_FALSE(blocks[1].used);
    EXPECT_TRUE(m_Heap->CheckIntegrity());
}

TEST_F(TlsfHeap, ReallocateMovesWhenBlockedAndKeepsContents)
{
    ASSERT_NE(Make(16384), nullptr);
    unsigned char* a = static_cast<unsigned char*>(m_Heap->Allocate(200));
    // Sits right behind a, so growing from 200 to 1000 bytes cannot happen in place.
    void* wall = m_Heap->Allocate(32);
    ASSERT_TRUE(a && wall);
    // Each byte differs from its neighbours, so a copy that is shifted or cut short shows up.
    for (int i = 0; i < 200; ++i)
        a[i] = static_cast<unsigned char>(i ^ 0x3C);

    unsigned char* moved = static_cast<unsigned char*>(m_Heap->Reallocate(a, 1000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(moved[i], i ^ 0x3C);
    EXPECT_EQ(m_Heap->BlockSize(a), 0u) << "the old block is freed";

    // A stricter alignment than the block has forces a move as well.
    unsigned char* aligned = static_cast<unsigned char*>(m_Heap->Reallocate(moved, 1000, 4096));
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(Address(aligned) % 4096, 0u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(aligned[i], i ^ 0x3C);
    EXPECT_TRUE(m_Heap->CheckIntegrity());
}

TEST_F(TlsfHeap, ReallocateEdgeCases)
{
    ASSERT_NE(Make(16384), nullptr);
    void* fresh = m_Heap->Reallocate(nullptr, 48);
    ASSERT_NE(fresh, nullptr);
    EXPECT_GE(m_Heap->BlockSize(fresh), 48u);

    // Size 0 does not free the block here: it shrinks to the smallest size and the pointer stays
    // valid.
    void* kept = m_Heap->Reallocate(fresh, 0);
    EXPECT_EQ(kept, fresh);
    EXPECT_EQ(m_Heap->BlockSize(kept), Tlsf::kMinBlockSize);

    unsigned char* p = static_cast<unsigned char*>(m_Heap->Allocate(256));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x77, 256);
    // No room: null, and the block is untouched and still live.
    EXPECT_EQ(m_Heap->Reallocate(p, 1u << 20), nullptr);
    // Rounding SIZE_MAX up to a multiple of 16 would wrap around to a tiny size, which would then
    // seem to fit. The call after this one fails on its alignment, as 24 is no power of two.
    EXPECT_EQ(m_Heap->Reallocate(p, SIZE_MAX), nullptr);
    EXPECT_EQ(m_Heap->Reallocate(p, 64, 24), nullptr);
    EXPECT_EQ(m_Heap->BlockSize(p), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(p[i], 0x77);
    EXPECT_TRUE(m_Heap->CheckIntegrity());
}

TEST_F(TlsfHeap, ExhaustionAnswersNull)
{
    ASSERT_NE(Make(64 * 1024), nullptr);
    struct Case
    {
        size_t size;
        size_t alignment;
    };
    // SIZE_MAX wraps when rounded up to 16, while SIZE_MAX - 15 is already a multiple of 16 and
    // wraps only when something is added to it. In the last case 32 bytes would fit easily, but
    // together with the alignment of 65536 they ask for more than the pool has.
    const Case cases[] = {
        {SIZE_MAX, 16},  {SIZE_MAX - 15, 16},         {SIZE_MAX - 4096, 4096}, {SIZE_MAX / 2, 16},
        {64 * 1024, 16}, {size_t{1} << 36, 16},       {1000, size_t{1} << 62}, {WholePoolBlock() + 1, 16},
        {32, 65536},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Heap->AllocateAligned(c.size, c.alignment), nullptr) << c.size << " aligned " << c.alignment;
    // A refused request must not have split or taken a block on its way to failing.
    ExpectOneFreeBlockSpanningPool();

    // The whole pool in one block fits exactly.
    void* all = m_Heap->Allocate(WholePoolBlock());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(m_Heap->Allocate(1), nullptr);
    ASSERT_TRUE(m_Heap->Free(all));

    std::vector<void*> blocks;
    while (void* p = m_Heap->Allocate(1000))
        blocks.push_back(p);
    // At most 65 blocks of 1000 bytes go into 65536, so more than 50 keeps the share lost to
    // bookkeeping small.
    EXPECT_GT(blocks.size(), 50u);
    EXPECT_TRUE(m_Heap->CheckIntegrity());
    // Opens a single hole in the middle of a full pool, and the next request of the same size has
    // to find it.
    ASSERT_TRUE(m_Heap->Free(blocks[blocks.size() / 2]));
    EXPECT_NE(m_Heap->Allocate(1000), nullptr);
    EXPECT_TRUE(m_Heap->CheckIntegrity());
}

TEST_F(TlsfHeap, PointersThatAreNotLiveBlocksAreRefused)
{
    ASSERT_NE(Make(16384), nullptr);
    unsigned char* live = static_cast<unsigned char*>(m_Heap->Allocate(256));
    void* freed = m_Heap->Allocate(64);
    void* tail = m_Heap->Allocate(64);
    ASSERT_TRUE(live && freed && tail);
    std::memset(live, 0x42, 256);
    ASSERT_TRUE(m_Heap->Free(freed));
    int onStack = 0;

    // User data that mimics a used header (plausible size, valid flag bits)
    // must still not pass for a block: its neighbours do not link back.
    uint64_t* forged = reinterpret_cast<uint64_t*>(live + 64);
    // A header is the two words in front of the user pointer: a link to the previous block's
    // header, then size and flags. Sizes are multiples of 16, which leaves the low four bits for
    // flags. These words at live + 64 make live + 80 look like a used block of 64 bytes that
    // follows live.
    forged[0] = Address(live - 16);
    forged[1] = 64 | 0xA;

    void* const foreign[] = {
        nullptr,
        &onStack,
        m_Begin + m_Bytes + 32,         // past the range
        m_Begin + 16,                   // inside the control data
        live + 1,                       // misaligned
        live + 16,                      // inside a block
        live + 128,
        live + 80,                      // behind the forged header
        freed,                          // double free
        m_Begin + m_Bytes,              // just past the end marker
        reinterpret_cast<void*>(16),
        reinterpret_cast<void*>(UINTPTR_MAX & ~uintptr_t{15}),
    };
    for (void* p : foreign)
    {
        EXPECT_FALSE(m_Heap->Free(p)) << p;
        EXPECT_EQ(m_Heap->BlockSize(p), 0u) << p;
        // Null is left out because Reallocate treats it as a request for a new block.
        if (p != nullptr)
        {
            EXPECT_EQ(m_Heap->Reallocate(p, 32), nullptr) << p;
        }
        ASSERT_TRUE(m_Heap->CheckIntegrity()) << p;
    }
    // Bytes 64 to 79 hold the forged header, so the contents are compared on both sides of it.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(live[i], 0x42);
    for (int i = 80; i < 256; ++i)
        ASSERT_EQ(live[i], 0x42);
    EXPECT_TRUE(m_Heap->Free(live));
    EXPECT_TRUE(m_Heap->Free(tail));
    ExpectOneFreeBlockSpanningPool();
}

TEST_F(TlsfHeap, IntegrityCheckNoticesDamagedHeaders)
{
    // Each case writes one word of heap bookkeeping the way a buffer overrun
    // from a neighbouring block would.
    struct Case
    {
        const char* what;
        int block;       // 0 used, 1 freed
        // Word -1 is size and flags, word -2 the link to the previous block. Words 0 and 1 are
        // user data in a used block, but hold the free list links once the block is free.
        ptrdiff_t word;  // word offset from the user pointer
        uint64_t value;
    };
    // 0x1000 | 0xA claims 4096 bytes for a block of 64. 0xB differs from the usual 0xA in bit 0,
    // which marks the block as free while it is still in use.
    const Case cases[] = {
        {"size of a used block", 0, -1, 0x1000 | 0xA},
        {"predecessor link", 0, -2, 0},
        {"free flag of a used block", 0, -1, 64 | 0xB},
        {"next link of a free block", 1, 0, 0x10},
        {"previous link of a free block", 1, 1, 0x20},
    };
    for (const Case& c : cases)
    {
        // A damaged heap cannot be used further, so each case starts from a new one and frees
        // nothing at the end.
        ASSERT_NE(Make(16384), nullptr);
        void* first = m_Heap->Allocate(64);
        void* used = m_Heap->Allocate(64);
        void* freed = m_Heap->Allocate(64);
        // Keeps the freed block apart from the free rest of the pool, so it stays a block with
        // list links of its own to damage.
        void* wall = m_Heap->Allocate(64);
        ASSERT_TRUE(first && used && freed && wall);
        ASSERT_TRUE(m_Heap->Free(freed));
        ASSERT_TRUE(m_Heap->CheckIntegrity());
        uint64_t* words = static_cast<uint64_t*>(c.block == 0 ? used : freed);
        words[c.word] = c.value;
        EXPECT_FALSE(m_Heap->CheckIntegrity()) << c.what;
    }
}

// Random allocate, free and reallocate against a model of live blocks: no two
// blocks overlap, every block stays inside the pool and keeps its contents.
TEST_F(TlsfHeap, RandomSequenceMatchesShadowModel)
{
    ASSERT_NE(Make(256 * 1024, 16), nullptr);
    struct Live
    {
        size_t size;
        unsigned char fill;
    };
    std::map<uintptr_t, Live> live;
    // The fixed seed repeats the same run each time. Taking the remainder in pick, rather than a
    // library distribution, keeps the numbers equal across standard libraries.
    std::mt19937 random(20261217u);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    // Listing 16 three times gives half of the requests the ordinary alignment.
    const size_t alignments[] = {16, 16, 16, 64, 256, 4096};

    auto checkAndInsert = [&](unsigned char* p, size_t size, unsigned char fill) {
        ASSERT_EQ(Address(p) % 16, 0u);
        ASSERT_GE(m_Heap->BlockSize(p), size);
        ASSERT_TRUE(InPool(p, size));
        // Finds the first live block at or above p; the entry before it is the nearest one below.
        // As recorded blocks do not overlap, comparing with these two is enough. A block being
        // reallocated must leave the map first, or it would collide with its own old entry.
        auto next = live.lower_bound(Address(p));
        if (next != live.end())
        {
            ASSERT_LE(Address(p) + size, next->first) << "overlaps the next live block";
        }
        if (next != live.begin())
        {
            auto prev = std::prev(next);
            ASSERT_LE(prev->first + prev->second.size, Address(p)) << "overlaps the previous live block";
        }
        std::memset(p, fill, size);
        live[Address(p)] = {size, fill};
    };
    auto expectContents = [&](const unsigned char* p, size_t size, unsigned char fill) {
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(p[i], fill) << "byte " << i;
    };
    auto randomSize = [&]() -> size_t {
        // Four size classes are equally likely, so small blocks stay common among large ones. Each
        // class can give 0, so empty requests are covered too.
        switch (pick(4))
        {
        case 0: return pick(64);
        case 1: return pick(600);
        case 2: return pick(5000);
        default: return pick(20000);
        }
    };

    unsigned char nextFill = 1;
    for (int step = 0; step < 4000; ++step)
    {
        // With nothing live only allocation is possible. Otherwise 0 to 4 allocates, 5 to 7 frees
        // and 8 or 9 reallocates: half, three tenths and a fifth of the steps.
        const uint32_t op = live.empty() ? 0 : pick(10);
        if (op < 5)
        {
            const size_t size = randomSize();
            const size_t alignment = alignments[pick(6)];
            unsigned char* p = static_cast<unsigned char*>(m_Heap->AllocateAligned(size, alignment));
            // Null is a normal answer when the pool has no room, so the step then changes nothing
            // in the record.
            if (p != nullptr)
            {
                ASSERT_EQ(Address(p) % alignment, 0u);
                checkAndInsert(p, size, nextFill++);
            }
        }
        else
        {
            auto it = live.begin();
            std::advance(it, pick(static_cast<uint32_t>(live.size())));
            unsigned char* p = reinterpret_cast<unsigned char*>(it->first);
            // Copied because the entry is erased before its size and fill are needed for the last
            // time.
            const Live old = it->second;
            expectContents(p, old.size, old.fill);
            if (op < 8)
            {
                ASSERT_TRUE(m_Heap->Free(p));
                live.erase(it);
            }
            else
            {
                const size_t size = randomSize();
                unsigned char* q = static_cast<unsigned char*>(m_Heap->Reallocate(p, size));
                // The block must survive a failed reallocation, so its entry stays in the map and
                // its contents are checked again later.
                if (q == nullptr)
                {
                    ASSERT_GE(m_Heap->BlockSize(p), old.size) << "a failed reallocation keeps the block";
                    continue;
                }
                live.erase(it);
                // Only the bytes common to both sizes are kept: going from 500 to 200 checks 200,
                // and from 200 to 500 also checks 200. The new block is then filled over its whole
                // size.
                expectContents(q, std::min(old.size, size), old.fill);
                checkAndInsert(q, size, old.fill);
            }
        }
        // An ASSERT inside a lambda returns from the lambda only, so the failure has to be picked
        // up here to end the test.
        if (HasFatalFailure())
            return;
        // The check covers the whole heap, so running it on at most 250 of the 4000 steps keeps
        // the test quick.
        if (step % 16 == 0)
        {
            ASSERT_TRUE(m_Heap->CheckIntegrity()) << "step " << step;
        }
    }

    // Frees what is left in address order; the pool must then be one block again, whatever the
    // random run did to it.
    for (const auto& [address, block] : live)
    {
        expectContents(reinterpret_cast<unsigned char*>(address), block.size, block.fill);
        ASSERT_TRUE(m_Heap->Free(reinterpret_cast<void*>(address)));
    }
    ExpectOneFreeBlockSpanningPool();
}
} // namespace
