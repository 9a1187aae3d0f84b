// Type-tree building, lookup, comparison and the stored forms' readers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Fixed-size sample: two vectors of three floats. TransferAABB supplies the field names m_Center
// and m_Extent that the path lookups use.
struct BoxHolder
{
    Vector3f center;
    Vector3f extent;
    static const char* GetTypeString() { return "AABB"; }
    template<class T>
    void Transfer(T& transfer) { TransferAABB(center, extent, transfer); }
};

// Sample with a fixed-size number, a variable-length string, a byte followed by alignment, and a
// field whose address lies outside the object.
struct Mixed
{
    int32_t number = 0;
    std::string name;
    uint8_t flag = 0;
    float outside = 0;  // visited with an address outside the object
    static const char* GetTypeString() { return "Mixed"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(name, "name");
        transfer.Transfer(flag, "flag");
        // Align() adds no field of its own; it marks the field visited just before it, here
        // "flag", with kMetaAlignAfter.
        transfer.Align();
        // Visiting a local copy gives the transfer a stack address, from which no offset inside
        // Mixed can be derived.
        float copy = outside;
        transfer.Transfer(copy, "outside", kMetaIgnoreInIndex);
    }
};

// Little-endian builder of stored blobs.
struct BlobBuilder
{
    Bytes bytes;
    // Appends the lowest byte first, whatever the byte order of the machine: 0x01020304 becomes 04
    // 03 02 01.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    // The + 1 stores the terminating zero too, which is how a reader finds the end of the text.
    void Text(const char* text) { bytes.insert(bytes.end(), text, text + std::strlen(text) + 1); }
    // One record of the recursive form (file version 9).
    void Record(const char* type, const char* name, int32_t size, uint32_t children)
    {
        Text(type);
        Text(name);
        U32(uint32_t(size));
        U32(0);  // index
        U32(0);  // is-array
        U32(1);  // version
        U32(0);  // meta flags
        U32(children);
    }
};
}

TEST(TypeTree, BuildRecordsNamesSizesOffsetsAndAlignment)
{
    Mixed mixed;
    TypeTree tree = BuildTypeTree(mixed, "Mixed", kUnnumberedTypeTreeFields);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "Mixed");
    // The string has no fixed length, so the structure holding it has no fixed size either, and -1
    // stands for that.
    EXPECT_EQ(root.GetNode().byteSize, -1);
    // The root reports that something below it aligns, which the Align() call after "flag" and the
    // string's array both cause.
    EXPECT_NE(root.GetNode().metaFlags & kMetaAnyChildAligns, 0u);

    TypeTreeIterator name = TypeTree::FindNodeByPath(root, "name");
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ(name.Type(), "string");
    TypeTreeIterator array = name.Children();
    EXPECT_STREQ(array.Name(), "Array");
    EXPECT_EQ(array.GetNode().isArray, 1);
    EXPECT_EQ(array.GetNode().metaFlags & (kMetaReferenceMember | kMetaAlignAfter), uint32_t(kMetaReferenceMember | kMetaAlignAfter));
    EXPECT_STREQ(TypeTree::FindNodeByPath(name, "Array.data").Type(), "char");
    EXPECT_EQ(TypeTree::FindNodeByPath(name, "Array.size").GetNode().byteSize, 4);

    TypeTreeIterator flag = TypeTree::FindNodeByPath(root, "flag");
    EXPECT_EQ(flag.GetNode().byteSize, 1);
    EXPECT_NE(flag.GetNode().metaFlags & kMetaAlignAfter, 0u);
    // Offsets are measured from the start of the visited object, so the node agrees with offsetof.
    EXPECT_EQ(TypeTree::FindNodeByPath(root, "number").GetByteOffset(), int32_t(offsetof(Mixed, number)));

    TypeTreeIterator outside = TypeTree::FindNodeByPath(root, "outside");
    // kMetaIgnoreInIndex leaves the field without an index. The -1 offset two lines of checks
    // later has another cause: the address of the local copy.
    EXPECT_EQ(outside.GetNode().index, -1);
    EXPECT_EQ(outside.GetByteOffset(), -1);
    EXPECT_TRUE(outside.Next().IsNull());
}

