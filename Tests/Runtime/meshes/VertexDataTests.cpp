// Vertex layouts, channel conversion, the stored form of vertex data and the
// shared vertex formats with their declarations.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/core/math/HalfFloat.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Tests/Runtime/meshes/MeshTestDevice.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// In the default formats these three channels take 24 bytes a vertex: 12 for the position, 4 for
// the colour and 8 for the uv. The sizes expected below follow from that.
constexpr uint32_t kPosColorUV = kShaderChannelMaskPosition | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;

float FloatAt(const VertexData& data, int channel, uint32_t vertex, uint32_t component)
{
    // Copying with memcpy needs no aligned address in the byte block. The component step is a
    // fixed 4 bytes, so this helper fits float channels and would read the wrong bytes of a half
    // or colour channel.
    float f;
    std::memcpy(&f, static_cast<const uint8_t*>(data.GetChannelPointer(channel, vertex).pointer) + 4 * component, 4);
    return f;
}

// Writes in place through the same four-byte step as FloatAt, so the channel must already exist as
// floats and the vertex must lie below the vertex count.
void SetFloat(VertexData& data, int channel, uint32_t vertex, uint32_t component, float value)
{
    std::memcpy(static_cast<uint8_t*>(data.GetChannelPointer(channel, vertex).pointer) + 4 * component, &value, 4);
}

// Two vertex data with one channel each, in the given formats.
struct ConversionCase
{
    const char* name;
    int channel;
    ChannelFormat from;
    ChannelFormat to;
    // Sixteen bytes hold one vertex of the widest format used here, four floats. Bytes that a case
    // does not list are zero, because aggregate initialisation clears the rest of the array.
    uint8_t sourceBytes[16];
    uint8_t expectedBytes[16];
};
}

// Adding channels keeps the old bytes and leaves every other byte of the
// block zero: new channels, gaps between streams and the padding.
TEST(VertexData, AddedChannelsAndGapsAreZero)
{
    for (const VertexStreamLayout* layout : {&kDefaultStreamLayout, &kSplitStreamLayout})
    {
        VertexData data;
        ASSERT_TRUE(data.Resize(3, kShaderChannelMaskPosition | kShaderChannelMaskTexCoord0, 0, *layout, kDefaultChannelFormats));
        // The fill covers the padding as well as the data, so a byte that the next Resize fails to
        // clear shows up as 0xAB instead of passing as zero by luck.
        std::memset(data.GetDataPtr(), 0xAB, data.GetDataSize() + kVertexDataPadding);
        // The mask names just the channels to add. Position and uv are not repeated here, yet they
        // stay in the layout and their bytes move to new offsets.
        ASSERT_TRUE(data.Resize(3, kShaderChannelMaskNormal | kShaderChannelMaskColor, 0, *layout, kDefaultChannelFormats));
        uint32_t kept = 0;
        for (int c : {int(kVertexChannelPosition), int(kVertexChannelTexCoord0)})
        {
            const StridedChannelPointer p = data.GetChannelPointer(c, 0);
            // Size of the channel in one vertex, without the stride: 4 * 3 = 12 for the position
            // and 4 * 2 = 8 for the uv. Over three vertices, kept ends at 60.
            const uint32_t size = GetChannelFormatSize(data.GetChannel(c).format) * data.GetChannel(c).dimension;
            for (uint32_t v = 0; v < 3; ++v)
                for (uint32_t b = 0; b < size; ++b)
                    EXPECT_EQ(0xAB, static_cast<const uint8_t*>(p.pointer)[p.stride * v + b]) << "channel " << c;
            kept += size * 3;
        }
        // Kept bytes are 0xAB and so never count as zero, which makes the expected number exact.
        // In one stream the new vertex has 12 + 12 + 4 + 8 = 36 bytes, so 108 bytes of data hold
        // 60 kept and 48 zero ones, plus the padding.
        uint32_t zeros = 0, total = data.GetDataSize() + kVertexDataPadding;
        for (uint32_t i = 0; i < total; ++i)
            zeros += data.GetDataPtr()[i] == 0 ? 1 : 0;
        EXPECT_EQ(total - kept, zeros) << (layout == &kDefaultStreamLayout ? "one stream" : "two streams");
    }
}

