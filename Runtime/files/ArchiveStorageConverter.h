#pragma once
// Receives a bundle archive piece by piece, as a download delivers it, and
// stores it as a file that can later be read at any position: a byte-for-byte
// copy when its blocks already suit random access and the wanted compression,
// otherwise a new archive re-blocked from the decoded data. Runs on the
// feeding thread or on a thread of its own.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/core/threads/Thread.h"
#include "Runtime/files/ArchiveFormat.h"

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class FileAccessor;
class MemoryFile;
class RingBufferMemoryFileData;

class IArchiveStorageConverterListener
{
public:
    // The owner opens the output here with ArchiveStorageConverter::OpenOutput.
    virtual bool OnHeader(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    virtual bool OnDirectory(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;

protected:
    ~IArchiveStorageConverterListener() = default;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;
    ~ArchiveStorageConverter();

    // 0 accepted (or done), 1 accepted and more data needed, -1 failure.
    int Feed(const void* bytes, uint64_t count);
    bool OpenOutput(const char* path, uint32_t kind, uint32_t chunkSize);
    bool Finish(uint32_t* checksum);

    float GetProgress() const;
    void SetPriority(int priority) { m_Thread.SetPriority(priority); }
    // Null until the directory is loaded.
    const std::vector<ArchiveNode>* GetNodes() const;
    uint64_t GetArchiveSize() const;
    uint64_t GetConvertedSizeEstimate() const;
    bool NeedsRecompression(uint32_t targetKind) const;

private:
    class ReadExtentFile;

    static void* ThreadMain(void* self);
    int Process();
    int ReadHeader();
    // Tells the listener once the reader's directory is loaded; false when it refuses.
    bool ReportDirectory();

    // Where the ring may be recycled up to once m_Processed bytes are out.
    uint64_t ReleasablePosition() const;
    // A byte-for-byte copy holds the archive's declared length and nothing
    // more; false (logged) when the reader needed anything beyond it.
    bool CopyHoldsArchive() const;

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_Ring;
    MemoryFile* m_MemoryFile;
    // The received bytes as the reader sees them.
    ReadExtentFile* m_ReaderFile;
    uint64_t m_BytesReceived;
    uint64_t m_BytesReleased;
    ArchiveStorageReader* m_Reader;
    ArchiveHeader m_ReceivedHeader;
    uint64_t m_BytesNeeded;
    // Bytes to hold before metadata that wanted more than it declared is read again.
    uint64_t m_RetryAt;
    // How far into the received bytes reading the archive's metadata reached.
    uint64_t m_MetadataEnd;
    // Written by the converter's thread, read by the owner's progress queries.
    std::atomic<uint64_t> m_Processed;
    std::atomic<uint64_t> m_End;
    std::atomic<bool> m_HeaderRead;
    bool m_DirectoryReported;
    FileAccessor* m_CopyAccessor;
    ArchiveStorageWriter* m_Writer;
    std::vector<uint8_t> m_Transfer;
    uint32_t m_ChunkSize;
    Thread m_Thread;
    const bool m_Threaded;
    std::atomic<bool> m_Failed;
};