// Looks up nested fields by dotted path. A path with a component that matches no child gives a
// null iterator rather than the last node that did match.
TEST(TypeTree, FindNodeByPathWalksDottedComponents)
{
    BoxHolder box;
    TypeTree tree = BuildTypeTree(box, "AABB");
    TypeTreeIterator x = TypeTree::FindNodeByPath(tree.Root(), "m_Center.x");
    ASSERT_FALSE(x.IsNull());
    EXPECT_STREQ(x.Type(), "float");
    EXPECT_EQ(x.Father().Father(), tree.Root());
    EXPECT_NE(x.Father().GetNode().metaFlags & kMetaAABBVector, 0u);
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Extent.z").Name(), "z");
    // The trailing dot asks for one more component with an empty name, and no child has that name.
    EXPECT_TRUE(TypeTree::FindNodeByPath(tree.Root(), "m_Center.").IsNull());
    EXPECT_TRUE(TypeTree::FindNodeByPath(tree.Root(), "m_Center.q").IsNull());
    // Two vectors of three 4-byte floats: 2 * 3 * 4 = 24. Without a variable-length field the size
    // is known.
    EXPECT_EQ(tree.Root().GetNode().byteSize, 24);
}

// Equality covers what affects the layout of stored data. Field numbering and most meta bits may
// differ between equal trees, but a change in alignment moves the bytes that follow and must
// count.
TEST(TypeTree, EqualsIgnoresIndexAndMetaBitsOtherThanAlignAfter)
{
    Mixed mixed;
    TypeTree a = BuildTypeTree(mixed, "Mixed");
    TypeTree b = a;
    for (TypeTreeNode& node : b.Nodes())
    {
        node.index += 7;
        // The exclusive-or flips both bits in each node, so the trees differ there whichever value
        // a bit had before.
        node.metaFlags ^= kMetaStrongReference | kMetaAnyChildAligns;
    }
    EXPECT_TRUE(TypeTree::Equals(a.Root(), b.Root()));

    TypeTree aligned = a;
    // Node 0 is the root, so node 1 is its first child, "number".
    aligned.GetNode(1).metaFlags ^= kMetaAlignAfter;
    EXPECT_FALSE(TypeTree::Equals(a.Root(), aligned.Root()));

    TypeTree shorter = a;
    // Drops the last node, which leaves a shorter tree whose remaining nodes are unchanged.
    shorter.Nodes().pop_back();
    EXPECT_FALSE(TypeTree::Equals(a.Root(), shorter.Root()));
}

TEST(TypeTree, InterningANameTwiceStoresItOnce)
{
    TypeTree tree;
    uint32_t first = 0, second = 0, common = 0;
    tree.InternString("m_MyField", first);
    tree.InternString("m_MyField", second);
    EXPECT_EQ(first, second);
    // Nine characters plus the terminator give 10 bytes; a second copy would make it 20.
    EXPECT_EQ(tree.StringBuffer().size(), std::strlen("m_MyField") + 1);
    tree.InternString("Array", common);
    // "Array" is one of the common strings, so the result is its offset in that shared table,
    // marked by the high bit, and not an offset into this tree's own buffer.
    EXPECT_EQ(common, 49u | kTypeTreeCommonStringBit);
}