TEST(VertexData, LayoutsPlaceChannelsInStreamOrder)
{
    VertexData data;
    // The stream follows channel order: position at 0, colour at 12, uv at 16, which ends the
    // vertex at 24. Five vertices make 120 bytes, and the padding is not part of GetDataSize.
    ASSERT_TRUE(data.Resize(5, kPosColorUV, 0, kDefaultStreamLayout, kDefaultChannelFormats));
    EXPECT_EQ(0, data.GetChannel(kVertexChannelPosition).offset);
    EXPECT_EQ(12, data.GetChannel(kVertexChannelColor).offset);
    EXPECT_EQ(16, data.GetChannel(kVertexChannelTexCoord0).offset);
    EXPECT_EQ(24, data.GetStream(0).stride);
    EXPECT_EQ(120u, data.GetDataSize());
    EXPECT_EQ(kPosColorUV, data.GetChannelMask());
    EXPECT_TRUE(data.IsBatchable());

    VertexData split;
    // Three positions end at byte 36, but the second stream starts at 48, which leaves a gap of 12
    // bytes. The colours then take 3 * 4 = 12 bytes and the block ends at 60, with no rounding of
    // the total.
    ASSERT_TRUE(split.Resize(3, kShaderChannelMaskPosition | kShaderChannelMaskColor, 0, kSplitStreamLayout, kDefaultChannelFormats));
    EXPECT_EQ(12, split.GetStream(0).stride);
    EXPECT_EQ(0u, split.GetStream(0).offset);
    EXPECT_EQ(4, split.GetStream(1).stride);
    EXPECT_EQ(48u, split.GetStream(1).offset);
    EXPECT_EQ(60u, split.GetDataSize());
    EXPECT_EQ(1, split.GetChannel(kVertexChannelColor).stream);
    EXPECT_EQ(2u, split.GetStreamCount());
    // The block carries zeroed bytes past the last vertex.
    for (uint32_t i = 0; i < kVertexDataPadding; ++i)
        EXPECT_EQ(0, split.GetDataPtr()[60 + i]);
}

