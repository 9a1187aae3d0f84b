/*
 * Builds an archive front to back and fills in its header last. Open leaves a gap of the header's
 * size, BeginBlock and AddData append data behind it, and Finish closes the last block, appends
 * the blocks info and directory, then returns to the start for the header. Chunked data gathers in
 * m_InputBuffer until a chunk is full, while streamed data goes directly to the file. Both paths
 * record blocks in m_BlocksInfo and add to m_DataBytesWritten, which the final sizes build on.
 * AddNode only notes names and ranges, so it may come before or after the bytes described, between
 * Open and Finish.
 */
#include "Runtime/files/ArchiveStorageWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/Compression.h"

namespace
{
constexpr int kDefaultLevel = 5;
// Block sizes are stored in 32 bits.
constexpr uint64_t kMaxBlockSize = 0xFFFFFFFFull;
}

ArchiveStorageWriter::ArchiveStorageWriter()
    : m_DataBytesWritten(0)
    , m_Level(kDefaultLevel)
    , m_ChunkSize(0)
    , m_Compressor(nullptr)
    , m_StreamContext(nullptr)
    , m_BlockOpen(false)
{
    InitArchiveHeader(m_Header);
}

ArchiveStorageWriter::~ArchiveStorageWriter()
{
    ReleaseCompressor();
    if (m_Accessor.isOpen)
        m_Accessor.Close();
}

