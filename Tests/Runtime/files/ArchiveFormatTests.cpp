/*
 * Checks the archive parsing functions directly on small in-memory byte strings, without a
 * converter or files on disk. Each case opens a FileAccessor over its bytes, reads the signature
 * first and passes the same accessor and header to the next reading step. The results tell apart
 * input that is wrong (kArchiveReadInvalid) from input that ends too early (kArchiveReadNeedMore).
 * Some inputs come from the shared fixtures, others are written field by field so that they can
 * contradict themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/files/ArchiveFormat.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/MemoryFileSystem.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"

using namespace archive_fixtures;

namespace
{
// Signature then, for "NorvaFS", the header; the result of the first step that fails.
ArchiveReadResult ReadHeaderOf(const std::string& bytes, ArchiveHeader& header)
{
    FileEntry entry = MakeMemoryFileEntry(kMemTempAlloc, kFileOpenRead, const_cast<char*>(bytes.data()), bytes.size(), false);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileOpenRead))
        return kArchiveReadNeedMore;
    ArchiveReadResult result = ReadArchiveSignature(accessor, header);
    if (result == kArchiveReadOk && header.signature == kArchiveSignatureFS)
        result = ReadArchiveHeader(accessor, header);
    return result;
}

// Only the header, with no blocks info or data behind it, so the sizes are mere claims. The total
// size is written as 0.
std::string Header(const char* signature, uint32_t version, uint32_t compressed, uint32_t uncompressed, uint32_t flags)
{
    std::string out;
    PutText(out, signature);
    PutU32(out, version);
    PutText(out, "");
    PutText(out, "");
    PutU64(out, 0);
    PutU32(out, compressed);
    PutU32(out, uncompressed);
    PutU32(out, flags);
    return out;
}
}

TEST(ArchiveFormat, HeaderResultsAndSizes)
{
    const std::string minimal = Header("NorvaFS", 6, 30, 30, 0x40);
    // 8 bytes of signature, 4 of version, 2 empty texts, 8 of total size and three 4-byte fields
    // make 34. The size checks below rely on this.
    ASSERT_EQ(minimal.size(), 34u);
    // Cutting at 20 bytes ends inside the total size at 14 to 21, so more data could complete the
    // header. A signature without its NUL is invalid even when it is a correct beginning such as
    // "Norv". Stored blocks info can't take 31 bytes for 30 decoded ones.
    const struct
    {
        const char* name;
        std::string bytes;
        ArchiveReadResult result;
    } table[] = {
        {"minimal", minimal, kArchiveReadOk},
        {"unknown signature", Header("NorvaZip", 6, 30, 30, 0x40), kArchiveReadInvalid},
        {"version 7", Header("NorvaFS", 7, 30, 30, 0x40), kArchiveReadInvalid},
        {"blocks info grows when stored", Header("NorvaFS", 6, 31, 30, 0x40), kArchiveReadInvalid},
        {"truncated", minimal.substr(0, 20), kArchiveReadNeedMore},
        {"signature cut short", std::string("Norv"), kArchiveReadInvalid},
        {"no NUL anywhere", std::string(4096, 'N'), kArchiveReadInvalid},
        {"web version 6", Header("NorvaWeb", 6, 30, 30, 0x40), kArchiveReadOk},
    };
    for (const auto& row : table)
    {
        ArchiveHeader header;
        EXPECT_EQ(ReadHeaderOf(row.bytes, header), row.result) << row.name;
    }

    ArchiveHeader header;
    ASSERT_EQ(ReadHeaderOf(minimal, header), kArchiveReadOk);
    EXPECT_EQ(GetArchiveHeaderSize(header), 34u);
    // The blocks info follows the header here, so the data starts after its 30 stored bytes.
    EXPECT_EQ(GetArchiveDataOffset(header), 34u + 30u);
    header.flags |= kArchiveLongWebHeader;
    EXPECT_EQ(GetArchiveHeaderSize(header), 36u);

    ArchiveHeader web;
    ASSERT_EQ(ReadHeaderOf(Header("NorvaWeb", 6, 30, 30, 0x40), web), kArchiveReadOk);
    // At version 6 the web signature is reported as "NorvaFS", which is why ReadHeaderOf goes on
    // to read the rest of the header for it.
    EXPECT_EQ(web.signature, "NorvaFS");

    // 0xC0 is 0x40 with 0x80 added, which puts the blocks info at the end, so no metadata is
    // counted at the front.
    ArchiveHeader atEnd;
    ASSERT_EQ(ReadHeaderOf(Header("NorvaFS", 6, 30, 30, 0xC0), atEnd), kArchiveReadOk);
    EXPECT_EQ(GetArchiveMetadataSize(atEnd), 0u);
}

TEST(ArchiveFormat, LegacyStreamHeaderAndDirectory)
{
    // The names cover the cases of the node flag: a known extension, no extension, an extension
    // that leaves the flag off, and a dot that belongs to the folder.
    const std::string raw = BuildLegacyStreamArchive(false, {{"sharedassets0.assets", "abc"}, {"level0", "de"}, {"x.png", "f"}, {"dir.v2/file", "g"}});
    FileEntry entry = MakeMemoryFileEntry(kMemTempAlloc, kFileOpenRead, const_cast<char*>(raw.data()), raw.size(), false);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
    ArchiveHeader header;
    ArchiveBlocksInfo blocks;
    std::vector<ArchiveNode> nodes;
    ASSERT_EQ(ReadArchiveSignature(accessor, header), kArchiveReadOk);
    ASSERT_EQ(ReadLegacyArchiveInfo(accessor, header, blocks, nodes), kArchiveReadOk);
    ASSERT_EQ(blocks.blocks.size(), 1u);
    // 0x40 is the streamed bit, and the kind bits are 0 because "NorvaRaw" is stored.
    EXPECT_EQ(blocks.blocks[0].flags, 0x40);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].flags, uint32_t(kNodeSerializedFile));
    EXPECT_EQ(nodes[1].flags, uint32_t(kNodeSerializedFile));
    EXPECT_EQ(nodes[2].flags, 0u);
    // The extension is that of the last path component only.
    EXPECT_EQ(nodes[3].flags, uint32_t(kNodeSerializedFile));
}

TEST(ArchiveFormat, LegacyHeaderWithMoreLevelsBeforeStreamingIsIncomplete)
{
    std::string bytes;
    PutText(bytes, "NorvaWeb");
    PutU32(bytes, 3);
    PutText(bytes, "");
    PutText(bytes, "");
    PutU32(bytes, 0);
    PutU32(bytes, 60);
    // The fixtures write 1 and 1 in these two fields; here the first is larger than the second.
    PutU32(bytes, 2);
    PutU32(bytes, 1);
    // Fills what a version 3 header holds after those fields: stored size, decoded size, total
    // length and a last word, 4 bytes each.
    bytes += std::string(16, '\0');
    FileEntry entry = MakeMemoryFileEntry(kMemTempAlloc, kFileOpenRead, bytes.data(), bytes.size(), false);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
    ArchiveHeader header;
    ArchiveBlocksInfo blocks;
    ASSERT_EQ(ReadArchiveSignature(accessor, header), kArchiveReadOk);
    EXPECT_EQ(ReadLegacyStreamHeader(accessor, header, blocks), kArchiveReadNeedMore);
}

TEST(ArchiveFormat, CountsBeyondTheDataAreNotTrusted)
{
    // A block count of four billion in a few bytes must not size anything.
    std::string info(16, '\0');
    PutU32(info, 0xFFFFFFFFu);
    // Room for three 10-byte block records, against the roughly 43 GB that the stated count would
    // take.
    info += std::string(30, '\0');
    FileEntry entry = MakeMemoryFileEntry(kMemTempAlloc, kFileOpenRead, info.data(), info.size(), false);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
    ArchiveBlocksInfo blocks;
    EXPECT_EQ(ReadArchiveBlocksInfo(accessor, blocks), kArchiveReadNeedMore);
    // The count alone must leave no entries behind, even though the call asks for more data.
    EXPECT_TRUE(blocks.blocks.empty());
}
