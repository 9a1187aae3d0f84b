#include "Runtime/files/ArchiveStorageReader.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <thread>

#include <lz4.h>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/MemoryFileSystem.h"

namespace
{
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
constexpr uint32_t kStreamWindowSize = 65536;
constexpr uint32_t kStreamInputSize = 65536;
constexpr uint32_t kMinReadAheadHint = 65536;
// Keeps the converter's ring buffer sizing sane whatever ratio an archive claims.
constexpr float kMinCompressionRatio = 1.0f / 1024.0f;
constexpr uint32_t kMaxReadAheadHint = 64u << 20;
// LZ4 cannot expand data more than this much (plus a small constant).
constexpr uint64_t kLz4MaxRatio = 255;
// LZMA can claim any size from a few bytes, and a read that moves back in a
// stream (or behind the windows a chunk still has stored) decodes it again
// from its start: a block may declare at most this many times its stored
// size (small blocks, which are decoded whole and cheaply, are let through),
// so each such read costs time in proportion to the archive.
constexpr uint64_t kLzmaMaxRatio = 1000;
constexpr uint64_t kLzmaRatioAllowance = 1u << 20;
constexpr uint64_t kStorageBlockRecordSize = 10;
constexpr uint64_t kDirectoryBytesPerArchiveByte = 64;
constexpr uint64_t kDirectoryAllowance = 64 * 1024;

enum DecodeStatus
{
    kDecodeDone = 0,
    kDecodeNeedMore = 1,
    kDecodeFailed = -1,
    kDecodeReadFailed = -2,
    // Another reader started on the same chunk meanwhile: look it up again.
    kDecodeRetry = 2,
};

std::atomic<uint64_t> g_BlockSizeLimit{512ull << 20};
// Enough for every window of the largest chunk the ratio rule lets through
// when its bytes repeat (a padded chunk packs each window to a few hundred
// bytes); windows of a chunk that packs worse are dropped least recently used.
std::atomic<uint64_t> g_WindowStoreBudget{32ull << 20};
// What the stores of every open reader hold together: the budget is one for
// the process, so N archives never keep N budgets.
std::atomic<uint64_t> g_StoredWindowBytesAll{0};
// What one stored window costs besides its bytes: its list node and index.
constexpr uint64_t kStoredWindowOverhead = 96;

// An LZMA chunk decodes to any size from a few bytes: past this size it is
// decoded in windows like a stream, so a read needs the decoder's dictionary
// and one window, not the whole chunk.
constexpr uint32_t kWholeChunkLimit = 4u << 20;

// Blocks whose cache entries hold a moving window of decoded bytes and a
// decoder state: one reader at a time.
bool IsWindowed(const ArchiveBlock& block)
{
    if (block.Kind() == kCompressionNone)
        return false;
    if (block.IsStreamed())
        return true;
    return block.Kind() == kCompressionLzma && block.compressedSize != block.uncompressedSize && block.uncompressedSize > kWholeChunkLimit;
}

// A chunk decoded in windows: unlike a stream, a read may go back in it at
// any time (a serialized file reads its header, then its objects), so its
// decoded windows are kept.
bool IsWindowedChunk(const ArchiveBlock& block)
{
    return !block.IsStreamed() && IsWindowed(block);
}

uint64_t StoredWindowKey(uint32_t block, uint32_t window)
{
    return (uint64_t(block) << 32) | window;
}

// Growable byte buffer under label File that keeps its capacity when reused.
struct ByteBuffer
{
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;

    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { FreeMemory(data, kMemFile); }

    bool Resize(size_t count)
    {
        if (count > capacity)
        {
            void* grown = AllocateMemory(count, kDefaultMemoryAlignment, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            if (grown == nullptr)
                return false;
            FreeMemory(data, kMemFile);
            data = static_cast<uint8_t*>(grown);
            capacity = count;
        }
        size = count;
        return true;
    }
};

bool TryLockWord(std::atomic<int32_t>& word)
{
    int32_t expected = 0;
    return word.compare_exchange_strong(expected, 1);
}

void UnlockWord(std::atomic<int32_t>& word)
{
    int32_t expected = 1;
    while (!word.compare_exchange_weak(expected, 0))
        expected = 1;
}
}

uint64_t GetArchiveBlockSizeLimit()
{
    return g_BlockSizeLimit.load();
}

void SetArchiveBlockSizeLimit(uint64_t bytes)
{
    g_BlockSizeLimit.store(bytes);
}

uint64_t GetArchiveWindowStoreBudget()
{
    return g_WindowStoreBudget.load();
}

uint64_t GetArchiveWindowStoreBytes()
{
    return g_StoredWindowBytesAll.load();
}

void SetArchiveWindowStoreBudget(uint64_t bytes)
{
    g_WindowStoreBudget.store(bytes);
}

struct ArchiveStorageReader::StoredWindow
{
    uint64_t key = 0;
    uint8_t* bytes = nullptr;
    uint32_t storedSize = 0;
    uint32_t decodedSize = 0;
    bool packed = false;
    // Decoded for a read, not only passed by the decoder.
    bool asked = false;
};

struct ArchiveStorageReader::CachedBlock
{
    uint32_t blockIndex = kNoBlock;
    uint32_t windowStart = kNoBlock;
    ByteBuffer decoded;
    std::atomic<int32_t> users{0};
    std::atomic<int32_t> lockWord{0};
    uint32_t stamp = 0;
    void* streamContext = nullptr;
    uint32_t streamKind = 0;
    ByteBuffer input;
    uint32_t inputPosition = 0;
    uint32_t fetched = 0;
};

ArchiveStorageReader::ArchiveStorageReader(MemoryLabel label)
    : m_RefCount(1)
    , m_Label(label)
    , m_ReadAheadHint(0)
    , m_DirectoryParser(nullptr)
    , m_DirectoryBytes(0)
    , m_DirectoryLoaded(false)
    , m_DirectoryFailed(false)
    , m_DataStart(0)
    , m_BaseOffset(0)
    , m_SourceComplete(false)
    , m_OpenCount(0)
    , m_SizeFieldSkip(false)
    , m_NextUseStamp(0)
    , m_Decompressors()
    , m_ChunkDecodes(0)
    , m_WindowedChunkStarts(0)
    , m_StoredWindowBytes(0)
    , m_AskedWindowBytes(0)
{
    InitArchiveHeader(m_Header);
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_DirectoryParser != nullptr)
        NORVA_DELETE(m_DirectoryParser, kMemFile);
    for (CachedBlock* entry : m_Cache)
        FreeCachedBlock(entry);
    m_Cache.clear();
    FreeStoredWindows();
    for (IDecompressor*& decompressor : m_Decompressors)
    {
        DestroyDecompressor(decompressor, kMemFile);
        decompressor = nullptr;
    }
    if (m_Accessor.isOpen)
        m_Accessor.Close();
}

