#pragma once
// Writes a "NorvaFS" archive: the header space is reserved first, the data
// follows in chunked or streamed blocks, and the blocks info with the
// directory goes at the end once every node is known.
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/files/ArchiveFormat.h"
#include "Runtime/files/FileAccessor.h"

class ICompressor;

class ArchiveStorageWriter
{
public:
    ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;
    ~ArchiveStorageWriter();

    bool Open(const char* path);
    bool BeginBlock(bool streamed, uint32_t kind, int level, uint32_t chunkSize);
    bool AddData(const void* bytes, uint64_t count);
    bool AddNode(const char* name, uint32_t flags, uint64_t offset, uint64_t size);
    bool Finish(uint32_t* checksum);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }

private:
    bool EndBlock();
    bool WriteChunk(const uint8_t* bytes, uint32_t count);
    bool WriteStreamData(const uint8_t* bytes, uint64_t count, bool finish);
    bool WriteBlocksInfoAndDirectory();
    void ReleaseCompressor();
    // An existing node whose range overlaps [offset, offset + size), or null.
    const ArchiveNode* FindOverlappingNode(uint64_t offset, uint64_t size) const;

    EngineString m_Path;
    FileAccessor m_Accessor;
    std::map<EngineString, size_t> m_NodeNames;
    // Node indices by offset, for overlap checks in logarithmic time: the
    // nodes with a size (never overlapping, so their ends rise with their
    // offsets) and the empty ones, which only a range around them overlaps.
    std::map<uint64_t, size_t> m_Ranges;
    std::map<uint64_t, size_t> m_EmptyNodes;
    ArchiveHeader m_Header;
    ArchiveBlocksInfo m_BlocksInfo;
    std::vector<ArchiveNode> m_Nodes;
    uint64_t m_DataBytesWritten;
    int m_Level;
    uint32_t m_ChunkSize;
    ICompressor* m_Compressor;
    void* m_StreamContext;
    std::vector<uint8_t> m_InputBuffer;
    std::vector<uint8_t> m_OutputBuffer;
    ArchiveBlock m_OpenBlock;
    bool m_BlockOpen;
};