TEST(VertexData, ConversionsBetweenFormats)
{
    // Half floats for 1.0, 0.5 and 2.0. The cases split them into bytes with the low byte first,
    // as they lie in the block.
    const uint16_t halfOne = 0x3C00, halfHalf = 0x3800, halfTwo = 0x4000;
    // In the first case -0.5 * 127 = -63.5 is stored as -63, which is 0xC1, and 1.2 is clamped to
    // 127. In the last, the float just below 1 becomes 0x3BFF and is not rounded up to 0x3C00. A
    // missing fourth component becomes 1 just for a position that changes format; the plain copy
    // and the uv get 0.
    const ConversionCase cases[] = {
        {"float -0.5 and 1.2 to byte", kVertexChannelNormal, {kChannelFormatFloat, 2}, {kChannelFormatByte, 2},
         {0, 0, 0, 0xBF, 0x9A, 0x99, 0x99, 0x3F}, {0xC1, 127}},
        {"colour 255 to float", kVertexChannelColor, {kChannelFormatColor, 1}, {kChannelFormatFloat, 1}, {255}, {0, 0, 0x80, 0x3F}},
        {"half position widened gets w = 1", kVertexChannelPosition, {kChannelFormatFloat16, 3}, {kChannelFormatFloat, 4},
         {uint8_t(halfOne), uint8_t(halfOne >> 8), uint8_t(halfHalf), uint8_t(halfHalf >> 8), uint8_t(halfTwo), uint8_t(halfTwo >> 8)},
         {0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x80, 0x3F}},
        {"same-format copy fills zeros", kVertexChannelPosition, {kChannelFormatFloat, 3}, {kChannelFormatFloat, 4},
         {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}, {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}},
        {"half uv widened fills zeros", kVertexChannelTexCoord0, {kChannelFormatFloat16, 2}, {kChannelFormatFloat, 4},
         {uint8_t(halfOne), uint8_t(halfOne >> 8), uint8_t(halfOne), uint8_t(halfOne >> 8)},
         {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"float to half truncates", kVertexChannelTexCoord1, {kChannelFormatFloat, 1}, {kChannelFormatFloat16, 1},
         {0xFF, 0xFF, 0x7F, 0x3F}, {0xFF, 0x3B}},
    };
    for (const ConversionCase& c : cases)
    {
        // Zeroed tables leave the other channels without a format. They are not in the mask
        // either, so each vertex data holds the tested channel alone.
        ChannelFormat fromFormats[kShaderChannelCount] = {};
        ChannelFormat toFormats[kShaderChannelCount] = {};
        fromFormats[c.channel] = c.from;
        toFormats[c.channel] = c.to;
        VertexData from, to;
        const uint32_t bit = 1u << c.channel;
        ASSERT_TRUE(from.Resize(1, bit, 0, kDefaultStreamLayout, fromFormats));
        ASSERT_TRUE(to.Resize(1, bit, 0, kDefaultStreamLayout, toFormats));
        // With one vertex and one channel the channel starts at byte 0 of the block, so raw bytes
        // can be copied straight in. The source layout of a new case must fit the 16 bytes of the
        // array.
        std::memcpy(from.GetDataPtr(), c.sourceBytes, from.GetDataSize());
        ConvertVertexChannels(1, bit, from.GetStreams(), from.GetChannels(), from.GetDataPtr(), to.GetStreams(), to.GetChannels(),
                              to.GetDataPtr());
        // The comparison runs over the whole destination, so components that the source lacks are
        // checked too, against the listed or zero-filled expected bytes.
        EXPECT_EQ(0, std::memcmp(to.GetDataPtr(), c.expectedBytes, to.GetDataSize())) << c.name;
    }
}

TEST(VertexData, UnsupportedConversionLeavesTheChannelZero)
{
    ChannelFormat half[kShaderChannelCount] = {};
    ChannelFormat color[kShaderChannelCount] = {};
    half[kVertexChannelColor] = {kChannelFormatFloat16, 4};
    color[kVertexChannelColor] = {kChannelFormatColor, 4};
    VertexData from, to;
    ASSERT_TRUE(from.Resize(2, kShaderChannelMaskColor, 0, kDefaultStreamLayout, half));
    ASSERT_TRUE(to.Resize(2, kShaderChannelMaskColor, 0, kDefaultStreamLayout, color));
    // Neither block starts out as zero: the source holds 0x3C3C halves and the destination 0x11.
    // The zeros checked below must therefore be written by the conversion itself.
    std::memset(from.GetDataPtr(), 0x3C, from.GetDataSize());
    std::memset(to.GetDataPtr(), 0x11, to.GetDataSize());
    LogCapture log;
    ConvertVertexChannels(2, kShaderChannelMaskColor, from.GetStreams(), from.GetChannels(), from.GetDataPtr(), to.GetStreams(),
                          to.GetChannels(), to.GetDataPtr());
    // Two vertices give one message, so the report is made once for the channel and not once for
    // each vertex.
    EXPECT_EQ(1u, log.Count("Unsupported conversion of vertex formats"));
    for (uint32_t i = 0; i < to.GetDataSize(); ++i)
        EXPECT_EQ(0, to.GetDataPtr()[i]);
}

TEST(VertexData, ResizeKeepsContentAndZeroesNewVertices)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(10, kShaderChannelMaskPosition, 0, kDefaultStreamLayout, kDefaultChannelFormats));
    // Vertex v holds v + 1 in its y component, so no vertex holds zero there and a lost or shifted
    // vertex is noticed.
    for (uint32_t v = 0; v < 10; ++v)
        SetFloat(data, kVertexChannelPosition, v, 1, float(v + 1));
    // A mask of 0 adds no channel and removes none. The position stays and the ten new vertices
    // read as zero.
    ASSERT_TRUE(data.Resize(20, 0, 0, kDefaultStreamLayout, kDefaultChannelFormats));
    for (uint32_t v = 0; v < 10; ++v)
        EXPECT_EQ(float(v + 1), FloatAt(data, kVertexChannelPosition, v, 1));
    for (uint32_t v = 10; v < 20; ++v)
        EXPECT_EQ(0.0f, FloatAt(data, kVertexChannelPosition, v, 1));

    // A new channel moves the content into the new layout.
    ASSERT_TRUE(data.Resize(20, kShaderChannelMaskNormal, 0, kDefaultStreamLayout, kDefaultChannelFormats));
    EXPECT_EQ(24, data.GetStream(0).stride);
    // The stride has grown from 12 to 24, so vertex 6 now starts at byte 144 instead of 72. It
    // must still read 6 + 1 = 7, which a plain copy of the old block would not give.
    EXPECT_EQ(7.0f, FloatAt(data, kVertexChannelPosition, 6, 1));

    // Zero vertices drop the block altogether: the data pointer becomes null, so callers can't
    // rely on it after such a call.
    ASSERT_TRUE(data.Resize(0, 0, 0, kDefaultStreamLayout, kDefaultChannelFormats));
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_EQ(0u, data.GetVertexCount());
}

