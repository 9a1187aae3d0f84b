// The Vantim allocators, offset pointers and arrays, the muscle attribute
// table and the compressed rotation curves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <zlib.h>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/vantim/Allocator.h"
#include "Runtime/animation/vantim/MuscleClipAttributes.h"
#include "Runtime/animation/vantim/OffsetPtr.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/meshes/PackedBitVector.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/common/LogCapture.h"

using namespace vantim;
using vantim::memory::ChainedAllocator;
using vantim::memory::InPlaceAllocator;

TEST(ChainedAllocator, ReserveZeroStaysEmptyAndTheFirstBlockHoldsTheLargerOfBlockSizeAndRequest)
{
    ChainedAllocator allocator;
    allocator.Reserve(0);
    EXPECT_TRUE(allocator.IsEmpty());
    // Nothing was reserved, so this request makes the first block itself. 100 is below the block
    // size, so the block gets 4096 bytes; the 10000 bytes asked for next cannot fit in what is
    // left of them and chain a second block.
    ASSERT_NE(allocator.Allocate(100, 16), nullptr);
    EXPECT_EQ(allocator.GetTailCapacity(), 4096u);
    ASSERT_NE(allocator.Allocate(10000, 8), nullptr);
    EXPECT_EQ(allocator.GetTailCapacity(), 10000u) << "a request above the block size gets a block of its own size";
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    allocator.Release();
    // The second call runs on a chain that is already empty and must leave it that way.
    allocator.Release();
    EXPECT_TRUE(allocator.IsEmpty());
    EXPECT_NE(allocator.Allocate(8, 4), nullptr) << "a released allocator starts a new chain";
}

TEST(ChainedAllocator, AnAllocationEndingAtTheBlockEndFitsAndOneByteMoreChains)
{
    ChainedAllocator allocator;
    allocator.Reserve(64);
    ASSERT_EQ(allocator.GetBlockCount(), 1u);
    const uint8_t* start = allocator.GetTailDataStart();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 16, 0u);
    EXPECT_EQ(allocator.Allocate(48, 16), start);
    // Offset 48 is already a multiple of 16, so no padding is added and 48 + 16 = 64 meets the
    // capacity exactly. A fit check that demanded a spare byte would chain here.
    EXPECT_EQ(allocator.Allocate(16, 16), start + 48) << "ends exactly at the block end";
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_NE(allocator.Allocate(1, 1), nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 2u);

    // After a reservation the next allocation starts in the new block.
    ChainedAllocator other;
    ASSERT_NE(other.Allocate(16, 16), nullptr);
    other.Reserve(32);
    // The first block still has room, yet the reservation moves the tail on. The 4 bytes fit in
    // the 32 reserved, so the tail stays the same block whichever side of the comparison is
    // evaluated first.
    EXPECT_EQ(other.Allocate(4, 4), other.GetTailDataStart());
    // A block made for an alignment of 4 still starts 16-aligned in memory; its data is 4-aligned.
    ChainedAllocator small;
    void* p = small.Allocate(4, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
}

