// Stored forms of the binary back-ends, the block cursors and the remap pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "Runtime/core/object/PPtr.h"
#include "Runtime/files/AsyncReadManager.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Runtime/serialize/transfer/StaticVector.h"
#include "Runtime/serialize/transfer/StreamingInfo.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// One test compares this text in full, line break included; the others search for "is corrupted".
const char* const kCorruptionMessage = "The file 'test.bytes' is corrupted! Remove it and launch norva again!\n[Position out of bounds!]";

// The number behind the text is a marker: it reads back correctly just when the text and its
// padding took the expected number of bytes.
struct TextHolder
{
    std::string text;
    int32_t after = 0;
    static const char* GetTypeString() { return "TextHolder"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(text, "text");
        transfer.Transfer(after, "after");
    }
};

struct ReferenceHolder
{
    // Stored in 12 bytes, a 4-byte part and an 8-byte part, in both forms the tests use.
    PPtr<Object> reference;
    static const char* GetTypeString() { return "ReferenceHolder"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(reference, "reference"); }
};

struct NumbersHolder
{
    dynamic_array<int32_t> numbers{kMemTempAlloc};
    static const char* GetTypeString() { return "NumbersHolder"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(numbers, "numbers"); }
};

// The header transfer must come first, because when reading it fills in the size that the data
// transfer then uses. buffer stays null unless a test sets it.
struct BlobHolder
{
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    int32_t after = 0;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.TransferTypelessDataHeader(size, "blob");
        transfer.TransferTypelessData(size, buffer);
        transfer.Transfer(after, "after");
    }
};

// A composite element that takes 16 bytes: a count of one byte each
// would let a reader allocate 16 times what the data can hold.
struct Pair16
{
    int32_t index = 0;
    PPtr<Object> component;
    static const char* GetTypeString() { return "ComponentPair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(index, "index");
        transfer.Transfer(component, "component");
    }
};

struct PairsHolder
{
    dynamic_array<Pair16> pairs{kMemTempAlloc};
    static const char* GetTypeString() { return "PairsHolder"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(pairs, "pairs"); }
};

// Takes no bytes when stored, so the bytes left in a file put no limit on how many could follow.
struct EmptyValue
{
    static const char* GetTypeString() { return "EmptyValue"; }
    template<class T>
    void Transfer(T&) {}
};

struct EmptiesHolder
{
    dynamic_array<EmptyValue> empties{kMemTempAlloc};
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(empties, "empties"); }
};

// few holds at most three elements, and a larger stored count has to be refused. after shows
// whether the two fields before it ended in the right place.
struct OutsideData
{
    StreamingInfo stream;
    static_vector<int32_t, 3> few;
    int32_t after = 0;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(few, "few");
        transfer.Transfer(after, "after");
    }
};

// Puts the low byte of each word first by shifting, so the result does not depend on the host's
// byte order.
Bytes MakeBytes(std::initializer_list<uint32_t> words)
{
    Bytes bytes;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(word >> (8 * i)));
    return bytes;
}
}

TEST(BinaryTransfer, StringTakesLengthBytesAndPaddingToFour)
{
    // The sizes cover count, text and padding: "abcde" takes 4 + 5 + 3 = 12 bytes, while "abcd"
    // and the empty text need no padding.
    const struct
    {
        const char* text;
        size_t bytes;
    } cases[] = {{"abcde", 12}, {"abcd", 8}, {"", 4}, {"a", 8}};
    for (const auto& c : cases)
    {
        TextHolder holder;
        holder.text = c.text;
        holder.after = 0x11223344;
        const Bytes bytes = WriteValue(holder);
        ASSERT_EQ(bytes.size(), c.bytes + 4) << c.text;
        EXPECT_EQ(ReadU32(bytes, 0), std::strlen(c.text));
        EXPECT_EQ(ReadU32(bytes, c.bytes), 0x11223344u);
        for (size_t i = 4 + std::strlen(c.text); i < c.bytes; ++i)
            EXPECT_EQ(bytes[i], 0) << "padding of " << c.text;

        TextHolder back;
        ReadValueWith<BinaryReadTransfer>(bytes, back);
        EXPECT_EQ(back.text, c.text);
        EXPECT_EQ(back.after, 0x11223344);
    }
}