void ArchiveStorageReader::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        NORVA_DELETE(this, m_Label);
}

ArchiveReadResult ArchiveStorageReader::OpenArchive(const char* path, uint64_t baseOffset)
{
    m_SourceComplete = true;
    FileEntry entry(path != nullptr ? path : "");
    const ArchiveReadResult result = Initialize(entry, baseOffset);
    // A file on disk is complete: missing bytes mean it was cut short.
    if (result == kArchiveReadNeedMore)
        ErrorString(Format("Archive file is truncated: %s", entry.Path()));
    return result;
}

ArchiveReadResult ArchiveStorageReader::Initialize(const FileEntry& entry, uint64_t baseOffset)
{
    m_Entry = entry;
    if (!OpenFile())
        return kArchiveReadInvalid;
    ArchiveReadResult result = ReadMetadata(baseOffset);
    if (result == kArchiveReadOk)
    {
        const std::vector<ArchiveBlock>& blocks = m_BlocksInfo.blocks;
        m_UncompressedOffsets.assign(blocks.size() + 1, 0);
        m_CompressedOffsets.assign(blocks.size() + 1, 0);
        uint32_t largestChunk = kMinReadAheadHint;
        float smallestRatio = FLT_MAX;
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + blocks[i].uncompressedSize;
            m_CompressedOffsets[i + 1] = m_CompressedOffsets[i] + blocks[i].compressedSize;
            if (!blocks[i].IsStreamed())
                largestChunk = std::max(largestChunk, blocks[i].compressedSize);
            // Empty blocks say nothing about the ratio and would divide by zero.
            if (blocks[i].uncompressedSize != 0 && blocks[i].compressedSize != 0)
                smallestRatio = std::min(smallestRatio, float(blocks[i].compressedSize) / float(blocks[i].uncompressedSize));
        }
        smallestRatio = std::max(smallestRatio, kMinCompressionRatio);
        m_RefusalsReported = std::vector<std::atomic<bool>>(blocks.size());
        const float hint = float(largestChunk) / smallestRatio;
        m_ReadAheadHint = hint >= float(kMaxReadAheadHint) ? kMaxReadAheadHint : uint32_t(hint);
        if (m_DirectoryLoaded && !ValidateNodes(m_Nodes))
            result = kArchiveReadInvalid;
    }
    if (result == kArchiveReadInvalid)
        ErrorString(Format("Unable to read header from archive file: %s", m_Entry.Path()));
    if (result != kArchiveReadOk)
        CloseFile();
    return result;
}

bool ArchiveStorageReader::ValidateNodes(const std::vector<ArchiveNode>& nodes)
{
    const uint64_t end = GetUncompressedSize();
    for (const ArchiveNode& node : nodes)
    {
        if (node.offset > end || node.size > end - node.offset)
        {
            ErrorString(Format("Archive node '%s' lies outside the archive data: %s", node.name.c_str(), m_Entry.Path()));
            return false;
        }
    }
    return true;
}

