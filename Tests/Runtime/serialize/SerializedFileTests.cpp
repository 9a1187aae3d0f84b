// Opening serialized files of the accepted versions and byte orders, the
// checks that refuse damaged ones, and reading objects through the fitting
// back-end. Files are assembled here by hand, independently of the writer,
// so the reader and the writer cannot share a misreading of the format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/serialize/files/SerializedFile.h"
#include "Runtime/serialize/transfer/TransferFlags.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/serialize/LoadingTestClasses.h"
#include "Tests/Runtime/serialize/SerializeTestClasses.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Builds one section of a file as a growing byte array. The byte order is fixed at construction
// and matters just to Put; text, zero runs and raw blobs appended to bytes go in unchanged.
class ByteWriter
{
public:
    explicit ByteWriter(bool swap) : m_Swap(swap) {}
    template<class T>
    void Put(T value)
    {
        // A single byte has no order to reverse. The swap works on the by-value parameter, so the
        // caller's variable keeps its value.
        if (m_Swap && sizeof(T) > 1)
            SwapEndianBytes(value);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    // Copying size() + 1 bytes takes in the terminating null, so an empty string still adds one
    // zero byte.
    void Text(const std::string& text) { bytes.insert(bytes.end(), text.c_str(), text.c_str() + text.size() + 1); }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    // Counts from the start of this writer's own array, not from the start of the file. For the
    // metadata the two agree from version 9 on, because it starts at offset 20, a multiple of
    // four.
    void Align4()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    Bytes bytes;

private:
    bool m_Swap;
};

// The header words are big-endian whatever the order of the rest, so they bypass ByteWriter.
// Overwrites in place: b must already hold at + 4 bytes.
void PutBig32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

// Writes a node's own fields, then its child count, then each child the same way, so parents come
// before their children. Version 2 has an additional word after the size, and version 3 lacks both
// the index and the meta flags.
void WriteRecursiveTree(ByteWriter& out, const TypeTreeIterator& node, uint32_t version)
{
    const TypeTreeNode& n = node.GetNode();
    out.Text(node.Type());
    out.Text(node.Name());
    out.Put<int32_t>(n.byteSize);
    if (version == 2)
        out.Put<int32_t>(0);
    if (version != 3)
        out.Put<int32_t>(n.index);
    out.Put<int32_t>(n.isArray);
    out.Put<int32_t>(n.version);
    if (version != 3)
        out.Put<uint32_t>(n.metaFlags);
    out.Put<uint32_t>(uint32_t(node.ChildCount()));
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        WriteRecursiveTree(out, child, version);
}

// The defaults describe a file that opens without complaint, so a test sets just the fields it is
// about.
struct RawFileLayout
{
    uint32_t version = 17;
    bool bigEndian = false;
    uint32_t platform = 9;
    std::string versionText = "1.0.0f1";
    bool typeTrees = true;
    int32_t classID = LoadingTestClassID::LoadTestValue;
    int32_t value = 1234;
    // Zero bytes appended to each object and counted in its stored size: 4 turns the 20 bytes of
    // an object into 24.
    uint32_t extraDataBytes = 0;
    // The stored tree describes another class (an older layout).
    bool treeOfOtherClass = false;
    std::vector<int64_t> localIDs = {1};
};

// Objects (local ID 1 unless the layout lists others) of a LoadTestValue
// layout: m_Name, m_Value, m_Other.
Bytes BuildRawFile(const RawFileLayout& layout)
{
    const uint32_t v = layout.version;
    // Object i holds value + i.
    ByteWriter data(layout.bigEndian);
    // Positions relative to the start of the data section; the object table below turns them into
    // what the version stores.
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < layout.localIDs.size(); ++i)
    {
        starts.push_back(uint32_t(data.bytes.size()));
        // An empty name is a lone zero count of 4 bytes. With the value (4) and the last field (4
        // + 8) an object takes 20 bytes.
        data.Put<int32_t>(0);
        data.Put<int32_t>(layout.value + int32_t(i));
        data.Put<int32_t>(0);
        data.Put<int64_t>(0);
        data.Zeros(layout.extraDataBytes);
    }
    // The division is exact because the objects are all equally long. The layout must list at
    // least one ID, or this divides by zero.
    const uint32_t objectSize = uint32_t(data.bytes.size() / layout.localIDs.size());