TEST(BinaryTransfer, NullReferenceInFileFormIsZeroZero)
{
    ReferenceHolder holder;
    // With this flag a reference is stored as a file index and a local ID, both 0 for null.
    // Without it, as below, the first word is the instance ID itself and the other 8 bytes are 0.
    const Bytes withFileIDs = WriteValue(holder, kSerializeGameRelease);
    ASSERT_EQ(withFileIDs.size(), 12u);
    EXPECT_EQ(ReadU32(withFileIDs, 0), 0u);
    EXPECT_EQ(ReadI64(withFileIDs, 4), 0);

    holder.reference.SetInstanceID(42);
    const Bytes withIDs = WriteValue(holder);
    EXPECT_EQ(ReadU32(withIDs, 0), 42u);
    EXPECT_EQ(ReadI64(withIDs, 4), 0);
}

TEST(BinaryTransfer, ReferenceWithoutFileFormTakesStoredIDEvenWithPathID)
{
    // The 7 lands in the 8-byte part. A read without the file form ignores it and takes 1234 as
    // the instance ID.
    Bytes bytes = MakeBytes({1234, 7, 0});
    ReferenceHolder holder;
    ReadValueWith<BinaryReadTransfer>(bytes, holder);
    EXPECT_EQ(holder.reference.GetInstanceID(), 1234);
}

TEST(BinaryTransfer, SwappedReadReversesValuesAndCounts)
{
    // The count is big-endian as well: unswapped, 0, 0, 0, 2 would be 0x02000000, far more
    // elements than the 8 bytes behind it could hold.
    Bytes bytes = {0, 0, 0, 2, 0, 0, 0, 5, 0x12, 0x34, 0x56, 0x78};
    NumbersHolder holder;
    ReadValueWith<SwappedBinaryReadTransfer>(bytes, holder);
    ASSERT_EQ(holder.numbers.size(), 2u);
    EXPECT_EQ(holder.numbers[0], 5);
    EXPECT_EQ(holder.numbers[1], 0x12345678);
}

