#pragma once
// The bundle archive format: header, blocks info and directory of the four
// signatures read ("NorvaFS", "NorvaWeb", "NorvaRaw", "NorvaArchive"), and the
// writers of the current one. All integers are big-endian; texts end in NUL.
#include <cstdint>
#include <vector>
#include "Runtime/core/utility/EngineString.h"

class FileAccessor;

// 0 success, 1 data missing or a read or seek failed (streamed input: wait for
// more), -1 invalid or unsupported content.
typedef int ArchiveReadResult;
enum : int
{
    kArchiveReadOk = 0,
    kArchiveReadNeedMore = 1,
    kArchiveReadInvalid = -1,
};

enum ArchiveHeaderFlags : uint32_t
{
    kArchiveCompressionMask = 0x3F,
    kArchiveBlocksInfoHasDirectory = 0x40,
    kArchiveBlocksInfoAtEnd = 0x80,
    kArchiveLongWebHeader = 0x100,
};

enum ArchiveBlockFlags : uint16_t
{
    kBlockCompressionMask = 0x3F,
    kBlockStreamed = 0x40,
};

enum ArchiveNodeFlags : uint32_t
{
    kNodeDirectory = 0x1,
    kNodeSerializedFile = 0x4,
};

// Version texts and node names are short; a longer text is invalid content.
constexpr size_t kMaxArchiveTextLength = 1024;

extern const char kArchiveSignatureFS[];
extern const char kArchiveSignatureWeb[];
extern const char kArchiveSignatureRaw[];
extern const char kArchiveSignatureLegacy[];
constexpr uint32_t kArchiveCurrentVersion = 6;

struct ArchiveHeader
{
    EngineString signature;
    uint32_t version = 0;
    EngineString playerVersion;
    EngineString engineVersion;
    uint64_t totalSize = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
};

struct ArchiveBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;

    uint32_t Kind() const { return flags & kBlockCompressionMask; }
    bool IsStreamed() const { return (flags & kBlockStreamed) != 0; }
};

struct ArchiveBlocksInfo
{
    uint8_t hash[16] = {};
    std::vector<ArchiveBlock> blocks;
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    EngineString name;
};

void InitArchiveHeader(ArchiveHeader& header);

ArchiveReadResult ReadArchiveSignature(FileAccessor& accessor, ArchiveHeader& header);
ArchiveReadResult ReadArchiveHeader(FileAccessor& accessor, ArchiveHeader& header);
ArchiveReadResult ReadLegacyStreamHeader(FileAccessor& accessor, ArchiveHeader& header, ArchiveBlocksInfo& blocksInfo);
ArchiveReadResult ReadLegacyArchiveInfo(FileAccessor& accessor, ArchiveHeader& header, ArchiveBlocksInfo& blocksInfo, std::vector<ArchiveNode>& nodes);
ArchiveReadResult ReadArchiveBlocksInfo(FileAccessor& accessor, ArchiveBlocksInfo& blocksInfo);
ArchiveReadResult ReadArchiveDirectory(FileAccessor& accessor, const ArchiveHeader& header, std::vector<ArchiveNode>& nodes);
ArchiveReadResult ReadLegacyDirectory(FileAccessor& accessor, std::vector<ArchiveNode>& nodes);
bool IsArchiveSignature(FileAccessor& accessor);

// The directory at the start of a legacy streamed archive's decoded data, fed
// as the bytes are decoded: each call resumes where the last one stopped, so
// the whole directory costs one pass however it arrives.
class LegacyDirectoryParser
{
public:
    // dataSize: the archive's decoded size, which the directory lies inside.
    explicit LegacyDirectoryParser(uint64_t dataSize);

    // 0 the directory is complete, 1 more bytes are needed, -1 invalid.
    ArchiveReadResult Append(const void* bytes, size_t count);
    std::vector<ArchiveNode>& Nodes() { return m_Nodes; }

private:
    uint64_t m_DataSize;
    std::vector<uint8_t> m_Pending;
    std::vector<ArchiveNode> m_Nodes;
    uint32_t m_Count;
    bool m_HaveCount;
};

uint64_t GetArchiveHeaderSize(const ArchiveHeader& header);
uint64_t GetArchiveBlocksInfoOffset(const ArchiveHeader& header);
uint64_t GetArchiveDataOffset(const ArchiveHeader& header);
uint64_t GetArchiveMetadataSize(const ArchiveHeader& header);
uint64_t GetArchiveDirectorySize(const std::vector<ArchiveNode>& nodes);

bool WriteArchiveHeader(FileAccessor& accessor, const ArchiveHeader& header);
bool WriteArchiveBlocksInfo(FileAccessor& accessor, const ArchiveBlocksInfo& blocksInfo);
bool WriteArchiveDirectory(FileAccessor& accessor, const std::vector<ArchiveNode>& nodes);
