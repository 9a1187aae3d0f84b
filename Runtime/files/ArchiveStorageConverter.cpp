#include "Runtime/files/ArchiveStorageConverter.h"

#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/ArchiveStorageWriter.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileAdapter.h"
#include "Runtime/files/FileSystemHandler.h"
#include "Runtime/files/MemoryFile.h"
#include "Runtime/files/MemoryFileData.h"

namespace
{
constexpr uint32_t kCopyStep = 65536;
constexpr uint64_t kMinHeaderBytes = 12;
}

// Serves the received bytes to the reader and remembers the furthest byte its
// reads reached, whatever order they came in: what reading the metadata
// needed is what a copy of the archive must hold. Only the thread that
// processes the download reads through it.
class ArchiveStorageConverter::ReadExtentFile : public IFile
{
public:
    explicit ReadExtentFile(IFile* file) : m_File(file), m_Extent(0) {}

    uint64_t Extent() const { return m_Extent; }
    void ResetExtent() { m_Extent = 0; }

    bool IsOpen() const override { return m_File->IsOpen(); }
    // The converter owns the received bytes and closes them itself.
    bool Close() override { return true; }
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        uint64_t got = 0;
        const bool ok = m_File->ReadAt(position, size, buffer, &got);
        if (got != 0)
            m_Extent = std::max(m_Extent, position + got);
        if (bytesRead != nullptr)
            *bytesRead = got;
        return ok;
    }
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override { return ReadAt(m_File->Position(), size, buffer, bytesRead); }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileSeekOrigin origin) override { return m_File->Seek(offset, origin); }
    uint64_t Position() override { return m_File->Position(); }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_File->Size(); }
    bool IsReady() override { return m_File->IsReady(); }

private:
    IFile* m_File;
    uint64_t m_Extent;
};

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener)
    , m_Ring(nullptr)
    , m_MemoryFile(nullptr)
    , m_ReaderFile(nullptr)
    , m_BytesReceived(0)
    , m_BytesReleased(0)
    , m_Reader(nullptr)
    , m_BytesNeeded(0)
    , m_RetryAt(0)
    , m_MetadataEnd(0)
    , m_Processed(0)
    , m_End(0)
    , m_HeaderRead(false)
    , m_DirectoryReported(false)
    , m_CopyAccessor(nullptr)
    , m_Writer(nullptr)
    , m_ChunkSize(0)
    , m_Threaded(threaded)
    , m_Failed(false)
{
    m_Ring = NORVA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    m_Ring->SetUnbounded(true);
    m_Ring->SetWaitEnabled(threaded);
    m_MemoryFile = NORVA_NEW(MemoryFile, kMemFile)(kMemFile, m_Ring, kFileOpenRead);
    m_ReaderFile = NORVA_NEW(ReadExtentFile, kMemFile)(m_MemoryFile);
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    m_Ring->SetWaitEnabled(false);
    // A thread that already ended after a failure still has to be joined.
    m_Thread.WaitForExit(true);
    NORVA_DELETE(m_CopyAccessor, kMemFile);
    NORVA_DELETE(m_Writer, kMemFile);
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
    }
    NORVA_DELETE(m_ReaderFile, kMemFile);
    NORVA_DELETE(m_MemoryFile, kMemFile);
    MemoryFileData::Release(m_Ring, kMemFile);
}

int ArchiveStorageConverter::Feed(const void* bytes, uint64_t count)
{
    if (m_Ring->Write(m_BytesReceived, count, bytes) != count)
        return -1;
    m_BytesReceived += count;
    if (!m_Threaded)
        return Process();
    if (m_Failed.load())
        return -1;
    if (!m_Thread.IsRunning())
        m_Thread.Run(&ArchiveStorageConverter::ThreadMain, this);
    return 0;
}

void* ArchiveStorageConverter::ThreadMain(void* self)
{
    ArchiveStorageConverter* converter = static_cast<ArchiveStorageConverter*>(self);
    RingBufferMemoryFileData* ring = converter->m_Ring;
    while (!converter->m_Thread.IsQuitSignaled())
    {
        const uint64_t seen = ring->Size();
        const bool finished = ring->IsFinished();
        const int result = converter->Process();
        if (result < 0)
        {
            converter->m_Failed.store(true);
            // Frees a feeder that waits for ring space.
            ring->DiscardBefore(ring->Size());
            break;
        }
        // Nothing arrives after the end; Finish completes what is left.
        if (finished)
            break;
        // Everything received so far is handled: sleep until more comes.
        if (!ring->WaitForMoreThan(seen))
            break;
    }
    return nullptr;
}