TEST(BinaryTransfer, TypelessDataWithoutBufferSkipsBytesAndPadding)
{
    // Five data bytes and three of padding are passed over although there is nowhere to copy them,
    // so after is read from offset 12.
    Bytes bytes = {5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    BlobHolder holder;
    const size_t end = ReadValueWith<BinaryReadTransfer>(bytes, holder);
    EXPECT_EQ(holder.size, 5u);
    EXPECT_EQ(holder.after, 0x11223344);
    EXPECT_EQ(end, bytes.size());
}

TEST(BinaryTransfer, CountBeyondTheBytesLeftGivesEmptyArrayAndOneMessage)
{
    LogCapture capture;
    // The count claims over two billion elements with 4 bytes left. It has to be refused before
    // any memory is set aside for it.
    Bytes bytes = MakeBytes({0x7FFFFFFF, 1});
    NumbersHolder holder;
    ReadValueWith<BinaryReadTransfer>(bytes, holder);
    EXPECT_TRUE(holder.numbers.empty());
    EXPECT_EQ(capture.Count("is corrupted"), 1u);

    // All ones is -1 as a signed count, and it must not slip past the limit as a small number.
    Bytes negative = MakeBytes({0xFFFFFFFF, 1});
    ReadValueWith<BinaryReadTransfer>(negative, holder);
    EXPECT_TRUE(holder.numbers.empty());
}

TEST(BinaryTransfer, CompositeElementsAreChargedTheirStoredSize)
{
    EXPECT_EQ(MinimumStoredSize<Pair16>(), 16u);
    EXPECT_EQ(MinimumStoredSize<EmptyValue>(), 0u);
    // 64 bytes after the count: 64 one-byte elements, but only 4 pairs.
    for (uint32_t count : {64u, 5u, 4u})
    {
        Bytes bytes = MakeBytes({count});
        bytes.resize(4 + 64, 0);
        LogCapture capture;
        PairsHolder holder;
        ReadValueWith<BinaryReadTransfer>(bytes, holder);
        EXPECT_EQ(holder.pairs.size(), count <= 4 ? count : 0u) << count;
        EXPECT_EQ(capture.Count("is corrupted"), count <= 4 ? 0u : 1u) << count;
    }
    // Elements that store nothing cannot be counted at all.
    LogCapture capture;
    EmptiesHolder empties;
    // With a stored size of 0 no amount of data could contradict a count of 1000000, so a count of
    // such elements is refused outright.
    ReadValueWith<BinaryReadTransfer>(MakeBytes({1000000, 0}), empties);
    EXPECT_TRUE(empties.empties.empty());
    EXPECT_EQ(capture.Count("is corrupted"), 1u);
}

TEST(BinaryTransfer, StreamingInfoAndFixedCapacityVectorShapes)
{
    OutsideData value;
    value.stream = {16, 300, "level0.resS"};
    value.few.push_back(4);
    value.few.push_back(5);
    value.after = 77;
    const Bytes bytes = WriteValue(value);
    // offset, size, path (4 + 11 + 1 padding), then the vector and the field after.
    ASSERT_EQ(bytes.size(), 8u + 16u + 12u + 4u);
    EXPECT_EQ(ReadU32(bytes, 0), 16u);
    EXPECT_EQ(ReadU32(bytes, 4), 300u);
    OutsideData back;
    EXPECT_EQ(ReadValueWith<BinaryReadTransfer>(bytes, back), bytes.size());
    EXPECT_TRUE(back.stream == value.stream);
    ASSERT_EQ(back.few.size(), 2u);
    EXPECT_EQ(back.few[1], 5);
    EXPECT_EQ(back.after, 77);

    TypeTree tree = BuildTypeTree(value, "OutsideData");
    const TypeTreeIterator stream = TypeTree::FindNodeByPath(tree.Root(), "stream");
    EXPECT_STREQ(stream.Type(), "StreamingInfo");
    EXPECT_STREQ(TypeTree::FindNodeByPath(stream, "offset").Type(), "unsigned int");
    EXPECT_STREQ(TypeTree::FindNodeByPath(stream, "size").Type(), "unsigned int");
    EXPECT_STREQ(TypeTree::FindNodeByPath(stream, "path").Type(), "string");
    // The alignment flag on the path is what accounts for the padding byte after its 11
    // characters.
    EXPECT_NE(TypeTree::FindNodeByPath(stream, "path").GetNode().metaFlags & kMetaAlignAfter, 0u);
    const TypeTreeIterator few = TypeTree::FindNodeByPath(tree.Root(), "few");
    EXPECT_STREQ(few.Type(), "staticvector");
    EXPECT_EQ(few.Children().GetNode().isArray, 1);

    // More elements than the vector holds: corrupted, nothing read.
    Bytes tooMany = bytes;
    // The offset and size (8) and the path (16) put the vector's count at byte 24. It becomes 4,
    // one more than the capacity of 3.
    tooMany[24] = 4;
    LogCapture capture;
    OutsideData refused;
    ReadValueWith<BinaryReadTransfer>(tooMany, refused);
    EXPECT_TRUE(refused.few.empty());
    EXPECT_EQ(capture.Count("is corrupted"), 1u);
}

TEST(CachedBlockReader, ValueAcrossABlockBoundaryIsAssembledFromTwoBlocks)
{
    // Two blocks of 7168 bytes. The value starts at 7166, so two of its bytes lie in each block.
    Bytes bytes(7168 * 2, 0);
    bytes[7166] = 0x78;
    bytes[7167] = 0x56;
    bytes[7168] = 0x34;
    bytes[7169] = 0x12;
    TestBlockSource source(bytes, 7168);
    source.SetLength(bytes.size());
    CachedBlockReader reader;
    reader.InitRead(source, 7166, 4);
    uint32_t value = 0;
    reader.ReadValue(value);
    EXPECT_EQ(value, 0x12345678u);
    // Each block is acquired once, even though the value is put together from both.
    EXPECT_EQ(source.AcquiredCount(), 2);
    EXPECT_EQ(reader.End(), 7170u);
}

TEST(CachedBlockReader, ReadPastTheRangeGivesZerosAndOneMessage)
{
    LogCapture capture;
    Bytes bytes(64, 0xAB);
    TestBlockSource source(bytes, 7168);
    source.SetLength(bytes.size());
    CachedBlockReader reader;
    // The range ends at 8 while the source has 64 bytes, so what stops the reads below is the
    // range and not the end of the data.
    reader.InitRead(source, 0, 8);
    uint32_t first = 0;
    reader.ReadValue(first);
    EXPECT_EQ(first, 0xABABABABu);
    uint16_t inside = 0;
    reader.ReadValue(inside);
    uint32_t pastEnd = 0xFFFFFFFF;
    // Two of the four bytes are still inside the range, yet the whole value becomes zero instead
    // of a mix.
    reader.ReadValue(pastEnd);  // bytes 6..9 of an 8-byte range
    EXPECT_EQ(pastEnd, 0u);
    uint32_t later = 0xFFFFFFFF;
    // Once a read has run past the end, the following ones give zeros too, without a second
    // message.
    reader.ReadValue(later);
    EXPECT_EQ(later, 0u);
    reader.End();
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0].message, kCorruptionMessage);
    EXPECT_EQ(capture.Messages()[0].mode, int(kLogModeOutOfMemory));
}

