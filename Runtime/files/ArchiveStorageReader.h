#pragma once
// The reader behind one open bundle archive: reads its metadata once, then
// serves reads of the uncompressed data stream at any position, decoding
// blocks on demand into a small cache shared by every reading thread.
// Reference-counted; the last Release destroys it.
#include <atomic>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>
#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/files/ArchiveFormat.h"
#include "Runtime/files/Compression.h"
#include "Runtime/files/FileAccessor.h"


// Largest block (decoded or stored) the readers will allocate for. Sizes come
// from the archive itself, so without a ceiling a forged block could make a
// reader allocate gigabytes for a few bytes of input.
uint64_t GetArchiveBlockSizeLimit();
void SetArchiveBlockSizeLimit(uint64_t bytes);

// Memory all open readers together may spend keeping the decoded windows of
// large chunks (packed), so that reading back inside such a chunk does not
// decode it again from its start.
uint64_t GetArchiveWindowStoreBudget();
void SetArchiveWindowStoreBudget(uint64_t bytes);
// What the window stores of all open readers hold together.
uint64_t GetArchiveWindowStoreBytes();

class ArchiveStorageReader
{
public:
    explicit ArchiveStorageReader(MemoryLabel label = kMemFile);
    ArchiveStorageReader(const ArchiveStorageReader&) = delete;
    ArchiveStorageReader& operator=(const ArchiveStorageReader&) = delete;

    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    ArchiveReadResult OpenArchive(const char* path, uint64_t baseOffset);
    // On success the archive file stays open once; CloseFile ends that opening.
    ArchiveReadResult Initialize(const FileEntry& entry, uint64_t baseOffset);
    bool OpenFile();
    void CloseFile();

    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    // The first archive byte a read at position may still have to fetch from
    // the file: the start of a chunk decoded whole, which a read that ran out
    // of data starts again. UINT64_MAX when reads keep their own place.
    uint64_t GetRereadStart(uint64_t position) const;
    bool HasStreamedCompressedBlocks() const;

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const std::vector<ArchiveBlock>& GetBlocks() const { return m_BlocksInfo.blocks; }
    const std::vector<ArchiveNode>& GetNodes() const { return m_Nodes; }
    bool IsDirectoryLoaded() const { return m_DirectoryLoaded; }
    uint64_t GetDataStart() const { return m_DataStart; }
    uint32_t GetReadAheadHint() const { return m_ReadAheadHint; }
    // End of the uncompressed data stream.
    uint64_t GetUncompressedSize() const { return m_UncompressedOffsets.empty() ? 0 : m_UncompressedOffsets.back(); }
    const EngineString& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const char* prefix) { m_MountPrefix = prefix != nullptr ? prefix : ""; }
    const char* GetPath() const { return m_Entry.Path(); }
    // Chunks decoded so far; shows that concurrent readers share one decoding.
    uint32_t GetChunkDecodeCount() const { return m_ChunkDecodes.load(); }
    // Decodings of a chunk read in windows that began at its first byte.
    uint32_t GetWindowedChunkStartCount() const { return m_WindowedChunkStarts.load(); }

private:
    struct CachedBlock;
    struct StoredWindow;

    // Destroyed through Release only.
    ~ArchiveStorageReader();
    template<class T>
    friend void DeleteObjectWithLabel(T* object, MemoryLabel label);

    ArchiveReadResult ReadMetadata(uint64_t baseOffset);
    ArchiveReadResult ReadCompressedBlocksInfo(uint32_t kind);
    bool ValidateNodes(const std::vector<ArchiveNode>& nodes);
    bool ValidateBlocks();
    // The archive's length as far as it is known: the whole file once it is
    // complete on disk, else what the header promises, or what arrived when
    // it promises nothing.
    uint64_t KnownArchiveLength();
    // The length a blocks info is measured against, and the largest it may be.
    uint64_t BlocksInfoMeasure();
    uint64_t BlocksInfoSizeLimit(uint64_t archiveLength);
    bool ReadFromBlock(uint32_t block, uint32_t offset, uint32_t length, uint8_t* buffer, uint32_t* bytesRead);
    bool ReadRaw(uint64_t offset, uint64_t length, void* buffer, uint64_t* bytesRead);
    CachedBlock* FindCachedBlock(uint32_t block, uint32_t offset);
    CachedBlock* LoadCachedBlock(uint32_t block, int* status);
    void AssignCachedBlock(CachedBlock* entry, uint32_t block);
    int DecodeChunk(CachedBlock* entry);
    int DecodeStreamedWindow(CachedBlock* entry);
    void ReleaseCachedBlock(CachedBlock* entry);
    uint32_t CopyStoredWindow(uint32_t block, uint32_t offset, uint32_t length, uint8_t* buffer);
    // asked: a read takes bytes from the window. A window the decoder only
    // passes on its way takes the place of older passed ones only, so it
    // never pushes out one that reads need back.
    void StoreWindow(const CachedBlock* entry, bool asked);
    void EvictOldestStoredWindow(std::list<StoredWindow>& list);
    void FreeStoredWindows();
    void FreeCachedBlock(CachedBlock* entry);
    IDecompressor* GetDecompressor(uint32_t kind);
    bool CheckBlockSizes(uint32_t block);
    void CollectDirectoryData(uint64_t position, const void* bytes, uint64_t count);

    std::atomic<int32_t> m_RefCount;
    MemoryLabel m_Label;
    ArchiveHeader m_Header;
    ArchiveBlocksInfo m_BlocksInfo;
    std::vector<ArchiveNode> m_Nodes;
    std::vector<uint64_t> m_UncompressedOffsets;
    std::vector<uint64_t> m_CompressedOffsets;
    uint32_t m_ReadAheadHint;
    // The directory of a legacy streamed archive, parsed as its bytes are read.
    LegacyDirectoryParser* m_DirectoryParser;
    uint64_t m_DirectoryBytes;
    std::atomic<bool> m_DirectoryLoaded;
    bool m_DirectoryFailed;
    FileEntry m_Entry;
    FileAccessor m_Accessor;
    uint64_t m_DataStart;
    uint64_t m_BaseOffset;
    // Opened from a file that is already whole (not a download being fed).
    bool m_SourceComplete;
    int32_t m_OpenCount;
    Mutex m_FileMutex;
    EngineString m_MountPrefix;
    bool m_SizeFieldSkip;
    std::vector<CachedBlock*> m_Cache;
    Mutex m_CacheMutex;
    uint32_t m_NextUseStamp;
    IDecompressor* m_Decompressors[kCompressionKindCount];
    std::atomic<uint32_t> m_ChunkDecodes;
    std::atomic<uint32_t> m_WindowedChunkStarts;
    // Per block: its refusal by the size rules has been logged.
    std::vector<std::atomic<bool>> m_RefusalsReported;
    // Decoded windows of chunks read in windows, most recently used first:
    // those a read decoded to, and apart those the decoder only passed on
    // its way, with one index by block and window; guarded by their own
    // mutex, never held with the file mutex.
    std::list<StoredWindow> m_StoredWindows;
    std::list<StoredWindow> m_PassedWindows;
    std::unordered_map<uint64_t, std::list<StoredWindow>::iterator> m_StoredWindowIndex;
    uint64_t m_StoredWindowBytes;
    // What of m_StoredWindowBytes the asked windows hold.
    uint64_t m_AskedWindowBytes;
    std::vector<uint8_t> m_StoreScratch;
    Mutex m_StoreMutex;
};