ArchiveReadResult ArchiveStorageReader::ReadMetadata(uint64_t baseOffset)
{
    m_BaseOffset = baseOffset;
    if (baseOffset > uint64_t(INT64_MAX) || !m_Accessor.Seek(int64_t(baseOffset), kSeekBegin))
        return kArchiveReadNeedMore;
    ArchiveReadResult result = ReadArchiveSignature(m_Accessor, m_Header);
    if (result != kArchiveReadOk)
        return result;

    const EngineString& signature = m_Header.signature;
    if (signature == kArchiveSignatureLegacy || signature == kArchiveSignatureRaw)
    {
        result = ReadLegacyArchiveInfo(m_Accessor, m_Header, m_BlocksInfo, m_Nodes);
        if (result != kArchiveReadOk)
            return result;
        m_DirectoryLoaded = true;
    }
    else if (signature == kArchiveSignatureWeb)
    {
        result = ReadLegacyStreamHeader(m_Accessor, m_Header, m_BlocksInfo);
        if (result != kArchiveReadOk)
            return result;
    }
    else
    {
        result = ReadArchiveHeader(m_Accessor, m_Header);
        if (result != kArchiveReadOk)
            return result;
        if ((m_Header.flags & kArchiveBlocksInfoAtEnd) != 0)
        {
            if (m_Header.totalSize == 0)
                return kArchiveReadNeedMore;
            if (m_Header.totalSize < GetArchiveHeaderSize(m_Header) + m_Header.compressedBlocksInfoSize)
                return kArchiveReadInvalid;
        }
        if (!m_Accessor.Seek(int64_t(baseOffset + GetArchiveBlocksInfoOffset(m_Header)), kSeekBegin))
            return kArchiveReadNeedMore;
        const uint32_t kind = m_Header.flags & kArchiveCompressionMask;
        if (kind == kCompressionNone)
        {
            result = ReadArchiveBlocksInfo(m_Accessor, m_BlocksInfo);
            if (result == kArchiveReadOk && (m_Header.flags & kArchiveBlocksInfoHasDirectory) != 0)
                result = ReadArchiveDirectory(m_Accessor, m_Header, m_Nodes);
        }
        else
        {
            result = ReadCompressedBlocksInfo(kind);
        }
        if (result != kArchiveReadOk)
            return result;
        if (!ValidateBlocks())
            return kArchiveReadInvalid;
        if ((m_Header.flags & kArchiveBlocksInfoHasDirectory) == 0)
            m_Nodes.clear();
        m_DirectoryLoaded = true;
    }

    m_DataStart = baseOffset + GetArchiveDataOffset(m_Header);
    if (!m_Accessor.Seek(int64_t(m_DataStart), kSeekBegin))
        return kArchiveReadNeedMore;
    if (signature == kArchiveSignatureWeb && !m_BlocksInfo.blocks.empty() && m_BlocksInfo.blocks[0].compressedSize > 8)
    {
        m_BlocksInfo.blocks[0].compressedSize -= 8;
        m_SizeFieldSkip = true;
    }
    return kArchiveReadOk;
}

ArchiveReadResult ArchiveStorageReader::ReadCompressedBlocksInfo(uint32_t kind)
{
    IDecompressor* decompressor = CreateDecompressor(kind, kMemTempAlloc);
    if (decompressor == nullptr)
        return kArchiveReadInvalid;
    const uint32_t storedSize = m_Header.compressedBlocksInfoSize;
    const uint32_t decodedSize = m_Header.uncompressedBlocksInfoSize;
    const uint64_t size = m_Accessor.Size();
    const uint64_t position = m_Accessor.Position();
    ArchiveReadResult result = kArchiveReadOk;
    // Check the claimed sizes before allocating for them.
    if (position > size || storedSize > size - position)
        result = kArchiveReadNeedMore;
    else if (decodedSize > GetArchiveBlockSizeLimit() || (kind != kCompressionLzma && decodedSize > uint64_t(storedSize) * kLz4MaxRatio + 16))
        result = kArchiveReadInvalid;
    else if (decodedSize > BlocksInfoSizeLimit(BlocksInfoMeasure()))
    {
        // Every block takes at least one byte of the archive and a directory
        // is a small part of it: a larger blocks info (a few bytes of LZMA
        // can claim hundreds of megabytes) is refused before it is decoded.
        ErrorString(Format("Archive blocks info of %u bytes cannot belong to an archive of %llu bytes: %s", decodedSize,
                           (unsigned long long)BlocksInfoMeasure(), m_Entry.Path()));
        result = kArchiveReadInvalid;
    }
    uint8_t* stored = nullptr;
    uint8_t* decoded = nullptr;
    if (result == kArchiveReadOk)
    {
        stored = static_cast<uint8_t*>(AllocateMemory(storedSize + 1, kDefaultMemoryAlignment, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        decoded = static_cast<uint8_t*>(AllocateMemory(size_t(decodedSize) + 1, kDefaultMemoryAlignment, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        uint64_t got = 0;
        if (stored == nullptr || decoded == nullptr || !m_Accessor.Read(storedSize, stored, &got) || got != storedSize)
            result = kArchiveReadNeedMore;
    }
    if (result == kArchiveReadOk)
    {
        uint32_t consumed = storedSize;
        uint32_t produced = decodedSize;
        if (!decompressor->Decompress(stored, &consumed, decoded, &produced) || produced != decodedSize)
            result = kArchiveReadNeedMore;
    }
    if (result == kArchiveReadOk)
    {
        FileEntry entry = MakeMemoryFileEntry(kMemTempAlloc, kFileOpenRead, decoded, decodedSize, false);
        FileAccessor parser;
        if (!parser.Open(entry, kFileOpenRead))
            result = kArchiveReadNeedMore;
        if (result == kArchiveReadOk)
            result = ReadArchiveBlocksInfo(parser, m_BlocksInfo);
        if (result == kArchiveReadOk && (m_Header.flags & kArchiveBlocksInfoHasDirectory) != 0)
            result = ReadArchiveDirectory(parser, m_Header, m_Nodes);
        parser.Close();
    }
    FreeMemory(stored, kMemTempAlloc);
    FreeMemory(decoded, kMemTempAlloc);
    DestroyDecompressor(decompressor, kMemTempAlloc);
    return result;
}

uint64_t ArchiveStorageReader::KnownArchiveLength()
{
    // A download is judged as the stored copy of the declared length will
    // be, not by how many of its bytes (fewer or more) arrived before it was
    // read.
    if (!m_SourceComplete && m_Header.totalSize != 0)
        return m_Header.totalSize;
    const uint64_t size = m_Accessor.Size();
    return size > m_BaseOffset ? size - m_BaseOffset : 0;
}

uint64_t ArchiveStorageReader::BlocksInfoMeasure()
{
    // A download is measured by the bytes it has delivered as well as by its
    // declared length: the blocks info is decoded from what arrived, and a
    // declared length costs nothing to forge.
    uint64_t length = KnownArchiveLength();
    if (!m_SourceComplete)
    {
        const uint64_t size = m_Accessor.Size();
        length = std::min(length, size > m_BaseOffset ? size - m_BaseOffset : 0);
    }
    return length;
}

uint64_t ArchiveStorageReader::BlocksInfoSizeLimit(uint64_t archiveLength)
{
    // Hash and count, 10 bytes per block of at least one byte, and room for a
    // directory of names several times the archive's own size.
    const uint64_t length = std::min<uint64_t>(archiveLength, UINT32_MAX);
    return 20 + kStorageBlockRecordSize * length + kDirectoryBytesPerArchiveByte * length + kDirectoryAllowance;
}

bool ArchiveStorageReader::ValidateBlocks()
{
    const uint64_t length = KnownArchiveLength();
    const uint64_t dataOffset = GetArchiveDataOffset(m_Header);
    uint64_t room = length > dataOffset ? length - dataOffset : 0;
    // A download that states no size yet cannot be measured against one.
    if (!m_SourceComplete && m_Header.totalSize == 0)
        room = UINT64_MAX;
    uint64_t stored = 0;
    for (const ArchiveBlock& block : m_BlocksInfo.blocks)
    {
        stored += block.compressedSize;
        if (block.compressedSize == 0 || stored > room)
        {
            ErrorString(Format("Archive blocks do not fit in the archive's %llu bytes: %s", (unsigned long long)length, m_Entry.Path()));
            return false;
        }
    }
    return true;
}

bool ArchiveStorageReader::OpenFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount++ > 0)
        return m_Accessor.isOpen;
    if (!m_Accessor.Open(m_Entry, kFileOpenRead))
    {
        m_Accessor.Close();
        // The accessor counts as open from its attempt on; the openers that
        // share this failed opening must hear that it failed, and reads
        // must not reach a handler that opened nothing.
        m_Accessor.isOpen = false;
        ErrorString(Format("Unable to open archive file: %s", m_Entry.Path()));
        return false;
    }
    return true;
}

void ArchiveStorageReader::CloseFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount <= 0 || --m_OpenCount > 0)
        return;
    if (m_Accessor.isOpen)
        m_Accessor.Close();
    for (CachedBlock* entry : m_Cache)
        FreeCachedBlock(entry);
    m_Cache.clear();
    // The store's mutex is a leaf: nothing else is taken while it is held.
    FreeStoredWindows();
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlock& block : m_BlocksInfo.blocks)
        if (block.IsStreamed() && block.Kind() != kCompressionNone)
            return true;
    return false;
}