TEST(VertexData, FillDefaultsMakesColorsWhite)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(3, kPosColorUV, 0, kDefaultStreamLayout, kDefaultChannelFormats));
    std::memset(data.GetDataPtr(), 0x55, data.GetDataSize());
    // The range starts at vertex 1 and reaches past the three vertices there are. The checks read
    // vertex 2, which is filled, and vertex 0, which keeps its 0x55 because it lies before the
    // start.
    data.FillDefaults(1, 5, kShaderChannelMaskColor | kShaderChannelMaskTexCoord0);
    const uint8_t* color = static_cast<const uint8_t*>(data.GetChannelPointer(kVertexChannelColor, 2).pointer);
    EXPECT_EQ(0xFF, color[0]);
    EXPECT_EQ(0xFF, color[3]);
    EXPECT_EQ(0.0f, FloatAt(data, kVertexChannelTexCoord0, 2, 1));
    EXPECT_EQ(0x55, static_cast<const uint8_t*>(data.GetChannelPointer(kVertexChannelColor, 0).pointer)[0]);
}

TEST(VertexData, StoredFormRoundTripsAndRebuildsOffsets)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(2, kPosColorUV, 0, kSplitStreamLayout, kDefaultChannelFormats));
    // The pattern also runs over gaps between the streams, so the comparison at the end covers
    // those bytes as well as the channels.
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = uint8_t(i * 7);
    Bytes bytes = WriteValue(data);
    // Mask, count, 8 channel entries, the byte count and the block.
    ASSERT_EQ(4u + 4u + 4u + 32u + 4u + data.GetDataSize(), bytes.size());
    // Stored offsets are not trusted: the reader lays the streams out again.
    bytes[12 + 2 * 4 + 1] = 200;

    VertexData back;
    ReadValueWith<BinaryReadTransfer>(bytes, back);
    ASSERT_FALSE(back.IsCorrupt());
    EXPECT_EQ(kPosColorUV, back.GetChannelMask());
    // The test wrote 200 over byte 21: 12 bytes of mask, count and list length, two entries of 4
    // bytes, then the stream byte of the colour entry. The reader must come back with 0, the place
    // of the colour in its own stream.
    EXPECT_EQ(0, back.GetChannel(kVertexChannelColor).offset);
    EXPECT_EQ(1, back.GetChannel(kVertexChannelColor).stream);
    ASSERT_EQ(data.GetDataSize(), back.GetDataSize());
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), back.GetDataPtr(), data.GetDataSize()));
}

