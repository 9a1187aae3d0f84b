#include "Runtime/files/ArchiveFormat.h"

#include <algorithm>
#include <cstring>

#include "Runtime/files/FileAccessor.h"

// The current format's node list, also used inside legacy archives.
static ArchiveReadResult ReadNodeDirectory(FileAccessor& accessor, std::vector<ArchiveNode>& nodes);

const char kArchiveSignatureFS[] = "NorvaFS";
const char kArchiveSignatureWeb[] = "NorvaWeb";
const char kArchiveSignatureRaw[] = "NorvaRaw";
const char kArchiveSignatureLegacy[] = "NorvaArchive";

namespace
{
// Longer than every signature: reading a signature stops here instead of
// walking through a whole file that has no NUL.
constexpr size_t kMaxSignatureLength = 16;
constexpr uint32_t kLegacyArchiveVersion = 5;
constexpr uint64_t kBlockRecordSize = 10;
constexpr uint64_t kNodeRecordMinSize = 21;
constexpr uint64_t kLegacyNodeRecordMinSize = 9;

bool ReadExact(FileAccessor& accessor, void* buffer, uint64_t size)
{
    uint64_t got = 0;
    return accessor.Read(size, buffer, &got) && got == size;
}

bool ReadU16(FileAccessor& accessor, uint16_t& value)
{
    uint8_t b[2];
    if (!ReadExact(accessor, b, 2))
        return false;
    value = uint16_t((b[0] << 8) | b[1]);
    return true;
}

bool ReadU32(FileAccessor& accessor, uint32_t& value)
{
    uint8_t b[4];
    if (!ReadExact(accessor, b, 4))
        return false;
    value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

bool ReadU64(FileAccessor& accessor, uint64_t& value)
{
    uint32_t high = 0;
    uint32_t low = 0;
    if (!ReadU32(accessor, high) || !ReadU32(accessor, low))
        return false;
    value = (uint64_t(high) << 32) | low;
    return true;
}

// Reads up to the NUL: 1 when the data ends first, -1 for a text longer
// than any version text or node name can be (the reader would otherwise
// grow one text for as long as bytes keep coming).
ArchiveReadResult ReadText(FileAccessor& accessor, EngineString& text)
{
    text.clear();
    for (;;)
    {
        char c = 0;
        if (!ReadExact(accessor, &c, 1))
            return kArchiveReadNeedMore;
        if (c == '\0')
            return kArchiveReadOk;
        if (text.size() >= kMaxArchiveTextLength)
            return kArchiveReadInvalid;
        text.push_back(c);
    }
}

// The first failing result of a sequence of reads.
#define NORVA_ARCHIVE_TRY(expression)                     \
    do                                                    \
    {                                                     \
        const ArchiveReadResult tried = (expression);     \
        if (tried != kArchiveReadOk)                      \
            return tried;                                 \
    } while (false)

uint64_t Remaining(FileAccessor& accessor)
{
    const uint64_t size = accessor.Size();
    const uint64_t position = accessor.Position();
    return size > position ? size - position : 0;
}

// True when count records of at least recordSize bytes can still be there.
bool CountFits(FileAccessor& accessor, uint64_t count, uint64_t recordSize)
{
    return count <= Remaining(accessor) / recordSize;
}

void PutU16(EngineString& out, uint16_t v)
{
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}

void PutU32(EngineString& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char(v >> shift));
}

void PutU64(EngineString& out, uint64_t v)
{
    PutU32(out, uint32_t(v >> 32));
    PutU32(out, uint32_t(v));
}

void PutText(EngineString& out, const EngineString& text)
{
    out.append(text.c_str());
    out.push_back('\0');
}

bool WriteAll(FileAccessor& accessor, const EngineString& bytes)
{
    uint64_t written = 0;
    return accessor.Write(bytes.size(), bytes.data(), &written) && written == bytes.size();
}

bool IsLegacyStreamSignature(const EngineString& signature)
{
    return signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw;
}

// Old directories carry no flags: names without extension and asset files
// hold serialized data.
uint32_t LegacyNodeFlags(const EngineString& name)
{
    const size_t slash = name.find_last_of('/');
    const size_t start = slash == EngineString::npos ? 0 : slash + 1;
    const size_t dot = name.find_last_of('.');
    if (dot == EngineString::npos || dot < start)
        return kNodeSerializedFile;
    const EngineString extension = name.substr(dot + 1);
    if (extension.empty() || extension == "assets" || extension == "sharedAssets")
        return kNodeSerializedFile;
    return 0;
}
}