bool ArchiveStorageReader::Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    const size_t count = m_BlocksInfo.blocks.size();
    if (count == 0 || position >= m_UncompressedOffsets[count])
        return false;
    const size_t k = size_t(std::upper_bound(m_UncompressedOffsets.begin(), m_UncompressedOffsets.end(), position) - m_UncompressedOffsets.begin()) - 1;

    // Reads are counted in 32 bits.
    const uint64_t wanted = std::min<uint64_t>(size, UINT32_MAX);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t got = 0;
    for (size_t i = k; i < count && got < wanted; ++i)
    {
        const uint64_t offset = i == k ? position - m_UncompressedOffsets[k] : 0;
        const uint64_t length = std::min(wanted - got, m_UncompressedOffsets[i + 1] - m_UncompressedOffsets[i] - offset);
        uint32_t blockGot = 0;
        if (!ReadFromBlock(uint32_t(i), uint32_t(offset), uint32_t(length), out + got, &blockGot))
            return false;
        if (blockGot == 0)
            break;
        got += blockGot;
    }
    if (got > 0 && !m_DirectoryLoaded)
        CollectDirectoryData(position, buffer, got);
    if (bytesRead != nullptr)
        *bytesRead = got;
    return true;
}

uint64_t ArchiveStorageReader::GetRereadStart(uint64_t position) const
{
    const size_t count = m_BlocksInfo.blocks.size();
    if (count == 0 || position >= m_UncompressedOffsets[count])
        return UINT64_MAX;
    const size_t k = size_t(std::upper_bound(m_UncompressedOffsets.begin(), m_UncompressedOffsets.end(), position) - m_UncompressedOffsets.begin()) - 1;
    const ArchiveBlock& block = m_BlocksInfo.blocks[k];
    if (block.Kind() == kCompressionNone || IsWindowed(block))
        return UINT64_MAX;
    return m_DataStart + m_CompressedOffsets[k];
}