TEST(CachedBlockReader, FileSourceCrossesBlocksAndReadsLargeRangesDirectly)
{
    const std::string path = testing::TempDir() + "norva_file_cacher.bin";
    // Three full blocks and a last one of 100 bytes, so the file does not end on a block boundary.
    Bytes bytes(7168 * 3 + 100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    // Blocks come through the file system, read on the async read thread.
    const bool ownFileSystem = GetFileSystem() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    CreateAsyncReadManager();
    {
        // The braces around this part matter: the source closes before the read manager and the
        // file system it depends on are destroyed.
        FileCacherRead source(path.c_str(), 7168);
        ASSERT_TRUE(source.IsOpen());
        EXPECT_EQ(source.GetLength(), bytes.size());
        CachedBlockReader reader;
        // Begins two bytes before the end of the first block, so the first value needs two blocks
        // from the file as well.
        reader.InitRead(source, 7166, bytes.size() - 7166);
        uint32_t value = 0;
        reader.ReadValue(value);
        uint32_t expected;
        std::memcpy(&expected, bytes.data() + 7166, 4);
        EXPECT_EQ(value, expected);
        // 14000 bytes from 7170 reach up to 21170, across the block boundary at 14336 and just
        // short of the end of the third block at 21504.
        std::vector<uint8_t> large(14000);
        reader.ReadLarge(large.data(), large.size());
        EXPECT_TRUE(std::equal(large.begin(), large.end(), bytes.begin() + 7170));
        EXPECT_EQ(reader.End(), 7170u + 14000u);

        LogCapture capture;
        std::vector<uint8_t> past(16, 0xFF);
        // Asks for 16 bytes where 8 are left. The 8 that exist are delivered and the rest is
        // cleared, which the fill of 0xFF makes visible.
        source.ReadRange(past.data(), bytes.size() - 8, 16);
        EXPECT_EQ(capture.Count("m_FileSize - position < size"), 1u);
        EXPECT_EQ(past[8], 0);  // bytes the file does not have read as zeros
        EXPECT_EQ(past[0], bytes[bytes.size() - 8]);
    }
    EXPECT_GE(GetAsyncReadManager()->OpenCount(), 1u);
    DestroyAsyncReadManager();
    if (ownFileSystem)
        DestroyFileSystem();
    std::remove(path.c_str());
}

TEST(CachedBlockReader, Align4OnlyMovesOffUnalignedPositions)
{
    Bytes bytes(16, 0);
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    CachedBlockReader reader;
    reader.InitRead(source, 0, 16);
    // Position 0 is aligned already and must stay. After one byte the same call moves from 1 to 4.
    reader.Align4();
    EXPECT_EQ(reader.GetPosition(), 0u);
    uint8_t byte;
    reader.ReadValue(byte);
    reader.Align4();
    EXPECT_EQ(reader.GetPosition(), 4u);
    reader.End();
}

TEST(CachedBlockWriter, FillingOneBlockLeavesCursorAtBlockOne)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    CachedBlockWriter writer;
    writer.InitWrite(memory);
    // 64 values of 4 bytes fill a block of 256 exactly.
    for (uint32_t i = 0; i < 64; ++i)
        writer.WriteValue(i);
    EXPECT_EQ(writer.GetPosition(), 256u);
    // The cursor moves on as soon as a block is full, so a second block exists before anything is
    // written to it. Completing keeps that block, but the length counts just the 256 bytes
    // written.
    EXPECT_EQ(memory.GetBlockCount(), 2u);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(memory.GetLength(), 256u);
    EXPECT_EQ(memory.GetBlockCount(), 2u);
    // Blocks stay locked while the cursor is on them; completing the write has to give the last
    // one back.
    EXPECT_EQ(memory.GetLockCount(), 0);
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    EXPECT_EQ(ReadU32(Bytes(out.begin(), out.end()), 252), 63u);
}