void InitArchiveHeader(ArchiveHeader& header)
{
    header = ArchiveHeader();
    header.signature = kArchiveSignatureFS;
    header.version = kArchiveCurrentVersion;
    header.playerVersion = "5.x.x";
    header.engineVersion = "norva-1.0";
}

ArchiveReadResult ReadArchiveSignature(FileAccessor& accessor, ArchiveHeader& header)
{
    EngineString text;
    for (;;)
    {
        char c = 0;
        if (!ReadExact(accessor, &c, 1) || c == '\0')
            break;
        if (text.size() >= kMaxSignatureLength)
            return kArchiveReadInvalid;
        text.push_back(c);
    }
    header.signature = text;
    if (text == kArchiveSignatureFS)
        return kArchiveReadOk;
    if (text == kArchiveSignatureLegacy || text == kArchiveSignatureRaw)
    {
        header.flags = (header.flags & ~0x7Fu) | kArchiveBlocksInfoHasDirectory;
        return kArchiveReadOk;
    }
    if (text == kArchiveSignatureWeb)
    {
        const uint64_t position = accessor.Position();
        uint32_t version = 0;
        if (!ReadU32(accessor, version) || !accessor.Seek(int64_t(position), kSeekBegin))
            return kArchiveReadNeedMore;
        // Version 6 of the web format is the current layout under the old name.
        if (version == kArchiveCurrentVersion)
            header.signature = kArchiveSignatureFS;
        header.flags &= ~0x7Fu;
        return kArchiveReadOk;
    }
    return kArchiveReadInvalid;
}

ArchiveReadResult ReadArchiveHeader(FileAccessor& accessor, ArchiveHeader& header)
{
    if (header.signature != kArchiveSignatureFS)
        return kArchiveReadInvalid;
    if (!ReadU32(accessor, header.version))
        return kArchiveReadNeedMore;
    if (header.version > kArchiveCurrentVersion)
        return kArchiveReadInvalid;
    NORVA_ARCHIVE_TRY(ReadText(accessor, header.playerVersion));
    NORVA_ARCHIVE_TRY(ReadText(accessor, header.engineVersion));
    if (!ReadU64(accessor, header.totalSize) || !ReadU32(accessor, header.compressedBlocksInfoSize) || !ReadU32(accessor, header.uncompressedBlocksInfoSize)
        || !ReadU32(accessor, header.flags))
        return kArchiveReadNeedMore;
    if (header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize)
        return kArchiveReadInvalid;
    return kArchiveReadOk;
}

ArchiveReadResult ReadLegacyStreamHeader(FileAccessor& accessor, ArchiveHeader& header, ArchiveBlocksInfo& blocksInfo)
{
    if (!ReadU32(accessor, header.version))
        return kArchiveReadNeedMore;
    NORVA_ARCHIVE_TRY(ReadText(accessor, header.playerVersion));
    NORVA_ARCHIVE_TRY(ReadText(accessor, header.engineVersion));
    if (header.version >= 4)
    {
        uint8_t skipped[20];
        if (!ReadExact(accessor, skipped, sizeof(skipped)))
            return kArchiveReadNeedMore;
    }
    uint32_t minimumStreamed = 0, headerSize = 0, levelsBefore = 0, levelCount = 0;
    if (!ReadU32(accessor, minimumStreamed) || !ReadU32(accessor, headerSize) || !ReadU32(accessor, levelsBefore) || !ReadU32(accessor, levelCount))
        return kArchiveReadNeedMore;
    if (levelsBefore > levelCount || !CountFits(accessor, levelCount, 8))
        return kArchiveReadNeedMore;
    uint32_t compressed = 0, uncompressed = 0;
    for (uint32_t i = 0; i < levelCount; ++i)
        if (!ReadU32(accessor, compressed) || !ReadU32(accessor, uncompressed))
            return kArchiveReadNeedMore;
    uint32_t completeSize = 0;
    if (header.version >= 2 && !ReadU32(accessor, completeSize))
        return kArchiveReadNeedMore;
    uint32_t fileInfoHeaderSize = 0;
    if (header.version >= 3 && !ReadU32(accessor, fileInfoHeaderSize))
        return kArchiveReadNeedMore;

    header.totalSize = completeSize;
    header.compressedBlocksInfoSize = headerSize;
    header.uncompressedBlocksInfoSize = headerSize;
    header.flags = 0;
    ArchiveBlock block;
    block.compressedSize = compressed;
    block.uncompressedSize = uncompressed;
    block.flags = uint16_t(kBlockStreamed | (header.signature == kArchiveSignatureWeb ? 1 : 0));
    blocksInfo.blocks.assign(1, block);
    return kArchiveReadOk;
}

