// Stored forms of the gradient, curve and rect-offset value types.
#include <gtest/gtest.h>

#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/math/RectOffset.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

namespace
{
// Wraps a gradient in a parent value, so the tests see it as a named child node. With withLead
// set, one byte goes first and the gradient starts at offset 1.
struct GradientHolder
{
    uint8_t lead = 0;  // puts the gradient off a 4-byte boundary when used
    Gradient gradient;
    bool withLead = false;
    template<class T>
    void Transfer(T& transfer)
    {
        // The branch changes the stored layout, so a writer and a reader must agree on withLead.
        // The tests that read a holder back leave it false on both sides.
        if (withLead)
            transfer.Transfer(lead, "lead");
        transfer.Transfer(gradient, "gradient");
    }
};

// Passes the transfer straight to the gradient, with no field of its own around it. The gradient's
// fields thus sit directly under the root node, which is how GradientWithoutMode lays out its
// data.
struct GradientReader
{
    Gradient gradient;
    template<class T>
    void Transfer(T& transfer) { gradient.Transfer(transfer); }
};

struct CurveHolder
{
    AnimationCurve curve;
    RectOffset offset;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(offset, "offset");
    }
};

// The same fields without m_Mode, as older data might hold them.
struct GradientWithoutMode
{
    Gradient gradient;
    static const char* GetTypeString() { return "Gradient"; }
    // Stores eight 4-byte keys and two one-byte counts, 34 bytes, which Align brings to 36. A
    // converting read has to match these by name, because the offsets differ from those the
    // current gradient writes.
    template<class T>
    void Transfer(T& transfer)
    {
        for (int i = 0; i < 8; ++i)
        {
            const std::string name = "key" + std::to_string(i);
            transfer.Transfer(gradient.GetKey(i), name.c_str(), 1);
        }
        // One colour key is below the minimum of two, so the read is expected to raise it to 2.
        // Three alpha keys are a valid count and must come back as 3.
        uint8_t colors = 1, alphas = 3;
        transfer.Transfer(colors, "m_NumColorKeys", 1);
        transfer.Transfer(alphas, "m_NumAlphaKeys", 1);
        transfer.Align();
    }
};
}

TEST(GradientTransfer, WritesSeventyBytesAndPadding)
{
    GradientHolder holder;
    holder.gradient.GetKey(0) = ColorRGBA32(0x11, 0x22, 0x33, 0x44);
    holder.gradient.SetMode(1);
    const Bytes bytes = WriteValue(holder);
    // Eight keys of 4 bytes and sixteen times of 2 bytes fill the first 64. The mode takes 4 more
    // and the counts one each, giving 70, and two zero bytes pad to 72.
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(ReadU32(bytes, 64), 1u);  // m_Mode after keys and times
    EXPECT_EQ(bytes[68], 2);            // colour keys
    EXPECT_EQ(bytes[69], 2);            // alpha keys
    EXPECT_EQ(bytes[70], 0);
    EXPECT_EQ(bytes[71], 0);

    GradientHolder shifted;
    shifted.withLead = true;
    // Nothing is padded between the lead byte and the gradient. Alignment counts from the start of
    // the data, so 71 bytes need one byte of padding where 70 needed two.
    EXPECT_EQ(WriteValue(shifted).size(), 72u);  // 1 + 70 + 1 padding
}

TEST(GradientTransfer, TypeTreeShape)
{
    GradientHolder holder;
    TypeTree tree = BuildTypeTree(holder, "Holder");
    TypeTreeIterator gradient = TypeTree::FindNodeByPath(tree.Root(), "gradient");
    EXPECT_STREQ(gradient.Type(), "Gradient");
    // Eight keys, eight colour times, eight alpha times, the mode and the two counts make 27.
    EXPECT_EQ(gradient.ChildCount(), 27u);
    TypeTreeIterator key = TypeTree::FindNodeByPath(gradient, "key0");
    EXPECT_STREQ(key.Type(), "ColorRGBA");
    EXPECT_EQ(key.GetNode().version, 2);
    EXPECT_EQ(key.GetNode().metaFlags, 1u);
    EXPECT_STREQ(TypeTree::FindNodeByPath(gradient, "key0.rgba").Type(), "unsigned int");
    EXPECT_STREQ(TypeTree::FindNodeByPath(gradient, "atime7").Type(), "UInt16");
    TypeTreeIterator last = TypeTree::FindNodeByPath(gradient, "m_NumAlphaKeys");
    // The last count carries the align flag, so the padding belongs to the end of the gradient.
    // The node's byteSize stays at 70 because padding is not part of it.
    EXPECT_EQ(last, gradient.Children().Last());
    EXPECT_NE(last.GetNode().metaFlags & kMetaAlignAfter, 0u);
    EXPECT_EQ(gradient.GetNode().byteSize, 70);
}