TEST(CachedBlockWriter, AlignWritesZeroToThreeBytes)
{
    for (uint32_t written = 0; written < 4; ++written)
    {
        BlockMemoryCacheWriter memory(kMemTempAlloc);
        CachedBlockWriter writer;
        writer.InitWrite(memory);
        for (uint32_t i = 0; i < written; ++i)
            writer.WriteValue(uint8_t(0xFF));
        writer.Align();
        // One, two or three bytes are filled up to 4, while an empty writer stays at 0 instead of
        // gaining a whole word.
        EXPECT_EQ(writer.GetPosition(), written == 0 ? 0u : 4u);
        writer.CompleteWriting();
    }
}

namespace
{
// Answers each ID with the next higher one, which makes a written-back result easy to recognise,
// and records the flags of each call in the order of the visits.
class AddOneFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        flags.push_back(metaFlags);
        return id + 1;
    }
    std::vector<uint32_t> flags;
};

struct NestedReferences
{
    PPtr<Object> direct;
    dynamic_array<PPtr<Object>> list{kMemTempAlloc};
    static const char* GetTypeString() { return "NestedReferences"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The two fields carry different flags, so the recorded list shows which field each call
        // came from.
        transfer.Transfer(direct, "direct", kMetaReferenceMember);
        transfer.Transfer(list, "list", kMetaStrongReference);
    }
};
}

TEST(PointerRemapTransfer, WriteBackDecidesWhetherReferencesChange)
{
    NestedReferences holder;
    holder.direct.SetInstanceID(10);
    holder.list.push_back(PPtr<Object>(20));

    AddOneFunctor functor;
    // The second argument turns writing back off. The functor is still asked about both
    // references, but its answers are dropped.
    PointerRemapTransfer readOnly(0, false);
    readOnly.SetGenerateIDFunctor(&functor);
    holder.Transfer(readOnly);
    EXPECT_EQ(holder.direct.GetInstanceID(), 10);
    EXPECT_EQ(holder.list[0].GetInstanceID(), 20);
    // Enclosing fields' flags accumulate.
    ASSERT_EQ(functor.flags.size(), 2u);
    EXPECT_EQ(functor.flags[0], uint32_t(kMetaReferenceMember));
    // The flag was given to the list field, not to its element, so it reaches the functor from the
    // enclosing level.
    EXPECT_EQ(functor.flags[1], uint32_t(kMetaStrongReference));

    PointerRemapTransfer writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&functor);
    holder.Transfer(writeBack);
    EXPECT_EQ(holder.direct.GetInstanceID(), 11);
    EXPECT_EQ(holder.list[0].GetInstanceID(), 21);
    // Flags added on entering a field are taken off on leaving it, so nothing remains after the
    // pass that could leak into a later one.
    EXPECT_EQ(writeBack.GetCurrentMetaFlags(), 0u);
}