ArchiveReadResult ReadLegacyArchiveInfo(FileAccessor& accessor, ArchiveHeader& header, ArchiveBlocksInfo& blocksInfo, std::vector<ArchiveNode>& nodes)
{
    if (header.signature == kArchiveSignatureRaw)
    {
        const ArchiveReadResult result = ReadLegacyStreamHeader(accessor, header, blocksInfo);
        if (result != kArchiveReadOk)
            return result;
        if (!accessor.Seek(int64_t(GetArchiveDataOffset(header)), kSeekBegin))
            return kArchiveReadNeedMore;
        return ReadLegacyDirectory(accessor, nodes);
    }
    if (header.signature != kArchiveSignatureLegacy)
        return kArchiveReadInvalid;

    uint64_t infoPosition = 0;
    if (!ReadU64(accessor, infoPosition))
        return kArchiveReadNeedMore;
    if (infoPosition > uint64_t(INT64_MAX) || !accessor.Seek(int64_t(infoPosition), kSeekBegin))
        return kArchiveReadNeedMore;
    if (!ReadU32(accessor, header.version))
        return kArchiveReadNeedMore;
    if (header.version != kLegacyArchiveVersion)
        return kArchiveReadInvalid;
    uint8_t skipped[24];
    uint32_t infoSize = 0;
    NORVA_ARCHIVE_TRY(ReadText(accessor, header.playerVersion));
    NORVA_ARCHIVE_TRY(ReadText(accessor, header.engineVersion));
    if (!ReadExact(accessor, skipped, sizeof(skipped)) || !ReadU32(accessor, infoSize))
        return kArchiveReadNeedMore;
    uint32_t dataOffset = 0;
    if (!accessor.Seek(int64_t(infoPosition + infoSize), kSeekBegin) || !ReadU32(accessor, dataOffset))
        return kArchiveReadNeedMore;
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    header.flags = kArchiveBlocksInfoHasDirectory;

    const ArchiveReadResult result = ReadNodeDirectory(accessor, nodes);
    if (result != kArchiveReadOk)
        return result;
    uint32_t blockCount = 0;
    if (!ReadU32(accessor, blockCount))
        return kArchiveReadNeedMore;
    blocksInfo.blocks.clear();
    if (blockCount == 0)
        return kArchiveReadOk;
    const uint64_t entries = uint64_t(blockCount) + 1;
    if (!CountFits(accessor, entries, 24))
        return kArchiveReadNeedMore;
    std::vector<uint64_t> uncompressed(entries);
    for (uint64_t& offset : uncompressed)
        if (!ReadU64(accessor, offset))
            return kArchiveReadNeedMore;
    std::vector<uint64_t> positions(entries);
    std::vector<uint16_t> flags(entries);
    for (uint64_t i = 0; i < entries; ++i)
    {
        uint32_t kind = 0, streamed = 0;
        if (!ReadU64(accessor, positions[i]) || !ReadU32(accessor, kind) || !ReadU32(accessor, streamed))
            return kArchiveReadNeedMore;
        flags[i] = uint16_t((kind & kBlockCompressionMask) | ((streamed & 1) != 0 ? kBlockStreamed : 0));
    }
    blocksInfo.blocks.resize(blockCount);
    for (uint32_t i = 0; i < blockCount; ++i)
    {
        // Offsets that run backwards or blocks beyond 32 bits cannot be real.
        if (uncompressed[i + 1] < uncompressed[i] || positions[i + 1] < positions[i] || uncompressed[i + 1] - uncompressed[i] > UINT32_MAX
            || positions[i + 1] - positions[i] > UINT32_MAX)
            return kArchiveReadInvalid;
        blocksInfo.blocks[i].uncompressedSize = uint32_t(uncompressed[i + 1] - uncompressed[i]);
        blocksInfo.blocks[i].compressedSize = uint32_t(positions[i + 1] - positions[i]);
        blocksInfo.blocks[i].flags = flags[i];
    }
    return kArchiveReadOk;
}

