// State packing: the compact view-ID forms and their bit order, reads that
// run out of bits, delta packing with change bits, and every typed value
// written and read back with and without a previous state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Platform/NetworkKit/BitStream.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/network/StateSyncPacker.h"
#include "Tests/common/LogCapture.h"

using RakNet::BitStream;

TEST(NetworkViewIDTest, EachIDTakesItsCompactForm)
{
    // Rows sit on both sides of each limit. The 16-bit form has 10 bits of scene ID and 4 of level
    // prefix (1023, 15), or 14 bits of allocated ID (16383). The 32-bit form has 14 and 15 bits
    // (16383, 32767), or 29 bits (536870911). One more than that fits no form, shown as 0 bits.
    const struct
    {
        NetworkViewID id;
        int bits;
    } cases[] = {
        {NetworkViewID::Scene(1023, 15), 16},      {NetworkViewID::Scene(1024, 15), 32},      {NetworkViewID::Scene(1023, 16), 32},
        {NetworkViewID::Scene(16383, 32767), 32},  {NetworkViewID::Scene(16384, 0), 0},       {NetworkViewID::Scene(1, 32768), 0},
        {NetworkViewID::Allocated(16383), 16},     {NetworkViewID::Allocated(16384), 32},     {NetworkViewID::Allocated(536870911), 32},
        {NetworkViewID::Allocated(536870912), 0},
    };
    for (const auto& c : cases)
    {
        BitStream stream;
        // Write reports an ID that fits no form by returning false, and it leaves the stream
        // untouched.
        EXPECT_EQ(c.id.Write(stream), c.bits != 0) << c.id.ToString();
        EXPECT_EQ(int(stream.GetNumberOfBitsUsed()), c.bits) << c.id.ToString();
        if (c.bits == 0)
            continue;
        NetworkViewID read;
        // A leftover value that Read has to replace, also for an allocated ID, whose prefix is not
        // on the wire and must come back as 0.
        read.m_LevelPrefix = 99;
        EXPECT_TRUE(read.Read(stream));
        NetworkViewID expected = c.id;
        if (expected.m_Type == NetworkViewID::kAllocatedID)
            expected.m_LevelPrefix = 0;  // never sent
        EXPECT_EQ(read, expected) << c.id.ToString();
    }
}

TEST(NetworkViewIDTest, FieldsGoOutFromTheLeastSignificantByte)
{
    BitStream stream;
    // 0x1234 in 14 bits is 010010 00110100. The low byte goes out whole, and the six bits above it
    // follow.
    WriteViewIDBits(stream, 0x1234, 14);
    ASSERT_EQ(stream.GetNumberOfBitsUsed(), 14u);
    // 0x34, then the low six bits of 0x12 (010010).
    EXPECT_EQ(stream.GetData()[0], 0x34);
    // The six bits fill the byte from the top: 010010 and two unused zeros make 0x48.
    EXPECT_EQ(stream.GetData()[1], 0x48);

    BitStream allocated;
    // 0x1234 is 4660, below 16384, so it takes the 16-bit form.
    NetworkViewID::Allocated(0x1234).Write(allocated);
    // 0, 1 (allocated), then the field.
    EXPECT_EQ(allocated.GetData()[0], 0x40 | (0x34 >> 2));
    // The two leading bits push the field along by two. The first byte is 0x40 | 0x0D = 0x4D; the
    // second takes the last two bits of 0x34, both 0, and then 0x12.
    EXPECT_EQ(allocated.GetData()[1], uint8_t((0x34 & 3) << 6 | 0x12));
}

TEST(NetworkViewIDTest, AReadNeedsSixteenBits)
{
    BitStream source;
    NetworkViewID::Allocated(77).Write(source);
    NetworkViewID read;
    // Wraps the source's bytes without copying them, so the source has to outlive this stream.
    BitStream exact(source.GetData(), 2, false);
    EXPECT_TRUE(read.Read(exact));
    EXPECT_EQ(read.m_ID, 77u);

    BitStream shorter;
    // One bit short of the smallest form.
    shorter.WriteBits(source.GetData(), 15, false);
    // Starts from a valid ID to show that a failed read resets it to the default and does not keep
    // the old one.
    read = NetworkViewID::Allocated(5);
    EXPECT_FALSE(read.Read(shorter));
    EXPECT_EQ(read, NetworkViewID());

    // The 32-bit form checks what is left after its first two bits.
    BitStream longSource;
    // 20000 is above 16383 and so takes the 32-bit form. Cut to three bytes, it passes the check
    // for 16 bits and fails the second one, for the rest.
    NetworkViewID::Allocated(20000).Write(longSource);
    BitStream truncated(longSource.GetData(), 3, false);
    EXPECT_FALSE(read.Read(truncated));
    EXPECT_EQ(read.m_ID, 0u);
}

