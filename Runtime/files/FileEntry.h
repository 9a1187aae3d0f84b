#pragma once
// FileEntry: one named file, bound to the handler that owns its path and to
// the handler that performs its reads and writes.

#include <cstdint>

#include "Runtime/files/FileTypes.h"

class FileSystemHandler;
class FileAccessorHandler;
class FileAccessor;

class FileEntry
{
public:
    FileEntry();
    explicit FileEntry(const char* path);
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);
    ~FileEntry();

    // Releases the current binding, stores the path (cut at kMaxFilePathLength,
    // backslashes turned into "/") and binds the entry to the handler that owns it.
    void SetPath(const char* path);

    const char* Path() const { return path; }
    // The text after the last "/", else after the last "\", else the whole path.
    const char* Name() const;

    bool Exists() const;
    bool IsDirectory() const;
    bool IsExistingDirectory() const;
    bool CreateDirectory();
    bool CreateFile();
    bool SetFlags(uint32_t mask, uint32_t value);
    bool Delete(bool recursive);
    bool IsLocked();
    uint64_t Size();
    // Advisory lock through the owning handler; with lockedFile the accessor
    // takes over the stream the lock opened (release with kFileLockRelease).
    bool Lock(uint32_t operation, FileAccessor* lockedFile);

    char path[kFilePathBufferSize];
    FileSystemHandler* handler;
    FileAccessorHandler* accessorHandler;
    // The handler's open-file object while open.
    void* file;
    FileError lastError;

private:
    void Release();
    void CopyFrom(const FileEntry& other);
};