bool ArchiveStorageReader::ReadFromBlock(uint32_t block, uint32_t offset, uint32_t length, uint8_t* buffer, uint32_t* bytesRead)
{
    *bytesRead = 0;
    const ArchiveBlock& info = m_BlocksInfo.blocks[block];
    if (info.Kind() == kCompressionNone)
    {
        uint64_t got = 0;
        const bool ok = ReadRaw(m_CompressedOffsets[block] + offset, length, buffer, &got);
        *bytesRead = uint32_t(got);
        return ok;
    }
    const bool chunkWindows = IsWindowedChunk(info);
    int status = kDecodeRetry;
    CachedBlock* entry = nullptr;
    uint32_t got = 0;
    while (got < length)
    {
        const uint64_t q = uint64_t(offset) + got;
        // A window the decoder made for this read is taken from the decoder,
        // which marks it as one a read asked for: a copy from the store
        // would leave it counted as only passed.
        const bool decodedHere = entry != nullptr && entry->windowStart <= q && q < uint64_t(entry->windowStart) + entry->decoded.size;
        if (chunkWindows && !decodedHere)
        {
            const uint32_t stored = CopyStoredWindow(block, uint32_t(q), length - got, buffer + got);
            if (stored > 0)
            {
                got += stored;
                continue;
            }
        }
        if (entry == nullptr)
        {
            status = kDecodeRetry;
            while (entry == nullptr && status == kDecodeRetry)
            {
                entry = FindCachedBlock(block, uint32_t(q));
                if (entry == nullptr)
                    entry = LoadCachedBlock(block, &status);
            }
            if (entry == nullptr)
                break;
            continue;
        }
        const uint64_t windowEnd = uint64_t(entry->windowStart) + entry->decoded.size;
        if (entry->windowStart <= q && q < windowEnd)
        {
            const uint32_t take = uint32_t(std::min<uint64_t>(length - got, windowEnd - q));
            memcpy(buffer + got, entry->decoded.data + (q - entry->windowStart), take);
            got += take;
            if (chunkWindows)
                StoreWindow(entry, true);
            continue;
        }
        status = DecodeStreamedWindow(entry);
        if (status != kDecodeDone)
            break;
    }
    if (entry != nullptr)
        ReleaseCachedBlock(entry);
    *bytesRead = got;
    return status >= 0;
}

bool ArchiveStorageReader::ReadRaw(uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    Mutex::AutoLock lock(m_FileMutex);
    *bytesRead = 0;
    if (!m_Accessor.isOpen)
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (!m_SizeFieldSkip)
        return m_Accessor.ReadAt(m_DataStart + offset, length, out, bytesRead);
    // The stored stream carries an 8-byte size field after its 5 property
    // bytes that the decoder must not see.
    uint64_t got = 0;
    if (offset <= 4)
    {
        const uint64_t head = std::min<uint64_t>(length, 5 - offset);
        if (!m_Accessor.ReadAt(m_DataStart + offset, head, out, &got))
            return false;
        *bytesRead = got;
        if (got < head || head == length)
            return true;
        uint64_t rest = 0;
        const bool ok = m_Accessor.ReadAt(m_DataStart + offset + got + 8, length - got, out + got, &rest);
        *bytesRead += rest;
        return ok;
    }
    const bool ok = m_Accessor.ReadAt(m_DataStart + offset + 8, length, out, &got);
    *bytesRead = got;
    return ok;
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t offset)
{
    const bool streamed = IsWindowed(m_BlocksInfo.blocks[block]);
    Mutex::AutoLock lock(m_CacheMutex);
    for (CachedBlock* entry : m_Cache)
    {
        if (entry->blockIndex != block)
            continue;
        if (!streamed)
        {
            // The user keeps the entry from being reused while we wait for
            // its decoding to finish.
            entry->users.fetch_add(1);
            m_CacheMutex.Unlock();
            while (entry->lockWord.load() != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            m_CacheMutex.Lock();
            if (entry->blockIndex != block)
            {
                entry->users.fetch_sub(1);
                return nullptr;
            }
            entry->stamp = m_NextUseStamp++;
            return entry;
        }
        if (!TryLockWord(entry->lockWord))
            continue;
        // A chunk's decoder may also go on forward from where it stands:
        // starting again from the chunk's first byte could never be cheaper.
        const bool reaches = uint64_t(offset) <= uint64_t(entry->windowStart) + entry->decoded.size || IsWindowedChunk(m_BlocksInfo.blocks[block]);
        if (entry->windowStart <= offset && reaches)
        {
            entry->users.fetch_add(1);
            entry->stamp = m_NextUseStamp++;
            return entry;
        }
        UnlockWord(entry->lockWord);
    }
    return nullptr;
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::LoadCachedBlock(uint32_t block, int* status)
{
    const bool streamed = IsWindowed(m_BlocksInfo.blocks[block]);
    CachedBlock* entry = nullptr;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        // Two readers can miss the same chunk at once; only the first decodes it.
        if (!streamed)
        {
            for (CachedBlock* candidate : m_Cache)
            {
                if (candidate->blockIndex == block)
                {
                    *status = kDecodeRetry;
                    return nullptr;
                }
            }
        }
        for (CachedBlock* candidate : m_Cache)
        {
            if (candidate->users.load() != 0 || !TryLockWord(candidate->lockWord))
                continue;
            if (candidate->users.load() != 0)
            {
                UnlockWord(candidate->lockWord);
                continue;
            }
            if (entry == nullptr || candidate->stamp < entry->stamp)
            {
                if (entry != nullptr)
                    UnlockWord(entry->lockWord);
                entry = candidate;
            }
            else
            {
                UnlockWord(candidate->lockWord);
            }
        }
        if (entry == nullptr)
        {
            entry = NORVA_NEW(CachedBlock, kMemFile)();
            if (entry == nullptr)
            {
                *status = kDecodeFailed;
                return nullptr;
            }
            entry->lockWord.store(1);
            entry->stamp = m_NextUseStamp++;
            m_Cache.push_back(entry);
        }
        AssignCachedBlock(entry, block);
        entry->users.store(1);
    }
    if (IsWindowedChunk(m_BlocksInfo.blocks[block]))
        m_WindowedChunkStarts.fetch_add(1);
    *status = streamed ? DecodeStreamedWindow(entry) : DecodeChunk(entry);
    if (*status == kDecodeDone || (*status == kDecodeNeedMore && streamed))
    {
        if (!streamed)
            UnlockWord(entry->lockWord);
        return entry;
    }
    Mutex::AutoLock lock(m_CacheMutex);
    AssignCachedBlock(entry, kNoBlock);
    entry->users.fetch_sub(1);
    UnlockWord(entry->lockWord);
    return nullptr;
}

void ArchiveStorageReader::AssignCachedBlock(CachedBlock* entry, uint32_t block)
{
    const bool newStreamed = block != kNoBlock && IsWindowed(m_BlocksInfo.blocks[block]);
    const uint32_t newKind = block != kNoBlock ? m_BlocksInfo.blocks[block].Kind() : 0;
    if (entry->streamContext != nullptr && (!newStreamed || newKind != entry->streamKind))
    {
        if (IDecompressor* old = GetDecompressor(entry->streamKind))
            old->ReleaseStreamContext(entry->streamContext);
        entry->streamContext = nullptr;
    }
    entry->blockIndex = block;
    entry->windowStart = 0;
    entry->decoded.size = 0;
    if (newStreamed)
    {
        IDecompressor* decompressor = GetDecompressor(newKind);
        if (decompressor != nullptr && decompressor->CreateStreamContext(&entry->streamContext))
        {
            entry->streamKind = newKind;
            // A chunk's bytes never refer back further than its own length.
            if (newKind == kCompressionLzma && !m_BlocksInfo.blocks[block].IsStreamed())
                LimitLzmaStreamDictionary(entry->streamContext, m_BlocksInfo.blocks[block].uncompressedSize);
        }
    }
    entry->input.size = 0;
    entry->inputPosition = 0;
    entry->fetched = 0;
    entry->stamp = m_NextUseStamp++;
}

IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t kind)
{
    if (kind == kCompressionNone)
        return nullptr;
    Mutex::AutoLock lock(m_CacheMutex);
    if (kind >= kCompressionKindCount)
    {
        ErrorString(Format("Decompressing this format (%d) is not supported on this platform.", int(kind)));
        return nullptr;
    }
    if (m_Decompressors[kind] == nullptr)
        m_Decompressors[kind] = CreateDecompressor(kind, kMemFile);
    return m_Decompressors[kind];
}