TEST(VertexData, OlderChannelListsAndDamagedOnes)
{
    // Six entries: the sixth is the tangent; a one-byte colour reads as four.
    struct Entry
    {
        // One stored channel entry takes four bytes in this order. An empty entry has dimension 0
        // and stands for a channel that is not present.
        uint8_t stream, offset, format, dimension;
    };
    // Builds the stored form by hand, so that a test can pick list lengths and sizes that the
    // writer would not produce. The numbers go in low byte first, and the block itself is all
    // zeros.
    auto bytesWith = [](uint32_t mask, uint32_t count, std::vector<Entry> entries, uint32_t dataSize) {
        Bytes b;
        auto put32 = [&b](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        };
        put32(mask);
        put32(count);
        put32(uint32_t(entries.size()));
        for (const Entry& e : entries)
            b.insert(b.end(), {e.stream, e.offset, e.format, e.dimension});
        put32(dataSize);
        b.resize(b.size() + dataSize, 0);
        return b;
    };
    {
        VertexData data;
        // Mask 0x85 sets bits 0, 2 and 7: position, colour and tangent. The entries give 12 bytes
        // of position, 4 of colour from byte 12 and 16 of tangent from byte 16, which fills the 32
        // bytes of the block.
        ReadValueWith<BinaryReadTransfer>(
            bytesWith(0x85, 1, {{0, 0, 0, 3}, {}, {0, 12, 2, 1}, {}, {}, {0, 16, 0, 4}}, 32), data);
        ASSERT_FALSE(data.IsCorrupt());
        EXPECT_EQ(4, data.GetChannel(kVertexChannelColor).dimension);
        EXPECT_EQ(4, data.GetChannel(kVertexChannelTangent).dimension);
        EXPECT_EQ(16, data.GetChannel(kVertexChannelTangent).offset);
    }
    {
        // No list: bit 5 was the tangent, laid out in the default formats.
        VertexData data;
        // Mask 0x21 sets bits 0 and 5. Position and tangent take 12 + 16 = 28 bytes a vertex, so
        // two vertices need the 56 bytes given.
        ReadValueWith<BinaryReadTransfer>(bytesWith(0x21, 2, {}, 56), data);
        EXPECT_EQ(kShaderChannelMaskPosition | kShaderChannelMaskTangent, data.GetChannelMask());
        EXPECT_EQ(28, data.GetStream(0).stride);
    }
    {
        LogCapture log;
        VertexData data;
        // A list of two entries matches no known form. It is reported, and the mask ends up empty
        // although the stored mask named a channel.
        ReadValueWith<BinaryReadTransfer>(bytesWith(0x1, 2, {{0, 0, 0, 3}, {0, 0, 0, 3}}, 24), data);
        EXPECT_EQ(1u, log.Count("Unknown shader channel count"));
        EXPECT_EQ(0u, data.GetChannelMask());
    }
    // The third case needs 4 * 12 = 48 bytes and has 40. The last needs 0xFFFFFFFF * 12, about
    // 51.5 billion bytes, so the size check must not be done in 32 bits, where the product would
    // wrap.
    const struct
    {
        const char* name;
        std::vector<Entry> entries;
        uint32_t count;
        uint32_t size;
    } damaged[] = {
        {"stream past 3", {{5, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}}, 1, 12},
        {"unknown format", {{0, 0, 9, 3}, {}, {}, {}, {}, {}, {}, {}}, 1, 12},
        {"block smaller than its layout", {{0, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}}, 4, 40},
        {"layout beyond 32 bits", {{0, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}}, 0xFFFFFFFFu, 12},
    };
    for (const auto& c : damaged)
    {
        VertexData data;
        ReadValueWith<BinaryReadTransfer>(bytesWith(1, c.count, c.entries, c.size), data);
        EXPECT_TRUE(data.IsCorrupt()) << c.name;
        // Damaged input leaves an empty object, not a half-read one: no vertices and no block,
        // whatever count was stored.
        EXPECT_EQ(0u, data.GetVertexCount()) << c.name;
        EXPECT_EQ(nullptr, data.GetDataPtr()) << c.name;
    }
}