TEST(NetworkViewIDTest, TextFormsNameTheKind)
{
    // Log lines about views contain these texts, and other tests match them word for word.
    EXPECT_EQ(NetworkViewID::Scene(3, 2).ToString(), "SceneID: 3 Level Prefix: 2");
    EXPECT_EQ(NetworkViewID::Allocated(150).ToString(), "AllocatedID: 150");
}

namespace
{
// One of each type, written and read in the same order.
struct StateValues
{
    // The defaults differ from Sample in every member, so a member that a read leaves out makes
    // the comparison fail.
    bool flag = false;
    char letter = 0;
    int16_t small = 0;
    int32_t count = 0;
    float speed = 0.0f;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 0};
    NetworkViewID view;
    std::string name;

    // One method serves both directions, as the packer decides whether a reference is read from or
    // written to. The order is thus the same on both sides, and callers pass a copy when the
    // values are const.
    void Serialize(StateSyncPacker& packer)
    {
        packer.Serialize(flag);
        packer.Serialize(letter);
        packer.Serialize(small);
        packer.Serialize(count);
        // The last argument is the change a float may make without being sent; 0 means that any
        // difference goes out.
        packer.Serialize(speed, 0.0f);
        packer.Serialize(position, 0.0f);
        packer.Serialize(rotation, 0.0f);
        packer.Serialize(view);
        packer.Serialize(name);
    }
    bool operator==(const StateValues& o) const
    {
        return flag == o.flag && letter == o.letter && small == o.small && count == o.count && speed == o.speed && position.x == o.position.x &&
               position.y == o.position.y && position.z == o.position.z && rotation.x == o.rotation.x && rotation.w == o.rotation.w &&
               view == o.view && name == o.name;
    }
};

StateValues Sample()
{
    StateValues values;
    values.flag = true;
    values.letter = 'q';
    // Negative and too large for one byte, so both bytes and the sign have to survive.
    values.small = -300;
    values.count = 123456;
    values.speed = 2.5f;
    values.position = Vector3f(1, -2, 3);
    values.rotation = Quaternionf(0, 0.5f, 0, 0.75f);
    values.view = NetworkViewID::Scene(12, 3);
    values.name = "craft";
    return values;
}
} // namespace

TEST(StateSyncPackerTest, EveryTypeRoundTripsWithAndWithoutDelta)
{
    const StateValues sent = Sample();
    {
        BitStream stream;
        // Neither a base nor a record: the values go out whole, without change bits.
        StateSyncPacker writer(&stream, false);
        StateValues copy = sent;
        copy.Serialize(writer);
        EXPECT_TRUE(writer.HasChanged());
        StateSyncPacker reader(&stream, true);
        StateValues read;
        read.Serialize(reader);
        EXPECT_TRUE(reader.IsOk());
        EXPECT_EQ(read, sent);
    }
    // Two delta uses in a row, each side keeping its new state as the base.
    std::vector<uint8_t> senderBase, receiverBase;
    StateValues changed = sent;
    changed.count = 9;
    changed.name = "glider";
    // The first round runs against an empty base, so it carries all nonzero values. In the second
    // only count and name differ, and the reader must take the rest from its base.
    for (const StateValues& values : {sent, changed})
    {
        BitStream stream;
        std::vector<uint8_t> senderNew, receiverNew;
        StateSyncPacker writer(&stream, false, senderBase.data(), int32_t(senderBase.size()), &senderNew);
        StateValues copy = values;
        copy.Serialize(writer);
        StateSyncPacker reader(&stream, true, receiverBase.data(), int32_t(receiverBase.size()), &receiverNew);
        StateValues read;
        read.Serialize(reader);
        EXPECT_TRUE(reader.IsOk());
        EXPECT_EQ(read, values);
        // The two records must match byte for byte. The next round's "unchanged" bits refer to
        // them, and a difference would make the reader restore a value that the sender does not
        // have.
        EXPECT_EQ(senderNew, receiverNew);
        // The packers were given pointers into the old bases, so these are replaced only after
        // both have finished.
        senderBase = senderNew;
        receiverBase = receiverNew;
    }
}