bool ArchiveStorageReader::CheckBlockSizes(uint32_t block)
{
    const ArchiveBlock& info = m_BlocksInfo.blocks[block];
    const uint64_t limit = GetArchiveBlockSizeLimit();
    bool ok = info.compressedSize <= limit;
    if (!info.IsStreamed())
    {
        ok = ok && info.uncompressedSize <= limit;
        if (info.Kind() != kCompressionLzma && info.compressedSize != info.uncompressedSize)
            ok = ok && info.uncompressedSize <= uint64_t(info.compressedSize) * kLz4MaxRatio + 16;
    }
    if (info.Kind() == kCompressionLzma && (info.IsStreamed() || info.compressedSize != info.uncompressedSize))
        ok = ok && info.uncompressedSize <= uint64_t(info.compressedSize) * kLzmaMaxRatio + kLzmaRatioAllowance;
    // Said once per block: every read of it would say it again.
    if (!ok && block < m_RefusalsReported.size() && !m_RefusalsReported[block].exchange(true))
        ErrorString(Format("Archive block %u declares sizes %u/%u beyond what can be decoded: %s", block, info.compressedSize, info.uncompressedSize, m_Entry.Path()));
    return ok;
}

int ArchiveStorageReader::DecodeChunk(CachedBlock* entry)
{
    const uint32_t block = entry->blockIndex;
    const ArchiveBlock& info = m_BlocksInfo.blocks[block];
    IDecompressor* decompressor = GetDecompressor(info.Kind());
    if (decompressor == nullptr || !CheckBlockSizes(block))
        return kDecodeFailed;
    if (!entry->decoded.Resize(info.uncompressedSize))
        return kDecodeFailed;
    uint64_t got = 0;
    if (info.compressedSize == info.uncompressedSize)
    {
        if (!ReadRaw(m_CompressedOffsets[block], info.compressedSize, entry->decoded.data, &got))
            return kDecodeReadFailed;
        if (got < info.compressedSize)
            return kDecodeNeedMore;
    }
    else
    {
        if (!entry->input.Resize(info.compressedSize))
            return kDecodeFailed;
        if (!ReadRaw(m_CompressedOffsets[block], info.compressedSize, entry->input.data, &got))
            return kDecodeReadFailed;
        if (got < info.compressedSize)
            return kDecodeNeedMore;
        uint32_t consumed = info.compressedSize;
        uint32_t produced = info.uncompressedSize;
        if (!decompressor->Decompress(entry->input.data, &consumed, entry->decoded.data, &produced) || produced != info.uncompressedSize)
        {
            ErrorString(Format("Failed to decompress archive block %u: %s", block, m_Entry.Path()));
            return kDecodeFailed;
        }
    }
    entry->windowStart = 0;
    m_ChunkDecodes.fetch_add(1);
    return kDecodeDone;
}