TEST(VertexData, DescriptionFormListsComponentValues)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(2, kPosColorUV, 0, kDefaultStreamLayout, kDefaultChannelFormats));
    const float positions[] = {1.5f, -2, 3, 4, 5, 6.25f};
    for (uint32_t v = 0; v < 2; ++v)
        for (uint32_t k = 0; k < 3; ++k)
            SetFloat(data, kVertexChannelPosition, v, k, positions[v * 3 + k]);
    std::memset(data.GetChannelPointer(kVertexChannelColor, 1).pointer, 200, 4);
    SetFloat(data, kVertexChannelTexCoord0, 1, 1, 0.5f);

    JsonWriteTransfer writer;
    data.Transfer(writer);
    LabelledString text;
    writer.WriteToString(text, false);
    // The values go vertex by vertex in channel order. After the first position come six zeros,
    // four for the colour and two for the uv, and then the second vertex. Colour components appear
    // as their byte value, 200, not scaled to 0..1.
    EXPECT_NE(std::string::npos, std::string(text.c_str()).find("\"m_DataSize\":[1.5,-2.0,3.0,0.0,0.0,0.0,0.0,0.0,0.0,4.0,5.0,6.25,200"));

    JsonReadTransfer reader(text.c_str(), 0, kMemTempAlloc, false);
    VertexData back;
    back.Transfer(reader);
    ASSERT_FALSE(back.IsCorrupt());
    ASSERT_EQ(data.GetDataSize(), back.GetDataSize());
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), back.GetDataPtr(), data.GetDataSize()));

    // A hand-written description: only the mask, the count and the values.
    LogCapture log;
    // Mask 9 sets bits 0 and 3, position and uv, which is 3 + 2 = 5 numbers a vertex. Two vertices
    // need 10 and the list has 8, so the data is refused as a whole instead of being padded with
    // zeros.
    JsonReadTransfer shortReader("{\"m_CurrentChannels\": 9, \"m_VertexCount\": 2, \"m_DataSize\": [1, 2, 3, 0.5, 0.25, 4, 5, 6]}", 0,
                                 kMemTempAlloc, false);
    VertexData written;
    written.Transfer(shortReader);
    EXPECT_TRUE(written.IsCorrupt());
    EXPECT_EQ(1u, log.Count("The vertex data lists 8 numbers; 2 vertices of its channels need 10."));
}

TEST(VertexFormat, IdenticalLayoutsShareOneFormat)
{
    VertexData a, b;
    // The vertex counts differ on purpose. In a single stream they do not change any channel
    // entry, so both layouts must lead to the same format.
    ASSERT_TRUE(a.Resize(3, kPosColorUV, 0, kDefaultStreamLayout, kDefaultChannelFormats));
    ASSERT_TRUE(b.Resize(40, kPosColorUV, 0, kDefaultStreamLayout, kDefaultChannelFormats));
    VertexChannelsInfo layoutA, layoutB;
    // The size is that of the whole struct, so this copy relies on VertexChannelsInfo holding the
    // channel array and nothing else.
    std::memcpy(layoutA.channels, a.GetChannels(), sizeof(layoutA));
    std::memcpy(layoutB.channels, b.GetChannels(), sizeof(layoutB));
    VertexFormat* formatA = GetVertexFormatCache().GetVertexFormat(layoutA);
    ASSERT_NE(nullptr, formatA);
    EXPECT_EQ(formatA, GetVertexFormatCache().GetVertexFormat(layoutB));
    EXPECT_EQ(kPosColorUV, formatA->GetChannelMask());

    // Changing one dimension is enough for a separate format, even with the offsets left alone.
    // Its id is higher because it is made later.
    layoutB.channels[kVertexChannelTexCoord0].dimension = 3;
    VertexFormat* formatB = GetVertexFormatCache().GetVertexFormat(layoutB);
    EXPECT_NE(formatA, formatB);
    EXPECT_GT(formatB->GetId(), formatA->GetId());
}

