#pragma once
// Serves one open IFile as the accessor handler of one anonymous FileEntry,
// so that code written for path-named files can read and write it. Every
// copy of the entry shares the adapter, which lives until the last copy is
// gone: a copy can be opened again after another copy was closed.

#include <atomic>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileSystemHandler.h"

class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(IFile* file, MemoryLabel label, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile), m_References(1) {}
    // Closes and destroys an owned file.
    ~IFileAdapter() override;

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t openBehaviour) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    // Unbinds the entry; the adapter (and an owned file) goes with the last copy.
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetFileLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;
    void RetainEntry() override { m_References.fetch_add(1); }
    void ReleaseEntryReference() override;

private:
    IFile* m_File;
    MemoryLabel m_Label;
    bool m_OwnsFile;
    std::atomic<int32_t> m_References;
};

// An entry without path or owning handler whose accessor handler serves file.
FileEntry CreateFileAdapterEntry(MemoryLabel label, IFile* file, bool ownsFile);