ArchiveReadResult ReadArchiveBlocksInfo(FileAccessor& accessor, ArchiveBlocksInfo& blocksInfo)
{
    uint32_t count = 0;
    if (!ReadExact(accessor, blocksInfo.hash, sizeof(blocksInfo.hash)) || !ReadU32(accessor, count))
        return kArchiveReadNeedMore;
    if (!CountFits(accessor, count, kBlockRecordSize))
        return kArchiveReadNeedMore;
    blocksInfo.blocks.resize(count);
    for (ArchiveBlock& block : blocksInfo.blocks)
        if (!ReadU32(accessor, block.uncompressedSize) || !ReadU32(accessor, block.compressedSize) || !ReadU16(accessor, block.flags))
            return kArchiveReadNeedMore;
    return kArchiveReadOk;
}

ArchiveReadResult ReadArchiveDirectory(FileAccessor& accessor, const ArchiveHeader& header, std::vector<ArchiveNode>& nodes)
{
    if (IsLegacyStreamSignature(header.signature))
        return ReadLegacyDirectory(accessor, nodes);
    if (header.signature == kArchiveSignatureLegacy)
        return kArchiveReadInvalid;
    return ReadNodeDirectory(accessor, nodes);
}

static ArchiveReadResult ReadNodeDirectory(FileAccessor& accessor, std::vector<ArchiveNode>& nodes)
{
    uint32_t count = 0;
    if (!ReadU32(accessor, count))
        return kArchiveReadNeedMore;
    if (!CountFits(accessor, count, kNodeRecordMinSize))
        return kArchiveReadNeedMore;
    nodes.clear();
    nodes.resize(count);
    for (ArchiveNode& node : nodes)
    {
        if (!ReadU64(accessor, node.offset) || !ReadU64(accessor, node.size) || !ReadU32(accessor, node.flags))
            return kArchiveReadNeedMore;
        NORVA_ARCHIVE_TRY(ReadText(accessor, node.name));
    }
    return kArchiveReadOk;
}

ArchiveReadResult ReadLegacyDirectory(FileAccessor& accessor, std::vector<ArchiveNode>& nodes)
{
    uint32_t count = 0;
    if (!ReadU32(accessor, count))
        return kArchiveReadNeedMore;
    if (!CountFits(accessor, count, kLegacyNodeRecordMinSize))
        return kArchiveReadNeedMore;
    nodes.clear();
    nodes.resize(count);
    for (ArchiveNode& node : nodes)
    {
        uint32_t offset = 0, size = 0;
        NORVA_ARCHIVE_TRY(ReadText(accessor, node.name));
        if (!ReadU32(accessor, offset) || !ReadU32(accessor, size))
            return kArchiveReadNeedMore;
        node.offset = offset;
        node.size = size;
        node.flags = LegacyNodeFlags(node.name);
    }
    return kArchiveReadOk;
}

LegacyDirectoryParser::LegacyDirectoryParser(uint64_t dataSize)
    : m_DataSize(dataSize)
    , m_Count(0)
    , m_HaveCount(false)
{
}

