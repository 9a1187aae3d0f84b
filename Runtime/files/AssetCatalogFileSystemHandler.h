#pragma once
// Read-only, flat files under a prefix ("res:"): "res:/name" opens the data
// asset called name. The catalog is a folder of the application bundle
// ("DataAssets"), one file per asset; a name is one plain file name, so a
// path can never reach outside that folder.

#include "Runtime/files/FileSystemHandler.h"

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    // catalogFolder null or empty: the bundle's "DataAssets" folder.
    explicit AssetCatalogFileSystemHandler(const char* prefix, const char* catalogFolder = nullptr);

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t openBehaviour) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetFileLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool OwnsPath(const char* path) override;
    EngineString ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void InitEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* Name() const override { return "AssetCatalog"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Lock(FileEntry&, uint32_t) override { return true; }
    bool Enumerate(FileEntry&, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t) override { return false; }
    bool Exists(FileEntry& entry) override;

    // The path without the characters it shares with the prefix and the "/" after them.
    const char* AssetName(const char* path) const;
    const EngineString& CatalogFolder() const { return m_Folder; }

private:
    // Opens the asset's file, or -1 (a name that is not a plain file name is refused).
    int OpenAsset(const char* name, uint64_t* length) const;

    EngineString m_Prefix;
    EngineString m_Folder;
};