    TypeTree tree(kMemTypeTree);
    // Swaps the tree alone: the class ID and the object data below still belong to LoadTestValue.
    // The file therefore names a known class whose stored layout differs from the live one.
    if (layout.treeOfOtherClass)
    {
        LoadTestManager* other = ProduceTestObject<LoadTestManager>();
        GenerateTypeTree(*other, tree, 0);
        DestroyObject(other);
    }
    else
    {
        LoadTestValue* live = ProduceTestObject<LoadTestValue>();
        GenerateTypeTree(*live, tree, 0);
        DestroyObject(live);
    }

    ByteWriter meta(layout.bigEndian);
    // From here on the order of the writes is the format itself. Each version test adds or drops a
    // field, and one wrong limit shifts everything after it.
    if (v >= 7)
        meta.Text(layout.versionText);
    if (v >= 8)
        meta.Put<uint32_t>(layout.platform);
    if (v >= 13)
        meta.Put<uint8_t>(layout.typeTrees ? 1 : 0);
    // One type record serves all the objects in the table.
    meta.Put<int32_t>(1);
    if (v >= 16)
    {
        meta.Put<int32_t>(layout.classID);
        meta.Put<uint8_t>(0);
    }
    else
    {
        meta.Put<int32_t>(layout.classID);
    }
    if (v >= 17)
        meta.Put<int16_t>(-1);
    if (v >= 13)
        meta.Zeros(16);
    if (layout.typeTrees)
    {
        // Version 11 falls between the two blob ranges and takes the recursive form, as do the
        // versions below 10.
        if (v == 10 || v >= 12)
        {
            dynamic_array<uint8_t> blob(kMemTempAlloc);
            tree.WriteFlatBlob(blob);
            // The blob is appended as the tree produced it, without passing through Put. The
            // big-endian cases in these tests are versions 9 and 11, which use the recursive form.
            meta.bytes.insert(meta.bytes.end(), blob.begin(), blob.end());
        }
        else
        {
            WriteRecursiveTree(meta, tree.Root(), v);
        }
    }
    if (v >= 7 && v <= 13)
        meta.Put<int32_t>(0);
    meta.Put<int32_t>(int32_t(layout.localIDs.size()));
    for (size_t i = 0; i < layout.localIDs.size(); ++i)
    {
        // Before version 14 an ID takes 32 bits, so the layout's IDs must fit. The later 64-bit
        // IDs start on a multiple of four, and the padding is repeated for each entry.
        if (v < 14)
            meta.Put<int32_t>(int32_t(layout.localIDs[i]));
        else
        {
            meta.Align4();
            meta.Put<int64_t>(layout.localIDs[i]);
        }
        // Before version 9 positions count from the file start, where the header sits.
        meta.Put<uint32_t>(starts[i] + (v >= 9 ? 0 : 20));
        meta.Put<uint32_t>(objectSize);
        // From version 16 the entry holds 0, which fits the single type record, in place of a
        // class ID. Older entries carry the class ID here and once more in 16 bits.
        meta.Put<uint32_t>(v >= 16 ? 0 : uint32_t(layout.classID));
        if (v < 16)
            meta.Put<uint16_t>(uint16_t(layout.classID));
        if (v < 11)
            meta.Put<uint16_t>(0);
        // The tail of an entry varies most between versions: 11 to 16 add a 16-bit -1, and 15 and
        // 16 one more byte. A version 17 entry ends with the type field, 20 bytes after its
        // aligned start.
        if (v >= 11 && v <= 16)
            meta.Put<int16_t>(-1);
        if (v == 15 || v == 16)
            meta.Put<uint8_t>(0);
    }
    // Two empty lists close the tables, the first of them just from version 11 on, followed by an
    // empty text from version 5 on.
    if (v >= 11)
        meta.Put<int32_t>(0);
    meta.Put<int32_t>(0);
    if (v >= 5)
        meta.Text("");