int ArchiveStorageConverter::ReadHeader()
{
    if (m_BytesNeeded == 0)
    {
        if (m_MemoryFile->Size() <= kMinHeaderBytes)
            return 1;
        if (!m_MemoryFile->Seek(0, kSeekBegin))
            return -1;
        FileEntry entry = CreateFileAdapterEntry(kMemTempAlloc, m_MemoryFile, false);
        FileAccessor accessor;
        accessor.Open(entry, kFileOpenRead);
        ArchiveHeader header;
        ArchiveBlocksInfo blocks;
        int result = ReadArchiveSignature(accessor, header);
        if (result == 0)
        {
            if (header.signature == kArchiveSignatureWeb || header.signature == kArchiveSignatureRaw)
                result = ReadLegacyStreamHeader(accessor, header, blocks);
            else
                result = ReadArchiveHeader(accessor, header);
        }
        accessor.Close();
        if (result != 0)
            return result;
        m_ReceivedHeader = header;
        const uint64_t needed = GetArchiveMetadataSize(header);
        // Everything up to the end of the metadata is held before it can be
        // read; a header may not make the download pile up without bound.
        if (needed > GetArchiveBlockSizeLimit())
        {
            ErrorString(Format("Archive metadata of %llu bytes is more than a download may hold before it is read", (unsigned long long)needed));
            return -1;
        }
        m_BytesNeeded = needed;
        if (m_BytesNeeded == 0)
            return 1;
    }
    if (m_MemoryFile->Size() < m_BytesNeeded)
        return 1;
    // Metadata that wanted more bytes than it declared is read again once
    // the bytes held have doubled, or at the download's end: read again for
    // every piece, it would cost the square of its size.
    if (m_MemoryFile->Size() < m_RetryAt && !m_Ring->IsFinished())
        return 1;
    if (!m_MemoryFile->Seek(0, kSeekBegin))
        return -1;
    ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    m_ReaderFile->ResetExtent();
    const ArchiveReadResult result = reader->Initialize(CreateFileAdapterEntry(kMemFile, m_ReaderFile, false), 0);
    if (result != kArchiveReadOk)
    {
        reader->Release();
        if (result == kArchiveReadNeedMore)
            m_RetryAt = m_MemoryFile->Size() * 2;
        return result;
    }
    m_MetadataEnd = m_ReaderFile->Extent();
    m_Reader = reader;
    m_BytesReleased = m_MemoryFile->Position();
    m_Processed = 0;
    m_End = reader->GetUncompressedSize();
    m_HeaderRead.store(true);
    return 0;
}