int ArchiveStorageReader::DecodeStreamedWindow(CachedBlock* entry)
{
    const uint32_t block = entry->blockIndex;
    const ArchiveBlock& info = m_BlocksInfo.blocks[block];
    IDecompressor* decompressor = GetDecompressor(info.Kind());
    if (decompressor == nullptr || entry->streamContext == nullptr)
        return kDecodeFailed;
    if (entry->fetched == 0 && entry->decoded.size == 0 && !CheckBlockSizes(block))
        return kDecodeFailed;
    entry->windowStart += uint32_t(entry->decoded.size);
    const uint32_t window = std::min(info.uncompressedSize - entry->windowStart, kStreamWindowSize);
    if (!entry->decoded.Resize(window))
        return kDecodeFailed;
    if (window == 0)
        return kDecodeDone;
    uint32_t produced = 0;
    int status = kDecodeDone;
    while (produced < window)
    {
        if (entry->inputPosition >= entry->input.size && entry->fetched < info.compressedSize)
        {
            const uint32_t refill = std::min(info.compressedSize - entry->fetched, kStreamInputSize);
            if (!entry->input.Resize(refill))
            {
                status = kDecodeFailed;
                break;
            }
            uint64_t got = 0;
            if (!ReadRaw(m_CompressedOffsets[block] + entry->fetched, refill, entry->input.data, &got))
            {
                status = kDecodeReadFailed;
                break;
            }
            entry->input.size = size_t(got);
            entry->fetched += uint32_t(got);
            entry->inputPosition = 0;
        }
        const uint32_t available = uint32_t(entry->input.size) - std::min(uint32_t(entry->input.size), entry->inputPosition);
        const uint32_t space = window - produced;
        const bool endOfInput = uint64_t(entry->fetched) + available == info.compressedSize && uint64_t(entry->windowStart) + window == info.uncompressedSize;
        if (available == 0 && !endOfInput)
        {
            status = kDecodeNeedMore;
            break;
        }
        uint32_t consumed = available;
        uint32_t made = space;
        if (!decompressor->DecompressStream(entry->streamContext, available > 0 ? entry->input.data + entry->inputPosition : nullptr, &consumed,
                entry->decoded.data + produced, &made, endOfInput))
        {
            ErrorString(Format("Failed to decompress archive stream block %u: %s", block, m_Entry.Path()));
            status = kDecodeFailed;
            break;
        }
        if (consumed == 0 && made == 0)
        {
            status = kDecodeNeedMore;
            break;
        }
        entry->inputPosition += consumed;
        produced += made;
    }
    entry->decoded.size = produced;
    if (status == kDecodeDone && produced > 0 && IsWindowedChunk(info))
        StoreWindow(entry, false);
    return status;
}

uint32_t ArchiveStorageReader::CopyStoredWindow(uint32_t block, uint32_t offset, uint32_t length, uint8_t* buffer)
{
    const uint32_t window = offset / kStreamWindowSize;
    const uint32_t inWindow = offset - window * kStreamWindowSize;
    Mutex::AutoLock lock(m_StoreMutex);
    const auto found = m_StoredWindowIndex.find(StoredWindowKey(block, window));
    if (found == m_StoredWindowIndex.end())
        return 0;
    std::list<StoredWindow>& list = found->second->asked ? m_StoredWindows : m_PassedWindows;
    list.splice(list.begin(), list, found->second);
    const StoredWindow& stored = *found->second;
    if (inWindow >= stored.decodedSize)
        return 0;
    const uint32_t take = std::min(length, stored.decodedSize - inWindow);
    if (!stored.packed)
    {
        memcpy(buffer, stored.bytes + inWindow, take);
        return take;
    }
    // Only as much of the window as the read reaches.
    const int wanted = int(inWindow + take);
    if (m_StoreScratch.size() < kStreamWindowSize)
        m_StoreScratch.resize(kStreamWindowSize);
    const int made = LZ4_decompress_safe_partial(reinterpret_cast<const char*>(stored.bytes), reinterpret_cast<char*>(m_StoreScratch.data()),
                                                 int(stored.storedSize), wanted, int(m_StoreScratch.size()));
    if (made < wanted)
        return 0;
    memcpy(buffer, m_StoreScratch.data() + inWindow, take);
    return take;
}

