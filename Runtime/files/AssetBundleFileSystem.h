#pragma once
// The handler of "archive:/": while at least one bundle archive is registered
// it is mounted and hands every entry under the prefix to an archive file
// system that holds the readers of all loaded bundles.
#include <atomic>

#include "Runtime/core/threads/Mutex.h"
#include "Runtime/files/FileSystemHandler.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    AssetBundleFileSystem();
    ~AssetBundleFileSystem() override;

    // The reader must be initialised and carry its mount prefix.
    bool AddArchive(ArchiveStorageReader* reader);
    void RemoveArchive(ArchiveStorageReader* reader);
    bool IsMounted() const { return m_Mounted.load(); }
    ArchiveFileSystem* GetArchiveFileSystem() { return m_Archives.load(); }

    bool Open(FileEntry&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return false; }
    bool Seek(FileEntry&, int64_t, FileSeekOrigin) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetFileLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry&) override { return 0; }

    bool OwnsPath(const char* path) override;
    EngineString ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void InitEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* Name() const override { return "ArchiveRedirect"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Enumerate(FileEntry&, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t) override { return false; }
    bool Exists(FileEntry&) override { return false; }
    bool ExistsWithOption(const char*, uint32_t) override { return false; }
    bool Move(FileEntry& source, FileEntry& destination) override;

private:
    void UnmountIfUnused();

    EngineString m_Prefix;
    // Created on the first bundle and kept; entries are bound to it from any thread.
    std::atomic<ArchiveFileSystem*> m_Archives;
    std::atomic<bool> m_Mounted;
    Mutex m_Lock;
};

AssetBundleFileSystem* GetAssetBundleFileSystem();
void DestroyAssetBundleFileSystem();