    // Reserves the 20 header bytes; the sizes and the offset are patched in at the end, once they
    // are known.
    Bytes file(20, 0);
    uint32_t metadataSize;
    uint32_t dataOffset = 0;
    // From version 9 the metadata follows the header and the data starts at the next multiple of
    // 16. Earlier versions put the data right behind the header and the metadata last.
    if (v >= 9)
    {
        metadataSize = uint32_t(meta.bytes.size());
        file.insert(file.end(), meta.bytes.begin(), meta.bytes.end());
        while (file.size() % 16 != 0)
            file.push_back(0);
        dataOffset = uint32_t(file.size());
        file.insert(file.end(), data.bytes.begin(), data.bytes.end());
        // The byte order sits in the header here, at offset 16. In the older placement it is the
        // byte just before the metadata.
        file[16] = layout.bigEndian ? 1 : 0;
    }
    else
    {
        file.insert(file.end(), data.bytes.begin(), data.bytes.end());
        file.push_back(layout.bigEndian ? 1 : 0);
        file.insert(file.end(), meta.bytes.begin(), meta.bytes.end());
        // The added 1 counts the byte-order byte, which belongs to the metadata in this placement.
        // The data offset stays 0, which is why the object positions above had 20 added.
        metadataSize = uint32_t(meta.bytes.size() + 1);
    }
    PutBig32(file, 0, metadataSize);
    PutBig32(file, 4, uint32_t(file.size()));
    PutBig32(file, 8, v);
    PutBig32(file, 12, dataOffset);
    return file;
}

// Opens bytes as a file; the file owns its reader.
SerializedFile* OpenBytes(const Bytes& bytes, int& result, uint32_t options = 0)
{
    // The file is returned even when opening failed, so a caller has to look at result before
    // reading and call Release in either case.
    SerializedFile* file = NORVA_NEW(SerializedFile, kMemSerialization)();
    TestBlockSource* source = new TestBlockSource(bytes, 256);
    source->SetLength(bytes.size());
    result = file->CreateFromReader(source, options, 0, -1);
    return file;
}

int OpenResult(const Bytes& bytes, uint32_t options = 0)
{
    int result = 0;
    OpenBytes(bytes, result, options)->Release();
    return result;
}
}