TEST(VertexFormat, DeclarationsFillMissingChannels)
{
    MeshDeviceScope scope;
    // Names the channels that a default stream may supply when the mesh lacks them. The uv
    // channels are not among them.
    GetGraphicsCaps().defaultChannels = kShaderChannelMaskColor | kShaderChannelMaskNormal | kShaderChannelMaskTangent;
    VertexChannelsInfo layout = {};
    BuildSingleStreamChannelLayout(kShaderChannelMaskPosition | kShaderChannelMaskTexCoord0, kDefaultChannelFormats, layout.channels);
    VertexFormat* format = GetVertexFormatCache().GetVertexFormat(layout);

    // uv2 falls back to uv0; colour and tangent come from default streams
    // numbered in channel order; uv3 is left empty.
    const uint32_t wanted = kShaderChannelMaskPosition | kShaderChannelMaskColor | (1u << kVertexChannelTexCoord2) | kShaderChannelMaskTangent;
    VertexDeclaration* declaration = format->GetVertexDeclaration(wanted, nullptr);
    ASSERT_NE(nullptr, declaration);
    const VertexChannelsInfo& built = static_cast<TestVertexDeclaration*>(declaration)->layout;
    EXPECT_EQ(0, std::memcmp(&built.channels[kVertexChannelTexCoord2], &layout.channels[kVertexChannelTexCoord0], sizeof(ChannelInfo)));
    // The mesh itself uses stream 0, so the default streams start at 1. Colour takes 1 and tangent
    // 2; the normal is not wanted and uses up no number.
    EXPECT_EQ(1, built.channels[kVertexChannelColor].stream);
    EXPECT_EQ(0, built.channels[kVertexChannelColor].offset);
    EXPECT_EQ(kChannelFormatColor, built.channels[kVertexChannelColor].format);
    EXPECT_EQ(2, built.channels[kVertexChannelTangent].stream);
    EXPECT_EQ(4, built.channels[kVertexChannelTangent].offset);
    EXPECT_EQ(0, built.channels[kVertexChannelTexCoord3].dimension);

    // The second request is answered from the format's cache.
    const int requests = scope.Device().declarationRequests;
    EXPECT_EQ(declaration, format->GetVertexDeclaration(wanted, nullptr));
    EXPECT_EQ(requests, scope.Device().declarationRequests);

    // The draw's default streams follow the same numbering.
    VertexStreamSource streams[4] = {};
    int32_t count = 1;
    // Entry 0 is left for the mesh, hence the starting count of 1. Colour and tangent bring it to
    // 3, while uv2 adds no stream. The order must match the declaration, or a draw would read a
    // channel from the wrong buffer.
    AddDefaultVertexStreams(scope.Device(), streams, count, 6, wanted, format->GetChannelMask());
    ASSERT_EQ(3, count);
    EXPECT_EQ(8u, streams[1].stride);
    EXPECT_NE(streams[1].buffer, streams[2].buffer);
    EXPECT_EQ(scope.Device().GetDefaultVertexBuffer(0, 6), streams[1].buffer);
}

TEST(VertexFormat, ExtraFormatStreamsFollowTheMeshStreams)
{
    MeshDeviceScope scope;
    VertexChannelsInfo mesh = {}, extra = {};
    BuildSingleStreamChannelLayout(kShaderChannelMaskPosition, kDefaultChannelFormats, mesh.channels);
    BuildSingleStreamChannelLayout(kShaderChannelMaskColor | kShaderChannelMaskPosition, kDefaultChannelFormats, extra.channels);
    VertexFormat* format = GetVertexFormatCache().GetVertexFormat(mesh);
    VertexFormat* extraFormat = GetVertexFormatCache().GetVertexFormat(extra);
    // The mesh has one stream, so stream 0 of the extra format becomes stream 1. The colour keeps
    // its offset of 12 within the extra vertex; just the stream number moves.
    const VertexChannelsInfo built = format->BuildDeclarationLayout(kShaderChannelMaskPosition | kShaderChannelMaskColor, extraFormat);
    // The extra format wins where it has the channel.
    EXPECT_EQ(1, built.channels[kVertexChannelPosition].stream);
    EXPECT_EQ(1, built.channels[kVertexChannelColor].stream);
    EXPECT_EQ(12, built.channels[kVertexChannelColor].offset);
}