void ArchiveStorageReader::StoreWindow(const CachedBlock* entry, bool asked)
{
    // Windows are decoded from the chunk's start in whole steps; one that
    // does not start on a step is not one a later read could look up.
    if (entry->windowStart % kStreamWindowSize != 0 || entry->decoded.size > kStreamWindowSize)
        return;
    const uint64_t key = StoredWindowKey(entry->blockIndex, entry->windowStart / kStreamWindowSize);
    const uint32_t decodedSize = uint32_t(entry->decoded.size);
    const uint64_t budget = GetArchiveWindowStoreBudget();
    Mutex::AutoLock lock(m_StoreMutex);
    const auto found = m_StoredWindowIndex.find(key);
    if (found != m_StoredWindowIndex.end())
    {
        StoredWindow& stored = *found->second;
        if (stored.asked || !asked)
        {
            std::list<StoredWindow>& list = stored.asked ? m_StoredWindows : m_PassedWindows;
            list.splice(list.begin(), list, found->second);
            return;
        }
        // A passed window a read now asks for: it joins the asked ones.
        const uint64_t cost = stored.storedSize + kStoredWindowOverhead;
        while (!m_StoredWindows.empty() && m_AskedWindowBytes + cost > budget / 2)
            EvictOldestStoredWindow(m_StoredWindows);
        stored.asked = true;
        m_AskedWindowBytes += cost;
        m_StoredWindows.splice(m_StoredWindows.begin(), m_PassedWindows, found->second);
        return;
    }
    const size_t bound = size_t(LZ4_compressBound(int(kStreamWindowSize)));
    if (m_StoreScratch.size() < bound)
        m_StoreScratch.resize(bound);
    const int packedSize = LZ4_compress_default(reinterpret_cast<const char*>(entry->decoded.data), reinterpret_cast<char*>(m_StoreScratch.data()),
                                                int(decodedSize), int(m_StoreScratch.size()));
    const bool packed = packedSize > 0 && uint32_t(packedSize) < decodedSize;
    const uint32_t storedSize = packed ? uint32_t(packedSize) : decodedSize;
    const uint64_t cost = storedSize + kStoredWindowOverhead;
    if (cost > budget)
        return;
    // This reader's oldest windows make room; what other readers hold stays
    // theirs, and a window that still does not fit is not kept. A passed
    // window takes the place of older passed ones only: otherwise, in a chunk
    // whose windows do not pack, the decoder's way to the far end would push
    // out the windows reads come back to. The windows reads asked for hold
    // at most half the budget, so a read that goes back behind what is
    // stored, decoding from the chunk's start again, leaves at least half a
    // store of the windows just before its own, which a reader going
    // backward reads next: the decoder starts once per half a store's worth
    // of windows, not once per read.
    if (asked)
    {
        while (!m_StoredWindows.empty() && m_AskedWindowBytes + cost > budget / 2)
            EvictOldestStoredWindow(m_StoredWindows);
    }
    while (g_StoredWindowBytesAll.load() + cost > budget)
    {
        if (!m_PassedWindows.empty())
            EvictOldestStoredWindow(m_PassedWindows);
        else if (asked && !m_StoredWindows.empty())
            EvictOldestStoredWindow(m_StoredWindows);
        else
            break;
    }
    uint64_t held = g_StoredWindowBytesAll.load();
    do
    {
        if (held + cost > budget)
            return;
    } while (!g_StoredWindowBytesAll.compare_exchange_weak(held, held + cost));
    uint8_t* bytes = static_cast<uint8_t*>(AllocateMemory(storedSize, kDefaultMemoryAlignment, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (bytes == nullptr)
    {
        g_StoredWindowBytesAll.fetch_sub(cost);
        return;
    }
    memcpy(bytes, packed ? m_StoreScratch.data() : entry->decoded.data, storedSize);
    StoredWindow stored;
    stored.key = key;
    stored.bytes = bytes;
    stored.storedSize = storedSize;
    stored.decodedSize = decodedSize;
    stored.packed = packed;
    stored.asked = asked;
    std::list<StoredWindow>& list = asked ? m_StoredWindows : m_PassedWindows;
    list.push_front(stored);
    m_StoredWindowIndex[key] = list.begin();
    m_StoredWindowBytes += cost;
    if (asked)
        m_AskedWindowBytes += cost;
}

void ArchiveStorageReader::EvictOldestStoredWindow(std::list<StoredWindow>& list)
{
    StoredWindow& oldest = list.back();
    const uint64_t cost = oldest.storedSize + kStoredWindowOverhead;
    m_StoredWindowBytes -= cost;
    if (oldest.asked)
        m_AskedWindowBytes -= cost;
    g_StoredWindowBytesAll.fetch_sub(cost);
    m_StoredWindowIndex.erase(oldest.key);
    FreeMemory(oldest.bytes, kMemFile);
    list.pop_back();
}

void ArchiveStorageReader::FreeStoredWindows()
{
    Mutex::AutoLock lock(m_StoreMutex);
    for (std::list<StoredWindow>* list : {&m_StoredWindows, &m_PassedWindows})
    {
        for (StoredWindow& stored : *list)
            FreeMemory(stored.bytes, kMemFile);
        list->clear();
    }
    m_StoredWindowIndex.clear();
    g_StoredWindowBytesAll.fetch_sub(m_StoredWindowBytes);
    m_StoredWindowBytes = 0;
    m_AskedWindowBytes = 0;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* entry)
{
    entry->users.fetch_sub(1);
    if (IsWindowed(m_BlocksInfo.blocks[entry->blockIndex]))
        UnlockWord(entry->lockWord);
}

void ArchiveStorageReader::FreeCachedBlock(CachedBlock* entry)
{
    // The decompressor that made a context exists already; looking it up
    // without the cache mutex keeps this path (run under the file mutex) from
    // holding both.
    if (entry->streamContext != nullptr && m_Decompressors[entry->streamKind] != nullptr)
        m_Decompressors[entry->streamKind]->ReleaseStreamContext(entry->streamContext);
    NORVA_DELETE(entry, kMemFile);
}

void ArchiveStorageReader::CollectDirectoryData(uint64_t position, const void* bytes, uint64_t count)
{
    Mutex::AutoLock lock(m_CacheMutex);
    if (m_DirectoryLoaded || m_DirectoryFailed)
        return;
    if (m_DirectoryParser == nullptr)
        m_DirectoryParser = NORVA_NEW(LegacyDirectoryParser, kMemFile)(GetUncompressedSize());
    // Bytes must join what was collected without a gap; bytes seen before are skipped.
    if (position > m_DirectoryBytes || position + count <= m_DirectoryBytes)
        return;
    const uint64_t skip = m_DirectoryBytes - position;
    const ArchiveReadResult result = m_DirectoryParser->Append(static_cast<const uint8_t*>(bytes) + skip, size_t(count - skip));
    m_DirectoryBytes += count - skip;
    if (result == kArchiveReadNeedMore)
        return;
    if (result == kArchiveReadOk)
    {
        // A directory that points outside the data is dropped: its files could
        // never be read and their ranges would overflow.
        if (ValidateNodes(m_DirectoryParser->Nodes()))
            m_Nodes.swap(m_DirectoryParser->Nodes());
        m_DirectoryLoaded = true;
    }
    else
    {
        ErrorString(Format("Archive directory is invalid: %s", m_Entry.Path()));
        m_DirectoryFailed = true;
    }
    NORVA_DELETE(m_DirectoryParser, kMemFile);
    m_DirectoryParser = nullptr;
}
