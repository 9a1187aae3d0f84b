/*
 * Drives OffsetBlobWriter by hand, making the calls a blob transfer would make, and checks the
 * exact bytes. A block is reserved with its measured size, filled in order and closed with
 * PopContext; a pointer slot stores the distance from itself to its target, which goes into a
 * block of its own behind the data reserved so far. Reserve and pop calls must pair up. Sharing of
 * equal targets can only be asked for once the target block is closed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/serialize/blob/OffsetBlobWriter.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Copies the bytes out because a position in the blob need not be aligned for the type. The 4-byte
// case widens with its sign, so negative values survive.
int64_t ReadSigned(const dynamic_array<uint8_t>& bytes, size_t at, int width)
{
    if (width == 4)
    {
        int32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }
    int64_t value;
    std::memcpy(&value, bytes.data() + at, 8);
    return value;
}

int32_t ReadInt(const dynamic_array<uint8_t>& bytes, size_t at)
{
    return static_cast<int32_t>(ReadSigned(bytes, at, 4));
}

// What a blob transfer does for { int32 value; OffsetPtr<int32[3]> items; }.
void WriteIntAndArray(OffsetBlobWriter& writer, int32_t value, const int32_t* items)
{
    const int pointer = writer.PointerSize();
    // A fatal assertion returns from the current function, which is why this helper is void. The
    // calling test continues after such a failure.
    ASSERT_TRUE(writer.OpensBlock());
    // The size must include the padding: 4 + 4 + 8 = 16 with 8-byte pointers, and 4 + 0 + 4 = 8
    // with 4-byte ones.
    writer.ReserveArrayData(4 + (pointer == 8 ? 4 : 0) + pointer, &value, pointer);
    writer.Align(4);
    writer.PrepareValue();
    writer.WriteValue(value);

    writer.Align(pointer);
    writer.PrepareValue();
    OffsetPointerRecord record;
    // Fills the slot in the current block and prepares for the target. Only a non-null pointer is
    // followed by a reserve and its matching pop.
    writer.WriteOffsetPointer(items != nullptr, &record, 4);
    if (items != nullptr)
    {
        writer.ReserveArrayData(3 * 4, items, 4);
        for (int i = 0; i < 3; ++i)
            writer.WriteValue(items[i]);
        writer.PopContext();
    }
    // Runs after the target block was popped, when its bytes are complete and can be compared with
    // earlier data. The record tells the writer which slot and target are meant.
    writer.ShareIdenticalData(record, 4);
    writer.PopContext();
}
} // namespace

// A 16-byte block for the structure plus 12 bytes of items gives 28. The slot sits at 8 and its
// target at 16, so it stores 8.
TEST(OffsetBlobWriter, IntThenPointerToArray)
{
    const int32_t items[3] = {10, 20, 30};
    dynamic_array<uint8_t> out;
    OffsetBlobWriter writer(out, 0, -2);
    EXPECT_FALSE(writer.HasDebugPointers());
    WriteIntAndArray(writer, 7, items);

    ASSERT_EQ(out.size(), 28u);
    EXPECT_EQ(ReadInt(out, 0), 7);
    EXPECT_EQ(ReadInt(out, 4), 0);  // padding before the 8-aligned slot
    EXPECT_EQ(ReadSigned(out, 8, 8), 8);  // slot 8 + 8 = the array at 16
    EXPECT_EQ(ReadInt(out, 16), 10);
    EXPECT_EQ(ReadInt(out, 20), 20);
    EXPECT_EQ(ReadInt(out, 24), 30);
    EXPECT_EQ(writer.GetContextDepth(), 0u);
}

// The last constructor argument selects the pointer width in these tests: 3 gives 4-byte slots, -2
// gives 8-byte ones. Narrow slots need no padding, so the total drops to 8 + 12 = 20 bytes.
TEST(OffsetBlobWriter, FourBytePointersAndSwappedOrder)
{
    const int32_t items[3] = {1, 2, 3};
    dynamic_array<uint8_t> out;
    OffsetBlobWriter narrow(out, 0, 3);
    WriteIntAndArray(narrow, 7, items);
    ASSERT_EQ(out.size(), 20u);
    EXPECT_EQ(ReadSigned(out, 4, 4), 4);  // slot at 4, array at 8
    EXPECT_EQ(ReadInt(out, 8), 1);

    dynamic_array<uint8_t> swapped;
    OffsetBlobWriter big(swapped, OffsetBlobWriter::kSwapEndianFlag, -2);
    WriteIntAndArray(big, 0x01020304, items);
    ASSERT_EQ(swapped.size(), 28u);
    EXPECT_EQ(swapped[0], 0x01);
    EXPECT_EQ(swapped[3], 0x04);
    // The slot covers bytes 8 to 15. With the high byte first, its value 8 ends up in the last of
    // them.
    EXPECT_EQ(swapped[15], 8);  // the slot is byte-reversed too
    EXPECT_EQ(swapped[19], 1);
}

// A null pointer stores 0 and opens no target block. The next values therefore continue in the
// same 24-byte block, at 8 and 16.
TEST(OffsetBlobWriter, NullPointerStaysInTheBlock)
{
    dynamic_array<uint8_t> out;
    OffsetBlobWriter writer(out, 0, -2);
    writer.ReserveArrayData(24, nullptr, 8);
    OffsetPointerRecord record;
    writer.WriteOffsetPointer(false, &record, 8);
    EXPECT_FALSE(writer.OpensBlock());
    EXPECT_EQ(record.targetStart, OffsetPointerRecord::kNull);
    writer.WriteValue(int64_t(5));
    writer.WriteValue(int64_t(6));
    writer.PopContext();
    ASSERT_EQ(out.size(), 24u);
    EXPECT_EQ(ReadSigned(out, 0, 8), 0);
    EXPECT_EQ(ReadSigned(out, 8, 8), 5);
    EXPECT_EQ(ReadSigned(out, 16, 8), 6);
}

// Unshared, the targets lie at 16 and, after alignment to 8, at 24, so both slots store 16.
// Shared, the second copy and its padding are removed, the blob ends at 20, and the slot at 8
// stores 16 - 8 = 8.
TEST(OffsetBlobWriter, IdenticalPointeesShareOnlyWhenAsked)
{
    for (bool share : {false, true})
    {
        dynamic_array<uint8_t> out;
        OffsetBlobWriter writer(out, 0, -2);
        writer.SetShareIdenticalData(share);
        writer.ReserveArrayData(16, nullptr, 8);
        for (int i = 0; i < 2; ++i)
        {
            OffsetPointerRecord record;
            writer.WriteOffsetPointer(true, &record, 8);
            writer.ReserveArrayData(4, nullptr, 8);
            writer.WriteValue(int32_t(5));
            writer.PopContext();
            writer.ShareIdenticalData(record, 8);
        }
        writer.PopContext();
        if (share)
        {
            ASSERT_EQ(out.size(), 20u);
            EXPECT_EQ(ReadSigned(out, 8, 8), 8);  // back to the first copy at 16
        }
        else
        {
            ASSERT_EQ(out.size(), 28u);
            EXPECT_EQ(ReadSigned(out, 8, 8), 16);
        }
        EXPECT_EQ(ReadSigned(out, 0, 8), 16);
    }
}

// A write that does not fit its block is dropped and logged, without spilling into the next block.
// The refused slot stays zero, while the target block still opens behind it at byte 4.
TEST(OffsetBlobWriter, WritesPastAReservedBlockAreRefused)
{
    LogCapture log;
    dynamic_array<uint8_t> out;
    OffsetBlobWriter writer(out, 0, -2);
    writer.ReserveArrayData(4, nullptr, 4);
    OffsetPointerRecord record;
    writer.WriteOffsetPointer(true, &record, 4);
    writer.ReserveArrayData(4, nullptr, 4);
    writer.WriteValue(int32_t(9));
    writer.WriteValue(int32_t(10));  // the measured size was too small
    writer.PopContext();
    writer.PopContext();
    // Two blocks were reserved and two are already closed, so this extra pop has nothing to close
    // and is logged.
    writer.PopContext();
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(ReadInt(out, 0), 0);  // the 8-byte slot did not fit into 4 bytes
    EXPECT_EQ(ReadInt(out, 4), 9);
    EXPECT_TRUE(log.Contains("runs past its 4-byte block"));
    EXPECT_TRUE(log.Contains("never opened"));
}