TEST(StateSyncPackerTest, AgainstAnEmptyStateNonZeroValuesCarryChangeBitOne)
{
    BitStream stream;
    std::vector<uint8_t> state;
    // An empty previous state counts as zeros, so a zero value is "unchanged" and costs a single
    // bit.
    StateSyncPacker writer(&stream, false, nullptr, 0, &state);
    int32_t zero = 0, seven = 7;
    float none = 0.0f;
    writer.Serialize(zero);
    writer.Serialize(none);
    writer.Serialize(seven);
    // 0, 0, then 1 and 32 bits.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 1u + 33u);
    // The first three bits are the change bits 0, 0 and 1; the value 7 starts after them.
    EXPECT_EQ(stream.GetData()[0] >> 5, 0b001);
    EXPECT_TRUE(writer.HasChanged());
    // The record holds the unchanged values as well, 3 times 4 bytes, so that it can serve as a
    // complete base.
    EXPECT_EQ(state.size(), 12u);
}

TEST(StateSyncPackerTest, AnUnchangedValueCostsOneBitAndNaNIsAlwaysSent)
{
    std::vector<uint8_t> previous;
    {
        BitStream stream;
        StateSyncPacker first(&stream, false, nullptr, 0, &previous);
        // NaN does not equal itself, so it counts as changed even against the same NaN.
        float value = 1.0f, nan = std::numeric_limits<float>::quiet_NaN(), drift = 4.0f;
        first.Serialize(value);
        first.Serialize(nan);
        first.Serialize(drift, 0.5f);
    }
    BitStream stream;
    std::vector<uint8_t> next;
    StateSyncPacker writer(&stream, false, previous.data(), int32_t(previous.size()), &next);
    float value = 1.0f, nan = std::numeric_limits<float>::quiet_NaN(), drift = 4.4f;
    writer.Serialize(value);
    writer.Serialize(nan);
    writer.Serialize(drift, 0.5f);
    // 1.0 is unchanged and takes one bit, NaN takes its change bit and 32 more, and 4.4 is within
    // 0.5 of 4.0 and takes one bit.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 33u + 1u);
    // The drifting value keeps its last sent value.
    float recorded = 0.0f;
    // The third float starts after two values of 4 bytes each.
    std::memcpy(&recorded, next.data() + 8, 4);
    // Were 4.4 recorded, a slow drift could go on unsent for ever. Against 4.0, a later 4.6 is 0.6
    // away and goes out.
    EXPECT_EQ(recorded, 4.0f);
}