// Counts of 0 and 1 must be repaired alike: the count becomes 2 and key 1 takes its colour from
// key 0. Alpha keys are counted separately, so key 1 keeps its alpha of 99 and its alpha time of
// 1234, while its colour time moves to the end, 65535.
TEST(GradientTransfer, ReadsRepairTooFewKeys)
{
    GradientHolder holder;
    holder.gradient.GetKey(0) = ColorRGBA32(10, 20, 30, 40);
    holder.gradient.GetKey(1) = ColorRGBA32(0, 0, 0, 99);
    holder.gradient.GetAlphaTime(1) = 1234;
    for (uint8_t count : {uint8_t(0), uint8_t(1)})
    {
        holder.gradient.SetNumColorKeys(count);
        Bytes bytes = WriteValue(holder);
        GradientHolder back;
        ReadValueWith<BinaryReadTransfer>(bytes, back);
        EXPECT_EQ(back.gradient.GetNumColorKeys(), 2);
        EXPECT_EQ(back.gradient.GetKey(1), ColorRGBA32(10, 20, 30, 99));
        EXPECT_EQ(back.gradient.GetColorTime(1), 65535);
        EXPECT_EQ(back.gradient.GetAlphaTime(1), 1234);
    }
    // More keys than slots are cut to the eight that exist.
    holder.gradient.SetNumColorKeys(200);
    GradientHolder back;
    ReadValueWith<BinaryReadTransfer>(WriteValue(holder), back);
    EXPECT_EQ(back.gradient.GetNumColorKeys(), 8);
}

// Colours count as four single bytes even when the reader swaps byte order. The bytes 11 22 33 44
// are reversed here by hand and must come back as 44 33 22 11, while the time 0x1234, also
// reversed by hand, must be swapped back.
TEST(GradientTransfer, BigEndianDataKeepsColourBytes)
{
    GradientHolder holder;
    holder.gradient.GetKey(0) = ColorRGBA32(0x11, 0x22, 0x33, 0x44);
    holder.gradient.GetColorTime(1) = 0x1234;
    Bytes bytes = WriteValue(holder);
    // Make it big-endian: times and mode are reversed, colour words too.
    for (size_t at = 0; at < 32; at += 4)
        std::swap(bytes[at], bytes[at + 3]), std::swap(bytes[at + 1], bytes[at + 2]);
    // The times are 2-byte values, so each pair is swapped on its own. The counts from byte 68 on
    // are single bytes and need no change.
    for (size_t at = 32; at < 64; at += 2)
        std::swap(bytes[at], bytes[at + 1]);
    std::swap(bytes[64], bytes[67]);
    std::swap(bytes[65], bytes[66]);

    GradientHolder swapped;
    ReadValueWith<SwappedBinaryReadTransfer>(bytes, swapped);
    EXPECT_EQ(swapped.gradient.GetKey(0), ColorRGBA32(0x44, 0x33, 0x22, 0x11));
    EXPECT_EQ(swapped.gradient.GetColorTime(1), 0x1234);
}

TEST(GradientTransfer, ConvertingReadKeepsTheModeWhenItIsNotStored)
{
    GradientWithoutMode stored;
    stored.gradient.GetKey(0) = ColorRGBA32(1, 2, 3, 4);
    const Bytes bytes = WriteValue(stored);
    TypeTree tree = BuildTypeTree(stored, "Gradient");

    GradientReader reader;
    // Set before the read, so the check below can tell a mode that was left alone from one that
    // was reset to a default.
    reader.gradient.SetMode(1);
    ConvertValue(bytes, tree, reader, "Gradient");
    EXPECT_EQ(reader.gradient.GetMode(), 1);
    EXPECT_EQ(reader.gradient.GetKey(0), ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(reader.gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(reader.gradient.GetNumAlphaKeys(), 3);
}

// Besides the node types, this pins the size of a curve with one key followed by an offset. The
// negative m_Bottom shows that the sign survives the round trip.
TEST(GradientTransfer, CurveAndRectOffsetShapes)
{
    CurveHolder holder;
    holder.curve.GetKeys().push_back(Keyframe(0.5f, 2.0f));
    holder.offset.m_Bottom = -3;
    TypeTree tree = BuildTypeTree(holder, "Holder");
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "curve").GetNode().version, 2);
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "curve.m_Curve.Array.data").Type(), "Keyframe");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "curve.m_RotationOrder").Type(), "int");
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "offset").GetNode().byteSize, 16);

    const Bytes bytes = WriteValue(holder);
    // In order: the key count, one 16-byte keyframe, 12 bytes for the rest of the curve, and the
    // 16-byte offset.
    EXPECT_EQ(bytes.size(), 4u + 16 + 12 + 16);
    CurveHolder back;
    ReadValueWith<BinaryReadTransfer>(bytes, back);
    ASSERT_EQ(back.curve.GetKeys().size(), 1u);
    EXPECT_FLOAT_EQ(back.curve.GetKeys()[0].value, 2.0f);
    EXPECT_EQ(back.offset.m_Bottom, -3);
}
