/*
 * Gathers small checks for unrelated runtime helpers: version parsing, identifiers, checksums,
 * path text, the copy buffer, a collision plane cache, shared reference counts, static batches and
 * vertex channels. Each test builds its own input and compares exact results, mostly at limits and
 * with missing data. Two local helpers turn a digest into text and compare a version record field
 * by field. Where a helper reports bad input through the log, a capture object created beforehand
 * collects the message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/CollisionPlaneCache.h"
#include "Runtime/core/utility/CopyBuffer.h"
#include "Runtime/core/utility/GUID.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/meshes/renderers/StaticBatchInfo.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/meshes/VertexChannelAccess.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Writes the high half of each byte first, so 0x90 becomes "90" and the text can be compared with
// the usual written form of an MD5 digest.
std::string BytesToHexForTest(const uint8_t digest[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xf];
    }
    return text;
}

// Compares all five fields. The release type is a number: the cases below give 1 for b, 2 for f, 3
// for p and 4 for x.
void ExpectVersion(const VersionRecord& v, int major, int minor, int fix, int type, int patch)
{
    EXPECT_EQ(v.major, major);
    EXPECT_EQ(v.minor, minor);
    EXPECT_EQ(v.fix, fix);
    EXPECT_EQ(v.releaseType, type);
    EXPECT_EQ(v.patch, patch);
}
} // namespace

TEST(Version, ParseVersion)
{
    // Collects the log for the whole test. The accepted versions come first, so the emptiness
    // check after them is not disturbed by the failures that follow.
    LogCapture quiet;
    ExpectVersion(ParseVersion("2017.1.0b3"), 2017, 1, 0, 1, 3);
    ExpectVersion(ParseVersion("2.3.4f5"), 2, 3, 4, 2, 5);
    ExpectVersion(ParseVersion("5.5.0x"), 5, 5, 0, 4, 0);
    // The letter is accepted in either case, and after x the patch stays 0 even though a 7
    // follows.
    ExpectVersion(ParseVersion("5.5.0X7"), 5, 5, 0, 4, 0);
    // Missing parts become 0 and a missing release type becomes 2, the same value as f.
    ExpectVersion(ParseVersion("5.6"), 5, 6, 0, 2, 0);
    ExpectVersion(ParseVersion("2018.2.1P4"), 2018, 2, 1, 3, 4);
    ExpectVersion(ParseVersion(""), 0, 0, 0, 2, 0);
    EXPECT_TRUE(quiet.Messages().empty());

    // On an error the parts already read are kept and the rest stay 0. The release type is then 0
    // and not 2, which tells a failed parse from a merely short version.
    ExpectVersion(ParseVersion("5-5"), 5, 0, 0, 0, 0);
    EXPECT_TRUE(quiet.Contains("Invalid version provided - separator (.) or end of string expected, got -"));
    ExpectVersion(ParseVersion("5.5.0q1"), 5, 5, 0, 0, 0);
    EXPECT_TRUE(quiet.Contains("release type(a|b|f|p|x)"));
    ExpectVersion(ParseVersion("v5"), 0, 0, 0, 0, 0);
    EXPECT_TRUE(quiet.Contains("number digit(0 - 9)"));
    // A number too large for the field stops at INT32_MAX instead of wrapping, and parsing goes on
    // with the next part.
    ExpectVersion(ParseVersion("99999999999999.1"), INT32_MAX, 1, 0, 2, 0);
}

TEST(Version, Ordering)
{
    // All numbers are equal here, so the release type decides: f is 2 and p is 3.
    EXPECT_TRUE(IsVersionLess(ParseVersion("2.3.4f5"), ParseVersion("2.3.4p5")));
    EXPECT_FALSE(IsVersionLess(ParseVersion("2.3.4p5"), ParseVersion("2.3.4f5")));
    EXPECT_FALSE(IsVersionLess(ParseVersion("2.3.4f5"), ParseVersion("2.3.4f5")));
    // The major number outweighs everything after it, so even an early 2017 release comes after
    // 5.9.9f9.
    EXPECT_TRUE(IsVersionLess(ParseVersion("5.9.9f9"), ParseVersion("2017.1.0a1")));
    // The running engine's version is parsed during start-up.
    EXPECT_GT(GetEngineVersionRecord().major + GetEngineVersionRecord().minor + GetEngineVersionRecord().fix, 0);
}

TEST(GUID, TextAndGeneration)
{
    NorvaGUID id;
    // Each 32-bit word is written with its lowest hex digit first, so 0x12345678 reads "87654321".
    // Word 3 therefore starts at character 3 * 8 = 24.
    id.data[0] = 0x12345678;
    EXPECT_EQ(GUIDToString(id), "87654321000000000000000000000000");
    id.data[3] = 0xABCDEF01;
    EXPECT_EQ(GUIDToString(id).substr(24), "10fedcba");

    const NorvaGUID a = GenerateGUID();
    const NorvaGUID b = GenerateGUID();
    EXPECT_NE(a, b);
    EXPECT_NE(a, NorvaGUID());
}

TEST(Checksum, CrcMd5AndWords)
{
    const char* check = "123456789";
    // The update calls pass on an unfinished state, so finalizing must happen once, after the last
    // piece.
    EXPECT_EQ(CrcFinalize(CrcUpdate(CrcInit(), check, 9)), 0xCBF43926u);
    // Feeding the bytes in pieces gives the same value.
    EXPECT_EQ(CrcFinalize(CrcUpdate(CrcUpdate(CrcInit(), check, 4), check + 4, 5)), 0xCBF43926u);

    uint8_t digest[16];
    ASSERT_TRUE(ComputeMD5("abc", 3, digest));
    EXPECT_EQ(BytesToHexForTest(digest), "900150983cd24fb0d6963f7d28e17f72");
    // A null pointer is accepted when the length is 0 and still yields a digest.
    ASSERT_TRUE(ComputeMD5(nullptr, 0, digest));
    EXPECT_EQ(BytesToHexForTest(digest), "d41d8cd98f00b204e9800998ecf8427e");

    // Counts 32-bit words, rounding up: 32 bits fit in one word and 33 need two.
    EXPECT_EQ(BitsToWords(0), 0u);
    EXPECT_EQ(BitsToWords(1), 1u);
    EXPECT_EQ(BitsToWords(32), 1u);
    EXPECT_EQ(BitsToWords(33), 2u);
}

TEST(PathNames, Helpers)
{
    EXPECT_EQ(DeleteFirstPathNameComponent("a/b/c"), "b/c");
    // Without a slash the whole text is the first component, so nothing remains.
    EXPECT_EQ(DeleteFirstPathNameComponent("abc"), "");
    EXPECT_EQ(StripLeadingSlash("/a/b"), "a/b");
    // Only a lone leading slash in front of more text is removed; a double slash and a bare "/"
    // are kept.
    EXPECT_EQ(StripLeadingSlash("//a"), "//a");
    EXPECT_EQ(StripLeadingSlash("/"), "/");
    std::string backslashed = "a\\b\\c";
    ConvertSeparatorsToForwardSlash(backslashed);
    EXPECT_EQ(backslashed, "a/b/c");
    // This overload rewrites the characters in place, so it needs a writable array and not a
    // string literal.
    char text[] = "x\\y";
    ConvertSeparatorsToForwardSlash(text);
    EXPECT_STREQ(text, "x/y");

    // With the last argument true the prefix must stand at the start of the path; with false it
    // may also appear further in. The separators after it are skipped too, here two of them.
    // Without a match the whole path comes back.
    EXPECT_STREQ(SkipPathPrefix("assets//x/y", "assets", 6, true), "x/y");
    EXPECT_STREQ(SkipPathPrefix("data/assets/x", "assets", 6, true), "data/assets/x");
    EXPECT_STREQ(SkipPathPrefix("data/assets/x", "assets", 6, false), "x");
    EXPECT_STREQ(SkipPathPrefix("data/x", "assets", 6, false), "data/x");

    // Backslashes match forward slashes in the comparison, and the result uses forward slashes. In
    // the next case the path is shorter than the root, so no remainder is left to append.
    EXPECT_EQ(ReplacePathRoot("old\\root\\file.txt", "old/root", "new"), "new/file.txt");
    EXPECT_EQ(ReplacePathRoot("ab", "abcdef", "new"), "new");
}

TEST(CopyBuffer, KeepsText)
{
    SetSystemCopyBuffer("copied");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied");
    SetSystemCopyBuffer("");
    EXPECT_FALSE(IsDebuggerAttached());
}

TEST(CollisionPlaneCache, CellsAndDirections)
{
    CollisionPlaneCache cache;
    const Vector3f a(1, 2, 3), b(4, 5, 6);
    EXPECT_TRUE(cache.Store(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 0, 0), a, b, 7, 8, 1.0f));
    Vector3f outA, outB;
    int32_t i = 0, j = 0;
    // Same cell (y cells are four times taller) and the same dominant direction.
    ASSERT_TRUE(cache.Find(Vector3f(0.9f, 3.5f, 0.1f), Vector3f(2, 1, -1), 1.0f, outA, outB, i, j));
    EXPECT_EQ(outA, a);
    EXPECT_EQ(outB, b);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(j, 8);
    // The sign of the dominant axis is part of the key, so -x misses. On the next line x 1.5 lies
    // in the neighbouring cell.
    EXPECT_FALSE(cache.Find(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-1, 0, 0), 1.0f, outA, outB, i, j));
    EXPECT_FALSE(cache.Find(Vector3f(1.5f, 0.5f, 0.5f), Vector3f(1, 0, 0), 1.0f, outA, outB, i, j));
    // Ties go to x, then to y.
    EXPECT_EQ(CollisionPlaneCache::Key(Vector3f(), Vector3f(1, 1, 1), 1.0f), CollisionPlaneCache::Key(Vector3f(), Vector3f(1, 0, 0), 1.0f));
    // Components are ranked by size without sign: -1 and 1 tie, y wins, and its negative sign is
    // kept.
    EXPECT_EQ(CollisionPlaneCache::Key(Vector3f(), Vector3f(0, -1, 1), 1.0f), CollisionPlaneCache::Key(Vector3f(), Vector3f(0, -1, 0), 1.0f));
    // Far-away or NaN positions still give a key.
    (void)CollisionPlaneCache::Key(Vector3f(1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()), Vector3f(0, 0, 1), 0.5f);
}

TEST(ThreadSharedObject, LastReleaseDestroys)
{
    // A local class cannot use automatic variables of the enclosing function, so the counter is
    // static. It is set separately because a static would keep its value if the test ran again.
    static int destroyed;
    destroyed = 0;
    struct Tracked : public WeakPtrSharedData
    {
        ~Tracked() override { ++destroyed; }
    };
    Tracked* shared = NORVA_NEW(Tracked, kMemUtility)();
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->Retain();
    int target = 0;
    shared->SetTarget(&target);
    // The count starts at 1 and Retain makes it 2. This release only lowers it to 1 and returns
    // false; the next one destroys the object, after which the pointer must not be used.
    EXPECT_FALSE(shared->Release(kMemUtility));
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(shared->GetTarget(), &target);
    EXPECT_TRUE(shared->Release(kMemUtility));
    EXPECT_EQ(destroyed, 1);
}

TEST(StaticBatchInfo, SubMeshForMaterial)
{
    const StaticBatchInfo none;
    // A default-constructed record means no batch, so the material index passes through unchanged.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetSubMeshIndexForMaterial(none, i), i);
    StaticBatchInfo batch;
    batch.firstSubMesh = 5;
    batch.subMeshCount = 2;
    // The result is 5 + min(i, 2 - 1): surplus materials share the last submesh of the batch.
    // There is no lower limit, so -1 below gives 4.
    const int expected[] = {5, 6, 6, 6};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetSubMeshIndexForMaterial(batch, i), expected[i]);
    EXPECT_EQ(GetSubMeshIndexForMaterial(batch, -1), 4);
}

TEST(VertexChannelAccess, StridedPointers)
{
    ChannelInfo channels[kVertexChannelCount];
    StreamInfo streams[2];
    streams[1].offset = 64;
    streams[1].stride = 32;
    // The values are stream, byte offset inside the vertex, format and component count. Channels
    // not set here, such as position, count as absent.
    channels[kVertexChannelNormal] = ChannelInfo{1, 12, kVertexFormatFloat, 3};
    channels[kVertexChannelColor] = ChannelInfo{1, 24, 2, 4};
    channels[kVertexChannelTangent] = ChannelInfo{1, 0, kVertexFormatFloat, 2};
    uint8_t bytes[512] = {};
    VertexLayoutView layout{channels, streams, bytes, 2};

    const StridedChannelPointer normal = GetChannelPointer(layout, kVertexChannelNormal, 10);
    // Stream offset 64, plus channel offset 12, plus 10 vertices of 32 bytes, makes 396.
    EXPECT_EQ(static_cast<uint8_t*>(normal.pointer), bytes + 396);
    EXPECT_EQ(normal.stride, 32u);

    struct Case
    {
        int32_t channel;
        uint8_t* vertexBytes;
    };
    // Three ways to have no data: a negative channel, a channel that was never set, and no vertex
    // bytes. Each gives a null pointer with stride 1.
    for (const Case& c : {Case{-1, bytes}, Case{kVertexChannelPosition, bytes}, Case{kVertexChannelNormal, nullptr}})
    {
        VertexLayoutView view{channels, streams, c.vertexBytes, 2};
        const StridedChannelPointer none = GetChannelPointer(view, c.channel, 0);
        EXPECT_EQ(none.pointer, nullptr);
        EXPECT_EQ(none.stride, 1u);
    }

    EXPECT_EQ(GetChannelPointerIfFormat(layout, kVertexChannelNormal, kVertexFormatFloat, 3).pointer, bytes + 76);
    // Color has format 2 and four components, and tangent is float with only two. A refused format
    // gives stride 0, which differs from the stride 1 of absent data.
    for (int32_t channel : {kVertexChannelColor, kVertexChannelTangent})
    {
        const StridedChannelPointer refused = GetChannelPointerIfFormat(layout, channel, kVertexFormatFloat, 3);
        EXPECT_EQ(refused.pointer, nullptr);
        EXPECT_EQ(refused.stride, 0u);
    }
    // Passing the format test but without vertex bytes gives stride 1.
    VertexLayoutView empty{channels, streams, nullptr, 2};
    EXPECT_EQ(GetChannelPointerIfFormat(empty, kVertexChannelNormal, kVertexFormatFloat, 3).stride, 1u);

    // A channel naming stream 3 of a layout with two streams is absent.
    channels[kVertexChannelTexCoord0] = ChannelInfo{3, 0, kVertexFormatFloat, 2};
    const StridedChannelPointer outside = GetChannelPointer(layout, kVertexChannelTexCoord0, 0);
    EXPECT_EQ(outside.pointer, nullptr);
    EXPECT_EQ(outside.stride, 1u);
}