int ArchiveStorageConverter::Process()
{
    if (!m_HeaderRead.load())
    {
        const int result = ReadHeader();
        if (result != 0)
            return result;
        if (m_Listener != nullptr && !m_Listener->OnHeader(*this, *m_Reader))
            return -1;
    }
    if (!ReportDirectory())
        return -1;
    if (m_CopyAccessor != nullptr)
    {
        m_Transfer.resize(kCopyStep);
        while (m_Processed < m_End)
        {
            const uint64_t step = std::min<uint64_t>(m_End - m_Processed, kCopyStep);
            uint64_t got = 0;
            if (!m_MemoryFile->ReadAt(m_Processed, step, m_Transfer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            uint64_t written = 0;
            if (!m_CopyAccessor->Write(got, m_Transfer.data(), &written) || written != got)
                return -1;
            m_Processed += got;
            m_BytesReleased = m_Processed;
            m_Ring->DiscardBefore(m_BytesReleased);
        }
        return 0;
    }
    if (m_Writer != nullptr)
    {
        m_Transfer.resize(m_ChunkSize);
        while (m_Processed < m_End)
        {
            const uint64_t step = std::min<uint64_t>(m_End - m_Processed, m_ChunkSize);
            uint64_t got = 0;
            if (!m_Reader->Read(m_Processed, step, m_Transfer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            if (!m_Writer->AddData(m_Transfer.data(), got))
                return -1;
            m_Processed += got;
            m_BytesReleased = ReleasablePosition();
            m_Ring->DiscardBefore(m_BytesReleased);
        }
        // The last step can complete the directory (a streamed archive's
        // directory arrives with its data); the owner must still hear of it.
        return ReportDirectory() ? 0 : -1;
    }
    return -1;
}

uint64_t ArchiveStorageConverter::ReleasablePosition() const
{
    // A chunk whose bytes ran out half-way is read again from its start.
    return std::min(m_MemoryFile->Position(), m_Reader->GetRereadStart(m_Processed));
}

bool ArchiveStorageConverter::CopyHoldsArchive() const
{
    const uint64_t totalSize = m_Reader->GetHeader().totalSize;
    // Everything the reader checks against the archive's length gave the
    // same answer here, since a download is as long as its header says.
    // Bytes it read past that length are what a copy would lose: blocks, or
    // metadata (a directory running past its blocks info, a legacy header
    // longer than the archive) that the download happened to carry.
    uint64_t blocksEnd = m_Reader->GetDataStart();
    for (const ArchiveBlock& block : m_Reader->GetBlocks())
        blocksEnd += block.compressedSize;
    if (totalSize < blocksEnd)
    {
        ErrorString(Format("Archive file is truncated: its length %llu ends before its data (%llu bytes)", (unsigned long long)totalSize,
                           (unsigned long long)blocksEnd));
        return false;
    }
    if (totalSize < m_MetadataEnd)
    {
        ErrorString(Format("Archive file is truncated: its length %llu ends before its header and directory (%llu bytes)", (unsigned long long)totalSize,
                           (unsigned long long)m_MetadataEnd));
        return false;
    }
    return true;
}

bool ArchiveStorageConverter::ReportDirectory()
{
    if (m_DirectoryReported || !m_Reader->IsDirectoryLoaded())
        return true;
    m_DirectoryReported = true;
    return m_Listener == nullptr || m_Listener->OnDirectory(*this, *m_Reader);
}

bool ArchiveStorageConverter::NeedsRecompression(uint32_t targetKind) const
{
    if (m_Reader == nullptr)
        return false;
    for (const ArchiveBlock& block : m_Reader->GetBlocks())
    {
        const uint32_t kind = block.Kind();
        if (block.IsStreamed() && kind != 0)
            return true;
        const bool fits = targetKind == 2 ? (kind == 2 || kind == 3) : kind == targetKind;
        if (!fits)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::OpenOutput(const char* path, uint32_t kind, uint32_t chunkSize)
{
    if (m_CopyAccessor != nullptr || m_Writer != nullptr || m_Reader == nullptr)
        return false;
    // A copy needs the archive's length; without it the data is re-blocked.
    if (!NeedsRecompression(kind) && m_Reader->GetHeader().totalSize != 0)
    {
        if (!CopyHoldsArchive())
            return false;
        m_CopyAccessor = NORVA_NEW(FileAccessor, kMemFile)();
        if (!m_CopyAccessor->Open(path, kFileOpenWrite))
        {
            NORVA_DELETE(m_CopyAccessor, kMemFile);
            m_CopyAccessor = nullptr;
            ErrorString(Format("Unable to open archive file for writing: '%s'", path));
            return false;
        }
        m_End = m_Reader->GetHeader().totalSize;
        // The copy moves one step at a time; a feeder that outruns it waits
        // rather than letting the received bytes pile up.
        if (m_Threaded)
        {
            m_Ring->SetUnbounded(false);
            m_Ring->SetMaxBlocks(uint64_t(kCopyStep) * 2 / RingBufferMemoryFileData::kBlockSize + 2);
        }
        return true;
    }
    m_ChunkSize = kind == 0 ? 0xFFFFFFFFu : chunkSize;
    if (kind != 0 && chunkSize == 0)
        return false;
    m_Writer = NORVA_NEW(ArchiveStorageWriter, kMemFile)();
    const bool begun = m_Writer->Open(path) && (kind == 0 ? m_Writer->BeginBlock(true, 0, 1, 0xFFFFFFFFu) : m_Writer->BeginBlock(false, kind, 1, chunkSize));
    if (!begun)
    {
        NORVA_DELETE(m_Writer, kMemFile);
        m_Writer = nullptr;
        return false;
    }
    // Re-blocking moves one chunk per step; a stored stream moves at most a copy step.
    if (kind == 0)
        m_ChunkSize = kCopyStep;
    if (m_Threaded)
    {
        const uint64_t blockSize = RingBufferMemoryFileData::kBlockSize;
        const uint64_t span = std::max<uint64_t>(m_ChunkSize, 3ull * m_Reader->GetReadAheadHint());
        m_Ring->SetUnbounded(false);
        m_Ring->SetMaxBlocks(span * 2 / blockSize + 2);
    }
    return true;
}

bool ArchiveStorageConverter::Finish(uint32_t* checksum)
{
    m_Ring->FinishWriting();
    m_Ring->SetWaitEnabled(false);
    // A thread that already ended after a failure still has to be joined.
    m_Thread.WaitForExit(true);
    if (m_Failed.load() || Process() != 0)
        return false;
    if (m_CopyAccessor != nullptr)
    {
        if (!m_CopyAccessor->Close())
        {
            ErrorString("Failed to close archive file after conversion");
            return false;
        }
        if (checksum != nullptr)
            *checksum = 0;
        return true;
    }
    if (m_Writer == nullptr)
        return true;
    if (!m_Reader->IsDirectoryLoaded())
        return false;
    for (const ArchiveNode& node : m_Reader->GetNodes())
        m_Writer->AddNode(node.name.c_str(), node.flags, node.offset, node.size);
    return m_Writer->Finish(checksum);
}

float ArchiveStorageConverter::GetProgress() const
{
    const uint64_t end = m_End.load();
    if (!m_HeaderRead.load() || end == 0)
        return 0.0f;
    return float(m_Processed.load()) / float(end);
}

const std::vector<ArchiveNode>* ArchiveStorageConverter::GetNodes() const
{
    if (!m_HeaderRead.load() || !m_Reader->IsDirectoryLoaded())
        return nullptr;
    return &m_Reader->GetNodes();
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderRead.load() ? m_Reader->GetHeader().totalSize : 0;
}

uint64_t ArchiveStorageConverter::GetConvertedSizeEstimate() const
{
    if (!m_HeaderRead.load())
        return 0;
    const uint64_t directory = m_Reader->IsDirectoryLoaded() ? GetArchiveDirectorySize(m_Reader->GetNodes()) : 4;
    return m_End + GetArchiveHeaderSize(m_ReceivedHeader) + directory + 10 * uint64_t(m_Reader->GetBlocks().size()) + 20;
}