// A vector and a rotation go out as runs: the same bits and the same record
// as their floats one at a time, from any bit position, over a stream that
// held more before and against a previous state that ends part way.
TEST(StateSyncPackerTest, VectorsAndRotationsWriteWhatTheirFloatsWouldOneByOne)
{
    // Five floats cover the position and the first two of the rotation's four, so the base ends
    // inside the rotation. Of those five only the third differs (9 against 3.25).
    const float previousValues[5] = {1.5f, -2.0f, 9.0f, 0.25f, 0.5f};
    std::vector<uint8_t> previous(sizeof(previousValues));
    std::memcpy(previous.data(), previousValues, sizeof(previousValues));
    // Leads of 0 to 8 bits start the run at each position within a byte, and once after a whole
    // byte.
    for (int lead = 0; lead < 9; ++lead)
        for (bool delta : {false, true})
        {
            BitStream runs, single;
            std::vector<uint8_t> runRecord, singleRecord;
            // A stream reused after a longer message: its room holds zeros past the write position.
            for (int i = 0; i < 40; ++i)
                runs.Write(uint32_t(0xFFFFFFFFu));
            // The stream held 160 bytes of ones. Any that remained past the write position would
            // show up in the byte comparison below.
            runs.Reset();
            for (int i = 0; i < lead; ++i)
            {
                runs.Write1();
                single.Write1();
            }
            // The base and the record are given together or not at all, so the runs are compared
            // both with change bits and without.
            StateSyncPacker runWriter(&runs, false, delta ? previous.data() : nullptr, delta ? int32_t(previous.size()) : 0,
                                      delta ? &runRecord : nullptr);
            StateSyncPacker singleWriter(&single, false, delta ? previous.data() : nullptr, delta ? int32_t(previous.size()) : 0,
                                         delta ? &singleRecord : nullptr);
            Vector3f position(1.5f, -2.0f, 3.25f);
            // A NaN inside the run has to count as changed there just as it does alone.
            Quaternionf rotation(0.25f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f);
            runWriter.Serialize(position, 0.0f);
            runWriter.Serialize(rotation, 0.0f);
            float floats[7] = {1.5f, -2.0f, 3.25f, 0.25f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
            for (float& value : floats)
                singleWriter.Serialize(value, 0.0f);
            ASSERT_EQ(runs.GetNumberOfBitsUsed(), single.GetNumberOfBitsUsed()) << lead << " " << delta;
            // Past the written bits the bytes stay 0 for the next write.
            const std::vector<uint8_t> runBytes(runs.GetData(), runs.GetData() + runs.GetNumberOfBytesUsed() + 4);
            // The single stream is read only up to its end and then padded with four zeros. The
            // other one has room for 160 bytes, so reading four past its end stays inside its
            // buffer.
            std::vector<uint8_t> singleBytes(single.GetData(), single.GetData() + single.GetNumberOfBytesUsed());
            singleBytes.resize(singleBytes.size() + 4, 0);
            EXPECT_EQ(runBytes, singleBytes) << lead << " " << delta;
            EXPECT_EQ(runRecord, singleRecord) << lead << " " << delta;
            EXPECT_EQ(runWriter.HasChanged(), singleWriter.HasChanged()) << lead << " " << delta;
            // And what follows the runs lands where it would.
            int32_t after = 77;
            // The run may end in the middle of a byte; another value shows that the write position
            // and the bits already in that byte are right.
            runWriter.Serialize(after);
            singleWriter.Serialize(after);
            EXPECT_EQ(std::vector<uint8_t>(runs.GetData(), runs.GetData() + runs.GetNumberOfBytesUsed()),
                      std::vector<uint8_t>(single.GetData(), single.GetData() + single.GetNumberOfBytesUsed()))
                << lead << " " << delta;
        }
}

TEST(StateSyncPackerTest, ABoolIsOneBitAndChangesOnlyWhenItDiffers)
{
    for (bool delta : {false, true})
    {
        BitStream stream;
        std::vector<uint8_t> state;
        // A bool takes one byte in the record, here with the value true.
        const uint8_t previous[1] = {1};
        StateSyncPacker writer(&stream, false, delta ? previous : nullptr, delta ? 1 : 0, delta ? &state : nullptr);
        bool value = true;
        writer.Serialize(value);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        // Without a base every write counts as a change; with one, true against true does not.
        EXPECT_EQ(writer.HasChanged(), !delta);
    }
}

TEST(StateSyncPackerTest, ReadsPastTheEndFailSoftly)
{
    // A single set bit and seven more: enough for the bool, too few for the 32-bit integer after
    // it.
    const uint8_t bytes[1] = {0x80};
    BitStream stream(bytes, 1, false);
    StateSyncPacker reader(&stream, true);
    int32_t value = 5;
    bool flag = false;
    reader.Serialize(flag);
    reader.Serialize(value);
    EXPECT_TRUE(flag);
    // A read that runs out of bits does not throw or stop the caller; the failure shows in IsOk,
    // to be checked after the last value.
    EXPECT_FALSE(reader.IsOk());
    // A delta read without its change bit takes the previous value.
    BitStream empty;
    std::vector<uint8_t> state;
    const int32_t previousValue = 44;
    // The base is the integer's four bytes in memory, the form in which the packer records values.
    StateSyncPacker deltaReader(&empty, true, reinterpret_cast<const uint8_t*>(&previousValue), 4, &state);
    deltaReader.Serialize(value);
    // The value falls back to the base's 44, so the object keeps its last known state, while IsOk
    // still reports the missing bit.
    EXPECT_EQ(value, 44);
    EXPECT_FALSE(deltaReader.IsOk());
}

TEST(StateSyncPackerTest, AViewIDThatCannotBeSentIsRefusedWithoutBits)
{
    LogCapture log;
    BitStream stream;
    StateSyncPacker writer(&stream, false);
    // 2 to the power of 29, one more than the 32-bit form can hold.
    NetworkViewID tooLarge = NetworkViewID::Allocated(536870912);
    writer.Serialize(tooLarge);
    // No part of the ID is written, so the stream ends where it did before the call. The caller
    // learns of the refusal from IsOk.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    EXPECT_FALSE(writer.IsOk());
    EXPECT_TRUE(log.Contains("AllocatedID: 536870912"));
}