TEST(SerializedFile, OpensEveryPlacementAndByteOrderAndReadsTheObject)
{
    struct Case
    {
        uint32_t version;
        bool bigEndian;
    };
    // Version 8 covers metadata at the end of the file, 9 the first version with it in front, 11
    // the recursive tree with the newer object entries, and 15 and 17 the blob tree.
    const Case cases[] = {{8, false}, {9, true}, {9, false}, {11, true}, {15, false}, {17, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << (c.bigEndian ? " big-endian" : ""));
        RawFileLayout layout;
        layout.version = c.version;
        layout.bigEndian = c.bigEndian;
        // -2 is not a result the tests expect from opening, so a call that left it untouched could
        // not pass for a success.
        int result = -2;
        SerializedFile* file = OpenBytes(BuildRawFile(layout), result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(file->IsBigEndian(), c.bigEndian);
        ASSERT_TRUE(file->HasObject(1));
        EXPECT_EQ(file->GetHighestLocalID(), 1);
        EXPECT_EQ(file->GetTypeRecordOfObject(1), TypeOf<LoadTestValue>());

        LoadTestValue* object = ProduceTestObject<LoadTestValue>();
        LogCapture log;
        // Starts as the opposite of the expected answer, which proves that ReadObject wrote it.
        bool converted = true;
        file->ReadObject(1, 1, true, nullptr, &converted, *object);
        EXPECT_EQ(object->m_Value, 1234);
        EXPECT_FALSE(converted);
        EXPECT_TRUE(object->IsPersistent());
        EXPECT_TRUE(log.Messages().empty());
        DestroyObject(object);
        file->Release();
    }
}

TEST(SerializedFile, RefusesDamagedHeadersAndMetadata)
{
    const Bytes good = BuildRawFile(RawFileLayout());
    // The unpatched file has to open first; otherwise the refusals below would prove nothing about
    // the patched field.
    ASSERT_EQ(OpenResult(good), 0);
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        int expected;
    };
    // Taken back from the header because the offset depends on the length of the metadata, and so
    // on the type tree.
    const uint32_t dataOffset = uint32_t(good[12]) << 24 | uint32_t(good[13]) << 16 | uint32_t(good[14]) << 8 | good[15];
    // Each case overwrites one header word. A version above 17 gives 1 rather than -1, which tells
    // a newer file from a damaged one. A file size of dataOffset + 4 leaves room for 4 of the
    // object's 20 bytes.
    const Case cases[] = {
        {"version 1", 8, 1, -1},
        {"metadata size all ones", 0, 0xFFFFFFFFu, -1},
        {"version 18", 8, 18, 1},
        {"file size beyond the data", 4, uint32_t(good.size() + 1), -1},
        {"object past the file's end", 4, dataOffset + 4, -1},
        {"metadata past the file's end", 0, uint32_t(good.size()), -1},
        {"data offset past the file size", 12, uint32_t(good.size() + 16), -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        PutBig32(bytes, c.offset, c.value);
        EXPECT_EQ(OpenResult(bytes), c.expected);
    }

    Bytes endianness = good;
    endianness[16] = 2;
    EXPECT_EQ(OpenResult(endianness), -1);
    // Lengths 0 and 19 are shorter than the 20-byte header. The other two keep the header whole
    // but fall short of the file size it records.
    for (size_t length : {size_t(0), size_t(19), good.size() / 2, good.size() - 1})
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(OpenResult(Bytes(good.begin(), good.begin() + long(length))), -1);
    }
}

TEST(SerializedFile, AnotherBuildTargetIsRefusedWithItsNumber)
{
    RawFileLayout layout;
    // The layout's default platform is 9; the log has to name the number found in the file.
    layout.platform = 8;
    LogCapture log;
    EXPECT_EQ(OpenResult(BuildRawFile(layout)), -1);
    EXPECT_TRUE(log.Contains("File's Build target is: 8"));
}

TEST(SerializedFile, FilesWithoutTypeTreesMustCarryTheEngineVersion)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // When the text has a line break, the part after it decides alone: "anything\n2" passes and
    // "1.0.0f1\n3" fails. Without one, the whole text is compared.
    const Case cases[] = {{"1.0.0f1", 0}, {"anything\n2", 0}, {"1.0.0f2", -1}, {"1.0.0f1\n3", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        RawFileLayout layout;
        layout.typeTrees = false;
        layout.versionText = c.text;
        LogCapture log;
        EXPECT_EQ(OpenResult(BuildRawFile(layout)), c.expected);
        EXPECT_EQ(log.Contains("Invalid serialized file version."), c.expected != 0);
    }
    // Built-in resources skip the check.
    RawFileLayout builtin;
    builtin.typeTrees = false;
    builtin.versionText = "other";
    EXPECT_EQ(OpenResult(BuildRawFile(builtin), kLoadingBuiltinResources), 0);
}

