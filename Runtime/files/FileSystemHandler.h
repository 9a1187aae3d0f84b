#pragma once
// The handler interface. FileAccessorHandler works on opened files;
// FileSystemHandler adds the operations on paths. Operations answer with a
// boolean and leave the reason in the entry's lastError.

#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/EngineString.h"
#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileTypes.h"

struct FilePathRecord
{
    uint64_t words[2] = {0, 0};
};

class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;
    virtual ~FileAccessorHandler() = default;

    virtual bool Open(FileEntry& entry, FileOpenMode mode, uint32_t openBehaviour) = 0;
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin) = 0;
    virtual uint64_t Position(FileEntry& entry) = 0;
    virtual bool SetFileLength(FileEntry& entry, uint64_t length) = 0;
    // Size of the named file, open or not; 0 when unknown.
    virtual uint64_t Size(FileEntry& entry) = 0;

    // An entry without an owning handler (an adapter entry) tells its
    // accessor handler when a copy of it is made and when one goes away, so
    // that the handler lives as long as any copy can still open it.
    virtual void RetainEntry() {}
    virtual void ReleaseEntryReference() {}
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool OwnsPath(const char* path) = 0;
    virtual EngineString ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    virtual void InitEntry(FileEntry& entry) = 0;
    virtual void ReleaseEntry(FileEntry& entry) = 0;
    virtual const char* Name() const = 0;
    virtual bool GetParent(const char* path, EngineString& parent);
    virtual const char* LastPathComponent(const char* path);
    virtual bool IsDirectory(FileEntry& entry) = 0;
    virtual bool HasFileFlag4(FileEntry& entry);
    virtual bool IsSymLink(FileEntry& entry);
    virtual FileTimestamp LastModified(FileEntry& entry);
    virtual bool IsLocked(FileEntry& entry);
    virtual bool QueryPath(const char* path, uint64_t value);
    // New flags = value | (old & ~mask).
    virtual bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value);
    virtual bool CreateFile(FileEntry& entry);
    virtual bool CreateDirectory(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    virtual bool DeleteRecursively(FileEntry& entry);
    virtual bool ResolvePath(const char* path, FileEntry& out);
    virtual bool Lock(FileEntry& entry, uint32_t operation);
    virtual bool Copy(FileEntry& source, FileEntry& destination);
    // Failures set the source's lastError.
    virtual bool Move(FileEntry& source, FileEntry& destination);
    virtual FilePathRecord PathRecord(const char* path);
    virtual bool ExistsWithOption(const char* path, uint32_t option);
    virtual bool Enumerate(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) = 0;
    virtual bool Touch(FileEntry& entry);
    virtual bool Exists(FileEntry& entry) = 0;
};

// Open-file object of the memory and archive handlers.
class IFile
{
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    virtual ~IFile() = default;

    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, FileSeekOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool IsReady() { return true; }
};

// Plain helpers for handlers.
inline EngineString MakeEngineString(const char* text) { return text != nullptr ? EngineString(text) : EngineString(); }
template<class S>
inline EngineString MakeEngineString(const S& text) { return EngineString(text.data(), text.size()); }
