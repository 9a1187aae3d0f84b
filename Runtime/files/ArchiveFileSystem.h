#pragma once
// Makes the nodes of one or more bundle archives readable as files under a
// path prefix. Read-only. Readers mounted by path belong to the handler;
// readers added with AddReader stay their owner's.
#include <map>
#include <utility>
#include <vector>
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/files/FileSystemHandler.h"

class ArchiveStorageReader;
struct ArchiveNode;

class ArchiveReadFile : public IFile
{
public:
    // Takes one reference and one opening of the reader.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override;

    bool IsOpen() const override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override;

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveNode* m_Node;
    uint64_t m_Position;
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    explicit ArchiveFileSystem(const char* prefix);
    ~ArchiveFileSystem() override;

    bool MountArchive(const char* archivePath, const char* mountPrefix);
    bool AddReader(ArchiveStorageReader* reader);
    bool RemoveReader(ArchiveStorageReader* reader);
    bool HasReaders();
    // Null reader when no node has the path.
    std::pair<ArchiveStorageReader*, const ArchiveNode*> FindNode(const char* path);
    // The node key a path names: the part after the prefix, with empty and
    // "." components dropped. False for a path outside the prefix (only the
    // prefix itself or the prefix followed by "/" belongs to it) and for one
    // that climbs out with "..".
    bool GetNodePath(const char* path, EngineString& key) const;
    const EngineString& Prefix() const { return m_Prefix; }

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t openBehaviour) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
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
    const char* Name() const override { return "Archive"; }
    bool GetParent(const char* path, EngineString& parent) override;
    const char* LastPathComponent(const char* path) override { return path; }
    bool IsDirectory(FileEntry& entry) override;
    bool HasFileFlag4(FileEntry&) override { return false; }
    bool IsSymLink(FileEntry&) override { return false; }
    FileTimestamp LastModified(FileEntry&) override { return FileTimestamp(); }
    bool IsLocked(FileEntry&) override { return false; }
    bool QueryPath(const char*, uint64_t) override { return false; }
    bool SetFlags(FileEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateFile(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool DeleteRecursively(FileEntry&) override { return false; }
    bool ResolvePath(const char*, FileEntry&) override { return false; }
    bool Lock(FileEntry&, uint32_t) override { return false; }
    bool Copy(FileEntry&, FileEntry&) override { return false; }
    bool Move(FileEntry& source, FileEntry& destination) override;
    FilePathRecord PathRecord(const char*) override { return FilePathRecord(); }
    bool ExistsWithOption(const char*, uint32_t) override { return false; }
    bool Enumerate(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    typedef std::pair<ArchiveStorageReader*, const ArchiveNode*> NodeRef;

    void AddReaderLocked(ArchiveStorageReader* reader);

    EngineString m_Prefix;
    std::vector<ArchiveStorageReader*> m_Readers;
    // Archive path -> reader that MountArchive made (one reference each).
    void* m_MountedArchives;
    Mutex m_Lock;
    std::map<EngineString, NodeRef> m_NodeTable;
};

// Handler for the packed player data archive, for SetPlayerDataArchiveFactory:
// the archive's nodes appear under mountPoint. Null when it cannot be read.
FileSystemHandler* CreatePlayerDataArchiveHandler(const char* mountPoint, const char* archivePath);