void ArchiveStorageWriter::ReleaseCompressor()
{
    // The context goes back through the compressor that created it, so it must be released before
    // that compressor is destroyed.
    if (m_Compressor != nullptr && m_StreamContext != nullptr)
        m_Compressor->ReleaseStreamContext(m_StreamContext);
    m_StreamContext = nullptr;
    DestroyCompressor(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

bool ArchiveStorageWriter::Open(const char* path)
{
    m_Path = path != nullptr ? path : "";
    m_NodeNames.clear();
    m_Ranges.clear();
    m_EmptyNodes.clear();
    m_Nodes.clear();
    m_BlocksInfo.blocks.clear();
    m_DataBytesWritten = 0;
    m_Header.flags |= kArchiveBlocksInfoAtEnd;
    if (!m_Accessor.Open(m_Path.c_str(), kFileOpenWrite))
    {
        m_Accessor.Close();
        ErrorString(Format("Unable to open archive file for writing: '%s'", m_Path.c_str()));
        return false;
    }
    // Data starts right behind the reserved gap. Finish writes the header into it, so nothing that
    // GetArchiveHeaderSize depends on may change in m_Header after this point.
    if (!m_Accessor.SetFileLength(GetArchiveHeaderSize(m_Header)) || !m_Accessor.Seek(0, kSeekEnd))
    {
        ErrorString(Format("Unable to reserve header in the archive file: '%s'", m_Path.c_str()));
        return false;
    }
    return true;
}

bool ArchiveStorageWriter::BeginBlock(bool streamed, uint32_t kind, int level, uint32_t chunkSize)
{
    if (m_BlockOpen && !EndBlock())
        return false;
    // A chunked block of the same kind reuses the compressor; a streamed one never does. With
    // kCompressionNone an old compressor is dropped and not replaced, and WriteChunk takes the
    // null pointer to mean raw storage.
    if (m_Compressor != nullptr && (m_Compressor->GetCompressionType() != kind || streamed))
        ReleaseCompressor();
    m_Level = level;
    m_ChunkSize = chunkSize;
    if (kind != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(kind, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && m_StreamContext == nullptr && !m_Compressor->CreateStreamContext(&m_StreamContext, level))
    {
        ReleaseCompressor();
        return false;
    }
    m_OpenBlock = ArchiveBlock();
    m_OpenBlock.flags = uint16_t((kind & kBlockCompressionMask) | (streamed ? kBlockStreamed : 0));
    m_BlockOpen = true;
    return true;
}

bool ArchiveStorageWriter::AddData(const void* bytes, uint64_t count)
{
    if (!m_BlockOpen)
    {
        ErrorString(Format("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    if (m_OpenBlock.IsStreamed())
    {
        if (!m_InputBuffer.empty())
        {
            ErrorString("Compression buffer must not be used for the streamed block!");
            return false;
        }
        return WriteStreamData(data, count, false);
    }
    // With a chunk size of 0, take would stay 0 and the loop below would never end.
    if (m_ChunkSize == 0)
        return false;
    while (count > 0)
    {
        // With chunks of 100 bytes, 30 buffered and 250 arriving, 70 complete the first chunk, 100
        // go out directly and 80 stay buffered for the next call or EndBlock.
        const uint64_t take = std::min<uint64_t>(count, m_ChunkSize - m_InputBuffer.size());
        if (m_InputBuffer.empty() && take == m_ChunkSize)
        {
            // A whole chunk straight from the caller's bytes, without a copy.
            if (!WriteChunk(data, m_ChunkSize))
                return false;
        }
        else
        {
            m_InputBuffer.insert(m_InputBuffer.end(), data, data + take);
            if (m_InputBuffer.size() == m_ChunkSize)
            {
                if (!WriteChunk(m_InputBuffer.data(), uint32_t(m_InputBuffer.size())))
                    return false;
                m_InputBuffer.clear();
            }
        }
        data += take;
        count -= take;
    }
    return true;
}

bool ArchiveStorageWriter::WriteChunk(const uint8_t* bytes, uint32_t count)
{
    // EndBlock passes an empty buffer when the data ended on a chunk boundary or none came; no
    // empty block is recorded then.
    if (count == 0)
        return true;
    const uint8_t* chosen = bytes;
    uint32_t chosenSize = count;
    uint32_t kind = kCompressionNone;
    if (m_Compressor != nullptr)
    {
        m_OutputBuffer.resize(count);
        uint32_t produced = count;
        // Stored chunks never grow: one that does not shrink is kept raw.
        if (m_Compressor->Compress(bytes, count, m_OutputBuffer.data(), &produced, m_Level) && produced < count)
        {
            chosen = m_OutputBuffer.data();
            chosenSize = produced;
            kind = m_Compressor->GetCompressionType();
        }
    }
    uint64_t written = 0;
    if (!m_Accessor.Write(chosenSize, chosen, &written) || written != chosenSize)
    {
        ErrorString(Format("Failed to write compressed chunk to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    m_DataBytesWritten += written;
    ArchiveBlock block;
    block.uncompressedSize = count;
    block.compressedSize = chosenSize;
    // The kind is set per chunk, so raw and compressed chunks can stand side by side; the other
    // flags come from BeginBlock.
    block.flags = uint16_t((m_OpenBlock.flags & ~kBlockCompressionMask) | kind);
    m_BlocksInfo.blocks.push_back(block);
    m_OpenBlock.uncompressedSize = 0;
    m_OpenBlock.compressedSize = 0;
    return true;
}

// Counts bytes in m_OpenBlock across calls. The block enters m_BlocksInfo only when it is full or
// finish is set, so one streamed block can span many AddData calls.
bool ArchiveStorageWriter::WriteStreamData(const uint8_t* bytes, uint64_t count, bool finish)
{
    while (count > 0)
    {
        // A stream longer than a block can describe continues in a new block
        // of the same kind instead of overflowing the 32-bit sizes.
        const uint64_t room = kMaxBlockSize - m_OpenBlock.uncompressedSize;
        // For 5,000,000,000 bytes in a new block, the first pass takes 4,294,967,295 and leaves
        // 705,032,705 for the next. As take never exceeds room, the casts to 32 bits below lose
        // nothing.
        const uint64_t take = std::min(count, room);
        uint64_t written = 0;
        if (!m_Accessor.Write(take, bytes, &written) || written != take)
        {
            ErrorString(Format("Failed to write compressed stream to the archive '%s'!", m_Path.c_str()));
            return false;
        }
        m_DataBytesWritten += written;
        m_OpenBlock.uncompressedSize += uint32_t(take);
        m_OpenBlock.compressedSize += uint32_t(take);
        bytes += take;
        count -= take;
        if (m_OpenBlock.uncompressedSize == kMaxBlockSize)
        {
            m_BlocksInfo.blocks.push_back(m_OpenBlock);
            m_OpenBlock.uncompressedSize = 0;
            m_OpenBlock.compressedSize = 0;
        }
    }
    if (finish && m_OpenBlock.uncompressedSize > 0)
    {
        m_BlocksInfo.blocks.push_back(m_OpenBlock);
        m_OpenBlock.uncompressedSize = 0;
        m_OpenBlock.compressedSize = 0;
    }
    return true;
}

bool ArchiveStorageWriter::EndBlock()
{
    if (!m_BlockOpen)
    {
        ErrorString(Format("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    bool ok;
    if (m_OpenBlock.IsStreamed())
    {
        // AddData keeps no streamed bytes in m_InputBuffer, so this call writes nothing and only
        // records the open block.
        ok = WriteStreamData(m_InputBuffer.data(), m_InputBuffer.size(), true);
    }
    else
    {
        ok = WriteChunk(m_InputBuffer.data(), uint32_t(m_InputBuffer.size()));
    }
    m_InputBuffer.clear();
    m_BlockOpen = false;
    return ok;
}

bool ArchiveStorageWriter::AddNode(const char* name, uint32_t flags, uint64_t offset, uint64_t size)
{
    const EngineString key = name != nullptr ? name : "";
    if (m_NodeNames.count(key) != 0)
    {
        ErrorString(Format("Node '%s' already exists in the archive", key.c_str()));
        return false;
    }
    // Keeps offset + size from wrapping, which FindOverlappingNode relies on when it computes the
    // end.
    if (size > UINT64_MAX - offset)
    {
        ErrorString(Format("Node '%s' does not fit in the archive", key.c_str()));
        return false;
    }
    if (const ArchiveNode* existing = FindOverlappingNode(offset, size))
    {
        ErrorString(Format("Node '%s' overlaps with existing node '%s' in the archive", key.c_str(), existing->name.c_str()));
        return false;
    }
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.name = key;
    m_Nodes.push_back(node);
    const size_t index = m_Nodes.size() - 1;
    m_NodeNames[key] = index;
    // m_Nodes only grows until the next Open, so stored indices stay valid. Empty nodes may share
    // an offset; the map keeps the first, which is enough to detect a range around them.
    if (size != 0)
        m_Ranges.emplace(offset, index);
    else
        m_EmptyNodes.emplace(offset, index);
    return true;
}

const ArchiveNode* ArchiveStorageWriter::FindOverlappingNode(uint64_t offset, uint64_t size) const
{
    // Two nodes overlap when each starts before the other ends. A directory
    // can hold very many nodes, so they are not compared one by one.
    const uint64_t end = offset + size;
    // Of the ranges starting before this node ends (before it starts, for an
    // empty one), the last ends furthest.
    auto range = m_Ranges.lower_bound(size != 0 ? end : offset);
    // With ranges 0 to 100 and 100 to 150, a node at 120 of size 10 finds the range at 100, whose
    // end 150 lies past 120, so they overlap. A node at 150 finds the same range but only touches
    // its end and is accepted.
    if (range != m_Ranges.begin())
    {
        --range;
        const ArchiveNode& existing = m_Nodes[range->second];
        if (existing.offset + existing.size > offset)
            return &existing;
    }
    // An empty node overlaps a range it lies strictly inside.
    if (size != 0)
    {
        // An empty node at 100 blocks a range from 90 to 110, but not one starting or ending at
        // 100: upper_bound skips an equal offset and the end is compared strictly.
        auto empty = m_EmptyNodes.upper_bound(offset);
        if (empty != m_EmptyNodes.end() && empty->first < end)
            return &m_Nodes[empty->second];
    }
    return nullptr;
}

bool ArchiveStorageWriter::WriteBlocksInfoAndDirectory()
{
    // Must match what the two write calls below produce; three blocks give 50 bytes plus the
    // directory. The size fields are set from a 32-bit value, so a larger size is refused before
    // any metadata is written.
    const uint64_t size = 20 + 10 * uint64_t(m_BlocksInfo.blocks.size()) + GetArchiveDirectorySize(m_Nodes);
    if (size > UINT32_MAX)
        return false;
    m_Header.flags = (m_Header.flags & ~0x7Fu) | kArchiveBlocksInfoHasDirectory;
    m_Header.compressedBlocksInfoSize = uint32_t(size);
    m_Header.uncompressedBlocksInfoSize = uint32_t(size);
    m_Header.totalSize = GetArchiveHeaderSize(m_Header) + size + m_DataBytesWritten;
    return WriteArchiveBlocksInfo(m_Accessor, m_BlocksInfo) && WriteArchiveDirectory(m_Accessor, m_Nodes);
}

bool ArchiveStorageWriter::Finish(uint32_t* checksum)
{
    const char* path = m_Path.c_str();
    // EndBlock fails without an open block, so even an archive that holds no data needs one
    // BeginBlock.
    if (!EndBlock())
    {
        ErrorString(Format("Unable to process final block of to archive file: '%s'", path));
        return false;
    }
    if (!WriteBlocksInfoAndDirectory())
    {
        ErrorString(Format("Unable to write directory to archive file: '%s'", path));
        return false;
    }
    if (!m_Accessor.Seek(0, kSeekBegin))
    {
        ErrorString(Format("Unable to seek archive file: '%s'", path));
        return false;
    }
    if (!WriteArchiveHeader(m_Accessor, m_Header))
    {
        ErrorString(Format("Unable to write header to archive file: '%s'", path));
        return false;
    }
    // Catches a computed metadata size that differs from what was really written, since the file
    // would then be longer or shorter than this sum.
    const unsigned long long expected = m_DataBytesWritten + GetArchiveHeaderSize(m_Header) + m_Header.compressedBlocksInfoSize;
    const unsigned long long actual = m_Accessor.Size();
    if (actual != expected)
    {
        ErrorString(Format("Mismatching archive size: '%s'. Expected %llu, got %llu", path, expected, actual));
        return false;
    }
    if (!m_Accessor.Close())
    {
        ErrorString(Format("Failed to close archive file: '%s'", path));
        return false;
    }
    if (checksum != nullptr)
        *checksum = 0;
    return true;
}