TEST(ChainedAllocator, AFullBlockAtAnyAlignmentLiesInsideItsMemory)
{
    // Each request fills a block of its own; writing all of it stays inside
    // what the block took from the engine (the sanitizer build sees it).
    for (uint64_t alignment = 16; alignment <= 4096; alignment *= 2)
    {
        ChainedAllocator allocator;
        // This small request takes up the first block, so the 4096 bytes that follow cannot fit
        // beside it and need a block whose start has to meet the alignment under test.
        ASSERT_NE(allocator.Allocate(8, 8), nullptr);
        auto* p = static_cast<uint8_t*>(allocator.Allocate(4096, alignment));
        ASSERT_NE(p, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        // Aligning the start can skip up to alignment - 1 bytes, so a block that took only 4096
        // bytes from the engine would be overrun by this write.
        std::memset(p, 0xAB, 4096);
        EXPECT_EQ(p[4095], 0xAB);
    }
}

TEST(InPlaceAllocator, AnswersNullWhenTooSmallAndStillServesASmallRequest)
{
    // The buffer's own alignment puts the first 16-aligned request at offset 0; without it the
    // expected offsets below would shift by the padding.
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator allocator(buffer, sizeof(buffer));
    EXPECT_EQ(allocator.Allocate(32, 16), buffer);
    // 32 + 40 = 72 is more than 64, so the request fails. It must not move the allocator's
    // position: the next request still starts at offset 32.
    EXPECT_EQ(allocator.Allocate(40, 4), nullptr);
    EXPECT_EQ(allocator.Allocate(16, 16), buffer + 32);
    EXPECT_EQ(allocator.Allocate(16, 16), buffer + 48);
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
}

namespace
{
// Holds one offset array and one offset pointer, so a single copy of the block tests both kinds.
struct Holder
{
    OffsetArray<uint32_t> values;
    OffsetPtr<ValueDelta> delta;
};
} // namespace

TEST(OffsetPtr, PointersStayValidWhenTheirBytesMoveTogether)
{
    ChainedAllocator allocator;
    // Everything below has to fit in this one block, because only the tail block's 256 bytes are
    // copied later. A record in another block would leave its offset pointing outside the copy.
    allocator.Reserve(256);
    Holder* holder = NewBlobRecord<Holder>(allocator);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->values.data.IsNull());
    ASSERT_TRUE(holder->values.Allocate(allocator, 3));
    holder->values[2] = 7;
    holder->delta = NewBlobRecord<ValueDelta>(allocator);
    holder->delta->m_Stop = 2.5f;
    EXPECT_TRUE(holder->values.Allocate(allocator, 0));
    EXPECT_TRUE(holder->values.data.IsNull()) << "count 0 goes with null";
    ASSERT_TRUE(holder->values.Allocate(allocator, 3));
    // The first array held 7 in this place, so reading 9 from the copy shows that the pointer
    // follows the array allocated last.
    holder->values[2] = 9;

    alignas(16) uint8_t moved[256];
    std::memcpy(moved, allocator.GetTailDataStart(), sizeof(moved));
    const Holder* copy = reinterpret_cast<const Holder*>(moved);
    EXPECT_EQ(copy->values.count, 3u);
    EXPECT_EQ(copy->values[2], 9u);
    EXPECT_EQ(copy->delta->m_Stop, 2.5f);
    // The allocator's block is still alive, so a plain address would also have read 2.5 above.
    // Only these bounds show that the pointer leads into the copy; the holder sits at the start,
    // hence strictly greater.
    EXPECT_GT(reinterpret_cast<const uint8_t*>(copy->delta.Get()), moved);
    EXPECT_LT(reinterpret_cast<const uint8_t*>(copy->delta.Get()), moved + sizeof(moved));
}

TEST(MuscleClipAttributes, NamesFindTheirSlotsByTheEngineHash)
{
    struct Case
    {
        const char* name;
        int slot;
    };
    // Several cases sit on both sides of a border between groups of names, such as 13 and 14, 41
    // and 42, or 93 and 94, so an entry added or lost earlier in the table shifts them. A name
    // that is not in the table answers -1.
    for (const Case& c : {Case{"MotionT.x", 0}, Case{"RootQ.w", 13}, Case{"LeftFootT.x", 14}, Case{"RightHandQ.w", 41},
                          Case{"Spine Front-Back", 42}, Case{"Right Hand In-Out", 93}, Case{"LeftHand.Thumb.1 Stretched", 94},
                          Case{"LeftHand.Index.Spread", 99}, Case{"RightHand.Thumb.1 Stretched", 114}, Case{"SpineTDOF.x", 134},
                          Case{"RightShoulderTDOF.z", 154}, Case{"MotionT.w", -1}})
    {
        const uint32_t hash = ComputeCRC32(c.name, std::strlen(c.name));
        EXPECT_EQ(FindMuscleClipAttribute(hash), c.slot) << c.name;
        EXPECT_EQ(hash, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(c.name), uInt(std::strlen(c.name))))) << c.name;
        // The lookup by slot is asked only for slots that were found; -1 is no index into the
        // table.
        if (c.slot >= 0)
            EXPECT_STREQ(GetMuscleClipAttributeName(c.slot), c.name);
    }
    // This is the published check value of CRC-32 for the digits 1 to 9, so it pins the hash
    // without relying on zlib.
    EXPECT_EQ(ComputeCRC32("123456789", 9), 0xCBF43926u);
}