TEST(SerializedFile, PlainReadThatStopsEarlyReportsTheMismatch)
{
    RawFileLayout layout;
    // The object is stored as 24 bytes while the plain read takes 20. The value is still read, and
    // the 4 bytes left over are reported.
    layout.extraDataBytes = 4;
    int result = -2;
    SerializedFile* file = OpenBytes(BuildRawFile(layout), result);
    ASSERT_EQ(result, 0);
    LoadTestValue* object = ProduceTestObject<LoadTestValue>();
    LogCapture log;
    file->ReadObject(1, 1, true, nullptr, nullptr, *object);
    EXPECT_EQ(object->m_Value, 1234);
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'LoadTestValue'. (Read 20 bytes but expected 24 bytes)"));
    DestroyObject(object);
    file->Release();
}

TEST(SerializedFile, ConvertingReadOnlyForDifferingLayoutsComparedOncePerType)
{
    for (bool otherLayout : {false, true})
    {
        SCOPED_TRACE(otherLayout);
        RawFileLayout layout;
        layout.treeOfOtherClass = otherLayout;
        // Were the other layout read plainly, these 4 bytes would bring up the mismatch message
        // that is ruled out below.
        layout.extraDataBytes = otherLayout ? 4 : 0;
        int result = -2;
        SerializedFile* file = OpenBytes(BuildRawFile(layout), result);
        ASSERT_EQ(result, 0);
        // -1 stands for not compared yet. The first read turns it into 0 for equal layouts or 1
        // for differing ones, and the second read must find it unchanged.
        EXPECT_EQ(file->GetTypes()[0].comparison, -1);
        for (int read = 0; read < 2; ++read)
        {
            LoadTestValue* object = ProduceTestObject<LoadTestValue>();
            // 77 occurs nowhere in the file, so finding it after the read shows that the field was
            // left alone.
            object->m_Value = 77;
            LogCapture log;
            bool converted = !otherLayout;
            file->ReadObject(1, 1, true, nullptr, &converted, *object);
            EXPECT_EQ(converted, otherLayout);
            EXPECT_EQ(file->GetTypes()[0].comparison, otherLayout ? 1 : 0);
            // The older layout has no m_Value: the field keeps its value.
            EXPECT_EQ(object->m_Value, otherLayout ? 77 : 1234);
            EXPECT_FALSE(log.Contains("Mismatched serialization"));
            DestroyObject(object);
        }
        // The cached answer decides every later read: one that compared
        // again would take the plain read for the equal layout.
        const_cast<SerializedTypeRecord&>(file->GetTypes()[0]).comparison = 1;
        LoadTestValue* object = ProduceTestObject<LoadTestValue>();
        bool converted = false;
        file->ReadObject(1, 1, true, nullptr, &converted, *object);
        EXPECT_TRUE(converted);
        EXPECT_EQ(file->GetTypes()[0].comparison, 1);
        DestroyObject(object);
        file->Release();
    }
}

TEST(SerializedFile, ObjectTableOutOfOrderIsSortedAndDuplicatesAreRefused)
{
    RawFileLayout layout;
    // Values go by position in this list: ID 5 holds 1234, ID 2 holds 1235 and ID 9 holds 1236.
    // Reading ID 2 as 1235 shows that sorting the table kept each ID with its own data.
    layout.localIDs = {5, 2, 9};
    int result = -2;
    SerializedFile* file = OpenBytes(BuildRawFile(layout), result);
    ASSERT_EQ(result, 0);
    dynamic_array<int64_t> ids(kMemTempAlloc);
    file->GetProducibleLocalIDs(ids);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[2], 9);
    EXPECT_EQ(file->GetHighestLocalID(), 9);
    LoadTestValue* object = ProduceTestObject<LoadTestValue>();
    file->ReadObject(2, 1, true, nullptr, nullptr, *object);
    EXPECT_EQ(object->m_Value, 1235);
    DestroyObject(object);
    file->Release();

    // Two entries with the same ID make the whole file fail to open, rather than one of them
    // winning.
    layout.localIDs = {3, 3};
    LogCapture log;
    EXPECT_EQ(OpenResult(BuildRawFile(layout)), -1);
    EXPECT_TRUE(log.Contains("Invalid serialized file."));
}
