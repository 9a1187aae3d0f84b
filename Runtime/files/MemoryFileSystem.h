#pragma once
// Files that never touch the disk, named by paths under a prefix ("mem:").
// Keys ignore letter case; a listing shows each name as it was first written.

#include <map>

#include "Runtime/core/threads/Mutex.h"
#include "Runtime/files/FileSystemHandler.h"

class MemoryFileData;

struct MemoryNode
{
    // None for a directory.
    MemoryFileData* data = nullptr;
    FileTimestamp modified;
    // kMemoryNodeClosed, kMemoryNodeReading or kMemoryNodeWriting.
    int32_t state = 8;
    uint32_t flags = 0;
    // The data is shared with another node and is cloned before it is written.
    bool copyOnWrite = false;
    EngineString displayName;
};

enum MemoryNodeState : int32_t
{
    kMemoryNodeReading = 1,
    kMemoryNodeWriting = 2,
    kMemoryNodeClosed = 8,
};

class MemoryFileSystem : public FileSystemHandler
{
public:
    // One trailing "/" of prefix is dropped.
    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t openBehaviour) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetFileLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool OwnsPath(const char* path) override;
    EngineString ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void InitEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* Name() const override { return "Memory"; }
    bool GetParent(const char* path, EngineString& parent) override;
    const char* LastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool HasFileFlag4(FileEntry& entry) override;
    bool IsSymLink(FileEntry&) override { return false; }
    FileTimestamp LastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool QueryPath(const char*, uint64_t) override { return false; }
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursively(FileEntry&) override { return false; }
    bool ResolvePath(const char*, FileEntry&) override { return false; }
    bool Lock(FileEntry& entry, uint32_t operation) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    FilePathRecord PathRecord(const char*) override { return FilePathRecord(); }
    bool ExistsWithOption(const char*, uint32_t) override { return false; }
    bool Enumerate(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    const EngineString& Prefix() const { return m_Prefix; }
    EngineString MakeKey(const char* path) const;

private:
    typedef std::map<EngineString, MemoryNode*> NodeMap;

    MemoryNode* FindNode(const char* path);
    MemoryNode* FindOrCreateNode(const char* path, bool asDirectory);
    void FreeNode(MemoryNode* node);
    // The path after the prefix and leading separators, without one trailing "/".
    EngineString CleanPath(const char* path) const;

    EngineString m_Prefix;
    NodeMap m_Nodes;
    Mutex m_Mutex;
};

// An entry that reads (and, by mode, writes) the given bytes through an
// adapter, without any path or handler lookup.
FileEntry MakeMemoryFileEntry(MemoryLabel label, FileOpenMode mode, void* bytes, uint64_t length, bool takeOwnership);