ArchiveReadResult LegacyDirectoryParser::Append(const void* bytes, size_t count)
{
    m_Pending.insert(m_Pending.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    size_t at = 0;
    ArchiveReadResult result = kArchiveReadNeedMore;
    for (;;)
    {
        const size_t left = m_Pending.size() - at;
        if (!m_HaveCount)
        {
            if (left < 4)
                break;
            const uint8_t* b = m_Pending.data() + at;
            m_Count = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
            at += 4;
            m_HaveCount = true;
            // The directory sits inside the data, each record taking at least 9 bytes.
            if (uint64_t(m_Count) > m_DataSize / kLegacyNodeRecordMinSize)
            {
                result = kArchiveReadInvalid;
                break;
            }
            // Records grow the list as their bytes arrive; the declared count
            // alone must not size an allocation.
            m_Nodes.reserve(std::min<uint32_t>(m_Count, 1024));
            continue;
        }
        if (m_Nodes.size() == m_Count)
        {
            result = kArchiveReadOk;
            break;
        }
        const uint8_t* start = m_Pending.data() + at;
        const size_t scan = std::min(left, kMaxArchiveTextLength + 1);
        const void* nul = std::memchr(start, 0, scan);
        if (nul == nullptr)
        {
            if (left > kMaxArchiveTextLength)
                result = kArchiveReadInvalid;
            break;
        }
        const size_t nameLength = size_t(static_cast<const uint8_t*>(nul) - start);
        if (left < nameLength + 1 + 8)
            break;
        const uint8_t* numbers = start + nameLength + 1;
        ArchiveNode node;
        node.name.assign(reinterpret_cast<const char*>(start), nameLength);
        node.offset = (uint32_t(numbers[0]) << 24) | (uint32_t(numbers[1]) << 16) | (uint32_t(numbers[2]) << 8) | uint32_t(numbers[3]);
        node.size = (uint32_t(numbers[4]) << 24) | (uint32_t(numbers[5]) << 16) | (uint32_t(numbers[6]) << 8) | uint32_t(numbers[7]);
        node.flags = LegacyNodeFlags(node.name);
        m_Nodes.push_back(std::move(node));
        at += nameLength + 1 + 8;
    }
    // Only the unparsed tail is kept: each byte is looked at once.
    m_Pending.erase(m_Pending.begin(), m_Pending.begin() + std::ptrdiff_t(at));
    return result;
}

bool IsArchiveSignature(FileAccessor& accessor)
{
    EngineString text;
    for (;;)
    {
        char c = 0;
        if (!ReadExact(accessor, &c, 1) || c == '\0')
            break;
        if (text.size() >= kMaxSignatureLength)
            return false;
        text.push_back(c);
    }
    return text == kArchiveSignatureFS || text == kArchiveSignatureWeb || text == kArchiveSignatureRaw || text == kArchiveSignatureLegacy;
}

uint64_t GetArchiveHeaderSize(const ArchiveHeader& header)
{
    const uint64_t texts = header.playerVersion.size() + header.engineVersion.size();
    if ((header.flags & kArchiveLongWebHeader) != 0)
        return 36 + texts;
    return header.signature.size() + texts + 27;
}

uint64_t GetArchiveBlocksInfoOffset(const ArchiveHeader& header)
{
    if ((header.flags & kArchiveBlocksInfoAtEnd) != 0)
        return header.totalSize >= header.compressedBlocksInfoSize ? header.totalSize - header.compressedBlocksInfoSize : 0;
    return GetArchiveHeaderSize(header);
}

uint64_t GetArchiveDataOffset(const ArchiveHeader& header)
{
    if (header.signature != kArchiveSignatureFS)
        return header.compressedBlocksInfoSize;
    if ((header.flags & kArchiveBlocksInfoAtEnd) != 0)
        return GetArchiveHeaderSize(header);
    return GetArchiveHeaderSize(header) + header.compressedBlocksInfoSize;
}

uint64_t GetArchiveMetadataSize(const ArchiveHeader& header)
{
    if (IsLegacyStreamSignature(header.signature))
        return header.compressedBlocksInfoSize;
    if ((header.flags & kArchiveBlocksInfoAtEnd) != 0 && header.totalSize == 0)
        return 0;
    return GetArchiveBlocksInfoOffset(header) + header.compressedBlocksInfoSize;
}

uint64_t GetArchiveDirectorySize(const std::vector<ArchiveNode>& nodes)
{
    uint64_t size = 4;
    for (const ArchiveNode& node : nodes)
        size += kNodeRecordMinSize + node.name.size();
    return size;
}

bool WriteArchiveHeader(FileAccessor& accessor, const ArchiveHeader& header)
{
    EngineString out;
    PutText(out, header.signature);
    PutU32(out, header.version);
    PutText(out, header.playerVersion);
    PutText(out, header.engineVersion);
    PutU64(out, header.totalSize);
    PutU32(out, header.compressedBlocksInfoSize);
    PutU32(out, header.uncompressedBlocksInfoSize);
    PutU32(out, header.flags);
    return WriteAll(accessor, out);
}

bool WriteArchiveBlocksInfo(FileAccessor& accessor, const ArchiveBlocksInfo& blocksInfo)
{
    EngineString out(reinterpret_cast<const char*>(blocksInfo.hash), sizeof(blocksInfo.hash));
    PutU32(out, uint32_t(blocksInfo.blocks.size()));
    for (const ArchiveBlock& block : blocksInfo.blocks)
    {
        PutU32(out, block.uncompressedSize);
        PutU32(out, block.compressedSize);
        PutU16(out, block.flags);
    }
    return WriteAll(accessor, out);
}

bool WriteArchiveDirectory(FileAccessor& accessor, const std::vector<ArchiveNode>& nodes)
{
    EngineString out;
    PutU32(out, uint32_t(nodes.size()));
    for (const ArchiveNode& node : nodes)
    {
        PutU64(out, node.offset);
        PutU64(out, node.size);
        PutU32(out, node.flags);
        PutText(out, node.name);
    }
    return WriteAll(accessor, out);
}