namespace
{
// Builds a curve of identity rotations with equal in and out slopes, one key for each time. An
// empty list gives a curve with a path and no keys; tests that need other values or slopes change
// the keys afterwards.
AnimationClip::QuaternionCurve CurveWithKeys(std::initializer_list<float> times)
{
    AnimationClip::QuaternionCurve curve;
    curve.path = "Body/Arm";
    for (float t : times)
    {
        QuaternionKeyframe key(t, Quaternionf(0, 0, 0, 1));
        key.inSlope = Quaternionf(0.5f, -0.25f, 0.0f, 1.0f);
        key.outSlope = key.inSlope;
        curve.curve.GetKeys().push_back(key);
    }
    return curve;
}

// Sizes the result from the stored item count before unpacking into it. The check is an EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
std::vector<uint32_t> Items(const PackedBitVector& vector)
{
    std::vector<uint32_t> items(vector.GetItemCount());
    EXPECT_TRUE(vector.UnpackInts(items.data()));
    return items;
}
} // namespace

TEST(CompressedRotationCurves, KeyTimesAreHundredthsStoredAsDifferences)
{
    struct Case
    {
        std::initializer_list<float> times;
        std::vector<uint32_t> items;
        uint8_t bitSize;
        std::vector<float> decoded;
    };
    // Times 0, 0.5 and 1.25 are 0, 50 and 125 hundredths, stored as 0, 50 and 125 - 50 = 75, which
    // takes 7 bits. 0.123 is cut to 12, hence 0.12 on return. A first time of -1 is stored as 0
    // but the step of 100 to the next key stays, so the whole curve moves one second later.
    const Case cases[] = {
        {{0.0f, 0.5f, 1.25f}, {0, 50, 75}, 7, {0.0f, 0.5f, 1.25f}},
        {{0.0f}, {0}, 0, {0.0f}},
        {{0.123f}, {12}, 4, {0.12f}},
        {{-1.0f, 0.0f}, {0, 100}, 7, {0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        CompressedAnimationCurve compressed;
        CompressRotationCurve(CurveWithKeys(c.times), compressed);
        EXPECT_EQ(Items(compressed.m_Times), c.items);
        EXPECT_EQ(compressed.m_Times.GetBitSize(), c.bitSize);
        AnimationClip::QuaternionCurve back;
        ASSERT_TRUE(DecompressRotationCurve(compressed, back));
        ASSERT_EQ(size_t(back.curve.GetKeyCount()), c.decoded.size());
        for (size_t i = 0; i < c.decoded.size(); ++i)
        {
            EXPECT_FLOAT_EQ(back.curve.GetKey(int(i)).time, c.decoded[i]);
            EXPECT_NEAR(back.curve.GetKey(int(i)).value.w, 1.0f, 1e-5f) << "up to the quantisation of the zero components";
            EXPECT_EQ(back.curve.GetKey(int(i)).outSlope.x, back.curve.GetKey(int(i)).inSlope.x) << "out slopes are the in slopes";
        }
        EXPECT_EQ(back.path, "Body/Arm");
    }
}

TEST(CompressedRotationCurves, AnEmptyCurveKeepsAnOpenSlopeRangeAndNaNSlopesStoreBothLists)
{
    CompressedAnimationCurve empty;
    CompressRotationCurve(CurveWithKeys({}), empty);
    EXPECT_EQ(empty.m_Times.GetItemCount(), 0u);
    // No slope has narrowed the range, so its start is still plus infinity and its extent minus
    // infinity. The record of an empty curve thus holds numbers that are not finite.
    EXPECT_EQ(empty.m_Slopes.GetStart(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(empty.m_Slopes.GetRange(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(empty.m_Slopes.GetBitSize(), 6);
    EXPECT_TRUE(empty.m_Slopes.GetData().empty());
    AnimationClip::QuaternionCurve back;
    // An empty curve decodes successfully with no keys; a damaged record also yields no keys but
    // answers false.
    EXPECT_TRUE(DecompressRotationCurve(empty, back));
    EXPECT_EQ(back.curve.GetKeyCount(), 0);

    // Equal slopes need no bits.
    CompressedAnimationCurve flat;
    AnimationClip::QuaternionCurve same = CurveWithKeys({0.0f, 1.0f});
    for (auto& key : same.curve.GetKeys())
        key.inSlope = key.outSlope = Quaternionf(0.25f, 0.25f, 0.25f, 0.25f);
    CompressRotationCurve(same, flat);
    EXPECT_EQ(flat.m_Slopes.GetBitSize(), 0);
    EXPECT_EQ(flat.m_Slopes.GetRange(), 0.0f);

    AnimationClip::QuaternionCurve withNaN = CurveWithKeys({0.0f, 1.0f});
    withNaN.curve.GetKeys()[1].inSlope.y = std::numeric_limits<float>::quiet_NaN();
    // The in slope's x is 0.5 on this key, so the 1.0 expected after decoding can come only from a
    // separate list of out slopes.
    withNaN.curve.GetKeys()[1].outSlope = Quaternionf(1.0f, 1.0f, 1.0f, 1.0f);
    CompressedAnimationCurve both;
    CompressRotationCurve(withNaN, both);
    // 2 keys times 4 components times 2 lists; with the in slopes alone it would be 8.
    EXPECT_EQ(both.m_Slopes.GetItemCount(), 16u);
    ASSERT_TRUE(DecompressRotationCurve(both, back));
    EXPECT_NEAR(back.curve.GetKey(1).outSlope.x, 1.0f, 0.05f);
}

TEST(CompressedRotationCurves, QuaternionsDropTheirLargestComponent)
{
    CompressedAnimationCurve compressed;
    AnimationClip::QuaternionCurve curve = CurveWithKeys({0.0f, 1.0f});
    // x and y tie in size with opposite signs, so this key shows both which of the two is dropped
    // and how its sign is kept.
    curve.curve.GetKeys()[1].value = Quaternionf(-0.6f, 0.6f, 0.2f, 0.1f);
    CompressRotationCurve(curve, compressed);
    const uint8_t* bytes = compressed.m_Values.GetData().data();
    // The low two bits give the index of the dropped component and the next bit is set when it was
    // negative: w is 3, and a negative x is 0 with 4 added. Each rotation takes 32 bits, so the
    // second begins at byte 4.
    EXPECT_EQ(bytes[0] & 7, 3) << "the identity drops w, positive";
    EXPECT_EQ(bytes[4] & 7, 4 | 0) << "|x| = |y| drops x, negative";
}

TEST(CompressedRotationCurves, DamagedRecordsDecodeToNoKeys)
{
    CompressedAnimationCurve good;
    CompressRotationCurve(CurveWithKeys({0.0f, 0.5f, 1.0f}), good);
    // Each change works on a fresh copy of the good record, so damage does not add up. The target
    // starts with a key at 5.0, which a failed decode has to remove.
    auto damaged = [&](auto change) {
        CompressedAnimationCurve copy = good;
        change(copy);
        AnimationClip::QuaternionCurve back = CurveWithKeys({5.0f});
        EXPECT_FALSE(DecompressRotationCurve(copy, back));
        EXPECT_EQ(back.curve.GetKeyCount(), 0);
    };
    // Fewer values than times, a bit string too short, slopes for another key count.
    damaged([](CompressedAnimationCurve& c) { c.m_Values.PackQuaternions(nullptr, 0); });
    damaged([](CompressedAnimationCurve& c) {
        uint32_t many[3] = {0, 0xFFFFFF, 3};
        c.m_Times.PackInts(many, 3);
        c.m_Values.PackQuaternions(nullptr, 0);
    });
    damaged([](CompressedAnimationCurve& c) {
        // Four slope numbers are enough for one key, while the record has three key times.
        float one[4] = {1, 2, 3, 4};
        c.m_Slopes.PackFloats(one, 1, 4, 4, 6, false);
    });
}

TEST(CompressedRotationCurves, NegativeKeyTimesAreReportedOncePerCompression)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    clip->SetName("Swing");
    clip->m_RotationCurves.push_back(CurveWithKeys({-1.0f, 0.0f}));
    clip->m_RotationCurves.push_back(CurveWithKeys({-2.0f, 0.0f}));
    LogCapture log;
    std::vector<CompressedAnimationCurve> out;
    // Both curves start at a negative time, yet one call reports once for the clip. Two calls
    // therefore give 2 messages, not 4.
    clip->CompressRotationCurves(out);
    clip->CompressRotationCurves(out);
    const std::string text = "Animation Clip Swing contains negative time keys. This may cause your animation to look wrong, as negative time keys "
                             "are not supported in compressed animation clips!";
    EXPECT_EQ(log.Count(text), 2u);
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_EQ(log.Messages()[0].mode & 4, 4);
    EXPECT_EQ(log.Messages()[0].instanceID, clip->GetInstanceID());
    DestroyObjectChecked(clip);
}