TEST(TypeTree, ManyNamesInternInLinearTime)
{
    // 100,000 distinct names: a scan of the buffer per name would take
    // minutes; the bound stays far from a loaded machine's linear run.
    TypeTree tree;
    std::vector<uint32_t> offsets(100000);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < offsets.size(); ++i)
        tree.InternString(("m_Field" + std::to_string(i)).c_str(), offsets[i]);
    // Steps of 997 sample 101 names across the whole range. Interning one again must return its
    // first offset, even after the string buffer has grown many times.
    for (size_t i = 0; i < offsets.size(); i += 997)
    {
        uint32_t again = 0;
        tree.InternString(("m_Field" + std::to_string(i)).c_str(), again);
        EXPECT_EQ(again, offsets[i]);
        EXPECT_STREQ(tree.GetString(again), ("m_Field" + std::to_string(i)).c_str());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Writes and rereads the flat form, then cuts off its last byte. A complete read moves the cursor
// to the end of the blob, while a truncated one fails without moving it or logging anything.
TEST(TypeTree, FlatBlobRoundTripsAndTruncationFails)
{
    Mixed mixed;
    TypeTree tree = BuildTypeTree(mixed, "Mixed");
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    ASSERT_TRUE(tree.WriteFlatBlob(blob));

    TypeTree back;
    const uint8_t* cursor = blob.data();
    ASSERT_TRUE(back.ReadBlob(cursor, blob.data() + blob.size(), 17, false));
    EXPECT_EQ(cursor, blob.data() + blob.size());
    EXPECT_TRUE(TypeTree::Equals(tree.Root(), back.Root()));

    LogCapture capture;
    TypeTree truncated;
    cursor = blob.data();
    EXPECT_FALSE(truncated.ReadBlob(cursor, blob.data() + blob.size() - 1, 17, false));
    EXPECT_EQ(cursor, blob.data());
    EXPECT_TRUE(capture.Messages().empty());
}

// Damages one field of a valid blob at a time, so a refusal can only come from that field.
TEST(TypeTree, FlatBlobWithNamesOutsideItsStringsIsRefused)
{
    Mixed mixed;
    TypeTree tree = BuildTypeTree(mixed, "Mixed");
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    tree.WriteFlatBlob(blob);
    // The common string "Array" starts at offset 49, so offset 50 lands on its second letter. Such
    // an offset lies inside the table but does not start a name, and a plain range check would let
    // it through.
    const struct
    {
        size_t node;
        size_t field;  // byte offset inside the node
        uint32_t value;
    } damages[] = {
        {1, 8, 0x7FFF},                              // name past the string buffer
        {1, 4, kTypeTreeCommonStringBit | 50},       // inside a common string
        {1, 2, 3},                                   // depth jumps by two
    };
    for (const auto& damage : damages)
    {
        dynamic_array<uint8_t> bad = blob;
        // Nodes start 8 bytes into the blob and lie back to back, so node 1 begins at 8 +
        // sizeof(TypeTreeNode).
        uint8_t* field = bad.data() + 8 + damage.node * sizeof(TypeTreeNode) + damage.field;
        // The depth is a single byte. Copying four bytes there would also overwrite the fields
        // behind it and blur which check refused the blob.
        if (damage.field == 2)
            *field = uint8_t(damage.value);
        else
            std::memcpy(field, &damage.value, 4);
        LogCapture capture;
        TypeTree back;
        const uint8_t* cursor = bad.data();
        EXPECT_FALSE(back.ReadBlob(cursor, bad.data() + bad.size(), 17, false)) << damage.field;
        // After a refusal a single node is left, so no partly checked nodes stay reachable.
        EXPECT_EQ(back.GetNodeCount(), 1u);
    }
}

// In the recursive form a record is followed directly by its children, and the child count alone
// tells where a level ends. Names of old integer types are replaced while reading, so SInt32
// compares equal to a present-day int.
TEST(TypeTree, RecursiveFormReadsNestedRecordsAndRenamesOldIntNames)
{
    BlobBuilder blob;
    blob.Record("Holder", "Base", 8, 2);
    blob.Record("SInt32", "a", 4, 0);
    blob.Record("UInt32", "b", 4, 0);
    TypeTree tree;
    const uint8_t* cursor = blob.bytes.data();
    ASSERT_TRUE(tree.ReadBlob(cursor, blob.bytes.data() + blob.bytes.size(), 9, false));
    ASSERT_EQ(tree.GetNodeCount(), 3u);
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "a").Type(), "int");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "b").Type(), "unsigned int");
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "b").GetNode().depth, 1);
}

// Separates two kinds of failure: an implausible header logs a fatal message, while data that
// merely ends too early fails silently.
TEST(TypeTree, RecursiveFormRefusesTooManyChildrenOrTooDeepNesting)
{
    BlobBuilder many;
    // No child records follow, yet the expected message is the one for a bad header, so the count
    // itself must be refused before the missing children are noticed.
    many.Record("Holder", "Base", 8, 5001);
    // The last record also announces a child that is not there. The nesting limit has to stop the
    // read earlier, since running out of data would log nothing.
    BlobBuilder deep;
    for (int i = 0; i < 60; ++i)
        deep.Record("Holder", "Base", -1, 1);
    for (BlobBuilder* blob : {&many, &deep})
    {
        LogCapture capture;
        TypeTree tree;
        const uint8_t* cursor = blob->bytes.data();
        EXPECT_FALSE(tree.ReadBlob(cursor, blob->bytes.data() + blob->bytes.size(), 9, false));
        EXPECT_EQ(capture.Count("Fatal error while reading file. Header is invalid!"), 1u);
    }

    // The parent is intact and promises one child, but the bytes stop after that child's type
    // name.
    BlobBuilder cut;
    cut.Record("Holder", "Base", 8, 1);
    cut.Text("int");
    LogCapture capture;
    TypeTree tree;
    const uint8_t* cursor = cut.bytes.data();
    EXPECT_FALSE(tree.ReadBlob(cursor, cut.bytes.data() + cut.bytes.size(), 9, false));
    EXPECT_TRUE(capture.Messages().empty());
}
